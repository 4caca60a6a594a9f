// Inside the text windows only: what a text window's keys hand to a running line input
// (typed units into the key queue, the recall and paste requests), and its start-up
// state.
#pragma once

// Line-editing requests a key makes while a line input runs.
constexpr int kvr_line_recall = 1;  // Up arrow: type the last line again
constexpr int kvr_line_paste = 2;   // Ctrl+V: type the clipboard text up to its first line break

// Puts one typed unit at the end of the key queue; dropped when the queue is full.
void QueueTypedUnit(char16_t unit);
// Makes the request pending unless one is pending already.
void RequestLineEdit(int request);
// Start-up: empty key queue, empty recall buffer, no request pending.
void ResetLineInput();
