// Scripted user program for the logs at the program's end: KVR_Ready adds the reporting
// camera hook, opens text window 0, starts its log and starts KVR_Main, which prints
// numbered lines until Stop (or, once told to "ignore stop", for ever) and then "Stop".
// Reports when the log has taken line 100; told to "hold after 100", it then prints no more.
#include "framework/kovral.h"
#include "platform/clock.h"
#include "script_support.h"

void KVR_Ready() {
  InstallReportingCameraHook();
  KVR_OpenTextWindow(0, 100, 100, 400, 300);
  ScriptReport("start log %d", KVR_StartLog(0));
  kvr_start.store(1);
}

void KVR_Main() {
  const bool ignore_stop = ScriptToldTo("ignore stop");
  const bool hold = ScriptToldTo("hold after 100");
  for (int i = 0; ignore_stop || kvr_stop.load() == 0; ++i) {
    KVR_Printf("line %d\n", i);
    if (i == 100) {
      ScriptReport("printed 100");
      while (hold) platform::sleep_ms(1);
    }
  }
  KVR_Printf("Stop\n");
}
