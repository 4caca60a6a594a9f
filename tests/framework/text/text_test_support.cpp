// The operator's part in the tests: acting on a helper thread, waiting for a line input
// with the focus, answering prompts and choosing pop-up menu items found on the screen,
// the frame's menu of a box included.
#include "text_test_support.h"

#include <filesystem>

#include "find_text.h"
#include "framework/runtime/startup_state.h"
#include "framework/text/text_log.h"
#include "platform/utf8.h"
#include "platform/controls.h"
#include "platform/font.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace kvt {

// Lets a test play the operator against windows that it pumps itself. A helper thread sends real X
// input while the test thread dispatches messages, and the helpers poll for what the input depends
// on, the focus, a prompt or a menu label, before they send it. LogDirectory swaps two globals for
// its lifetime, so two of them may nest but must not overlap otherwise.
LogDirectory::LogDirectory() : saved_start_dir_(kvr_start_dir), saved_instance_(kvr_instance) {
  char pattern[] = "/tmp/kvr_logs_XXXXXX";
  EXPECT_NE(mkdtemp(pattern), nullptr);
  path_ = std::string(pattern) + "/";
  platform::copy_utf8_cut(path_, kvr_start_dir, kvr_dir_size);
  kvr_instance = 0;
}

// The logs are closed before the directory that holds them is removed.
LogDirectory::~LogDirectory() {
  KVR_CloseLogs();
  platform::copy_utf8_cut(saved_start_dir_, kvr_start_dir, kvr_dir_size);
  kvr_instance = saved_instance_;
  std::filesystem::remove_all(path_);
}

void wait_for_input(XDriver& x, XWindowId window) {
  EXPECT_TRUE(wait_until([&] {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(x.display(), &focus, &revert);
    return kvr_line_input.load() != 0 && focus == window;
  })) << "no line input with the focus on its window";
}

// acted turns true only after the last action, so a done that already holds cannot end the pumping
// early. finish joins the helper even after a timeout, before the locals it refers to go away.
void TextTest::act(const std::function<void(XDriver&)>& actions, const std::function<bool()>& done) {
  std::atomic<bool> acted{false};
  Typist typist([&](XDriver& d) {
    actions(d);
    acted = true;
  });
  EXPECT_TRUE(pump_until([&] { return acted && kvr_line_input.load() == 0 && done(); }));
  EXPECT_TRUE(typist.finish());
}

void answer_prompt(XDriver& x, const std::string& prompt, const std::string& answer) {
  const XWindowId window = x.wait_for_window("TextWindow 0");
  wait_for_input(x, window);
  EXPECT_TRUE(wait_until([&] {
    return find_text(x.grab(window), prompt, platform::console_font(), 0xFFFFFF, 0x000000).has_value();
  })) << prompt;
  x.type_text(answer + "\n");
}

void click_menu_item(XDriver& x, const char* label) {
  std::optional<TextSpot> spot;
  EXPECT_TRUE(wait_until([&] {
    return (spot = find_ui_text(x.grab_screen(), label, platform::colour_window_text, platform::colour_button_face))
        .has_value();
  })) << label;
  // The spot is the label's top left corner, so the offset puts the click inside the text.
  if (spot) x.click(spot->x + 3, spot->y + 6);
}

void choose_from_frame_menu(XDriver& x, int at_x, int at_y, const char* label) {
  x.move_pointer(at_x, at_y);
  x.key_down(XK_Shift_L);
  x.click(at_x, at_y, 3);
  x.key_up(XK_Shift_L);
  click_menu_item(x, label);
}

}  // namespace kvt

