// The main window's right-button menu: Paste, Start, Stop, Exit, the four windows to
// create and Window Info, built afresh for every click; then the items the program added.
#pragma once

// Interface thread, at a right button press at this client point: nothing while a picker
// runs; else the menu at the pointer, tracked by either button, its items that build
// windows greyed while the user program runs or a line input waits; the chosen item
// arrives at the main window as a command.
void ShowMainWindowMenu(int client_x, int client_y);

// Any thread: adds an item of the program's own after the framework's items (a separator
// before the first), never greyed, in the order added. Its action runs on the interface
// thread when the item is chosen, so it should only hand the work on (for example set a
// word the user program polls). False for an empty text, no action or a full table.
constexpr int kvr_program_menu_items = 16;
bool KVR_AppendMainMenuItem(const char* text, void (*action)());
