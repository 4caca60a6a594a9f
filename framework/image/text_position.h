// Moving the text position that both fonts share (kvr_text_x, kvr_text_y): steps with
// wrapping arithmetic, so any int takes a defined step, and the new line.
#pragma once
#include <cstdint>

inline int TextStep(int position, int step) {
  return static_cast<int>(static_cast<uint32_t>(position) + static_cast<uint32_t>(step));
}

// Back to kvr_text_margin, line_feed rows down.
void TextNewLine(int line_feed);
