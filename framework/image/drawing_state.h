// The drawing state shared by all images: the shapes' colour and the bitmap font's
// colour here; the TrueType font, its colour and the text position that both fonts move
// are the image-text defaults of the runtime (text_defaults.h).
#pragma once
#include <cstdint>

#include "framework/runtime/text_defaults.h"

extern uint32_t kvr_color;  // boxes, filled circles, flood fill: 0x00RRGGBB, or an 8-bit image's index (low byte)
extern uint32_t kvr_tc;     // the bitmap font's colour
