// KVR_DoEvents and PumpInterfaceMessages over the platform's per-thread queue.
#include "framework/runtime/pumps.h"

#include "platform/controls.h"

platform::WindowId kvr_input_box_dialog = nullptr;
platform::WindowId kvr_button_box_dialog = nullptr;

namespace {

// Returns false when the quit message was met (and posted again for the outer loop).
bool pump(bool with_dialogs) {
  platform::Message message;
  while (platform::peek_message(message)) {
    if (message.type == platform::MessageType::quit) {
      platform::post_quit(static_cast<int>(message.param));
      return false;
    }
    if (with_dialogs) {
      if (kvr_input_box_dialog != nullptr && platform::handle_dialog_message(kvr_input_box_dialog, message)) {
        continue;
      }
      if (kvr_button_box_dialog != nullptr && platform::handle_dialog_message(kvr_button_box_dialog, message)) {
        continue;
      }
    }
    platform::dispatch_message(message);
  }
  return true;
}

}  // namespace

int KVR_DoEvents() {
  pump(true);
  return 0;
}

bool PumpInterfaceMessages() { return pump(false); }
