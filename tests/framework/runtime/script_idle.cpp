// Scripted user program that only reports its instance number and stays idle.
#include "framework/runtime/kovral.h"
#include "script_support.h"

void KVR_Ready() { ScriptReport("instance %d", kvr_instance); }

void KVR_Main() { ScriptReport("main begins"); }
