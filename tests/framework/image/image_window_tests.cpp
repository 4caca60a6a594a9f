// Image windows on a private X server: creation codes, window sizes read back from the
// server, pixels shown by KVR_Update at 1:1 and scaled, 8-bit palettes, captions, zoom,
// re-creation, stretch modes, the display messages of the window procedure, the snap
// table after the program's own moves and zooms.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "image_slot_test.h"
#include "platform/surface.h"
#include "server_snap_table.h"
#include "x_driver.h"

namespace {

// Tests act through the KVR calls and read the result back through the driver, so what the program
// believes about a window is checked against what the server has. GoogleTest constructs the
// fixture anew for each test, so no driver is carried over from one test to the next.
class ImageWindow : public ImageSlotTest {
 protected:
  // The slot's window as the server sees it, once it is on the screen.
  kvt::XWindowId shown(const std::string& caption) {
    // The pump follows the wait, so messages queued by the time the window appears are handled
    // before the caller draws, grabs or measures. A window that was not found is reported with
    // EXPECT, because ASSERT cannot be used in a function that returns a value.
    const kvt::XWindowId w = driver.wait_for_window(caption);
    EXPECT_NE(w, 0u) << caption;
    pump();
    return w;
  }
  // Writes straight into the slot's pixel memory; nothing reaches the window until KVR_Update or a
  // paint message. The slot must be in use, since its size and depth come from kvr_images.
  static void fill(unsigned slot, uint32_t (*colour)(int x, int y)) {
    const ImageSlot& s = kvr_images[slot];
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x) {
        // Rows of 32-bit pixels follow each other without gaps, while 8-bit rows are padded to a
        // multiple of four bytes. At width 131 a row takes (131 + 3) & ~3 = 132 bytes, so pixel
        // (0, 1) is byte 132, not 131.
        if (s.bits == 32) pixels[slot].words[y * s.width + x] = colour(x, y);
        else pixels[slot].bytes[y * ((s.width + 3) & ~3) + x] = static_cast<uint8_t>(colour(x, y));
      }
  }
  // The top byte is filled on purpose: it is no part of the colour, so comparisons with the screen
  // mask it off. For example pattern(1, 1) is 0xAB040808 and must show as 0x040808.
  static uint32_t pattern(int x, int y) { return 0xAB000000u | ((x * 0x10307u + y * 0x30501u) & 0xFFFFFF); }
  kvt::XDriver driver;
};

