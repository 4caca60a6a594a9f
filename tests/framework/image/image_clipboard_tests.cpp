// Clipboard pictures in image windows: cut and copy by command and by key, paste at a
// place with clipping and palettes, paste placed by a click, a clipboard of text only,
// and the mailbox's load request.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <vector>

#include "clipboard_owner.h"
#include "framework/image/image_clipboard.h"
#include "framework/image/image_exchange_commands.h"
#include "framework/image/image_files.h"
#include "framework/image/image_requests.h"
#include "framework/runtime/mailbox.h"
#include "image_slot_test.h"
#include "platform/clipboard.h"
#include "platform/clipboard_picture.h"
#include "platform/image_codec.h"
#include "platform/surface.h"
#include "x_driver.h"

namespace {

// Deleter for SurfacePtr, so clipboard_colours releases the surface it receives on whichever
// return it takes. A unique_ptr holding null does not call it.
struct FreeSurface {
  void operator()(platform::Surface* s) const { platform::destroy_surface(s); }
};
using SurfacePtr = std::unique_ptr<platform::Surface, FreeSurface>;

// Red grows by 9 a column and green by 13 a row, so a shifted or swapped pixel shows up:
// pattern(3, 1) is 0x1B0D21. Both stay within their byte up to x = 28 and y = 19, which bounds the
// size of a patterned image. Blue is fixed at 0x21, so no patterned pixel equals the 0 of a new or
// cut image.
uint32_t pattern(int x, int y) { return static_cast<uint32_t>(x * 9) << 16 | static_cast<uint32_t>(y * 13) << 8 | 0x21; }

class ImageClipboard : public ImageSlotTest {
 protected:
  // Draws into the current image. Creating an image makes it current, so this has to run before
  // the next slot is created.
  static void draw_pattern() {
    for (int y = 0; y < kvr_images[kvr_current_image].height; ++y)
      for (int x = 0; x < kvr_images[kvr_current_image].width; ++x) KVR_PSet(x, y, static_cast<int>(pattern(x, y)));
  }
  // Only queues the command. Nothing happens to the image until the test pumps, which is why
  // callers follow this with pumped_until.
  static void post_command(unsigned slot, int id) {
    platform::Message m;
    m.type = platform::MessageType::command;
    m.command = id;
    platform::post_message(kvr_images[slot].hwnd, m);
  }
  // Pumps before each check, because the posted commands and window events are handled on this
  // same thread and a plain wait would never see them take effect.
  static bool pumped_until(const std::function<bool()>& done) {
    return kvt::wait_until([&] {
      pump();
      return done();
    });
  }
  // The clipboard's picture as a table of colours, or empty.
  static std::vector<uint32_t> clipboard_colours() {
    uint32_t palette[256];
    int count = 0;
    SurfacePtr s(GetClipboardBitmap(palette, &count));
    std::vector<uint32_t> out;
    // No picture gives an empty table, which the copy tests poll for as "nothing there yet".
    if (!s) return out;
    // The rows are read as 32-bit colours even when the source image had 8 bits; its indices
    // arrive already turned into colours.
    for (int y = 0; y < s->height; ++y)
      for (int x = 0; x < s->width; ++x) out.push_back(s->row32(y)[x]);
    return out;
  }
  static std::vector<uint32_t> pattern_colours(int w, int h) {
    std::vector<uint32_t> out;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) out.push_back(pattern(x, y));
    return out;
  }
  static bool all_pixels(int value) {
    const ImageSlot& s = kvr_images[kvr_current_image];
    for (int y = 0; y < s.height; ++y)
      for (int x = 0; x < s.width; ++x)
        if (KVR_Point(x, y) != value) return false;
    return true;
  }
  // The owner offers no types and lives only to the closing brace. Without this, a picture left by
  // an earlier test would satisfy a wait for a non-empty clipboard before the copy has run.
  static void clear_clipboard() { kvt::ClipboardOwner nobody({}); }
};

