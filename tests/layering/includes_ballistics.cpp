// Builds only where the room it is compiled for may include ballistics/.
#include "ballistics/table.hpp"
