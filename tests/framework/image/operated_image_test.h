// Base of the tests that operate image windows the way a person would: a second thread
// with a connection of its own clicks, types and moves through XTest and watches the
// screen (the rubber shape, menus, the status line's text) before each step, while the
// test thread, which owns the windows, runs the picker, command or pump under test.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "drawing_test.h"
#include "find_text.h"
#include "framework/image/pickers.h"
#include "framework/runtime/main_window.h"
#include "framework/runtime/run_state.h"
#include "framework/runtime/main_window_handles.h"
#include "framework/runtime/status_text.h"
#include "framework/runtime/window_services.h"
#include "platform/window.h"
#include "x_driver.h"


// The operator: input in image coordinates of one window, and what the screen shows.
class Operator {
 public:
  Operator(kvt::XWindowId window, kvt::XWindowId status, int zoom) : window_(window), status_(status), zoom_(zoom) {}
  void move(int x, int y) {
    const kvt::Rect c = driver_.client_rect(window_);
    driver_.move_pointer(c.x + x * zoom_ / 100 + zoom_ / 200, c.y + y * zoom_ / 100 + zoom_ / 200);
    driver_.sync();
  }
  void click(int x, int y, int button = 1) {
    move(x, y);
    driver_.press_button(button);
    driver_.release_button(button);
    driver_.sync();
  }
  void click_in(kvt::XWindowId other, int x, int y, int button = 1) {
    const kvt::Rect c = driver_.client_rect(other);
    driver_.click(c.x + x, c.y + y, button);
    driver_.sync();
  }
  bool wait_status(const std::string& text) {
    const std::string line = StatusLine(text);
    return kvt::wait_until([&] { return driver_.window_title(status_) == line; });
  }
  bool wait_pixel(int x, int y, uint32_t colour) {
    return kvt::wait_until([&] { return shown_pixel(x, y) == colour; });
  }
  uint32_t shown_pixel(int x, int y) { return driver_.grab(window_).at(x * zoom_ / 100, y * zoom_ / 100); }
  // One stroke of the key with the modifier keysyms held, to the focused window.
  void key(unsigned long keysym, const std::vector<unsigned long>& modifiers = {}) {
    driver_.key_stroke(keysym, modifiers);
    driver_.sync();
  }
  // A label of a menu or control anywhere on the screen.
  std::optional<kvt::TextSpot> wait_label(std::string_view text) {
    std::optional<kvt::TextSpot> spot;
    kvt::wait_until([&] {
      spot = kvt::find_ui_text(driver_.grab_screen(), text, platform::colour_window_text, platform::colour_button_face);
      return spot.has_value();
    });
    return spot;
  }
  bool click_label(std::string_view text) {
    const std::optional<kvt::TextSpot> spot = wait_label(text);
    if (!spot) return false;
    driver_.click(spot->x + 4, spot->y + 6);
    driver_.sync();
    return true;
  }
  bool takes_drops(kvt::XWindowId w) { return !driver_.property_items(w, "XdndAware").empty(); }
  kvt::XDriver& driver() { return driver_; }

 private:
  kvt::XDriver driver_;
  kvt::XWindowId window_, status_;
  int zoom_;
};

inline intptr_t plain_proc(platform::WindowId window, platform::Message& message) {
  return platform::default_window_proc(window, message);
}

class OperatedImageTest : public DrawingTest {
 protected:
  void SetUp() override {
    DrawingTest::SetUp();
    platform::register_class({.name = "pickers.status", .procedure = plain_proc});
    platform::CreateParams params;
    params.class_name = "pickers.status";
    params.title = "status";
    params.x = 400;
    params.y = 400;
    params.client_width = 100;
    params.client_height = 20;
    params.style.visible = true;
    params.style.caption = true;
    kvr_status_line = platform::create_window(params);
    ASSERT_NE(kvr_status_line, nullptr);
    status_ = driver_.wait_for_window("status");
    kvr_screen_bits = 24;
    kvr_stop.store(0);
    kvr_exit.store(0);
  }
  void TearDown() override {
    platform::destroy_window(kvr_status_line);
    kvr_status_line = nullptr;
    kvr_stop.store(0);
    kvr_exit.store(0);
    DrawingTest::TearDown();
  }

  // A shown 32-bit image window in the slot, its pixels all mid grey.
  kvt::XWindowId shown_image(unsigned slot, int width, int height, int zoom, int x = 0) {
    const std::string title = "pick" + std::to_string(slot);
    EXPECT_EQ(KVR_CreateImageFL(slot, title.c_str(), x, 0, width, height, zoom), 0);
    for (int y = 0; y < height; ++y)
      for (int xx = 0; xx < width; ++xx) KVR_PSet(xx, y, 0x808080);
    KVR_Update(slot);
    const kvt::XWindowId w = driver_.wait_for_window(title + "(" + std::to_string(zoom) + "%)");
    EXPECT_NE(w, 0u);
    pump();
    return w;
  }

  // Runs the picker here while the script operates it from a thread of its own; should
  // the script leave the picker waiting, Stop ends it so that the test fails instead of
  // hanging.
  int operate(kvt::XWindowId window, int zoom, const std::function<int()>& picker,
              const std::function<void(Operator&)>& script) {
    std::thread person([&] {
      Operator op(window, status_, zoom);
      script(op);
      if (!kvt::wait_until([] { return pick_active.load() == 0; })) {
        ADD_FAILURE() << "the picker still waits";
        kvr_stop.store(1);
      }
    });
    const int result = picker();
    person.join();
    return result;
  }

  // Gives the window the keyboard focus with a left click, outside any picking.
  void focus(kvt::XWindowId w) {
    const kvt::Rect c = driver_.client_rect(w);
    driver_.click(c.x + 1, c.y + 1);
    driver_.sync();
    EXPECT_TRUE(pump_until([&] { return driver_.has_focus_within(w); })) << "the click gave no focus";
  }
  // Pumps this thread's messages until the condition holds; false after the shared deadline.
  static bool pump_until(const std::function<bool()>& condition) {
    return kvt::wait_until([&] {
      platform::wait_message(5);
      pump();
      return condition();
    });
  }

  kvt::XDriver driver_;
  kvt::XWindowId status_ = 0;
};
