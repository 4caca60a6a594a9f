// The picture stages of a pass on the run's image slots. Each stage reads the bounds of
// every slot it touches on every call and skips a slot that is not in use. While nobody
// looks at the work image, its stretch is left to the image store as the slot's pending
// fill, and the interlacer reads the strip through the stretch's column table instead.
#include <algorithm>
#include <vector>

#include "app/lenti_state.h"
#include "app/live_sheet.h"
#include "app/pixel_stages.h"
#include "app/slot_picture.h"
#include "framework/image/image_store.h"
#include "lenti/interlace.h"
#include "lenti/sheet_interlace.h"
#include "lenti/stage_threads.h"
#include "lenti/stretch.h"
#include "lenti/views.h"

namespace {

lenti::PixelView View(const SlotPicture& p) { return {p.words, p.width, p.height, p.width}; }
lenti::ConstPixelView ConstView(const SlotPicture& p) { return {p.words, p.width, p.height, p.width}; }

// The stereo stage's disparity bytes while "depth" shows them and nothing has read them.
const uint8_t* depth_shown = nullptr;

struct ViewInputs {
  SlotPicture base, depth, strip;
  lenti::DepthView depth_plane;
};

// The depth picture as one byte per pixel: the disparity bytes it was filled from, or
// else the largest channel of each of its words.
bool TakeViewInputs(ViewInputs& in) {
  const uint8_t* shown = depth_shown;
  depth_shown = nullptr;
  if (!TakeSlotPicture(kSlotBasePicture, in.base) || !TakeSlotPicture(kSlotDepth, in.depth) ||
      !TakeSlotPicture(kSlotStrip, in.strip))
    return false;
  const SlotPicture& depth = in.depth;
  if (shown && depth.width == kFrameWidth && depth.height == kFrameHeight) {
    in.depth_plane = {shown, depth.width, depth.height, depth.width};
    return true;
  }
  static std::vector<uint8_t> bytes;
  bytes.resize(static_cast<size_t>(depth.width) * depth.height);
  lenti::ForRowRanges(depth.height, [&](int begin, int end) {
    for (size_t i = static_cast<size_t>(begin) * depth.width; i < static_cast<size_t>(end) * depth.width; ++i)
      bytes[i] = static_cast<uint8_t>(DepthValue(depth.words[i]));
  });
  in.depth_plane = {bytes.data(), depth.width, depth.height, depth.width};
  return true;
}

// The last stretch: its columns, and while the work image still mirrors the strip, the
// slots as it left them.
lenti::StretchColumns stretch_columns;
lenti::StretchedStrip last_stretch;
SlotPicture last_strip, last_work;
bool work_mirrors_strip = false;

// The tables of the last stretch, once, while the work image still mirrors the strip and
// both slots are as the stretch left them; nullptr once the strip may have changed, the
// stretch did not cover the whole work image, or the tables were taken.
const lenti::StretchedStrip* TakeMirroredStretch() {
  if (!work_mirrors_strip) return nullptr;
  work_mirrors_strip = false;
  SlotPicture strip, work;
  const auto same = [](const SlotPicture& a, const SlotPicture& b) {
    return a.words == b.words && a.width == b.width && a.height == b.height;
  };
  if (!TakeSlotPicture(kSlotStrip, strip) || !TakeSlotPicture(kSlotWork, work) || !same(strip, last_strip) ||
      !same(work, last_work))
    return nullptr;
  return &last_stretch;
}

// The strip is about to change: the work image no longer mirrors it, and a stretch left
// pending runs now, while it still reads the strip it was made for.
void BeforeStripChanges() {
  work_mirrors_strip = false;
  PrepareSlotPixels(kSlotStrip);
}

// What one stretch writes: `columns` x `rows` pixels at the top left of the work image.
struct StretchArea {
  SlotPicture strip, work;
  int columns = 0, rows = 0;
  bool whole() const { return columns == work.width && rows == work.height; }
};

bool TakeStretchArea(StretchArea& area) {
  if (!TakeSlotPicture(kSlotStrip, area.strip) || !TakeSlotPicture(kSlotWork, area.work)) return false;
  const long long wanted_columns = 3LL * disp_width * view_num;
  area.rows = disp_height < area.work.height ? disp_height : area.work.height;
  // Tested before it is narrowed to an int: a negative width may not wrap to a large one.
  if (wanted_columns <= 0 || area.rows <= 0) return false;
  area.columns = static_cast<int>(wanted_columns < area.work.width ? wanted_columns : area.work.width);
  return true;
}

void StretchRows(const StretchArea& area, double factor_y) {
  lenti::StretchStrip(ConstView(area.strip), View(area.work), stretch_columns, area.rows, factor_y);
}

void Stretch(bool when_seen) {
  work_mirrors_strip = false;
  // A fill still pending from an earlier stretch reads the columns planned below.
  PrepareSlotPixels(kSlotWork);
  StretchArea area;
  if (!TakeStretchArea(area)) return;
  stretch_columns.Plan(scale_x, area.columns);
  if (!area.whole()) {
    StretchRows(area, scale_y);
    return;
  }
  last_strip = area.strip;
  last_work = area.work;
  last_stretch = {ConstView(area.strip), stretch_columns.source.data(), area.work.width, area.work.height, scale_y};
  work_mirrors_strip = true;
  // Only a stretch of the whole image can wait: the interlacer then reads the strip
  // through the tables and never the work image.
  if (when_seen) SetPendingFill(kSlotWork, [area, factor_y = scale_y] { StretchRows(area, factor_y); }, {kSlotStrip});
  else StretchRows(area, scale_y);
}

}  // namespace

