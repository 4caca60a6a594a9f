// The image store on real image slots: selection and its history, single pixels on both
// depths, block copies with clipping, palettes and destruction.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "image_slot_test.h"

namespace {

// The tests look at the store from both sides: through the KVR calls and directly in kvr_images,
// pixels and the history array. The helpers create slots and reset the history, which creating
// slots changes.
class ImageStore : public ImageSlotTest {
 protected:
  // A bit count other than 32 makes an 8-bit image. The new slot is also the current one
  // afterwards, and the tests rely on that instead of selecting it.
  static void create(unsigned slot, int bits, int width = 16, int height = 8) {
    const int code = bits == 32 ? KVR_CreateImage(slot, "store", 0, 0, width, height, 100)
                                : KVR_CreateImage8(slot, "store", 0, 0, width, height, 100);
    ASSERT_EQ(code, 0);
  }
  // A copy of the eight entries, newest first, to compare with a later state.
  static std::vector<int> history() {
    return std::vector<int>(kvr_select_history, kvr_select_history + 8);
  }
  // Sets the current slot directly, because KVR_Select would push an entry into the history just
  // cleared.
  static void clear_history() {
    std::fill(std::begin(kvr_select_history), std::end(kvr_select_history), 0);
    kvr_current_image = 0;
  }
};

TEST_F(ImageStore, SelectRefusesSlotsOutOfRangeOrFree) {
  create(3, 32);
  const std::vector<int> before = history();
  // 256 is one past the last slot, 4 and 0 are in range but free, and -1 turns into the largest
  // unsigned value. A refusal has to leave both the current slot and the history as they were.
  for (unsigned slot : {256u, 4u, static_cast<unsigned>(-1), 0u}) {
    EXPECT_EQ(KVR_Select(slot), 1) << slot;
    EXPECT_EQ(kvr_current_image, 3);
    EXPECT_EQ(history(), before);
  }
}

TEST_F(ImageStore, NineSelectsEightAndNineSelectBacks) {
  for (unsigned s = 1; s <= 9; ++s) create(s, 32);
  clear_history();
  // Each select pushes the slot that was current before it, so the nine push 0, 1, ... 8 into
  // eight places and the 0 falls out at the end.
  for (unsigned s = 1; s <= 9; ++s) ASSERT_EQ(KVR_Select(s), 0);
  // Index 0, pushed first, is gone.
  EXPECT_EQ(history(), (std::vector<int>{8, 7, 6, 5, 4, 3, 2, 1}));
  // Each walk back selects the first entry and moves the others forward, while the last place
  // keeps its value: {8, 7, ... 1} becomes {7, ... 1, 1}.
  for (int expected = 8; expected >= 1; --expected) {
    ASSERT_EQ(KVR_SelectBack(), 0);
    EXPECT_EQ(kvr_current_image, expected);
  }
  // The oldest entry is held on: the ninth walk back selects it again.
  EXPECT_EQ(history(), std::vector<int>(8, 1));
  EXPECT_EQ(KVR_SelectBack(), 0);
  EXPECT_EQ(kvr_current_image, 1);
}

TEST_F(ImageStore, SelectingTheCurrentSlotStillPushes) {
  create(2, 32);
  clear_history();
  ASSERT_EQ(KVR_Select(2), 0);
  ASSERT_EQ(KVR_Select(2), 0);
  // The first select pushed the 0 that was current, the second pushed 2 although nothing changed.
  EXPECT_EQ(history(), (std::vector<int>{2, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ImageStore, SelectBackAtStartUpNeedsSlotZero) {
  create(5, 32);
  clear_history();
  // A cleared history names slot 0 in every place. That slot is free here, so the walk back fails
  // and changes nothing.
  EXPECT_EQ(KVR_SelectBack(), 1);
  EXPECT_EQ(kvr_current_image, 0);
  create(0, 8);
  clear_history();
  // Set directly so that the history stays all zeros; the walks back then keep finding slot 0 and
  // do not run out.
  kvr_current_image = 5;
  for (int i = 0; i < 10; ++i) {
    ASSERT_EQ(KVR_SelectBack(), 0);
    EXPECT_EQ(kvr_current_image, 0);
  }
}

TEST_F(ImageStore, DestroyedHistoryEntryBlocksSelectBackUntilTheNextSelect) {
  create(1, 32);
  create(2, 32);
  create(3, 32);
  ASSERT_EQ(KVR_Select(1), 0);
  ASSERT_EQ(KVR_Select(2), 0);  // history[0] = 1
  ASSERT_EQ(KVR_DestroyImage(1), 0);
  const std::vector<int> before = history();
  for (int i = 0; i < 3; ++i) {
    // A failed walk back does not use up its entry, so repeating it gives the same failure and
    // never reaches the older entries.
    EXPECT_EQ(KVR_SelectBack(), 1);
    EXPECT_EQ(kvr_current_image, 2);
    EXPECT_EQ(history(), before);
  }
  // The push puts 2 in front of the destroyed 1, so the next walk back finds a slot that is in
  // use.
  ASSERT_EQ(KVR_Select(3), 0);  // pushes 2
  EXPECT_EQ(KVR_SelectBack(), 0);
  EXPECT_EQ(kvr_current_image, 2);
}

TEST_F(ImageStore, NewImagesAreBlackWithAGreyRamp) {
  create(1, 32, 7, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(pixels[1].words[y * 7 + x], 0u);
  create(2, 8, 5, 3);
  // Rows of 5 pixels take 8 bytes, so the loop covers the padding too.
  for (int i = 0; i < 8 * 3; ++i) EXPECT_EQ(pixels[2].bytes[i], 0) << i;
  uint32_t palette[256];
  ASSERT_EQ(KVR_GetPalette(palette), 0);
  for (uint32_t i = 0; i < 256; ++i) EXPECT_EQ(palette[i], i * 0x010101u) << i;
}

TEST_F(ImageStore, PixelLayoutOfBothDepths) {
  create(1, 32, 7, 3);
  KVR_PSet(3, 2, 0x123456);
  // Rows of 32-bit images have no padding, so the pixel is word y * width + x = 17.
  EXPECT_EQ(pixels[1].words[2 * 7 + 3], 0x123456u);
  // An 8-bit image 5 pixels wide has rows of 8 bytes.
  create(2, 8, 5, 3);
  KVR_PSet(0, 1, 7);
  KVR_PSet(4, 2, 9);
  EXPECT_EQ(pixels[2].bytes[8], 7);
  EXPECT_EQ(pixels[2].bytes[2 * 8 + 4], 9);
  // Written past the store's functions to show that KVR_Point reads this memory itself and not a
  // copy.
  pixels[2].bytes[8 + 3] = 0x55;
  EXPECT_EQ(KVR_Point(3, 1), 0x55);
}

// One pixel call on a fresh 16 x 8 image of each depth.
struct PixelCase {
  const char* what;
  int bits;
  // A plain function pointer, so the lambdas in the table cannot capture anything and work on the
  // current slot.
  void (*write)();                // what happens to the image
  int x, y;                       // where it is read back
  // The two agree inside the image. Outside, KVR_Point gives 0 and KVR_Peek gives -1, which a
  // stored word of all ones also gives.
  int point, peek;                // KVR_Point and KVR_Peek there
  int last_x, last_y;             // the last point afterwards
  // Counted over the whole image, so a write that landed in the wrong place is noticed too.
  int pixels_set;                 // how many pixels of the image are not 0
};

// Xor flips the low 24 bits of a word, so 0x12345678 becomes 0x12CBA987, and all 8 bits of a byte,
// so 0x0F becomes 0xF0. The PSet calls move the last point even when they miss the image; the Plot
// calls and the reads leave it alone.
const PixelCase pixel_cases[] = {
    {"32-bit stores the whole word", 32, [] { KVR_PSet(1, 2, 0x12345678); }, 1, 2, 0x12345678, 0x12345678, 1, 2, 1},
    {"8-bit stores the low byte", 8, [] { KVR_PSet(1, 2, 0x1234); }, 1, 2, 0x34, 0x34, 1, 2, 1},
    {"32-bit xor keeps the top byte", 32, [] { KVR_PSet(3, 4, 0x12345678); KVR_PSetXor(3, 4); }, 3, 4, 0x12CBA987, 0x12CBA987, 3, 4, 1},
    {"8-bit xor complements the byte", 8, [] { KVR_PSet(3, 4, 0x0F); KVR_PSetXor(3, 4); }, 3, 4, 0xF0, 0xF0, 3, 4, 1},
    {"plot leaves the last point", 32, [] { KVR_PSet(5, 5, 1); KVR_Plot(6, 6, 0xABCDEF); }, 6, 6, 0xABCDEF, 0xABCDEF, 5, 5, 2},
    {"plot xor leaves the last point", 8, [] { KVR_PSet(5, 5, 1); KVR_PlotXor(6, 6); }, 6, 6, 0xFF, 0xFF, 5, 5, 2},
    {"outside left writes nothing but sets the last point", 32, [] { KVR_PSet(-1, 0, 9); }, 0, 0, 0, 0, -1, 0, 0},
    {"outside right", 8, [] { KVR_PSet(16, 0, 9); }, 15, 0, 0, 0, 16, 0, 0},
    {"xor outside bottom", 32, [] { KVR_PSetXor(0, 8); }, 0, 7, 0, 0, 0, 8, 0},
    {"read at width", 32, [] { KVR_PSet(0, 0, 1); }, 16, 0, 0, -1, 0, 0, 1},
    {"read at height", 8, [] { KVR_PSet(0, 0, 1); }, 0, 8, 0, -1, 0, 0, 1},
    {"read at a negative point", 32, [] { KVR_PSet(0, 0, 1); }, -1, -1, 0, -1, 0, 0, 1},
    {"far outside", 8, [] { KVR_PSet(INT_MIN, INT_MAX, 1); }, INT_MIN, INT_MAX, 0, -1, INT_MIN, INT_MAX, 0},
    {"a word that reads back negative", 32, [] { KVR_PSet(2, 2, -1); }, 2, 2, -1, -1, 2, 2, 1},
};

TEST_F(ImageStore, PixelCallsTable) {
  for (const PixelCase& c : pixel_cases) {
    SCOPED_TRACE(c.what);
    // A slot in use cannot be created again, so the image of the previous case has to go first. On
    // the first pass the slot is free and the code 1 is ignored.
    KVR_DestroyImage(1);
    create(1, c.bits);
    last_x = last_y = 0;
    c.write();
    EXPECT_EQ(KVR_Point(c.x, c.y), c.point);
    EXPECT_EQ(KVR_Peek(c.x, c.y), c.peek);
    EXPECT_EQ(last_x, c.last_x);
    EXPECT_EQ(last_y, c.last_y);
    // Finds stray writes: a point at x = 16 that was not clipped would, for example, land at the
    // start of the next row.
    int set = 0;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 16; ++x) set += KVR_Point(x, y) != 0;
    EXPECT_EQ(set, c.pixels_set);
  }
}

TEST_F(ImageStore, AFreeCurrentSlotIsZeroByZero) {
  create(1, 32);
  KVR_PSet(0, 0, 0x777777);
  ASSERT_EQ(KVR_DestroyImage(1), 0);
  // Destroying does not move the selection, so the calls below have to cope with a current slot
  // that has no image.
  EXPECT_EQ(kvr_current_image, 1);  // still names the freed slot
  KVR_PSet(0, 0, 5);
  KVR_PSetXor(0, 0);
  EXPECT_EQ(last_x, 0);
  EXPECT_EQ(KVR_Point(0, 0), 0);
  EXPECT_EQ(KVR_Peek(0, 0), -1);
  uint32_t palette[256];
  // 1 stands for a free slot, while a 32-bit image, which has no palette, gives 2.
  EXPECT_EQ(KVR_GetPalette(palette), 1);
  EXPECT_EQ(KVR_SetPalette(palette, 256), 1);
}

TEST_F(ImageStore, GetImageClipsElementByElement) {
  for (int bits : {32, 8}) {
    SCOPED_TRACE(bits);
    KVR_DestroyImage(1);
    create(1, bits, 5, 4);
    // The values run from 1 to 35, so the 0 expected outside the image cannot be a pixel.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) KVR_PSet(x, y, 10 * y + x + 1);
    struct Block {
      int x, y, w, h;
    };
    // The whole image, a block over the bottom right corner, one over the top left, one inside,
    // and two fully outside. The second expects 24, 25, 0, 0 as its first row, because only x = 3
    // and 4 lie within the width of 5.
    for (const Block b : {Block{0, 0, 5, 4}, Block{3, 2, 4, 3}, Block{-2, -1, 4, 3}, Block{1, 1, 2, 2},
                          Block{5, 0, 2, 2}, Block{INT_MAX, INT_MAX, 2, 2}}) {
      std::vector<int> expected, got;
      // Points past INT_MAX are outside like (INT_MAX, INT_MAX); their sums would overflow.
      auto point_at = [](long long x, long long y) {
        return x > INT_MAX || y > INT_MAX ? KVR_Point(INT_MAX, INT_MAX) : KVR_Point(int(x), int(y));
      };
      for (int j = 0; j < b.h; ++j)
        for (int i = 0; i < b.w; ++i) expected.push_back(point_at(0LL + b.x + i, 0LL + b.y + j));
      if (bits == 32) {
        // The filler shows that elements outside the image are written as 0 and not skipped.
        std::vector<uint32_t> out(b.w * b.h, 0xDEADBEEF);
        KVR_GetImage(out.data(), b.x, b.y, b.w, b.h);
        got.assign(out.begin(), out.end());
      } else {
        std::vector<uint8_t> out(b.w * b.h, 0xEE);
        KVR_GetImage(out.data(), b.x, b.y, b.w, b.h);
        got.assign(out.begin(), out.end());
      }
      EXPECT_EQ(got, expected) << b.x << "," << b.y << " " << b.w << "x" << b.h;
    }
  }
}

TEST_F(ImageStore, GetImageOfAFreeSlotLeavesTheDestinationAlone) {
  create(1, 32);
  ASSERT_EQ(KVR_DestroyImage(1), 0);
  // Unlike a block outside an image, which is filled with zeros, a free slot writes nothing at
  // all.
  std::vector<uint32_t> out(4, 0xDEADBEEF);
  KVR_GetImage(out.data(), 0, 0, 2, 2);
  EXPECT_EQ(out, std::vector<uint32_t>(4, 0xDEADBEEF));
}

TEST_F(ImageStore, PutImageAlwaysLandsOnTheTopRows) {
  for (int bits : {32, 8}) {
    SCOPED_TRACE(bits);
    KVR_DestroyImage(1);
    create(1, bits, 16, 8);
    struct Put {
      int x, w, h;
    };
    // One block inside, one over the right edge, one over the left edge, and one of 12 rows of
    // which the last four do not fit into the height of 8.
    for (const Put p : {Put{10, 4, 3}, Put{14, 4, 2}, Put{-2, 4, 2}, Put{0, 3, 12}}) {
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) KVR_PSet(x, y, 0);
      std::vector<uint32_t> words;
      std::vector<uint8_t> bytes;
      // Numbers the elements from a value that is not 0, so an element can be told from the
      // cleared background; at most 36 elements keep the byte values from wrapping.
      for (int k = 0; k < p.w * p.h; ++k) {
        words.push_back(0x100 + k);
        bytes.push_back(static_cast<uint8_t>(1 + k));
      }
      if (bits == 32) KVR_PutImage(words.data(), p.x, p.w, p.h);
      else KVR_PutImage(bytes.data(), p.x, p.w, p.h);
      for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
          const int i = x - p.x;
          const bool hit = y < p.h && i >= 0 && i < p.w;
          // The element's index in the source counts full rows of p.w, also where columns are
          // clipped. For the put at -2 the pixel (0, 1) gets i = 2 and k = 6, so it holds 0x106
          // or, with 8 bits, 7.
          const int k = y * p.w + i;
          const int expected = !hit ? 0 : bits == 32 ? 0x100 + k : 1 + k;
          ASSERT_EQ(KVR_Point(x, y), expected) << "put at " << p.x << " " << p.w << "x" << p.h << ": " << x << "," << y;
        }
    }
  }
}

TEST_F(ImageStore, PaletteCalls) {
  create(1, 32);
  uint32_t entries[256];
  for (uint32_t i = 0; i < 256; ++i) entries[i] = 0xFF0000 | i;
  EXPECT_EQ(KVR_SetPalette(entries, 256), 2);
  EXPECT_EQ(KVR_GetPalette(entries), 2);
  EXPECT_EQ(entries[7], 0xFF0007u);  // untouched

  create(2, 8);
  // Only entries 0 to 2 are replaced, so 3 and above still show the grey ramp.
  EXPECT_EQ(KVR_SetPalette(entries, 3), 0);
  uint32_t got[256];
  ASSERT_EQ(KVR_GetPalette(got), 0);
  EXPECT_EQ(got[0], 0xFF0000u);
  EXPECT_EQ(got[2], 0xFF0002u);
  EXPECT_EQ(got[3], 0x030303u);
  EXPECT_EQ(got[255], 0xFFFFFFu);
  // A count beyond the table replaces all 256 entries and no more.
  EXPECT_EQ(KVR_SetPalette(entries, 1000), 0);
  ASSERT_EQ(KVR_GetPalette(got), 0);
  EXPECT_TRUE(std::equal(got, got + 256, entries));
  // Palettes belong to their slot.
  create(3, 8);
  // The new slot has its own ramp and not the red entries just given to slot 2.
  ASSERT_EQ(KVR_GetPalette(got), 0);
  EXPECT_EQ(got[0], 0u);
}

TEST_F(ImageStore, DestroyTwiceGivesZeroThenOne) {
  create(4, 8);
  EXPECT_EQ(KVR_DestroyImage(4), 0);
  EXPECT_EQ(kvr_images[4].used, 0);
  EXPECT_EQ(KVR_DestroyImage(4), 1);
  // Numbers beyond the last slot get the same code as a free slot, so a caller cannot tell them
  // apart by the result.
  EXPECT_EQ(KVR_DestroyImage(256), 1);
  EXPECT_EQ(KVR_DestroyImage(static_cast<unsigned>(-1)), 1);
}

}  // namespace
