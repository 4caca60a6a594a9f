// Text in the TrueType font kvr_ttfont, drawn by the platform's text output into the
// current image's memory context: colour kvr_tttc, transparent background, the cell's
// top-left corner at (kvr_text_x, kvr_text_y - kvr_tt_height + 1); the text position
// moves on by each character's full advance, with no wrap at the right edge.
#pragma once

#include "platform/font.h"

// A code below 32 is a style code (taken unsigned): 1 italic on, 2 off, 3 bold, 4 normal
// weight, 5 underline on, 6 off, 10 a new line of kvr_tt_height; the rest are ignored.
// Any other code is a character: its UTF-8 bytes, most significant first (0xE697A5 is
// "日"); the whole code point is drawn.
void KVR_TTPutChar(int code);
// UTF-8 text, one character or byte code after the other through KVR_TTPutChar, so
// bytes below 32 switch styles; a sequence cut short by the end ends the string.
void KVR_TTPutString(const char* s);
// Re-creates the font with width w / 2 and the given height, its other attributes kept;
// 1 when it cannot be made (there is then no font until a later change succeeds), else 0.
int KVR_TTSetSize(int w, int height);

// The font's description (the start-up one at the current size while there is no font),
// and the font re-created from a description, the size and line feed taken from it; 1
// when it cannot be made, else 0.
platform::FontDescription TextFontDescription();
int SetTextFont(const platform::FontDescription& description);
