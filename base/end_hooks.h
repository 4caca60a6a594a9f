// What must be finished when the program ends, however it ends (Exit, a signal, the X
// server lost, exit() in the user program): the modules below the runtime (the cameras,
// anything that writes files) add a hook here, and the runtime runs them all at its one
// end without knowing them.
#pragma once

#include <chrono>
#include <mutex>

enum class EndKind {
  orderly,    // the worker thread has left the user program, or is the caller itself
  abandoned,  // the worker thread was given up and may hold any lock of its own: a hook
              // waits for a lock the worker could hold no longer than abandoned_lock_wait
};
// Long enough for a call that is merely busy to give its lock back; one that blocks for
// good keeps it, and what it holds is left to the process's end.
constexpr std::chrono::milliseconds abandoned_lock_wait{250};
// Takes the unlocked lock by then; false when it is still held.
bool LockWithinAbandonedWait(std::unique_lock<std::mutex>& lock);
using EndHook = void (*)(EndKind kind);

// Safe from any thread; a hook added again is kept once. A full table ends the process
// with a line: it is sized for the modules that exist.
void AddEndHook(EndHook hook);
// Every hook, in the order they were added.
void RunEndHooks(EndKind kind);
