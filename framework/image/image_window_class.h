// The image window class and its procedure, which hands each message to the part of the
// image windows it belongs to: snapping, pickers, keys and menus, files and the
// clipboard, the commands, and display.
#pragma once
#include <cstdint>

#include "platform/window_id.h"

namespace platform {
struct Message;
}

bool RegisterImageWindowClass();
intptr_t ImageWindowProc(platform::WindowId window, platform::Message& message);
