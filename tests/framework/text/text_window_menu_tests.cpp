// The text window's right-button menu and keys through real input: check marks that
// follow the current window and the log state, the items' commands, the About banner in
// its colours, the Ctrl shortcuts and the space bar, and no menu during a line input or
// while a picker runs.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "clipboard_text.h"
#include "find_text.h"
#include "framework/runtime/startup.h"
#include "framework/runtime/worker_busy.h"
#include "framework/text/text_log.h"
#include "framework/text/text_window_menu.h"
#include "platform/controls.h"
#include "platform/font.h"
#include "text_test_support.h"

#include <X11/keysym.h>

namespace {

using kvt::XDriver;

std::atomic<int> reported_window{-1};


class TextWindowMenu : public kvt::TextWindowTest {
 protected:
  void SetUp() override {
    kvt::TextWindowTest::SetUp();
    reported_window = -1;
    SetWindowInfoReport(+[](unsigned n) {
      reported_window = static_cast<int>(n);
      return 0;
    });
  }
  void TearDown() override {
    SetWindowInfoReport(nullptr);
    kvt::TextWindowTest::TearDown();
  }
  // Right-clicks in window 0, then acts on the open menu; this thread pumps meanwhile.
  void with_menu(const std::function<void(XDriver&)>& on_menu, const std::function<bool()>& done = [] { return true; }) {
    const kvt::Rect r = x.client_rect(window);
    act(
        [&](XDriver& d) {
          d.click(r.x + 100, r.y + 100, 3);
          on_menu(d);
        },
        done);
  }
  // Keys pressed in window 0, which gets the focus by a click first.
  void press(unsigned long keysym, const std::vector<unsigned long>& modifiers, const std::function<bool()>& done) {
    const kvt::Rect r = x.client_rect(window);
    act(
        [&](XDriver& d) {
          d.click(r.x + 50, r.y + 50);
          EXPECT_TRUE(kvt::wait_until([&] { return d.takes_keys(window); })) << "the click gave no focus";
          d.key_stroke(keysym, modifiers);
        },
        done);
  }
  static bool banner_in(const kvt::Picture& picture) {
    return kvt::find_text(picture, kvr_main_caption, platform::console_font(), 0x50FF50, 0x505050).has_value();
  }
  kvt::LogDirectory logs;
};

// Pixels of the check mark's colour left of a label: a mark when there are many.
bool marked(const kvt::Picture& screen, const kvt::TextSpot& label) {
  int dark = 0;
  for (int y = label.y; y < label.y + 14; ++y)
    for (int x = label.x - 18; x < label.x - 2; ++x)
      if (screen.at(x, y) == platform::colour_window_text) ++dark;
  return dark > 10;
}

TEST_F(TextWindowMenu, CheckMarksFollowTheCurrentWindowAndTheLogState) {
  ASSERT_EQ(KVR_OpenTextWindow(1, 500, 20, 200, 100), 0);
  struct Case {
    const char* what;
    int current;
    void (*set_log)();
    bool select, start, stop;
  };
  const Case cases[] = {
      {"another window current, no log", 1, [] { KVR_CloseLogs(); }, false, false, false},
      {"this window current", 0, [] { KVR_CloseLogs(); }, true, false, false},
      {"logging", 0, [] { KVR_StartLog(0); }, true, true, false},
      {"paused", 0, [] { KVR_StopLog(0); }, true, false, true},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(KVR_SelectTextWindow(static_cast<unsigned>(c.current)), 0);
    c.set_log();
    with_menu([&](XDriver& d) {
      const auto label = [&](const char* text) {
        std::optional<kvt::TextSpot> spot;
        kvt::wait_until([&] {
          return (spot = kvt::find_ui_text(d.grab_screen(), text, platform::colour_window_text,
                                           platform::colour_button_face))
              .has_value();
        });
        return spot;
      };
      // The accelerator has no underlined letter; every item's text starts where Start
      // Log's does.
      const auto select = label("Ctrl+S");
      const auto start = label("Start Log");
      const auto stop = label("Stop Log");
      const auto copy = label("opy KOVRAL00.LOG");
      ASSERT_TRUE(select && start && stop && copy) << c.what;
      const kvt::Picture screen = d.grab_screen();
      EXPECT_EQ(marked(screen, {start->x, select->y}), c.select) << c.what;
      EXPECT_EQ(marked(screen, *start), c.start) << c.what;
      EXPECT_EQ(marked(screen, *stop), c.stop) << c.what;
      d.key_stroke(XK_Escape);
    });
  }
}

TEST_F(TextWindowMenu, ItemsRunTheirCommands) {
  with_menu([](XDriver& d) { kvt::click_menu_item(d, "Start Log"); }, [] { return LogState(0) == kvr_log_on; });
  KVR_Printf("logged\n");
  with_menu([](XDriver& d) { kvt::click_menu_item(d, "Stop Log"); }, [] { return LogState(0) == kvr_log_paused; });
  with_menu([](XDriver& d) { kvt::click_menu_item(d, "Ctrl+W"); }, [] { return reported_window == 0; });
  with_menu([](XDriver& d) { kvt::click_menu_item(d, "Ctrl+A"); },
            [this] { return banner_in(x.grab(window)); });
  EXPECT_EQ(slot(0).text_colour, 0xFFFFFFu) << "the colours from before the banner";
  with_menu([](XDriver& d) { kvt::click_menu_item(d, "Ctrl+Q"); }, [] { return slot(0).open.load() == 0; });
}

TEST_F(TextWindowMenu, CtrlKeysPostTheCommandsToTheWindow) {
  ASSERT_EQ(KVR_StartLog(0), 0);
  KVR_Printf("copied\n");
  ASSERT_EQ(KVR_OpenTextWindow(1, 500, 20, 200, 100), 0);
  press(XK_s, {XK_Control_L}, [] { return kvr_current_text_window.load() == 0; });
  ASSERT_EQ(KVR_SelectTextWindow(1), 0);
  press(XK_w, {XK_Control_L}, [] { return reported_window == 0 && kvr_current_text_window.load() == 0; });
  press(XK_a, {XK_Control_L}, [this] { return banner_in(x.grab(window)); });
  ASSERT_EQ(std::system("printf 'before' | xclip -selection clipboard -i"), 0);
  press(XK_c, {XK_Control_L}, [] { return kvt::clipboard_text() != "before"; });
  EXPECT_EQ(LogState(0), kvr_log_on);
  EXPECT_EQ(kvt::clipboard_text(), std::string("copied\n") + kvr_main_caption + "\n") << "the banner is logged too";
  press(XK_q, {XK_Control_L}, [] { return slot(0).open.load() == 0; });
}

TEST_F(TextWindowMenu, TheSpaceBarSelectsTheWindow) {
  ASSERT_EQ(KVR_OpenTextWindow(1, 500, 20, 200, 100), 0);
  press(XK_space, {}, [] { return kvr_current_text_window.load() == 0; });
}

TEST_F(TextWindowMenu, NoMenuDuringALineInput) {
  const kvt::Rect r = x.client_rect(window);
  const kvt::XWindowId w = window;
  kvt::Typist typist([&](XDriver& d) {
    kvt::wait_for_input(d, w);
    d.click(r.x + 100, r.y + 100, 3);
    d.sync();
    // The input takes the line only once the click has been handled: a menu would be
    // tracking by then and hold the input up.
    d.type_text("x\n");
  });
  char line[256] = "";
  KVR_Input(line);
  EXPECT_TRUE(typist.finish());
  EXPECT_STREQ(line, "x");
  EXPECT_FALSE(kvt::find_ui_text(x.grab_screen(), "Start Log", platform::colour_window_text,
                                 platform::colour_button_face));
}

TEST_F(TextWindowMenu, NoMenuWhileAPickerRuns) {
  pick_active.store(1);
  with_menu([](XDriver& d) {
    d.sync();
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    const bool shown = kvt::find_ui_text(d.grab_screen(), "Start Log", platform::colour_window_text,
                                         platform::colour_button_face)
                           .has_value();
    EXPECT_FALSE(shown);
    if (shown) d.key_stroke(XK_Escape);
  });
  pick_active.store(0);
}

}  // namespace
