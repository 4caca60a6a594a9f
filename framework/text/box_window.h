// Inside the text windows only: what the input box and the button box share, their
// windows (class, creation, showing, destruction), one-item pop-up menus and the rename
// prompt in the current text window.
#pragma once

#include "platform/geometry.h"
#include "platform/window.h"

// A class on the button face that receives double clicks.
bool RegisterBoxClass(const char* name, platform::WindowProc procedure);
// A captioned, sizable box owned by the main window, its outer top-left corner at (x, y).
platform::WindowId CreateBox(const char* class_name, const char* title, int x, int y, platform::Size client);
// Paints the box at once and brings it to the front.
void ShowBox(platform::WindowId box);
// Destroys the box; when the platform refuses, says so in a message box owned by the
// main window.
void DestroyBox(platform::WindowId box, const char* refusal, const char* caption);

// Shows a pop-up menu with one item at a client point of the window; a chosen item
// arrives at the window as a command message.
void ShowOneItemMenu(platform::WindowId window, int client_x, int client_y, int command, const char* text);

constexpr int kvr_answer_bytes = 256;
// Brings the current text window to the front (or opens one), prints "%d '%s' ->" with
// the number and the current name and reads the answer into `answer`.
void AskForName(int number, const char* current, char (&answer)[kvr_answer_bytes]);
