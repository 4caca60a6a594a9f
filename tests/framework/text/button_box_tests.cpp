// The button box on a private X server: the grid and its labels read back, the limits
// of a grid, clicks and digit keys counted and reset by reading, keys handed on to the
// main window, Ctrl+Q, the dialog keys counting nothing, the resize rule and
// KVR_ResizeButtonBox, multi-line labels, rename by double click and from the menu, and
// Destroy from the Shift+right click that stands for the frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "find_text.h"
#include "framework/runtime/main_window.h"
#include "platform/controls.h"
#include "platform/keys.h"
#include "text_test_support.h"

#include <X11/keysym.h>

namespace {

using kvt::TextTest;
using kvt::XDriver;

class ButtonBox : public TextTest {
 protected:
  // Opens the box and waits until the server shows it.
  kvt::XWindowId open(int nx, int ny) {
    KVR_OpenButtonBox(20, 40, nx, ny);
    const kvt::XWindowId w = x.wait_for_window("ButtonBox");
    EXPECT_NE(w, 0u);
    pump_pending();
    return w;
  }
  // The middle of button k on the screen.
  static std::pair<int, int> centre(int k) {
    const platform::Rect r = platform::client_rect_on_screen(kvr_button_box.button[k].window);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  static platform::Rect in_box(int k) {
    const platform::Rect b = platform::client_rect_on_screen(kvr_button_box.button[k].window);
    const platform::Rect box = platform::client_rect_on_screen(kvr_button_box.window);
    return {b.left - box.left, b.top - box.top, b.right - box.left, b.bottom - box.top};
  }
  // Key strokes typed while the box has the focus, pumped until they have arrived.
  void press_keys(const std::vector<unsigned long>& keysyms, std::initializer_list<unsigned long> modifiers = {}) {
    platform::bring_to_foreground(kvr_button_box.window);
    ASSERT_TRUE(pump_until([] { return platform::focused_window() == kvr_button_box.window; }));
    for (unsigned long k : keysyms) x.key_stroke(k, modifiers);
    x.sync();
    pump_pending();
  }
  static std::string label(int k) { return platform::title(kvr_button_box.button[k].window); }
};

TEST_F(ButtonBox, ElevenByFiveButtonsLabelledZeroToFiftyFour) {
  const kvt::XWindowId w = open(11, 5);
  EXPECT_EQ(x.client_rect(w).width, 1126);
  EXPECT_EQ(x.client_rect(w).height, 154);
  EXPECT_EQ(kvr_button_box.count, 55);
  for (int k = 0; k < 55; ++k) {
    EXPECT_EQ(label(k), std::to_string(k));
    EXPECT_EQ(platform::control_id(kvr_button_box.button[k].window), 3000 + k);
  }
  EXPECT_EQ(in_box(0), (platform::Rect{4, 4, 102, 30}));
  EXPECT_EQ(in_box(54), (platform::Rect{1024, 124, 1122, 150}));
  const kvt::Picture picture = x.grab(w);
  const auto spot = kvt::find_ui_text(picture, "54", platform::colour_window_text, platform::colour_button_face);
  ASSERT_TRUE(spot);
  EXPECT_TRUE(in_box(54).contains(spot->x, spot->y)) << spot->x << "," << spot->y;
}

TEST_F(ButtonBox, GridsOfOneToTwoHundredFiftySixButtonsOpen) {
  struct Case {
    int nx, ny;
    bool opens;
  };
  const Case cases[] = {{16, 16, true}, {1, 256, true}, {1, 1, true},   {16, 17, false},       {257, 1, false},
                        {0, 5, false},  {5, 0, false},  {-1, -1, false}, {65536, 65536, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.nx) + " x " + std::to_string(c.ny));
    KVR_OpenButtonBox(0, 0, c.nx, c.ny);
    EXPECT_EQ(kvr_button_box.window != nullptr, c.opens);
    if (c.opens) {
      EXPECT_EQ(kvr_button_box.count, c.nx * c.ny);
    }
    KVR_DestroyButtonBox();
  }
  pump_pending();
  EXPECT_EQ(x.find_window("ButtonBox"), 0u);
}

TEST_F(ButtonBox, ClicksAreCountedAndReadingResetsTheCount) {
  open(11, 5);
  const auto [bx, by] = centre(7);
  x.click(bx, by);
  x.click(bx, by);
  ASSERT_TRUE(pump_until([] { return kvr_button_box.button[7].presses == 2; }));
  // The box took the focus back from the button.
  EXPECT_EQ(platform::focused_window(), kvr_button_box.window);
  EXPECT_EQ(KVR_GetButtonBoxCount(7), 2);
  EXPECT_EQ(KVR_GetButtonBoxCount(7), 0);
  EXPECT_EQ(KVR_GetButtonBoxCount(6), 0);
}

TEST_F(ButtonBox, DigitsOfTheMainKeyboardAndOfTheKeypadPressButtonsZeroToNine) {
  open(11, 5);
  struct Case {
    const char* what;
    std::vector<unsigned long> keys;
    int button;
  };
  // Keypad digits need Num Lock: the key of keypad 3 is KP_Next without it.
  const Case cases[] = {
      {"main 3", {XK_3}, 3},
      {"keypad 3", {XK_Num_Lock, XK_KP_Next, XK_Num_Lock}, 3},
      {"main 0", {XK_0}, 0},
      {"keypad 9", {XK_Num_Lock, XK_KP_Prior, XK_Num_Lock}, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    press_keys(c.keys);
    EXPECT_EQ(KVR_GetButtonBoxCount(c.button), 1);
    for (int k = 0; k < 55; ++k) EXPECT_EQ(KVR_GetButtonBoxCount(k), 0) << k;
  }
}

TEST_F(ButtonBox, KeysThatCountNothing) {
  open(2, 2);  // buttons 0 to 3: the digit 5 has no button
  press_keys({XK_5, XK_Return, XK_Escape, XK_a});
  press_keys({XK_1}, {XK_Control_L});
  for (int k = 0; k < 4; ++k) EXPECT_EQ(KVR_GetButtonBoxCount(k), 0) << k;
  EXPECT_EQ(platform::focused_window(), kvr_button_box.window);
  EXPECT_NE(kvr_button_box.window, nullptr);
}

TEST_F(ButtonBox, StopStartAndExitKeysReachTheMainWindow) {
  // A window of our own stands for the main window and records its keys.
  static std::vector<int> keys_seen;
  keys_seen.clear();
  if (!platform::is_class_registered("test.main"))
    platform::register_class({.name = "test.main", .procedure = [](platform::WindowId w, platform::Message& m) {
                                if (m.type == platform::MessageType::key_down) keys_seen.push_back(m.key);
                                return platform::default_window_proc(w, m);
                              }});
  kvr_main_window = platform::create_window(
      {.class_name = "test.main", .title = "main", .x = 600, .y = 600, .client_width = 100, .client_height = 50});
  open(2, 2);
  press_keys({XK_c, XK_s, XK_x, XK_q, XK_2});
  EXPECT_EQ(keys_seen, (std::vector<int>{'C', 'S', 'X'}));
  EXPECT_EQ(KVR_GetButtonBoxCount(2), 1);
  KVR_DestroyButtonBox();
  platform::destroy_window(kvr_main_window);
  kvr_main_window = nullptr;
}

TEST_F(ButtonBox, CtrlQClosesTheBox) {
  open(3, 1);
  press_keys({XK_q}, {XK_Control_L});
  EXPECT_TRUE(pump_until([] { return kvr_button_box.window == nullptr; }));
  EXPECT_EQ(kvr_button_box_dialog, nullptr);
  EXPECT_EQ(KVR_GetButtonBoxCount(0), 0);
}

TEST_F(ButtonBox, ResizingSharesTheClientAreaOutAmongTheButtons) {
  const kvt::XWindowId w = open(11, 5);
  platform::resize_client(kvr_button_box.window, 600, 300);
  pump_pending();
  EXPECT_EQ(kvr_button_box.button_width, (600 - 48) / 11);
  EXPECT_EQ(kvr_button_box.button_height, (300 - 24) / 5);
  EXPECT_EQ(in_box(12), (platform::Rect{58, 63, 108, 118}));
  // What the window-information report writes reproduces a layout.
  KVR_ResizeButtonBox(1126, 154);
  pump_pending();
  EXPECT_EQ(x.client_rect(w).width, 1126);
  EXPECT_EQ(x.client_rect(w).height, 154);
  EXPECT_EQ(in_box(54), (platform::Rect{1024, 124, 1122, 150}));
  // A box too small for its buttons gives them no size at all.
  KVR_ResizeButtonBox(20, 20);
  pump_pending();
  EXPECT_EQ(kvr_button_box.button_width, 0);
  EXPECT_EQ(kvr_button_box.button_height, 0);
}

TEST_F(ButtonBox, CountsOfAClosedBoxOrOfAMissingButtonAreZero) {
  open(2, 2);
  const auto [bx, by] = centre(3);
  x.click(bx, by);
  ASSERT_TRUE(pump_until([] { return kvr_button_box.button[3].presses == 1; }));
  EXPECT_EQ(KVR_GetButtonBoxCount(4), 0);
  EXPECT_EQ(KVR_GetButtonBoxCount(-1), 0);
  KVR_DestroyButtonBox();
  EXPECT_EQ(KVR_GetButtonBoxCount(3), 0);
  KVR_SetButtonBoxTitle(0, "closed");  // harmless
  // A new box starts from nothing.
  open(2, 2);
  EXPECT_EQ(KVR_GetButtonBoxCount(3), 0);
}

TEST_F(ButtonBox, ALineFeedStartsASecondLineOnTheButton) {
  const kvt::XWindowId w = open(2, 1);
  KVR_ResizeButtonBox(208, 60);  // buttons tall enough for two lines
  KVR_SetButtonBoxTitle(0, "swap\nLR");
  pump_pending();
  const kvt::Picture picture = x.grab(w);
  const auto top = kvt::find_ui_text(picture, "swap", platform::colour_window_text, platform::colour_button_face);
  const auto bottom = kvt::find_ui_text(picture, "LR", platform::colour_window_text, platform::colour_button_face);
  ASSERT_TRUE(top && bottom);
  EXPECT_GT(bottom->y, top->y);
  EXPECT_TRUE(in_box(0).contains(top->x, top->y));
  EXPECT_TRUE(in_box(0).contains(bottom->x, bottom->y));
}

using ButtonBoxMouse = ButtonBox;

TEST_F(ButtonBoxMouse, ADoubleClickBetweenButtonsRenamesTheNearestOne) {
  open(11, 5);
  const platform::Rect box = platform::client_rect_on_screen(kvr_button_box.window);
  // In the gap right of button 12 (row 1, column 1): column 105 / 102 = 1.
  const int gx = box.left + 104, gy = box.top + 45;
  act(
      [gx, gy](XDriver& d) {
        d.double_click(gx, gy);
        kvt::answer_prompt(d, "12 '12' ->", "ConfigLR");
      },
      [] { return label(12) == "ConfigLR"; });
}

TEST_F(ButtonBoxMouse, TheRightButtonMenuRenamesAndAnEmptyAnswerKeepsTheLabel) {
  open(11, 5);
  const platform::Rect box = platform::client_rect_on_screen(kvr_button_box.window);
  const int gx = box.left + 2, gy = box.top + 2;  // the corner gap: button 0
  act(
      [gx, gy](XDriver& d) {
        d.click(gx, gy, 3);
        kvt::click_menu_item(d, "Rename");
        kvt::answer_prompt(d, "0 '0' ->", "");
      },
      [] { return true; });
  EXPECT_EQ(label(0), "0");
}

TEST_F(ButtonBoxMouse, AShiftRightClickOnAButtonOffersDestroy) {
  open(11, 5);
  const auto [bx, by] = centre(20);
  act(
      [bx, by](XDriver& d) { kvt::choose_from_frame_menu(d, bx, by, "Ctrl+Q"); },
      [] { return kvr_button_box.window == nullptr; });
  pump_pending();
  EXPECT_EQ(x.find_window("ButtonBox"), 0u);
}

TEST_F(ButtonBoxMouse, TheCloseBoxDestroysTheBox) {
  const kvt::XWindowId w = open(2, 2);
  x.request_close(w);
  EXPECT_TRUE(pump_until([] { return kvr_button_box.window == nullptr; }));
}

}  // namespace
