// The drawing colours and their start values.
#include "framework/image/drawing_state.h"

uint32_t kvr_color = 0xFFFFFF;
uint32_t kvr_tc = 0;
