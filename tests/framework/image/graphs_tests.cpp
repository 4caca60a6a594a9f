// The row reader, the channel graph and the Cr-Cb plots on real image slots.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "drawing_test.h"
#include "framework/image/bitmap_font.h"
#include "framework/image/colour_models.h"
#include "framework/image/graphs.h"
#include "framework/image/shapes.h"

namespace {

class Graphs : public DrawingTest {};

TEST_F(Graphs, GetRowReadsBothDepthsAndZeroesWhatLiesBeyond) {
  for (int bits : {32, 8}) {
    make(bits, 5, 3);
    fill_with_noise(1);
    // Eight elements for a request of seven on an image five wide: five come from the image, two
    // are zeroed, and the last must keep its filler, which shows a write past n.
    std::vector<uint32_t> words(8, 0xEEEEEEEE);
    std::vector<uint8_t> bytes(8, 0xEE);
    // The element size of the destination follows the image's depth: 32-bit words or single bytes.
    void* dst = bits == 32 ? static_cast<void*>(words.data()) : static_cast<void*>(bytes.data());
    auto got = [&](int i) { return bits == 32 ? words[i] : bytes[i]; };
    KVR_GetRow(dst, 2, 7);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(got(i), pixel(i, 2)) << bits << " " << i;
    EXPECT_EQ(got(5), 0u);
    EXPECT_EQ(got(6), 0u);
    EXPECT_EQ(got(7), bits == 32 ? 0xEEEEEEEEu : 0xEEu);  // n elements only
    // Rows run from 0 to 2, so row 3 is the first one outside, and all seven requested elements
    // become zero.
    KVR_GetRow(dst, 3, 7);  // below the image
    for (int i = 0; i < 7; ++i) EXPECT_EQ(got(i), 0u);
  }
  // Without an image the buffer stays as it was, unlike a row outside an existing image, which is
  // zeroed.
  KVR_DestroyImage(1);
  uint32_t untouched[4] = {1, 2, 3, 4};
  KVR_GetRow(untouched, 0, 4);
  EXPECT_EQ(untouched[0], 1u);
  EXPECT_EQ(untouched[3], 4u);
}

TEST_F(Graphs, ChannelValuesToRows) {
  // The image is 128 rows high so that rows 0 to 127 of the graph all lie inside it.
  make(32, 20, 128);
  const int word = 0x804020;  // R 128, G 64, B 32: H 20, S 96, V 128
  const int r = 0x80, g = 0x40, b = 0x20;
  const struct {
    int flag;
    int value, scale;
  } cases[] = {
      {KVR_GRAPH_R, r, 255},
      {KVR_GRAPH_G, g, 255},
      {KVR_GRAPH_B, b, 255},
      {KVR_GRAPH_H, 20, 359},
      {KVR_GRAPH_S, 96, 255},
      {KVR_GRAPH_V, 128, 255},
      {KVR_GRAPH_Y, KVR_LumaY(r, g, b), 255},
      {KVR_GRAPH_CR, KVR_ChromaCr(r, g, b) + 128, 255},
      {KVR_GRAPH_CB, KVR_ChromaCb(r, g, b) + 128, 255},
      {KVR_GRAPH_BYTES, 0x20, 255},  // the word's first byte in memory
      {KVR_GRAPH_R | KVR_GRAPH_B, r, 255},  // the first bit counts
  };
  for (const auto& c : cases) {
    KVR_ClearImage(1);
    // One element starting at x = 3 gives exactly one dot. The byte case reads the same word
    // through its address, so its expected 0x20 relies on little-endian storage.
    KVR_GraphChannel(&word, 3, 1, c.flag | KVR_GRAPH_DOTS, 0xFFFFFF);
    // Integer division comes before the subtraction: R 128 gives 128 * 127 / 255 = 63 and row 64,
    // while H 20 gives 20 * 127 / 359 = 7 and row 120. With R and B both set, the dot must be in
    // R's row 64, not in B's row 112.
    EXPECT_EQ(holding(0xFFFFFF), (Points{{3, 127 - c.value * 127 / c.scale}})) << std::hex << c.flag;
  }
}

TEST_F(Graphs, HueEndsMapToTheTopAndBottomRows) {
  make(32, 4, 128);
  // One step of blue turns pure red back to just under 360 degrees, cut to 359, the largest hue
  // and so row 0.
  const int words[] = {0xFF0001, 0xFF0000};  // hue 359 and 0
  KVR_GraphChannel(words, 1, 2, KVR_GRAPH_H | KVR_GRAPH_DOTS, 0x00FF00);
  EXPECT_EQ(holding(0x00FF00), (Points{{1, 0}, {2, 127}}));
}

TEST_F(Graphs, DotsPolylineOrNothing) {
  make(32, 40, 128);
  const uint8_t row[] = {0, 255, 128, 128, 10};
  KVR_GraphChannel(row, 5, 5, KVR_GRAPH_BYTES | KVR_GRAPH_DOTS, 0xFF);
  // Value 10 gives 10 * 127 / 255 = 4 and so row 123; 255 reaches row 0 and 0 stays on row 127.
  EXPECT_EQ(holding(0xFF), (Points{{5, 127}, {6, 0}, {7, 64}, {8, 64}, {9, 123}}));
  EXPECT_EQ(last_point(), Point(9, 123));
  KVR_ClearImage(1);
  KVR_GraphChannel(row, 5, 5, KVR_GRAPH_BYTES | KVR_GRAPH_LINES, 0xFF);
  const Points polyline = holding(0xFF);
  KVR_ClearImage(1);
  // The expected polyline is built from a first point and one line between each pair of
  // neighbours.
  KVR_PSet(5, 127, 0xFF);
  KVR_Line(0xFF, 5, 127, 6, 0);
  KVR_Line(0xFF, 6, 0, 7, 64);
  KVR_Line(0xFF, 7, 64, 8, 64);
  KVR_Line(0xFF, 8, 64, 9, 123);
  EXPECT_EQ(polyline, holding(0xFF));
  KVR_ClearImage(1);
  // A channel without a drawing style, or a style without a channel, must neither draw nor move
  // the last point, so that point starts at a value no graph here would leave.
  last_x = last_y = 2;
  KVR_GraphChannel(row, 5, 5, KVR_GRAPH_BYTES, 0xFF);
  KVR_GraphChannel(row, 5, 5, KVR_GRAPH_DOTS, 0xFF);
  EXPECT_EQ(holding(0xFF), Points{});
  EXPECT_EQ(last_point(), Point(2, 2));
}

class CrCbPlot : public DrawingTest {
 protected:
  // Where a pixel word lands: Cr grows upward.
  static Point plot_point(int word) {
    const int r = KVR_RedOf(word), g = KVR_GreenOf(word), b = KVR_BlueOf(word);
    return Point(128 + KVR_ChromaCb(r, g, b), 128 - KVR_ChromaCr(r, g, b));
  }
  // The axes and labels alone, as the plots draw them first.
  static std::vector<uint32_t> frame() {
    // No samples give the bare frame. The image is zeroed again afterwards, so a caller that wants
    // the frame as background has to put it back with set_picture.
    KVR_ClearImage(kvr_current_image);
    KVR_PlotCrCbLine(nullptr, 0);
    const std::vector<uint32_t> p = picture();
    KVR_ClearImage(kvr_current_image);
    return p;
  }
};

TEST_F(CrCbPlot, AxesLabelsAndTextState) {
  make(32, 256, 256);
  KVR_PlotCrCbLine(nullptr, 0);
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(pixel(128, i), 0x808080u) << i;
    EXPECT_EQ(pixel(i, 128), 0x808080u) << i;
  }
  EXPECT_FALSE(holding(0xFF8888).empty());
  // Each label stays in its own 16 x 14 area beside an axis, so neither covers the axis pixels
  // checked above.
  for (auto [x, y] : holding(0xFF8888)) EXPECT_TRUE(x >= 110 && x < 126 && y >= 2 && y < 16);
  EXPECT_FALSE(holding(0x8888FF).empty());
  for (auto [x, y] : holding(0x8888FF)) EXPECT_TRUE(x >= 238 && x < 254 && y >= 130 && y < 144);
  // The plot does not restore the text state: the colour and margin of the second label remain for
  // whatever text is drawn next.
  EXPECT_EQ(kvr_tc, 0x8888FFu);
  EXPECT_EQ(kvr_text_margin, 238);
  // "b" ends within 8 pixels of the edge: a new line at the margin.
  EXPECT_EQ(kvr_text_x, 238);
  EXPECT_EQ(kvr_text_y, 160);
}

