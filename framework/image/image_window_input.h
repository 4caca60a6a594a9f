// The image window's input side: the two menus on right, Ctrl+right and middle clicks,
// the keys table and the Ctrl+wheel zoom. Menus stay shut and keys that start a picker
// do nothing while the worker is busy (worker_busy.h); every key is off while a picker
// runs, and so are dropped files.
#pragma once

#include "platform/window_id.h"

namespace platform {
struct Message;
}  // namespace platform

// True when the message was input of this kind and has been handled.
bool HandleImageWindowInput(platform::WindowId window, platform::Message& message);

// Keys the image windows leave unused (none while a picker runs) go to the program's
// handler, on the worker thread: the slot, the key code and the modifiers (platform
// keys.h). Null: none.
using KvrImageKeyHandler = void (*)(int slot, int key, unsigned modifiers);
void KVR_SetImageKeyHandler(KvrImageKeyHandler handler);
