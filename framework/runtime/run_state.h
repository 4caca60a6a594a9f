// The run state shared by the interface thread, the worker thread and the user program:
// plain words, one thread writes and another polls. Stores are release, loads acquire.
#pragma once

#include <atomic>

// A start of KVR_Main is requested (Start, key S, or the user program itself).
extern std::atomic<int> kvr_start;
// KVR_Main is running on the worker thread.
extern std::atomic<int> kvr_running;
// Stop or Exit has been requested; KVR_Main must return soon after it becomes 1.
extern std::atomic<int> kvr_stop;
// 0 running, 1 Exit requested, 2 the worker's clean-up is done (or Exit did it instead).
extern std::atomic<int> kvr_exit;
// Non-zero while a line input of a text window waits for a line (the text window's
// number plus 1); Exit clears it so that the waiting input returns at once.
extern std::atomic<int> kvr_line_input;
