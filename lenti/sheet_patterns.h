// Calibration patterns: strips of views to interlace instead of the camera's. With one
// view lit, an eye at that view sees white through a well-set sheet everywhere; a pitch,
// slant or phase that is off shows as dark bands whose width and tilt say which. The
// numbered views tell the eye which view it sees.
#pragma once
#include <string_view>

#include "lenti/picture.h"
#include "lenti/sheet.h"

namespace lenti {

enum class SheetPattern { one_view, numbered };

// Names as the tool and the sheet window give them: "one-view", "numbered".
const char* SheetPatternName(SheetPattern pattern);
bool SheetPatternFromName(std::string_view name, SheetPattern& pattern);

// A strip of sheet.views views of view_width x view_height side by side: one_view lights
// view `lit` white and leaves the others black; numbered gives every view a colour of
// its own with its number in black in the middle.
Picture PatternStrip(const Sheet& sheet, SheetPattern pattern, int lit, int view_width, int view_height);

}  // namespace lenti
