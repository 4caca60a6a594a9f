// What the parts of the oxc_ module share among themselves: the lock that keeps opening,
// closing and property calls apart, the count of opens, the gathering of property flags,
// and the wait for camera 0's first frame.
#pragma once

#include <atomic>
#include <mutex>

#include "camera/oxc.h"

// Held by oxc_Open, oxc_Close and the property calls; never by the capture threads.
std::mutex& oxc_module_lock();

// Grows with every successful oxc_Open, so what was made for the open cameras (a property
// page) can tell they have been closed since, even when they were opened again. Read and
// written under the module lock.
extern unsigned oxc_open_serial;

// Sets camera's available flags from the ranges its device reports.
void oxc_gather_available(oxc_Camera& camera);

// How long oxc_Open waits for camera 0's first frame: 3000 ms; tests shorten it.
extern std::atomic<int> oxc_first_frame_wait_ms;
