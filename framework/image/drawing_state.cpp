// The drawing colours and their start values, and the new line both fonts make.
#include "framework/image/drawing_state.h"

uint32_t kvr_color = 0xFFFFFF;
uint32_t kvr_tc = 0;

void TextNewLine(int line_feed) {
  kvr_text_x = kvr_text_margin;
  kvr_text_y = TextStep(kvr_text_y, line_feed);
}
