// The worker thread's life. The user program's entry points KVR_Ready and KVR_Main are
// supplied at link time; the cameras are closed through kvr_camera_close_hook.
#include "framework/runtime/worker.h"

#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "base/camera_close_hook.h"
#include "base/program_close_hook.h"
#include "framework/runtime/framework_parts.h"
#include "framework/runtime/mailbox.h"
#include "framework/runtime/main_window.h"
#include "framework/runtime/pumps.h"
#include "framework/runtime/run_state.h"
#include "framework/runtime/snapping.h"
#include "framework/runtime/user_program.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace {

std::thread worker;
std::atomic<bool> worker_ended{false};
std::atomic<bool> worker_joined{false};

// What the program keeps open (a recording) is finished first, while its pictures still come.
void close_cameras() {
  if (auto finish = kvr_program_close_hook.load()) finish();
  if (auto close = kvr_camera_close_hook.load()) close();
}

// exit(n) while the worker lives (a user program's habit on fatal errors, from KVR_Ready
// or KVR_Main): the destructors that would follow run under the other thread and end at
// the joinable worker with an abort. End with the program's status instead, cameras
// released and output written.
void end_under_live_worker(int status, void*) {
  if (worker_joined.load(std::memory_order_acquire)) return;
  close_cameras();
  std::fflush(nullptr);
  _exit(status);
}

void run_main() {
  platform::set_accepts_drops(kvr_main_window, false);
  kvr_running.store(1, std::memory_order_release);
  kvr_start.store(0, std::memory_order_release);
  kvr_stop.store(0, std::memory_order_release);
  KVR_Main();
}

void worker_life() {
  platform::attach_thread();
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
  CloseFrameworkPartsAtExit();
  close_cameras();
  kvr_exit.store(2, std::memory_order_release);
  KVR_DoEvents();
  worker_ended.store(true, std::memory_order_release);
}

}  // namespace

void StartWorkerThread() {
  on_exit(end_under_live_worker, nullptr);
  // Losing the X server ends the process from whichever thread finds out: the cameras go first.
  platform::set_lost_server_hook(close_cameras);
  worker = std::thread(worker_life);
}

bool WorkerThreadEnded() { return worker_ended.load(std::memory_order_acquire); }

void JoinWorkerThread() {
  if (worker.joinable()) worker.join();
  worker_joined.store(true, std::memory_order_release);
}

void GiveUpWorkerThread() {
  if (worker.joinable()) worker.detach();
}
