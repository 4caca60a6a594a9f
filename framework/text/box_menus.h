// Inside the text windows only: what the input box and the button box share, the
// one-item pop-up menus and the rename prompt in the current text window.
#pragma once

#include "platform/window.h"

// Shows a pop-up menu with one item at a client point of the window; a chosen item
// arrives at the window as a command message.
void ShowOneItemMenu(platform::WindowId window, int client_x, int client_y, int command, const char* text);

constexpr int kvr_answer_bytes = 256;
// Brings the current text window to the front (or opens one), prints "%d '%s' ->" with
// the number and the current name and reads the answer into `answer`.
void AskForName(int number, const char* current, char (&answer)[kvr_answer_bytes]);
