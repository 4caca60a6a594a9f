// The sheet's rule picks the interlacer; crosstalk from pictures with one view lit.
#include "lenti/sheet_interlace.h"

#include <algorithm>

#include "lenti/coverage.h"
#include "lenti/interlace.h"

namespace lenti {

namespace {

// One body serves both kinds of work image, with Work settling which overloads of Interlace and
// InterlaceByCoverage are called.
template <typename Work>
void InterlaceByRule(const Sheet& sheet, const Work& work, const PixelView& display) {
  if (sheet.rule == InterlaceRule::part) {
    Interlace(work, display, {sheet.pitch, sheet.views, sheet.width, sheet.height});
    return;
  }
  InterlaceByCoverage(sheet, work, display);
}

}  // namespace

void InterlaceForSheet(const Sheet& sheet, const ConstPixelView& work, const PixelView& display) {
  InterlaceByRule(sheet, work, display);
}

void InterlaceForSheet(const Sheet& sheet, const StretchedStrip& work, const PixelView& display) {
  InterlaceByRule(sheet, work, display);
}

void SynthesiseAndInterlaceForSheet(const Sheet& sheet, const ConstPixelView& base, const DepthView& depth,
                                    const PixelView& strip, const ViewSet& views, const StretchedStrip& work,
                                    const PixelView& display) {
  // Interlacing band by band works only when the stretch reads the very pixels the views are
  // written to, hence the pointer comparison. Otherwise all views are finished first and the
  // display is made in a second step.
  if (sheet.rule != InterlaceRule::part || work.strip.pixels != strip.pixels) {
    SynthesiseViews(base, depth, strip, views);
    InterlaceForSheet(sheet, work, display);
    return;
  }
  const InterlaceSet set{sheet.pitch, sheet.views, sheet.width, sheet.height};
  const StripInterlace interlace(work, display, set);
  const auto band = [&](int begin, int end, int rows) { interlace.RowsReading(begin, end, rows); };
  // A false return leaves the display still to be made, so it is interlaced here in one go from
  // the finished strip.
  if (!SynthesiseViews(base, depth, strip, views, band)) Interlace(work, display, set);
}

Picture StretchForSheet(const Sheet& sheet, const ConstPixelView& strip) {
  Picture work(3 * sheet.width * sheet.views, sheet.height);
  StretchColumns columns;
  // The first division is in integers and gives the width of one view; the second gives strip
  // columns per work column. A strip 1920 wide with 4 views has views of 480, and for a display
  // 640 wide the scale is 480 / 1920 = 0.25, so four work columns show each strip column. Columns
  // left over when the width is no multiple of the view count are not read.
  columns.Plan(strip.width / sheet.views / (3.0 * sheet.width), work.width);
  StretchStrip(strip, work.writable(), columns, work.height, static_cast<double>(strip.height) / sheet.height);
  return work;
}

namespace {

// Calls seen(v, display) with the display interlaced from flat views, view v white and
// the others black, for every view in turn.
template <typename Seen>
void ForEachLitView(const Sheet& sheet, Seen seen) {
  const int view_columns = 3 * sheet.width;
  Picture work(view_columns * sheet.views, sheet.height);
  for (int v = 0; v < sheet.views; ++v) {
    for (int y = 0; y < work.height; ++y) {
      uint32_t* row = work.row(y);
      // The work image is reused from view to view, so the block lit last time has to go black
      // again.
      std::fill(row, row + work.width, 0u);
      std::fill(row + v * view_columns, row + (v + 1) * view_columns, 0xFFFFFFu);
    }
    Picture display(sheet.width, sheet.height);
    InterlaceForSheet(sheet, work.view(), display.writable());
    seen(v, display);
  }
}

}  // namespace

Crosstalk MeasureCrosstalk(const Sheet& sheet, const Eye& eye) {
  Crosstalk result;
  result.view = ViewAtEye(sheet, eye);
  // Views arrive in ascending order, so each push_back lands at its own view's index, which the
  // lookup of the intended view's light relies on.
  ForEachLitView(sheet, [&](int, const Picture& display) { result.light.push_back(LightSeen(sheet, display.view(), eye)); });
  double all = 0;
  for (double l : result.light) all += l;
  const double own = result.light[result.view];
  result.over_intended = own > 0 ? (all - own) / own : 0.0;
  result.over_all = all > 0 ? (all - own) / all : 0.0;
  return result;
}

// Works backwards in three steps: find the sub-pixels that a single view lights, read that view's
// colour from them, then interlace those colours again and compare.
std::optional<std::vector<uint32_t>> FlatViewsBehind(const Sheet& sheet, const ConstPixelView& display) {
  if (display.width != sheet.width || display.height != sheet.height) return std::nullopt;
  // Which view alone lights each sub-pixel (kNone: none yet, kMixed: several or part).
  constexpr int kNone = -1, kMixed = -2;
  const size_t sub_pixels = 3 * static_cast<size_t>(sheet.width) * sheet.height;
  std::vector<int> owner(sub_pixels, kNone);
  ForEachLitView(sheet, [&](int v, const Picture& lit) {
    for (int y = 0; y < lit.height; ++y)
      for (int i = 0; i < 3 * lit.width; ++i) {
        const int value = ChannelOf(lit.row(y)[i / 3], i % 3);
        int& o = owner[static_cast<size_t>(y) * 3 * lit.width + i];
        // A second view at full value turns the owner to kMixed, and nothing turns it back.
        if (value == 255) o = o == kNone ? v : kMixed;
        else if (value != 0) o = kMixed;
      }
  });
  // Each view's colour from the sub-pixels it lights alone; they must agree.
  std::vector<int> channels(3 * static_cast<size_t>(sheet.views), -1);
  for (int y = 0; y < display.height; ++y)
    for (int i = 0; i < 3 * display.width; ++i) {
      const int o = owner[static_cast<size_t>(y) * 3 * display.width + i];
      // Unlit and mixed sub-pixels tell no single view's colour; the comparison at the end still
      // covers them.
      if (o < 0) continue;
      const int value = ChannelOf(display.row(y)[i / 3], i % 3);
      int& known = channels[3 * static_cast<size_t>(o) + i % 3];
      if (known >= 0 && known != value) return std::nullopt;
      known = value;
    }
  std::vector<uint32_t> colours(sheet.views, 0);
  for (int v = 0; v < sheet.views; ++v)
    for (int c = 0; c < 3; ++c) {
      // A view that lights no sub-pixel of some primary alone has no readable colour, so there is
      // no answer at all.
      if (channels[3 * v + c] < 0) return std::nullopt;
      colours[v] = WithChannel(colours[v], c, channels[3 * v + c]);
    }
  // The picture those views give must be the picture itself.
  const int view_columns = 3 * sheet.width;
  Picture work(view_columns * sheet.views, sheet.height);
  for (int y = 0; y < work.height; ++y)
    for (int v = 0; v < sheet.views; ++v)
      std::fill(work.row(y) + v * view_columns, work.row(y) + (v + 1) * view_columns, colours[v]);
  Picture rebuilt(sheet.width, sheet.height);
  InterlaceForSheet(sheet, work.view(), rebuilt.writable());
  for (int y = 0; y < display.height; ++y)
    if (!std::equal(rebuilt.row(y), rebuilt.row(y) + display.width, display.row(y))) return std::nullopt;
  return colours;
}

}  // namespace lenti
