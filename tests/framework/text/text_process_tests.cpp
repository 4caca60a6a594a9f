// Text windows and boxes in whole framework processes (scripted user programs on the
// test's X server): the mailbox's requests 9005 to 9007, a line input on the interface
// thread fed by a worker-thread window, and Exit ending a line input at once.
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <sstream>
#include <string>

#include "find_text.h"
#include "framework/runtime/startup.h"
#include "platform/font.h"
#include "script_harness.h"
#include "x_driver.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

bool has_focus(const kvt::XDriver& x, kvt::XWindowId window) {
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(x.display(), &focus, &revert);
  return focus == window;
}

// Waits until the text window shows the text (white on black) and has the focus.
bool shows_with_focus(const kvt::XDriver& x, kvt::XWindowId window, const char* text) {
  return kvt::wait_until([&] {
    return has_focus(x, window) &&
           kvt::find_text(x.grab(window), text, platform::console_font(), 0xFFFFFF, 0x000000).has_value();
  });
}

std::string log_of(const kvt::ScriptProcess& program) {
  std::ifstream log(program.directory() + "/KOVRAL00.LOG", std::ios::binary);
  std::stringstream content;
  content << log.rdbuf();
  return content.str();
}

// Exit from the main window's keys: a click gives it the focus first.
void exit_by_key(kvt::XDriver& x) {
  const kvt::XWindowId main = x.wait_for_window(kvr_main_caption);
  ASSERT_NE(main, 0u);
  const kvt::Rect r = x.client_rect(main);
  x.click(r.x + r.width / 2, r.y + r.height - 4);
  ASSERT_TRUE(kvt::wait_until([&] { return has_focus(x, main); }));
  x.key_stroke(XK_Escape);
}

TEST(TextRequests, OpenTextWindowsAndBoxesThroughTheMailboxAndReadALineOnTheInterfaceThread) {
  kvt::ScriptProcess program(KVR_SCRIPT_TEXT_REQUESTS);
  kvt::XDriver x;
  ASSERT_TRUE(program.wait_for("opened current=2"));
  const kvt::XWindowId window = x.wait_for_window("TextWindow 2");
  ASSERT_NE(window, 0u);
  EXPECT_EQ(x.client_rect(window).width, 400);
  EXPECT_EQ(x.client_rect(window).height, 300);
  ASSERT_TRUE(shows_with_focus(x, window, "Width="));
  x.type_text("640\n");
  ASSERT_TRUE(program.wait_for("line '640'"));
  ASSERT_TRUE(program.wait_for("boxes items=3 buttons=6 owned=1"));

  const kvt::XWindowId box = x.wait_for_window("InputBox");
  ASSERT_NE(box, 0u);
  EXPECT_EQ(x.client_rect(box).width, 162);
  EXPECT_EQ(x.client_rect(box).height, 86);
  EXPECT_EQ(x.outer_rect(box).x, 0);
  EXPECT_EQ(x.outer_rect(box).y, 0);
  const kvt::XWindowId buttons = x.wait_for_window("ButtonBox");
  ASSERT_NE(buttons, 0u);
  EXPECT_EQ(x.client_rect(buttons).width, 208);
  EXPECT_EQ(x.client_rect(buttons).height, 94);

  exit_by_key(x);
  EXPECT_EQ(program.wait_exit(), 0);
}

TEST(TextExit, ExitDuringALineInputEndsItAtOnceWithAnEmptyLine) {
  kvt::ScriptProcess program(KVR_SCRIPT_EXIT_INPUT);
  kvt::XDriver x;
  const kvt::XWindowId window = x.wait_for_window("TextWindow 0");
  ASSERT_NE(window, 0u);
  ASSERT_TRUE(shows_with_focus(x, window, "Cmd>"));
  // A typed character on the screen shows that the input is waiting for the rest.
  x.type_text("a");
  ASSERT_TRUE(shows_with_focus(x, window, "Cmd>a"));
  exit_by_key(x);
  EXPECT_EQ(program.wait_exit(), 0);
  // The worker left KVR_Main and cleaned up itself: the interface thread never had to
  // end it after the 2-second wait.
  EXPECT_EQ(program.lines(), (std::vector<std::string>{"input returned '' exit=1", "main returns",
                                                       "cameras closed on worker"}));
}

