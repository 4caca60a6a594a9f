// The image window procedure and the class registration, apart from the image windows
// themselves: it includes everything it dispatches to, which in turn relies on the image
// windows.
#include "framework/image/image_window_class.h"

#include "framework/image/image_commands.h"
#include "framework/image/image_exchange_commands.h"
#include "framework/image/image_extensions.h"
#include "framework/image/image_window.h"
#include "framework/image/image_window_input.h"
#include "framework/image/pickers.h"
#include "framework/runtime/snapping.h"
#include "platform/message.h"
#include "platform/window.h"

// Offers a window message to a chain of handlers and stops with 0 at the first that takes it; what
// is left reaches the switch and then the platform's default. The order matters: the input handler
// claims the key presses and wheel turns that reach it, so nothing after it sees them.
// Registration ties this procedure to the class name that image creation uses.
intptr_t ImageWindowProc(platform::WindowId window, platform::Message& message) {
  using platform::MessageType;
  if (HandleSnapMessages(window, message)) return 0;
  if (HandlePickerMouse(window, message)) return 0;
  if (HandleImageWindowInput(window, message)) return 0;
  if (HandleImageExchangeMessages(window, message)) return 0;
  if (message.type == MessageType::command && RunImageCommand(window, message.command & 0xFFFF)) return 0;
  if (message.type == MessageType::command && RunAddedMenuItem(window, message.command & 0xFFFF)) return 0;
  switch (message.type) {
    case MessageType::paint:
      // While the slot is not in use, as during creation or a zoom, the lookup gives -1, which
      // becomes 4294967295; KVR_Update rejects that and draws nothing.
      KVR_Update(static_cast<unsigned>(FindSlotByWindow(window)));
      return 0;
    case MessageType::sizing:
      // Replacing the proposed rectangle with the present one keeps a border drag from changing
      // the size.
      if (message.proposed) *message.proposed = platform::outer_rect(window);
      return 0;
    case MessageType::close:
      KVR_DestroyImage(static_cast<unsigned>(FindSlotByWindow(window)));
      return 0;
    case MessageType::create:
    case MessageType::destroy:
      return 0;
    default:
      return platform::default_window_proc(window, message);
  }
}

bool RegisterImageWindowClass() {
  platform::WindowClass window_class;
  window_class.name = kvr_image_window_class;
  window_class.procedure = ImageWindowProc;
  window_class.background = 0x000000;
  return platform::register_class(window_class);
}
