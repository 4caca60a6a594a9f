// Scripted user program for the mailbox: while KVR_Main runs it has the interface thread
// make two requests, the second nested in the first one's wait, changes the status line
// from the worker, and runs until Stop. The requests report when the worker serves them.
#include <atomic>

#include "framework/kovral.h"
#include "framework/runtime/main_window.h"
#include "script_support.h"

namespace {

std::atomic<int> requests_made{0};

int serve(void* number) {
  const int n = static_cast<int>(reinterpret_cast<intptr_t>(number));
  ScriptReport("served %d running=%d drops=%d", n, kvr_running.load(),
               platform::accepts_drops(kvr_main_window) ? 1 : 0);
  return 100 + n;
}

void request(int n) {
  RunOnInterfaceThread([n] {
    ScriptReport("request %d made", n);
    requests_made.fetch_add(1);
    const int result = RequestTestCall(serve, reinterpret_cast<void*>(static_cast<intptr_t>(n)));
    ScriptReport("request %d done %d", n, result);
  });
}

}  // namespace

void KVR_Ready() { kvr_start.store(1); }

void KVR_Main() {
  ScriptReport("main begins drops=%d", platform::accepts_drops(kvr_main_window) ? 1 : 0);
  request(1);
  request(2);
  // Request 1 has the slot; request 2 waits for it inside request 1's wait.
  while (requests_made.load() < 2 || RequestMailbox.code.load() == 0) KVR_Wait(1);
  ScriptReport("requests waiting");
  while (!ScriptToldTo("set status")) KVR_Wait(5);
  KVR_SetStatusText("main busy");
  ScriptReport("status set");
  while (KVR_Wait(5) == 0) {
  }
  ScriptReport("main returns");
}
