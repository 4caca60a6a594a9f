// The 8 x 14 bitmap font on real image slots: the three glyphs given exactly, the
// design rules of every glyph, the text position's advance and wrap, ignored codes,
// KVR_PutString and KVR_ImagePrintf with output longer than its buffer.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

#include "drawing_test.h"
#include "framework/image/bitmap_font.h"

namespace {

using Glyph = std::array<uint8_t, 14>;

class BitmapFont : public DrawingTest {
 protected:
  // The glyph of one code as drawn at (0, 14) on a black 8-bit image, read back row by row.
  Glyph drawn(int code) {
    KVR_ClearImage(kvr_current_image);
    kvr_tc = 1;
    kvr_text_x = 0;
    kvr_text_y = 14;
    KVR_PutChar(code);
    Glyph rows{};
    for (int k = 0; k < 14; ++k)
      for (int j = 0; j < 8; ++j)
        if (pixel(j, k)) rows[k] |= static_cast<uint8_t>(0x80 >> j);
    return rows;
  }
};

TEST_F(BitmapFont, GivenGlyphsAreExact) {
  make(8, 32, 16);
  EXPECT_EQ(drawn('!'), (Glyph{0x00, 0x00, 0x18, 0x3C, 0x3C, 0x3C, 0x18, 0x18, 0x00, 0x18, 0x18, 0x00, 0x00, 0x00}));
  EXPECT_EQ(drawn('A'), (Glyph{0x00, 0x00, 0x18, 0x3C, 0x66, 0x66, 0x66, 0x7E, 0x66, 0x66, 0x66, 0x00, 0x00, 0x00}));
  EXPECT_EQ(drawn('g'), (Glyph{0x00, 0x00, 0x00, 0x00, 0x3E, 0x66, 0x66, 0x66, 0x66, 0x66, 0x3E, 0x06, 0x06, 0x7C}));
}

TEST_F(BitmapFont, EveryGlyphFollowsTheDesignRules) {
  make(8, 32, 16);
  EXPECT_EQ(drawn(0x20), Glyph{});
  EXPECT_EQ(drawn(0x7F), Glyph{});
  std::map<Glyph, char> seen;
  for (int code = 0x21; code <= 0x7E; ++code) {
    const Glyph g = drawn(code);
    const char c = static_cast<char>(code);
    EXPECT_NE(g, Glyph{}) << c;
    auto [it, fresh] = seen.emplace(g, c);
    EXPECT_TRUE(fresh) << c << " looks like " << it->second;
    EXPECT_EQ(g[0] | g[1], 0) << c << " has ink above row 2";
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) {
      EXPECT_NE(g[2], 0) << c;
      EXPECT_NE(g[10], 0) << c;
      EXPECT_EQ(g[11] | g[12] | g[13], 0) << c;
    }
  }
  for (char c : std::string("gjpqy")) EXPECT_NE(drawn(c)[13], 0) << c << " reaches row 13";
  for (char c : std::string("acemnorsuvwxz")) {
    const Glyph g = drawn(c);
    EXPECT_EQ(g[2] | g[3], 0) << c << " starts at row 4";
    EXPECT_EQ(g[11] | g[12] | g[13], 0) << c;
  }
}

TEST_F(BitmapFont, GlyphsSitAboveTheBaseRowInTheTextColourOverThePicture) {
  make(32, 40, 30);
  fill_with_noise(9);
  const std::vector<uint32_t> before = picture();
  kvr_tc = 0xFFFFFF;
  kvr_text_x = 5;
  kvr_text_y = 20;
  KVR_PutChar('A');
  const Points ink = changed(before, picture());
  EXPECT_EQ(ink, holding(0xFFFFFF));
  EXPECT_EQ(ink.size(), 36u);  // the set bits of "A"
  for (auto [x, y] : ink) EXPECT_TRUE(x >= 5 && x < 13 && y >= 8 && y <= 16) << x << "," << y;
  EXPECT_EQ(last_point(), Point(5 + 6, 20 - 14 + 10));  // its last set bit
  EXPECT_EQ(kvr_text_x, 13);
  EXPECT_EQ(kvr_text_y, 20);
}

