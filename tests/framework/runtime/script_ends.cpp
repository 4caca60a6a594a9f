// Scripted user program for the ways a framework process ends: the harness writes one
// word and KVR_Ready acts on it. "exit in ready" and "exit in main" call exit(37) there;
// "user message" posts a message of the program's own type to the main window before it
// has work run on the interface thread; "synthetic cameras" opens the built-in rig and
// reports its close; "silent camera" opens a simulated device that never delivers;
// "fifo camera" opens a side-by-side file camera on a fifo in its directory, which no
// program writes; "stuck in the camera module" opens the built-in rig, then holds the
// module's lock for good, as an oxc_ call that never returns does; "move at stop" moves the main window from the
// worker once KVR_Main sees the stop. The program's stderr goes to the file "stderr" in
// its directory.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "base/end_hooks.h"
#include "camera/oxc.h"
#include "camera/oxc_module.h"
#include "camera/simulated_v4l2_device.h"
#include "framework/kovral.h"
#include "framework/runtime/main_window.h"
#include "platform/clock.h"
#include "script_support.h"

namespace {

bool exit_in_main = false;
bool move_at_stop = false;

// Added after the module's own hook, so it runs after the module's close.
void report_module_close(EndKind) { ScriptReport("cameras closed open=%d", oxc_opened.load()); }

void open_cameras() {
  ScriptReport("cameras open %d", oxc_Open(15.0));
  AddEndHook(report_module_close);
}

}  // namespace

void KVR_Ready() {
  if (!std::freopen("stderr", "w", stderr)) return;
  std::setvbuf(stderr, nullptr, _IONBF, 0);
  ScriptReport("ready");
  for (;; platform::sleep_ms(1)) {
    if (ScriptToldTo("exit in ready")) std::exit(37);
    if (ScriptToldTo("exit in main")) {
      exit_in_main = true;
      break;
    }
    if (ScriptToldTo("user message")) {
      platform::Message m;
      m.type = platform::MessageType::user;
      m.param = 12345;  // the program's own data, no pointer
      platform::post_message(kvr_main_window, m);
      RunOnInterfaceThread([] { ScriptReport("interface ran"); });
      break;
    }
    if (ScriptToldTo("move at stop")) {
      InstallReportingCameraHook();
      move_at_stop = true;
      break;
    }
    if (ScriptToldTo("synthetic cameras")) {
      setenv("KOVRAL_CAMERAS", "synthetic", 1);
      open_cameras();
      break;
    }
    if (ScriptToldTo("fifo camera")) {
      if (mkfifo("camera.fifo", 0600) != 0) return;
      char here[4096];
      if (!getcwd(here, sizeof here)) return;
      setenv("KOVRAL_CAMERAS", ("sbs:" + std::string(here) + "/camera.fifo").c_str(), 1);
      ScriptReport("opening");
      open_cameras();
      break;
    }
    if (ScriptToldTo("stuck in the camera module")) {
      setenv("KOVRAL_CAMERAS", "synthetic", 1);
      open_cameras();
      std::lock_guard held(oxc_module_lock());
      ScriptReport("stuck");
      for (;;) platform::sleep_ms(1);
    }
    if (ScriptToldTo("silent camera")) {
      unsetenv("KOVRAL_CAMERAS");
      kvr_camera::simulated::DeviceSetup silent;
      silent.delivers = false;
      new kvr_camera::simulated::SimulatedV4l2({silent});  // lives as long as the process
      oxc_first_frame_wait_ms = 10 * 60 * 1000;  // far beyond any test's deadline
      ScriptReport("opening");
      open_cameras();
      break;
    }
  }
  kvr_start.store(1);
}

void KVR_Main() {
  ScriptReport("main begins");
  if (exit_in_main) std::exit(37);
  while (KVR_Wait(5) == 0) {
  }
  if (move_at_stop) {
    platform::move_window(kvr_main_window, 10, 10);  // sent to the interface thread
    ScriptReport("moved");
  }
}
