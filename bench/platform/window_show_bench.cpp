// Times making a visible top-level window (create_window returns once it is mapped) and
// destroying it again, always at the same place, on a private Xvfb. Prints the median,
// the 99th percentile and the slowest of many rounds: a round that missed its map
// notification shows as a wait of the show call's full time-out.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "machine_report.h"
#include "platform/message.h"
#include "platform/window.h"
#include "x_server.h"

namespace {

void pump() {
  platform::Message m;
  while (platform::peek_message(m)) platform::dispatch_message(m);
}

}  // namespace

int main() {
  const kvb::MachineLines machine;
  kvt::PrivateXServer server({.window_manager = false});
  platform::register_class({.name = "bench.window", .procedure = platform::default_window_proc});
  constexpr int rounds = 1000;
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    platform::WindowId w = platform::create_window(
        {.class_name = "bench.window", .title = "bench", .x = 0, .y = 0, .client_width = 16, .client_height = 8});
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    if (!w) {
      std::printf("cannot create a window on the private X server\n");
      return 1;
    }
    pump();
    platform::destroy_window(w);
    pump();
  }
  std::sort(ms.begin(), ms.end());
  const auto stalled = std::count_if(ms.begin(), ms.end(), [](double t) { return t > 1000; });
  std::printf("create and show a window, %d rounds: median %.3f ms  p99 %.3f ms  slowest %.3f ms  over 1 s: %d\n",
              rounds, ms[ms.size() / 2], ms[ms.size() * 99 / 100], ms.back(), static_cast<int>(stalled));
  return 0;
}