void SynthesiseLeftView(int a, int b) {
  BeforeStripChanges();
  ViewInputs in;
  if (TakeViewInputs(in)) lenti::SynthesiseLeftView(ConstView(in.base), in.depth_plane, View(in.strip), a, b);
}

void SynthesiseRightView(int a, int b) {
  BeforeStripChanges();
  ViewInputs in;
  if (TakeViewInputs(in)) lenti::SynthesiseRightView(ConstView(in.base), in.depth_plane, View(in.strip), a, b);
}

void SynthesiseViews() {
  BeforeStripChanges();
  ViewInputs in;
  if (TakeViewInputs(in))
    lenti::SynthesiseViews(ConstView(in.base), in.depth_plane, View(in.strip), {view_num, shift_max});
}

void DepthFilledFrom(const uint8_t* disparity) { depth_shown = disparity; }

void DropWorkFillTheNextStretchReplaces() {
  StretchArea area;
  if (HasPendingFill(kSlotWork) && TakeStretchArea(area) && area.whole()) DropPendingFill(kSlotWork);
}

void ResampleStrip() { Stretch(false); }
void ResampleStripWhenSeen() { Stretch(true); }

void PutSubpixelTriple(int s, uint32_t c, int j) {
  SlotPicture display;
  if (TakeSlotPicture(kSlotDisplay, display)) lenti::PutSubpixelTriple(View(display), s, c, j);
}

void InterlaceIntoDisplay() {
  SlotPicture work, display;
  if (!TakeSlotPicture(kSlotWork, work) || !TakeSlotPicture(kSlotDisplay, display)) return;
  const lenti::Sheet sheet = CurrentSheet();
  if (const lenti::StretchedStrip* mirrored = TakeMirroredStretch()) {
    lenti::InterlaceForSheet(sheet, *mirrored, View(display));
    return;
  }
  PrepareSlotPixels(kSlotWork);  // the work image itself is read
  lenti::InterlaceForSheet(sheet, ConstView(work), View(display));
}

void SynthesiseViewsAndInterlace() {
  StretchArea area;
  SlotPicture display;
  if (!TakeStretchArea(area) || !area.whole() || !TakeSlotPicture(kSlotDisplay, display)) {
    // Only a stretch of the whole work image is left pending for the interlacer's tables.
    SynthesiseViews();
    ResampleStripWhenSeen();
    InterlaceIntoDisplay();
    return;
  }
  BeforeStripChanges();
  ViewInputs in;
  const bool views = TakeViewInputs(in);
  // The stretch reads nothing until it is seen, so it is left pending before the strip
  // is written.
  Stretch(true);
  const lenti::StretchedStrip* mirrored = TakeMirroredStretch();
  if (views && mirrored) {
    lenti::SynthesiseAndInterlaceForSheet(CurrentSheet(), ConstView(in.base), in.depth_plane, View(in.strip),
                                          {view_num, shift_max}, *mirrored, View(display));
    return;
  }
  if (views) lenti::SynthesiseViews(ConstView(in.base), in.depth_plane, View(in.strip), {view_num, shift_max});
  InterlaceIntoDisplay();
}

void ShowPatternInStrip(lenti::SheetPattern pattern) {
  BeforeStripChanges();
  SlotPicture strip;
  if (!TakeSlotPicture(kSlotStrip, strip)) return;
  const lenti::Picture views = lenti::PatternStrip(CurrentSheet(), pattern, LitView(), view_width, strip_height);
  const int width = std::min(strip.width, views.width), height = std::min(strip.height, views.height);
  for (int y = 0; y < height; ++y) std::copy_n(views.row(y), width, strip.words + static_cast<ptrdiff_t>(y) * strip.width);
}
