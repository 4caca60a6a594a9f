// The processing commands on real image slots of both depths: inversion, the mirrors,
// the rotations (8-bit row padding), the rescales and their stretch modes, and which
// image is current afterwards.
#include <gtest/gtest.h>

#include <vector>

#include "drawing_test.h"
#include "framework/image/processing.h"

namespace {

// Runs the processing commands on image slots filled with known values and reads the result back
// pixel by pixel. The commands take a slot number, while pixel(), picture() and image() look at
// the current image, so which slot is current after a command matters to the checks. Inversion
// leaves the current slot alone; rotating and rescaling make their slot current. The commands
// return 0 on success, and 1 for a slot without an image where that is tested.
class Processing : public DrawingTest {
 protected:
  // Values that fit both depths and differ from their neighbours.
  static void number_pixels() {
    // The values run from 1 to 251, so they fit a byte and are never 0. A 5 x 3 image holds 1 to
    // 15, all different.
    for (int y = 0; y < image().height; ++y)
      for (int x = 0; x < image().width; ++x) KVR_Plot(x, y, (y * image().width + x) % 251 + 1);
  }
};

TEST_F(Processing, InvertOfBothDepths) {
  for (int bits : {32, 8}) {
    SCOPED_TRACE(bits);
    make(bits, 5, 3, 2);
    KVR_Plot(1, 1, bits == 32 ? 0x123456 : 5);
    // Creating slot 3 makes it current, so the check below shows that inverting slot 2 does not
    // switch slots.
    ASSERT_EQ(KVR_CreateImage(3, "current", 0, 0, 4, 4, 100), 0);
    ASSERT_EQ(InvertImage(2), 0);
    EXPECT_EQ(kvr_current_image, 3);
    KVR_Select(2);
    // 0xFFFFFF - 0x123456 = 0xEDCBA9, and 255 - 5 = 250 for a byte.
    EXPECT_EQ(pixel(1, 1), bits == 32 ? 0xEDCBA9u : 250u);
    EXPECT_EQ(pixel(0, 0), bits == 32 ? 0xFFFFFFu : 255u);
    EXPECT_EQ(pixel(4, 2), bits == 32 ? 0xFFFFFFu : 255u);
    KVR_DestroyImage(3);
  }
  EXPECT_EQ(InvertImage(9), 1);
}

TEST_F(Processing, MirrorsOnceAndTwice) {
  const struct {
    Mirror mirror;
    // (1, 0) goes to 5 - 1 - 1 = 3 across, or to row 3 - 1 - 0 = 2 down.
    int x, y;  // where the pixel (1, 0) of a 5 x 3 image goes
  } cases[] = {{Mirror::left_right, 3, 0}, {Mirror::top_bottom, 1, 2}};
  for (int bits : {32, 8}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(bits);
      make(bits, 5, 3, 2);
      number_pixels();
      const std::vector<uint32_t> before = picture();
      const uint32_t moved = pixel(1, 0);
      ASSERT_EQ(MirrorImage(2, c.mirror), 0);
      EXPECT_EQ(pixel(c.x, c.y), moved);
      // Without this check a mirror that did nothing would pass the one after the second call.
      EXPECT_NE(picture(), before);
      ASSERT_EQ(MirrorImage(2, c.mirror), 0);
      EXPECT_EQ(picture(), before);
    }
  }
}

TEST_F(Processing, RotationsMoveEveryPixelAndUndoEachOther) {
  for (int bits : {32, 8}) {
    SCOPED_TRACE(bits);
    make(bits, 5, 3, 4);
    number_pixels();
    const std::vector<uint32_t> before = picture();
    // Looks up the picture as it was before the rotation, stored row by row, 5 pixels to a row.
    auto old_at = [&](int x, int y) { return before[static_cast<size_t>(y) * 5 + x]; };
    ASSERT_EQ(KVR_CreateImage(6, "current", 0, 0, 4, 4, 100), 0);

    ASSERT_EQ(RotateImage(4, Rotation::clockwise), 0);
    EXPECT_EQ(kvr_current_image, 4);
    ASSERT_EQ(image().width, 3);
    ASSERT_EQ(image().height, 5);
    EXPECT_EQ(image().bits, bits);
    // Clockwise, the old bottom left becomes the top left: new (0, 0) is old (0, 2), value 11.
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(pixel(x, y), old_at(y, 3 - 1 - x)) << x << "," << y;

    ASSERT_EQ(RotateImage(4, Rotation::counter_clockwise), 0);
    EXPECT_EQ(image().width, 5);
    EXPECT_EQ(image().height, 3);
    EXPECT_EQ(picture(), before);

    ASSERT_EQ(RotateImage(4, Rotation::counter_clockwise), 0);
    // Counter-clockwise, the old top right becomes the top left: new (0, 0) is old (4, 0), value
    // 5.
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 3; ++x) EXPECT_EQ(pixel(x, y), old_at(5 - 1 - y, x)) << x << "," << y;
    KVR_DestroyImage(6);
  }
  EXPECT_EQ(RotateImage(9, Rotation::clockwise), 1);
}

