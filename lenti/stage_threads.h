// How many threads the picture stages use, and the row split they share.
#pragma once
#include <functional>

namespace lenti {

// Default: the usable CPUs, at most 4.
void SetStageThreads(int threads);
int StageThreads();
// body(begin, end) over contiguous ranges covering [0, rows), one per thread.
void ForRowRanges(int rows, const std::function<void(int begin, int end)>& body);

}  // namespace lenti
