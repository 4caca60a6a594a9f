// The main window's right-button menu: Paste, Start, Stop, Exit, the four windows to
// create and Window Info, built afresh for every click.
#pragma once

// Interface thread, at a right button press at this client point: nothing while a picker
// runs; else the menu at the pointer, tracked by either button, its items that build
// windows greyed while the user program runs or a line input waits; the chosen item
// arrives at the main window as a command.
void ShowMainWindowMenu(int client_x, int client_y);
