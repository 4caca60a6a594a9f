// KVR_Fill: span by span. From a seed, the span runs left and right over the target
// value; while walking it, the first target pixel above and below after each break is
// pushed as a seed onto a stack of 4000 (further seeds are dropped). The span is then
// drawn in kvr_color and the stack popped until a seed still holds the target value.
// Reads stop at the image's edges themselves: a pixel may hold any 32-bit value.
#include <cstdint>

#include "framework/image/canvas.h"
#include "framework/image/drawing_state.h"
#include "framework/image/shapes.h"

namespace {

constexpr int kMaxSeeds = 4000;

struct Seed {
  int32_t x, y;
};

}  // namespace

void KVR_Fill(int x, int y) {
  const Canvas canvas = Canvas::of_current_image();
  if (!canvas.contains(x, y)) return;
  const uint32_t target = canvas.at(x, y);
  // Compared as stored: on 8-bit images only kvr_color's low byte is written, and a fill
  // that rewrote its own target would never end.
  const Ink ink{.colour = canvas.stored(kvr_color)};
  if (target == ink.colour) return;
  auto is_target = [&](int64_t px, int64_t py) { return canvas.contains(px, py) && canvas.at(px, py) == target; };

  Seed seeds[kMaxSeeds];
  int count = 0;
  auto look = [&](int64_t px, int64_t py, bool& armed) {
    if (is_target(px, py)) {
      if (armed && count < kMaxSeeds) seeds[count++] = {static_cast<int32_t>(px), static_cast<int32_t>(py)};
      armed = false;
    } else {
      armed = true;
    }
  };

  int64_t sx = x, sy = y;
  for (;;) {
    int64_t left = sx;
    while (is_target(left - 1, sy)) --left;
    bool above = true, below = true;
    int64_t right = left;
    for (; is_target(right, sy); ++right) {
      look(right, sy - 1, above);
      look(right, sy + 1, below);
    }
    canvas.put_run(ink, sy, left, right - 1);
    SetLastPoint(right - 1, sy);
    do {
      if (count == 0) return;
      --count;
      sx = seeds[count].x;
      sy = seeds[count].y;
    } while (!is_target(sx, sy));
  }
}
