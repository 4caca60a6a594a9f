// The new line of both fonts.
#include "framework/image/text_position.h"

#include "framework/image/drawing_state.h"

void TextNewLine(int line_feed) {
  kvr_text_x = kvr_text_margin;
  kvr_text_y = TextStep(kvr_text_y, line_feed);
}
