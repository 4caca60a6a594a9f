// Fonts and text output into memory surfaces: the console font's cells, fonts from
// descriptions with substitution and fallback, styles, colours, clipping and measuring.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/blit.h"
#include "platform/font.h"

namespace {

using platform::Font;
using platform::FontDescription;
using platform::Rect;
using platform::Surface;

// Surfaces come from create_surface and must go back through destroy_surface, so unique_ptr may
// not use plain delete on them.
struct SurfaceDeleter {
  void operator()(Surface* s) const { platform::destroy_surface(s); }
};
using SurfacePtr = std::unique_ptr<Surface, SurfaceDeleter>;

struct FontDeleter {
  void operator()(Font* f) const { platform::destroy_font(f); }
};
using FontPtr = std::unique_ptr<Font, FontDeleter>;

// At 8 bits the colour ends up as a palette index, so such a surface must be read with row8 and
// not with the 32-bit helpers below.
SurfacePtr filled_surface(int width, int height, uint32_t colour, int bits = 32) {
  SurfacePtr s(platform::create_surface(width, height, bits));
  platform::fill_rect(*s, {0, 0, width, height}, colour);
  return s;
}

// The pointer is empty when create_font refuses the description, which the size limits test relies
// on.
FontPtr make_font(FontDescription d) { return FontPtr(platform::create_font(d)); }

constexpr uint32_t white = 0xFFFFFF, black = 0x000000, red = 0xFF0000, blue = 0x0000FF;

// Pixels of the rectangle equal to the colour.
int count(const Surface& s, const Rect& r, uint32_t colour) {
  // Right and bottom are exclusive. Nothing is clipped here and rows are read as 32-bit pixels, so
  // the rectangle must lie inside a 32-bit surface.
  int n = 0;
  for (int y = r.top; y < r.bottom; ++y)
    for (int x = r.left; x < r.right; ++x) n += s.row32(y)[x] == colour;
  return n;
}

std::set<uint32_t> colours_in(const Surface& s) {
  std::set<uint32_t> out;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) out.insert(s.row32(y)[x]);
  return out;
}

// Rows whose pixels from x0 to x1 - 1 are all the colour.
std::vector<int> full_rows(const Surface& s, int x0, int x1, uint32_t colour) {
  // Each row is counted as a rectangle one pixel high; it is full when the count equals x1 - x0.
  std::vector<int> rows;
  for (int y = 0; y < s.height; ++y)
    if (count(s, {x0, y, x1, y + 1}, colour) == x1 - x0) rows.push_back(y);
  return rows;
}

TEST(ConsoleFont, Has8By16CellsOfIpaGothic) {
  const Font& f = platform::console_font();
  EXPECT_EQ(platform::font_family(f), "IPAGothic");
  const platform::FontMetrics& m = platform::font_metrics(f);
  EXPECT_EQ(m.height, 16);
  EXPECT_EQ(m.ascent, 14);
  EXPECT_EQ(m.descent, 2);
  EXPECT_EQ(m.average_width, 8);
  EXPECT_EQ(m.max_width, 16);
}

TEST(ConsoleFont, UnitsBelow0x80TakeOneCellOthersTwo) {
  struct Case {
    std::u16string text;
    int width;
  };
  // Width goes by UTF-16 unit, not by character: "é" is one unit above 0x7F and takes 16, the
  // control characters take 8 each, and the emoji is a surrogate pair, so 2 * 16 = 32.
  const Case cases[] = {
      {u"A", 8}, {u"あ", 16}, {u"Aあb", 32}, {u"é", 16}, {u"\r\t", 16}, {u"😀", 32}, {u"", 0},
  };
  const Font& f = platform::console_font();
  for (const Case& c : cases) {
    EXPECT_EQ(platform::text_width(f, c.text), c.width) << platform::text_width(f, c.text);
    SurfacePtr s = filled_surface(64, 16, black);
    // draw_text returns the x just behind the last cell, so "Aあb" drawn at 3 gives 3 + 32 = 35.
    EXPECT_EQ(platform::draw_text(*s, f, 3, 0, c.text, {.colour = white}), 3 + c.width);
  }
}

TEST(ConsoleFont, JapaneseGlyphSpansBothOfItsCells) {
  SurfacePtr s = filled_surface(32, 16, black);
  platform::draw_text(*s, platform::console_font(), 0, 0, u"漢A", {.colour = white});
  EXPECT_GT(count(*s, {0, 0, 8, 16}, white), 5);
  EXPECT_GT(count(*s, {8, 0, 16, 16}, white), 5);
  EXPECT_GT(count(*s, {16, 0, 24, 16}, white), 5);  // the A right behind
  EXPECT_EQ(count(*s, {24, 0, 32, 16}, white), 0);
}

