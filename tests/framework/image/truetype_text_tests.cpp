// TrueType text on real image slots: placement and colour as the platform's text output
// draws them, 8-bit palettes, style codes (bold, italic, underline) inside strings, size
// changes, Japanese text and characters beyond 16 bits from UTF-8, codes above 2^31,
// line feeds and the cases that draw nothing.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "drawing_test.h"
#include "framework/image/truetype_text.h"
#include "platform/font.h"
#include "platform/surface.h"

namespace {

class TrueTypeText : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    SetTextDefaults();
    ASSERT_NE(kvr_ttfont, nullptr);
  }
  void TearDown() override {
    ReleaseTextFont();
    kvr_tt_width = 8;
    kvr_tt_height = 16;
    DrawingTest::TearDown();
  }

  // The current image's pixels with `text` drawn by the platform straight into a copy of
  // them, in `font`, with the cell's top-left corner at (x, y).
  static std::vector<uint32_t> drawn_by_platform(const platform::Font& font, int x, int y, std::u16string_view text) {
    const ImageSlot& s = image();
    platform::Surface* copy = platform::create_surface(s.width, s.height, s.bits);
    std::memcpy(copy->pixels, pixels[kvr_current_image].bytes, copy->byte_size());
    std::memcpy(copy->palette, s.dib->palette, sizeof copy->palette);
    platform::draw_text(*copy, font, x, y, text, {.colour = kvr_tttc});
    std::vector<uint32_t> all;
    for (int row = 0; row < s.height; ++row)
      for (int col = 0; col < s.width; ++col) all.push_back(s.bits == 32 ? copy->row32(row)[col] : copy->row8(row)[col]);
    platform::destroy_surface(copy);
    return all;
  }
  // Pixels that are not black, within rows [top, bottom).
  static size_t ink(int top = 0, int bottom = INT_MAX) {
    size_t n = 0;
    for (int y = std::max(top, 0); y < std::min(bottom, image().height); ++y)
      for (int x = 0; x < image().width; ++x) n += pixel(x, y) != 0;
    return n;
  }
  // Mean column of the ink in rows [top, bottom).
  static double ink_column(int top, int bottom) {
    double sum = 0;
    size_t n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < image().width; ++x)
        if (pixel(x, y)) sum += x, ++n;
    return n ? sum / n : -1;
  }
  static void start_at(int x, int y) {
    kvr_text_x = x;
    kvr_text_y = y;
  }
};

TEST_F(TrueTypeText, CharacterCellHangsFromTheTextRowAndIsTransparent) {
  for (int bits : {32, 8}) {
    make(bits, 60, 40);
    fill_with_noise(4);
    if (bits == 8) {
      uint32_t palette[256];
      for (int i = 0; i < 256; ++i) palette[i] = 0x010101u * i;
      palette[200] = 0xF00000;  // the nearest to the text colour below
      KVR_SetPalette(palette, 256);
    }
    kvr_tttc = 0xFF0000;
    const std::vector<uint32_t> expected = drawn_by_platform(*kvr_ttfont, 7, 30 - 16 + 1, u"A");
    start_at(7, 30);
    KVR_TTPutChar('A');
    EXPECT_EQ(changed(expected, picture()), Points{}) << bits;
    EXPECT_EQ(kvr_text_x, 7 + platform::char_advance(*kvr_ttfont, U'A'));
    EXPECT_EQ(kvr_text_y, 30);
    if (bits == 8) {
      EXPECT_FALSE(holding(200).empty());
    }
  }
}

TEST_F(TrueTypeText, BoldItalicAndUnderlineCodesInsideAString) {
  make(32, 120, 40);
  const int base = 30 - 16 + 1 + platform::font_metrics(*kvr_ttfont).ascent;  // the base line's row
  struct Case {
    const char* text;
    size_t ink;
    double slant;     // ink column of the top rows minus that of the bottom rows
    size_t below;     // ink below the base line
    int advance;
    int font_advance;  // of the font in force at the end
  };
  auto measure = [&](const char* text) {
    KVR_ClearImage(1);
    ReleaseTextFont();
    SetTextDefaults();
    start_at(10, 30);
    KVR_TTPutString(text);
    return Case{text,          ink(), ink_column(0, base - 8) - ink_column(base - 4, base), ink(base, 40),
                kvr_text_x - 10, platform::char_advance(*kvr_ttfont, U'l')};
  };
  const Case plain = measure("l");
  const Case bold = measure("\x03l");
  const Case italic = measure("\x01l");
  const Case underlined = measure("\x05l");
  EXPECT_GT(bold.ink, plain.ink + 5);
  EXPECT_EQ(bold.advance, bold.font_advance);  // the bold font's own advance
  EXPECT_EQ(plain.advance, 8);
  EXPECT_GE(italic.slant, plain.slant + 1.5);
  EXPECT_EQ(plain.below, 0u);
  EXPECT_GT(underlined.below, 3u);
  // Codes that switch back, and codes that do nothing.
  EXPECT_EQ(measure("\x03\x04l").ink, plain.ink);
  EXPECT_NEAR(measure("\x01\x02l").slant, plain.slant, 0.01);
  EXPECT_EQ(measure("\x05\x06l").below, 0u);
  EXPECT_EQ(measure("\x07\x1Fl").ink, plain.ink);
  EXPECT_EQ(measure("\x07\x1Fl").advance, plain.advance);
}

