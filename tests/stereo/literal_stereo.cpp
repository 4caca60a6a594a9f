// Literal forms of the stereo method, written from its description and kept slow and
// plain: they are what the vectorised code is checked against.
#include "literal_stereo.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <functional>

#include "stereo/column_filter.h"
#include "stereo/surface_filter.h"

namespace literal {
namespace {

// Works out reference results with plain loops over whole vectors. least_cost_of_all_sequences
// tries every match sequence recursively, while match_row keeps the best way to each match and
// walks back from the cheapest end. Both take their costs and occlusion rules from a RowPair made
// by pair_of, so their least costs are comparable. RowPair refers to the caller's rows and must
// not outlive them. The column propagation and the smoothing read only their input and write to a
// separate output, so no pixel sees a neighbour's new value.
struct RowPair {
  const std::vector<uint8_t>& left;
  const std::vector<uint8_t>& right;
  int width, max_d, occlusion, reward;
  // Null means that match_cost compares grey levels itself.
  const stereo::GivenCosts* given;

  // A variation between left pixels x-1 and x, or between right pixels r and r+1.
  bool left_variation(int x) const {
    // Pixel 0 has no left neighbour, so it never has a variation.
    return x >= 1 && std::abs(left[x] - left[x - 1]) >= stereo::kIntensityVariation;
  }
  bool right_variation(int r) const {
    return r + 1 < width && std::abs(right[r + 1] - right[r]) >= stereo::kIntensityVariation;
  }