TEST_F(ImageClipboard, CutLeavesBlackAndThePictureOnTheClipboard) {
  ASSERT_EQ(KVR_CreateImage(1, "cut", 0, 0, 12, 9, 100), 0);
  draw_pattern();
  post_command(1, kvr_command_cut);
  // The pattern has no zero pixel, so this wait cannot end before the cut has been handled. The
  // comparison after it also proves the order inside the cut: had the image been blackened first,
  // the clipboard would hold black.
  ASSERT_TRUE(pumped_until([] { return all_pixels(0); }));
  EXPECT_EQ(clipboard_colours(), pattern_colours(12, 9));
}

TEST_F(ImageClipboard, CutOfAnEightBitImageLeavesIndexZero) {
  ASSERT_EQ(KVR_CreateImage8(1, "cut8", 0, 0, 5, 3, 100), 0);
  // The indices run from 40 to 46, none of them 0, so the wait for an all-zero image really waits.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) KVR_PSet(x, y, 40 + x + y);
  post_command(1, kvr_command_cut);
  ASSERT_TRUE(pumped_until([] { return all_pixels(0); }));
  const std::vector<uint32_t> colours = clipboard_colours();
  // One colour per pixel: the padding that fills the 5-byte rows up to 8 must not appear. The
  // check also guards the indexing below.
  ASSERT_EQ(colours.size(), 15u);
  EXPECT_EQ(colours[1 * 5 + 2], 0x2B2B2Bu);  // index 43 of the grey ramp
}

TEST_F(ImageClipboard, CopyLeavesThePicture) {
  ASSERT_EQ(KVR_CreateImage(1, "copy", 0, 0, 4, 4, 100), 0);
  draw_pattern();
  clear_clipboard();
  post_command(1, kvr_command_copy);
  ASSERT_TRUE(pumped_until([] { return !clipboard_colours().empty(); }));
  EXPECT_EQ(clipboard_colours(), pattern_colours(4, 4));
  EXPECT_EQ(static_cast<uint32_t>(KVR_Point(3, 3)), pattern(3, 3));
}

// The keys, typed into the window.
TEST_F(ImageClipboard, CtrlCCopiesAndCtrlVPastesAtTheOrigin) {
  ASSERT_EQ(KVR_CreateImage(1, "keys-a", 0, 0, 6, 5, 100), 0);
  draw_pattern();
  ASSERT_EQ(KVR_CreateImage(2, "keys-b", 200, 0, 10, 10, 100), 0);
  pump();
  clear_clipboard();
  kvt::XDriver driver;
  // A failed ASSERT here leaves only the lambda, not the test. The click comes first because the
  // key stroke goes to whichever window has the focus.
  auto type_into = [&](const char* title, unsigned long key) {
    const kvt::XWindowId w = driver.find_window_with_prefix(title);
    ASSERT_NE(w, 0u);
    const kvt::Rect r = driver.client_rect(w);
    driver.click(r.x + 2, r.y + 2);  // a left click in an image window does nothing else
    ASSERT_TRUE(kvt::wait_until([&] {
      pump();
      return driver.has_focus_within(w);
    }));
    driver.key_stroke(key, {XK_Control_L});
  };
  type_into("keys-a", XK_c);
  ASSERT_TRUE(pumped_until([] { return !clipboard_colours().empty(); }));
  type_into("keys-b", XK_v);
  // Polls the last pixel of the 6 x 5 picture, which is 0 in the new target. Slot 2 is selected
  // each time because KVR_Point reads the current image.
  ASSERT_TRUE(pumped_until([] {
    KVR_Select(2);
    return static_cast<uint32_t>(KVR_Point(5, 4)) == pattern(5, 4);
  }));
  EXPECT_EQ(KVR_Point(6, 0), 0);
  EXPECT_EQ(static_cast<uint32_t>(KVR_Point(0, 0)), pattern(0, 0));
}

// Where the picture's top left corner goes in the target; it may lie outside it.
struct PlaceCase {
  int x, y;
};

