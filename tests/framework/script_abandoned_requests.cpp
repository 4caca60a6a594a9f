// Scripted user program for requests that Exit leaves waiting: KVR_Main runs until Stop,
// so the worker serves nothing meanwhile; the interface thread makes every request of the
// main window's commands in turn and reports what each returned.
#include "framework/image/image_requests.h"
#include "framework/kovral.h"
#include "framework/runtime/main_window.h"
#include "framework/text/text_requests.h"
#include "platform/surface.h"
#include "script_support.h"

namespace {

void make_requests() {
  ScriptReport("requests begin");
  ScriptReport("create image %d", RequestCreateImage(0, "000", 10, 10, 32));
  ScriptReport("update image %d", RequestUpdateImage(0));
  ScriptReport("load image %d", RequestLoadImage(0, "/nonexistent.png"));
  ScriptReport("blit bitmap %d", RequestBlitBitmap(platform::create_surface(4, 4, 32)));
  ScriptReport("open text window %d", RequestOpenTextWindow(1));
  ScriptReport("open input box %d", RequestOpenInputBox(2));
  ScriptReport("open button box %d", RequestOpenButtonBox(2, 2));
}

}  // namespace

void KVR_Ready() { kvr_start.store(1); }

void KVR_Main() {
  RunOnInterfaceThread(make_requests);
  while (KVR_Wait(5) == 0) {
  }
}
