// Colour models: HSV both ways with its tie rules and truncations, and the fixed-point
// luminance / colour-difference formulas and inverse transforms.
#include <gtest/gtest.h>

#include "framework/image/colour_models.h"

namespace {

// Used in both directions: rgb is the input of one table and the expected result of the other. h
// is in degrees, and s is the largest channel minus the smallest, not a ratio: 0x804020 gives 128
// - 32 = 96.
struct HsvCase {
  int rgb;
  int h, s, v;
};

// Hue is truncated, not rounded: 0xC89764 has channels 200, 151, 100, so h = 60 * 51 / 100 = 30.6,
// kept as 30. 0xFF0001 lies just below the full circle and gives 359, not 360.
TEST(ColourModels, RgbToHsvTable) {
  const HsvCase cases[] = {
      {0x000000, 0, 0, 0},       {0xFFFFFF, 0, 0, 255},     {0x808080, 0, 0, 128},
      {0xFF0000, 0, 255, 255},   {0xFFFF00, 60, 255, 255},  {0x00FF00, 120, 255, 255},
      {0x00FFFF, 180, 255, 255}, {0x0000FF, 240, 255, 255}, {0xFF00FF, 300, 255, 255},
      {0xC89764, 30, 100, 200},  {0xFF0001, 359, 255, 255}, {0x804020, 20, 96, 128},
      {0x7F00FF, 269, 255, 255}, {0x00FF80, 150, 255, 255},
      // The top byte is ignored.
      {static_cast<int>(0xAB804020u), 20, 96, 128},
  };
  for (const HsvCase& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.rgb);
    // No row expects -1, so an output left unwritten shows up as a failure.
    int h = -1, s = -1, v = -1;
    KVR_RGBtoHSV(c.rgb, &h, &s, &v);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(s, c.s);
    EXPECT_EQ(v, c.v);
    EXPECT_EQ(KVR_GetH(c.rgb), c.h);
    EXPECT_EQ(KVR_GetS(c.rgb), c.s);
    EXPECT_EQ(KVR_GetV(c.rgb), c.v);
  }
}

// The smallest channel is m = V - S, not below 0, and the middle one is interpolated within its
// 60-degree sector. For 84, 96, 128, m = 32 and red falls to 32 + 96 * 36 / 60 = 89.6, cut to
// 0x59.
TEST(ColourModels, HsvToRgbTable) {
  const HsvCase cases[] = {
      {0xC89664, 30, 100, 200},  {0xFF0004, 359, 255, 255}, {0x808080, 0, 0, 128},
      {0xFF0000, 0, 255, 255},   {0xFFFF00, 60, 255, 255},  {0x00FF00, 120, 255, 255},
      {0x00FFFF, 180, 255, 255}, {0x0000FF, 240, 255, 255}, {0xFF00FF, 300, 255, 255},
      // S greater than V: m = 0.
      {0x800000, 0, 255, 128},
      // One per sector, away from the boundaries.
      {0x804020, 20, 96, 128},   {0x598020, 84, 96, 128},  {0x208051, 151, 96, 128},
      {0x205C80, 202, 96, 128},  {0x432080, 262, 96, 128}, {0x802061, 319, 96, 128},
  };
  for (const HsvCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.h << "," << c.s << "," << c.v);
    EXPECT_EQ(KVR_HSVtoRGB(c.h, c.s, c.v), c.rgb);
  }
}

// These hues are multiples of 60 or the saturation is 0, so truncation has nothing to cut off.
TEST(ColourModels, RoundTripsOfPrimariesSecondariesAndGreysAreExact) {
  for (int rgb : {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0x00FFFF, 0xFF00FF, 0x000000,
                  0x404040, 0xFFFFFF}) {
    int h, s, v;
    KVR_RGBtoHSV(rgb, &h, &s, &v);
    EXPECT_EQ(KVR_HSVtoRGB(h, s, v), rgb) << std::hex << rgb;
  }
}

TEST(ColourModels, HsvOfEveryColourStaysInRange) {
  // The step changes all three channels at once, which spreads 254 samples over the colour cube.
  for (int rgb = 0; rgb < 0x1000000; rgb += 0x010305) {
    int h, s, v;
    KVR_RGBtoHSV(rgb, &h, &s, &v);
    ASSERT_TRUE(h >= 0 && h <= 359 && s >= 0 && s <= v && v <= 255) << std::hex << rgb;
    // Cutting the hue loses less than one degree, worth s / 60 or at most 4.25 levels; cutting the
    // channel loses less than one more. Hence the limit of 5 below.
    const int back = KVR_HSVtoRGB(h, s, v);
    ASSERT_EQ(back & ~0xFFFFFF, 0);
    // Two truncations lose at most a few levels, never more.
    for (int shift : {0, 8, 16})
      ASSERT_LE(std::abs(((back >> shift) & 0xFF) - ((rgb >> shift) & 0xFF)), 5) << std::hex << rgb;
  }
}

