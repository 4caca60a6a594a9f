// Fonts on FreeType: one face per font, sized from the description the way the framework
// expects (positive heights are cell heights, widths are average character widths),
// bold and italic made up when the face has none, glyphs rendered once and cached.
#include "platform/x11/font_face.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <memory>

#include "platform/x11/font_lookup.h"
#include "utf8.h"

namespace platform {
namespace {

constexpr int max_font_pixels = 1024;
constexpr size_t max_cached_bytes = size_t{16} << 20;  // per font; big sizes evict sooner

// FreeType allows faces of one library on many threads, but opening and closing faces
// must be serialised.
std::mutex library_mutex;

// The static initialiser runs once, even with several threads. If FreeType cannot start, the null
// result is kept for good and load() refuses every face.
FT_Library library() {
  static FT_Library instance = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l)) l = nullptr;
    return l;
  }();
  return instance;
}

int rounded(double v) { return static_cast<int>(std::lround(v)); }

// The face's own average width in font units: the OS/2 figure when the face has one.
double natural_average_width(FT_Face face) {
  // FT_Get_Sfnt_Table gives null when the face has no OS/2 table, and version 0xFFFF marks one
  // that could not be read. The result is above zero on all three paths, which matters because
  // load() divides by it.
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 && os2->version != 0xFFFF && os2->xAvgCharWidth > 0) return os2->xAvgCharWidth;
  FT_Fixed advance = 0;
  FT_UInt x = FT_Get_Char_Index(face, 'x');
  if (x && !FT_Get_Advance(face, x, FT_LOAD_NO_SCALE, &advance) && advance > 0)
    return static_cast<double>(advance);
  return face->units_per_EM / 2.0;
}

// The callers keep the pointer in a function-local static and never delete it, so references to a
// built-in font stay valid until the process ends.
const Font* make_builtin(const FontDescription& description, bool cells) {
  auto* font = new Font(description, cells);
  auto file = fonts::find_font_file(description.face, description.weight, description.italic);
  if (file) font->load(file->path, file->index, file->family);
  return font;  // without a face it still measures and fills cells, with blank glyphs
}

}  // namespace

Font::~Font() {
  if (!face_) return;
  std::lock_guard lock(library_mutex);
  FT_Done_Face(face_);
}

// Sets fallback metrics first, so a false return still leaves a measurable font: height 16 and
// width 0 give ascent 14, descent 2, average 8 and maximum 16.
bool Font::load(const std::string& path, int index, const std::string& family) {
  // Metrics that hold even when no face can be loaded.
  const int height = description_.height == 0 ? 16 : std::abs(description_.height);
  metrics_.height = height;
  metrics_.ascent = height * 7 / 8;
  metrics_.descent = height - metrics_.ascent;
  metrics_.average_width = description_.width != 0 ? std::abs(description_.width) : height / 2;
  metrics_.max_width = 2 * metrics_.average_width;

  FT_Face face = nullptr;
  {
    std::lock_guard lock(library_mutex);
    if (!library() || FT_New_Face(library(), path.c_str(), index, &face)) return false;
    // Bitmap-only faces cannot be scaled to an arbitrary size, and a zero em would be a divisor
    // below. A rejected face is closed here, before face_ is set, so the destructor does not close
    // it again.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
      FT_Done_Face(face);
      return false;
    }
  }
  face_ = face;
  family_ = family;
  // fontconfig reports made-up styles as the font's own, so ask the face.
  synthetic_bold_ = description_.weight >= 600 && !(face->style_flags & FT_STYLE_FLAG_BOLD);
  synthetic_italic_ = description_.italic && !(face->style_flags & FT_STYLE_FLAG_ITALIC);

  const double units = face->units_per_EM;
  // FreeType's descender is normally negative below the base line, hence the sign change. The
  // 80/20 split keeps the divisor below above zero.
  double ascender = face->ascender, descender = -face->descender;
  if (ascender + descender <= 0) {
    ascender = units * 0.8;
    descender = units * 0.2;
  }
  // Pixels per em. With 2048 units, ascender 1900 and descender 500, height 24 gives 24 * 2048 /
  // 2400 = 20.48, then ascent 19 and descent 5. Height -24 is the em itself, so the cell grows to
  // 28, with ascent 22 and descent 6.
  const double em_y = description_.height >= 0 ? height * units / (ascender + descender) : height;
  if (description_.height < 0) metrics_.height = std::max(1, rounded(em_y * (ascender + descender) / units));
  metrics_.ascent = std::clamp(rounded(ascender * em_y / units), 0, metrics_.height);
  metrics_.descent = metrics_.height - metrics_.ascent;

  const double natural = natural_average_width(face);
  const int width = std::abs(description_.width);
  // A requested width scales the x axis alone, stretching or narrowing the glyphs: width 8 with a
  // natural average of 1024 in 2048 units needs a horizontal em of 16 pixels.
  const double em_x = width > 0 ? width * units / natural : em_y;
  // Sizes are in 1/64 points, and at 72 dpi a point is a pixel, so 20.48 becomes 1311. The minimum
  // of 1 matters because FreeType takes a zero as "same as the other axis".
  FT_Set_Char_Size(face, std::max(1, rounded(em_x * 64)), std::max(1, rounded(em_y * 64)), 72, 72);
  metrics_.average_width = width > 0 ? width : std::max(1, rounded(natural * em_x / units));
  metrics_.max_width = cells_ ? 2 * metrics_.average_width
                              : rounded(face->max_advance_width * em_x / units) + (synthetic_bold_ ? 1 : 0);

  // Lines stay inside the cell, whatever the face says.
  line_thickness_ = std::max(1, rounded(face->underline_thickness * em_y / units));
  // FreeType gives the middle of the underline, negative below the base line. Position -200 and
  // thickness 100 put its top 150 units below.
  const double underline_top = -face->underline_position - face->underline_thickness / 2.0;
  underline_offset_ = std::clamp(rounded(underline_top * em_y / units), 0,
                                 std::max(0, metrics_.descent - line_thickness_));
  auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  strike_out_offset_ = os2 && os2->version != 0xFFFF && os2->yStrikeoutPosition > 0
                           ? rounded(os2->yStrikeoutPosition * em_y / units)
                           : metrics_.ascent / 3;
  return true;
}

