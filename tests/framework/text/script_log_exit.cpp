// Scripted user program for the logs at Exit: KVR_Ready opens text window 0, starts its
// log and starts KVR_Main, which prints numbered lines until Stop (or, once told to
// "ignore stop", for ever) and then "Stop". Reports when the log has taken 100 lines.
#include "framework/kovral.h"
#include "script_support.h"

void KVR_Ready() {
  KVR_OpenTextWindow(0, 100, 100, 400, 300);
  ScriptReport("start log %d", KVR_StartLog(0));
  kvr_start.store(1);
}

void KVR_Main() {
  const bool ignore_stop = ScriptToldTo("ignore stop");
  for (int i = 0; ignore_stop || kvr_stop.load() == 0; ++i) {
    KVR_Printf("line %d\n", i);
    if (i == 100) ScriptReport("printed 100");
  }
  KVR_Printf("Stop\n");
}
