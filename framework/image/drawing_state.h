// The drawing state shared by all images: the shapes' colour and the bitmap font's
// colour here; the TrueType font, its colour and the text position that both fonts move
// are the image-text defaults of the runtime (text_defaults.h).
#pragma once
#include <cstdint>

#include "framework/runtime/text_defaults.h"

extern uint32_t kvr_color;  // boxes, filled circles, flood fill: 0x00RRGGBB, or an 8-bit image's index (low byte)
extern uint32_t kvr_tc;     // the bitmap font's colour

// Moves a text position by a step with wrapping arithmetic, so any int takes a defined
// step.
inline int TextStep(int position, int step) {
  return static_cast<int>(static_cast<uint32_t>(position) + static_cast<uint32_t>(step));
}
// A new line of text: back to kvr_text_margin, line_feed rows down.
void TextNewLine(int line_feed);
