// The state of text drawn into images in the TrueType font: the font, its colour and
// the image-text cursor, set to their defaults at start-up before the worker starts.
#pragma once

#include <cstdint>

namespace platform {
class Font;
}

// The face the TrueType font is made from at start-up.
inline constexpr char kvr_ttfont_face[] = "ＭＳ ゴシック";

extern platform::Font* kvr_ttfont;  // the TrueType font, replaced by font changes
extern uint32_t kvr_tttc;           // its colour, 0x00RRGGBB
extern int kvr_tt_width;            // its average character width
extern int kvr_tt_height;           // its height, also the line feed
extern int kvr_text_x;              // where the next character starts
extern int kvr_text_y;              // the text line's base row
extern int kvr_text_margin;         // where a new line returns to

// Creates the default font (16 x 8, face "ＭＳ ゴシック") and resets colour and cursor.
void SetTextDefaults();
// Deletes whichever TrueType font is held at shut-down.
void ReleaseTextFont();
