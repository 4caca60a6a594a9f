// Recording of "lenti-display" during a run: started and stopped with F9 in its window,
// the main window's menu item, or "record FILE" / "record stop" on the command line; one
// picture a pass, losslessly; the state and size after the window's caption. It stops,
// with a console line, at Stop, at a new display size, when the window is closed and when
// the disk is full. On the worker thread, except where said.
#pragma once

#include <string>

// Once, at set-up: the key, the menu item and the hook that finishes a recording when
// the process ends without the loop's own end.
void AddRecordingControls();
// At the start of a run: no request left over from before.
void ForgetRecordingRequests();

void StartRecording(const std::string& path);
// why: what stopped it, for the console line.
void StopRecording(const char* why);
// After each pass's interlace: the display into the recording, and a request from the
// main window's menu carried out.
void RecordDisplay();