TEST_F(TrueTypeText, StyleCodesRecreateTheFontWithOneAttributeChanged) {
  struct Case {
    int code;
    bool italic;
    int weight;
    bool underline;
  } cases[] = {{1, true, 400, false}, {3, true, 700, false}, {5, true, 700, true},
               {2, false, 700, true}, {4, false, 400, true}, {6, false, 400, false}};
  for (const Case& c : cases) {
    KVR_TTPutChar(c.code);
    ASSERT_NE(kvr_ttfont, nullptr);
    const platform::FontDescription& d = platform::font_description(*kvr_ttfont);
    EXPECT_EQ(d.italic, c.italic) << c.code;
    EXPECT_EQ(d.weight, c.weight) << c.code;
    EXPECT_EQ(d.underline, c.underline) << c.code;
    EXPECT_EQ(d.height, 16);
    EXPECT_EQ(d.width, 8);
  }
  const platform::Font* before = kvr_ttfont;
  for (int ignored : {0, 7, 9, 11, 31}) KVR_TTPutChar(ignored);
  EXPECT_EQ(kvr_ttfont, before);
}

TEST_F(TrueTypeText, SetSizeChangesAdvanceAndLineFeed) {
  make(32, 200, 80);
  start_at(0, 60);
  KVR_TTPutString("AA");
  EXPECT_EQ(kvr_text_x, 16);
  EXPECT_EQ(KVR_TTSetSize(32, 32), 0);
  EXPECT_EQ(kvr_tt_width, 16);
  EXPECT_EQ(kvr_tt_height, 32);
  EXPECT_EQ(platform::font_metrics(*kvr_ttfont).height, 32);
  const size_t small = ink();
  KVR_TTPutString("A");
  EXPECT_EQ(kvr_text_x, 16 + 16);
  EXPECT_GT(ink(), small + small / 2 + small);  // one big A outweighs the two small ones
  kvr_text_margin = 3;
  KVR_TTPutChar('\n');
  EXPECT_EQ(kvr_text_x, 3);
  EXPECT_EQ(kvr_text_y, 60 + 32);
  // Attributes survive a size change.
  KVR_TTPutChar(1);
  EXPECT_EQ(KVR_TTSetSize(16, 16), 0);
  EXPECT_TRUE(platform::font_description(*kvr_ttfont).italic);
}

TEST_F(TrueTypeText, FailedSizeChangeLeavesNoFontUntilTheNextChange) {
  make(32, 40, 40);
  EXPECT_EQ(KVR_TTSetSize(8000, 5000), 1);
  EXPECT_EQ(kvr_ttfont, nullptr);
  start_at(0, 20);
  KVR_TTPutString("A\x03" "A");
  EXPECT_EQ(ink(), 0u);
  EXPECT_EQ(KVR_TTSetSize(16, 16), 0);
  ASSERT_NE(kvr_ttfont, nullptr);
  KVR_TTPutChar('A');
  EXPECT_GT(ink(), 0u);
  EXPECT_EQ(kvr_text_x, 8);
}

TEST_F(TrueTypeText, CharactersFromUtf8) {
  make(32, 80, 40);
  const struct {
    const char* name;
    const char* text;  // through KVR_TTPutString
    int code;          // the same through KVR_TTPutChar
    std::u16string expected;
  } cases[] = {
      {"ASCII", "A", 'A', u"A"},
      {"two bytes", "\xC3\xA9", 0xC3A9, u"\u00E9"},
      {"Japanese", "\xE6\x97\xA5", 0xE697A5, u"\u65E5"},
      // Beyond 16 bits: a surrogate pair, and a code above 2^31 (negative as an int).
      {"four bytes", "\xF0\xA0\xAE\x9F", static_cast<int>(0xF0A0AE9Fu), u"\U00020B9F"},
  };
  for (const auto& c : cases) {
    KVR_ClearImage(1);
    const std::vector<uint32_t> expected = drawn_by_platform(*kvr_ttfont, 4, 30 - 15, c.expected);
    const int advance = platform::text_width(*kvr_ttfont, c.expected);
    start_at(4, 30);
    KVR_TTPutString(c.text);
    EXPECT_EQ(changed(expected, picture()), Points{}) << c.name;
    EXPECT_EQ(kvr_text_x, 4 + advance) << c.name;
    KVR_ClearImage(1);
    start_at(4, 30);
    KVR_TTPutChar(c.code);
    EXPECT_EQ(changed(expected, picture()), Points{}) << c.name;
    EXPECT_EQ(kvr_text_x, 4 + advance) << c.name;
  }
  // The pair's first unit alone would be another glyph.
  KVR_ClearImage(1);
  EXPECT_NE(drawn_by_platform(*kvr_ttfont, 4, 15, u"\U00020B9F"), drawn_by_platform(*kvr_ttfont, 4, 15, u"\xFFFD"));
}

TEST_F(TrueTypeText, CutSequences) {
  make(32, 80, 40);
  const int a = platform::char_advance(*kvr_ttfont, U'A');
  const int replacement = platform::char_advance(*kvr_ttfont, U'\uFFFD');
  const struct {
    const char* text;
    int advance;
  } cases[] = {
      {"A\xE6\x97", a},                  // cut by the end: the string ends
      {"A\xE6", a},
      {"\xE6" "A", replacement + a},     // cut by a plain byte, which is drawn
      {"\x97" "A", replacement + a},     // a stray continuation byte
  };
  for (const auto& c : cases) {
    start_at(0, 30);
    KVR_TTPutString(c.text);
    EXPECT_EQ(kvr_text_x, c.advance) << c.text;
  }
}

TEST_F(TrueTypeText, NoWrapAtTheRightEdgeAndAFreeSlotOnlyMoves) {
  make(32, 20, 20);
  start_at(16, 18);
  KVR_TTPutString("AAAA");
  EXPECT_EQ(kvr_text_x, 48);
  EXPECT_EQ(kvr_text_y, 18);
  KVR_DestroyImage(1);
  start_at(0, 18);
  KVR_TTPutString("AB");
  EXPECT_EQ(kvr_text_x, 16);
}

}  // namespace
