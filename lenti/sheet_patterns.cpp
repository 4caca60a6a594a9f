// The calibration patterns, with a small digit font of their own (the library draws
// without the framework).
#include "lenti/sheet_patterns.h"

#include <algorithm>
#include <string>

namespace lenti {

namespace {

// Digits 0 to 9 in 3 x 5 cells, one row per entry, bit 2 the left column.
constexpr unsigned char kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

// Colours far apart from each other, taken in turn by the views.
constexpr uint32_t kViewColours[] = {0xFF4040, 0xFF9F20, 0xE0E020, 0x40D040, 0x20D0D0,
                                     0x4080FF, 0x9F50FF, 0xFF50C0, 0xC0C0C0};

void DrawNumber(Picture& strip, int left, int view_width, int view_height, int number) {
  const std::string text = std::to_string(number);
  // A view too small for the digits at one pixel per cell shows no number.
  if (view_width < 4 * static_cast<int>(text.size()) + 1 || view_height < 7) return;
  const int cell = std::max(1, std::min(view_width / (4 * static_cast<int>(text.size()) + 1), view_height / 7));
  const int text_width = (4 * static_cast<int>(text.size()) - 1) * cell;
  const int x0 = left + (view_width - text_width) / 2, y0 = (view_height - 5 * cell) / 2;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char* glyph = kDigits[text[i] - '0'];
    for (int gy = 0; gy < 5; ++gy)
      for (int gx = 0; gx < 3; ++gx) {
        if (!(glyph[gy] & (4 >> gx))) continue;
        const int px = x0 + (4 * static_cast<int>(i) + gx) * cell, py = y0 + gy * cell;
        for (int y = py; y < py + cell; ++y) std::fill(strip.row(y) + px, strip.row(y) + px + cell, 0u);
      }
  }
}

}  // namespace

const char* SheetPatternName(SheetPattern pattern) {
  return pattern == SheetPattern::one_view ? "one-view" : "numbered";
}

bool SheetPatternFromName(std::string_view name, SheetPattern& pattern) {
  if (name == "one-view") pattern = SheetPattern::one_view;
  else if (name == "numbered") pattern = SheetPattern::numbered;
  else return false;
  return true;
}

Picture PatternStrip(const Sheet& sheet, SheetPattern pattern, int lit, int view_width, int view_height) {
  Picture strip(view_width * sheet.views, view_height);
  for (int v = 0; v < sheet.views; ++v) {
    const uint32_t colour = pattern == SheetPattern::one_view
                                ? (v == lit ? 0xFFFFFFu : 0u)
                                : kViewColours[v % (sizeof kViewColours / sizeof kViewColours[0])];
    for (int y = 0; y < view_height; ++y)
      std::fill(strip.row(y) + v * view_width, strip.row(y) + (v + 1) * view_width, colour);
    if (pattern == SheetPattern::numbered) DrawNumber(strip, v * view_width, view_width, view_height, v);
  }
  return strip;
}

}  // namespace lenti
