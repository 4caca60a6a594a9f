// The flood fill on real image slots: closed outlines, diagonal gaps, the colour already
// present, pixels holding 0xFFFFFFFF, 8-bit images with a colour wider than a byte, a
// region too ragged for the seed stack, and the literal fill as the reference.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "drawing_test.h"
#include "framework/image/shapes.h"
#include "literal_drawing.h"

namespace {

class FloodFill : public DrawingTest {};

TEST_F(FloodFill, FillsTheInsideOfAClosedOutlineOnly) {
  for (int bits : {32, 8}) {
    make(bits, 30, 20);
    kvr_color = 0x40;
    KVR_Box(3, 2, 20, 15);
    kvr_color = 0x80;
    KVR_Fill(10, 8);
    EXPECT_EQ(holding(0x80).size(), 16u * 12u) << bits;
    EXPECT_EQ(holding(0x40).size(), 2u * 18 + 2u * 12) << bits;
    for (auto [x, y] : holding(0x80)) EXPECT_TRUE(x > 3 && x < 20 && y > 2 && y < 15);
    // The last span ends the fill's last line.
    EXPECT_EQ(last_point().first, 19);
  }
}

TEST_F(FloodFill, DoesNotLeakThroughADiagonalStep) {
  make(32, 30, 30);
  // A circle's outline steps diagonally; so does a box with one corner cut off.
  KVR_Circle(0xFF0000, 12, 12, 9);
  KVR_Plot(22, 20, 0);
  kvr_color = 0xFF0000;
  KVR_Box(22, 20, 28, 28);
  KVR_Plot(22, 20, 0);
  kvr_color = 0x00FF00;
  KVR_Fill(12, 12);
  for (auto [x, y] : holding(0x00FF00)) {
    EXPECT_LT((x - 12) * (x - 12) + (y - 12) * (y - 12), 81) << x << "," << y;
  }
  EXPECT_EQ(pixel(0, 0), 0u);
  KVR_Fill(25, 25);
  EXPECT_EQ(pixel(25, 25), 0x00FF00u);
  for (auto [x, y] : holding(0x00FF00)) {
    if (x > 20) {
      EXPECT_TRUE(x > 22 && x < 28 && y > 20 && y < 28) << x << "," << y;
    }
  }
  EXPECT_EQ(pixel(22, 20), 0u);
}

TEST_F(FloodFill, TheColourAlreadyThereChangesNothing) {
  struct Case {
    int bits;
    uint32_t present, colour;
  } cases[] = {{32, 0x123456, 0x123456}, {8, 0xFF, 0x1FF}, {8, 0x07, 0xABCD07}, {32, 0xFFFFFFFF, 0xFFFFFFFF}};
  for (const Case& c : cases) {
    make(c.bits, 12, 9);
    kvr_color = c.present;
    KVR_BoxFill(0, 0, 11, 8);
    KVR_Plot(4, 4, 0x55);
    const std::vector<uint32_t> before = picture();
    last_x = 77, last_y = 78;
    kvr_color = c.colour;
    KVR_Fill(1, 1);
    EXPECT_EQ(picture(), before) << c.bits << " " << std::hex << c.colour;
    EXPECT_EQ(last_point(), Point(77, 78));
  }
}

TEST_F(FloodFill, EightBitImagesCompareTheStoredByte) {
  make(8, 12, 9);
  kvr_color = 0xFF;
  KVR_BoxFill(0, 0, 11, 8);
  kvr_color = 0x1FE;  // stored as 0xFE
  KVR_Fill(3, 3);
  EXPECT_EQ(holding(0xFE).size(), 108u);
}

TEST_F(FloodFill, PixelsHoldingAllOnesStopAtTheEdges) {
  make(32, 16, 10);
  KVR_BoxFill(0, 0, 15, 9);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 16; ++x) KVR_PSet(x, y, -1);
  kvr_color = 0x123456;
  KVR_Fill(0, 9);  // a corner: the walk must stop at the left edge and at the bottom one
  EXPECT_EQ(holding(0x123456).size(), 160u);
  // A region of -1 touching the right edge only.
  kvr_color = 0;
  KVR_BoxFill(0, 0, 15, 9);
  kvr_color = 0xFFFFFFFF;
  KVR_BoxFill(8, 0, 15, 9);
  kvr_color = 0x00AA00;
  KVR_Fill(15, 0);
  EXPECT_EQ(holding(0x00AA00).size(), 80u);
  EXPECT_EQ(holding(0).size(), 80u);
}

