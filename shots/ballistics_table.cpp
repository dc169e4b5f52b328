// Not written yet.
#include "shots/shots.hpp"
LutEntry*** lut = nullptr;
int16_t** min_angle = nullptr;
const int32_t table_params[21] = {};
bool prepare_ballistics_table() { return true; }
