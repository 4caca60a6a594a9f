// Scripted user program for the main window's commands and drops: KVR_Ready waits for
// "go" and first makes the image slots ("slot N") and text windows ("text N") it was told
// of, selecting "select N" last. Each run of KVR_Main reports the slots in use (size,
// depth, title, first pixel), the current image and the open text windows; told "hold
// main", its first run waits for Stop; told "picker runs", pick_active stays 1; told
// "program items", it adds two menu items of its own that report their choice. At the
// end the slots in use are reported again.
#include <cstdio>
#include <string>

#include "base/camera_close_hook.h"
#include "framework/kovral.h"
#include "framework/runtime/worker_busy.h"
#include "platform/clock.h"
#include "script_support.h"

namespace {

constexpr int told_range = 10;

bool told(const char* what, int n) {
  char word[32];
  std::snprintf(word, sizeof word, "%s %d", what, n);
  return ScriptToldTo(word);
}

void set_up() {
  for (int n = 0; n < told_range; ++n) {
    if (told("slot", n)) KVR_CreateImage(static_cast<unsigned>(n), "setup", 700, 40 * n, 32, 32, 100);
    if (told("text", n)) KVR_OpenTextWindow(static_cast<unsigned>(n), 500, 120 * n, 200, 100);
  }
  if (ScriptToldTo("picker runs")) pick_active.store(1);
  if (ScriptToldTo("program items")) {
    KVR_AppendMainMenuItem("Alpha Item", [] { ScriptReport("alpha chosen"); });
    KVR_AppendMainMenuItem("Beta Item", [] { ScriptReport("beta chosen"); });
  }
  for (int n = 0; n < told_range; ++n) {
    if (told("select", n)) KVR_Select(static_cast<unsigned>(n));
  }
}

std::string slots_in_use() {
  std::string list;
  for (int s = 0; s < KVR_IMAGE_SLOTS; ++s) {
    if (SlotInUse(static_cast<unsigned>(s))) list += (list.empty() ? "" : ",") + std::to_string(s);
  }
  return list;
}

void report_state() {
  ScriptReport("current image %d", kvr_current_image);
  for (int s = 0; s < KVR_IMAGE_SLOTS; ++s) {
    const ImageSlot& slot = kvr_images[s];
    if (!SlotInUse(static_cast<unsigned>(s))) continue;
    KVR_Select(static_cast<unsigned>(s));
    ScriptReport("slot %d %dx%d %d-bit '%s' %06x", s, slot.width, slot.height, slot.bits, slot.title,
                 static_cast<unsigned>(KVR_Point(0, 0)) & 0xFFFFFF);
  }
  for (int n = 0; n < KVR_TEXT_WINDOWS; ++n) {
    if (kvr_text_windows[n].open.load() == 1) ScriptReport("text %d open", n);
  }
}

void report_at_end() { ScriptReport("at the end slots %s", slots_in_use().c_str()); }

}  // namespace

void KVR_Ready() {
  kvr_camera_close_hook.store(report_at_end);
  ScriptReport("ready");
  while (!ScriptToldTo("go")) platform::sleep_ms(1);
  set_up();
  ScriptReport("set up");
}

void KVR_Main() {
  static int runs = 0;
  report_state();
  ScriptReport("state reported %d", ++runs);
  if (runs == 1 && ScriptToldTo("hold main")) {
    ScriptReport("main holds");
    while (KVR_Wait(5) == 0) {
    }
  }
}
