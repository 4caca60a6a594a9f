// The image window's commands that move pictures in and out: cut, copy and paste,
// loading and saving through the file dialogs, and dropped files.
#pragma once
#include <cstdint>

#include "platform/window_id.h"

namespace platform {
struct Message;
}  // namespace platform

constexpr int kvr_command_load_image = 1004;
constexpr int kvr_command_save_image = 1010;
constexpr int kvr_command_cut = 1011;
constexpr int kvr_command_copy = 1012;
constexpr int kvr_command_paste_by_click = 1013;
constexpr int kvr_command_paste_at_origin = 1014;

// True when the message was one of these and has been handled.
bool HandleImageExchangeMessages(platform::WindowId window, platform::Message& message);