TEST_F(ImageWindow, CreationCodes) {
  // Occupies slot 7 for the "slot in use" case and makes it the current one, which the failures
  // below must not change.
  ASSERT_EQ(KVR_CreateImage(7, "kept", 0, 0, 30, 20, 100), 0);
  struct Case {
    const char* what;
    unsigned slot;
    int width, height, bits;
    int code;
  };
  // Code 4 is a slot out of range, 1 a slot in use, 2 a shape no window can take, and 3 either an
  // unsupported depth or pixels that cannot be made. The last case asks for 4,900,000,000 pixels,
  // more than a 32-bit count can hold.
  const Case cases[] = {
      {"slot 256", 256, 30, 20, 32, 4},
      {"slot far out of range", static_cast<unsigned>(-1), 30, 20, 32, 4},
      {"slot in use", 7, 50, 50, 32, 1},
      {"16 bits per pixel", 8, 30, 20, 16, 3},
      {"wide and flat", 8, 60000, 1, 32, 2},
      {"larger than a surface can be", 8, 70000, 70000, 8, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(CreateImageSlot(c.slot, "failed", 0, 0, c.width, c.height, 100, c.bits, c.bits == 8 ? 0 : 1), c.code);
    // The range test comes first because slots such as 256 must not index kvr_images. Slot 7 is
    // left out since it rightly stays in use.
    if (c.slot < KVR_IMAGE_SLOTS && c.slot != 7) {
      EXPECT_EQ(kvr_images[c.slot].used, 0);
    }
  }
  pump();
  // Nothing of the attempts remains, not even the window of the one whose surface failed.
  EXPECT_EQ(driver.find_window("failed(100%)"), 0u);
  EXPECT_EQ(driver.find_window("failed(2%)[8bit]"), 0u);
  // The slot in use is untouched and still current.
  EXPECT_EQ(kvr_images[7].width, 30);
  EXPECT_STREQ(kvr_images[7].title, "kept");
  EXPECT_EQ(kvr_current_image, 7);
}

TEST_F(ImageWindow, ClientSizeReadBackIsTheWindowSize) {
  struct Case {
    const char* title;
    int width, height, zoom;
    int expected_zoom;
  };
  const WindowLimits limits = GetWindowLimits(1);
  // The reduced image gets the largest whole percentage whose width still fits. With a width limit
  // of 1270 that is 127000 / 2000 = 63, giving a window of 1260 by 630. The formula holds only
  // where the limit is below 2000 and the width, not the height, is what restricts the window.
  const Case cases[] = {
      {"one", 320, 240, 100, 100},
      {"three", 50, 40, 300, 300},
      {"reduced", 2000, 1000, 100, 100 * limits.max_width / 2000},
  };
  unsigned slot = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    ASSERT_EQ(KVR_CreateImage(slot, c.title, 10, 10, c.width, c.height, c.zoom), 0);
    const ImageSlot& s = kvr_images[slot];
    EXPECT_EQ(s.zoom, c.expected_zoom);
    EXPECT_EQ(s.win_width, c.width * c.expected_zoom / 100);
    EXPECT_EQ(s.win_height, c.height * c.expected_zoom / 100);
    // The caption is built from the zoom the slot really got, since a reduced image does not show
    // the zoom that was asked for.
    const kvt::Rect r = driver.client_rect(shown(std::string(c.title) + "(" + std::to_string(s.zoom) + "%)"));
    EXPECT_EQ(r.width, s.win_width);
    EXPECT_EQ(r.height, s.win_height);
    ++slot;
  }
}

TEST_F(ImageWindow, SizesBelowOneGiveTheSmallestWindow) {
  ASSERT_EQ(KVR_CreateImage(3, "tiny", 0, 0, 0, -5, 100), 0);
  const ImageSlot& s = kvr_images[3];
  EXPECT_EQ(s.width, 1);
  EXPECT_EQ(s.height, 1);
  const WindowLimits limits = GetWindowLimits(1);
  // One image pixel becomes a square, so its side must satisfy the larger of the two minimums.
  // With minimums of 120 and 30 the side would be 120 and the zoom 12000.
  const int side = std::max(limits.min_width, limits.min_height);
  EXPECT_EQ(s.win_width, side);
  EXPECT_EQ(s.win_height, side);
  EXPECT_EQ(s.zoom, 100 * side);
  const kvt::Rect r = driver.client_rect(shown("tiny(" + std::to_string(s.zoom) + "%)"));
  EXPECT_EQ(r.width, side);
  EXPECT_EQ(r.height, side);
}

// 1:1 copies and nearest stretches by whole factors read back exactly.
TEST_F(ImageWindow, UpdateShowsEveryPixelExactly) {
  struct Case {
    const char* caption;
    int width, height, zoom;
  };
  const Case cases[] = {{"exact(100%)", 257, 131, 100}, {"exact(200%)", 60, 40, 200}, {"exact(300%)", 41, 23, 300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.caption);
    // Frees the slot left by the previous case, because creating in a used slot fails with code 1.
    // In the first round there is nothing to destroy, so the result is not checked.
    KVR_DestroyImage(1);
    ASSERT_EQ(KVR_CreateImage(1, "exact", 0, 0, c.width, c.height, c.zoom), 0);
    const kvt::XWindowId w = shown(c.caption);
    fill(1, pattern);
    ASSERT_EQ(KVR_Update(1), 0);
    const kvt::Picture p = driver.grab(w);
    const int factor = c.zoom / 100;
    ASSERT_EQ(p.width, c.width * factor);
    ASSERT_EQ(p.height, c.height * factor);
    // Integer division maps a window pixel back to its source: at factor 3, window pixel (7, 5)
    // must show image pixel (2, 1).
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        ASSERT_EQ(p.at(x, y), pattern(x / factor, y / factor) & 0xFFFFFF) << x << "," << y;
    // The next frame, written right after the call returned, shows as exactly.
    fill(1, [](int x, int y) { return static_cast<uint32_t>(x * y) & 0xFFFFFF; });
    ASSERT_EQ(KVR_Update(1), 0);
    // Image pixel (20, 15) holds 20 * 15 = 300 in the second frame. The point must lie inside the
    // smallest case, 41 by 23.
    EXPECT_EQ(driver.grab(w).at(20 * factor, 15 * factor), 300u);
  }
}