// Exit with the log on while KVR_Main prints: the worker closes the log after KVR_Main
// returns, so its last words are in the file; a worker that ignores Stop is given up
// and the interface thread closes the log before the process ends, every line whole.
TEST(TextExit, TheLogHoldsEveryWholeLinePrintedUntilTheEnd) {
  struct Case {
    bool ignore_stop;
    const char* last_line;
  };
  for (const Case c : {Case{false, "Stop"}, Case{true, nullptr}}) {
    kvt::ScriptProcess program(KVR_SCRIPT_LOG_EXIT);
    if (c.ignore_stop) program.tell("ignore stop");
    kvt::XDriver x;
    ASSERT_TRUE(program.wait_for("start log 0"));
    ASSERT_TRUE(program.wait_for("printed 100"));
    exit_by_key(x);
    EXPECT_EQ(program.wait_exit(), 0);
    const std::string text = log_of(program);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n') << "a line cut at the end";
    std::istringstream lines(text);
    std::string line, last;
    int i = 0;
    while (std::getline(lines, line)) {
      if (line != "Stop") {
        EXPECT_EQ(line, "line " + std::to_string(i++));
      }
      last = line;
    }
    EXPECT_GT(i, 100);
    if (c.last_line) {
      EXPECT_EQ(last, c.last_line);
    }
  }
}

// Every line of a log that the text holds is whole and numbered in order from 0, "Stop"
// aside; the number of numbered lines.
int numbered_lines(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  int i = 0;
  while (std::getline(lines, line)) {
    if (line != "Stop") EXPECT_EQ(line, "line " + std::to_string(i++));
  }
  EXPECT_TRUE(text.empty() || text.back() == '\n') << "a line cut at the end";
  return i;
}

// SIGTERM, SIGINT and SIGHUP end the program as Exit does, with status 128 + the signal's
// number: a worker that polls closes the log after KVR_Main's last words and the cameras
// itself; one that ignores Stop is given up and the interface thread closes both.
struct SignalCase {
  int signal;
  bool ignore_stop;
};

class EndSignals : public ::testing::TestWithParam<SignalCase> {};

TEST_P(EndSignals, EndTheProgramAsExitDoes) {
  const SignalCase c = GetParam();
  kvt::ScriptProcess program(KVR_SCRIPT_LOG_EXIT);
  if (c.ignore_stop) program.tell("ignore stop");
  ASSERT_TRUE(program.wait_for("printed 100"));
  ASSERT_EQ(kill(program.pid(), c.signal), 0);
  EXPECT_EQ(program.wait_exit(), 128 + c.signal);
  const std::string text = log_of(program);
  EXPECT_GT(numbered_lines(text), 100);
  if (!c.ignore_stop) EXPECT_TRUE(text.ends_with("\nStop\n"));
  EXPECT_EQ(program.count(c.ignore_stop ? "cameras closed on interface" : "cameras closed on worker"), 1);
}

INSTANTIATE_TEST_SUITE_P(Signals, EndSignals,
                         ::testing::Values(SignalCase{SIGTERM, false}, SignalCase{SIGINT, false},
                                           SignalCase{SIGHUP, false}, SignalCase{SIGTERM, true}),
                         [](const auto& info) {
                           return std::string(sigabbrev_np(info.param.signal)) +
                                  (info.param.ignore_stop ? "WithAWorkerThatIgnoresStop" : "");
                         });

// A process killed outright loses nothing of its log: each line is in the file once printed.
TEST(TextLog, EveryLineIsInTheFileWhenItIsPrinted) {
  kvt::ScriptProcess program(KVR_SCRIPT_LOG_EXIT);
  program.tell("hold after 100");
  ASSERT_TRUE(program.wait_for("printed 100"));
  program.kill_now();
  EXPECT_EQ(numbered_lines(log_of(program)), 101);
}

// Esc and X in a text window are the main window's keys: Exit, with the log closed
// after KVR_Main's last words.
TEST(TextExit, EscAndXInATextWindowExit) {
  for (const unsigned long key : {XK_Escape, XK_x}) {
    kvt::ScriptProcess program(KVR_SCRIPT_LOG_EXIT);
    kvt::XDriver x;
    ASSERT_TRUE(program.wait_for("printed 100"));
    const kvt::XWindowId window = x.wait_for_window("TextWindow 0");
    ASSERT_NE(window, 0u);
    const kvt::Rect r = x.client_rect(window);
    x.click(r.x + 50, r.y + 50);
    ASSERT_TRUE(kvt::wait_until([&] { return has_focus(x, window); }));
    x.key_stroke(key);
    EXPECT_EQ(program.wait_exit(), 0) << key;
    EXPECT_TRUE(log_of(program).ends_with("\nStop\n")) << key;
  }
}

}  // namespace
