// The simulated eye: for every row and lens, the strip's interval of sub-pixel positions,
// and each sub-pixel's share of it.
#include "lenti/simulated_eye.h"

#include <algorithm>
#include <cmath>

#include "lenti/coverage.h"

namespace lenti {

namespace {

// The lens phase, in sub-pixels from the lens edge, at which the eye looks.
double EyePhase(const Sheet& sheet, const Eye& eye) {
  const double lens_phase_in_views = sheet.views_reversed ? sheet.views - 0.5 - eye.position : eye.position + 0.5;
  const double phase = lens_phase_in_views * sheet.pitch / sheet.views;
  return phase - sheet.pitch * std::floor(phase / sheet.pitch);
}

// Calls take(lens, s, part) for every sub-pixel position s of row y (within 3 * width
// positions) that lies under the strip of a lens, with the part of the strip it fills.
template <typename Take>
void WalkStrips(const Sheet& sheet, int y, int sub_pixels, const Eye& eye, Take take) {
  const double start = StripeStart(sheet, y) + EyePhase(sheet, eye) - eye.strip / 2;
  const long long first = static_cast<long long>(std::floor((0.0 - start - eye.strip) / sheet.pitch));
  const long long last = static_cast<long long>(std::ceil((sub_pixels - start) / sheet.pitch));
  for (long long lens = first; lens <= last; ++lens) {
    const double a = start + lens * sheet.pitch, b = a + eye.strip;
    const int s_begin = std::max(0, static_cast<int>(std::floor(a)));
    const int s_end = std::min(sub_pixels, static_cast<int>(std::ceil(b)));
    for (int s = s_begin; s < s_end; ++s) {
      const double part = std::min(b, s + 1.0) - std::max(a, static_cast<double>(s));
      if (part > 0) take(lens, s, part);
    }
  }
}

}  // namespace

int EyeBandRows(const Sheet& sheet) {
  const double slant = std::fabs(sheet.slant);
  if (slant < 1e-9) return 3;
  return static_cast<int>(std::clamp(std::ceil(3.0 / slant - 1e-9), 1.0, 1000.0));
}

int ViewAtEye(const Sheet& sheet, const Eye& eye) {
  const long long k = std::llround(eye.position);
  return static_cast<int>(((k % sheet.views) + sheet.views) % sheet.views);
}

Picture SeeThroughSheet(const Sheet& sheet, const ConstPixelView& display, const Eye& eye) {
  Picture seen(display.width, display.height);
  if (display.empty() || !(sheet.pitch > 0.0) || !(eye.strip > 0.0)) return seen;
  const int sub_pixels = 3 * display.width;
  const int band_rows = EyeBandRows(sheet);
  // Per lens of a band: light and strip width per primary. Lenses are counted from the
  // first one any row of the band reaches.
  struct Sums {
    double light[3] = {0, 0, 0};
    double width[3] = {0, 0, 0};
  };
  for (int band_top = 0; band_top < display.height; band_top += band_rows) {
    const int band_end = std::min(display.height, band_top + band_rows);
    std::vector<std::pair<long long, Sums>> lenses;  // sorted by lens, few per band
    auto sums_of = [&](long long lens) -> Sums& {
      auto at = std::lower_bound(lenses.begin(), lenses.end(), lens,
                                 [](const auto& e, long long l) { return e.first < l; });
      if (at == lenses.end() || at->first != lens) at = lenses.insert(at, {lens, Sums{}});
      return at->second;
    };
    for (int y = band_top; y < band_end; ++y) {
      const uint32_t* row = display.row(y);
      WalkStrips(sheet, y, sub_pixels, eye, [&](long long lens, int s, double part) {
        const int c = ChannelAt(sheet, s);
        Sums& sums = sums_of(lens);
        sums.light[c] += part * ChannelOf(row[s / 3], c);
        sums.width[c] += part;
      });
    }
    // Each pixel shows the lens under its middle sub-pixel.
    for (int y = band_top; y < band_end; ++y) {
      uint32_t* out = seen.row(y);
      const double start = StripeStart(sheet, y);
      for (int x = 0; x < display.width; ++x) {
        const long long lens = static_cast<long long>(std::floor((3 * x + 1.5 - start) / sheet.pitch));
        auto at = std::lower_bound(lenses.begin(), lenses.end(), lens,
                                   [](const auto& e, long long l) { return e.first < l; });
        uint32_t colour = 0;
        if (at != lenses.end() && at->first == lens) {
          for (int c = 0; c < 3; ++c) {
            const double w = at->second.width[c];
            const int v = w > 0 ? static_cast<int>(at->second.light[c] / w + 0.5) : 0;
            colour = WithChannel(colour, c, std::clamp(v, 0, 255));
          }
        }
        out[x] = colour;
      }
    }
  }
  return seen;
}

double LightSeen(const Sheet& sheet, const ConstPixelView& display, const Eye& eye) {
  double light = 0.0;
  if (display.empty() || !(sheet.pitch > 0.0) || !(eye.strip > 0.0)) return light;
  for (int y = 0; y < display.height; ++y) {
    const uint32_t* row = display.row(y);
    WalkStrips(sheet, y, 3 * display.width, eye,
               [&](long long, int s, double part) { light += part * ChannelOf(row[s / 3], ChannelAt(sheet, s)); });
  }
  return light;
}

}  // namespace lenti