TEST_F(ImageWindow, HalftoneSmoothsWhereNearestDoesNot) {
  ASSERT_EQ(KVR_CreateImage(1, "smooth", 0, 0, 40, 40, 300), 0);
  const kvt::XWindowId w = shown("smooth(300%)");
  fill(1, [](int x, int y) { return (x + y) % 2 ? 0xFFFFFFu : 0u; });
  // Counts pixels that are neither black nor white. The source is a pure checkerboard, so such a
  // pixel can only come from blending neighbours.
  const auto greys = [&] {
    const kvt::Picture p = driver.grab(w);
    int between = 0;
    for (uint32_t c : p.pixels) between += c != 0 && c != 0xFFFFFF;
    return between;
  };
  ASSERT_EQ(KVR_Update(1), 0);
  EXPECT_EQ(greys(), 0);
  ASSERT_EQ(KVR_SetStretchMode(1, HALFTONE), 0);
  ASSERT_EQ(KVR_Update(1), 0);
  // The window is 120 by 120, so more than 7200 of its 14400 pixels must be blended. The new mode
  // shows only after another KVR_Update, which is why one precedes this count.
  EXPECT_GT(greys(), 120 * 120 / 2);
}

TEST_F(ImageWindow, EightBitSlotShowsItsPaletteColours) {
  ASSERT_EQ(KVR_CreateImage8(1, "indexed", 0, 0, 131, 30, 100), 0);
  const kvt::XWindowId w = shown("indexed(100%)[8bit]");
  uint32_t palette[256];
  // Multiplying by an odd number keeps the 256 entries distinct even after the cut to 24 bits, so
  // a wrong index cannot pass by having the same colour.
  for (uint32_t i = 0; i < 256; ++i) palette[i] = (i * 0x9E3779B1u) & 0xFFFFFF;
  // KVR_SetPalette takes no slot and works on the current image, here the one just created.
  ASSERT_EQ(KVR_SetPalette(palette, 256), 0);
  fill(1, [](int x, int y) { return static_cast<uint32_t>(x * 7 + y * 3) & 0xFF; });
  ASSERT_EQ(KVR_Update(1), 0);
  const kvt::Picture p = driver.grab(w);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 131; ++x) ASSERT_EQ(p.at(x, y), palette[(x * 7 + y * 3) & 0xFF]) << x << "," << y;
  // Scaled too.
  ASSERT_EQ(KVR_Zoom(1, 200), 0);
  ASSERT_EQ(KVR_Update(1), 0);
  const kvt::Picture q = driver.grab(shown("indexed(200%)[8bit]"));
  // Window pixel (27, 10) at 200% comes from image pixel (13, 5), whose index is 91 + 15 = 106.
  // The picture is not filled again after the zoom, so pixels and palette must both survive it.
  EXPECT_EQ(q.at(2 * 13 + 1, 2 * 5), palette[(13 * 7 + 5 * 3) & 0xFF]);
}