int Font::advance(char32_t character) const {
  if (cells_) return cells_of(character) * metrics_.average_width;
  return glyph(character).advance;
}

// Const to callers, yet it fills the cache and uses the face's single glyph slot, so the caller
// must hold font.mutex(). The reference holds only until a later call, which may clear the cache.
const Glyph& Font::glyph(char32_t character) const {
  auto known = glyphs_.find(character);
  if (known != glyphs_.end()) return known->second;
  // The whole cache goes at once. The test comes before the new glyph is added, so the total can
  // pass the limit by one glyph.
  if (cached_bytes_ >= max_cached_bytes) {
    glyphs_.clear();
    cached_bytes_ = 0;
  }

  Glyph g;
  // A glyph that fails to load stays blank with this advance and is cached like the others, so it
  // is not tried again.
  g.advance = metrics_.average_width;
  const FT_Int32 target = cells_ ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_LIGHT;
  if (face_ && !FT_Load_Glyph(face_, FT_Get_Char_Index(face_, character), FT_LOAD_NO_BITMAP | target)) {
    FT_GlyphSlot slot = face_->glyph;
    // Both styles change the outline, so they must come before rendering. Emboldening also widens
    // the advance, which is why it is read afterwards.
    if (synthetic_italic_) FT_GlyphSlot_Oblique(slot);
    if (synthetic_bold_) FT_GlyphSlot_Embolden(slot);
    // Rounds from 1/64 pixels: 500 becomes 532 >> 6 = 8.
    g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    if (!FT_Render_Glyph(slot, cells_ ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_LIGHT)) {
      const FT_Bitmap& bitmap = slot->bitmap;
      g.left = slot->bitmap_left;
      g.top = slot->bitmap_top;
      g.width = static_cast<int>(bitmap.width);
      g.rows = static_cast<int>(bitmap.rows);
      g.coverage.resize(static_cast<size_t>(g.width) * g.rows);
      for (int y = 0; y < g.rows; ++y) {
        // Rows are pitch bytes apart, which can be more than the width needs.
        const unsigned char* row = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        for (int x = 0; x < g.width; ++x) {
          // Monochrome rows pack eight pixels to a byte, highest bit first: x = 10 is bit 5 of
          // byte 1. Both formats end up as one coverage byte per pixel, 0 to 255.
          uint8_t value = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                              ? ((row[x >> 3] >> (7 - (x & 7))) & 1 ? 255 : 0)
                              : row[x];
          g.coverage[static_cast<size_t>(y) * g.width + x] = value;
        }
      }
    }
  }
  cached_bytes_ += sizeof(Glyph) + g.coverage.size();
  return glyphs_.emplace(character, std::move(g)).first->second;
}

// The caller owns the result and gives it back through destroy_font(). Unlike make_builtin(), a
// failed load yields nullptr here, and the unique_ptr frees the half-made font.
Font* create_font(const FontDescription& description) {
  if (description.height < -max_font_pixels || description.height > max_font_pixels ||
      description.width < -max_font_pixels || description.width > max_font_pixels)
    return nullptr;
  auto file = fonts::find_font_file(description.face, description.weight, description.italic);
  if (!file) return nullptr;
  auto font = std::make_unique<Font>(description, false);
  if (!font->load(file->path, file->index, file->family)) return nullptr;
  return font.release();
}

void destroy_font(Font* font) { delete font; }

const Font& console_font() {
  static const Font* font = make_builtin({.face = "IPAGothic", .height = 16, .width = 8}, true);
  return *font;
}

const Font& ui_font() {
  static const Font* font = make_builtin({.face = "IPAPGothic", .height = 13}, false);
  return *font;
}

const FontDescription& font_description(const Font& font) { return font.description(); }
std::string font_family(const Font& font) { return font.family(); }
const FontMetrics& font_metrics(const Font& font) { return font.metrics(); }

int char_advance(const Font& font, char32_t character) {
  std::lock_guard lock(font.mutex());
  return font.advance(character);
}

int text_width(const Font& font, std::u16string_view text) {
  std::lock_guard lock(font.mutex());
  int width = 0;
  // next_character() moves i on itself, past both halves of a surrogate pair, so the loop has no
  // step of its own.
  for (size_t i = 0; i < text.size();) width += font.advance(next_character(text, i));
  return width;
}

int text_width(const Font& font, std::string_view utf8) { return text_width(font, utf8_to_utf16(utf8)); }

int left_overhang(const Font& font, std::string_view utf8) {
  std::u16string text = utf8_to_utf16(utf8);
  if (text.empty() || font.cells()) return 0;  // cells keep their glyphs inside
  std::lock_guard lock(font.mutex());
  size_t i = 0;
  const Glyph& g = font.glyph(next_character(text, i));
  // A negative left bearing means ink before the pen: left = -2 gives 2. A glyph without pixels
  // gives 0.
  return g.width > 0 ? std::max(0, -g.left) : 0;
}

}  // namespace platform