TEST_F(CrCbPlot, GreysAllLandOnTheCentre) {
  make(32, 256, 256);
  const std::vector<uint32_t> axes = frame();
  const int greys[] = {0x000000, 0x808080, 0xFFFFFF, 0x3A3A3A, 0x010101};
  KVR_PlotCrCbLine(greys, 5);
  // Equal red, green and blue have no chroma, so all five samples meet on the crossing of the axes
  // and only that pixel changes from grey.
  EXPECT_EQ(changed(axes, picture()), (Points{{128, 128}}));
  KVR_ClearImage(1);
  KVR_PlotCrCbArea(1, greys, 5);
  EXPECT_EQ(changed(axes, picture()), (Points{{128, 128}}));
  EXPECT_EQ(pixel(128, 128), 0xFFFFFFu);
}

TEST_F(CrCbPlot, LineSegmentsAlternateMagentaAndWhite) {
  make(32, 256, 256);
  const int words[] = {0xFF0000, 0x0000FF, 0x00FF00, 0xFF0000};
  KVR_PlotCrCbLine(words, 4);
  // The picture has to be saved here, because frame() clears the image.
  const std::vector<uint32_t> plotted = picture();
  // The same segments drawn one by one.
  set_picture(frame());
  const uint32_t colours[] = {0xFF00FF, 0xFFFFFF, 0xFF00FF};
  // Besides drawing the first sample, this sets last_x and last_y, from which the first line below
  // starts. The segments must keep their order, as later ones overwrite earlier ones where they
  // cross.
  KVR_PSet(plot_point(words[0]).first, plot_point(words[0]).second, 0xFFFFFF);
  for (int i = 1; i < 4; ++i)
    KVR_Line(static_cast<int>(colours[i - 1]), last_x, last_y, plot_point(words[i]).first, plot_point(words[i]).second);
  EXPECT_EQ(changed(plotted, picture()), Points{});
  EXPECT_EQ(last_point(), plot_point(words[3]));
  EXPECT_FALSE(holding(0xFF00FF).empty());
}

TEST_F(CrCbPlot, AreaRowsAreJoinedInWhiteButNotToEachOther) {
  make(32, 256, 256);
  const int words[] = {0xFF0000, 0x0000FF, 0x00FF00, 0xFFFF00};
  KVR_PlotCrCbArea(2, words, 2);
  const std::vector<uint32_t> plotted = picture();
  set_picture(frame());
  // Each row starts with its own point, so no line leads from the end of row 0 to the start of row
  // 1.
  for (int row = 0; row < 2; ++row) {
    const Point from = plot_point(words[2 * row]), to = plot_point(words[2 * row + 1]);
    KVR_PSet(from.first, from.second, 0xFFFFFF);
    KVR_Line(0xFFFFFF, from.first, from.second, to.first, to.second);
  }
  EXPECT_EQ(changed(plotted, picture()), Points{});
  EXPECT_EQ(last_point(), plot_point(words[3]));
}

}  // namespace
