// The main window under a real window manager (openbox): its rest place, its fixed size
// when the user drags its border, and snapping when a title-bar drag ends with Ctrl held.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "framework/runtime/startup.h"
#include "platform/metrics.h"
#include "script_harness.h"
#include "x_driver.h"

namespace {

class MainWindowUnderWindowManager : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(program.wait_for("instance 0"));
    window = x.wait_for_window(kvr_main_caption);
    ASSERT_NE(window, 0u);
  }

  // Presses the left button at (from_x, from_y), moves the pointer by (dx, dy) in steps
  // and releases it, with Ctrl pressed before the release when asked (and still held).
  void drag(int from_x, int from_y, int dx, int dy, bool ctrl_at_release) {
    x.move_pointer(from_x, from_y);
    x.press_button(1);
    constexpr int steps = 8;
    for (int i = 1; i <= steps; ++i) x.move_pointer(from_x + dx * i / steps, from_y + dy * i / steps);
    if (ctrl_at_release) x.key_down(XK_Control_L);
    x.release_button(1);
    x.sync();
  }

  // Drags the window by its title bar so that its outer left edge lands at `left`.
  void drag_title_to(int left, bool ctrl_at_release) {
    const kvt::Rect outer = x.outer_rect(window);
    const kvt::Rect client = x.client_rect(window);
    const int title_y = outer.y + (client.y - outer.y) / 2;
    drag(outer.x + outer.width / 2, title_y, left - outer.x, -200, ctrl_at_release);
  }

  kvt::ScriptProcess program{KVR_SCRIPT_IDLE};
  kvt::XDriver x;
  kvt::XWindowId window = 0;
};

TEST_F(MainWindowUnderWindowManager, RestsCentredWithItsBottomOnTheWorkAreaAndKeepsItsSizeWhenItsBorderIsDragged) {
  const platform::Metrics& m = platform::metrics();
  const kvt::Rect outer = x.outer_rect(window);
  EXPECT_EQ(outer.x, (m.full_screen_client_width - outer.width) / 2);
  EXPECT_EQ(outer.y + outer.height, m.full_screen_client_height + m.caption_height);

  drag(outer.x + outer.width - 1, outer.y + outer.height - 1, 60, 40, false);
  drag(outer.x, outer.y + outer.height / 2, -50, 0, false);
  const kvt::Rect after = x.outer_rect(window);
  EXPECT_EQ(after.width, outer.width);
  EXPECT_EQ(after.height, outer.height);
}

TEST_F(MainWindowUnderWindowManager, ATitleBarDragEndingWithCtrlSnapsToTheScreenEdgeAndAPlainOneDoesNot) {
  drag_title_to(5, false);
  EXPECT_TRUE(kvt::wait_until([&] { return x.outer_rect(window).x == 5; }));
  drag_title_to(6, true);
  EXPECT_TRUE(kvt::wait_until([&] { return x.outer_rect(window).x == 0; }));
  x.key_up(XK_Control_L);
}

}  // namespace
