// Builds only where the room it is compiled for may include platform/.
#include "platform/pad.hpp"
