// Defaults of the image text, on the platform's fonts.
#include "framework/runtime/text_defaults.h"

#include "platform/font.h"

platform::Font* kvr_ttfont = nullptr;
uint32_t kvr_tttc = 0xFFFFFF;
int kvr_tt_width = 8;
int kvr_tt_height = 16;
int kvr_text_x = 0;
int kvr_text_y = 0;
int kvr_text_margin = 0;

// Call it while kvr_ttfont holds no font, as the pointer is overwritten without a destroy. The
// size is read from kvr_tt_height and kvr_tt_width, which are not reset here.
void SetTextDefaults() {
  kvr_ttfont = platform::create_font({.face = kvr_ttfont_face, .height = kvr_tt_height, .width = kvr_tt_width});
  kvr_tttc = 0xFFFFFF;
  kvr_text_x = kvr_text_y = kvr_text_margin = 0;
}

void ReleaseTextFont() {
  platform::destroy_font(kvr_ttfont);
  kvr_ttfont = nullptr;
}
