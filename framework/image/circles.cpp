// Circles: one octant walked from (r, 0) with the error term d = r and mirrored eight
// ways, until i passes 5 r / 7 or the walk's a. The walk's a after i steps is known in
// closed form (see octant_a), so only the steps that can reach the image are walked and
// the last point is found without walking the rest. Filled circles fill each row between
// its outermost outline pixels.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "framework/image/canvas.h"
#include "framework/image/drawing_state.h"
#include "framework/image/shapes.h"

namespace {

using Wide = __int128;

// After i steps of the walk (r >= 1), a = r - m where m is the smallest count >= 0 with
// r - i^2 + 2 r m - m^2 - m > 0: every step lowers d by 2i + 1, every decrement of a
// adds 2a - 2, and one decrement always brings d back above 0 while the walk goes on.
int64_t octant_decrements(int64_t r, int64_t i) {
  auto positive = [&](int64_t m) { return Wide{r} - Wide{i} * i + Wide{2} * r * m - Wide{m} * m - m > 0; };
  const double root = std::sqrt(std::max(0.0, 4.0 * double(r) * double(r) + 1.0 - 4.0 * double(i) * double(i)));
  int64_t m = std::max<int64_t>(0, static_cast<int64_t>(std::floor((2.0 * double(r) - 1.0 - root) / 2.0)) + 1);
  while (m > 0 && positive(m - 1)) --m;
  while (!positive(m)) ++m;
  return m;
}

int64_t octant_d(int64_t r, int64_t i, int64_t m) {
  return static_cast<int64_t>(Wide{r} - Wide{i} * i + Wide{2} * r * m - Wide{m} * m - m);
}

struct Octant {
  int64_t r;
  int64_t last_step;  // the last i walked

  explicit Octant(int64_t radius) : r(radius), last_step(0) {
    if (r < 1) return;  // limit 5 r / 7 is 0: only the first step
    // The walk goes on while i <= limit and i <= a(i); a(i) never grows.
    int64_t lo = 0, hi = 5 * r / 7;
    while (lo < hi) {
      const int64_t mid = lo + (hi - lo + 1) / 2;
      if (mid <= a(mid)) lo = mid;
      else hi = mid - 1;
    }
    last_step = lo;
  }
  int64_t a(int64_t i) const { return r < 1 ? r : r - octant_decrements(r, i); }
};

// Plots the points of step i (b = i) in the walk's order.
template <class Plot>
void plot_step(Plot&& plot, int64_t cx, int64_t cy, int64_t a, int64_t i) {
  const int64_t b = i;
  plot(cx - b, cy + a);
  plot(cx + b, cy - a);
  if (i != 0 && i != a) {
    plot(cx + b, cy + a);
    plot(cx - b, cy - a);
    plot(cx + a, cy - b);
    plot(cx - a, cy + b);
  }
  plot(cx + a, cy + b);
  plot(cx - a, cy - b);
}

void outline(Ink ink, int cx, int cy, int r) {
  const Octant octant(r);
  const Canvas canvas = Canvas::of_current_image();
  auto plot = [&](int64_t x, int64_t y) { canvas.put(ink, x, y); };
  // Every point lies at b = i from the centre's column or row, so only the steps where
  // cx +- i or cy +- i falls inside the image can write anything.
  struct Range {
    int64_t first, last;
  } ranges[4] = {{-int64_t{cx}, canvas.width() - 1 - cx},
                 {cx - canvas.width() + 1, int64_t{cx}},
                 {-int64_t{cy}, canvas.height() - 1 - cy},
                 {cy - canvas.height() + 1, int64_t{cy}}};
  std::sort(std::begin(ranges), std::end(ranges), [](const Range& p, const Range& q) { return p.first < q.first; });
  int64_t next = 0;  // steps before it are done
  for (const Range& range : ranges) {
    int64_t i = std::max(range.first, next);
    const int64_t last = std::min(range.last, octant.last_step);
    if (i > last) continue;
    int64_t a = octant.a(i);
    int64_t d = r < 1 ? r : octant_d(r, i, r - a);
    for (;; ++i) {
      plot_step(plot, cx, cy, a, i);
      if (i == last) break;
      d -= 2 * i + 1;
      if (d <= 0) {
        d += 2 * a - 2;
        --a;
      }
    }
    next = last + 1;
  }
  SetLastPoint(int64_t{cx} - octant.a(octant.last_step), int64_t{cy} - octant.last_step);
}

// Half the width of the outline's row u rows from the centre (u >= 0), or -1 when the
// row holds no outline pixel.
int64_t row_extent(const Octant& octant, int64_t u) {
  if (octant.r < 1) return u == 0 ? -octant.r : u == -octant.r ? 0 : -1;
  if (u <= octant.last_step) return octant.a(u);
  if (u > octant.r) return -1;
  // The points (i, a(i)) with a(i) = u: the last step whose a is still u.
  int64_t lo = 0, hi = octant.last_step;
  if (octant.a(0) < u) return -1;
  while (lo < hi) {
    const int64_t mid = lo + (hi - lo + 1) / 2;
    if (octant.a(mid) >= u) lo = mid;
    else hi = mid - 1;
  }
  return octant.a(lo) == u ? lo : -1;
}

// The filled rows, clipped to the image.
void fill(Ink ink, int cx, int cy, int r) {
  const Octant octant(r);
  const Canvas canvas = Canvas::of_current_image();
  const int64_t reach = r < 0 ? -int64_t{r} : r;
  const int64_t first = std::max<int64_t>(int64_t{cy} - reach, 0);
  const int64_t last = std::min<int64_t>(int64_t{cy} + reach, canvas.height() - 1);
  for (int64_t y = first; y <= last; ++y) {
    const int64_t extent = row_extent(octant, y >= cy ? y - cy : cy - y);
    if (extent >= 0) canvas.put_run(ink, y, int64_t{cx} - extent, int64_t{cx} + extent);
  }
}

}  // namespace

void KVR_Circle(int color, int cx, int cy, int r) { outline({.colour = static_cast<uint32_t>(color)}, cx, cy, r); }

void KVR_CircleXor(int cx, int cy, int r) { outline({.invert = true}, cx, cy, r); }

void KVR_CircleFill(int cx, int cy, int r) {
  fill({.colour = kvr_color}, cx, cy, r);
  KVR_Circle(static_cast<int>(kvr_color), cx, cy, r);
}

void KVR_CircleFillXor(int cx, int cy, int r) {
  // The single pixel of r = 0 stays as it is, so that a rubber band of radius 0 leaves
  // no mark behind.
  if (r != 0) fill({.invert = true}, cx, cy, r);
  // The rows are inverted from the top down, each from left to right.
  const Octant octant(r);
  const int64_t bottom = r < 0 ? -int64_t{r} : r;
  SetLastPoint(int64_t{cx} + std::max<int64_t>(0, row_extent(octant, bottom)), int64_t{cy} + bottom);
}
