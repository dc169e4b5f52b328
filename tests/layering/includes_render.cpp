// Builds only where the room it is compiled for may include render/.
#include "render/render.hpp"
