// The worker thread's life. The user program's entry points KVR_Ready and KVR_Main are
// supplied at link time; the cameras are closed through the end hooks.
#include "framework/runtime/worker.h"

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>

#include "base/end_hooks.h"
#include "framework/runtime/framework_parts.h"
#include "framework/runtime/mailbox.h"
#include "framework/runtime/main_window_handles.h"
#include "framework/runtime/pumps.h"
#include "framework/runtime/run_state.h"
#include "framework/runtime/snapping.h"
#include "framework/runtime/user_program.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "platform/window.h"

namespace {

std::thread worker;
std::mutex end_mutex;
std::condition_variable end_changed;
bool worker_ended = false;  // guarded by end_mutex
std::atomic<bool> worker_joined{false};

// exit(n) while the worker lives (a user program's habit on fatal errors, from KVR_Ready
// or KVR_Main): the destructors that would follow run under the other thread and end at
// the joinable worker with an abort. End with the program's status instead, cameras
// released and output written.
void end_under_live_worker(int status, void*) {
  if (worker_joined.load(std::memory_order_acquire)) return;
  RunEndHooks(EndKind::orderly);
  std::fflush(nullptr);
  _exit(status);
}

// The thread that finds the X server gone may be either one, and the other may be stuck
// anywhere: nothing here waits for it.
void end_without_server() {
  CloseFrameworkPartsAtExit(EndKind::abandoned);
  RunEndHooks(EndKind::abandoned);
}

void run_main() {
  platform::set_accepts_drops(kvr_main_window, false);
  kvr_running.store(1, std::memory_order_release);
  kvr_start.store(0, std::memory_order_release);
  kvr_stop.store(0, std::memory_order_release);
  KVR_Main();
}

void worker_life() {
  // Nothing is open yet: a worker without a queue ends the start at once.
  if (const std::string problem = platform::attach_thread(); !problem.empty()) {
    std::fprintf(stderr, "KOVRAL: the worker thread %s\n", problem.c_str());
    _exit(1);
  }
  platform::set_thread_message_filter(HandleBoxDialogMessage);
  KVR_Ready();
  KVR_UpdateSnapTable();
  while (kvr_exit.load(std::memory_order_acquire) == 0) {
    platform::sleep_ms(1);
    KVR_DoEvents();
    if (RequestMailbox.code.load(std::memory_order_acquire) != 0) ServeRequest();
    if (kvr_start.load(std::memory_order_acquire) == 1) {
      run_main();
      // After Exit the run state stays as it is and the main window is left alone.
      if (kvr_exit.load(std::memory_order_acquire) != 0) break;
      kvr_running.store(0, std::memory_order_release);
      kvr_stop.store(0, std::memory_order_release);
      platform::set_accepts_drops(kvr_main_window, true);
    }
  }
  // The user program has returned: nothing prints into the logs any more.
  CloseFrameworkPartsAtExit(EndKind::orderly);
  RunEndHooks(EndKind::orderly);
  kvr_exit.store(2, std::memory_order_release);
  KVR_DoEvents();
  {
    std::lock_guard lock(end_mutex);
    worker_ended = true;
  }
  end_changed.notify_all();
}

}  // namespace

void StartWorkerThread() {
  on_exit(end_under_live_worker, nullptr);
  // Losing the X server ends the process from whichever thread finds out: the logs and
  // the cameras go first.
  platform::set_lost_server_hook(end_without_server);
  worker = std::thread(worker_life);
}

bool WaitForWorkerEnd(std::chrono::milliseconds limit) {
  std::unique_lock lock(end_mutex);
  return end_changed.wait_for(lock, limit, [] { return worker_ended; });
}

void JoinWorkerThread() {
  if (worker.joinable()) worker.join();
  worker_joined.store(true, std::memory_order_release);
}

void GiveUpWorkerThread() {
  if (worker.joinable()) worker.detach();
}