TEST_F(ImageWindow, CaptionFollowsZoomDepthAndStretchMode) {
  ASSERT_EQ(KVR_CreateImage(1, "depth", 0, 0, 300, 80, 100), 0);
  ASSERT_EQ(KVR_CreateImage8(2, "grey", 200, 0, 300, 80, 100), 0);
  struct Step {
    void (*change)();
    unsigned slot;
    const char* caption;
  };
  // The steps build on one another and their order matters. The star marks HALFTONE and has to
  // last through zooms; mode 7 is not accepted and leaves the caption as it was.
  const Step steps[] = {
      {[] {}, 1, "depth(100%)"},
      {[] {}, 2, "grey(100%)[8bit]"},
      {[] { KVR_Zoom(1, 200); }, 1, "depth(200%)"},
      {[] { KVR_SetStretchMode(1, HALFTONE); }, 1, "depth(200%)*"},
      {[] { KVR_SetStretchMode(1, 7); }, 1, "depth(200%)*"},
      {[] { KVR_Zoom(1, 50); }, 1, "depth(50%)*"},
      {[] { KVR_SetStretchMode(1, COLORONCOLOR); }, 1, "depth(50%)"},
      {[] { KVR_SetStretchMode(2, HALFTONE); }, 2, "grey(100%)[8bit]*"},
      {[] { KVR_Zoom(2, 111); }, 2, "grey(111%)[8bit]*"},
  };
  for (const Step& s : steps) {
    s.change();
    SCOPED_TRACE(s.caption);
    // The title is checked on the program's side at once, then on the server's side with a wait.
    EXPECT_EQ(platform::title(kvr_images[s.slot].hwnd), s.caption);
    EXPECT_NE(driver.wait_for_window(s.caption), 0u);
  }
  EXPECT_EQ(KVR_GetStretchMode(1), COLORONCOLOR);
  EXPECT_EQ(KVR_GetStretchMode(2), HALFTONE);
}

TEST_F(ImageWindow, LongTitlesAreCutToFitTheCaption) {
  // Each round adds six bytes, so the title ends at exactly 300 bytes, or 100 characters, well
  // over what the caption may hold.
  std::string title;
  while (title.size() < 300) title += "画像";  // three bytes per character
  ASSERT_EQ(KVR_CreateImage8(1, title.c_str(), 0, 0, 20, 20, 100), 0);
  ASSERT_EQ(KVR_SetStretchMode(1, HALFTONE), 0);
  const std::string caption = platform::title(kvr_images[1].hwnd);
  const std::string suffix = "(" + std::to_string(kvr_images[1].zoom) + "%)[8bit]*";
  EXPECT_LE(caption.size(), 255u);
  EXPECT_GT(caption.size(), 250u - 2);
  // Stops here if the caption is shorter than the suffix, because the unsigned subtractions below
  // would wrap round.
  ASSERT_GE(caption.size(), suffix.size());
  EXPECT_EQ(caption.substr(caption.size() - suffix.size()), suffix);
  EXPECT_EQ(title.compare(0, caption.size() - suffix.size(), caption, 0, caption.size() - suffix.size()), 0);
  EXPECT_EQ((caption.size() - suffix.size()) % 3, 0u);  // whole characters only
  // Only the caption is cut; the slot keeps the full title.
  EXPECT_EQ(kvr_images[1].title, title);
}

TEST_F(ImageWindow, ZoomResizesTheWindowInPlace) {
  ASSERT_EQ(KVR_CreateImage(1, "zoom", 40, 50, 200, 100, 100), 0);
  const kvt::XWindowId w = shown("zoom(100%)");
  const kvt::Rect before = driver.client_rect(w);
  ASSERT_EQ(KVR_Zoom(1, 150), 0);
  pump();
  // The server may apply the new size a little later than the call returns, so the width is
  // awaited before the rest is compared.
  EXPECT_TRUE(kvt::wait_until([&] { return driver.client_rect(w).width == 300; }));
  const kvt::Rect after = driver.client_rect(w);
  EXPECT_EQ(after.x, before.x);
  EXPECT_EQ(after.y, before.y);
  EXPECT_EQ(after.height, 150);
  EXPECT_EQ(kvr_images[1].win_width, 300);
  EXPECT_EQ(kvr_images[1].zoom, 150);
  // Zoom 0: the smallest window the limits allow.
  ASSERT_EQ(KVR_Zoom(1, 0), 0);
  ZoomFit smallest;
  // The expected size comes from the same fitting function with the same limits, so the test does
  // not depend on the screen's size.
  ASSERT_TRUE(FitZoom(200, 100, 0, GetWindowLimits(1), smallest));
  EXPECT_EQ(kvr_images[1].zoom, smallest.zoom);
  EXPECT_TRUE(kvt::wait_until([&] {
    pump();
    const kvt::Rect r = driver.client_rect(w);
    return r.width == smallest.client_width && r.height == smallest.client_height;
  }));
  // The slot is marked unused in the middle of KVR_Zoom, so it must be back in use afterwards.
  EXPECT_EQ(kvr_images[1].used, 1);
}

