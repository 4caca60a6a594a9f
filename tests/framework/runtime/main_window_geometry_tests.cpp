// Where the main window is created and how it drops into place, read from the X server's
// own notifications of the window's creation and every move (no window manager, so the
// window is a child of the root and its position is its outer corner).
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <array>
#include <vector>

#include "framework/runtime/startup.h"
#include "platform/metrics.h"
#include "script_harness.h"
#include "x_driver.h"

namespace {

struct Place {
  ::Window window;
  int x, y, width, height;
};

std::vector<Place> read_places(Display* d) {
  std::vector<Place> places;
  XSync(d, False);
  while (XPending(d)) {
    XEvent e;
    XNextEvent(d, &e);
    if (e.type == CreateNotify) {
      places.push_back({e.xcreatewindow.window, e.xcreatewindow.x, e.xcreatewindow.y,
                        e.xcreatewindow.width, e.xcreatewindow.height});
    } else if (e.type == ConfigureNotify) {
      places.push_back({e.xconfigure.window, e.xconfigure.x, e.xconfigure.y, e.xconfigure.width,
                        e.xconfigure.height});
    }
  }
  return places;
}

TEST(MainWindowGeometry, CreatedCentred55AboveItsRestThenDropsBouncesAndRestsOnTheBottom) {
  kvt::XDriver x;
  Display* d = x.display();
  XSelectInput(d, x.root(), SubstructureNotifyMask);
  XSync(d, False);
  kvt::ScriptProcess program(KVR_SCRIPT_IDLE);
  // KVR_Ready runs on the worker, which starts after the animation.
  ASSERT_TRUE(program.wait_for("instance 0"));
  const kvt::XWindowId window = x.find_window(kvr_main_caption);
  ASSERT_NE(window, 0u);

  std::vector<int> tops;
  int left = -1, width = -1, height = -1;
  for (const Place& p : read_places(d)) {
    if (p.window != window) continue;
    if (width < 0) left = p.x, width = p.width, height = p.height;
    EXPECT_EQ(p.x, left);
    EXPECT_EQ(p.width, width);
    EXPECT_EQ(p.height, height);
    if (tops.empty() || tops.back() != p.y) tops.push_back(p.y);
  }
  const platform::Metrics& m = platform::metrics();
  EXPECT_EQ(width, 240);
  EXPECT_EQ(height, m.menu_bar_height + 32);
  EXPECT_EQ(left, (m.full_screen_client_width - width) / 2);

  const int rest = m.full_screen_client_height + m.caption_height - height;
  constexpr std::array<int, 28> offsets = {1,  2,  3,  4,  5,  6,  7,  8,  9, 10, -6, -5, -4, -3,
                                           -2, -1, 1,  2,  3,  4,  5,  6, -3, -2, -1, 1,  2,  3};
  std::vector<int> expected{rest - 55};
  for (int d_y : offsets) expected.push_back(expected.back() + d_y);
  EXPECT_EQ(tops, expected);
  EXPECT_EQ(expected.back(), rest);
}

}  // namespace

TEST(MainWindowGeometry, ASizeChangeFromOutsideTheProgramIsTakenBack) {
  kvt::XDriver x;
  kvt::ScriptProcess program(KVR_SCRIPT_IDLE);
  // Start-up has settled the window's place and size only once its message loop runs.
  ASSERT_TRUE(program.wait_for("interface loop"));
  const kvt::XWindowId window = x.find_window(kvr_main_caption);
  ASSERT_NE(window, 0u);
  const kvt::Rect before = x.outer_rect(window);
  // Without a window manager nothing stands between another client and the window: the
  // resize lock itself must undo it.
  XResizeWindow(x.display(), window, before.width + 60, before.height + 40);
  XSync(x.display(), False);
  EXPECT_TRUE(kvt::wait_until([&] {
    const kvt::Rect now = x.outer_rect(window);
    return now.width == before.width && now.height == before.height;
  }));
  EXPECT_EQ(x.outer_rect(window).x, before.x);
  EXPECT_EQ(x.outer_rect(window).y, before.y);
}