class PasteAtPlace : public ImageClipboard, public testing::WithParamInterface<PlaceCase> {};

TEST_P(PasteAtPlace, IsClippedAndLeavesTheRest) {
  ASSERT_EQ(KVR_CreateImage(1, "source", 0, 0, 6, 4, 100), 0);
  draw_pattern();
  ASSERT_TRUE(CopyToClipboard(1));
  ASSERT_EQ(KVR_CreateImage(2, "target", 0, 0, 10, 8, 100), 0);
  // A grey that is neither 0 nor a pattern colour, so a pixel wrongly cleared and one wrongly
  // pasted both show.
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) KVR_PSet(x, y, 0x777777);
  const auto [px, py] = GetParam();
  PasteIntoImage(2, px, py);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 10; ++x) {
      // For {7, 6} only columns 7 to 9 of rows 6 and 7 are covered. For {-4, -3} only (0, 0) and
      // (1, 0) are, and (0, 0) shows pattern(4, 3), the picture's own lower right part.
      const bool inside = x >= px && x < px + 6 && y >= py && y < py + 4;
      EXPECT_EQ(static_cast<uint32_t>(KVR_Point(x, y)), inside ? pattern(x - px, y - py) : 0x777777u) << x << "," << y;
    }
}

INSTANTIATE_TEST_SUITE_P(Places, PasteAtPlace,
                         testing::Values(PlaceCase{0, 0}, PlaceCase{3, 2}, PlaceCase{7, 6}, PlaceCase{-4, -3}));

// An 8-bit picture brings its palette; the indices then land exactly.
TEST_F(ImageClipboard, EightBitPasteTakesThePalette) {
  ASSERT_EQ(KVR_CreateImage8(1, "source8", 0, 0, 5, 2, 100), 0);
  uint32_t palette[256];
  // Entry 100 is 0x00649B. No entry is a grey, so a target still on the grey ramp cannot pass the
  // comparison.
  for (int i = 0; i < 256; ++i) palette[i] = static_cast<uint32_t>(i) << 8 | (255 - i);
  ASSERT_EQ(KVR_SetPalette(palette, 256), 0);
  for (int x = 0; x < 5; ++x) KVR_PSet(x, 0, 100 + x), KVR_PSet(x, 1, 200 + x);
  ASSERT_TRUE(CopyToClipboard(1));
  ASSERT_EQ(KVR_CreateImage8(2, "target8", 0, 0, 8, 4, 100), 0);
  PasteIntoImage(2, 1, 1);
  uint32_t back[256];
  // Reads the palette of slot 2, which is current because it was created last.
  ASSERT_EQ(KVR_GetPalette(back), 0);
  EXPECT_TRUE(std::equal(palette, palette + 256, back));
  for (int x = 0; x < 5; ++x) {
    EXPECT_EQ(KVR_Point(1 + x, 1), 100 + x);
    EXPECT_EQ(KVR_Point(1 + x, 2), 200 + x);
  }
  EXPECT_EQ(KVR_Point(0, 0), 0);
}

TEST_F(ImageClipboard, PasteOfATextClipboardDoesNothing) {
  ASSERT_EQ(KVR_CreateImage(1, "text", 0, 0, 4, 4, 100), 0);
  draw_pattern();
  kvt::ClipboardOwner text_owner({{"UTF8_STRING", {'t', 'e', 'x', 't'}}});
  post_command(1, kvr_command_paste_at_origin);
  // The owner being asked shows that the paste has started; the pump after it lets remaining
  // messages through before the pixels are compared.
  ASSERT_TRUE(pumped_until([&] { return !text_owner.requests().empty(); }));
  pump();
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(static_cast<uint32_t>(KVR_Point(x, y)), pattern(x, y));
  // The paste looks at the list of offered types and stops there, without asking for the text.
  EXPECT_EQ(text_owner.requests(), std::vector<std::string>{"TARGETS"});
}

