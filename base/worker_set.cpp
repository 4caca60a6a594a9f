// Helpers claim items through an atomic counter, so the split adapts to however quickly
// each thread wakes up; a new job waits until every helper has left the previous one.
// Stages run back to back, so a helper and the caller first watch for what they wait for
// a moment: waking a sleeping thread costs more than the gap between two stages.
#include "base/worker_set.h"

#include <sched.h>

#include <algorithm>
#include <chrono>

namespace {

constexpr auto kWatchBeforeSleeping = std::chrono::microseconds(50);

// Watches until done() holds or the moment has passed; the caller then waits the
// sleeping way, which also covers whatever this missed.
template <typename Done>
void WatchBriefly(const Done& done) {
  const auto until = std::chrono::steady_clock::now() + kWatchBeforeSleeping;
  while (!done()) {
    for (int i = 0; i < 64; ++i) __builtin_ia32_pause();
    if (std::chrono::steady_clock::now() >= until) return;
  }
}

}  // namespace

namespace base {

int DefaultWorkerThreads() {
  constexpr int most = 4;  // the picture stages stop gaining beyond this on a shared machine
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 1;
  return std::clamp(CPU_COUNT(&cpus), 1, most);
}

WorkerSet::~WorkerSet() { stop_helpers(); }

void WorkerSet::stop_helpers() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
  }
  wake_.notify_all();
  for (std::thread& helper : helpers_) helper.join();
  helpers_.clear();
  quit_ = false;
  // A helper told to quit before it woke for the last job never counted itself out.
  helpers_busy_ = 0;
}

void WorkerSet::resize(int threads) {
  if (threads < 1) threads = 1;
  if (threads == size()) return;
  stop_helpers();
  // A helper must not miss a job that starts before it first waits.
  const uint64_t seen = generation_;
  for (int worker = 1; worker < threads; ++worker)
    helpers_.emplace_back([this, worker, seen] { serve(worker, seen); });
}

void WorkerSet::serve(int worker, uint64_t seen) {
  std::unique_lock lock(mutex_);
  for (;;) {
    lock.unlock();
    WatchBriefly([&] { return quit_ || generation_ != seen; });
    lock.lock();
    wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
    if (quit_) return;
    seen = generation_;
    lock.unlock();
    take_items(worker);
    lock.lock();
    if (--helpers_busy_ == 0) done_.notify_all();
  }
}

void WorkerSet::take_items(int worker) {
  for (int i = next_.fetch_add(1); i < count_; i = next_.fetch_add(1)) {
    (*job_)(worker, i);
    if (finished_.fetch_add(1) + 1 == count_) {
      std::lock_guard lock(mutex_);
      done_.notify_all();
    }
  }
}

void WorkerSet::run(int count, const std::function<void(int worker, int item)>& item) {
  if (count <= 0) return;
  {
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return helpers_busy_ == 0; });
    job_ = &item;
    count_ = count;
    next_ = 0;
    finished_ = 0;
    helpers_busy_ = static_cast<int>(helpers_.size());
    ++generation_;
  }
  wake_.notify_all();
  take_items(0);
  WatchBriefly([&] { return finished_ == count_; });
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return finished_ == count_; });
}

}  // namespace base
