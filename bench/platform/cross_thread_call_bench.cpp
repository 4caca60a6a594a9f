// Times calls from one thread to a window of another, on a private Xvfb: a sent call (the
// caller waits until the owner has run it), a posted call until the owner has run it,
// and a move sent to the owner (the call and the X work it does there). The owner sits
// in a blocking get_message, as an idle interface thread does. Prints median, 99th
// percentile and slowest of many rounds.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "machine_report.h"
#include "platform/message.h"
#include "platform/window.h"
#include "x_server.h"

namespace {

using Clock = std::chrono::steady_clock;

void report(const char* what, std::vector<double> us) {
  std::sort(us.begin(), us.end());
  std::printf("%-36s %6zu rounds: median %8.2f us  p99 %8.2f us  slowest %9.2f us\n", what, us.size(),
              us[us.size() / 2], us[us.size() * 99 / 100], us.back());
}

std::vector<double> time_rounds(int rounds, const std::function<void(int)>& round) {
  std::vector<double> us;
  us.reserve(rounds);
  for (int i = 0; i < rounds; ++i) {
    const auto t0 = Clock::now();
    round(i);
    us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
  }
  return us;
}

}  // namespace

int main() {
  const kvb::MachineLines machine;
  kvt::PrivateXServer server({.window_manager = false});
  platform::register_class({.name = "bench.window", .procedure = platform::default_window_proc});
  std::atomic<platform::WindowId> window{nullptr};
  std::thread owner([&] {
    window = platform::create_window(
        {.class_name = "bench.window", .title = "owner", .x = 0, .y = 0, .client_width = 40, .client_height = 30});
    platform::Message m;
    while (platform::get_message(m)) platform::dispatch_message(m);
    platform::destroy_window(window);
  });
  while (!window.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  const platform::WindowId w = window;
  if (!platform::is_window(w)) {
    std::printf("cannot create a window on the private X server\n");
    return 1;
  }
  constexpr int rounds = 20000;
  int counter = 0;
  report("sent call (empty work)", time_rounds(rounds, [&](int) { platform::send_call(w, [&] { ++counter; }); }));
  std::atomic<int> ran{0};
  report("posted call until it has run", time_rounds(rounds, [&](int i) {
           platform::post_call(w, [&] { ran.fetch_add(1, std::memory_order_release); });
           while (ran.load(std::memory_order_acquire) <= i) {
           }
         }));
  report("move_window sent to the owner", time_rounds(rounds / 10, [&](int i) { platform::move_window(w, i % 2, 0); }));
  platform::post_call(w, [] { platform::post_quit(0); });
  owner.join();
  return counter == rounds ? 0 : 1;
}
