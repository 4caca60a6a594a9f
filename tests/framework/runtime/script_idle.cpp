// Scripted user program that reports what start-up left for it (instance number,
// directories, the image-text defaults) and stays idle.
#include "framework/kovral.h"
#include "framework/runtime/main_window.h"
#include "platform/font.h"
#include "script_support.h"

void KVR_Ready() {
  ScriptReport("dirs %s|%s|%s", kvr_open_dir, kvr_save_dir, kvr_start_dir);
  ScriptReport("text %s %06x %d %d %d", kvr_ttfont ? platform::font_family(*kvr_ttfont).c_str() : "none",
               kvr_tttc, kvr_text_x, kvr_text_y, kvr_text_margin);
  ScriptReport("instance %d", kvr_instance);
  // Handled once the interface thread has finished start-up and runs its message loop.
  RunOnInterfaceThread([] { ScriptReport("interface loop"); });
}

void KVR_Main() { ScriptReport("main begins"); }
