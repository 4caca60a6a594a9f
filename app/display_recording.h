// Recording of "lenti-display" during a run: started and stopped with F9 in its window,
// the main window's menu item, or "record FILE" / "record stop" on the command line; and
// of the quilt of the views ("record-quilt FILE" / "record-quilt stop"). One picture a
// pass, losslessly; the state and size after the caption of "lenti-display" (of
// "display" for the quilt). A recording stops, with a console line, at Stop, at a new
// display size (view count for the quilt), when its window is closed and when the disk
// is full. On the worker thread.
#pragma once

#include <string>

// Once, at set-up: the menu item and the hook that finishes a recording when the process
// ends without the loop's own end.
void AddRecordingControls();
// A key in an image window: true when it was the recording's (F9 in "lenti-display").
bool TakeRecordingKey(int slot, int key);
// At the start of a run: no request left over from before.
void ForgetRecordingRequests();

void StartRecording(const std::string& path);
void StartQuiltRecording(const std::string& path);
// why: what stopped it, for the console line ("record stop" and "record-quilt stop" say
// so when nothing records).
void StopRecording(const char* why);
void StopQuiltRecording(const char* why);
void StopRecordings(const char* why);
// After each pass's interlace: the display and the quilt into their recordings, and a
// request from the main window's menu carried out.
void RecordDisplay();
