// The table of end hooks: entries are published with release stores, so a run on another
// thread sees every hook added before it, with no lock that an abandoned thread could hold.
#include "base/end_hooks.h"

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

std::array<std::atomic<EndHook>, 8> hooks{};
std::atomic<size_t> hook_count{0};
std::mutex adding;  // taken by adders only

}  // namespace

void AddEndHook(EndHook hook) {
  std::lock_guard lock(adding);
  const size_t count = hook_count.load(std::memory_order_relaxed);
  for (size_t i = 0; i < count; ++i)
    if (hooks[i].load(std::memory_order_relaxed) == hook) return;
  if (count == hooks.size()) {
    std::fputs("KOVRAL: the table of end hooks is full\n", stderr);
    std::abort();
  }
  hooks[count].store(hook, std::memory_order_relaxed);
  hook_count.store(count + 1, std::memory_order_release);
}

// Tries again and again rather than a timed lock, whose wait the thread sanitizer of
// this compiler does not see.
bool LockWithinAbandonedWait(std::unique_lock<std::mutex>& lock) {
  const auto deadline = std::chrono::steady_clock::now() + abandoned_lock_wait;
  while (!lock.try_lock()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void RunEndHooks(EndKind kind) {
  const size_t count = hook_count.load(std::memory_order_acquire);
  for (size_t i = 0; i < count; ++i) hooks[i].load(std::memory_order_relaxed)(kind);
}
