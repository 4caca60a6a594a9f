// Text in the built-in 8 x 14 bitmap font, drawn into the current image in kvr_tc at the
// text position (kvr_text_x, kvr_text_y), which moves on by 8 per character and wraps 16
// rows down to kvr_text_margin near the image's right edge.
#pragma once
#include <cstdint>

// One byte: 10 starts a new line; 0x20..0x7F draw a glyph in the 14 rows just above
// kvr_text_y; other bytes are ignored.
void KVR_PutChar(int c);
void KVR_PutString(const char* s);
// Formats into a 4096-byte buffer, so at most 4095 bytes are drawn; longer output is cut.
void KVR_ImagePrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// A label of a graph: the text position and the left margin at x, the base row y and
// kvr_tc set (and left so), then the text.
void PutLabel(int x, int y, uint32_t colour, const char* text);