TEST(ConsoleFont, OpaqueTextFillsItsCellsAndNothingElse) {
  SurfacePtr s = filled_surface(40, 30, blue);
  platform::draw_text(*s, platform::console_font(), 3, 5, u"A あ",
                      {.colour = white, .opaque = true, .background = red});
  // Four cells of 8 pixels, from x 3 to 35 and y 5 to 21, which is 32 * 16 = 512 pixels.
  const Rect cells{3, 5, 3 + 8 + 8 + 16, 5 + 16};
  // Red and white together make up the whole area, so no cell pixel was left blue or given a third
  // colour.
  EXPECT_EQ(count(*s, cells, red) + count(*s, cells, white), cells.width() * cells.height());
  EXPECT_EQ(count(*s, {11, 5, 19, 21}, red), 8 * 16);  // the space is all background
  EXPECT_GT(count(*s, cells, white), 20);
  EXPECT_EQ(count(*s, {0, 0, 40, 30}, blue), 40 * 30 - cells.width() * cells.height());
  // Crisp: no colour in between text and background.
  EXPECT_EQ(colours_in(*s), (std::set<uint32_t>{blue, red, white}));
}

TEST(ConsoleFont, TransparentTextLeavesThePictureBehindIt) {
  SurfacePtr s(platform::create_surface(24, 16, 32));
  // A gradient in green and blue with red at zero: no background pixel can equal the red ink, and
  // a wrongly filled cell would show.
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) s->row32(y)[x] = static_cast<uint32_t>(x * 10 << 8 | y * 15);
  // The copy has to be taken before drawing, as it is the reference for the pixels without ink.
  SurfacePtr before(platform::create_surface(24, 16, 32));
  platform::copy_rect(*before, 0, 0, 24, 16, *s, 0, 0);

  platform::draw_text(*s, platform::console_font(), 0, 0, u"Hあ", {.colour = red});
  int ink = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 24; ++x) {
      uint32_t now = s->row32(y)[x];
      if (now == red) ++ink;
      else EXPECT_EQ(now, before->row32(y)[x]) << x << "," << y;
    }
  EXPECT_GT(ink, 30);
}

TEST(ConsoleFont, EightBitSurfacesGetTheNearestPaletteEntries) {
  SurfacePtr s = filled_surface(16, 16, 0x000000, 8);  // grey ramp: index 0 is black
  // Two cells cover the whole 16 by 16 surface, so index 0 from the fill must be gone and just the
  // two requested greys remain.
  platform::draw_text(*s, platform::console_font(), 0, 0, u"Mx",
                      {.colour = 0xF0F0F0, .opaque = true, .background = 0x404040});
  std::set<int> indices;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) indices.insert(s->row8(y)[x]);
  EXPECT_EQ(indices, (std::set<int>{0x40, 0xF0}));
}

TEST(TextOutput, DrawsOnlyInsideTheClipAndTheSurface) {
  SurfacePtr s = filled_surface(48, 20, black);
  const Rect clip{10, 2, 30, 12};
  // The text runs from x -4 to 92, past both edges of the surface, and its rows 0 to 15 reach
  // above and below the clip. Exactly the clip's 20 * 10 = 200 pixels may change, leaving 960 -
  // 200 = 760 black.
  platform::draw_text(*s, platform::console_font(), -4, 0, u"MMMMMMMMMMMM",
                      {.colour = white, .opaque = true, .background = red}, &clip);
  EXPECT_EQ(count(*s, clip, red) + count(*s, clip, white), clip.width() * clip.height());
  EXPECT_EQ(count(*s, {0, 0, 48, 20}, black), 48 * 20 - clip.width() * clip.height());

  SurfacePtr u = filled_surface(48, 20, black);
  platform::draw_ui_text(*u, 2, 2, "Clip me", white, clip);
  // Ink is whatever is no longer black, so blended shades count too. The same total over the whole
  // surface shows that nothing was drawn outside the clip.
  const int inked_inside = clip.width() * clip.height() - count(*u, clip, black);
  EXPECT_GT(inked_inside, 0);
  EXPECT_EQ(48 * 20 - count(*u, {0, 0, 48, 20}, black), inked_inside);
}