// Which colour comes out is left open; only bits above the low 24 fail, as a negative red would
// set them.
TEST(ColourModels, HsvToRgbOutsideTheRangeStaysAColour) {
  for (int h : {-30, 0, 359, 400, 1000})
    for (int s : {-10, 0, 300})
      for (int v : {-5, 128, 400}) EXPECT_EQ(KVR_HSVtoRGB(h, s, v) & ~0xFFFFFF, 0);
}

struct YccCase {
  int r, g, b;
  int y, cr, cb, u, v, i, q;
};

TEST(ColourModels, LuminanceAndColourDifferences) {
  const YccCase cases[] = {
      {255, 0, 0, 76, 128, -42, -36, 157, 152, 53},
      {255, 255, 255, 255, 0, 0, 0, 0, 0, 0},
      {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {128, 128, 128, 128, 0, 0, 0, 0, 0, 0},
      {0, 255, 0, 150, -106, -83, -73, -130, -69, -126},
      {0, 0, 255, 29, -20, 128, 111, -25, -81, 74},
  };
  for (const YccCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.r << "," << c.g << "," << c.b);
    EXPECT_EQ(KVR_LumaY(c.r, c.g, c.b), c.y);
    EXPECT_EQ(KVR_ChromaCr(c.r, c.g, c.b), c.cr);
    EXPECT_EQ(KVR_ChromaCb(c.r, c.g, c.b), c.cb);
    EXPECT_EQ(KVR_ChromaU(c.r, c.g, c.b), c.u);
    EXPECT_EQ(KVR_ChromaV(c.r, c.g, c.b), c.v);
    EXPECT_EQ(KVR_ChromaI(c.r, c.g, c.b), c.i);
    EXPECT_EQ(KVR_ChromaQ(c.r, c.g, c.b), c.q);
  }
}

// Holds only if the luminance weights sum to exactly one and the difference weights to zero in
// fixed point; a small bias might show at some levels only.
TEST(ColourModels, EveryGreyHasNoColourDifference) {
  for (int k = 0; k < 256; ++k) {
    EXPECT_EQ(KVR_LumaY(k, k, k), k);
    EXPECT_EQ(KVR_ChromaCr(k, k, k), 0) << k;
    EXPECT_EQ(KVR_ChromaCb(k, k, k), 0) << k;
  }
}

// p counts against the red-side difference (Cr, V or I) and q along the other (Cb, U or Q): p =
// 20, q = -10 means Cr = -20, Cb = -10. Results are rounded to nearest, unlike the HSV ones.
struct PlaneCase {
  int (*to_rgb)(int, int, int);
  int y, p, q;
  int rgb;
};

TEST(ColourModels, InversePlaneTransforms) {
  const PlaneCase cases[] = {
      // Zero colour coordinates give grey.
      {KVR_CbCrPlaneToRGB, 100, 0, 0, 0x646464},
      {KVR_UVPlaneToRGB, 100, 0, 0, 0x646464},
      {KVR_IQPlaneToRGB, 100, 0, 0, 0x646464},
      // R = 128 - 1.402 * 20 = 99.96, G = 128 + 0.714 * 20 + 0.344 * 10 = 145.72,
      // B = 128 - 17.72 = 110.28.
      {KVR_CbCrPlaneToRGB, 128, 20, -10, (100 << 16) | (146 << 8) | 110},
      // R = 128 - 22.8, G = 128 + 11.62 + 3.96, B = 128 - 20.29.
      {KVR_UVPlaneToRGB, 128, 20, -10, (105 << 16) | (144 << 8) | 108},
      // R = 128 - 6.561 - 18.978, G = 128 + 5.290 + 6.847, B = 128 - 18.05 + 22.54.
      {KVR_IQPlaneToRGB, 128, 20, -10, (102 << 16) | (140 << 8) | 132},
      // Clamped to the byte.
      {KVR_CbCrPlaneToRGB, 250, -100, 100, 0xFF90FF},
      {KVR_CbCrPlaneToRGB, 5, 100, -100, 0x006F00},
  };
  for (const PlaneCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.y << "," << c.p << "," << c.q);
    EXPECT_EQ(c.to_rgb(c.y, c.p, c.q), c.rgb);
  }
}

}  // namespace
