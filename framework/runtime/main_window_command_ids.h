// The commands of the main window's menu bar and right-button menu, and its status line's
// control id.
#pragma once

constexpr int kvr_command_start = 1001;
constexpr int kvr_command_exit = 1002;
constexpr int kvr_command_stop = 1003;
constexpr int kvr_command_paste = 1026;
constexpr int kvr_command_image_window = 1027;
constexpr int kvr_command_text_window = 1028;
constexpr int kvr_command_input_box = 1044;
constexpr int kvr_command_window_info = 1045;
constexpr int kvr_command_button_box = 1051;
constexpr int kvr_status_line_id = 2001;
