// Pop-up menus and the menu bar on a real X server, driven by a user on a helper thread
// through XTest while the menu's own loop runs here: choosing, greyed items, sub-menus,
// keys, closing without a command, flipping at the screen edge, quit, the menu bar.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "control_test_support.h"
#include "platform/menu.h"
#include "platform/metrics.h"

using namespace platform;
using kvt::received;

namespace {

// Every command id is nonzero, because the tests read a tracking result of 0 as "nothing chosen".
// The 200s belong to the sub-menu.
constexpr int first = 101, second = 102, third = 103, deep = 201, deeper = 202;

// Destroys the menu when its scope ends, also when a failed ASSERT leaves the test early.
struct MenuDeleter {
  void operator()(MenuRecord* m) const { destroy_menu(m); }
};
using Menu = std::unique_ptr<MenuRecord, MenuDeleter>;

// The rows are First, Second, a separator, Third and More; the key test counts its steps through
// them. Only the state of Second can vary. The sub-menu gets no Menu of its own: after
// insert_submenu nothing here destroys it separately.
Menu sample_menu(int second_state = menu_enabled) {
  Menu menu(create_menu());
  insert_menu_item(menu.get(), 0, menu_enabled, first, "First");
  insert_menu_item(menu.get(), 1, second_state, second, "Second\tCtrl+S");
  insert_menu_separator(menu.get(), 2);
  // The ampersand marks T as the mnemonic, which lets the plain t key choose this item. Tests look
  // the label up as "Third", without the ampersand.
  insert_menu_item(menu.get(), 3, menu_enabled, third, "&Third");
  MenuId more = create_menu();
  insert_menu_item(more, 0, menu_enabled, deep, "Deep");
  insert_menu_item(more, 1, menu_enabled, deeper, "Deeper");
  insert_submenu(menu.get(), more, 4, "More");
  return menu;
}

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The record of received messages is shared by the tests, so what an earlier one left there
    // must go first.
    received().clear();
    owner = kvt::make_dialog("menu-owner", 40, 40, 300, 200);
    kvt::pump_pending();
  }
  void TearDown() override { destroy_window(owner); }

  // Tracks the menu at (x, y) while the user acts; returns the chosen command.
  int track(MenuId menu, int x, int y, std::function<void(kvt::XDriver&)> actions) {
    // The helper has to start first, since track_popup_menu runs its own loop and does not return
    // until the menu closes.
    kvt::User user(owner, std::move(actions));
    int chosen = track_popup_menu(menu, x, y, owner);
    EXPECT_TRUE(user.finish()) << "the menu did not close";
    return chosen;
  }

  // Commands that reached the owner once everything waiting was dispatched.
  std::vector<int> commands_received() {
    // A choice posts its command instead of delivering it at once, so without this pump the list
    // could still be empty right after tracking returns.
    kvt::pump_pending();
    std::vector<int> out;
    for (const kvt::Seen& r : received().commands()) out.push_back(r.command);
    return out;
  }

  WindowId owner = nullptr;
};

// A failed ASSERT returns from this function only; the caller's next line still runs.
void click_label(kvt::XDriver& d, std::string_view text, int button = 1) {
  auto spot = kvt::wait_for_label(d, text);
  ASSERT_TRUE(spot) << text;
  auto [x, y] = kvt::on_label(*spot);
  d.click(x, y, button);
}

TEST_F(MenuTest, ChoosingAnItemWithEitherButtonPostsItsCommand) {
  // Buttons 1 and 3 are left and right. Each pass clears the record and builds a new menu, so a
  // command from the first pass cannot satisfy the second.
  for (int button : {1, 3}) {
    received().clear();
    Menu menu = sample_menu();
    int chosen = track(menu.get(), 200, 150, [&](kvt::XDriver& d) { click_label(d, "Second", button); });
    EXPECT_EQ(chosen, second) << "button " << button;
    EXPECT_EQ(commands_received(), std::vector<int>{second}) << "button " << button;
  }
}

