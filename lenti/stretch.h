// What the stretch leaves behind for the interlacer: after a complete stretch every work
// pixel (x, y) is strip pixel (columns[x], y * scale_y), so the interlacer can sample the
// strip, which stays in cache, instead of the 40 MB work image the stretch streamed out.
#pragma once

#include "app/slot_picture.h"

struct StretchTables {
  SlotPicture strip;
  SlotPicture work;
  const int* columns = nullptr;  // strip column of each work column
  double scale_y = 0.0;
};

// The tables of the last stretch, once, while the work image still mirrors the strip and
// both slots are as the stretch left them; nullptr once the strip may have changed, the
// stretch did not cover the whole work image, or the tables were taken.
const StretchTables* TakeMirroredStretch();
// The strip is about to change: the work image no longer mirrors it, and a stretch left
// pending runs now, while it still reads the strip it was made for.
void BeforeStripChanges();

// The work pixel at (x, y), read through the tables.
inline uint32_t WorkPixel(const StretchTables& t, int x, int y) {
  if (!t.work.inside(x, y)) return 0;
  return t.strip.point(t.columns[x], static_cast<int>(y * t.scale_y));
}
