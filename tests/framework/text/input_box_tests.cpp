// The input box on a private X server: rows and client sizes read back, the layout of
// labels and fields, values that count only once confirmed (Enter, focus loss), the
// setters' texts, getters of missing rows and of a closed box, KVR_ResizeInputBox, and
// the mouse: rename by double click and from the right-button menu, Destroy from the
// Shift+right click that stands for the frame, and the close box.
#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <functional>
#include <string>
#include <thread>

#include "find_text.h"
#include "platform/controls.h"
#include "text_test_support.h"

#include <X11/keysym.h>

namespace {

using kvt::TextTest;
using kvt::XDriver;

class InputBox : public TextTest {
 protected:
  // Opens the box and waits until it is on the screen with its first field focused.
  kvt::XWindowId open(int x_, int y_, int items) {
    KVR_OpenInputBox(x_, y_, items);
    const kvt::XWindowId w = x.wait_for_window("InputBox");
    EXPECT_NE(w, 0u);
    EXPECT_TRUE(pump_until([] { return platform::focused_window() == kvr_input_box.item[0].edit; }));
    return w;
  }
  // A control's rectangle in the box's client coordinates.
  static platform::Rect in_box(platform::WindowId control) {
    const platform::Rect c = platform::client_rect_on_screen(control);
    const platform::Rect box = platform::client_rect_on_screen(kvr_input_box.window);
    return {c.left - box.left, c.top - box.top, c.right - box.left, c.bottom - box.top};
  }
  // Clicks into field i, takes `erase` characters off its end and types the text, until
  // the field shows `shown`.
  void edit_field(int i, int erase, const char* text, const std::string& shown) {
    const auto [fx, fy] = on(kvr_input_box.item[i].edit);
    x.click(fx, fy);
    // Keys go to the field focused when they are read: let the click land first.
    ASSERT_TRUE(pump_until([i] { return platform::focused_window() == kvr_input_box.item[i].edit; }));
    x.key_stroke(XK_End);
    for (int k = 0; k < erase; ++k) x.key_stroke(XK_BackSpace);
    x.type_text(text);
    ASSERT_TRUE(pump_until([&] { return field(i) == shown; }));
  }
  static std::string label(int i) { return platform::title(kvr_input_box.item[i].label); }
  static std::string field(int i) { return platform::title(kvr_input_box.item[i].edit); }
  // Screen point inside a control.
  static std::pair<int, int> on(platform::WindowId control, int dx = 10, int dy = 12) {
    const platform::Rect r = platform::client_rect_on_screen(control);
    return {r.left + dx, r.top + dy};
  }
};

TEST_F(InputBox, ItemCountsAreClampedAndTheClientAreaFollowsTheRows) {
  struct Case {
    int items, rows, width, height;
  };
  const Case cases[] = {{0, 1, 162, 30}, {-4, 1, 162, 30}, {5, 5, 162, 142}, {30, 30, 162, 842}, {31, 30, 162, 842}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.items);
    const kvt::XWindowId w = open(0, 0, c.items);
    EXPECT_EQ(kvr_input_box.items, c.rows);
    EXPECT_EQ(x.client_rect(w).width, c.width);
    EXPECT_EQ(x.client_rect(w).height, c.height);
    KVR_DestroyInputBox();
    pump_pending();
  }
  EXPECT_EQ(x.find_window("InputBox"), 0u);
  // Negative places are places too, not the default position.
  const kvt::XWindowId w = open(-3, -2, 1);
  EXPECT_EQ(x.outer_rect(w).x, -3);
  EXPECT_EQ(x.outer_rect(w).y, -2);
}

TEST_F(InputBox, RowsOfLabelsAndFieldsStartWithItemNumbersAndZero) {
  const kvt::XWindowId w = open(20, 40, 5);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(in_box(kvr_input_box.item[i].label), (platform::Rect{4, 28 * i + 7, 84, 28 * i + 31}));
    EXPECT_EQ(in_box(kvr_input_box.item[i].edit), (platform::Rect{88, 28 * i + 4, 158, 28 * i + 28}));
    EXPECT_EQ(label(i), "Item " + std::to_string(i));
    EXPECT_EQ(field(i), "0");
    EXPECT_EQ(KVR_GetInputBoxInt(i), 0);
  }
  pump_pending();
  const auto spot = kvt::find_ui_text(x.grab(w), "Item 3", platform::colour_window_text, platform::colour_button_face);
  ASSERT_TRUE(spot);
  EXPECT_EQ(spot->x, 4);
  EXPECT_EQ(spot->y, 28 * 3 + 7);
}

