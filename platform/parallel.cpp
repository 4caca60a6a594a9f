// A small pool of threads that sleep on a condition variable between loops. Threads are
// started on first need and live until the process ends.
#include "parallel.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace platform {
namespace {

// Runs one loop body over contiguous slices of a row count, with the caller working beside the
// pool's threads. parallel_ranges trims the part count and hands over to the single pool; run
// publishes the job under the state mutex, wakes the workers, takes slices itself and waits until
// the count of unfinished parts reaches zero. Slices are claimed from an atomic counter, so which
// thread gets which one varies, but the boundaries depend only on count and parts.
class RangePool {
 public:
  void run(int count, int parts, const std::function<void(int, int)>& body) {
    std::unique_lock lock(run_mutex_);  // one loop at a time; callers rarely overlap
    ensure_workers(parts - 1);
    {
      std::lock_guard state(state_mutex_);
      body_ = &body;
      count_ = count;
      parts_ = parts;
      next_part_.store(0);
      remaining_ = parts;
      ++generation_;
    }
    wake_.notify_all();
    work_on_parts();
    std::unique_lock state(state_mutex_);
    done_.wait(state, [&] { return remaining_ == 0; });
    body_ = nullptr;
  }

  ~RangePool() {
    {
      std::lock_guard state(state_mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (auto& t : workers_) t.join();
  }

 private:
  void ensure_workers(int wanted) {
    while (static_cast<int>(workers_.size()) < wanted) workers_.emplace_back([this] { worker(); });
  }

  void work_on_parts() {
    for (;;) {
      int part = next_part_.fetch_add(1);
      if (part >= parts_) return;
      // Widened before multiplying so that count_ * part can't overflow int. With count 10 and 4
      // parts the bounds are 0, 2, 5, 7, 10: one part's end is the next one's begin.
      int begin = static_cast<int>(static_cast<long long>(count_) * part / parts_);
      int end = static_cast<int>(static_cast<long long>(count_) * (part + 1) / parts_);
      if (begin < end) (*body_)(begin, end);
      std::lock_guard state(state_mutex_);
      if (--remaining_ == 0) done_.notify_all();
    }
  }

  void worker() {
    // Zero differs from the first generation published, so a thread that starts only after that
    // notify still joins in.
    unsigned long seen = 0;
    for (;;) {
      {
        std::unique_lock state(state_mutex_);
        wake_.wait(state, [&] { return stopping_ || generation_ != seen; });
        if (stopping_) return;
        seen = generation_;
      }
      work_on_parts();
    }
  }

  std::mutex run_mutex_;
  std::mutex state_mutex_;
  std::condition_variable wake_;
  std::condition_variable done_;
  std::vector<std::thread> workers_;
  const std::function<void(int, int)>* body_ = nullptr;
  int count_ = 0;
  int parts_ = 0;
  std::atomic<int> next_part_{0};
  int remaining_ = 0;
  unsigned long generation_ = 0;
  bool stopping_ = false;
};

RangePool& pool() {
  static RangePool instance;
  return instance;
}

}  // namespace

void parallel_ranges(int count, int parts, const std::function<void(int, int)>& body) {
  if (count <= 0) return;
  // More parts than rows would only give empty slices.
  if (parts > count) parts = count;
  if (parts < 2) {
    body(0, count);
    return;
  }
  pool().run(count, parts, body);
}

}  // namespace platform
