// The sheet's bounds and the geometry the `part` rule is limited to.
#include "lenti/sheet.h"

#include <cmath>

namespace lenti {

// Compares the doubles exactly, so a slant of 1.0001 already fails. Pitch, views and display size
// play no part in the answer.
bool HasStandardGeometry(const Sheet& sheet) {
  return sheet.slant == 1.0 && sheet.phase == 0.0 && sheet.order == SubpixelOrder::rgb && !sheet.views_reversed &&
         !sheet.cover;
}

// The first fault found ends the checks, so a sheet with several is reported one fault at a time.
// `key` may be null and is left untouched when the sheet passes.
std::string SheetFault(const Sheet& sheet, std::string* key) {
  auto fault = [key](const char* k, const char* what) {
    if (key) *key = k;
    return std::string(what);
  };
  // Kept as a negated range test because a NaN pitch fails both comparisons and so is refused;
  // `pitch <= 0 || pitch > max` would let it through.
  if (!(sheet.pitch > 0.0 && sheet.pitch <= kMaxSheetPitch)) return fault("pitch", "pitch must be above 0 and at most 1000");
  if (!std::isfinite(sheet.slant)) return fault("slant", "slant must be a finite number");
  if (!std::isfinite(sheet.phase)) return fault("phase", "phase must be a finite number");
  if (sheet.views < 3 || sheet.views % 2 == 0 || sheet.views > kMaxSheetViews)
    return fault("views", "views must be odd, from 3 to 99");
  if (sheet.width < 1 || sheet.width > kMaxSheetWidth) return fault("width", "width must be from 1 to 1920");
  if (sheet.height < 1 || sheet.height > kMaxSheetHeight) return fault("height", "height must be from 1 to 1240");
  if (sheet.shift < 0 || sheet.shift > kMaxSheetShift) return fault("shift", "shift must be from 0 to 320");
  if (sheet.rule == InterlaceRule::part && !HasStandardGeometry(sheet))
    return fault("rule", "rule = part needs slant 1, phase 0, order rgb, views_reversed off and cover off");
  return {};
}

const char* SubpixelOrderName(SubpixelOrder order) { return order == SubpixelOrder::rgb ? "rgb" : "bgr"; }
const char* InterlaceRuleName(InterlaceRule rule) { return rule == InterlaceRule::part ? "part" : "coverage"; }

}  // namespace lenti
