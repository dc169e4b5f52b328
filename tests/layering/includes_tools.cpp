// Builds only where the room it is compiled for may include tools/.
#include "tools/headless/runner.hpp"
