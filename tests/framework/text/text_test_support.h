// Shared by the tests of text windows and boxes in the test process itself: the three
// window classes registered and every window closed around each test, the test thread
// pumping as the worker thread does, and a typist on a helper thread (its own X
// connection) acting while the test thread sits in a line input or a box's prompt.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "framework/kovral.h"
#include "framework/text/text_requests.h"
#include "framework/text/text_window_class.h"
#include "platform/message.h"
#include "platform/window.h"
#include "x_driver.h"

namespace kvt {

class TextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTextWindows();  // the snap table's walk of these windows
    ASSERT_TRUE(RegisterTextWindowClass() || platform::is_class_registered("kvr_twi"));
    ASSERT_TRUE(RegisterInputBoxClass() || platform::is_class_registered("kvr_ib"));
    ASSERT_TRUE(RegisterButtonBoxClass() || platform::is_class_registered("kvr_bb"));
    close_everything();
    ClearTextWindows();
  }
  void TearDown() override { close_everything(); }

  // Dispatches this thread's messages through KVR_DoEvents (dialog keys included) until
  // the predicate holds; false once the time passes (the shared deadline unless a pause
  // of that length is all that is asked).
  static bool pump_until(const std::function<bool()>& done,
                         std::chrono::milliseconds timeout = give_up_time()) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      KVR_DoEvents();
      if (done()) return true;
      platform::wait_message(10);
    }
    return true;
  }
  // Whatever the server and the queue still have to deliver.
  static void pump_pending() { pump_until([] { return false; }, std::chrono::milliseconds(150)); }

  // Runs the operator's actions on a helper thread while this thread pumps (prompts of
  // the boxes included) until they are over, no line input runs and `done` holds.
  static void act(const std::function<void(XDriver&)>& actions, const std::function<bool()>& done);

  static TextWindowSlot& slot(int n) { return kvr_text_windows[n]; }
  static std::string text_window_title(int n) { return "TextWindow " + std::to_string(n); }

  XDriver x;

 private:
  static void close_everything() {
    for (unsigned n = 0; n < KVR_TEXT_WINDOWS; ++n) KVR_DestroyTextWindow(n);
    KVR_DestroyInputBox();
    KVR_DestroyButtonBox();
    kvr_input_box.label_width = 80;
    kvr_input_box.edit_width = 70;
    kvr_input_box.dragged_edge = 0;
    kvr_button_box.button_width = 98;
    kvr_button_box.button_height = 26;
    pump_pending();
  }
};

// With text window 0 open at (20, 20) with a 400 x 300 client area, on the screen.
class TextWindowTest : public TextTest {
 protected:
  void SetUp() override {
    TextTest::SetUp();
    ASSERT_EQ(KVR_OpenTextWindow(0, 20, 20, 400, 300), 0);
    window = x.wait_for_window(text_window_title(0));
    ASSERT_NE(window, 0u);
  }
  XWindowId window = 0;
};

// Acts as the operator on a helper thread while this thread runs a line input. When the
// input is still running a few seconds after the actions are over, the helper ends it,
// so a failing test cannot hang.
class Typist {
 public:
  explicit Typist(std::function<void(XDriver&)> actions)
      : thread_([this, actions] {
          XDriver driver;
          actions(driver);
          if (!wait_until([this] { return over_.load(); })) {
            gave_up_ = true;
            kvr_line_input.store(0);
          }
        }) {}
  ~Typist() {
    if (thread_.joinable()) finish();
  }
  // Call when the input returned; true when it returned without the helper's help.
  bool finish() {
    over_ = true;
    thread_.join();
    return !gave_up_;
  }

 private:
  std::atomic<bool> over_{false};
  std::atomic<bool> gave_up_{false};
  std::thread thread_;
};

// A fresh directory that log files go to while it lives (kvr_start_dir points into it),
// removed with them afterwards; instance 0.
class LogDirectory {
 public:
  LogDirectory();
  ~LogDirectory();
  const std::string& path() const { return path_; }  // ends in '/'

 private:
  std::string path_;
  std::string saved_start_dir_;
  int saved_instance_;
};

// Waits until a line input runs and the window has the keyboard focus.
void wait_for_input(XDriver& x, XWindowId window);
// Answers a box's rename prompt once text window 0 shows it.
void answer_prompt(XDriver& x, const std::string& prompt, const std::string& answer);
// Clicks the item of an open pop-up menu that shows this label.
void click_menu_item(XDriver& x, const char* label);
// A right click with Shift held, which stands for one on a box's frame, then the item of
// the menu it opens.
void choose_from_frame_menu(XDriver& x, int at_x, int at_y, const char* label);

}  // namespace kvt
