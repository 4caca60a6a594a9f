// Times the framework at its full count of 256 image windows on a private Xvfb: making
// all of them (each creation rebuilds the snap table over the windows made so far), one
// rebuild of the table, and KVR_Zoom of one window among them. With --window-manager the
// server runs openbox, whose frames the windows wait for.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "framework/image/image_requests.h"
#include "framework/image/image_store.h"
#include "framework/image/image_window.h"
#include "framework/image/image_window_class.h"
#include "framework/runtime/snapping.h"
#include "machine_report.h"
#include "platform/message.h"
#include "x_server.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void pump() {
  platform::Message m;
  while (platform::peek_message(m)) platform::dispatch_message(m);
}

struct Spread {
  double median, p90;
};

Spread spread(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms[ms.size() * 9 / 10]};
}

}  // namespace

int main(int argc, char** argv) {
  const kvb::MachineLines machine;
  const bool window_manager = argc > 1 && std::strcmp(argv[1], "--window-manager") == 0;
  kvt::PrivateXServer server({.window_manager = window_manager, .width = 1920, .height = 1200});
  RegisterImageWindowClass();
  RegisterImageWindows();  // the image windows' walk of the snap table

  // A 16 x 16 grid of small windows, so each keeps a place of its own.
  std::vector<double> creation;
  const auto all_start = Clock::now();
  for (unsigned slot = 0; slot < KVR_IMAGE_SLOTS; ++slot) {
    const std::string title = "w" + std::to_string(slot);
    const auto t0 = Clock::now();
    if (KVR_CreateImage(slot, title.c_str(), static_cast<int>(slot % 16) * 118, static_cast<int>(slot / 16) * 72,
                        64, 32, 100) != 0) {
      std::printf("cannot create image window %u\n", slot);
      return 1;
    }
    creation.push_back(ms_since(t0));
    pump();
  }
  const double all_ms = ms_since(all_start);
  const Spread last_creations = spread({creation.end() - 32, creation.end()});

  std::vector<double> rebuilds;
  for (int i = 0; i < 100; ++i) {
    const auto t0 = Clock::now();
    KVR_UpdateSnapTable();
    rebuilds.push_back(ms_since(t0));
  }
  const Spread rebuild = spread(rebuilds);

  std::vector<double> zooms;
  for (int i = 0; i < 40; ++i) {
    const auto t0 = Clock::now();
    if (KVR_Zoom(100, i % 2 == 0 ? 200 : 100) != 0) {
      std::printf("KVR_Zoom failed\n");
      return 1;
    }
    zooms.push_back(ms_since(t0));
    pump();
  }
  const Spread zoom = spread(zooms);

  std::printf("256 image windows on Xvfb 1920x1200%s\n", window_manager ? " with openbox" : "");
  std::printf("  create all 256              %9.1f ms in all  (the last 32: median %.3f ms  p90 %.3f ms)\n", all_ms,
              last_creations.median, last_creations.p90);
  std::printf("  KVR_UpdateSnapTable         median %.3f ms  p90 %.3f ms\n", rebuild.median, rebuild.p90);
  std::printf("  KVR_Zoom 200 <-> 100        median %.3f ms  p90 %.3f ms\n", zoom.median, zoom.p90);
  for (unsigned slot = 0; slot < KVR_IMAGE_SLOTS; ++slot) KVR_DestroyImage(slot);
  pump();
  return 0;
}
