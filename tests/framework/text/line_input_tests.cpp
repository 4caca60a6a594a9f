// Line input driven by keys typed through XTest: the line limit, tab, Backspace across
// wrapped rows and over two-cell characters, recall with Up, paste with Ctrl+V from a
// clipboard another client owns, the status line, closing the window during the input,
// and an input on another thread fed by this thread's window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "find_text.h"
#include "framework/runtime/main_window.h"
#include "platform/controls.h"
#include "platform/font.h"
#include "text_test_support.h"

#include <X11/keysym.h>

namespace {

using kvt::XDriver;

class LineInput : public kvt::TextWindowTest {
 protected:
  // KVR_Input on this thread while the typist acts; returns the line read.
  std::string input(const std::function<void(XDriver&)>& actions) {
    const kvt::XWindowId w = window;
    kvt::Typist typist([w, actions](XDriver& d) {
      kvt::wait_for_input(d, w);
      actions(d);
    });
    char line[256] = "untouched";
    KVR_Input(line);
    EXPECT_TRUE(typist.finish()) << "the input did not end by itself";
    return line;
  }

  // Types the text in short bursts, each waiting until the input has taken it, so the
  // 256-unit key queue never overflows.
  static void type_and_wait(XDriver& d, const std::string& text, int cursor_x, int cursor_y) {
    d.type_text(text);
    EXPECT_TRUE(kvt::wait_until([&] { return slot(0).cursor_x == cursor_x && slot(0).cursor_y == cursor_y; }))
        << "cursor at " << slot(0).cursor_x << "," << slot(0).cursor_y;
  }
};

TEST_F(LineInput, TypedLines) {
  struct Case {
    const char* what;
    std::function<void(XDriver&)> actions;
    std::string line;
  };
  const Case cases[] = {
      {"plain text", [](XDriver& d) { d.type_text("width 640\n"); }, "width 640"},
      {"a tab gives a space", [](XDriver& d) { d.type_text("a\tb\n"); }, "a b"},
      {"Backspace drops the last unit",
       [](XDriver& d) {
         d.type_text("abc");
         d.key_stroke(XK_BackSpace);
         d.type_text("d\n");
       },
       "abd"},
      {"Backspace with nothing typed", [](XDriver& d) {
         d.key_stroke(XK_BackSpace);
         d.type_text("x\n");
       },
       "x"},
      {"Japanese text", [](XDriver& d) { d.type_text("日本語\n"); }, "日本語"},
      {"an empty line", [](XDriver& d) { d.type_text("\n"); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(input(c.actions), c.line);
  }
}

TEST_F(LineInput, TheTwoHundredFiftySixthCharacterIsDropped) {
  const std::string line = input([](XDriver& d) {
    // 50 cells to a row of 400 pixels: 255 units end on row 5 at x = 40.
    for (int row = 0; row < 5; ++row) type_and_wait(d, std::string(50, 'a' + row), 0, 16 * (row + 1));
    type_and_wait(d, "fffff", 40, 80);
    d.type_text("g");
    d.type_text("\n");
  });
  ASSERT_EQ(line.size(), 255u);
  EXPECT_EQ(line.substr(250), "fffff");
}

TEST_F(LineInput, BackspaceAtTheStartOfAWrappedRowReturnsToThePreviousRow) {
  const std::string line = input([](XDriver& d) {
    type_and_wait(d, std::string(50, 'a'), 0, 16);
    d.key_stroke(XK_BackSpace);
    EXPECT_TRUE(kvt::wait_until([] { return slot(0).cursor_x == 392 && slot(0).cursor_y == 0; }));
    type_and_wait(d, "Z", 0, 16);
    d.type_text("\n");
  });
  EXPECT_EQ(line, std::string(49, 'a') + "Z");
  const kvt::Picture picture = x.grab(window);
  EXPECT_EQ(kvt::find_text(picture, "Z", platform::console_font(), 0xFFFFFF, 0x000000), (kvt::TextSpot{392, 0}));
}

TEST_F(LineInput, ATwoCellCharacterThatDoesNotFitWrapsAndBackspaceTakesItBack) {
  const std::string line = input([](XDriver& d) {
    type_and_wait(d, std::string(49, 'a'), 392, 0);
    type_and_wait(d, "あ", 16, 16);  // 392 + 16 would pass the width
    d.key_stroke(XK_BackSpace);
    EXPECT_TRUE(kvt::wait_until([] { return slot(0).cursor_x == 392 && slot(0).cursor_y == 0; }));
    d.type_text("b\n");
  });
  EXPECT_EQ(line, std::string(49, 'a') + "b");
}

TEST_F(LineInput, UpAppendsThePreviousLine) {
  EXPECT_EQ(input([](XDriver& d) { d.type_text("abc\n"); }), "abc");
  EXPECT_EQ(input([](XDriver& d) {
              d.type_text("x");
              d.key_stroke(XK_Up);
              d.type_text("!\n");
            }),
            "xabc!");
}

TEST_F(LineInput, CtrlVPastesUpToTheFirstLineBreak) {
  ASSERT_EQ(std::system("printf 'first line\\nsecond line' | xclip -selection clipboard -i"), 0);
  EXPECT_EQ(input([](XDriver& d) {
              d.type_text("> ");
              d.key_stroke(XK_v, {XK_Control_L});
              EXPECT_TRUE(kvt::wait_until([] { return slot(0).cursor_x == 12 * 8; }));
              d.type_text("\n");
            }),
            "> first line");
}

TEST_F(LineInput, TheStatusLineSaysInputTextWhileItRuns) {
  // A status line of our own in the text window stands for the main window's.
  kvr_status_line = platform::create_static_text(slot(0).window, 0, {0, 200, 234, 220}, "Ready");
  const int screen_bits = kvr_screen_bits;
  kvr_screen_bits = 24;
  std::string during;
  EXPECT_EQ(input([&during](XDriver& d) {
              during = platform::title(kvr_status_line);
              d.type_text("\n");
            }),
            "");
  EXPECT_EQ(during, StatusLine("Input text"));
  EXPECT_EQ(platform::title(kvr_status_line), StatusLine("24-bit color"));
  kvr_screen_bits = screen_bits;
  platform::destroy_window(kvr_status_line);
  kvr_status_line = nullptr;
}

TEST_F(LineInput, ClosingTheWindowEndsTheInputWithAnEmptyLine) {
  const kvt::XWindowId w = window;
  EXPECT_EQ(input([w](XDriver& d) {
              type_and_wait(d, "abc", 24, 0);
              d.request_close(w);
            }),
            "");
  EXPECT_EQ(slot(0).open.load(), 0);
  EXPECT_EQ(kvr_line_input.load(), 0);
}

TEST_F(LineInput, AnInputOnAnotherThreadTakesWhatIsTypedIntoThisThreadsWindow) {
  std::atomic<bool> done{false};
  std::string line;
  std::thread other([&] {
    char buffer[256] = "";
    KVR_Input(buffer);
    line = buffer;
    done = true;
  });
  const kvt::XWindowId w = window;
  kvt::Typist typist([w](XDriver& d) {
    kvt::wait_for_input(d, w);
    d.type_text("typed here\n");
  });
  // This thread pumps, as the worker thread does in its idle loop.
  EXPECT_TRUE(pump_until([&] { return done.load(); }));
  EXPECT_TRUE(typist.finish());
  other.join();
  EXPECT_EQ(line, "typed here");
  // The window is this thread's: it shows the line once this thread has painted it.
  std::optional<kvt::TextSpot> shown;
  EXPECT_TRUE(pump_until([&] {
    return (shown = kvt::find_text(x.grab(window), "typed here", platform::console_font(), 0xFFFFFF, 0x000000))
        .has_value();
  }));
  EXPECT_EQ(shown, (kvt::TextSpot{0, 0}));
}

}  // namespace
