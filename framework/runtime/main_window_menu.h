// The main window's right-button menu: Paste, Start, Stop, Exit, the four windows to
// create and Window Info, built afresh for every click.
#pragma once

#include "platform/menu.h"

// The state of a greyable item now: greyed while the user program runs or a line input
// waits.
int MainWindowGreyableState();
// The menu of the table, nothing else; for reading it back.
platform::MenuId BuildMainWindowMenu();
// Interface thread, at a right button press at this client point: nothing while a picker
// runs; else the menu at the pointer, tracked by either button; the chosen item arrives
// at the main window as a command.
void ShowMainWindowMenu(int client_x, int client_y);
