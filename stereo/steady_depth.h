// Depth that holds still where the picture holds still: fresh camera noise in every frame
// moves the matches a little each time, which a viewer sees as flicker. Where the left
// picture did not change since a pixel's disparity was found, that disparity stays; where
// it changed, the new one shows at once, so moving edges take no delay.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace base {
class WorkerSet;
}  // namespace base

namespace stereo {

// The mean absolute grey-level change over a pixel's neighbourhood above which the
// picture counts as changed there.
constexpr int kStillChange = 4;
// The neighbourhood: (2 r + 1) x (2 r + 1) pixels.
constexpr int kStillRadius = 2;

class SteadyDepth {
 public:
  // Drops the history: the next frame is taken as it comes.
  void forget();

  // `disparity` (width x height, rows `width` apart) of the left picture: pixels where the
  // picture is still since their held disparity was found keep it; the others take the new
  // one and hold it from now on. A change of size or range starts afresh. Rows are spread
  // over the workers; the result is the same on any number of them.
  void hold(const uint8_t* left, ptrdiff_t left_step, int width, int height, int range,
            uint16_t* disparity, base::WorkerSet& workers);

 private:
  int width_ = 0, height_ = 0, range_ = -1;
  std::vector<uint8_t> picture_;
  std::vector<uint16_t> disparity_;
  std::vector<int> change_;
  std::vector<std::vector<int>> sums_;  // per worker: one row's column sums, padded at both ends
};

}  // namespace stereo
