// Workers claim items through atomic counters, one per share, so the split adapts to
// however quickly each thread wakes up; each counts what it did once, at the end, so that
// the threads touch a common cache line only twice a job. A new job waits until every
// helper has left the previous one.
// On a busy machine a sleeping thread may wait longer for a processor than a job lasts,
// and one call often runs several jobs in a row (the stereo stages): so helpers watch for
// the next job, and the caller for the end of its job, a moment before they sleep.
#include "base/worker_set.h"

#include <sched.h>

#include <algorithm>
#include <chrono>

namespace base {
namespace {

// How long a thread watches before it sleeps.
constexpr auto kWatch = std::chrono::microseconds(300);

// Whether done() came true within kWatch.
template <typename Done>
bool watch(Done done) {
  const auto until = std::chrono::steady_clock::now() + kWatch;
  for (int i = 0;; ++i) {
    if (done()) return true;
    if (i % 64 == 63 && std::chrono::steady_clock::now() > until) return false;
    __builtin_ia32_pause();
  }
}

}  // namespace

int DefaultWorkerThreads() {
  constexpr int most = 4;  // the picture stages stop gaining beyond this on a shared machine
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 1;
  return std::clamp(CPU_COUNT(&cpus), 1, most);
}

WorkerSet::WorkerSet() : shares_(std::make_unique<Share[]>(1)) {}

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
  threads_ = threads;
  shares_ = std::make_unique<Share[]>(threads);
  // A helper must not miss a job that starts before it first waits.
  const uint64_t seen = generation_;
  for (int worker = 1; worker < threads; ++worker)
    helpers_.emplace_back([this, worker, seen] { serve(worker, seen); });
}

void WorkerSet::serve(int worker, uint64_t seen) {
  for (;;) {
    watch([&] { return quit_.load() || posted_.load() != seen; });
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return quit_ || generation_ != seen; });
      if (quit_) return;
      seen = generation_;
    }
    take_items(worker);
    if (helpers_busy_.fetch_sub(1) == 1) {
      std::lock_guard lock(mutex_);
      done_.notify_all();
    }
  }
}

void WorkerSet::take_items(int worker) {
  int done = 0;
  for (int k = 0; k < threads_; ++k) {
    Share& share = shares_[(worker + k) % threads_];
    for (int i = share.next.fetch_add(1); i < share.end; i = share.next.fetch_add(1)) {
      (*job_)(worker, i);
      ++done;
    }
  }
  if (done > 0 && finished_.fetch_add(done) + done == count_) {
    std::lock_guard lock(mutex_);
    done_.notify_all();
  }
}

void WorkerSet::run(int count, const std::function<void(int worker, int item)>& item) {
  if (count <= 0) return;
  {
    // The caller often comes back for the next job before the helpers have counted
    // themselves out of the last one: a moment's watch spares it a sleep.
    watch([&] { return helpers_busy_.load() == 0; });
    std::unique_lock lock(mutex_);
    done_.wait(lock, [&] { return helpers_busy_ == 0; });
    job_ = &item;
    count_ = count;
    for (int w = 0; w < threads_; ++w) {
      shares_[w].next = static_cast<int>(static_cast<int64_t>(count) * w / threads_);
      shares_[w].end = static_cast<int>(static_cast<int64_t>(count) * (w + 1) / threads_);
    }
    finished_ = 0;
    helpers_busy_ = static_cast<int>(helpers_.size());
    ++generation_;
    posted_.store(generation_);
  }
  wake_.notify_all();
  take_items(0);
  watch([&] { return finished_.load() == count_; });
  std::unique_lock lock(mutex_);
  done_.wait(lock, [&] { return finished_ == count_; });
}

}  // namespace base
