// The button box: the grid of push buttons, counting clicks and digit keys, keys handed
// on to the main window, the resize rule, the rename prompt and the menus. Controls
// come from platform/, the window and prompts from box_window.h; the dialog keys are
// applied by the runtime's KVR_DoEvents.
#include "framework/text/button_box.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "framework/runtime/main_window.h"
#include "framework/runtime/pumps.h"
#include "framework/runtime/snapping.h"
#include "framework/runtime/window_services.h"
#include "framework/text/box_window.h"
#include "platform/controls.h"
#include "platform/keys.h"
#include "platform/utf8.h"
#include "platform/window.h"

// A null window means that no box is open. The button size outlives a closed box and is used again
// by the next KVR_OpenButtonBox.
ButtonBoxState kvr_button_box;

namespace {

constexpr const char* button_box_class = "kvr_bb";
constexpr int gap = 4;  // around and between the buttons
constexpr size_t button_text_bytes = 512;

// The guard for button numbers from callers, keys and commands. The window is tested as well
// because count keeps its last value after the box is closed.
bool valid_button(int k) { return kvr_button_box.window != nullptr && k >= 0 && k < kvr_button_box.count; }

// Buttons are numbered along the rows from the top left, in client coordinates. With 3 columns and
// buttons of 50 x 20, k = 4 is column 1, row 1: x = 54 + 4 = 58 and y = 24 + 4 = 28, so the
// rectangle ends at (108, 48).
platform::Rect button_rect(int k) {
  const int column = k % kvr_button_box.nx, row = k / kvr_button_box.nx;
  const int x = column * (kvr_button_box.button_width + gap) + gap;
  const int y = row * (kvr_button_box.button_height + gap) + gap;
  return {x, y, x + kvr_button_box.button_width, y + kvr_button_box.button_height};
}

void lay_out_buttons() {
  for (int k = 0; k < kvr_button_box.count; ++k) {
    const platform::Rect r = button_rect(k);
    platform::move_window(kvr_button_box.button[k].window, r.left, r.top);
    platform::resize_client(kvr_button_box.button[k].window, r.width(), r.height());
  }
}

// The button under a client point, the grid's edges taken for the nearest button.
int button_at(int x, int y) {
  // Each cell is a button with the gap to its left and above it, so a point in such a gap counts
  // for that button. With 3 columns of width 50, x = 163 lies in the last gap: 163 / 54 = 3, which
  // the clamp brings back to column 2.
  const int column = std::clamp(x / (kvr_button_box.button_width + gap), 0, kvr_button_box.nx - 1);
  const int row = std::clamp(y / (kvr_button_box.button_height + gap), 0, kvr_button_box.ny - 1);
  return row * kvr_button_box.nx + column;
}

void press(int k) {
  if (valid_button(k)) ++kvr_button_box.button[k].presses;
}

// A command with a source comes from a control, and its number gives the button as command -
// kvr_button_id_base. One without a source comes from a menu or the dialog keys and is told apart
// by the number itself.
void on_command(platform::WindowId box, const platform::Message& message) {
  const int k = message.command - kvr_button_id_base;
  if (message.source != nullptr) {
    if (message.notify == platform::notify_clicked && valid_button(k)) {
      // The focus goes back to the box so that the next digit key arrives at on_key and not at the
      // clicked button.
      platform::set_focus(box);
      press(k);
    }
    return;
  }
  switch (message.command) {
    case 1:  // Enter and Esc from the dialog keys count nothing
    case 2:
      platform::set_focus(box);
      break;
    case kvr_command_rename_button:
      // The menu command does not say which button was meant; on_right_button stored it before
      // opening the menu.
      KVR_RenameButtonBoxItem(kvr_button_box.right_click_button);
      break;
    case kvr_command_destroy_button_box:
      KVR_DestroyButtonBox();
      break;
    default:
      break;
  }
}

void on_key(platform::WindowId box, const platform::Message& message) {
  const int key = message.key;
  if (message.modifiers & platform::mod_ctrl) {
    if (key == 'Q') {
      // Posted, not called directly, so the box is destroyed from its own close message after this
      // key has been handled.
      platform::Message close;
      close.type = platform::MessageType::close;
      platform::post_message(box, close);
    }
    // Other Ctrl combinations end here, so Ctrl+C, for one, is not handed on as a plain C.
    return;
  }
  // Digits reach buttons 0 to 9 only; in a smaller grid press ignores a digit that has no button.
  if (key >= '0' && key <= '9') {
    press(key - '0');
  } else if (key >= platform::key_keypad_0 && key <= platform::key_keypad_0 + 9) {
    press(key - platform::key_keypad_0);
  } else if (key == platform::key_escape || key == 'C' || key == 'S' || key == 'X') {
    // Exit, Stop, Start and Exit work from the box as from the main window.
    platform::Message forwarded = message;
    // The copy is addressed to the main window, as the original still names the box.
    forwarded.window = kvr_main_window;
    platform::post_message(kvr_main_window, forwarded);
  }
}

void on_right_button(platform::WindowId box, const platform::Message& message) {
  // Shift+right click stands for a right click on the frame, which X does not report.
  if (message.modifiers & platform::mod_shift) {
    ShowOneItemMenu(box, message.x, message.y, kvr_command_destroy_button_box, "&Destroy\tCtrl+Q");
    return;
  }
  // Must be stored before the menu opens, since the rename command looks it up here.
  kvr_button_box.right_click_button = button_at(message.x, message.y);
  ShowOneItemMenu(box, message.x, message.y, kvr_command_rename_button, "Rename");
}

// The inverse of the client size in KVR_OpenButtonBox: the gaps are taken off and the rest is
// shared out. A width of 200 with 3 columns leaves 200 - 16 = 184, so each button gets 61 and the
// odd pixel stays at the right edge.
void on_size(int width, int height) {
  const int nx = kvr_button_box.nx, ny = kvr_button_box.ny;
  kvr_button_box.button_width = std::max(1, width - (gap * nx + gap)) / nx;
  kvr_button_box.button_height = std::max(1, height - (gap * ny + gap)) / ny;
  lay_out_buttons();
}

intptr_t button_box_proc(platform::WindowId box, platform::Message& message) {
  using platform::MessageType;
  // Only the open box is served: not yet during its own creation.
  if (box != kvr_button_box.window) return platform::default_window_proc(box, message);
  // Snapping sees each message first, and one it handles goes no further.
  if (HandleSnapMessages(box, message)) return 0;
  switch (message.type) {
    case MessageType::command:
      on_command(box, message);
      return 0;
    case MessageType::key_down:
      on_key(box, message);
      return 0;
    case MessageType::button_double:
      if (message.button == 1) KVR_RenameButtonBoxItem(button_at(message.x, message.y));
      return 0;
    case MessageType::button_down:
      if (message.button == 3) on_right_button(box, message);
      return 0;
    case MessageType::size:
      on_size(message.x, message.y);
      return 0;
    case MessageType::close:
      KVR_DestroyButtonBox();
      return 0;
    default:
      return platform::default_window_proc(box, message);
  }
}

}  // namespace

