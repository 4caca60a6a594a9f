// Shared by the control, menu and message-box tests: a dialog-like window that logs the
// commands and mouse presses it gets, a pump that applies the dialog keys, finding labels
// on the screen, and a user on a helper thread acting while a modal loop runs here. The
// message log and the plain pumps come from window_test_support.h.
#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "find_text.h"
#include "platform/controls.h"
#include "platform/font.h"
#include "platform/message.h"
#include "platform/window.h"
#include "window_test_support.h"
#include "x_driver.h"

namespace kvt {

// What the dialogs received.
inline MessageLog& received() {
  static MessageLog log;
  return log;
}

inline intptr_t dialog_proc(platform::WindowId w, platform::Message& m) {
  using platform::MessageType;
  if (m.type == MessageType::command || m.type == MessageType::button_down ||
      m.type == MessageType::button_double || m.type == MessageType::button_up)
    received().add(m);
  return platform::default_window_proc(w, m);
}

// A top-level window on the button face that records what it receives.
inline platform::WindowId make_dialog(const char* title, int x, int y, int width, int height,
                                      platform::MenuId menu_bar = nullptr, bool double_clicks = false) {
  const char* name = double_clicks ? "test.dialog.double" : "test.dialog";
  if (!platform::is_class_registered(name))
    platform::register_class({.name = name, .procedure = dialog_proc,
                              .background = platform::colour_button_face,
                              .double_clicks = double_clicks});
  return platform::create_window({.class_name = name, .title = title, .x = x, .y = y, .client_width = width,
                                  .client_height = height, .menu_bar = menu_bar});
}

// Dispatches the calling thread's messages, the dialog keys of `dialog` first, until the
// predicate holds (false after the shared deadline).
inline bool pump_dialog_until(platform::WindowId dialog, const std::function<bool()>& done) {
  return pump_until(done, give_up_time(),
                    [dialog](platform::Message& m) { return platform::handle_dialog_message(dialog, m); });
}

// A label drawn in the controls' font, black on the button face, found on the screen.
inline std::optional<TextSpot> label_on_screen(const XDriver& driver, std::string_view text,
                                               uint32_t colour = platform::colour_window_text,
                                               uint32_t background = platform::colour_button_face) {
  return find_ui_text(driver.grab_screen(), text, colour, background);
}

inline std::optional<TextSpot> wait_for_label(const XDriver& driver, std::string_view text,
                                              uint32_t colour = platform::colour_window_text,
                                              uint32_t background = platform::colour_button_face) {
  std::optional<TextSpot> spot;
  wait_until([&] { return (spot = label_on_screen(driver, text, colour, background)).has_value(); });
  return spot;
}

// The same while dispatching this thread's messages, for windows of this thread.
inline std::optional<TextSpot> pump_until_label(const XDriver& driver, std::string_view text,
                                                uint32_t colour = platform::colour_window_text,
                                                uint32_t background = platform::colour_button_face) {
  std::optional<TextSpot> spot;
  pump_until([&] { return (spot = label_on_screen(driver, text, colour, background)).has_value(); });
  return spot;
}

// The middle of the first letters of a label found at `spot`.
inline std::pair<int, int> on_label(const TextSpot& spot) {
  return {spot.x + 4, spot.y + platform::font_metrics(platform::ui_font()).height / 2};
}

// Acts as the user on a helper thread (with its own connection) while the calling thread
// runs a modal loop. If the loop is still running when the actions are over and a few
// seconds have passed, a quit message ends it, so a failing test cannot hang.
class User {
 public:
  User(platform::WindowId window_of_this_thread, std::function<void(XDriver&)> actions)
      : thread_([this, window_of_this_thread, actions] {
          XDriver driver;
          actions(driver);
          if (!wait_until([this] { return loop_over_.load(); })) {
            gave_up_ = true;
            platform::Message quit;
            quit.type = platform::MessageType::quit;
            platform::post_message(window_of_this_thread, quit);
          }
        }) {}
  // Call when the modal call returned; true when it returned by itself.
  bool finish() {
    loop_over_ = true;
    thread_.join();
    if (gave_up_) {
      platform::Message m;
      while (platform::peek_message(m)) {
      }
    }
    return !gave_up_;
  }

 private:
  std::atomic<bool> loop_over_{false};
  std::atomic<bool> gave_up_{false};
  std::thread thread_;
};

}  // namespace kvt
