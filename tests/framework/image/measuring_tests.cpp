// The measuring commands on real image slots: the printed pixel values, the row
// profiles with their sizes, titles, plots and letters, the Cb-Cr diagrams, clipping,
// the first free slot and a full store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drawing_test.h"
#include "framework/image/colour_models.h"
#include "framework/image/graphs.h"
#include "framework/image/measuring.h"
#include "framework/runtime/console_output.h"
#include "platform/window.h"

namespace {

// Runs the measuring commands on real slots and reads back what they print or draw. The fixture
// sends console output into these two globals: printed collects the text and shown counts the
// calls that bring the console up. A test makes a source image, calls a command with its slot
// number and then reads the result through the current image, since the new graph or clip is
// selected by the command.
std::string printed;
int shown = 0;

class Measuring : public DrawingTest {
 protected:
  // The globals outlive a test, so both are reset before the hooks start to fill them.
  void SetUp() override {
    DrawingTest::SetUp();
    printed.clear();
    shown = 0;
    SetConsoleOutput({.show = [] { ++shown; }, .print = [](const char* text) { printed += text; }});
  }
  void TearDown() override {
    // Removes the hooks first, so that output during the base teardown no longer lands in these
    // globals.
    SetConsoleOutput({});
    DrawingTest::TearDown();
  }
  static void fill(uint32_t value) {
    for (int y = 0; y < image().height; ++y)
      for (int x = 0; x < image().width; ++x) KVR_Plot(x, y, static_cast<int>(value));
  }
  static std::string title_of(int slot) { return kvr_images[slot].title; }
  // Changes the selection as a side effect: later pixel() calls read this slot too.
  static uint32_t at(int slot, int x, int y) {
    KVR_Select(static_cast<unsigned>(slot));
    return pixel(x, y);
  }
};

TEST_F(Measuring, PixelValuesOfThirtyTwoBitPixels) {
  const struct {
    uint32_t colour;
    const char* lines;
  } cases[] = {
      {0xFFFFFF,
       "(X,Y)=(3,2)\n(R,G,B)=(255,255,255)\n(H,S,V)=(0,0,255)\n(Y,Cr,Cb)=(255,0,0)\n(Y,u,v)=(255,0,0)\n"
       "(Y,I,Q)=(255,0,0)\n\n"},
      {0xFF0000,
       "(X,Y)=(3,2)\n(R,G,B)=(255,0,0)\n(H,S,V)=(0,255,255)\n(Y,Cr,Cb)=(76,128,-42)\n(Y,u,v)=(76,-36,157)\n"
       "(Y,I,Q)=(76,152,53)\n\n"},
      {0x00FF00,
       "(X,Y)=(3,2)\n(R,G,B)=(0,255,0)\n(H,S,V)=(120,255,255)\n(Y,Cr,Cb)=(150,-106,-83)\n"
       "(Y,u,v)=(150,-73,-130)\n(Y,I,Q)=(150,-69,-126)\n\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.colour);
    make(32, 8, 4, 5);
    fill(c.colour);
    // Makes another image current, so the command has to select slot 5 itself, which is checked
    // after the call.
    ASSERT_EQ(KVR_CreateImage(6, "other", 0, 0, 4, 4, 100), 0);  // now current
    printed.clear();
    PrintPixelValues(5, 3, 2);
    EXPECT_EQ(printed, c.lines);
    EXPECT_EQ(kvr_current_image, 5);
    KVR_DestroyImage(6);
  }
  // Once for each of the three cases; unlike the text, this count is not cleared between them.
  EXPECT_EQ(shown, 3);
}

// The value is the stored index 77, without a way through the palette, and no colour model lines
// follow.
TEST_F(Measuring, PixelOfAnEightBitImageIsItsIndex) {
  make(8, 8, 4, 2);
  KVR_Plot(1, 3, 77);
  PrintPixelValues(2, 1, 3);
  EXPECT_EQ(printed, "(X,Y)=(1,3)\n(Luminance)=(77)\n\n");
}

TEST_F(Measuring, PixelOfAFreeSlotPrintsNothing) {
  PrintPixelValues(9, 0, 0);
  EXPECT_EQ(printed, "");
  // The console is not even brought up.
  EXPECT_EQ(shown, 0);
}

TEST_F(Measuring, RowProfilesSizesTitlesPlotsAndLetters) {
  // Plots are drawn in order and later ones cover earlier ones. For red, green and blue are both 0
  // and share row 127, where the blue of the last plot is seen.
  const struct {
    RowProfile profile;
    int bits;
    uint32_t row_value;
    int graph_width;
    const char* title;
    int plot_y;           // where every sample of the last plot lies
    uint32_t plot_colour;  // the last plot's colour
    int other_y;           // where the first plot lies (-1: one plot only)
    uint32_t other_colour;
    Point letter;          // a pixel of the first letter
    uint32_t letter_colour;
  } cases[] = {
      {RowProfile::rgb, 32, 0xFF0000, 332, "RGB(Y=7)", 127, 0x0000FF, 0, 0xFF0000, {2, 39}, 0xFF0000},
      {RowProfile::hsv, 32, 0x00FF00, 332, "HSV(Y=7)", 0, 0x00FFFF, 127 - 120 * 127 / 359, 0xFFFF00, {2, 39}, 0xFFFF00},
      {RowProfile::ycrcb, 32, 0xFFFFFF, 340, "YCrCb(Y=7)", 127 - 128 * 127 / 255, 0x8888FF, 0, 0xFFFFFF, {4, 39}, 0xFFFFFF},
      {RowProfile::luminance, 8, 200, 332, "Luminance(Y=7)", 127 - 200 * 127 / 255, 0xFFFFFF, -1, 0, {2, 39}, 0xFFFFFF},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    make(c.bits, 320, 10, 3);
    for (int x = 0; x < 320; ++x) KVR_Plot(x, 7, static_cast<int>(c.row_value));
    const int graph = MakeRowProfile(3, c.profile, 7);
    ASSERT_EQ(graph, 0);  // the lowest free slot
    EXPECT_EQ(kvr_current_image, 0);
    const ImageSlot& g = kvr_images[0];
    EXPECT_EQ(g.bits, 32);
    EXPECT_EQ(g.width, c.graph_width);
    EXPECT_EQ(g.height, 128);
    EXPECT_EQ(g.zoom, 100);
    EXPECT_EQ(platform::outer_rect(g.hwnd).left, 0);
    EXPECT_EQ(platform::outer_rect(g.hwnd).top, 0);
    EXPECT_EQ(title_of(0), c.title);
    // The graph is as wide as the row plus a margin for the letters: 12 pixels, or 20 for YCrCb
    // with its two-letter names.
    const int margin = c.graph_width - 320;
    for (int x = margin; x < c.graph_width; ++x) ASSERT_EQ(pixel(x, c.plot_y), c.plot_colour) << x;
    if (c.other_y >= 0) {
      EXPECT_EQ(pixel(margin + 5, c.other_y), c.other_colour);
    }
    EXPECT_EQ(pixel(margin - 1, c.plot_y), 0u);  // nothing left of sample 0
    // A glyph's rows lie above its base row.
    bool letter_drawn = false;
    for (int y = c.letter.second - 13; y <= c.letter.second; ++y)
      for (int x = c.letter.first; x < c.letter.first + 8; ++x) letter_drawn |= pixel(x, y) == c.letter_colour;
    EXPECT_TRUE(letter_drawn);
    // Frees slot 0, where the next case expects its graph again.
    KVR_DestroyImage(0);
  }
}

TEST_F(Measuring, TheLettersLeaveTheTextStateAtTheirLastValues) {
  make(32, 30, 10, 1);
  MakeRowProfile(1, RowProfile::ycrcb, 0);
  EXPECT_EQ(kvr_tc, 0x8888FFu);
  EXPECT_EQ(kvr_text_margin, 2);
  EXPECT_EQ(kvr_text_y, 104);
  // Two letters of 8 pixels past the margin.
  EXPECT_EQ(kvr_text_x, 2 + 16);
}

TEST_F(Measuring, ARowOutsideTheImageGivesZeroSamples) {
  make(32, 40, 10, 1);
  fill(0xFFFFFF);
  ASSERT_EQ(MakeRowProfile(1, RowProfile::rgb, 10), 0);
  EXPECT_EQ(title_of(0), "RGB(Y=10)");
  // Row 10 is the first below the image. Its samples count as 0 and lie at the bottom, whereas the
  // white of the image would put them on row 0.
  for (int x = 12; x < 52; ++x) EXPECT_EQ(pixel(x, 127), 0x0000FFu);
  // The source and the first graph hold slots 1 and 0, so this graph goes to slot 2.
  ASSERT_EQ(MakeRowProfile(1, RowProfile::rgb, -1), 2);
  EXPECT_EQ(title_of(2), "RGB(Y=-1)");
  EXPECT_EQ(pixel(20, 127), 0x0000FFu);
}

TEST_F(Measuring, CrCbDiagramsOfARowAndOfARectangle) {
  make(32, 20, 10, 4);
  fill(0x000000);
  KVR_Plot(3, 5, 0xFF0000);
  KVR_Plot(4, 5, 0xFF0000);
  int r = 255, g = 0, b = 0;
  // Cb runs to the right and Cr upwards from the centre (128,128), hence the minus sign for the
  // row.
  const Point red_at{128 + KVR_ChromaCb(r, g, b), 128 - KVR_ChromaCr(r, g, b)};

  const int line = MakeRowCrCbDiagram(4, 5);
  ASSERT_EQ(line, 0);
  EXPECT_EQ(title_of(0), "CrCb(Y=5)");
  EXPECT_EQ(kvr_images[0].width, 256);
  EXPECT_EQ(kvr_images[0].height, 256);
  EXPECT_NE(pixel(red_at.first, red_at.second), 0u);  // the path passes red
  EXPECT_EQ(pixel(0, 128), 0x808080u);                // the axes

  const int area = MakeAreaCrCbDiagram(4, 3, 5, 4, 6);
  ASSERT_EQ(area, 1);
  EXPECT_EQ(title_of(1), "CrCb(3,5)-(4,6)");
  EXPECT_EQ(at(1, red_at.first, red_at.second), 0xFFFFFFu);
  // The rectangle's second row is black, which has no chroma and falls on the centre, over the
  // axes.
  EXPECT_EQ(pixel(128, 128), 0xFFFFFFu);  // black
}

TEST_F(Measuring, ClippingCopiesTheRectangleIntoANewImage) {
  make(32, 40, 30, 2);
  fill_with_noise(3);
  // Taken before clipping, because the clip becomes the current image.
  const std::vector<uint32_t> source = picture();
  const int clip = ClipRectangle(2, 5, 8, 10, 20);
  ASSERT_EQ(clip, 0);
  EXPECT_EQ(kvr_current_image, 0);
  EXPECT_EQ(title_of(0), "(5,8)-(10,20)");
  // Both corners belong to the rectangle: 10 - 5 + 1 = 6 columns and 20 - 8 + 1 = 13 rows.
  EXPECT_EQ(image().width, 6);
  EXPECT_EQ(image().height, 13);
  for (int y = 0; y < 13; ++y)
    for (int x = 0; x < 6; ++x) ASSERT_EQ(pixel(x, y), source[(8 + y) * 40 + 5 + x]) << x << "," << y;
}

TEST_F(Measuring, ClippingAnEightBitImageKeepsItsPaletteAndIndices) {
  make(8, 10, 10, 2);
  uint32_t palette[256];
  // With a grey ramp, a clip that kept its default palette could pass unnoticed.
  for (int i = 0; i < 256; ++i) palette[i] = static_cast<uint32_t>(i) << 16 | 0x40;  // no grey ramp
  KVR_SetPalette(palette, 256);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) KVR_Plot(x, y, x * 10 + y);
  // Columns 7 to 12 are asked for and 7 to 9 exist, so clip pixel (2,1) is source (9,2) with index
  // 92, and column 3 onwards stays 0.
  ASSERT_EQ(ClipRectangle(2, 7, 1, 12, 2), 0);  // beyond the right edge
  EXPECT_EQ(image().bits, 8);
  EXPECT_EQ(image().width, 6);
  uint32_t got[256];
  KVR_GetPalette(got);
  EXPECT_TRUE(std::equal(got, got + 256, palette));
  EXPECT_EQ(pixel(0, 0), 71u);
  EXPECT_EQ(pixel(2, 1), 92u);
  EXPECT_EQ(pixel(3, 0), 0u);  // outside the source
}

TEST_F(Measuring, AFullStoreMakesNothing) {
  for (unsigned s = 0; s < KVR_IMAGE_SLOTS; ++s) ASSERT_EQ(KVR_CreateImage(s, "full", 0, 0, 16, 8, 100), 0);
  // Creation left the last slot current; selecting another shows that the failed commands do not
  // move the selection.
  KVR_Select(7);
  EXPECT_EQ(MakeRowProfile(7, RowProfile::rgb, 0), -1);
  EXPECT_EQ(MakeRowProfile(7, RowProfile::luminance, 0), -1);
  EXPECT_EQ(MakeRowCrCbDiagram(7, 0), -1);
  EXPECT_EQ(MakeAreaCrCbDiagram(7, 0, 0, 3, 3), -1);
  EXPECT_EQ(ClipRectangle(7, 0, 0, 3, 3), -1);
  // No slot may be reused to make room for a result.
  for (unsigned s = 0; s < KVR_IMAGE_SLOTS; ++s) EXPECT_STREQ(kvr_images[s].title, "full");
  EXPECT_EQ(kvr_current_image, 7);
}

}  // namespace
