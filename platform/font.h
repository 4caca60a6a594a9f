// Fonts and text output into surfaces: the fixed-pitch console font, fonts made from a
// description, and the font the controls and menus label themselves with. Built on
// FreeType and fontconfig (font_lookup.cpp). Fonts may be used from any thread.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "geometry.h"
#include "surface.h"

namespace platform {

struct FontDescription {
  std::string face;         // family name, UTF-8; Windows faces such as "ＭＳ ゴシック" are
                            // substituted; empty means IPAGothic
  int height = 16;          // > 0: cell height (ascent + descent); < 0: character (em)
                            // height; 0: 16
  int width = 0;            // average character width; 0 keeps the face's own proportion
  int weight = 400;         // 400 normal, 700 bold (thickened when the face has no bold)
  bool italic = false;      // slanted when the face has no italic
  bool underline = false;
  bool strike_out = false;
  bool operator==(const FontDescription&) const = default;
};

struct FontMetrics {
  int height = 0;         // ascent + descent: a line's cell height
  int ascent = 0;         // cell top to base line
  int descent = 0;        // base line to cell bottom
  int average_width = 0;
  int max_width = 0;      // widest advance of the face
};

class Font;

// A font for the description. A face that is not installed falls back to fontconfig's
// monospace face, with one warning on stderr per face name. nullptr only when no font
// file can be loaded at all, or the height or width is beyond 1024 pixels.
Font* create_font(const FontDescription& description);
void destroy_font(Font* font);

// Fixed pitch, 8 x 16 cells (IPAGothic at 16 pixels). A UTF-16 unit below 0x80 takes one
// cell, every other unit two, so a character outside the BMP takes four; glyphs are
// centred in their cells and clipped to them, and drawn crisp (no anti-aliasing).
const Font& console_font();
// The controls' and menus' label font: IPAPGothic, 13-pixel cells, anti-aliased.
const Font& ui_font();

// The installed scalable font families that cover a language (a tag such as "ja"),
// sorted.
std::vector<std::string> font_families(std::string_view language);

const FontDescription& font_description(const Font& font);  // as asked for
std::string font_family(const Font& font);                  // the family actually in use
const FontMetrics& font_metrics(const Font& font);

// Advance of one character in pixels (the console font: its cells times 8).
int char_advance(const Font& font, char32_t character);
int text_width(const Font& font, std::u16string_view text);
int text_width(const Font& font, std::string_view utf8);
// How many pixels the ink of the text's first glyph reaches left of the pen (0 when none):
// text that starts this far in from an edge keeps all of its ink.
int left_overhang(const Font& font, std::string_view utf8);

struct TextStyle {
  uint32_t colour = 0x000000;      // 0x00RRGGBB
  bool opaque = false;             // fill the text's cells with `background` first
  uint32_t background = 0xFFFFFF;  // 0x00RRGGBB
};

// Draws text with the top-left corner of its first cell at (x, y); returns the x behind
// the text. Only pixels inside the surface and inside `clip` (when given) change.
// 32-bit surfaces get anti-aliased glyphs blended into the picture (the console font is
// crisp); 8-bit surfaces get crisp glyphs in the palette entries nearest the colours.
int draw_text(Surface& surface, const Font& font, int x, int y, std::u16string_view text,
              const TextStyle& style, const Rect* clip = nullptr);
int draw_text(Surface& surface, const Font& font, int x, int y, std::string_view utf8,
              const TextStyle& style, const Rect* clip = nullptr);

// A control's label: UTF-8 text in ui_font(), transparent, clipped to `clip`.
int draw_ui_text(Surface& surface, int x, int y, std::string_view utf8, uint32_t colour,
                 const Rect& clip);

}  // namespace platform
