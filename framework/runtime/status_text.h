// The main window's status line: a line of 63 columns in which a text is centred on
// column 18.
#pragma once

#include <string>
#include <string_view>

constexpr int kvr_status_columns = 63;
constexpr int kvr_status_centre = 18;

// p spaces and the text, p = 18 - bytes / 2 (not below 0), the text cut to the 63 - p
// bytes that are left, never inside a character.
std::string StatusLine(std::string_view text);

// Shows the text centred in the status line. From either thread.
void KVR_SetStatusText(const char* text);
// Shows the display's depth, "%d-bit color", the status line's text between other texts.
void ShowColourDepth();