TEST_F(FloodFill, OutsideOrOnAFreeSlotDoesNothing) {
  make(32, 8, 8);
  const std::vector<uint32_t> before = picture();
  for (Point p : {Point(-1, 0), Point(0, -1), Point(8, 0), Point(0, 8), Point(INT_MIN, INT_MAX)}) {
    KVR_Fill(p.first, p.second);
    EXPECT_EQ(picture(), before);
  }
  KVR_DestroyImage(1);
  KVR_Fill(0, 0);
  EXPECT_EQ(last_point(), Point(0, 0));
}

TEST_F(FloodFill, RaggedRegionBeyondTheSeedStackEndsPartlyFilled) {
  // Ten combs, each an open row with a tooth under every second column, joined by a
  // passage at the right end. Every comb's row pushes its 500 teeth before the passage
  // leads on to the next comb, so the stack fills up and the last teeth find no room.
  constexpr int width = 1000, combs = 10, height = 3 * combs;
  constexpr uint32_t wall = 0x808080;
  make(32, width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const bool open = y % 3 == 0 || (y % 3 == 1 && x % 2 == 0) || x == width - 1;
      KVR_Plot(x, y, open ? 0 : static_cast<int>(wall));
    }
  const std::vector<uint32_t> start = picture();
  kvr_color = 0xFFFF00;
  LiteralFill(0, 0);
  const std::vector<uint32_t> expected = picture();
  const Point expected_last = last_point();
  set_picture(start);
  KVR_Fill(0, 0);
  EXPECT_EQ(changed(expected, picture()), Points{});
  EXPECT_EQ(last_point(), expected_last);
  // The first combs are filled; once the stack is full, teeth and at last the passage to
  // the last comb find no room.
  for (int y = 0; y < height - 3; y += 3) EXPECT_EQ(pixel(3, y), 0xFFFF00u) << y;
  EXPECT_EQ(pixel(0, 1), 0xFFFF00u);
  EXPECT_EQ(pixel(3, height - 3), 0u);
  EXPECT_GT(holding(0).size(), 1000u);
}

TEST_F(FloodFill, MatchesTheLiteralFillOnRandomRegions) {
  std::mt19937 random(4000);
  for (int bits : {32, 8}) {
    make(bits, 64, 48);
    for (int n = 0; n < 40; ++n) {
      // Blobs of two values with walls in between; density varies from case to case.
      std::bernoulli_distribution wall(0.2 + 0.015 * n);
      std::vector<uint32_t> start;
      for (int i = 0; i < 64 * 48; ++i) start.push_back(wall(random) ? 0x00FF00 : n % 3 ? 0 : 0xFFFFFFFF);
      if (bits == 8)
        for (uint32_t& v : start) v &= 0xFF;
      const int x = static_cast<int>(random() % 64), y = static_cast<int>(random() % 48);
      kvr_color = static_cast<uint32_t>(random());
      set_picture(start);
      last_x = last_y = 5;
      LiteralFill(x, y);
      const std::vector<uint32_t> expected = picture();
      const Point expected_last = last_point();
      set_picture(start);
      last_x = last_y = 5;
      KVR_Fill(x, y);
      EXPECT_EQ(picture(), expected) << bits << " case " << n;
      EXPECT_EQ(last_point(), expected_last) << bits << " case " << n;
    }
  }
}

}  // namespace