// Has to succeed before KVR_OpenButtonBox, which creates its window from this class.
bool RegisterButtonBoxClass() { return RegisterBoxClass(button_box_class, button_box_proc); }

void KVR_OpenButtonBox(int x, int y, int nx, int ny) {
  if (kvr_button_box.window != nullptr || nx < 1 || ny < 1) return;
  // The product is taken in 64 bits because a huge grid could wrap in int and pass: 65536 x 65536
  // would come out as 0.
  if (static_cast<int64_t>(nx) * ny > kvr_button_box_buttons) return;
  // The grid is stored before the buttons are made because button_rect reads nx to place them.
  kvr_button_box.nx = nx;
  kvr_button_box.ny = ny;
  kvr_button_box.count = nx * ny;
  const platform::Size client = {(kvr_button_box.button_width + gap) * nx + gap,
                                 (kvr_button_box.button_height + gap) * ny + gap};
  kvr_button_box.window = CreateBox(button_box_class, "ButtonBox", x, y, client);
  platform::WindowId box = kvr_button_box.window;
  // A failed creation leaves window null, so the box counts as closed and a later call can try
  // again.
  if (box == nullptr) return;
  for (int k = 0; k < kvr_button_box.count; ++k) {
    char label[16];
    std::snprintf(label, sizeof label, "%d", k);
    // Each button starts with its number as label and no presses. The control id is the base plus
    // k, which on_command subtracts again.
    kvr_button_box.button[k] = {platform::create_button(box, kvr_button_id_base + k, button_rect(k), label), 0};
  }
  // Set once the last button exists and cleared before the box is destroyed, so that the dialog
  // keys are not applied to a half-built or vanishing box.
  kvr_button_box_dialog = box;
  ShowBox(box);
}

// A second call returns at once because window is null by then. From that point valid_button
// refuses every number, so the other calls on buttons do nothing and counts read as 0.
void KVR_DestroyButtonBox() {
  platform::WindowId box = kvr_button_box.window;
  if (box == nullptr) return;
  kvr_button_box_dialog = nullptr;
  DestroyBox(box, "DestroyWindow[BB] error", "KOVRAL error!");
  for (BoxButton& button : kvr_button_box.button) button.window = nullptr;
  kvr_button_box.window = nullptr;
}

void KVR_SetButtonBoxTitle(int k, const char* label) {
  if (valid_button(k)) SetWindowTextAnsi(kvr_button_box.button[k].window, label);
}

// Reading takes the count away: after three clicks the first call returns 3 and the next 0, so a
// caller who wants a total must add up the results.
int KVR_GetButtonBoxCount(int k) {
  if (!valid_button(k)) return 0;
  const int presses = kvr_button_box.button[k].presses;
  kvr_button_box.button[k].presses = 0;
  return presses;
}

// Only the box is resized here; its buttons follow when the size message reaches on_size.
void KVR_ResizeButtonBox(int width, int height) {
  if (kvr_button_box.window != nullptr) platform::resize_client(kvr_button_box.window, width, height);
}

void KVR_RenameButtonBoxItem(int k) {
  char current[button_text_bytes] = "";
  // The name is copied before the prompt, which needs it as text; a number without a button is
  // prompted for with an empty name.
  if (valid_button(k)) platform::copy_utf8_cut(platform::title(kvr_button_box.button[k].window), current, sizeof current);
  char answer[kvr_answer_bytes];
  AskForName(k, current, answer);
  // The button is checked again because the box may have been closed while the prompt waited for
  // the answer.
  if (answer[0] != '\0' && valid_button(k)) SetWindowTextAnsi(kvr_button_box.button[k].window, answer);
}