// The owner's right-button menu: opened by the press, chosen by dragging to an item and
// releasing there, as a desktop's context menus allow.
intptr_t opens_menu_on_right_press(WindowId w, Message& m) {
  if (m.type == MessageType::button_down && m.button == 3) {
    Menu menu = sample_menu();
    // The message holds client coordinates and tracking takes screen ones, so the client corner is
    // added: with that corner at (500, 100), a press at (50, 50) opens the menu at (550, 150).
    Rect client = client_rect_on_screen(w);
    track_popup_menu(menu.get(), client.left + m.x, client.top + m.y, w);
    return 0;
  }
  return kvt::dialog_proc(w, m);
}

TEST_F(MenuTest, APressOpensTheMenuAndAReleaseOnAnItemChoosesIt) {
  // The guard lets the test run again in the same process, as with --gtest_repeat, without
  // registering the name twice.
  if (!is_class_registered("test.right_menu"))
    register_class({.name = "test.right_menu", .procedure = opens_menu_on_right_press,
                    .background = colour_button_face});
  WindowId w = kvt::make_window("right-menu", 500, 100, 200, 150, {}, nullptr, "test.right_menu");
  kvt::pump_pending();
  Rect client = client_rect_on_screen(w);
  kvt::User user(w, [client](kvt::XDriver& d) {
    d.move_pointer(client.left + 50, client.top + 50);
    // The button stays down until the pointer is on the item, so a single press and release both
    // opens the menu and chooses from it.
    d.press_button(3);
    auto spot = kvt::wait_for_label(d, "Second");
    ASSERT_TRUE(spot);
    auto [x, y] = kvt::on_label(*spot);
    d.move_pointer(x, y);
    d.release_button(3);
  });
  // Dispatching the press enters the menu's loop inside the window procedure; this pump goes on
  // only after the release has closed the menu, and then delivers the posted command.
  EXPECT_TRUE(kvt::pump_until([] { return !received().commands().empty(); }));
  EXPECT_TRUE(user.finish());
  EXPECT_EQ(commands_received(), std::vector<int>{second});
  destroy_window(w);
}

TEST_F(MenuTest, AGreyedItemCannotBeChosen) {
  Menu menu = sample_menu(menu_greyed);
  int chosen = track(menu.get(), 200, 150, [](kvt::XDriver& d) {
    auto above = kvt::wait_for_label(d, "First");
    auto below = kvt::wait_for_label(d, "Third");
    ASSERT_TRUE(above && below);
    // The greyed item lies between its neighbours; clicking it leaves the menu open,
    // so the Esc after it is what closes the menu.
    d.click(above->x + 4, (above->y + below->y) / 2 + 4);
    d.key_stroke(XK_Escape);
  });
  // Had the click chosen the greyed item, the result would be 102 instead of 0.
  EXPECT_EQ(chosen, 0);
  EXPECT_TRUE(commands_received().empty());
}

TEST_F(MenuTest, ASubMenuOpensAndItsItemIsChosen) {
  Menu menu = sample_menu();
  int chosen = track(menu.get(), 200, 150, [](kvt::XDriver& d) {
    auto more = kvt::wait_for_label(d, "More");
    ASSERT_TRUE(more);
    auto [x, y] = kvt::on_label(*more);
    // Resting the pointer on More is enough to open the sub-menu. The next line waits for "Deeper"
    // to appear, so no fixed delay is needed.
    d.move_pointer(x, y);
    click_label(d, "Deeper");
  });
  EXPECT_EQ(chosen, deeper);
  EXPECT_EQ(commands_received(), std::vector<int>{deeper});
}

