// Inside the platform only: what every control shares. Each control is a child window of
// a class named "platform.control.<kind>" whose user data is its state; the parent's
// children in creation order give the dialog keys their tab order.
#pragma once
#include <functional>
#include <string_view>
#include <vector>

#include "platform/x11/control_look.h"
#include "platform/window.h"

namespace platform {

struct ControlState {
  virtual ~ControlState() = default;
  bool tab_stop = false;
  bool focused = false;
  look::Canvas canvas;
  // Called by the dialog keys when Tab brings the focus to this control.
  virtual void focus_by_tab(WindowId /*self*/) {}
  // The key (an upper-case letter or digit) that pushes the control in its dialog, 0 for none.
  virtual char32_t mnemonic_key(WindowId /*self*/) const { return 0; }
};

// Registers a class with the button-face background once per process (later calls only
// return the name).
const char* ensure_class(const char* name, WindowProc procedure, bool double_clicks = false);

// Creates the child window with the state as user data; the window owns the state from
// here on and deletes it when it is destroyed (handle_common).
WindowId create_control(const char* class_name, WindowId parent, int id, const Rect& where,
                        std::string_view text, ControlState* state);

template <class State>
State* state_of(WindowId control) {
  return static_cast<State*>(user_data(control));
}

// True when window is ancestor itself or one of its children, at any depth.
bool belongs_to(WindowId window, WindowId ancestor);

// A hidden, fixed-size dialog window of the class with that client size, centred on the
// screen and owned by owner; nullptr when it cannot be made.
WindowId create_centred_dialog(const char* class_name, std::string_view title, int width, int height,
                               WindowId owner, void* user_data);

// Destroys the dialog if it is still there and gives the owner back the foreground.
void close_dialog(WindowId dialog, WindowId owner);

// The loop of a modal dialog: dispatches every message of the thread until done() holds
// or the dialog is gone, with the dialog keys, keeping input from the owner, and raising
// the dialog again when the owner is activated.
void run_modal_loop(WindowId dialog, WindowId owner, const std::function<bool()>& done);

// The platform's control state of a window, nullptr when it is not a control of ours.
ControlState* control_state(WindowId window);
// The parent's visible tab stops in creation order.
std::vector<WindowId> tab_stops_of(WindowId parent);

// Sends the notification to the parent at once, as a command message with the control's
// identifier and the control as source. The control may be gone when this returns.
void notify_parent(WindowId control, int notify);

// Buttons and check boxes: pushed by the left button pressed on the control and released
// inside it, or by Space pressed and released while the control has the focus.
struct PushableState : ControlState {
  bool tracking = false;    // the left button went down on the control and is still held
  bool inside = false;      // the pointer is inside while tracking
  bool space_held = false;
  bool pushed() const { return (tracking && inside) || space_held; }
};
// Handles the mouse, Space and focus loss; calls `pushed` when a push completes. True
// when the message was one of those.
bool handle_push(WindowId control, PushableState& state, const Message& message,
                 void (*pushed)(WindowId control));

// Messages every control treats the same: focus bookkeeping (repainting), paint through
// the canvas with `draw`, destruction. True when handled.
using DrawFunction = void (*)(WindowId control, Surface& surface);
bool handle_common(WindowId control, Message& message, DrawFunction draw);

}  // namespace platform
