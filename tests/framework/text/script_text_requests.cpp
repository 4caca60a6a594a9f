// Scripted user program for the text side of the mailbox: once set-up is over, the
// interface thread opens text window 2 through 9005 and reads a line in it (typed by the
// harness into that worker-thread window), then opens the input box and the button box
// through 9006 and 9007, each twice, as the main window's commands do. Steps are reported.
#include "framework/kovral.h"
#include "framework/text/text_requests.h"
#include "framework/runtime/main_window.h"
#include "script_support.h"

namespace {

void make_requests() {
  RequestOpenTextWindow(2);
  ScriptReport("opened current=%d", kvr_current_text_window.load());
  KVR_Printf("Width=");
  char line[256] = "";
  KVR_Input(line);
  ScriptReport("line '%s'", line);
  RequestOpenTextWindow(2);  // open: only brought to the front
  RequestOpenInputBox(0);
  RequestOpenInputBox(3);  // replaces the first
  RequestOpenButtonBox(4, 4);
  RequestOpenButtonBox(2, 3);
  ScriptReport("boxes items=%d buttons=%d owned=%d", kvr_input_box.items, kvr_button_box.count,
               platform::owner_of(kvr_input_box.window) == kvr_main_window &&
                       platform::owner_of(kvr_button_box.window) == kvr_main_window
                   ? 1
                   : 0);
}

}  // namespace

void KVR_Ready() { RunOnInterfaceThread(make_requests); }

void KVR_Main() {}