TEST_F(MenuTest, KeysMoveChooseAndOpen) {
  struct Case {
    const char* what;
    std::vector<unsigned long> keys;
    int chosen;
  };
  // Nothing is highlighted at first: Down goes to First, Up wraps to More. Right opens the
  // sub-menu with Deep highlighted, so one Down reaches Deeper. Left returns to More, and Up from
  // there skips nothing but lands on Third.
  const Case cases[] = {
      {"down twice, Enter", {XK_Down, XK_Down, XK_Return}, second},
      {"up wraps to the sub-menu, right opens it", {XK_Up, XK_Right, XK_Down, XK_Return}, deeper},
      {"left closes the sub-menu again", {XK_Up, XK_Right, XK_Left, XK_Up, XK_Return}, third},
      {"mnemonic letter", {XK_t}, third},
      {"Esc in a sub-menu closes only it", {XK_Up, XK_Right, XK_Escape, XK_Escape}, 0},
  };
  for (const Case& c : cases) {
    received().clear();
    Menu menu = sample_menu();
    int chosen = track(menu.get(), 200, 150, [&](kvt::XDriver& d) {
      // Keys sent before the menu is up would not reach it, so the first label is awaited.
      ASSERT_TRUE(kvt::wait_for_label(d, "First"));
      for (unsigned long key : c.keys) d.key_stroke(key);
    });
    EXPECT_EQ(chosen, c.chosen) << c.what;
    EXPECT_EQ(commands_received().size(), c.chosen ? 1u : 0u) << c.what;
  }
}

TEST_F(MenuTest, EscAndAClickOutsideCloseTheMenuWithNoCommand) {
  // The point (900, 800) is far from a menu opened at (200, 150) and also outside the owner
  // window.
  const std::function<void(kvt::XDriver&)> closers[] = {
      [](kvt::XDriver& d) { d.key_stroke(XK_Escape); },
      [](kvt::XDriver& d) { d.click(900, 800); },
  };
  for (const auto& close : closers) {
    received().clear();
    Menu menu = sample_menu();
    int chosen = track(menu.get(), 200, 150, [&](kvt::XDriver& d) {
      ASSERT_TRUE(kvt::wait_for_label(d, "First"));
      close(d);
    });
    EXPECT_EQ(chosen, 0);
    EXPECT_TRUE(commands_received().empty());
    kvt::XDriver d;
    EXPECT_FALSE(kvt::label_on_screen(d, "First"));
  }
}

TEST_F(MenuTest, AMenuAtTheScreenCornerFlipsToStayOnScreen) {
  const Metrics& m = metrics();
  Menu menu = sample_menu();
  // The menu opens 3 pixels from the right and bottom edges. Opened the usual way, its labels
  // would lie right of and below that point; finding First left of and above it shows that both
  // directions flipped.
  int chosen = track(menu.get(), m.screen_width - 3, m.screen_height - 3, [&](kvt::XDriver& d) {
    auto spot = kvt::wait_for_label(d, "First");
    ASSERT_TRUE(spot);
    EXPECT_LT(spot->x, m.screen_width - 3);
    EXPECT_LT(spot->y, m.screen_height - 3);
    d.key_stroke(XK_Escape);
  });
  EXPECT_EQ(chosen, 0);
}

TEST_F(MenuTest, CheckedItemsShowAMark) {
  Menu menu(create_menu());
  insert_menu_item(menu.get(), 0, menu_enabled, first, "Plain");
  insert_menu_item(menu.get(), 1, menu_checked, second, "Ticked");
  track(menu.get(), 200, 150, [](kvt::XDriver& d) {
    auto plain = kvt::wait_for_label(d, "Plain");
    auto ticked = kvt::wait_for_label(d, "Ticked");
    ASSERT_TRUE(plain && ticked);
    kvt::Picture screen = d.grab_screen();
    // Counts text-coloured pixels in a box 16 wide and 14 high beside the label. For a label at x
    // 240 it covers columns 222 to 237; the two columns left out keep the first letter from being
    // counted.
    auto dark_left_of = [&](const kvt::TextSpot& s) {
      int dark = 0;
      for (int y = s.y; y < s.y + 14; ++y)
        for (int x = s.x - 18; x < s.x - 2; ++x)
          if (screen.at(x, y) == colour_window_text) ++dark;
      return dark;
    };
    // The plain item is the control: a zero there shows that the pixels counted beside Ticked come
    // from its mark and not from a border.
    EXPECT_EQ(dark_left_of(*plain), 0);
    EXPECT_GT(dark_left_of(*ticked), 10);
    d.key_stroke(XK_Escape);
  });
}

