// Times KVR_Update per call, including the wait until the server holds the picture, on a
// private Xvfb: 1:1 presents, the smallest zoom of the application's strip, and scaled
// presents in both stretch modes. Prints the median and the 90th percentile per case.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "framework/image/image_dc.h"
#include "framework/image/image_store.h"
#include "framework/image/image_window.h"
#include "framework/image/image_window_class.h"
#include "machine_report.h"
#include "platform/message.h"
#include "x_server.h"

namespace {

// zoom goes to CreateImageSlot as given, and the result line prints the zoom read back from the
// slot, so a requested 0 shows as whatever zoom the slot then holds.
struct Case {
  const char* name;
  int width, height, zoom, mode;
};

// Drains the queue without blocking: it returns as soon as peek_message finds nothing.
void pump() {
  platform::Message m;
  while (platform::peek_message(m)) platform::dispatch_message(m);
}

void run(const Case& c) {
  constexpr unsigned slot = 1;
  if (CreateImageSlot(slot, c.name, 0, 0, c.width, c.height, c.zoom, 32, 1) != 0) {
    std::printf("%-34s cannot be created\n", c.name);
    return;
  }
  KVR_SetStretchMode(slot, c.mode);
  // A reference to the slot itself, so its last use must come before KVR_DestroyImage.
  const ImageSlot& s = kvr_images[slot];
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) pixels[slot].words[y * s.width + x] = (x * 0x10307u + y * 0x30501u) & 0xFFFFFF;
  // These 50 rounds go untimed. They also dispatch the messages that the new window has caused,
  // since the timed loop below does not pump.
  for (int i = 0; i < 50; ++i) {
    pump();
    KVR_Update(slot);
  }
  std::vector<double> ms;
  for (int i = 0; i < 400; ++i) {
    // One pixel flips per round and i reaches 399, so a case needs at least 400 pixels; the
    // smallest asks for 320 * 240 = 76800.
    pixels[slot].words[i] ^= 0xFFFFFF;  // a new frame each time
    const auto t0 = std::chrono::steady_clock::now();
    KVR_Update(slot);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  // With 400 sorted samples the median is element 200 and the 90th percentile element 360.
  std::sort(ms.begin(), ms.end());
  std::printf("%-34s window %4d x %-4d zoom %3d  median %.3f ms  p90 %.3f ms  (%s, %s)\n", c.name, s.win_width,
              s.win_height, s.zoom, ms[ms.size() / 2], ms[ms.size() * 9 / 10],
              s.win_dc->presenter.uses_shared_memory() ? "MIT-SHM" : "XPutImage",
              s.win_dc->presenter.uses_render() ? "XRender" : "software scaling");
  // Gives up slot 1, which the next case creates again.
  KVR_DestroyImage(slot);
  pump();
}

}  // namespace

int main() {
  const kvb::MachineLines machine;
  kvt::PrivateXServer server({.window_manager = false, .width = 1920, .height = 1200});
  RegisterImageWindowClass();
  const Case cases[] = {
      {"320x240 zoom 100", 320, 240, 100, COLORONCOLOR},
      {"800x480 zoom 100", 800, 480, 100, COLORONCOLOR},
      {"2880x240 smallest zoom", 2880, 240, 0, COLORONCOLOR},
      {"800x480 zoom 200 COLORONCOLOR", 800, 480, 200, COLORONCOLOR},
      {"800x480 zoom 200 HALFTONE", 800, 480, 200, HALFTONE},
  };
  std::printf("KVR_Update per call on Xvfb 1920x1200x24 (goal: 800x480 at zoom 100 under 0.3 ms)\n");
  for (const Case& c : cases) run(c);
  return 0;
}
