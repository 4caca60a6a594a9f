// KVR_DoEvents and PumpInterfaceMessages over the platform's per-thread queue.
#include "framework/runtime/pumps.h"

#include "platform/controls.h"
#include "platform/keys.h"
#include "platform/window.h"

platform::WindowId kvr_input_box_dialog = nullptr;
platform::WindowId kvr_button_box_dialog = nullptr;

namespace {

// X reports no clicks on the window manager's caption and border. A right click with
// Shift held anywhere in a dialog box stands for one on its frame: it goes to the box
// itself, in the box's client coordinates, even from a control that keeps its clicks.
void route_frame_click(platform::WindowId dialog, platform::Message& message) {
  if (dialog == nullptr || message.type != platform::MessageType::button_down || message.button != 3 ||
      !(message.modifiers & platform::mod_shift) || message.window == dialog)
    return;
  for (platform::WindowId w = platform::parent_of(message.window); w != nullptr; w = platform::parent_of(w)) {
    if (w != dialog) continue;
    const platform::Rect from = platform::client_rect_on_screen(message.window);
    const platform::Rect to = platform::client_rect_on_screen(dialog);
    message.x += from.left - to.left;
    message.y += from.top - to.top;
    message.window = dialog;
    return;
  }
}

// Returns false when the quit message was met (and posted again for the outer loop).
bool pump(bool with_dialogs) {
  platform::Message message;
  while (platform::peek_message(message)) {
    if (message.type == platform::MessageType::quit) {
      platform::post_quit(static_cast<int>(message.param));
      return false;
    }
    if (with_dialogs && HandleBoxDialogMessage(message)) continue;
    platform::dispatch_message(message);
  }
  return true;
}

}  // namespace

bool HandleBoxDialogMessage(platform::Message& message) {
  route_frame_click(kvr_input_box_dialog, message);
  route_frame_click(kvr_button_box_dialog, message);
  return (kvr_input_box_dialog != nullptr && platform::handle_dialog_message(kvr_input_box_dialog, message)) ||
         (kvr_button_box_dialog != nullptr && platform::handle_dialog_message(kvr_button_box_dialog, message));
}

int KVR_DoEvents() {
  pump(true);
  return 0;
}

bool PumpInterfaceMessages() { return pump(false); }
