// The main window's commands that build a layout by hand: Paste, Image Window, Text
// Window, Input Box, Button Box and Window Info; the questions are asked in text window 0.
#pragma once

#include <string>

// Interface thread: one of the commands kvr_command_paste, _image_window, _text_window,
// _input_box, _button_box, _window_info; others are ignored.
void RunMainWindowCommand(int command);

// The title of a window made here: "%03d" with the slot, followed by a blank and the name
// when there is one, cut at 255 bytes on a character boundary.
std::string SlotTitle(int slot, const char* name);
