// Work images of flat views for the sheet tests: every view one colour, each as wide as
// the display's sub-pixels, side by side as the stretch leaves them.
#pragma once
#include <vector>

#include "lenti/picture.h"
#include "lenti/sheet.h"

namespace lenti_test {

inline lenti::Picture FlatViews(const lenti::Sheet& sheet, const std::vector<uint32_t>& colours) {
  const int view_columns = 3 * sheet.width;
  lenti::Picture work(view_columns * sheet.views, sheet.height);
  for (int y = 0; y < work.height; ++y)
    for (int x = 0; x < work.width; ++x) work.row(y)[x] = colours[x / view_columns];
  return work;
}

// View k white, the others black.
inline lenti::Picture OneViewLit(const lenti::Sheet& sheet, int k) {
  std::vector<uint32_t> colours(sheet.views, 0);
  colours[k] = 0xFFFFFF;
  return FlatViews(sheet, colours);
}

}  // namespace lenti_test
