// What the user program keeps open that must be finished when the process ends without
// the program's own end (Exit while the worker does not stop, exit() under a live worker,
// the lost X server, the worker's own end): a function pointer the program sets, called
// from whichever thread ends the process, so it must be safe from any thread and more
// than once. nullptr means nothing needs finishing.
#pragma once

#include <atomic>

extern std::atomic<void (*)()> kvr_program_close_hook;
