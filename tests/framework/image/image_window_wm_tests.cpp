// Image windows under a real window manager (openbox): placement by the outer corner,
// re-creation in place, a frame that cannot be dragged to another size, snapping when a
// title-bar drag ends with Ctrl held, and the snap table's framed rectangles.
#include <gtest/gtest.h>

#include <string>

#include "framework/kovral.h"
#include "image_slot_test.h"
#include "server_snap_table.h"
#include "x_driver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

class ImageWindowUnderWindowManager : public ImageSlotTest {
 protected:
  // Waits (pumping) until the server shows the window with its frame in place.
  kvt::XWindowId shown(const std::string& caption) {
    kvt::XWindowId w = 0;
    EXPECT_TRUE(kvt::wait_until([&] {
      pump();
      w = x.find_window(caption);
      return w != 0 && x.is_mapped(w) && x.outer_rect(w).y < x.client_rect(w).y;
    })) << caption;
    return w;
  }
  // Left-button drag from (from_x, from_y) by (dx, dy) in steps, pumping all along, with
  // Ctrl pressed before the release when asked.
  void drag(int from_x, int from_y, int dx, int dy, bool ctrl_at_release) {
    x.move_pointer(from_x, from_y);
    x.press_button(1);
    constexpr int steps = 8;
    for (int i = 1; i <= steps; ++i) {
      x.move_pointer(from_x + dx * i / steps, from_y + dy * i / steps);
      pump();
    }
    if (ctrl_at_release) x.key_down(XK_Control_L);
    x.release_button(1);
    x.sync();
    pump();
  }
  // The window the window manager has made active.
  kvt::XWindowId active_window() const {
    Display* d = x.display();
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    kvt::XWindowId active = 0;
    if (XGetWindowProperty(d, x.root(), XInternAtom(d, "_NET_ACTIVE_WINDOW", False), 0, 1, False, XA_WINDOW,
                           &type, &format, &count, &after, &data) == Success && data) {
      if (count == 1) active = *reinterpret_cast<unsigned long*>(data);
      XFree(data);
    }
    return active;
  }
  kvt::XDriver x;
};

TEST_F(ImageWindowUnderWindowManager, PlacedByItsOuterCornerWithTheClientSizeOfTheZoom) {
  ASSERT_EQ(KVR_CreateImage(1, "framed", 100, 80, 300, 120, 100), 0);
  const kvt::XWindowId w = shown("framed(100%)");
  EXPECT_TRUE(kvt::wait_until([&] {
    const kvt::Rect outer = x.outer_rect(w);
    return outer.x == 100 && outer.y == 80;
  }));
  const kvt::Rect client = x.client_rect(w);
  EXPECT_EQ(client.width, kvr_images[1].win_width);
  EXPECT_EQ(client.height, kvr_images[1].win_height);
  EXPECT_GT(client.y, 80);  // below the caption
}

TEST_F(ImageWindowUnderWindowManager, ResizeAndZoomKeepTheFramedPlace) {
  ASSERT_EQ(KVR_CreateImage(2, "kept", 200, 150, 300, 120, 100), 0);
  const kvt::XWindowId w = shown("kept(100%)");
  ASSERT_TRUE(kvt::wait_until([&] { return x.outer_rect(w).x == 200 && x.outer_rect(w).y == 150; }));
  ASSERT_EQ(KVR_ResizeImage(2, 400, 200), 0);
  const kvt::XWindowId again = shown("kept(100%)");
  EXPECT_TRUE(kvt::wait_until([&] {
    pump();
    const kvt::Rect outer = x.outer_rect(again);
    return outer.x == 200 && outer.y == 150 && x.client_rect(again).width == 400;
  }));
  ASSERT_EQ(KVR_Zoom(2, 50), 0);
  EXPECT_TRUE(kvt::wait_until([&] {
    pump();
    const kvt::Rect outer = x.outer_rect(again);
    return outer.x == 200 && outer.y == 150 && x.client_rect(again).width == 200;
  }));
}

TEST_F(ImageWindowUnderWindowManager, DraggingTheFrameKeepsTheSize) {
  ASSERT_EQ(KVR_CreateImage(3, "rigid", 150, 100, 300, 120, 100), 0);
  const kvt::XWindowId w = shown("rigid(100%)");
  const kvt::Rect outer = x.outer_rect(w);
  drag(outer.x + outer.width - 1, outer.y + outer.height - 1, 60, 40, false);
  drag(outer.x, outer.y + outer.height / 2, -50, 0, false);
  pump();
  EXPECT_EQ(x.client_rect(w).width, 300);
  EXPECT_EQ(x.client_rect(w).height, 120);
  EXPECT_EQ(kvr_images[3].win_width, 300);
}

TEST_F(ImageWindowUnderWindowManager, ACtrlDragOfTheTitleBarSnapsToTheScreenEdge) {
  ASSERT_EQ(KVR_CreateImage(4, "snapping", 300, 300, 300, 120, 100), 0);
  const kvt::XWindowId w = shown("snapping(100%)");
  const auto drag_title_to = [&](int left, bool ctrl) {
    const kvt::Rect outer = x.outer_rect(w);
    const kvt::Rect client = x.client_rect(w);
    drag(outer.x + outer.width / 2, outer.y + (client.y - outer.y) / 2, left - outer.x, -100, ctrl);
  };
  drag_title_to(5, false);
  EXPECT_TRUE(kvt::wait_until([&] {
    pump();
    return x.outer_rect(w).x == 5;
  }));
  drag_title_to(6, true);
  EXPECT_TRUE(kvt::wait_until([&] {
    pump();
    return x.outer_rect(w).x == 0;
  }));
  x.key_up(XK_Control_L);
}

TEST_F(ImageWindowUnderWindowManager, ARebuildRightAfterMovesAndZoomsGivesTheServersFramedTable) {
  ExpectRebuildsToMatchTheServer(x, [&](const std::string& caption) { return shown(caption); });
}

}  // namespace

TEST_F(ImageWindowUnderWindowManager, SetForegroundActivatesTheSlotsWindow) {
  ASSERT_EQ(KVR_CreateImage(5, "behind", 100, 100, 300, 120, 100), 0);
  const kvt::XWindowId behind = shown("behind(100%)");
  ASSERT_EQ(KVR_CreateImage(6, "front", 150, 120, 300, 120, 100), 0);
  const kvt::XWindowId front = shown("front(100%)");
  EXPECT_TRUE(kvt::wait_until([&] {
    pump();
    return active_window() == front;
  }));
  EXPECT_EQ(KVR_SetForeground(5), 0);
  EXPECT_TRUE(kvt::wait_until([&] {
    pump();
    return active_window() == behind;
  }));
  // A free slot and the main window's number (there is no main window here) change nothing.
  EXPECT_EQ(KVR_SetForeground(7), 0);
  EXPECT_EQ(KVR_SetForeground(KVRMAINWINDOW), 0);
  pump();
  EXPECT_EQ(active_window(), behind);
}
