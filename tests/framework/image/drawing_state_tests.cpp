// The drawing state's start values, and KVR_ClearImage on the slot it names, on both
// depths, and on free or out-of-range slots.
#include <gtest/gtest.h>

#include "drawing_test.h"
#include "platform/font.h"

namespace {

TEST(DrawingState, StartValues) {
  EXPECT_EQ(kvr_color, 0xFFFFFFu);
  EXPECT_EQ(kvr_tc, 0u);
  EXPECT_EQ(kvr_tttc, 0xFFFFFFu);
  EXPECT_EQ(kvr_text_x, 0);
  EXPECT_EQ(kvr_text_y, 0);
  EXPECT_EQ(kvr_text_margin, 0);
  EXPECT_EQ(kvr_tt_width, 8);
  EXPECT_EQ(kvr_tt_height, 16);
}

class ClearImage : public DrawingTest {};

TEST_F(ClearImage, ZeroesEveryByteOfTheNamedSlot) {
  for (int bits : {32, 8}) {
    make(bits, 5, 4, 2);   // 8-bit rows of 8 bytes: the padding is cleared too
    make(bits, 6, 3, 3);   // current
    fill_with_noise(1);
    const std::vector<uint32_t> untouched = picture();
    const ImageSlot& other = kvr_images[2];
    const size_t bytes = bits == 32 ? size_t{4} * 5 * 4 : size_t{8} * 4;
    std::fill_n(pixels[2].bytes, bytes, 0xA5);
    KVR_ClearImage(2);
    EXPECT_EQ(std::count(pixels[2].bytes, pixels[2].bytes + bytes, 0), static_cast<long>(bytes)) << bits;
    EXPECT_EQ(other.used, 1);
    EXPECT_EQ(picture(), untouched);
    KVR_DestroyImage(2);
  }
}

TEST_F(ClearImage, FreeOrOutOfRangeSlotsAreLeftAlone) {
  make(32, 6, 3, 3);
  fill_with_noise(2);
  const std::vector<uint32_t> before = picture();
  for (int slot : {-1, 256, 1000, 4, INT_MIN}) KVR_ClearImage(slot);
  EXPECT_EQ(picture(), before);
  // A destroyed slot keeps its size and a stale pixel address; clearing it must not
  // write there (here the address is pointed at memory the test can watch).
  make(32, 6, 3, 4);
  KVR_DestroyImage(4);
  std::vector<uint32_t> stale(6 * 3, 0xA5A5A5);
  pixels[4].words = stale.data();
  pixels[4].bytes = reinterpret_cast<uint8_t*>(stale.data());
  KVR_ClearImage(4);
  EXPECT_EQ(stale, std::vector<uint32_t>(6 * 3, 0xA5A5A5));
}

}  // namespace
