// Splitting row loops across a few persistent worker threads. The split is by contiguous
// ranges, so a loop whose rows are independent gives the same result on any thread count.
#pragma once
#include <functional>

namespace platform {

// Calls body(begin, end) for `parts` contiguous ranges covering [0, count), on the
// calling thread and on up to parts - 1 pool threads, and returns when all are done.
// parts below 2 (or count below 2) runs everything on the calling thread. Not reentrant:
// body must not call parallel_ranges itself.
void parallel_ranges(int count, int parts, const std::function<void(int begin, int end)>& body);

}  // namespace platform
