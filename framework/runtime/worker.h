// The worker thread: runs KVR_Ready once, then its idle loop (sleep 1 ms, pump, serve
// the mailbox, run KVR_Main on a start request) until Exit, then its clean-up.
#pragma once

#include <chrono>

void StartWorkerThread();
// Sleeps until the worker thread has finished its clean-up and is about to end, at most
// `limit`; true when it has.
bool WaitForWorkerEnd(std::chrono::milliseconds limit);
void JoinWorkerThread();
// The forced end of Exit: the worker is left to the process's end, not waited for.
void GiveUpWorkerThread();
