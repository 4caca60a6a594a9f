// Scripted user program for Exit during a line input: KVR_Main, started by KVR_Ready,
// prompts in text window 0 and waits for a line, then runs until Stop; it reports what
// the input returned, and the camera close hook reports which thread cleaned up.
#include "framework/kovral.h"
#include "script_support.h"

void KVR_Ready() {
  InstallReportingCameraHook();
  kvr_start.store(1);
}

void KVR_Main() {
  KVR_OpenTextWindow(0, 100, 100, 400, 300);
  KVR_Printf("Cmd>");
  char line[256] = "unchanged";
  KVR_Input(line);
  ScriptReport("input returned '%s' exit=%d", line, kvr_exit.load());
  while (KVR_Wait(5) == 0) {
  }
  ScriptReport("main returns");
}
