// The fitting rule of image windows as a table, with the window limits passed in.
#include <gtest/gtest.h>

#include "framework/image/fit_zoom.h"

namespace {

// A 1280 x 1024 screen with a 20-pixel caption and a smallest client of 100 x 20.
constexpr WindowLimits bounded{100, 20, 1280, 1004};
// The same screen without the screen limit.
constexpr WindowLimits free_size{1, 1, 2560, 2048};

// One request with its limits and the expected answer; the last three fields count only when fits
// is true, and hold zeros otherwise.
struct FitCase {
  const char* what;
  int width, height, zoom;
  WindowLimits limits;
  bool fits;
  int fit_zoom, client_width, client_height;
};

TEST(FitZoom, Table) {
  // Limits from above round the zoom down and minimums round it up. 2000 wide on 1280 gives 64;
  // 1000 high on 2048 gives 204, not 204.8. For zoom 0, 320 wide needs 31.25 percent to reach 100,
  // so 32 is used and the client is 102 x 76. A 3000 x 1 image needs 2000 percent for 20 rows, far
  // too wide, so it is refused.
  const FitCase cases[] = {
      {"one to one", 320, 240, 100, bounded, true, 100, 320, 240},
      {"larger than the screen is reduced", 2000, 1000, 100, bounded, true, 64, 1280, 640},
      {"taller than the screen is reduced", 500, 2008, 100, bounded, true, 50, 250, 1004},
      {"enlarged", 100, 50, 300, bounded, true, 300, 300, 150},
      {"enlarging is capped by the screen", 100, 50, 5000, bounded, true, 1280, 1280, 640},
      {"zoom 0 gives the smallest window", 320, 240, 0, bounded, true, 32, 102, 76},
      {"negative zoom as zoom 0", 320, 240, -50, bounded, true, 32, 102, 76},
      {"zoom 0, wide strip", 2880, 240, 0, bounded, true, 9, 259, 21},
      {"zoom 0 without screen limit", 200, 200, 0, free_size, true, 1, 2, 2},
      {"1 x 1 enlarged to the minimum", 1, 1, 100, bounded, true, 10000, 100, 100},
      {"without screen limit up to twice the screen", 2000, 1000, 100, free_size, true, 100, 2000, 1000},
      // 333 * 50 / 100 is kept as 166.5, so the zoom stays 50 (not 49).
      {"fraction kept in double precision", 333, 100, 50, bounded, true, 50, 166, 50},
      {"wide and flat cannot reach the minimum height", 3000, 1, 100, bounded, false, 0, 0, 0},
      {"tall and thin cannot reach the minimum width", 50, 2000, 100, bounded, false, 0, 0, 0},
      {"huge zoom does not overflow", 1000, 1000, 2000000000, free_size, true, 204, 2040, 2040},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.what);
    ZoomFit fit;
    ASSERT_EQ(FitZoom(c.width, c.height, c.zoom, c.limits, fit), c.fits);
    // A refused request has no expected sizes, so the contents of fit are not looked at.
    if (!c.fits) continue;
    EXPECT_EQ(fit.zoom, c.fit_zoom);
    EXPECT_EQ(fit.client_width, c.client_width);
    EXPECT_EQ(fit.client_height, c.client_height);
  }
}

// Whatever the request, a fit lies within the limits.
TEST(FitZoom, EveryFitLiesWithinTheLimits) {
  for (int width : {1, 7, 99, 320, 801, 2880, 9000})
    for (int height : {1, 5, 240, 480, 1999})
      for (int zoom : {-1, 0, 1, 33, 100, 111, 250, 1000}) {
        ZoomFit fit;
        // Some combinations cannot fit, such as 9000 x 1, which cannot have 20 rows within 1280
        // columns; they are skipped, not failed.
        if (!FitZoom(width, height, zoom, bounded, fit)) continue;
        SCOPED_TRACE(testing::Message() << width << "x" << height << "@" << zoom);
        EXPECT_GE(fit.client_width, bounded.min_width);
        EXPECT_GE(fit.client_height, bounded.min_height);
        EXPECT_LE(fit.client_width, bounded.max_width);
        EXPECT_LE(fit.client_height, bounded.max_height);
        // The client size must follow from the zoom that was granted, not the one requested, with
        // the fraction cut off: 801 wide at 111 percent is 889.
        EXPECT_EQ(fit.client_width, width * fit.zoom / 100);
        EXPECT_EQ(fit.client_height, height * fit.zoom / 100);
      }
}

}  // namespace
