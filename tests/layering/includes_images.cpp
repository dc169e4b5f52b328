// Builds only where the room it is compiled for may include images/.
#include "images/images.hpp"
