// A small persistent set of helper threads that share the items of one job with the
// calling thread; between jobs the helpers watch for the next one for a moment, then
// sleep. Relies on std::thread.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace base {

// Threads a job uses unless told otherwise: the CPUs this process may run on (its
// affinity mask, so a run pinned to 2 cores uses 2), at most 4.
int DefaultWorkerThreads();

class WorkerSet {
 public:
  WorkerSet();
  ~WorkerSet();
  WorkerSet(const WorkerSet&) = delete;
  WorkerSet& operator=(const WorkerSet&) = delete;

  // Threads that take part in run(), the caller included (at least 1). Not while run()
  // is running.
  void resize(int threads);
  int size() const { return threads_; }

  // Calls item(worker, i) once for every i in [0, count), spread over the set; worker is 0
  // for the caller and 1..size()-1 for the helpers. Returns when all are done. The items
  // are cut into one contiguous share per worker, taken in order: each worker does its own
  // share first, then helps with the others'. So, barring a late helper, jobs of one count
  // give each worker the same items, and what one job leaves in a worker's cache is there
  // for the next.
  void run(int count, const std::function<void(int worker, int item)>& item);

 private:
  void serve(int worker, uint64_t seen);
  void take_items(int worker);
  void stop_helpers();

  // One worker's share of the current job: items [next, end) are still to be taken. A
  // cache line each, so that each worker's taking stays in its own cache.
  struct alignas(64) Share {
    std::atomic<int> next{0};
    int end = 0;
  };

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> helpers_;
  int threads_ = 1;
  std::unique_ptr<Share[]> shares_;  // one per worker
  uint64_t generation_ = 0;  // counts jobs; a change wakes the helpers
  std::atomic<uint64_t> posted_{0};  // generation_, for the helpers that watch without the lock
  std::atomic<bool> quit_{false};
  std::atomic<int> helpers_busy_{0};  // helpers still inside the current job
  const std::function<void(int, int)>* job_ = nullptr;
  int count_ = 0;
  std::atomic<int> finished_{0};
};

}  // namespace base
