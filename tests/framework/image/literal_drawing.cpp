// The literal shapes: every pixel through the image store's pixel calls.
#include "literal_drawing.h"

#include <algorithm>
#include <cstdlib>

#include "framework/image/drawing_state.h"
#include "framework/image/image_store.h"

namespace {

// Draws lines, circles and flood fills one pixel at a time as a reference for the real drawing
// calls. The two walkers hold the geometry and hand each point to a callable, so plotting, xor
// drawing and collecting points share the same path. The fill reads the current image and paints
// its runs with LiteralLine.
template <class Plot>
void walk_line(Plot plot, int x1, int y1, int x2, int y2) {
  if (x1 == x2) {
    for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y) plot(x1, y);
    return;
  }
  if (y1 == y2) {
    for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) plot(x, y1);
    return;
  }
  // Walks left to right, so both directions of a line cover the same pixels.
  if (x1 > x2) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int dx = x2 - x1, dy = std::abs(y2 - y1), s = y2 > y1 ? 1 : -1;
  int x = x1, y = y1;
  plot(x, y);
  if (dx >= dy) {
    // A tie steps early: from (0,0) to (4,2) the error starts at 2 and the points are (0,0),
    // (1,1), (2,1), (3,2), (4,2).
    int e = (dx + 1) / 2;
    while (x != x2) {
      e -= dy;
      x += 1;
      if (e <= 0) {
        e += dx;
        y += s;
      }
      plot(x, y);
    }
  } else {
    int e = (dy + 1) / 2;
    while (y != y2) {
      e -= dx;
      y += s;
      if (e <= 0) {
        e += dy;
        x += 1;
      }
      plot(x, y);
    }
  }
}

template <class Plot>
void walk_circle(Plot plot, int cx, int cy, int r) {
  int a = r, b = 0, d = r, i = 0;
  const int limit = 5 * r / 7;
  do {
    plot(cx - b, cy + a);
    plot(cx + b, cy - a);
    // On the axes and on the diagonal these four repeat the other points, and a second xor would
    // undo the first.
    if (i != 0 && i != a) {
      plot(cx + b, cy + a);
      plot(cx - b, cy - a);
      plot(cx + a, cy - b);
      plot(cx - a, cy + b);
    }
    plot(cx + a, cy + b);
    plot(cx - a, cy - b);
    d = d - 2 * i - 1;
    if (d <= 0) {
      d = d + 2 * a - 2;
      a = a - 1;
    }
    i = i + 1;
    b = b + 1;
  } while (i <= limit && i <= a);
}

}  // namespace

// The last point is the end as passed in, even where the walk finishes at the other one.
void LiteralLine(int color, int x1, int y1, int x2, int y2) {
  last_x = x2;
  last_y = y2;
  walk_line([color](int x, int y) { KVR_Plot(x, y, color); }, x1, y1, x2, y2);
}

void LiteralLineXor(int x1, int y1, int x2, int y2) {
  last_x = x2;
  last_y = y2;
  walk_line([](int x, int y) { KVR_PlotXor(x, y); }, x1, y1, x2, y2);
}

void LiteralCircle(int color, int cx, int cy, int r) {
  walk_circle([color](int x, int y) { KVR_PSet(x, y, color); }, cx, cy, r);
}

void LiteralCircleXor(int cx, int cy, int r) {
  walk_circle([](int x, int y) { KVR_PSetXor(x, y); }, cx, cy, r);
}

std::vector<std::pair<int64_t, int64_t>> LiteralCirclePoints(int r) {
  std::vector<std::pair<int64_t, int64_t>> points;
  walk_circle([&](int x, int y) { points.emplace_back(x, y); }, 0, 0, r);
  return points;
}

void LiteralFill(int x, int y) {
  const ImageSlot& slot = kvr_images[kvr_current_image];
  auto inside = [&](int px, int py) {
    // The casts turn negative coordinates into huge values, so one comparison covers both bounds.
    return slot.used != 0 && static_cast<unsigned>(px) < static_cast<unsigned>(slot.width) &&
           static_cast<unsigned>(py) < static_cast<unsigned>(slot.height);
  };
  if (!inside(x, y)) return;
  const int target = KVR_Peek(x, y);
  const int stored = slot.bits == 8 ? static_cast<int>(kvr_color & 0xFF) : static_cast<int>(kvr_color);
  // Painted pixels would still match the target, and the fill would never end.
  if (target == stored) return;
  auto matches = [&](int px, int py) { return inside(px, py) && KVR_Peek(px, py) == target; };
  struct Seed {
    int x, y;
  } seeds[4000];
  int count = 0;
  int sx = x, sy = y;
  for (;;) {
    while (matches(sx - 1, sy)) --sx;
    const int left = sx;
    bool up = true, down = true;
    int px = left;
    for (; matches(px, sy); ++px) {
      for (auto [ny, armed] : {std::pair<int, bool*>{sy - 1, &up}, {sy + 1, &down}}) {
        if (matches(px, ny)) {
          // One seed per run of matching neighbours; with 4000 waiting, further ones are dropped.
          if (*armed && count < 4000) seeds[count++] = {px, ny};
          *armed = false;
        } else {
          *armed = true;
        }
      }
    }
    LiteralLine(static_cast<int>(kvr_color), left, sy, px - 1, sy);
    // A seed's run may have been painted since it was stored, so stale seeds are skipped.
    do {
      if (count == 0) return;
      --count;
      sx = seeds[count].x;
      sy = seeds[count].y;
    } while (!matches(sx, sy));
  }
}