TEST_F(ImageWindow, ResizeKeepsPlacePaletteAndStretchModeAndGivesABlackPicture) {
  ASSERT_EQ(KVR_CreateImage8(4, "resized", 120, 90, 100, 80, 200), 0);
  const kvt::XWindowId old_window = shown("resized(200%)[8bit]");
  const kvt::Rect old_place = driver.outer_rect(old_window);
  uint32_t palette[256];
  for (uint32_t i = 0; i < 256; ++i) palette[i] = 0xFFFFFF - i * 0x010203;
  // The formula makes entry 0 white. It is set to black because the resized picture consists of
  // index 0 and has to show black.
  palette[0] = 0x000000;
  ASSERT_EQ(KVR_SetPalette(palette, 256), 0);
  ASSERT_EQ(KVR_SetStretchMode(4, HALFTONE), 0);
  // Fills the old picture with a non-zero index, so pixels carried over by the resize would be
  // noticed.
  fill(4, [](int, int) { return 77u; });
  ASSERT_EQ(KVR_Select(4), 0);

  ASSERT_EQ(KVR_ResizeImage(4, 64, 30), 0);
  const ImageSlot& s = kvr_images[4];
  EXPECT_EQ(s.width, 64);
  EXPECT_EQ(s.height, 30);
  EXPECT_EQ(s.zoom, 200);
  EXPECT_EQ(s.bits, 8);
  EXPECT_EQ(kvr_current_image, 4);
  EXPECT_EQ(KVR_GetStretchMode(4), HALFTONE);
  uint32_t got[256];
  ASSERT_EQ(KVR_GetPalette(got), 0);
  EXPECT_TRUE(std::equal(got, got + 256, palette));
  // KVR_Point reads the current image and gives palette indices for an 8-bit one, so this relies
  // on slot 4 still being current.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(KVR_Point(x, y), 0);
  const kvt::XWindowId w = shown("resized(200%)[8bit]*");
  const kvt::Rect place = driver.outer_rect(w);
  EXPECT_EQ(place.x, old_place.x);
  EXPECT_EQ(place.y, old_place.y);
  EXPECT_EQ(driver.client_rect(w).width, 128);
  ASSERT_EQ(KVR_Update(4), 0);
  const kvt::Picture p = driver.grab(w);
  EXPECT_TRUE(std::all_of(p.pixels.begin(), p.pixels.end(), [](uint32_t c) { return c == 0; }));
}

TEST_F(ImageWindow, FailedResizeKeepsTheSlotItsPictureAndItsWindow) {
  ASSERT_EQ(KVR_CreateImage(5, "kept", 30, 40, 120, 80, 100), 0);
  const kvt::XWindowId w = shown("kept(100%)");
  fill(5, pattern);
  ASSERT_EQ(KVR_SetStretchMode(5, HALFTONE), 0);
  // Remembered so that a window destroyed and made again under the same caption would not pass for
  // the original.
  const platform::WindowId window = kvr_images[5].hwnd;
  // Every case must fail without side effects, whether it fails at fitting the window (code 2) or
  // later, at making the pixels (code 3).
  struct Case {
    const char* what;
    int width, height, code;
  } cases[] = {
      {"too wide for any window", 60000, 1, 2},
      {"too high for any window", 1, 60000, 2},
      {"a window fits, the pixels cannot be made", 70000, 2000, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(KVR_ResizeImage(5, c.width, c.height), c.code);
    const ImageSlot& s = kvr_images[5];
    EXPECT_EQ(s.used, 1);
    EXPECT_EQ(s.width, 120);
    EXPECT_EQ(s.height, 80);
    EXPECT_EQ(s.zoom, 100);
    EXPECT_EQ(s.hwnd, window);
    EXPECT_EQ(KVR_GetStretchMode(5), HALFTONE);
    EXPECT_EQ(kvr_current_image, 5);
  }
  EXPECT_EQ(driver.window_title(w), "kept(100%)*");
  // The picture is compared exactly although HALFTONE is set: at 100% there is nothing to blend.
  ASSERT_EQ(KVR_Update(5), 0);
  const kvt::Picture p = driver.grab(w);
  ASSERT_EQ(p.width, 120);
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 120; ++x) ASSERT_EQ(p.at(x, y), pattern(x, y) & 0xFFFFFF) << x << "," << y;
  // The slot goes on working.
  EXPECT_EQ(KVR_ResizeImage(5, 10, 10), 0);
  EXPECT_EQ(kvr_images[5].width, 10);
}

