// The two message pumps. Neither blocks: each handles what is waiting for its own thread
// and returns. Both stop at the quit message and post it again, so that a wait nested
// in a command never swallows the end of the outer message loop.
#pragma once

#include "platform/message.h"

// Worker thread. Dialog keys (Tab, Enter, Esc) of the input box and the button box are
// handled for them while they are open. Always returns 0.
int KVR_DoEvents();

// Interface thread: the same without dialog handling. Returns false when it met the
// quit message (posted again), true otherwise.
bool PumpInterfaceMessages();

// The dialog handling of the worker's pump for one message (frame clicks routed, dialog
// keys of the two boxes); true when it handled the message. The worker thread also has
// every modal loop it runs apply it (property pages, message boxes), as its thread filter.
bool HandleBoxDialogMessage(platform::Message& message);

// The worker's dialog windows, set by the input box and the button box while open.
extern platform::WindowId kvr_input_box_dialog;
extern platform::WindowId kvr_button_box_dialog;