TEST_F(InputBox, ATypedValueCountsOnlyOnceItsFieldIsConfirmed) {
  struct Case {
    const char* what;
    unsigned long key;  // confirms the field
  };
  for (const Case& c : {Case{"Enter", XK_Return}, Case{"focus moved on by Tab", XK_Tab}}) {
    SCOPED_TRACE(c.what);
    open(100, 100, 5);
    KVR_SetInputBoxInt(0, 800);
    EXPECT_EQ(field(0), "800");
    EXPECT_EQ(KVR_GetInputBoxInt(0), 800);
    edit_field(0, 3, "640", "640");
    EXPECT_EQ(KVR_GetInputBoxInt(0), 800);
    x.key_stroke(c.key);
    EXPECT_TRUE(pump_until([] { return KVR_GetInputBoxInt(0) == 640; }));
    EXPECT_DOUBLE_EQ(KVR_GetInputBoxDouble(0), 640.0);
    KVR_DestroyInputBox();
    pump_pending();
  }
}

TEST_F(InputBox, TypedIntegersBeyondIntAreHeldAtItsEnds) {
  open(100, 100, 2);
  edit_field(0, 1, "99999999999", "99999999999");
  x.key_stroke(XK_Return);
  EXPECT_TRUE(pump_until([] { return KVR_GetInputBoxInt(0) == INT_MAX; })) << KVR_GetInputBoxInt(0);
  edit_field(1, 1, "-4294967295", "-4294967295");
  x.key_stroke(XK_Return);
  EXPECT_TRUE(pump_until([] { return KVR_GetInputBoxInt(1) == INT_MIN; })) << KVR_GetInputBoxInt(1);
}

TEST_F(InputBox, EnterConfirmsTheFieldFocusedLast) {
  open(100, 100, 3);
  edit_field(2, 0, "5", "05");
  x.key_stroke(XK_Return);
  EXPECT_TRUE(pump_until([] { return std::string(kvr_input_box.item[2].value) == "05"; }));
  EXPECT_EQ(KVR_GetInputBoxInt(2), 5);
}

TEST_F(InputBox, SettersWriteTheValueAndTheField) {
  open(100, 100, 5);
  struct Case {
    double value;
    const char* shown;
  };
  const Case cases[] = {{17.357, "17.357"}, {0.1, "0.1"},  {100.0, "100"},
                        {1.0 / 3, "0.3333333333"}, {-2.5e-7, "-2.5e-07"}, {1e20, "1e+20"}};
  for (const Case& c : cases) {
    KVR_SetInputBoxDouble(4, c.value);
    EXPECT_EQ(field(4), c.shown);
    EXPECT_STREQ(kvr_input_box.item[4].value, c.shown);
  }
  KVR_SetInputBoxDouble(4, 17.357);
  EXPECT_DOUBLE_EQ(KVR_GetInputBoxDouble(4), 17.357);
  EXPECT_EQ(KVR_GetInputBoxInt(4), 17);
  KVR_SetInputBoxInt(1, -42);
  EXPECT_EQ(field(1), "-42");
  KVR_SetInputBoxTitle(2, "Pic_num");
  EXPECT_EQ(label(2), "Pic_num");
}

TEST_F(InputBox, MissingRowsAndAClosedBoxGiveZero) {
  open(100, 100, 5);
  for (int i = 0; i < 5; ++i) KVR_SetInputBoxInt(i, 9);
  KVR_SetInputBoxInt(5, 9);  // no such row: nothing happens
  KVR_SetInputBoxTitle(-1, "none");
  for (int row : {5, -1, 30}) {
    EXPECT_EQ(KVR_GetInputBoxInt(row), 0) << row;
    EXPECT_EQ(KVR_GetInputBoxDouble(row), 0.0) << row;
  }
  KVR_DestroyInputBox();
  EXPECT_EQ(KVR_GetInputBoxInt(0), 0);
  EXPECT_EQ(KVR_GetInputBoxDouble(4), 0.0);
  KVR_SetInputBoxInt(0, 1);  // harmless
  EXPECT_EQ(kvr_input_box.items, 5);  // kept after closing
}

TEST_F(InputBox, ASecondOpenKeepsTheOpenBox) {
  open(100, 100, 3);
  KVR_SetInputBoxInt(1, 77);
  KVR_OpenInputBox(0, 0, 8);
  EXPECT_EQ(kvr_input_box.items, 3);
  EXPECT_EQ(KVR_GetInputBoxInt(1), 77);
}

TEST_F(InputBox, ResizeInputBoxReproducesALayout) {
  const kvt::XWindowId w = open(100, 100, 4);
  KVR_ResizeInputBox(120, 90);
  pump_pending();
  EXPECT_EQ(x.client_rect(w).width, 222);
  EXPECT_EQ(x.client_rect(w).height, 114);
  EXPECT_EQ(in_box(kvr_input_box.item[3].label), (platform::Rect{4, 91, 124, 115}));
  EXPECT_EQ(in_box(kvr_input_box.item[3].edit), (platform::Rect{128, 88, 218, 112}));
  // The same sum of widths, another split: no size change, a new layout all the same.
  KVR_ResizeInputBox(60, 150);
  pump_pending();
  EXPECT_EQ(x.client_rect(w).width, 222);
  EXPECT_EQ(in_box(kvr_input_box.item[0].edit), (platform::Rect{68, 4, 218, 28}));
  // Kept for the next box.
  KVR_DestroyInputBox();
  const kvt::XWindowId again = open(100, 100, 1);
  EXPECT_EQ(x.client_rect(again).width, 222);
}