TEST_F(BitmapFont, TextPositionAdvancesAndWrapsAtTheMargin) {
  struct Case {
    int width, x, margin, code;
    int next_x, next_y;
  } cases[] = {
      {40, 0, 0, 'a', 8, 30},     // room left
      {40, 24, 4, 'a', 32, 30},   // ends 8 pixels before the edge: still room
      {40, 32, 4, 'a', 4, 46},    // ends at the edge: a new line at the margin
      {40, 36, 7, 'a', 7, 46},    // hangs over the edge: drawn, then a new line
      {40, 13, 7, '\n', 7, 46},   // a line feed
      {40, 13, 7, 0x10A, 7, 46},  // taken as a byte: a line feed too
      {5, 0, 2, 'a', 2, 46},      // narrower than a glyph
  };
  for (const Case& c : cases) {
    make(32, c.width, 50);
    kvr_text_x = c.x;
    kvr_text_y = 30;
    kvr_text_margin = c.margin;
    KVR_PutChar(c.code);
    EXPECT_EQ(kvr_text_x, c.next_x) << c.width << " " << c.x << " " << c.code;
    EXPECT_EQ(kvr_text_y, c.next_y) << c.width << " " << c.x << " " << c.code;
  }
}

TEST_F(BitmapFont, OtherCodesDrawNothingAndDoNotAdvance) {
  make(32, 40, 30);
  kvr_tc = 0xFFFFFF;
  for (int code : {0, 1, 9, 13, 31, 0x80, 0xA0, 0xFF, -1, -0x80, 0x100, 0x11F}) {
    kvr_text_x = 8;
    kvr_text_y = 20;
    last_x = last_y = 3;
    KVR_PutChar(code);
    EXPECT_EQ(holding(0xFFFFFF), Points{}) << code;
    EXPECT_EQ(kvr_text_x, 8) << code;
    EXPECT_EQ(kvr_text_y, 20) << code;
    EXPECT_EQ(last_point(), Point(3, 3)) << code;
  }
  // A code taken as a byte that is a glyph: 0x141 is "A".
  kvr_text_x = 0;
  KVR_PutChar(0x141);
  EXPECT_EQ(holding(0xFFFFFF).size(), 36u);
}

TEST_F(BitmapFont, PutStringAndImagePrintfDrawByteByByte) {
  make(32, 120, 40);
  kvr_tc = 0x00FF00;
  kvr_text_x = kvr_text_margin = 2;
  kvr_text_y = 16;
  for (char c : std::string("x=42 ok\nend")) KVR_PutChar(static_cast<unsigned char>(c));
  const std::vector<uint32_t> expected = picture();
  const int x = kvr_text_x, y = kvr_text_y;
  KVR_ClearImage(1);
  kvr_text_x = 2;
  kvr_text_y = 16;
  KVR_ImagePrintf("x=%d %s\n%s", 42, "ok", "end");
  EXPECT_EQ(picture(), expected);
  EXPECT_EQ(kvr_text_x, x);
  EXPECT_EQ(kvr_text_y, y);
  KVR_ClearImage(1);
  kvr_text_x = 2;
  kvr_text_y = 16;
  KVR_PutString("x=42 ok\nend");
  EXPECT_EQ(picture(), expected);
}

TEST_F(BitmapFont, ImagePrintfCutsItsOutputAt4095Bytes) {
  make(32, 16, 16);
  kvr_text_y = 0;
  KVR_ImagePrintf("%s", std::string(5000, '\n').c_str());
  EXPECT_EQ(kvr_text_y, 16 * 4095);
  kvr_text_y = 0;
  KVR_ImagePrintf("%s%d", std::string(4094, '\n').c_str(), 10);  // the "1" fits, the "0" not
  EXPECT_EQ(kvr_text_y, 16 * 4094);
}

}  // namespace
