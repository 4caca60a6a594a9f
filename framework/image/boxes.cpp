// Rectangles: the outline as four lines in kvr_color (corners written twice), the
// inverting outline with every pixel once, and the filled forms row by row. The inner
// rows are clipped to the image first; the last point is set where the last row's line
// would leave it.
#include <algorithm>
#include <cstdint>

#include "framework/image/canvas.h"
#include "framework/image/drawing_state.h"
#include "framework/image/shapes.h"

namespace {

struct Corners {
  int64_t xa, xb, ya, yb;  // min and max of each axis
};
Corners corners(int x1, int y1, int x2, int y2) {
  return {std::min(x1, x2), std::max(x1, x2), std::min(y1, y2), std::max(y1, y2)};
}

// Rows from ya to yb (both included) of xa..xb, clipped to the image's rows.
void rows(const Canvas& canvas, Ink ink, int64_t xa, int64_t xb, int64_t ya, int64_t yb) {
  const int64_t first = std::max<int64_t>(ya, 0), last = std::min<int64_t>(yb, canvas.height() - 1);
  for (int64_t y = first; y <= last; ++y) canvas.put_run(ink, y, xa, xb);
}

}  // namespace

void KVR_Box(int x1, int y1, int x2, int y2) {
  const int color = static_cast<int>(kvr_color);
  KVR_Line(color, x2, y2, x1, y2);
  KVR_Line(color, x1, y2, x1, y1);
  KVR_Line(color, x1, y1, x2, y1);
  KVR_Line(color, x2, y1, x2, y2);
}

void KVR_BoxXor(int x1, int y1, int x2, int y2) {
  const Corners c = corners(x1, y1, x2, y2);
  const Canvas canvas = Canvas::of_current_image();
  const Ink invert{.invert = true};
  canvas.put_run(invert, c.ya, c.xa, c.xb);
  SetLastPoint(c.xb, c.ya);
  if (c.yb != c.ya) {
    canvas.put_run(invert, c.yb, c.xa, c.xb);
    SetLastPoint(c.xb, c.yb);
  }
  if (c.yb - c.ya > 1) {
    // With xa = xb the two sides are one column inverted twice.
    canvas.put_column(invert, c.xa, c.ya + 1, c.yb - 1);
    canvas.put_column(invert, c.xb, c.ya + 1, c.yb - 1);
    SetLastPoint(c.xb, c.yb - 1);
  }
}

void KVR_BoxFill(int x1, int y1, int x2, int y2) {
  const Corners c = corners(x1, y1, x2, y2);
  const int color = static_cast<int>(kvr_color);
  const int xa = static_cast<int>(c.xa), xb = static_cast<int>(c.xb);
  const int ya = static_cast<int>(c.ya), yb = static_cast<int>(c.yb);
  KVR_Line(color, xa, ya, xb, ya);
  KVR_Line(color, xb, ya, xb, yb);
  KVR_Line(color, xb, yb, xa, yb);
  KVR_Line(color, xa, yb, xa, ya);
  if (c.xb - c.xa >= 2 && c.yb - c.ya >= 2) {
    rows(Canvas::of_current_image(), {.colour = kvr_color}, c.xa + 1, c.xb - 1, c.ya + 1, c.yb - 1);
    SetLastPoint(c.xb - 1, c.yb - 1);
  }
}

void KVR_BoxFillXor(int x1, int y1, int x2, int y2) {
  const Corners c = corners(x1, y1, x2, y2);
  rows(Canvas::of_current_image(), {.invert = true}, c.xa, c.xb, c.ya, c.yb);
  SetLastPoint(c.xb, c.yb);
}
