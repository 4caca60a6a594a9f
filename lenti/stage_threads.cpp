// The stages' thread count; rows are split into contiguous ranges so every thread count
// gives the same pictures.
#include "lenti/stage_threads.h"

#include <algorithm>
#include <atomic>

#include "base/worker_set.h"

namespace lenti {

namespace {

constexpr int kRangesPerThread = 8;

std::atomic<int> stage_threads{base::DefaultWorkerThreads()};

base::WorkerSet& stage_workers() {
  static base::WorkerSet workers;
  return workers;
}

}  // namespace

void SetStageThreads(int threads) { stage_threads.store(std::max(threads, 1)); }
int StageThreads() { return stage_threads.load(); }

void ForRowRanges(int rows, const std::function<void(int, int)>& body) {
  const int threads = std::min(StageThreads(), rows);
  if (threads < 2) {
    if (rows > 0) body(0, rows);
    return;
  }
  base::WorkerSet& workers = stage_workers();
  if (workers.size() != StageThreads()) workers.resize(StageThreads());
  // Several ranges per thread: a helper that wakes late still takes its share of them,
  // where with one range each the caller would have done the late helper's one itself.
  const int parts = std::min(rows, threads * kRangesPerThread);
  workers.run(parts, [&](int, int part) {
    const int begin = static_cast<int>(static_cast<long long>(rows) * part / parts);
    const int end = static_cast<int>(static_cast<long long>(rows) * (part + 1) / parts);
    body(begin, end);
  });
}

}  // namespace lenti