// Placing by a click centres the picture on it; a cancelled placing pastes nothing.
TEST_F(ImageClipboard, PasteByClickCentresOnThePickedPoint) {
  ASSERT_EQ(KVR_CreateImage(1, "small", 0, 0, 4, 2, 100), 0);
  draw_pattern();
  ASSERT_TRUE(CopyToClipboard(1));
  ASSERT_EQ(KVR_CreateImage(2, "big", 0, 0, 10, 10, 100), 0);
  // Static, so that the lambda can read it without a capture.
  static int answer;
  kvr_pick_place = [](unsigned, int w, int h, int* x, int* y) {
    EXPECT_EQ(w, 4);
    EXPECT_EQ(h, 2);
    *x = 5, *y = 5;
    return answer;
  };
  // A non-zero answer means cancelled, even though the lambda has filled in a point.
  answer = 1;
  // An x of -1 asks for a click here, whereas the {-4, -3} of PasteAtPlace is taken as a place.
  PasteIntoImage(2, -1, -1);
  EXPECT_TRUE(all_pixels(0));
  answer = 0;
  PasteIntoImage(2, -1, 0);
  // Reset at once, because the lambda's checks expect this test's 4 x 2 picture.
  kvr_pick_place = nullptr;
  EXPECT_EQ(static_cast<uint32_t>(KVR_Point(3, 4)), pattern(0, 0));  // 5 - 4 / 2, 5 - 2 / 2
  EXPECT_EQ(static_cast<uint32_t>(KVR_Point(6, 5)), pattern(3, 1));
  EXPECT_EQ(KVR_Point(2, 4), 0);
}

// Request 9003 loads into the requested slot and leaves the current image as it was.
TEST_F(ImageClipboard, LoadRequestLoadsIntoTheRequestedSlot) {
  // The static initialiser runs once per process, so repeating the test does not register again.
  static const bool registered = (RegisterImageWindows(), true);  // as start-up does, once
  ASSERT_TRUE(registered);
  ASSERT_EQ(KVR_CreateImage(1, "file", 0, 0, 4, 4, 100), 0);
  draw_pattern();
  const std::string file = testing::TempDir() + "request_" + std::to_string(getpid());
  ASSERT_EQ(KVR_SaveImage(KVR_FORMAT_PNG, file.c_str(), 4, 4), 0);
  ASSERT_EQ(KVR_CreateImage(2, "into", 0, 0, 4, 4, 100), 0);
  ASSERT_EQ(KVR_CreateImage(3, "current", 0, 0, 4, 4, 100), 0);
  auto serve = [&](int slot) {
    const std::string name = file + ".png";
    // Neither of the expected answers, so a request that never writes its result fails the test.
    int result = -7;
    RequestMailbox.params = {};
    RequestMailbox.params.index = slot;
    // Only the pointer is stored; name has to live until ServeRequest returns.
    RequestMailbox.params.path = name.c_str();
    RequestMailbox.result = &result;
    RequestMailbox.code = kvr_request_load_image;
    ServeRequest();
    return result;
  };
  EXPECT_EQ(serve(2), 0);
  EXPECT_EQ(kvr_current_image, 3);
  EXPECT_EQ(KVR_Point(1, 1), 0);
  KVR_Select(2);
  EXPECT_EQ(static_cast<uint32_t>(KVR_Point(1, 1)), pattern(1, 1));
  KVR_Select(3);
  EXPECT_EQ(serve(9), 2);  // a free slot: nothing is loaded anywhere
  EXPECT_EQ(kvr_current_image, 3);
  EXPECT_EQ(KVR_Point(1, 1), 0);
  std::filesystem::remove(file + ".png");
}

// The program stops its clipboard at exit, before the server goes away.
class StopClipboardAtExit : public testing::Environment {
 public:
  void TearDown() override { platform::clipboard_shutdown(); }
};
// Registered during static initialisation, before the tests run. GoogleTest takes ownership of the
// object, so it is not deleted here.
const auto* const stop_at_exit = testing::AddGlobalTestEnvironment(new StopClipboardAtExit);

}  // namespace
