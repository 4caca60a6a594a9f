// What every control shares: class registration, creation with its state as user data,
// the tab order, notifications to the parent, the push, focus, paint and destroy
// handling common to all of them, and the loop of modal dialogs (window.h, control_look.h).
#include "platform/x11/control_base.h"

#include <algorithm>

#include "controls.h"
#include "keys.h"
#include "metrics.h"

namespace platform {
namespace {

// Control classes carry this prefix, which tells their user data is a ControlState.
constexpr std::string_view control_prefix = "platform.control.";

// Clears the user data before the delete, so control_state gives null for this window instead of a
// dangling pointer.
void control_destroyed(WindowId control) {
  ControlState* state = control_state(control);
  set_user_data(control, nullptr);
  delete state;
}

}  // namespace

// Can be called before each creation; it hands back the same name pointer, so the call fits
// directly into a create function's argument list.
const char* ensure_class(const char* name, WindowProc procedure, bool double_clicks) {
  register_class({.name = name, .procedure = procedure, .background = look::face,
                  .double_clicks = double_clicks});  // refused once the name is taken
  return name;
}

// Takes ownership of state: the destroy message frees it through control_destroyed, and a failed
// creation frees it here. The caller must not delete it or use it after a null result.
WindowId create_control(const char* class_name, WindowId parent, int id, const Rect& where,
                        std::string_view text, ControlState* state) {
  CreateParams params;
  params.class_name = class_name;
  params.title = std::string(text);
  params.x = where.left;
  params.y = where.top;
  // An empty or inverted rectangle still asks for a window of at least 1 by 1.
  params.client_width = std::max(1, where.width());
  params.client_height = std::max(1, where.height());
  params.style = {.visible = true, .caption = false, .close_box = false, .child = true};
  params.parent = parent;
  params.control_id = id;
  params.user_data = state;
  WindowId control = create_window(params);
  if (!control) delete state;
  return control;
}

// Walks up the parent chain starting with the window itself, so a window belongs to itself. A null
// window or ancestor gives false.
bool belongs_to(WindowId window, WindowId ancestor) {
  for (WindowId w = window; w; w = parent_of(w))
    if (w == ancestor) return true;
  return false;
}

// The prefix is checked before the cast because other windows keep other types in their user data,
// as the colour chooser does with its Chooser.
ControlState* control_state(WindowId window) {
  if (!class_name_of(window).starts_with(control_prefix)) return nullptr;
  return static_cast<ControlState*>(user_data(window));
}

// Looks at direct children and keeps the order of children_of, which becomes the Tab order. Hidden
// controls are left out.
std::vector<WindowId> tab_stops_of(WindowId parent) {
  std::vector<WindowId> stops;
  for (WindowId child : children_of(parent)) {
    ControlState* state = control_state(child);
    if (state && state->tab_stop && is_visible(child)) stops.push_back(child);
  }
  return stops;
}
// Dispatches instead of posting, so the parent's handler runs before this returns. That handler
// may destroy the control; callers should not rely on its state afterwards.
void notify_parent(WindowId control, int notify) {
  WindowId parent = parent_of(control);
  if (!parent) return;
  Message message;
  message.type = MessageType::command;
  message.window = parent;
  message.command = control_id(control);
  message.notify = notify;
  message.source = control;
  dispatch_message(message);
}

// True means the message is used up, even if it changed nothing, such as a press of another
// button. False leaves it to further handling, which kill_focus needs for its repaint.
bool handle_push(WindowId control, PushableState& state, const Message& message,
                 void (*pushed)(WindowId control)) {
  switch (message.type) {
    case MessageType::button_down:
    // The second press of a double click counts as a press of its own, so quick clicking pushes
    // twice.
    case MessageType::button_double:
      if (message.button != 1) return true;
      set_focus(control);
      // tracking says that a press began here and lasts until release; inside follows the pointer
      // and can go off and on again meanwhile.
      state.tracking = state.inside = true;
      invalidate(control);
      return true;
    case MessageType::mouse_move: {
      if (!state.tracking) return true;
      Size size = client_size(control);
      bool inside = Rect{0, 0, size.width, size.height}.contains(message.x, message.y);
      // Repaints on crossing the edge, not on each move.
      if (inside != state.inside) invalidate(control);
      state.inside = inside;
      return true;
    }
    case MessageType::button_up: {
      if (message.button != 1 || !state.tracking) return true;
      Size size = client_size(control);
      bool completed = Rect{0, 0, size.width, size.height}.contains(message.x, message.y);
      // The state is reset before pushed runs, because the callback can close the window and free
      // the state with it. A release outside ends the press without a push.
      state.tracking = state.inside = false;
      invalidate(control);
      if (completed) pushed(control);
      return true;
    }
    case MessageType::key_down:
      if (message.key != key_space || message.modifiers & (mod_ctrl | mod_alt)) return false;
      // Auto-repeat sends further key_down messages while the key is held; the first one repaints.
      if (!state.space_held) invalidate(control);
      state.space_held = true;
      return true;
    case MessageType::key_up:
      if (message.key != key_space || !state.space_held) return false;
      state.space_held = false;
      invalidate(control);
      pushed(control);
      return true;
    case MessageType::kill_focus:
      // Forgets a held space, so that its release after the focus has moved does not push.
      state.space_held = false;
      return false;  // the common handling repaints
    default:
      return false;
  }
}

// Expects the user data to be a ControlState and returns false without one. After a destroy
// message the state is gone, so the caller must not touch a pointer it took earlier.
bool handle_common(WindowId control, Message& message, DrawFunction draw) {
  auto* state = state_of<ControlState>(control);
  if (!state) return false;
  switch (message.type) {
    case MessageType::set_focus:
    case MessageType::kill_focus:
      state->focused = message.type == MessageType::set_focus;
      invalidate(control);
      return true;
    case MessageType::paint:
      if (Surface* surface = state->canvas.begin(control)) {
        draw(control, *surface);
        state->canvas.present(control);
      }
      return true;
    case MessageType::destroy:
      control_destroyed(control);
      return true;
    default:
      return false;
  }
}

namespace {

// The owner is disabled while a modal dialog is up: its input and close requests go
// nowhere.
bool is_owner_input(const Message& message, WindowId owner) {
  // Paint is not in this list, so the owner keeps redrawing behind the dialog.
  switch (message.type) {
    case MessageType::key_down:
    case MessageType::key_up:
    case MessageType::character:
    case MessageType::button_down:
    case MessageType::button_up:
    case MessageType::button_double:
    case MessageType::wheel:
    case MessageType::close:
      return owner && belongs_to(message.window, owner);
    default:
      return false;
  }
}

}  // namespace

WindowId create_centred_dialog(const char* class_name, std::string_view title, int width, int height,
                               WindowId owner, void* user_data) {
  const Metrics& m = metrics();
  const WindowStyle style{.visible = false, .caption = true, .close_box = true, .resizable = false};
  const Size outer = outer_size_for_client(width, height, style);
  CreateParams params;
  params.class_name = class_name;
  params.title = std::string(title);
  // Centres the outer size, frame included: 480 on a 1920 wide screen starts at 720. A dialog
  // larger than the screen starts at 0, which keeps its top left corner visible.
  params.x = std::max(0, (m.screen_width - outer.width) / 2);
  params.y = std::max(0, (m.screen_height - outer.height) / 2);
  params.client_width = width;
  params.client_height = height;
  params.style = style;
  params.owner = owner;
  params.user_data = user_data;
  return create_window(params);
}

// The dialog may already be gone when the loop ends, and the owner may have been destroyed
// meanwhile, so both are checked first. An owner of another thread is not raised.
void close_dialog(WindowId dialog, WindowId owner) {
  if (is_window(dialog)) destroy_window(dialog);
  if (owner && is_window(owner) && owned_by_current_thread(owner)) bring_to_foreground(owner);
}

void run_modal_loop(WindowId dialog, WindowId owner, const std::function<bool()>& done) {
  const ModalDialogScope modal;
  // A dialog destroyed from elsewhere also ends the loop, since its own done flag might then stay
  // false.
  run_nested_loop([&] { return done() || !is_window(dialog); },
                  [&](Message& message) {
                    // Dialog keys come first, so Tab, Enter and Esc do not reach the focused
                    // control.
                    if (handle_dialog_message(dialog, message)) return true;
                    // A click on the owner activates it: the dialog comes back on top.
                    if (owner && message.type == MessageType::activate && message.param == 1 &&
                        message.window == owner) {
                      // The owner still gets its activation; its handler could close the dialog,
                      // hence the check that follows.
                      dispatch_message(message);
                      if (is_window(dialog)) bring_to_foreground(dialog);
                      return true;
                    }
                    return is_owner_input(message, owner);
                  });
}

}  // namespace platform
