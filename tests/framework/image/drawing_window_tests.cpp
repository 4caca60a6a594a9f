// Drawing on a real window: shapes, both fonts, a pattern and a graph drawn into a slot
// and shown with KVR_Update read back from the X server exactly as slot memory holds
// them, at 1:1 and zoomed, on both depths.
#include <gtest/gtest.h>

#include "drawing_test.h"
#include "framework/image/bitmap_font.h"
#include "framework/image/graphs.h"
#include "framework/image/patterns.h"
#include "framework/image/shapes.h"
#include "framework/image/truetype_text.h"
#include "x_driver.h"

namespace {

// The driver member is built before SetUp and lives past TearDown, so one X connection serves all
// cases of a test.
class DrawingWindow : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    SetTextDefaults();
  }
  void TearDown() override {
    ReleaseTextFont();
    DrawingTest::TearDown();
  }
  // The order matters: later shapes are drawn over earlier ones, so both depths and zooms must run
  // the same sequence to be comparable.
  static void draw_everything() {
    KVR_PatternRGB();
    kvr_color = 0x203040;
    KVR_BoxFill(4, 4, 60, 40);
    KVR_Line(0xFFFF00, 0, 0, 119, 79);
    KVR_BoxXor(10, 50, 110, 75);
    KVR_Circle(0x00FFFF, 80, 30, 20);
    kvr_color = 0xFF00FF;
    KVR_CircleFill(30, 60, 12);
    KVR_CircleFillXor(90, 60, 9);
    kvr_color = 0x102030;
    // (8, 8) lies in the filled box and below the yellow diagonal, which passes x = 8 near y = 5,
    // so the fill starts on 0x203040.
    KVR_Fill(8, 8);
    kvr_tc = 0xFFFFFF;
    kvr_text_x = kvr_text_margin = 6;
    kvr_text_y = 20;
    KVR_PutString("Kovral!");
    kvr_tttc = 0xFF8000;
    kvr_text_x = 6;
    kvr_text_y = 44;
    // The escape \x03 ends before g, which is no hex digit; the last three bytes have the form of
    // one UTF-8 character.
    KVR_TTPutString("A\x03g\xE6\x97\xA5");
    const uint8_t row[] = {10, 60, 120, 127, 20, 90};
    KVR_GraphChannel(row, 70, 6, KVR_GRAPH_BYTES | KVR_GRAPH_LINES, 0x00FF00);
  }
  kvt::XDriver driver;
};

TEST_F(DrawingWindow, ShownPixelsAreTheSlotsPixels) {
  const struct {
    int bits, zoom;
    const char* caption;
  } cases[] = {{32, 100, "drawn(100%)"}, {32, 200, "drawn(200%)"}, {8, 100, "drawn(100%)[8bit]"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    // The previous case's window has to go first, or the two cases would share slot 1.
    KVR_DestroyImage(1);
    pump();
    const int code = c.bits == 32 ? KVR_CreateImage(1, "drawn", 0, 0, 120, 80, c.zoom)
                                   : KVR_CreateImage8(1, "drawn", 0, 0, 120, 80, c.zoom);
    ASSERT_EQ(code, 0);
    const kvt::XWindowId w = driver.wait_for_window(c.caption);
    ASSERT_NE(w, 0u);
    pump();
    draw_everything();
    ASSERT_EQ(KVR_Update(1), 0);
    const kvt::Picture shown = driver.grab(w);
    const int factor = c.zoom / 100;
    // The size is asserted before the loop because x / factor and y / factor index slot memory
    // unchecked.
    ASSERT_EQ(shown.width, 120 * factor);
    ASSERT_EQ(shown.height, 80 * factor);
    uint32_t palette[256];
    if (c.bits == 8) {
      ASSERT_EQ(KVR_GetPalette(palette), 0);
    }
    for (int y = 0; y < shown.height; ++y)
      for (int x = 0; x < shown.width; ++x) {
        // At zoom 200 each slot pixel covers 2 x 2 screen pixels: screen (239, 159) reads slot
        // (119, 79).
        const uint32_t stored = pixel(x / factor, y / factor);
        ASSERT_EQ(shown.at(x, y), (c.bits == 32 ? stored : palette[stored]) & 0xFFFFFF) << x << "," << y;
      }
    // The fonts and the graph are among what was compared.
    if (c.bits == 32) {
      // This keeps the comparison from passing on an empty drawing. 8-bit slots store single
      // bytes, so these 24-bit values could not be found there.
      EXPECT_FALSE(holding(0xFFFFFF).empty());
      EXPECT_FALSE(holding(0xFF8000).empty());
      EXPECT_FALSE(holding(0x00FF00).empty());
    }
  }
}

}  // namespace
