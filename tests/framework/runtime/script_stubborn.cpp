// Scripted user program whose KVR_Main never looks at kvr_stop: Exit must end the
// process on its own after its wait.
#include "framework/kovral.h"
#include "platform/clock.h"
#include "script_support.h"

void KVR_Ready() {
  InstallReportingCameraHook();
  ScriptReport("ready");
  kvr_start.store(1);
}

void KVR_Main() {
  ScriptReport("main begins");
  for (;;) platform::sleep_ms(1);
}
