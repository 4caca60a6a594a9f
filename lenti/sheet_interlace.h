// Interlacing for a sheet by its rule, and the crosstalk the simulated eye measures.
#pragma once
#include <optional>
#include <vector>

#include "lenti/picture.h"
#include "lenti/sheet.h"
#include "lenti/simulated_eye.h"
#include "lenti/stretch.h"
#include "lenti/views.h"

namespace lenti {

// The display from a work image of sheet.views views side by side, by the sheet's rule
// (`part` takes the pitch, view count and size only), rows split over the stage threads.
void InterlaceForSheet(const Sheet& sheet, const ConstPixelView& work, const PixelView& display);
// The same from the strip a whole-image stretch made the work image from.
void InterlaceForSheet(const Sheet& sheet, const StretchedStrip& work, const PixelView& display);

// The views of the strip and the display interlaced from it through the stretch's tables
// (work.strip showing the strip), in one dispatch of the stage threads: each band of strip
// rows is interlaced right after its views, while they are in cache. A sheet of another
// rule gets the views, then InterlaceForSheet.
void SynthesiseAndInterlaceForSheet(const Sheet& sheet, const ConstPixelView& base, const DepthView& depth,
                                    const PixelView& strip, const ViewSet& views, const StretchedStrip& work,
                                    const PixelView& display);

// The work image the live pass makes of a strip of equal views: each stretched so every
// sub-pixel of a sheet.width x sheet.height display has a column in every view.
Picture StretchForSheet(const Sheet& sheet, const ConstPixelView& strip);

// Light the eye takes in from each view of a picture interlaced from flat views, relative
// to the intended view (the one whose centre is nearest) and to all of them.
struct Crosstalk {
  int view = 0;
  std::vector<double> light;  // per view
  double over_intended = 0.0;  // the other views' light / the intended view's
  double over_all = 0.0;       // the other views' light / all light
};
Crosstalk MeasureCrosstalk(const Sheet& sheet, const Eye& eye);

// The colours of the flat views a display picture was interlaced from for the sheet, or
// nothing when it is not such a picture (another size, views that are not flat, another
// sheet).
std::optional<std::vector<uint32_t>> FlatViewsBehind(const Sheet& sheet, const ConstPixelView& display);

}  // namespace lenti
