// Text output into surfaces: the cells' background when opaque, glyph coverage blended
// into 32-bit pictures or set crisp into 8-bit ones, underline and strike-out bars.
// Relies on the glyphs and metrics of font_face.h and the fills of blit.h.
#include <algorithm>

#include "blit.h"
#include "platform/x11/font_face.h"
#include "utf8.h"

namespace platform {
namespace {

Rect intersect(const Rect& a, const Rect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

uint32_t blend(uint32_t over, uint32_t under, unsigned coverage) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    unsigned o = (over >> shift) & 0xFF, u = (under >> shift) & 0xFF;
    out |= ((o * coverage + u * (255 - coverage) + 127) / 255) << shift;
  }
  return out;
}

// Puts glyphs of one colour into a surface of either depth, inside a clip.
class GlyphPainter {
 public:
  GlyphPainter(Surface& surface, const Rect& clip, uint32_t colour)
      : surface_(surface), clip_(clip), colour_(colour & 0xFFFFFF),
        index_(surface.bits == 8 ? static_cast<uint8_t>(nearest_palette_index(surface.palette, colour)) : 0) {}

  // Coverage of a glyph with its origin at (pen_x, base_y), inside `limit` as well.
  void glyph(const Glyph& g, int pen_x, int base_y, const Rect& limit) {
    const int left = pen_x + g.left, top = base_y - g.top;
    Rect area = intersect(intersect({left, top, left + g.width, top + g.rows}, clip_), limit);
    for (int y = area.top; y < area.bottom; ++y) {
      const uint8_t* row = g.coverage.data() + static_cast<size_t>(y - top) * g.width;
      for (int x = area.left; x < area.right; ++x)
        if (uint8_t coverage = row[x - left]) put(x, y, coverage);
    }
  }

 private:
  void put(int x, int y, unsigned coverage) {
    if (surface_.bits == 32) {
      uint32_t& pixel = surface_.row32(y)[x];
      pixel = coverage == 255 ? colour_ : blend(colour_, pixel, coverage);
    } else if (coverage >= 128) {
      surface_.row8(y)[x] = index_;
    }
  }

  Surface& surface_;
  Rect clip_;
  uint32_t colour_;
  uint8_t index_;
};

}  // namespace

int draw_text(Surface& surface, const Font& font, int x, int y, std::u16string_view text,
              const TextStyle& style, const Rect* clip) {
  std::lock_guard lock(font.mutex());
  int width = 0;
  for (size_t i = 0; i < text.size();) width += font.advance(next_character(text, i));
  if ((surface.bits != 32 && surface.bits != 8) || !surface.pixels) return x + width;

  Rect area{0, 0, surface.width, surface.height};
  if (clip) area = intersect(area, *clip);
  const FontMetrics& m = font.metrics();
  if (style.opaque) fill_rect(surface, intersect({x, y, x + width, y + m.height}, area), style.background);

  GlyphPainter ink(surface, area, style.colour);
  const int base = y + m.ascent;
  int pen = x;
  for (size_t i = 0; i < text.size();) {
    const char32_t character = next_character(text, i);
    const int step = font.advance(character);
    const Glyph& g = font.glyph(character);
    if (font.cells()) {
      // Centred in its cells, never reaching into the neighbours'.
      int inset = std::max(0, (step - g.advance) / 2);
      ink.glyph(g, pen + inset, base, {pen, y, pen + step, y + m.height});
    } else {
      ink.glyph(g, pen, base, area);
    }
    pen += step;
  }
  const FontDescription& d = font.description();
  const int t = font.line_thickness();
  if (d.underline) {
    const int top = base + font.underline_offset();
    fill_rect(surface, intersect({x, top, pen, top + t}, area), style.colour);
  }
  if (d.strike_out) {
    const int top = base - font.strike_out_offset();
    fill_rect(surface, intersect({x, top, pen, top + t}, area), style.colour);
  }
  return pen;
}

int draw_text(Surface& surface, const Font& font, int x, int y, std::string_view utf8,
              const TextStyle& style, const Rect* clip) {
  return draw_text(surface, font, x, y, utf8_to_utf16(utf8), style, clip);
}

int draw_ui_text(Surface& surface, int x, int y, std::string_view utf8, uint32_t colour,
                 const Rect& clip) {
  return draw_text(surface, ui_font(), x, y, utf8, {.colour = colour}, &clip);
}

}  // namespace platform
