// Scripted user program: asks for a start in KVR_Ready; KVR_Main polls kvr_stop through
// KVR_Wait and reports the run state as it begins and returns.
#include "framework/kovral.h"
#include "script_support.h"

void KVR_Ready() {
  InstallReportingCameraHook();
  ScriptReport("ready");
  kvr_start.store(1);
}

void KVR_Main() {
  ScriptReport("main begins stop=%d", kvr_stop.load());
  while (KVR_Wait(5) == 0) {
  }
  ScriptReport("main returns start=%d exit=%d", kvr_start.load(), kvr_exit.load());
}