TEST_F(MenuTest, QuitEndsTrackingAndIsPostedAgain) {
  Menu menu = sample_menu();
  WindowId target = owner;
  kvt::User user(owner, [target](kvt::XDriver& d) {
    ASSERT_TRUE(kvt::wait_for_label(d, "First"));
    Message quit;
    quit.type = MessageType::quit;
    quit.param = 7;
    // Posted from the helper thread while the menu's loop is reading this thread's messages, so
    // that loop is the one to meet the quit.
    post_message(target, quit);
  });
  EXPECT_EQ(track_popup_menu(menu.get(), 200, 150, owner), 0);
  EXPECT_TRUE(user.finish());
  Message m;
  // The quit must be waiting again with its parameter 7 intact, so that an outer loop could end
  // too. Taking it out here also keeps it from the next test.
  ASSERT_TRUE(peek_message(m));
  EXPECT_EQ(m.type, MessageType::quit);
  EXPECT_EQ(m.param, 7);
}

TEST_F(MenuTest, AClickOnAMenuBarItemPostsItsCommandToTheWindow) {
  Menu bar(create_menu());
  insert_menu_item(bar.get(), 0, menu_enabled, 1001, "Start(&S)");
  insert_menu_item(bar.get(), 1, menu_enabled, 1003, "Stop(&C)");
  insert_menu_item(bar.get(), 2, menu_enabled, 1002, "Exit(&X)");
  // The window only borrows the menu: bar still owns it and destroys it at the end of the test,
  // after destroy_window.
  WindowId w = kvt::make_dialog("menu-bar", 400, 300, 240, 32, bar.get());
  kvt::XDriver d;
  for (const char* label : {"Stop", "Start"}) {
    // Plain bar items need no helper thread, since this call serves the window while it looks for
    // the label.
    auto spot = kvt::pump_until_label(d, label);
    ASSERT_TRUE(spot) << label;
    auto [x, y] = kvt::on_label(*spot);
    d.click(x, y);
  }
  // A press that leaves the item before the release chooses nothing.
  auto stop = kvt::pump_until_label(d, "Stop");
  ASSERT_TRUE(stop);
  auto [x, y] = kvt::on_label(*stop);
  d.move_pointer(x, y);
  d.press_button(1);
  // The window was made 32 high, so a point 60 lower is off the bar.
  d.move_pointer(x, y + 60);
  d.release_button(1);
  // The order is that of the clicks, Stop before Start, and a third entry would mean that the
  // abandoned press chose something.
  EXPECT_EQ(commands_received(), (std::vector<int>{1003, 1001}));
  destroy_window(w);
}

TEST_F(MenuTest, AMenuBarItemWithASubMenuOpensItBelowTheBar) {
  Menu bar(create_menu());
  MenuId file = create_menu();
  insert_menu_item(file, 0, menu_enabled, 5, "Open");
  insert_submenu(bar.get(), file, 0, "&File");
  WindowId w = kvt::make_dialog("menu-bar-sub", 400, 300, 240, 32, bar.get());
  kvt::XDriver d;
  auto spot = kvt::pump_until_label(d, "File");
  ASSERT_TRUE(spot);
  int bar_text_y = spot->y;
  // The helper is needed here because the sub-menu runs its own loop inside the dispatch of the
  // click, which keeps this thread busy until an item is chosen.
  kvt::User user(w, [bar_text_y](kvt::XDriver& u) {
    auto open = kvt::wait_for_label(u, "Open");
    ASSERT_TRUE(open);
    EXPECT_GT(open->y, bar_text_y + 12);
    click_label(u, "Open");
  });
  auto [x, y] = kvt::on_label(*spot);
  // This only sends the click; the pump below is what handles it and opens the sub-menu.
  d.click(x, y);
  EXPECT_TRUE(kvt::pump_until([] { return !received().commands().empty(); }));
  EXPECT_TRUE(user.finish());
  EXPECT_EQ(commands_received(), std::vector<int>{5});
  EXPECT_FALSE(kvt::label_on_screen(d, "Open"));
  destroy_window(w);
}

}  // namespace
