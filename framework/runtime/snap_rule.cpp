// The snap rule: table records and the edge moves, measured on the rectangle as
// proposed.
#include "framework/runtime/snap_rule.h"

#include <cstdlib>

namespace {

bool near(int distance) { return std::abs(distance) < kvr_snap_distance; }

}  // namespace

void SnapTable::add(const platform::Rect& r) {
  if (count >= kvr_snap_capacity) return;
  left[count] = r.left;
  top[count] = r.top;
  right[count] = r.right;
  bottom[count] = r.bottom;
  ++count;
}

void AddScreenBlocks(SnapTable& table, int w, int h) {
  table.add({-1000, 0, 0, h});
  table.add({0, -1000, w, 0});
  table.add({w, 0, w + 1000, h});
  table.add({0, h, w, h + 1000});
}

void SnapRectToTable(const SnapTable& table, const platform::Rect& current, platform::Rect& proposed) {
  // Every distance is taken from the rectangle as proposed, not as already moved.
  const int L = proposed.left, T = proposed.top, R = proposed.right, B = proposed.bottom;
  int dx = 0, dy = 0;
  bool snapped_x = false, snapped_y = false;
  for (int i = 0; i < table.count && !(snapped_x && snapped_y); ++i) {
    const int l = table.left[i], t = table.top[i], r = table.right[i], b = table.bottom[i];
    if (platform::Rect{l, t, r, b} == current) continue;
    const bool overlap_x = l <= R && r >= L;  // touching counts
    const bool overlap_y = t <= B && b >= T;

    if (!snapped_x && overlap_y) {
      if (near(r - L)) {
        dx = r - L, snapped_x = true;  // side by side, on its right
      } else if (near(l - R)) {
        dx = l - R, snapped_x = true;  // side by side, on its left
      }
    }
    if (!snapped_y) {
      if (snapped_x && overlap_x) {
        if (near(t - T)) {
          dy = t - T, snapped_y = true;  // tops aligned
        } else if (near(b - B)) {
          dy = b - B, snapped_y = true;  // bottoms aligned
        }
      }
      if (!snapped_y && overlap_x) {
        if (near(b - T)) {
          dy = b - T, snapped_y = true;  // below it
        } else if (near(t - B)) {
          dy = t - B, snapped_y = true;  // above it
        }
      }
    }
    if (!snapped_x && snapped_y && overlap_y) {
      if (near(l - L)) {
        dx = l - L, snapped_x = true;  // lefts aligned
      } else if (near(r - R)) {
        dx = r - R, snapped_x = true;  // rights aligned
      }
    }
  }
  proposed = {L + dx, T + dy, R + dx, B + dy};
}
