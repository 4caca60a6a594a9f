// Stage 2: the strip stretched into the work image by nearest neighbour. Source columns
// come from a table built with the same double products as the single-pixel form;
// work rows that sample the same strip row are copies of the row above.
#include <cstring>
#include <vector>

#include "app/lenti_state.h"
#include "app/pixel_stages.h"
#include "app/slot_picture.h"
#include "app/stage_threads.h"

namespace {

// Strip column of each work column, grown as needed and reused between passes.
std::vector<int> source_columns;

}  // namespace

void ResampleStrip() {
  SlotPicture strip, work;
  if (!TakeSlotPicture(kSlotStrip, strip) || !TakeSlotPicture(kSlotWork, work)) return;
  const long long wanted_columns = 3LL * disp_width * view_num;
  const int columns = static_cast<int>(wanted_columns < work.width ? wanted_columns : work.width);
  const int rows = disp_height < work.height ? disp_height : work.height;
  if (columns <= 0 || rows <= 0) return;

  if (static_cast<int>(source_columns.size()) < columns) source_columns.resize(columns);
  for (int x = 0; x < columns; ++x) source_columns[x] = static_cast<int>(x * scale_x);
  const int* xs = source_columns.data();

  ForRowRanges(rows, [&](int begin, int end) {
    int previous_ys = -1;
    for (int y = begin; y < end; ++y) {
      const int ys = static_cast<int>(y * scale_y);
      uint32_t* out = work.row(y);
      if (ys == previous_ys) {
        std::memcpy(out, work.row(y - 1), static_cast<size_t>(columns) * sizeof(uint32_t));
        continue;
      }
      previous_ys = ys;
      if (static_cast<unsigned>(ys) >= static_cast<unsigned>(strip.height)) {
        std::memset(out, 0, static_cast<size_t>(columns) * sizeof(uint32_t));
        continue;
      }
      const uint32_t* in = strip.row(ys);
      const unsigned strip_width = static_cast<unsigned>(strip.width);
      for (int x = 0; x < columns; ++x) {
        const unsigned s = static_cast<unsigned>(xs[x]);
        out[x] = s < strip_width ? in[s] : 0;
      }
    }
  });
}