TEST(FontLookup, WindowsFacesAreSubstituted) {
  struct Case {
    const char* face;
    const char* family;
  };
  // Full-width, half-width and lower-case spellings lead to the same family, the proportional face
  // to its own one, and an empty face to the default.
  const Case cases[] = {
      {"ＭＳ ゴシック", "IPAGothic"}, {"MS Gothic", "IPAGothic"},    {"MS ゴシック", "IPAGothic"},
      {"ms gothic", "IPAGothic"},   {"ＭＳ Ｐゴシック", "IPAPGothic"}, {"", "IPAGothic"},
      {"IPAGothic", "IPAGothic"},   {"IPAゴシック", "IPAGothic"},
  };
  for (const Case& c : cases) {
    FontPtr f = make_font({.face = c.face});
    ASSERT_TRUE(f) << c.face;
    EXPECT_EQ(platform::font_family(*f), c.family) << c.face;
  }
}

TEST(FontLookup, MissingFaceFallsBackToMonospaceWithOneWarning) {
  FontPtr monospace = make_font({.face = "monospace"});
  ASSERT_TRUE(monospace);
  // Capturing starts after the monospace font is made, so the text holds just what the two missing
  // requests print.
  testing::internal::CaptureStderr();
  FontPtr first = make_font({.face = "Kovral No Such Face"});
  // A different weight makes this a new description of the same face; the warning must still come
  // once per face, not once per description.
  FontPtr second = make_font({.face = "Kovral No Such Face", .weight = 700});
  std::string warnings = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(first && second);
  EXPECT_EQ(platform::font_family(*first), platform::font_family(*monospace));
  // The description keeps the requested name, while font_family reports the face really in use.
  EXPECT_EQ(platform::font_description(*first).face, "Kovral No Such Face");
  const std::string warning = "\"Kovral No Such Face\" is not installed";
  size_t at = warnings.find(warning);
  EXPECT_NE(at, std::string::npos) << warnings;
  // Searching from one past the first hit finds a second warning if there is one.
  EXPECT_EQ(warnings.find(warning, at + 1), std::string::npos) << warnings;

  SurfacePtr s = filled_surface(40, 20, black);
  platform::draw_text(*s, *first, 0, 0, "Ab", {.colour = white});
  EXPECT_GT(count(*s, {0, 0, 40, 20}, white), 0);
}

TEST(FontLookup, SubstituteFontMeasuresLikeTheFrameworkExpects) {
  // The framework's TrueType font: "ＭＳ ゴシック", height 16, width 8.
  FontPtr f = make_font({.face = "ＭＳ ゴシック", .height = 16, .width = 8});
  ASSERT_TRUE(f);
  const platform::FontMetrics& m = platform::font_metrics(*f);
  EXPECT_EQ(m.height, 16);
  EXPECT_EQ(m.ascent, 14);
  EXPECT_EQ(m.descent, 2);
  EXPECT_EQ(m.average_width, 8);
  EXPECT_EQ(platform::char_advance(*f, 'A'), 8);
  EXPECT_EQ(platform::char_advance(*f, U'あ'), 16);
  EXPECT_EQ(platform::text_width(*f, "Aあ"), 24);
}

TEST(FontLookup, HeightAndWidthScaleTheFace) {
  struct Case {
    int height, width;
    int cell_height, ascii_advance, wide_advance;
  };
  // Columns are the requested height and width, then the expected cell height, ASCII advance and
  // wide advance. The sign of the height makes no difference here, and height 0 gives 16. Width 0
  // keeps the face's proportions, so 32 gives 16 and 32; a given width stretches it, so 24 by 6
  // gives 6 and 12.
  const Case cases[] = {
      {16, 0, 16, 8, 16},  {-16, 0, 16, 8, 16}, {32, 0, 32, 16, 32},
      {16, 16, 16, 16, 32}, {0, 0, 16, 8, 16},  {24, 6, 24, 6, 12},
  };
  for (const Case& c : cases) {
    FontPtr f = make_font({.face = "IPAGothic", .height = c.height, .width = c.width});
    ASSERT_TRUE(f);
    EXPECT_EQ(platform::font_metrics(*f).height, c.cell_height) << c.height << "x" << c.width;
    EXPECT_EQ(platform::char_advance(*f, 'n'), c.ascii_advance) << c.height << "x" << c.width;
    EXPECT_EQ(platform::char_advance(*f, U'字'), c.wide_advance) << c.height << "x" << c.width;
  }
  // Sizes far out of range give no font at all instead of a clamped one; a negative width is
  // refused by its magnitude here.
  EXPECT_FALSE(make_font({.height = 5000}));
  EXPECT_FALSE(make_font({.height = 16, .width = -5000}));
}

