// The pickers on real image windows, operated through XTest from a second thread while
// the picker runs its loop on the test thread, which owns the windows.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "framework/image/image_clipboard.h"
#include "operated_image_test.h"
#include "platform/clipboard.h"

namespace {

// Runs pickers on the test thread while a script on a second thread moves and clicks in the image
// window, then checks the result code, the coordinates and that the picture is unchanged. A script
// first waits for the status line's prompt, since input sent earlier could arrive before the
// picker listens. Where a rubber shape matters it also waits for an inverted pixel, which proves
// the shape was drawn before the next input. In these tests 0 means picked or stopped, 1 cancelled
// and 2 no such image.
class Pickers : public OperatedImageTest {};

TEST_F(Pickers, PickPointGivesImageCoordinatesAtAnyZoom) {
  // The operator aims inside the magnified pixel: at 300% x = 7 becomes window x 7 * 3 + 1 = 22,
  // which must come back as 22 / 3 = 7.
  for (int zoom : {100, 200, 300}) {
    SCOPED_TRACE(zoom);
    const kvt::XWindowId w = shown_image(1, 40, 30, zoom);
    int x = -1, y = -1;
    const int result = operate(w, zoom, [&] { return PickPoint(1, &x, &y); }, [](Operator& op) {
      // A failed ASSERT in a script leaves only the lambda. operate() then waits for the picker
      // and sets kvr_stop, so the test thread gets free.
      ASSERT_TRUE(op.wait_status("Click a point"));
      op.click(7, 9);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 9);
    EXPECT_EQ(kvr_current_image, 1);
    EXPECT_EQ(pick_active.load(), 0);
    // The picker must clear its shared state and put the colour depth text back in the status
    // line; the 24 comes from kvr_screen_bits, set in SetUp.
    EXPECT_EQ(pick_slot, -1);
    char status[80];
    GetWindowTextAnsi(kvr_status_line, status, sizeof status);
    EXPECT_EQ(std::string(status), StatusLine("24-bit color"));
    KVR_DestroyImage(1);
    pump();
  }
}

TEST_F(Pickers, RightOrMiddleClickCancelsAOneClickPicker) {
  // X numbers the buttons 1 left, 2 middle and 3 right.
  for (int button : {3, 2}) {
    const kvt::XWindowId w = shown_image(1, 40, 30, 100);
    int x = -1, y = -1;
    const int result = operate(w, 100, [&] { return PickRow(1, &x, &y); }, [&](Operator& op) {
      ASSERT_TRUE(op.wait_status("Click a point"));
      op.click(5, 5, button);
    });
    EXPECT_EQ(result, 1) << button;
    // The outputs started at -1, so 0 shows that the picker clears them before it waits, even when
    // it is then cancelled.
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    KVR_DestroyImage(1);
    pump();
  }
}

TEST_F(Pickers, ACancelLeftFromAnEarlierPickingDoesNotEndTheNext) {
  const kvt::XWindowId w = shown_image(1, 40, 30, 100);
  // The flag is shared between pickings, so a picker has to reset it when it starts; otherwise
  // this one would return 1 before the click.
  pick_cancel = 1;  // as a click and a cancel in one turn leave it
  int x = -1, y = -1;
  const int result = operate(w, 100, [&] { return PickPoint(1, &x, &y); }, [](Operator& op) {
    ASSERT_TRUE(op.wait_status("Click a point"));
    op.click(3, 4);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(x, 3);
  EXPECT_EQ(y, 4);
  KVR_DestroyImage(1);
  pump();
}

TEST_F(Pickers, PickBoxSortsItsCorners) {
  const kvt::XWindowId w = shown_image(1, 40, 30, 100);
  int x1, y1, x2, y2;
  const int result = operate(w, 100, [&] { return PickBox(1, &x1, &y1, &x2, &y2); }, [](Operator& op) {
    ASSERT_TRUE(op.wait_status("Click the first point"));
    // The second click lies above and to the left of the first, so both coordinate pairs have to
    // be swapped.
    op.click(20, 15);
    ASSERT_TRUE(op.wait_status("Click the second point"));
    op.click(5, 3);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(std::vector<int>({x1, y1, x2, y2}), std::vector<int>({5, 3, 20, 15}));
}

TEST_F(Pickers, RightClickAfterTheFirstPointOfALineAsksAgainThenCancels) {
  const kvt::XWindowId w = shown_image(1, 40, 30, 100);
  const std::vector<uint32_t> before = picture();
  int x1, y1, x2, y2;
  const int result = operate(w, 100, [&] { return PickLine(1, &x1, &y1, &x2, &y2); }, [](Operator& op) {
    ASSERT_TRUE(op.wait_status("Click the first point"));
    op.click(5, 5);
    ASSERT_TRUE(op.wait_status("Click the second point"));
    op.move(25, 5);
    // 0x808080 ^ 0xFFFFFF is 0x7F7F7F. Waiting for it makes sure there is a line on the screen for
    // the right click to remove.
    ASSERT_TRUE(op.wait_pixel(15, 5, 0x7F7F7F));  // the rubber line, inverted grey
    op.click(25, 5, 3);
    ASSERT_TRUE(op.wait_status("Click the first point"));
    EXPECT_TRUE(op.wait_pixel(15, 5, 0x808080));
    // With no first point held any more, this right click ends the picker with 1.
    op.click(25, 5, 3);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(picture(), before);
}

TEST_F(Pickers, PickCircleRoundsTheRadius) {
  const kvt::XWindowId w = shown_image(1, 50, 50, 100);
  int x, y, r;
  const int result = operate(w, 100, [&] { return PickCircle(1, &x, &y, &r); }, [](Operator& op) {
    ASSERT_TRUE(op.wait_status("Click the first point"));
    op.click(20, 20);
    ASSERT_TRUE(op.wait_status("Click the second point"));
    op.move(30, 20);
    ASSERT_TRUE(op.wait_pixel(30, 20, 0x7F7F7F));  // on the rubber circle of radius 10
    // The distance from (20, 20) is the root of 3 * 3 + 4 * 4, so the radius is 5, not the 10 of
    // the last rubber circle waited for.
    op.click(23, 24);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(std::vector<int>({x, y, r}), std::vector<int>({20, 20, 5}));
}

TEST_F(Pickers, RubberShapesLeaveThePictureExactlyAsItWas) {
  const struct {
    const char* name;
    std::function<int(int*, int*)> pick;
    Point on_shape;  // a pixel of the shape with the mouse at (20, 12)
  } cases[] = {
      {"row", [](int* x, int* y) { return PickRow(1, x, y); }, {2, 12}},
      {"column", [](int* x, int* y) { return PickColumn(1, x, y); }, {20, 1}},
      {"place", [](int* x, int* y) { return PickPlace(1, 12, 10, x, y); }, {14, 7}},  // the frame's top left
      {"place diagonal", [](int* x, int* y) { return PickPlace(1, 12, 10, x, y); }, {15, 8}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const kvt::XWindowId w = shown_image(1, 40, 30, 100);
    // On noise, a shape erased with a fixed colour or at the wrong place would show in the
    // comparison; on plain grey it might not.
    fill_with_noise(5);
    KVR_Update(1);
    const std::vector<uint32_t> before = picture();
    const uint32_t inverted = pixel(c.on_shape.first, c.on_shape.second) ^ 0xFFFFFF;
    int x, y;
    const int result = operate(w, 100, [&] { return c.pick(&x, &y); }, [&](Operator& op) {
      ASSERT_TRUE(op.wait_status("Click a point"));
      // The first move draws a shape elsewhere, so the second has to erase it as well as draw the
      // new one.
      op.move(3, 3);
      op.move(20, 12);
      ASSERT_TRUE(op.wait_pixel(c.on_shape.first, c.on_shape.second, inverted));
      op.click(20, 12);
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 12);
    EXPECT_EQ(picture(), before);
    KVR_DestroyImage(1);
    pump();
  }
}

TEST_F(Pickers, ClicksInAnotherImageWindowAreIgnored) {
  const kvt::XWindowId w = shown_image(1, 40, 30, 100);
  const kvt::XWindowId other = shown_image(2, 40, 30, 100, 200);
  int x, y;
  const int result = operate(w, 100, [&] { return PickPoint(1, &x, &y); }, [&](Operator& op) {
    ASSERT_TRUE(op.wait_status("Click a point"));
    // Taken as input, the right click would cancel with 1 and the left click would give (4, 4);
    // the result 0 with (9, 8) rules out both.
    op.click_in(other, 3, 3, 3);
    op.click_in(other, 4, 4, 1);
    op.click(9, 8);
  });
  EXPECT_EQ(result, 0);
  EXPECT_EQ(x, 9);
  EXPECT_EQ(y, 8);
}

TEST_F(Pickers, ImageWindowsRefuseDropsWhilePicking) {
  const kvt::XWindowId w = shown_image(1, 40, 30, 100);
  const kvt::XWindowId other = shown_image(2, 40, 30, 100, 200);
  int x, y;
  operate(w, 100, [&] { return PickPoint(1, &x, &y); }, [&](Operator& op) {
    ASSERT_TRUE(op.wait_status("Click a point"));
    // A window announces that it takes drops through its XdndAware property, so an empty property
    // means it refuses them.
    EXPECT_FALSE(op.takes_drops(w));
    EXPECT_FALSE(op.takes_drops(other));
    op.click(1, 1);
  });
  kvt::XDriver reader;
  // Only the first window needs the wait; once its property is back, the other window must have
  // its own too.
  EXPECT_TRUE(kvt::wait_until([&] { return !reader.property_items(w, "XdndAware").empty(); }));
  EXPECT_FALSE(reader.property_items(other, "XdndAware").empty());
}

TEST_F(Pickers, StopOrExitEndsAPickerWithZeroAndTheOutputsSoFar) {
  for (std::atomic<int>* word : {&kvr_stop, &kvr_exit}) {
    const kvt::XWindowId w = shown_image(1, 40, 30, 100);
    int x1 = -1, y1 = -1, x2 = -1, y2 = -1;
    const std::vector<uint32_t> before = picture();
    const int result = operate(w, 100, [&] { return PickBox(1, &x1, &y1, &x2, &y2); }, [&](Operator& op) {
      ASSERT_TRUE(op.wait_status("Click the first point"));
      op.click(30, 20);
      ASSERT_TRUE(op.wait_status("Click the second point"));
      op.move(10, 10);
      // With the mouse at (10, 10) the box spans (10, 10) to (30, 20), and (20, 10) lies on its
      // top edge.
      ASSERT_TRUE(op.wait_pixel(20, 10, 0x7F7F7F));
      word->store(1);
    });
    EXPECT_EQ(result, 0);
    // Only the first point was clicked, so the second corner still equals it; the mouse position
    // does not count.
    EXPECT_EQ(std::vector<int>({x1, y1, x2, y2}), std::vector<int>({30, 20, 30, 20}));
    EXPECT_EQ(picture(), before);
    word->store(0);
    kvr_stop.store(0);
    KVR_DestroyImage(1);
    pump();
  }
}

TEST_F(Pickers, AStartDuringExitKeepsTheStopRequest) {
  shown_image(1, 40, 30, 100);
  kvr_exit.store(1);
  kvr_stop.store(1);
  int x = -1, y = -1;
  // No operator runs here, so the picker has to return by itself because kvr_exit is set. It still
  // zeroes its outputs but must leave kvr_stop alone.
  EXPECT_EQ(PickPoint(1, &x, &y), 0);
  EXPECT_EQ(kvr_stop.load(), 1);
  EXPECT_EQ(x, 0);
}

TEST_F(Pickers, APickerOnABadOrFreeSlotReturnsTwo) {
  int x = -1, y = -1, x2, y2;
  // Slot 5 holds no image and 256 is past the last slot. Both are refused before any output is
  // written, unlike a cancel, which leaves zeros.
  EXPECT_EQ(PickPoint(5, &x, &y), 2);
  EXPECT_EQ(x, -1);  // untouched
  EXPECT_EQ(PickBox(256, &x, &y, &x2, &y2), 2);
  EXPECT_EQ(pick_active.load(), 0);
}

TEST_F(Pickers, ClosingThePickedWindowCancels) {
  const kvt::XWindowId w = shown_image(1, 40, 30, 100);
  int x, y;
  const int result = operate(w, 100, [&] { return PickRow(1, &x, &y); }, [&](Operator& op) {
    ASSERT_TRUE(op.wait_status("Click a point"));
    // Closing the window also frees its slot, so the picker must notice that its image has gone
    // and return 1 instead of waiting on.
    op.driver().request_close(w);
  });
  EXPECT_EQ(result, 1);
  EXPECT_FALSE(SlotInUse(1));
}

// Paste placed by a click: the frame of the clipboard picture's size follows the mouse,
// and the picture lands centred on the click.
TEST_F(Pickers, PasteByClickPlacesThePictureThroughPickPlace) {
  make(32, 4, 2, 3);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) KVR_PSet(x, y, 0x100000 * (x + 1) + 0x10 * (y + 1));
  ASSERT_TRUE(CopyToClipboard(3));
  const kvt::XWindowId w = shown_image(1, 40, 30, 100);
  operate(w, 100, [] {
    // Here -1, -1 makes the paste ask for a place. It runs its own picker, so operate() gets a
    // fixed 0 that is not checked.
    PasteIntoImage(1, -1, -1);
    return 0;
  }, [](Operator& op) {
    ASSERT_TRUE(op.wait_status("Click a point"));
    op.move(20, 10);
    ASSERT_TRUE(op.wait_pixel(18, 9, 0x7F7F7F));  // the frame's top-left corner
    op.click(20, 10);
  });
  KVR_Select(1);
  EXPECT_EQ(pixel(18, 9), 0x100010u);  // 20 - 4 / 2, 10 - 2 / 2
  // The last pixel of the 4 x 2 picture lands at (18 + 3, 9 + 1); (17, 9), just left of it, must
  // stay grey.
  EXPECT_EQ(pixel(21, 10), 0x400020u);
  EXPECT_EQ(pixel(17, 9), 0x808080u);
}

class StopClipboardAtExit : public testing::Environment {
 public:
  void TearDown() override { platform::clipboard_shutdown(); }
};
// Registered during static initialisation, before the tests run. GoogleTest owns the object and
// calls its TearDown once after the last test, when no test needs the clipboard any more.
const auto* const stop_at_exit = testing::AddGlobalTestEnvironment(new StopClipboardAtExit);

}  // namespace