  // |I(x) - nearest value of the other row's linear interpolation within half a pixel of
  // its pixel u|, in doubled units (2 I at samples, sums of neighbours at half-samples).
  static int one_way(const std::vector<uint8_t>& a, int x, const std::vector<uint8_t>& b,
                     int u) {
    const int n = static_cast<int>(b.size());
    // Doubling keeps the half-samples whole numbers. With a[x] = 13 and b = 10, 20, 30 around u,
    // the three values are 40, 30 and 50; 26 lies 4 below the lowest, which stands for two grey
    // levels.
    const int here = 2 * b[u];
    // At either end of the row the pixel stands in for its missing neighbour, which gives the same
    // value as here.
    const int minus = b[u] + b[u > 0 ? u - 1 : u];
    const int plus = b[u] + b[u < n - 1 ? u + 1 : u];
    const int low = std::min({here, minus, plus}), high = std::max({here, minus, plus});
    return std::max({0, 2 * a[x] - high, low - 2 * a[x]});
  }
  int match_cost(int x, int r) const {
    // Given costs are stored by left pixel and then by disparity x - r.
    if (given) return given->row[x * given->stride + (x - r)] - reward;
    // The smaller of the two directions counts. The reward can make the result negative, which is
    // what makes a further match worth having.
    return std::min(one_way(left, x, right, r), one_way(right, r, left, x)) - reward;
  }
};

// Needs rows of equal length with at least one pixel: the width comes from left, and an empty row
// would give the clamp an upper bound below its lower one.
RowPair pair_of(const std::vector<uint8_t>& left, const std::vector<uint8_t>& right,
                const stereo::ScanlineCosts& costs, const stereo::GivenCosts* given) {
  const int width = static_cast<int>(left.size());
  return {left, right, width, std::clamp(costs.max_disparity, 0, width - 1),
          costs.occlusion_penalty, costs.match_reward, given};
}

}  // namespace

// The number of sequences explodes with the width, since each match tries all that can follow it.
int32_t least_cost_of_all_sequences(const std::vector<uint8_t>& left,
                                    const std::vector<uint8_t>& right,
                                    const stereo::ScanlineCosts& costs,
                                    const stereo::GivenCosts* given) {
  const RowPair row = pair_of(left, right, costs, given);
  int32_t least = INT32_MAX;
  // Extends a sequence whose last match is (x, r) and that has cost `cost` so far.
  std::function<void(int, int, int32_t)> extend = [&](int x, int r, int32_t cost) {
    // Every prefix is a complete sequence too. Left pixels after the last match cost one occlusion
    // together; right pixels left over cost nothing.
    least = std::min(least, cost + (x < row.width - 1 ? row.occlusion : 0));
    for (int nx = x + 1; nx < row.width; ++nx) {
      for (int nr = r + 1; nr < row.width; ++nr) {
        if (nx - nr < 0 || nx - nr > row.max_d) continue;
        const bool skips_left = nx - x > 1, skips_right = nr - r > 1;
        // A step may skip pixels in one row only. From (3, 2) to (5, 3) it skips left pixel 4 and
        // the disparity grows from 1 to 2.
        if (skips_left && skips_right) continue;
        if (skips_left && !row.left_variation(nx)) continue;
        if (skips_right && !row.right_variation(r)) continue;
        // An occlusion costs the same however many pixels it skips.
        extend(nx, nr, cost + (skips_left || skips_right ? row.occlusion : 0) + row.match_cost(nx, nr));
      }
    }
  };
  // Any match in range may come first. Right pixels before it cost one occlusion, left pixels
  // before it nothing.
  for (int x = 0; x < row.width; ++x)
    for (int r = std::max(0, x - row.max_d); r <= x; ++r)
      extend(x, r, (r > 0 ? row.occlusion : 0) + row.match_cost(x, r));
  return least;
}

RowMatch match_row(const std::vector<uint8_t>& left, const std::vector<uint8_t>& right,
                   const stereo::ScanlineCosts& costs, const stereo::GivenCosts* given) {
  const RowPair row = pair_of(left, right, costs, given);
  const int width = row.width, max_d = row.max_d;
  enum Step { kStart, kLeft, kRight, kDiagonal };
  // The best sequence that ends in one match, and the match before it. Cells with d > x keep
  // INT32_MAX, and adding a penalty to that would overflow, so the loops below read only cells
  // with d <= x.
  struct Node {
    int32_t cost = INT32_MAX;
    Step step = kStart;
    int from_x = -1, from_d = -1;
  };
  std::vector<std::vector<Node>> node(width, std::vector<Node>(max_d + 1));
  // Every predecessor has a smaller x, so it is final by the time it is read.
  for (int x = 0; x < width; ++x) {
    for (int d = 0; d <= std::min(x, max_d); ++d) {
      const int r = x - d;
      // Candidates in the order start, left, right, diagonal, each taken on a tie, and
      // within left and right the shortest occlusion last.
      Node best{r > 0 ? row.occlusion : 0, kStart, -1, -1};
      auto consider = [&](int32_t cost, Step step, int px, int pd) {
        if (cost <= best.cost) best = {cost, step, px, pd};
      };
      // Skips k left pixels, so the match before has right pixel r - 1. For x = 5 and d = 2 the
      // candidates are node[2][0] and then node[3][1], both at right pixel 2.
      if (row.left_variation(x) && r >= 1)
        for (int k = d; k >= 1; --k) consider(node[x - 1 - k][d - k].cost + row.occlusion, kLeft, x - 1 - k, d - k);
      // Skips e - d right pixels. For x = 5 and d = 1, e = 3 comes from right pixel 1 and passes
      // over 2 and 3.
      for (int e = std::min(max_d, x - 1); e > d; --e)
        if (row.right_variation(x - 1 - e)) consider(node[x - 1][e].cost + row.occlusion, kRight, x - 1, e);
      if (d <= x - 1) consider(node[x - 1][d].cost, kDiagonal, x - 1, d);
      // Added after the choice, as it is the same for every candidate.
      best.cost += row.match_cost(x, r);
      node[x][d] = best;
    }
  }
  // The last match: least total, a trailing left run costing one occlusion; ties to the
  // larger x, then the smaller disparity.
  int32_t total = INT32_MAX;
  int fx = 0, fd = 0;
  for (int x = 0; x < width; ++x)
    for (int d = 0; d <= std::min(x, max_d); ++d) {
      const int32_t t = node[x][d].cost + (x < width - 1 ? row.occlusion : 0);
      // At an equal total and the same x the earlier entry stays, which is the smaller disparity
      // because d ascends.
      if (t < total || (t == total && x > fx)) {
        total = t;
        fx = x;
        fd = d;
      }
    }
  RowMatch result{total, std::vector<uint16_t>(width)};
  std::vector<uint16_t>& disparity = result.disparity;
  const uint16_t mark = stereo::kFilledMark;
  // Left pixels after the last match take its disparity, marked as filled.
  for (int x = fx + 1; x < width; ++x) disparity[x] = fd | mark;
  int x = fx, d = fd;
  disparity[x] = d;
  // Walks back to the start. It ends because from_x is always smaller than x.
  for (;;) {
    const Node& n = node[x][d];
    if (n.step == kStart) {
      // Nothing lies to the left of the first match, so the pixels before it take its own
      // disparity.
      for (int i = 0; i < x; ++i) disparity[i] = d | mark;
      break;
    }
    // A left occlusion takes the disparity of the match on its left, the farther one.
    for (int i = n.from_x + 1; i < x; ++i) disparity[i] = n.from_d | mark;
    // Moves on only after the gap is filled, since the loop above needs the old x. Right and
    // diagonal steps come from x - 1 and leave no gap.
    x = n.from_x;
    d = n.from_d;
    disparity[x] = d;
  }
  return result;
}

std::vector<uint16_t> propagate_column_by_column(const std::vector<uint16_t>& disparity,
                                                 const std::vector<uint8_t>& left, int width,
                                                 int height, int region_size) {
  std::vector<uint16_t> out = disparity;
  for (int x = 0; x < width; ++x) {
    auto at = [&](int y) { return disparity[y * width + x]; };
    // Holds for each row the length of the whole run around it: 3, 3, 8 gives 2, 2, 1.
    std::vector<int> run(height);
    for (int y = 0; y < height;) {
      int end = y;
      while (end < height && at(end) == at(y)) ++end;
      for (int k = y; k < end; ++k) run[k] = end - y;
      y = end;
    }
    // An edge between rows y-1 and y.
    auto edge = [&](int y) {
      return std::abs(left[y * width + x] - left[(y - 1) * width + x]) >= stereo::kColumnEdge;
    };
    auto reliable = [&](int y) { return run[y] >= region_size && !(at(y) & stereo::kFilledMark); };
    for (int y = 0; y < height; ++y) {
      // Clears the mark even where no reliable run is found.
      out[y * width + x] = at(y) & ~stereo::kFilledMark;
      if (reliable(y)) continue;
      int above = -1, below = -1;
      // The edge between k and k + 1 is tested before row k is looked at, so a run beyond an edge
      // is never reached.
      for (int k = y - 1; k >= 0 && !edge(k + 1); --k)
        if (reliable(k)) {
          above = k;
          break;
        }
      for (int k = y + 1; k < height && !edge(k); ++k)
        if (reliable(k)) {
          below = k;
          break;
        }
      int pick = above;
      if (above < 0) {
        pick = below;
      } else if (below >= 0) {
        // Distance decides first, then the longer run, then the smaller disparity; on a full tie
        // the run above stays.
        const int up = y - above, down = below - y;
        if (down < up || (down == up && (run[below] > run[above] ||
                                         (run[below] == run[above] && at(below) < at(above)))))
          pick = below;
      }
      // Without a run on either side the pixel keeps its own disparity. A picked value carries no
      // mark, because reliable rows have none.
      if (pick >= 0) out[y * width + x] = at(pick);
    }
  }
  return out;
}

std::vector<uint16_t> smooth_pixel_by_pixel(const std::vector<uint16_t>& disparity,
                                            const std::vector<uint8_t>& left, int width,
                                            int height) {
  std::vector<uint16_t> out(disparity.size());
  const int r = stereo::kSurfaceRadius;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int d = disparity[y * width + x], grey = left[y * width + x];
      long sum = 0, count = 0;
      for (int v = std::max(0, y - r); v <= std::min(height - 1, y + r); ++v)
        for (int u = std::max(0, x - r); u <= std::min(width - 1, x + r); ++u) {
          const int e = disparity[v * width + u];
          // Both differences are taken from the centre pixel, not from step to step. The centre
          // itself differs by 0, so count is at least 1.
          if (std::abs(e - d) <= stereo::kSurfaceDisparityStep &&
              std::abs(left[v * width + u] - grey) <= stereo::kSurfaceGreyStep) {
            sum += e;
            ++count;
          }
        }
      // Rounds to the nearest whole number, halves upwards: a sum of 7 over 2 pixels gives 16 / 4
      // = 4.
      out[y * width + x] = static_cast<uint16_t>((2 * sum + count) / (2 * count));
    }
  return out;
}

}  // namespace literal
