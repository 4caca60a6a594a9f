// The text window's own commands (from its right-button menu, its Ctrl keys, or posted
// by the main window), the menu and the keys pressed while no line input runs.
#pragma once

namespace platform {
struct Message;
}

constexpr int kvr_command_select_text_window = 1069;
constexpr int kvr_command_text_window_info = 1045;
constexpr int kvr_command_interpreter = 1029;
constexpr int kvr_command_start_log = 1024;
constexpr int kvr_command_stop_log = 1025;
constexpr int kvr_command_copy_log = 1030;
constexpr int kvr_command_about = 1020;
constexpr int kvr_command_destroy_text_window = 1006;

// The report lives above the text windows (it reads the image slots too); start-up sets
// it. Without it, Window Info only selects the window.
void SetWindowInfoReport(int (*report)(unsigned n));
// The command interpreter lives above the text windows too (it reads the drawing colours);
// start-up sets it. Without it, Command and the space bar only select the window.
void SetCommandInterpreter(int (*interpreter)());

// Carries out one of the commands above for text window n; others are ignored.
void RunTextWindowCommand(int n, int command);
// The right-button menu at a client point of window n, with its check marks; nothing
// while a line input runs. A chosen item arrives at the window as a command.
void ShowTextWindowMenu(int n, int client_x, int client_y);
// A key pressed in window n while no line input runs.
void TextWindowKey(int n, const platform::Message& key);
