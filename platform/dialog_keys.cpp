// Dialog keys for a top-level window and its controls: Tab and Shift+Tab walk the tab
// stops in creation order, Enter posts command 1 and Esc command 2 to the window
// (control_base.h for the tab order).
#include <algorithm>

#include "platform/x11/control_base.h"
#include "controls.h"
#include "keys.h"

namespace platform {
namespace {

void move_focus(WindowId dialog, WindowId from, bool forward) {
  std::vector<WindowId> stops = tab_stops_of(dialog);
  if (stops.empty()) return;
  auto n = static_cast<long>(stops.size());
  long at = std::find(stops.begin(), stops.end(), from) - stops.begin();
  long next = at == n ? (forward ? 0 : n - 1) : (at + (forward ? 1 : n - 1)) % n;
  WindowId target = stops[static_cast<size_t>(next)];
  if (ControlState* state = control_state(target)) state->focus_by_tab(target);
  set_focus(target);
  invalidate(target);
}

void post_command(WindowId dialog, int command) {
  Message message;
  message.type = MessageType::command;
  message.command = command;
  post_message(dialog, message);
}

// A button of the dialog whose mnemonic is the key, pushed; only while the focus is on
// the dialog or a pushable control, so that letters typed into a field stay its text.
bool push_by_mnemonic(WindowId dialog, WindowId focus, int key) {
  if (key <= 0 || (focus != dialog && !dynamic_cast<PushableState*>(control_state(focus)))) return false;
  for (WindowId stop : tab_stops_of(dialog)) {
    const ControlState* state = control_state(stop);
    if (!state || state->mnemonic_key(stop) != static_cast<char32_t>(key)) continue;
    notify_parent(stop, notify_clicked);
    return true;
  }
  return false;
}

bool is_dialog_character(int unit) { return unit == '\t' || unit == '\r' || unit == '\n' || unit == 0x1B; }

}  // namespace

bool handle_dialog_message(WindowId dialog, Message& message) {
  if (!dialog || !message.window || !belongs_to(message.window, dialog)) return false;
  if (message.type == MessageType::character) return is_dialog_character(message.key);
  if (message.type != MessageType::key_down || message.modifiers & (mod_ctrl | mod_alt)) return false;
  switch (message.key) {
    case key_tab:
      move_focus(dialog, message.window, !(message.modifiers & mod_shift));
      return true;
    case key_enter:
      post_command(dialog, 1);
      return true;
    case key_escape:
      post_command(dialog, 2);
      return true;
    default:
      return push_by_mnemonic(dialog, message.window, message.key);
  }
}

}  // namespace platform
