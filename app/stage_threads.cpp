// The stages' thread count; rows are split into contiguous ranges so every thread count
// gives the same pictures.
#include "app/stage_threads.h"

#include <atomic>

#include "app/pixel_stages.h"
#include "platform/parallel.h"

namespace {
std::atomic<int> stage_threads{2};
}

void SetStageThreads(int threads) { stage_threads.store(threads < 1 ? 1 : threads); }
int StageThreads() { return stage_threads.load(); }

void ForRowRanges(int rows, const std::function<void(int, int)>& body) {
  platform::parallel_ranges(rows, StageThreads(), body);
}
