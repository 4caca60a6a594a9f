// Log files of the text windows: while a window logs, everything printed or typed in it
// goes to "<start dir>KOVRAL<instance><window>.LOG". The log state and file of every
// window are guarded by one lock, since the worker prints while Exit on the interface
// thread may close them.
#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "base/end_hooks.h"
#include "framework/text/text_slots.h"

// 3 n out of range or the window not open, 1 already logging, 2 the file could not be
// created (after a message box), 0 logging. A paused log resumes at its end; otherwise
// the file is created anew.
int KVR_StartLog(unsigned n);
// 2 n out of range or the window not open, 1 no log, 0 paused (the file stays open).
int KVR_StopLog(unsigned n);
// Closes every log file; every log state goes back to 0.
void KVR_CloseLogs();
// KVR_CloseLogs at the program's end. With the worker given up, a log call it is stuck
// in keeps the lock and its file: every whole line written so far is in it already.
void CloseLogsAtEnd(EndKind kind);
// Puts the whole log file on the clipboard as text. 4 n out of range or the window not
// open, 1 the clipboard refused it, 2 the file could not be read, 3 out of memory, 0 done.
// A log that was open is opened again for appending.
int KVR_CopyLog(unsigned n);

// The log file's path for window n, built in one place; nothing when it would be longer
// than a path may be.
std::optional<std::string> LogFileName(unsigned n);
// The window's log state under the lock (kvr_log_off for a window number out of range).
int LogState(unsigned n);
// Appends the text to the window's log when it is logging; each line reaches the file
// when its line feed is written, so a crash loses at most the line being written.
void WriteToLog(TextWindowSlot& slot, std::string_view text);
// A destroyed window's log: closed, so that a later window under the same number starts
// its own file with nothing of this one still buffered.
void CloseLog(unsigned n);