TEST_F(Processing, RotationKeepsTitleAndPalette) {
  make(8, 6, 2, 3);
  uint32_t palette[256];
  // A green ramp, so that a rotation which set up a grey palette for the new image would be
  // noticed.
  for (int i = 0; i < 256; ++i) palette[i] = static_cast<uint32_t>(i) << 8;
  KVR_SetPalette(palette, 256);
  ASSERT_EQ(RotateImage(3, Rotation::clockwise), 0);
  EXPECT_STREQ(image().title, "drawing");
  uint32_t got[256];
  KVR_GetPalette(got);
  EXPECT_TRUE(std::equal(got, got + 256, palette));
}

TEST_F(Processing, RescaleSizes) {
  const struct {
    int width, height, per_mille, steps, new_width, new_height;
  } cases[] = {
      {5, 3, 500, 1, 3, 2},
      {320, 240, 707, 1, 226, 170},
      {320, 240, 707, 2, 160, 120},
      {320, 240, 1414, 2, 639, 479},
      {7, 5, 2000, 1, 14, 10},
      {1, 1, 500, 1, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width * 10000 + c.per_mille);
    make(32, c.width, c.height, 2);
    for (int i = 0; i < c.steps; ++i) ASSERT_EQ(RescaleImage(2, c.per_mille), 0);
    EXPECT_EQ(image().width, c.new_width);
    EXPECT_EQ(image().height, c.new_height);
    EXPECT_EQ(kvr_current_image, 2);
  }
}

TEST_F(Processing, RescaleDrawsWithTheWindowsStretchMode) {
  for (int bits : {32, 8}) {
    for (int mode : {COLORONCOLOR, HALFTONE}) {
      SCOPED_TRACE(bits * 10 + mode);
      make(bits, 2, 1, 2);
      KVR_Plot(0, 0, bits == 32 ? 0x000000 : 0);
      KVR_Plot(1, 0, bits == 32 ? 0xFFFFFF : 255);
      KVR_SetStretchMode(2, mode);
      ASSERT_EQ(RescaleImage(2, 2000), 0);
      EXPECT_EQ(KVR_GetStretchMode(2), mode);
      ASSERT_EQ(image().width, 4);
      const uint32_t white = bits == 32 ? 0xFFFFFFu : 255u;
      EXPECT_EQ(pixel(0, 0), 0u);
      EXPECT_EQ(pixel(3, 0), white);
      // Nearest copies each pixel twice; smoothing blends between the two.
      const uint32_t second = pixel(1, 0);
      if (mode == COLORONCOLOR) EXPECT_EQ(second, 0u);
      else EXPECT_TRUE(second != 0u && second != white) << second;
    }
  }
}

TEST_F(Processing, RescaleOfAnEightBitImageKeepsItsIndices) {
  make(8, 4, 2, 2);
  uint32_t palette[256];
  // The colours run against the index, so matching by brightness instead of copying would change
  // the indices.
  for (int i = 0; i < 256; ++i) palette[i] = static_cast<uint32_t>(255 - i) << 16 | 0x0000FF;
  KVR_SetPalette(palette, 256);
  number_pixels();
  ASSERT_EQ(RescaleImage(2, 2000), 0);
  // Old (3, 1) holds 1 * 4 + 3 + 1 = 8 and lands at the far corner (7, 3).
  EXPECT_EQ(pixel(0, 0), 1u);
  EXPECT_EQ(pixel(7, 3), 8u);
}

TEST_F(Processing, AFailedResizeKeepsTheSlotAndItsPicture) {
  make(32, 40000, 30, 2);  // twice as wide fits no screen-bounded window
  fill_with_noise(4);
  const std::vector<uint32_t> before = picture();
  // Doubling asks for 80000 pixels across. The failure returns 2, and the old image must still be
  // there, so it may not be given up before the new one exists.
  EXPECT_EQ(RescaleImage(2, 2000), 2);
  ASSERT_TRUE(SlotInUse(2));
  EXPECT_EQ(image().width, 40000);
  EXPECT_EQ(picture(), before);
}

}  // namespace
