// The command interpreter on a real text window: each line of the table typed at "Cmd>"
// and what it prints and returns, the comparison case-sensitive; the space bar and the
// "Command" item run it in their window after selecting it.
#include <gtest/gtest.h>

#include <string>

#include "find_text.h"
#include "framework/command_interpreter.h"
#include "framework/image/drawing_state.h"
#include "framework/text/text_window_menu.h"
#include "platform/font.h"
#include "text_test_support.h"

#include <X11/keysym.h>

namespace {

class CommandInterpreter : public kvt::TextWindowTest {
 protected:
  void SetUp() override {
    kvt::TextWindowTest::SetUp();
    SetCommandInterpreter(KVR_Command);
  }
  void TearDown() override {
    SetCommandInterpreter(nullptr);
    kvt::TextWindowTest::TearDown();
  }
  bool shows(kvt::XWindowId in, const std::string& text, uint32_t colour = 0xFFFFFF, uint32_t background = 0) {
    return kvt::wait_until([&] {
      return kvt::find_text(x.grab(in), text, platform::console_font(), colour, background).has_value();
    });
  }
  // Text window 0 made anew, so that only what comes next is on it.
  void fresh_window() {
    KVR_DestroyTextWindow(0);
    pump_pending();
    ASSERT_EQ(KVR_OpenTextWindow(0, 20, 20, 400, 300), 0);
    window = x.wait_for_window(text_window_title(0));
    ASSERT_NE(window, 0u);
  }
  // Runs the interpreter here while the typist answers its prompt.
  int command(const std::string& line) {
    const kvt::XWindowId w = window;
    kvt::Typist typist([&](kvt::XDriver& d) {
      kvt::wait_for_input(d, w);
      d.type_text(line + "\n");
    });
    const int result = KVR_Command();
    EXPECT_TRUE(typist.finish());
    return result;
  }
};

TEST_F(CommandInterpreter, EachLineOfTheTablePrintsAndReturnsItsResult) {
  kvr_color = 0x123456;
  kvr_tttc = 0xABCDEF;
  kvr_tc = 0x00FF00;
  struct Case {
    const char* line;
    int result;
    std::vector<std::string> printed;
  };
  const Case cases[] = {
      {"help", 0, {"Cmd>help", "Command list:exit help start ver color"}},
      {"Help", 1, {"Cmd>Help", "Invalid command"}},
      {"", 1, {"Invalid command"}},
      {"help ", 1, {"Invalid command"}},
      {"color", 0, {"Red  : 18", "Green: 52", "Blue : 86", "kvr_tttc=abcdef", "kvr_tc=00ff00"}},
  };
  for (const Case& c : cases) {
    fresh_window();
    EXPECT_EQ(command(c.line), c.result) << c.line;
    for (const std::string& text : c.printed) EXPECT_TRUE(shows(window, text)) << c.line << ": " << text;
  }
  kvr_color = 0xFFFFFF;
  kvr_tttc = 0xFFFFFF;
  kvr_tc = 0;
}

TEST_F(CommandInterpreter, VerShowsTheAboutBannerInTheCurrentTextWindow) {
  EXPECT_EQ(command("ver"), 0);
  kvt::TextTest::pump_until([] { return false; }, std::chrono::milliseconds(300));
  EXPECT_TRUE(shows(window, kvr_main_caption, 0x50FF50, 0x505050));
}

// The space bar and the menu item, each in window 1 while window 0 is current.
TEST_F(CommandInterpreter, TheSpaceBarAndTheCommandItemSelectTheWindowAndRunCmd) {
  ASSERT_EQ(KVR_OpenTextWindow(1, 440, 20, 460, 200), 0);
  const kvt::XWindowId other = x.wait_for_window(text_window_title(1));
  ASSERT_NE(other, 0u);
  const kvt::Rect r = x.client_rect(other);
  struct Case {
    const char* what;
    void (*start)(kvt::XDriver&, kvt::XWindowId, const kvt::Rect&);
  };
  const Case cases[] = {
      {"space bar",
       [](kvt::XDriver& d, kvt::XWindowId w, const kvt::Rect& at) {
         d.click(at.x + 50, at.y + 50);
         ASSERT_TRUE(kvt::wait_until([&] { return d.takes_keys(w); })) << "the click gave no focus";
         d.key_stroke(XK_space);
       }},
      {"Command item",
       [](kvt::XDriver& d, kvt::XWindowId, const kvt::Rect& at) {
         d.click(at.x + 50, at.y + 50, 3);
         kvt::click_menu_item(d, "Command");
       }},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(KVR_SelectTextWindow(0), 0);
    act(
        [&](kvt::XDriver& d) {
          c.start(d, other, r);
          kvt::wait_for_input(d, other);
          d.type_text("help\n");
        },
        [] { return kvr_current_text_window.load() == 1; });
    EXPECT_TRUE(shows(other, "Cmd>help")) << c.what;
    EXPECT_TRUE(shows(other, "Command list:exit help start ver color")) << c.what;
  }
  EXPECT_FALSE(kvt::find_text(x.grab(window), "Cmd>", platform::console_font(), 0xFFFFFF, 0).has_value());
}

}  // namespace
