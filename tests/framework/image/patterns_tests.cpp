// The test patterns on real image slots of both depths: their pixel formulas, the grey
// palette, the HSV rows (also on an image one row high), the colour planes, and free
// slots.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "drawing_test.h"
#include "framework/image/colour_models.h"
#include "framework/image/patterns.h"

namespace {

// Draws the test patterns on real image slots and compares the pixels with the formulas worked out
// again here. make() opens a slot of the given depth and size; the pattern calls take no slot
// number and draw on the current image, and pixel() and last_point() read the result back. On an
// 8-bit image pixel() gives the stored byte, so expected values differ by depth.
class Patterns : public DrawingTest {};

TEST_F(Patterns, RgbRamps) {
  make(32, 10, 6);
  KVR_PatternRGB();
  EXPECT_EQ(pixel(0, 0), 0x0000FFu);
  // Red is 255 * 9 / 10 = 229, green 255 * 5 / 6 = 212 and blue 255 - 255 * 14 / 16 = 32.
  EXPECT_EQ(pixel(9, 5), (229u << 16) | (212u << 8) | 32u);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x)
      EXPECT_EQ(pixel(x, y), static_cast<uint32_t>((255 * x / 10) << 16 | (255 * y / 6) << 8 | (255 - 255 * (x + y) / 16)));
  EXPECT_EQ(last_point(), Point(9, 5));
  make(8, 10, 6);
  KVR_PatternRGB();
  // An 8-bit image keeps the low byte of the colour word, which is the blue ramp.
  EXPECT_EQ(pixel(0, 0), 0xFFu);
  EXPECT_EQ(pixel(9, 5), 32u);
}

TEST_F(Patterns, GreyRampsAndTheGreyPalette) {
  for (int bits : {32, 8}) {
    make(bits, 17, 9);
    if (bits == 8) {
      // An all-red palette goes in first, so the grey palette checked below can only come from the
      // pattern.
      uint32_t red[256];
      std::fill(std::begin(red), std::end(red), 0xFF0000u);
      KVR_SetPalette(red, 256);
    }
    KVR_PatternGrey();
    for (int y = 0; y < 9; ++y)
      for (int x = 0; x < 17; ++x) {
        const uint32_t g = 255 * x / 17;
        // The upper 9 / 2 = 4 rows brighten to the right and the rest darken. At x = 16, g is 240,
        // so the lower rows hold 15.
        const uint32_t expected = bits == 8 ? (y < 4 ? g : 255 - g) : (y < 4 ? g * 0x010101 : 0xFFFFFF - g * 0x010101);
        EXPECT_EQ(pixel(x, y), expected) << bits << " " << x << "," << y;
      }
    if (bits == 8) {
      uint32_t palette[256];
      ASSERT_EQ(KVR_GetPalette(palette), 0);
      for (uint32_t k = 0; k < 256; ++k) EXPECT_EQ(palette[k], k * 0x010101u);
    }
  }
}

TEST_F(Patterns, HsvRows) {
  make(32, 36, 20);
  KVR_PatternHSV();
  // Row 20 / 2 = 10 has the pure hues. Above it saturation falls to 0 at row 0 (row 5: 255 * 5 /
  // 10 = 127); below it value falls, to 255 - 229 = 26 at row 19.
  for (int x = 0; x < 36; ++x) {
    EXPECT_EQ(pixel(x, 0), 0xFFFFFFu) << x;
    const int h = 359 * x / 36;
    EXPECT_EQ(pixel(x, 10), static_cast<uint32_t>(KVR_HSVtoRGB(h, 255, 255))) << x;
    int hue, s, v;
    KVR_RGBtoHSV(static_cast<int>(pixel(x, 10)), &hue, &s, &v);
    EXPECT_EQ(s, 255);
    EXPECT_EQ(v, 255);
    EXPECT_EQ(pixel(x, 5), static_cast<uint32_t>(KVR_HSVtoRGB(h, 127, 255)));
    EXPECT_EQ(pixel(x, 19), static_cast<uint32_t>(KVR_HSVtoRGB(h, 255, 255 - 255 * 9 / 10)));
  }
  for (int y = 11; y < 20; ++y) EXPECT_LT(KVR_GetV(static_cast<int>(pixel(0, y))), KVR_GetV(static_cast<int>(pixel(0, y - 1))));
}

TEST_F(Patterns, HsvOnAnImageOneRowHigh) {
  // With height 1 the middle row is row 0, so the pure hues must win over the white top row.
  make(32, 12, 1);
  KVR_PatternHSV();
  for (int x = 0; x < 12; ++x) EXPECT_EQ(pixel(x, 0), static_cast<uint32_t>(KVR_HSVtoRGB(359 * x / 12, 255, 255)));
}

TEST_F(Patterns, ColourPlanes) {
  const struct {
    const char* name;
    void (*pattern)();
    int (*to_rgb)(int, int, int);
  } cases[] = {{"YCrCb", KVR_PatternYCrCb, KVR_CbCrPlaneToRGB},
               {"Yuv", KVR_PatternYuv, KVR_UVPlaneToRGB},
               {"YIQ", KVR_PatternYIQ, KVR_IQPlaneToRGB}};
  for (int bits : {32, 8}) {
    make(bits, 33, 21);
    for (const auto& c : cases) {
      c.pattern();
      EXPECT_EQ(pixel(16, 10), 0u) << c.name;  // the centre: no luminance, no colour
      for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 33; ++x) {
          // Division truncates towards zero, so opposite corners mirror each other: u is -123 and
          // 123, v -121 and 121. Both get luma 385, above 255, and differ only in the signs of u
          // and v.
          const int u = 255 * (x - 16) / 33, v = 255 * (y - 10) / 21;
          const int luma = static_cast<int>(std::sqrt(5.0 * (u * u + v * v)));
          const uint32_t word = static_cast<uint32_t>(c.to_rgb(luma, v, u));
          ASSERT_EQ(pixel(x, y), bits == 32 ? word : word & 0xFF) << c.name << " " << x << "," << y;
        }
      // The corners are bright and coloured differently.
      EXPECT_NE(pixel(0, 0), pixel(32, 20)) << c.name;
    }
  }
}

TEST_F(Patterns, FreeSlotIsLeftAlone) {
  make(32, 6, 4, 4);
  KVR_DestroyImage(4);
  kvr_current_image = 4;
  std::vector<uint32_t> stale(6 * 4, 0xA5A5A5);
  // The free slot gets pointers to a live buffer, so a pattern that drew without checking the slot
  // would change it visibly.
  pixels[4].words = stale.data();
  pixels[4].bytes = reinterpret_cast<uint8_t*>(stale.data());
  for (auto pattern : {KVR_PatternRGB, KVR_PatternGrey, KVR_PatternHSV, KVR_PatternYCrCb, KVR_PatternYuv, KVR_PatternYIQ})
    pattern();
  EXPECT_EQ(stale, std::vector<uint32_t>(6 * 4, 0xA5A5A5));
  EXPECT_EQ(last_point(), Point(0, 0));
}

}  // namespace