TEST_F(InputBox, LeavingTheBoxConfirmsAndComingBackFocusesTheFieldFocusedLast) {
  open(300, 100, 3);
  ASSERT_EQ(KVR_OpenTextWindow(0, 20, 300, 200, 100), 0);  // takes the focus from the box
  edit_field(2, 0, "7", "07");
  const kvt::XWindowId text_window = x.wait_for_window(text_window_title(0));
  const kvt::Rect tw = x.client_rect(text_window);
  x.click(tw.x + 10, tw.y + 10);
  EXPECT_TRUE(pump_until([] { return KVR_GetInputBoxInt(2) == 7; }));
  // Back by a click on a label, which is the box's own: the last field has the focus.
  const auto [lx, ly] = on(kvr_input_box.item[0].label);
  x.click(lx, ly);
  EXPECT_TRUE(pump_until([] { return platform::focused_window() == kvr_input_box.item[2].edit; }));
}

// Destruction from another thread than the box's is refused by the platform: the message
// appears and the box counts as closed all the same.
TEST_F(InputBox, ARefusedDestructionIsReportedAndTheBoxCountsAsClosed) {
  struct Case {
    const char* what;
    std::function<void()> open_box;
    void (*destroy)();
    platform::WindowId* box;
    const char* text;
    const char* caption;
  };
  const Case cases[] = {
      {"input box", [] { KVR_OpenInputBox(100, 100, 2); }, KVR_DestroyInputBox, &kvr_input_box.window,
       "DestroyWindow[IB] Error", "KOVRAL Error!"},
      {"button box", [] { KVR_OpenButtonBox(100, 100, 2, 2); }, KVR_DestroyButtonBox, &kvr_button_box.window,
       "DestroyWindow[BB] error", "KOVRAL error!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.open_box();
    platform::WindowId box = *c.box;
    ASSERT_NE(box, nullptr);
    std::atomic<bool> returned{false};
    std::thread other([&] {
      c.destroy();
      returned = true;
    });
    const kvt::XWindowId message = x.wait_for_window(c.caption);
    ASSERT_NE(message, 0u);
    EXPECT_TRUE(kvt::wait_until([&] {
      return kvt::find_ui_text(x.grab(message), c.text, platform::colour_window_text, platform::colour_button_face)
          .has_value();
    }));
    x.request_close(message);
    EXPECT_TRUE(kvt::wait_until([&] { return returned.load(); }));
    other.join();
    EXPECT_EQ(*c.box, nullptr);
    EXPECT_TRUE(platform::is_window(box));
    platform::destroy_window(box);  // what the other thread could not do
    pump_pending();
  }
}

using InputBoxMouse = InputBox;

TEST_F(InputBoxMouse, ADoubleClickOnALabelRenamesItsRow) {
  open(300, 100, 5);
  const auto [lx, ly] = on(kvr_input_box.item[2].label);
  act(
      [lx, ly](XDriver& d) {
        d.double_click(lx, ly);
        kvt::answer_prompt(d, "2 'Item 2' ->", "Pitch");
      },
      [] { return label(2) == "Pitch"; });
  EXPECT_EQ(kvr_current_text_window.load(), 0);

  // An empty answer leaves the label as it was.
  const auto [mx, my] = on(kvr_input_box.item[1].label);
  act(
      [mx, my](XDriver& d) {
        d.double_click(mx, my);
        kvt::answer_prompt(d, "1 'Item 1' ->", "");
      },
      [] { return true; });
  EXPECT_EQ(label(1), "Item 1");
}

TEST_F(InputBoxMouse, TheRightButtonMenuRenamesTheRowUnderTheMouse) {
  open(300, 100, 5);
  const auto [lx, ly] = on(kvr_input_box.item[3].label);
  act(
      [lx, ly](XDriver& d) {
        d.click(lx, ly, 3);
        kvt::click_menu_item(d, "Rename");
        kvt::answer_prompt(d, "3 'Item 3' ->", "View_num");
      },
      [] { return label(3) == "View_num"; });
}

TEST_F(InputBoxMouse, AShiftRightClickAnywhereOffersDestroy) {
  open(300, 100, 5);
  // On an edit field, which keeps its other clicks to itself.
  const auto [fx, fy] = on(kvr_input_box.item[1].edit);
  act(
      [fx, fy](XDriver& d) { kvt::choose_from_frame_menu(d, fx, fy, "Destroy"); },
      [] { return kvr_input_box.window == nullptr; });
  EXPECT_EQ(kvr_input_box_dialog, nullptr);
  pump_pending();
  EXPECT_EQ(x.find_window("InputBox"), 0u);
}

TEST_F(InputBoxMouse, TheCloseBoxDestroysTheBox) {
  const kvt::XWindowId w = open(300, 100, 2);
  x.request_close(w);
  EXPECT_TRUE(pump_until([] { return kvr_input_box.window == nullptr; }));
  EXPECT_EQ(KVR_GetInputBoxInt(0), 0);
}

}  // namespace
