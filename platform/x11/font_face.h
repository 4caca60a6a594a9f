// Inside the platform only: a font as FreeType sees it (one face at one size) with its
// cache of rendered glyphs, shared by the measuring code (font.cpp) and the text output
// (text_output.cpp).
#pragma once
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/font.h"

struct FT_FaceRec_;

namespace platform {

// Coverage 0 (none) to 255 (full) per pixel, placed relative to the pen on the base line.
struct Glyph {
  int left = 0;     // pen to the bitmap's left column
  int top = 0;      // base line to the bitmap's top row (upwards)
  int width = 0;
  int rows = 0;
  int advance = 0;  // pen step in pixels
  std::vector<uint8_t> coverage;
};

class Font {
 public:
  Font(const FontDescription& description, bool cells) : description_(description), cells_(cells) {}
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Opens the face and sizes it for the description; false when the file cannot be used.
  // Bold and italic are made up when the face itself is neither.
  bool load(const std::string& path, int index, const std::string& family);

  const FontDescription& description() const { return description_; }
  const std::string& family() const { return family_; }
  const FontMetrics& metrics() const { return metrics_; }
  bool cells() const { return cells_; }  // fixed cells by UTF-16 units (the console font)
  int underline_offset() const { return underline_offset_; }  // below the base line
  int strike_out_offset() const { return strike_out_offset_; }  // above the base line
  int line_thickness() const { return line_thickness_; }

  // Hold while using advance() and glyph(): a face serves one thread at a time.
  std::mutex& mutex() const { return mutex_; }
  // Pen step of a character; with cells, the width of its cells.
  int advance(char32_t character) const;
  // The rendered glyph; valid until the next glyph() call under the same lock.
  const Glyph& glyph(char32_t character) const;

 private:
  FontDescription description_;
  bool cells_;
  std::string family_;
  FontMetrics metrics_;
  int underline_offset_ = 0;
  int strike_out_offset_ = 0;
  int line_thickness_ = 1;
  FT_FaceRec_* face_ = nullptr;  // nullptr: no face could be loaded, glyphs are blank
  bool synthetic_bold_ = false;
  bool synthetic_italic_ = false;
  mutable std::mutex mutex_;
  mutable std::unordered_map<char32_t, Glyph> glyphs_;
  mutable size_t cached_bytes_ = 0;
};

// Cells of the console font a UTF-16 code takes: 1 below 0x80, 2 per unit above.
inline int cells_of(char32_t character) {
  return character < 0x80 ? 1 : character < 0x10000 ? 2 : 4;
}

}  // namespace platform
