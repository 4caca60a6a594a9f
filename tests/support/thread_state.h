// What a thread of the test process is doing, as the kernel sees it: for tests that must
// act while another thread waits inside a call (for the server, a lock, a pipe).
#pragma once

#include <sys/types.h>

namespace kvt {

// The calling thread's id, as the kernel and /proc name it.
pid_t this_thread_id();
// The thread sleeps in the kernel now (it waits for something), from /proc.
bool thread_sleeps(pid_t thread);

}  // namespace kvt