TEST_F(ImageWindow, CallsOnBadOrFreeSlots) {
  // Slot 9 is in range but free, 256 is out of range, and both get the same answers.
  // KVR_SetForeground returns 0 here as it does on success, so its result does not tell a caller
  // whether a window was there.
  for (unsigned slot : {9u, 256u}) {
    SCOPED_TRACE(slot);
    EXPECT_EQ(KVR_Update(slot), 1);
    EXPECT_EQ(KVR_Zoom(slot, 100), 1);
    EXPECT_EQ(KVR_ResizeImage(slot, 10, 10), 1);
    EXPECT_EQ(KVR_SetStretchMode(slot, HALFTONE), 1);
    EXPECT_EQ(KVR_GetStretchMode(slot), 0);
    EXPECT_EQ(KVR_SetForeground(slot), 0);
  }
}

TEST_F(ImageWindow, FindAndSelectByWindow) {
  ASSERT_EQ(KVR_CreateImage(3, "a", 0, 0, 20, 20, 100), 0);
  ASSERT_EQ(KVR_CreateImage(6, "b", 0, 0, 20, 20, 100), 0);
  EXPECT_EQ(FindSlotByWindow(kvr_images[3].hwnd), 3);
  EXPECT_EQ(FindSlotByWindow(nullptr), -1);
  EXPECT_EQ(SelectSlotByWindow(kvr_images[3].hwnd), 3);
  EXPECT_EQ(kvr_current_image, 3);
  // Slot 6 was current as the last one created, so selecting slot 3 puts 6 at the head of the
  // history. The failed selection below must change neither.
  EXPECT_EQ(kvr_select_history[0], 6);
  EXPECT_EQ(SelectSlotByWindow(nullptr), -1);
  EXPECT_EQ(kvr_current_image, 3);
  EXPECT_EQ(kvr_select_history[0], 6);
}

TEST_F(ImageWindow, AcceptsDroppedFilesFromCreationOn) {
  ASSERT_EQ(KVR_CreateImage(2, "drops", 0, 0, 20, 20, 100), 0);
  EXPECT_TRUE(platform::accepts_drops(kvr_images[2].hwnd));
}

TEST_F(ImageWindow, ClosingTheWindowFreesTheSlot) {
  ASSERT_EQ(KVR_CreateImage(9, "closing", 0, 0, 120, 50, 100), 0);
  driver.request_close(shown("closing(100%)"));
  // The close request arrives as a message to this thread, so the condition has to pump or the
  // slot would never be freed. The second wait does not pump: by then the window's removal must
  // already be under way.
  EXPECT_TRUE(kvt::wait_until([&] {
    pump();
    return kvr_images[9].used == 0;
  }));
  EXPECT_TRUE(kvt::wait_until([&] { return driver.find_window("closing(100%)") == 0; }));
}

TEST_F(ImageWindow, PaintDrawsNothingWhileTheSlotIsUnused) {
  ASSERT_EQ(KVR_CreateImage(1, "paint", 0, 0, 120, 30, 100), 0);
  const kvt::XWindowId w = shown("paint(100%)");
  fill(1, [](int, int) { return 0xFFFFFFu; });
  // The message is built by hand and given directly to the procedure, so no queued paint decides
  // when drawing happens.
  platform::Message paint;
  paint.type = platform::MessageType::paint;
  paint.window = kvr_images[1].hwnd;
  kvr_images[1].used = 0;  // as in the middle of KVR_Zoom
  ImageWindowProc(kvr_images[1].hwnd, paint);
  // The pixel memory is already white but was never sent with KVR_Update, so a black window proves
  // that the paint drew nothing. The same message must draw it once the slot is in use again.
  const kvt::Picture blank = driver.grab(w);
  EXPECT_TRUE(std::all_of(blank.pixels.begin(), blank.pixels.end(), [](uint32_t c) { return c == 0; }));
  kvr_images[1].used = 1;
  ImageWindowProc(kvr_images[1].hwnd, paint);
  const kvt::Picture painted = driver.grab(w);
  EXPECT_TRUE(std::all_of(painted.pixels.begin(), painted.pixels.end(), [](uint32_t c) { return c == 0xFFFFFF; }));
}

