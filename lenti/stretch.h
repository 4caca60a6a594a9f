// Stage 2: the strip stretched into the work image by nearest neighbour: work pixel (x, y)
// is strip pixel (x * scale_x, y * scale_y), both products truncated; strip pixels outside
// the strip read as 0.
#pragma once
#include <vector>

#include "lenti/pixel_view.h"

namespace lenti {

// The strip column of each work column for scale_x, and the runs of work columns that
// show the same strip column.
struct StretchColumns {
  struct Run {
    int begin, end, column;
  };
  std::vector<int> source;
  std::vector<Run> runs;

  void Plan(double scale_x, int columns);
  int columns() const { return static_cast<int>(source.size()); }

 private:
  double planned_scale_x = -1.0;
};

// Rows [0, rows) of the work image, columns [0, plan.columns()).
void StretchStrip(const ConstPixelView& strip, const PixelView& work, const StretchColumns& plan, int rows,
                  double scale_y);

// A work image as a stretch of the whole of it leaves it, read from the strip it mirrors.
struct StretchedStrip {
  ConstPixelView strip;
  const int* columns = nullptr;  // strip column of each work column
  int width = 0, height = 0;     // the work image's size
  double scale_y = 0.0;
};

}  // namespace lenti
