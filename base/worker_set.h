// A small persistent set of helper threads that share the items of one job with the
// calling thread; between jobs the helpers watch for the next one for a moment, then
// sleep. Relies on std::thread.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace base {

// Threads a job uses unless told otherwise: the CPUs this process may run on (its
// affinity mask, so a run pinned to 2 cores uses 2), at most 4.
int DefaultWorkerThreads();

class WorkerSet {
 public:
  WorkerSet() = default;
  ~WorkerSet();
  WorkerSet(const WorkerSet&) = delete;
  WorkerSet& operator=(const WorkerSet&) = delete;

  // Threads that take part in run(), the caller included (at least 1). Not while run()
  // is running.
  void resize(int threads);
  int size() const { return static_cast<int>(helpers_.size()) + 1; }

  // Calls item(worker, i) once for every i in [0, count), spread over the set in any order;
  // worker is 0 for the caller and 1..size()-1 for the helpers. Returns when all are done.
  void run(int count, const std::function<void(int worker, int item)>& item);

 private:
  void serve(int worker, uint64_t seen);
  void take_items(int worker);
  void stop_helpers();

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::vector<std::thread> helpers_;
  std::atomic<uint64_t> generation_{0};  // counts jobs; a change wakes the helpers
  std::atomic<bool> quit_{false};
  int helpers_busy_ = 0;  // helpers still inside the current job
  const std::function<void(int, int)>* job_ = nullptr;
  int count_ = 0;
  std::atomic<int> next_{0}, finished_{0};
};

}  // namespace base
