// The input box under a real window manager (openbox): the operator's edge drags, run
// by the window manager as a grip would (_NET_WM_MOVERESIZE), change the label column
// when the left edge moves and the edit column otherwise; the height never changes.
#include <gtest/gtest.h>

#include "platform/window.h"
#include "text_test_support.h"

#include <X11/Xlib.h>

namespace {

using kvt::TextTest;

// _NET_WM_MOVERESIZE directions.
constexpr long size_bottom_right = 4, size_bottom_left = 6, size_left = 7, size_right = 3;

class InputBoxEdges : public TextTest {
 protected:
  // Presses the button at the grip, has the window manager size from there, drags by
  // (dx, dy) and releases, pumping all along.
  void drag_edge(kvt::XWindowId w, long direction, int grip_x, int grip_y, int dx, int dy) {
    x.move_pointer(grip_x, grip_y);
    x.press_button(1);
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(x.display(), "_NET_WM_MOVERESIZE", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = grip_x;
    e.xclient.data.l[1] = grip_y;
    e.xclient.data.l[2] = direction;
    e.xclient.data.l[3] = 1;  // the left button
    e.xclient.data.l[4] = 1;  // from an application
    XSendEvent(x.display(), x.root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &e);
    x.sync();
    pump_until([] { return false; }, std::chrono::milliseconds(50));
    constexpr int steps = 4;
    for (int i = 1; i <= steps; ++i) {
      x.move_pointer(grip_x + dx * i / steps, grip_y + dy * i / steps);
      pump_until([] { return false; }, std::chrono::milliseconds(20));
    }
    x.release_button(1);
    x.sync();
  }
};

TEST_F(InputBoxEdges, TheLeftEdgeSizesTheLabelsAnyOtherTheFieldsAndTheHeightStays) {
  struct Case {
    const char* what;
    long direction;
    int dx, dy;
    int label_width, edit_width;
  };
  const Case cases[] = {
      {"left edge outwards", size_left, -40, 0, 120, 70},
      {"right edge outwards", size_right, 30, 0, 80, 100},
      {"right edge inwards", size_right, -20, 0, 80, 50},
      {"bottom-right corner", size_bottom_right, 20, 60, 80, 90},
      {"bottom-left corner", size_bottom_left, -24, 60, 104, 70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kvr_input_box.label_width = 80;
    kvr_input_box.edit_width = 70;
    KVR_OpenInputBox(300, 200, 3);
    kvt::XWindowId w = 0;
    ASSERT_TRUE(pump_until([&] {
      w = x.find_window("InputBox");
      return w != 0 && x.is_mapped(w) && x.outer_rect(w).y < x.client_rect(w).y;
    }));
    pump_pending();
    const platform::Rect outer = platform::outer_rect(kvr_input_box.window);
    const bool left = c.direction == size_left || c.direction == size_bottom_left;
    const bool bottom = c.direction == size_bottom_right || c.direction == size_bottom_left;
    // Just outside the frame, on the root: a press on our own windows would hold the
    // pointer for us and the window manager could not take it.
    const int grip_x = left ? outer.left - 1 : outer.right;
    const int grip_y = bottom ? outer.bottom : (outer.top + outer.bottom) / 2;
    drag_edge(w, c.direction, grip_x, grip_y, c.dx, c.dy);
    EXPECT_TRUE(pump_until([&] {
      return kvr_input_box.label_width == c.label_width && kvr_input_box.edit_width == c.edit_width;
    })) << kvr_input_box.label_width << " x " << kvr_input_box.edit_width;
    pump_pending();
    const kvt::Rect client = x.client_rect(w);
    EXPECT_EQ(client.width, c.label_width + c.edit_width + 12);
    EXPECT_EQ(client.height, 28 * 3 + 2);
    const platform::Rect edit = platform::client_rect_on_screen(kvr_input_box.item[2].edit);
    EXPECT_EQ(edit.left - client.x, c.label_width + 8);
    EXPECT_EQ(edit.width(), c.edit_width);
    EXPECT_EQ(platform::client_size(kvr_input_box.item[2].label).width, c.label_width);
    KVR_DestroyInputBox();
    pump_pending();
  }
}

}  // namespace