TEST(TrueTypeText, IsAntiAliasedAndBlendedOnThirtyTwoBits) {
  FontPtr f = make_font({.face = "ＭＳ ゴシック"});
  SurfacePtr s = filled_surface(64, 16, blue);
  EXPECT_EQ(platform::draw_text(*s, *f, 0, 0, "Rag字", {.colour = white}), 8 * 3 + 16);
  std::set<uint32_t> colours = colours_in(*s);
  EXPECT_TRUE(colours.count(white) && colours.count(blue));
  // More colours than text and background can supply, so there must be blended edge pixels.
  EXPECT_GT(colours.size(), 4u);
  // Blue is 0xFF in both end colours, while red and green go from 0 to 0xFF together; a blend with
  // unequal red and green would mean mixed-up channels.
  for (uint32_t c : colours) EXPECT_EQ(c >> 16 & 0xFF, c >> 8 & 0xFF) << std::hex << c;  // blue to white
}

TEST(TrueTypeText, StylesChangeWhatIsDrawn) {
  auto ink = [](const Surface& s) { return 32 * 16 - count(s, {0, 0, 32, 16}, black); };
  // The space in "l l" keeps glyphs alone from filling a row from 0 to 24, so a full white row can
  // come only from an underline or strike-out bar.
  auto render = [](const FontDescription& d) {
    FontPtr f = make_font(d);
    SurfacePtr s = filled_surface(32, 16, black);
    platform::draw_text(*s, *f, 0, 0, "l l", {.colour = white});
    return s;
  };
  SurfacePtr plain = render({.face = "ＭＳ ゴシック"});
  EXPECT_TRUE(full_rows(*plain, 0, 24, white).empty());

  SurfacePtr bold = render({.face = "ＭＳ ゴシック", .weight = 700});
  // Asks for at least a quarter more ink, so that a stray pixel does not pass as bold.
  EXPECT_GT(ink(*bold), ink(*plain) * 5 / 4);

  // An italic "l" leans right: its top ink lies further right than its bottom ink.
  SurfacePtr italic = render({.face = "ＭＳ ゴシック", .italic = true});
  // Looks at the first cell only, so the second "l" cannot be taken for the first; -1 means the
  // row has no ink there.
  auto first_ink_x = [](const Surface& s, int y) {
    for (int x = 0; x < 8; ++x)
      if (s.row32(y)[x] != black) return x;
    return -1;
  };
  EXPECT_EQ(first_ink_x(*plain, 3), first_ink_x(*plain, 12));
  EXPECT_GT(first_ink_x(*italic, 3), first_ink_x(*italic, 12));

  // Bars across the whole text: the underline below the base line, strike-out above.
  std::vector<int> under = full_rows(*render({.face = "ＭＳ ゴシック", .underline = true}), 0, 24, white);
  // Must stop the test here, since front() and back() of an empty vector are undefined.
  ASSERT_FALSE(under.empty());
  // With an ascent of 14 in a 16 pixel cell, rows 14 and 15 are the ones below the base line.
  EXPECT_GE(under.front(), 14);
  EXPECT_LT(under.back(), 16);
  std::vector<int> strike = full_rows(*render({.face = "ＭＳ ゴシック", .strike_out = true}), 0, 24, white);
  ASSERT_FALSE(strike.empty());
  EXPECT_GT(strike.front(), 2);
  EXPECT_LT(strike.back(), 14);
}

TEST(TextOutput, Utf8AndUtf16DrawTheSame) {
  const std::u16string wide = u"Kovral 文字 é";
  const std::string narrow = "Kovral 文字 é";
  // Both the fixed cells and the proportional face are tried, as they measure text differently.
  const Font* fonts[] = {&platform::console_font(), &platform::ui_font()};
  for (const Font* f : fonts) {
    SurfacePtr a = filled_surface(160, 20, black), b = filled_surface(160, 20, black);
    int end_a = platform::draw_text(*a, *f, 1, 2, wide, {.colour = white});
    int end_b = platform::draw_text(*b, *f, 1, 2, narrow, {.colour = white});
    EXPECT_EQ(end_a, end_b);
    // Drawing and measuring must agree: the end position is the start, 1, plus the measured width.
    EXPECT_EQ(end_a, 1 + platform::text_width(*f, narrow));
    // Compares the whole pixel buffers, so a glyph shifted by one pixel fails even when the end
    // positions match.
    EXPECT_EQ(0, std::memcmp(a->pixels, b->pixels, a->byte_size()));
  }
}

TEST(UiFont, IsAProportionalJapaneseFace) {
  const Font& f = platform::ui_font();
  EXPECT_EQ(platform::font_family(f), "IPAPGothic");
  EXPECT_EQ(platform::font_metrics(f).height, 13);
  EXPECT_LT(platform::char_advance(f, 'i'), platform::char_advance(f, 'W'));
  // The width of a string is the plain sum of its advances, with no kerning between this pair.
  EXPECT_EQ(platform::text_width(f, "iW"), platform::char_advance(f, 'i') + platform::char_advance(f, 'W'));
}

}  // namespace
