// The line walk: from the end with the smaller x, one step along the longer axis at a
// time, with an error term starting at (long + 1) / 2 that takes a side step whenever it
// falls to 0 or below. After k steps the number of side steps taken is known in closed
// form, so the walk starts where the image begins and stops where it ends.
#include "framework/image/line_pixels.h"

#include <algorithm>
#include <utility>

namespace {

using Wide = __int128;

Wide floor_div(Wide a, Wide b) {  // b > 0
  Wide q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// Side steps after k steps along an axis of length `along` with `across` to cover: the
// error term e0 - k * across + m * along stays in 1..along, so m is the smallest count
// that keeps it above 0.
struct WalkState {
  int64_t side_steps;
  int64_t error;
};
WalkState walk_at(int64_t k, int64_t along, int64_t across) {
  const int64_t e0 = (along + 1) / 2;
  const Wide m = floor_div(Wide{k} * across - e0, along) + 1;
  return {static_cast<int64_t>(m), static_cast<int64_t>(Wide{e0} - Wide{k} * across + m * along)};
}

// The step range [first, last] of 0..length that keeps the stepped coordinate
// start + direction * k inside 0..size-1.
bool step_range(int64_t start, int direction, int64_t size, int64_t length, int64_t& first, int64_t& last) {
  if (direction > 0) {
    first = std::max<int64_t>(0, -start);
    last = std::min<int64_t>(length, size - 1 - start);
  } else {
    first = std::max<int64_t>(0, start - (size - 1));
    last = std::min<int64_t>(length, start);
  }
  return first <= last;
}

}  // namespace

void DrawLinePixels(const Canvas& canvas, Ink ink, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
  if (x1 == x2) {
    canvas.put_column(ink, x1, std::min(y1, y2), std::max(y1, y2));
    return;
  }
  if (y1 == y2) {
    canvas.put_run(ink, y1, std::min(x1, x2), std::max(x1, x2));
    return;
  }
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int64_t dx = x2 - x1, dy = y2 > y1 ? y2 - y1 : y1 - y2;
  const int s = y2 > y1 ? 1 : -1;
  int64_t first, last;
  if (dx >= dy) {
    // x advances every step; y moves by s on a side step.
    if (!step_range(x1, 1, canvas.width(), dx, first, last)) return;
    WalkState w = walk_at(first, dx, dy);
    int64_t x = x1 + first, y = y1 + s * w.side_steps, e = w.error;
    for (int64_t k = first;; ++k) {
      if (y >= 0 && y < canvas.height()) canvas.put_inside(ink, x, y);
      else if (s > 0 ? y >= canvas.height() : y < 0) return;  // past the image for good
      if (k == last) return;
      e -= dy;
      ++x;
      if (e <= 0) {
        e += dx;
        y += s;
      }
    }
  }
  // y advances by s every step; x moves by 1 on a side step.
  if (!step_range(y1, s, canvas.height(), dy, first, last)) return;
  WalkState w = walk_at(first, dy, dx);
  int64_t y = y1 + s * first, x = x1 + w.side_steps, e = w.error;
  for (int64_t k = first;; ++k) {
    if (x >= canvas.width()) return;
    if (x >= 0) canvas.put_inside(ink, x, y);
    if (k == last) return;
    e -= dx;
    y += s;
    if (e <= 0) {
      e += dy;
      ++x;
    }
  }
}