TEST_F(ImageWindow, SizingIsRefused) {
  ASSERT_EQ(KVR_CreateImage(1, "fixed", 30, 40, 120, 30, 100), 0);
  shown("fixed(100%)");
  platform::Message sizing;
  sizing.type = platform::MessageType::sizing;
  sizing.window = kvr_images[1].hwnd;
  platform::Rect proposed = platform::outer_rect(kvr_images[1].hwnd);
  // Copied before the rectangle is enlarged. The procedure gets the proposal by pointer and
  // refuses the sizing by writing the current rectangle back into it.
  const platform::Rect current = proposed;
  proposed.right += 50;
  proposed.bottom += 20;
  sizing.proposed = &proposed;
  sizing.edge = platform::edge_right | platform::edge_bottom;
  ImageWindowProc(kvr_images[1].hwnd, sizing);
  EXPECT_EQ(proposed, current);
}

TEST_F(ImageWindow, ARebuildRightAfterMovesAndZoomsGivesTheServersTable) {
  // The shared check is given this fixture's way of waiting for a window, as a window manager's
  // frame needs a different wait.
  ExpectRebuildsToMatchTheServer(driver, [&](const std::string& caption) { return shown(caption); });
}

TEST_F(ImageWindow, BlitToCurrentCopiesAtTheOriginAndFreesTheSurface) {
  ASSERT_EQ(KVR_CreateImage(1, "paste", 0, 0, 8, 6, 100), 0);
  // The surface is wider and lower than the 8 by 6 image: columns 8 and 9 are cut off, and rows 4
  // and 5 of the image stay 0. BlitToCurrent takes ownership, so the surface must not be used or
  // freed after the call.
  platform::Surface* bitmap = platform::create_surface(10, 4, 32);
  ASSERT_NE(bitmap, nullptr);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 10; ++x) bitmap->row32(y)[x] = pattern(x, y) & 0xFFFFFF;
  BlitToCurrent(bitmap);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 8; ++x)
      ASSERT_EQ(static_cast<uint32_t>(KVR_Point(x, y)), y < 4 ? pattern(x, y) & 0xFFFFFF : 0u) << x << "," << y;
  // Into an 8-bit image: the nearest palette entry (the grey ramp).
  ASSERT_EQ(KVR_CreateImage8(2, "paste8", 0, 0, 4, 4, 100), 0);
  platform::Surface* grey = platform::create_surface(2, 2, 32);
  ASSERT_NE(grey, nullptr);
  // Two neighbouring greys show that the match is the nearest entry and not one beside it:
  // 0x404040 must give index 0x40 and 0x414141 index 0x41.
  grey->row32(0)[0] = 0x404040;
  grey->row32(0)[1] = 0x414141;
  grey->row32(1)[0] = 0xFFFFFF;
  grey->row32(1)[1] = 0x000000;
  BlitToCurrent(grey);
  EXPECT_EQ(KVR_Point(0, 0), 0x40);
  EXPECT_EQ(KVR_Point(1, 0), 0x41);
  EXPECT_EQ(KVR_Point(0, 1), 0xFF);
  EXPECT_EQ(KVR_Point(1, 1), 0x00);
}

TEST_F(ImageWindow, NewSlotBecomesCurrentAndJoinsTheHistory) {
  ASSERT_EQ(KVR_CreateImage(2, "first", 0, 0, 10, 10, 100), 0);
  ASSERT_EQ(KVR_CreateImage8(3, "second", 0, 0, 10, 10, 100), 0);
  EXPECT_EQ(kvr_current_image, 3);
  EXPECT_EQ(kvr_select_history[0], 2);
  EXPECT_EQ(KVR_SelectBack(), 0);
  EXPECT_EQ(kvr_current_image, 2);
}

}  // namespace
