// A lenticular sheet as data: the lenses on the panel (pitch, slant, phase), the panel's
// sub-pixel order, the views behind each lens and their order, whether every sub-pixel
// shows a stripe, the interlacing rule, the display size and the views' shift.
// Plain values, no framework: the live program and kovral-sheet share them.
#pragma once
#include <string>

namespace lenti {

enum class SubpixelOrder { rgb, bgr };

// How views become sub-pixels. `part`: the standard triple walk (one sub-pixel of slant
// per row, triples exchanged, three rows per row group), only at the standard geometry.
// `coverage`: every sub-pixel mixes the views under its width, for any sheet.
enum class InterlaceRule { part, coverage };

struct Sheet {
  double pitch = 17.357;  // sub-pixels along a display row per lens
  double slant = 1.0;     // sub-pixels to the right per display row, rows counted downwards
  double phase = 0.0;     // sub-pixels from the left edge to the stripe start on row 0
  SubpixelOrder order = SubpixelOrder::rgb;
  bool views_reversed = false;
  bool cover = false;  // off: sub-pixels left of each row's first stripe stay as they are
  InterlaceRule rule = InterlaceRule::part;
  int views = 9;
  int width = 800;
  int height = 480;
  int shift = 80;
  bool operator==(const Sheet&) const = default;
};

// Bounds of the values a sheet may hold (the input box's and the loop's).
constexpr double kMaxSheetPitch = 1000.0;
constexpr int kMaxSheetWidth = 1920;
constexpr int kMaxSheetHeight = 1240;
constexpr int kMaxSheetShift = 320;
constexpr int kMaxSheetViews = 99;

// The sheet the program starts with when none is chosen or saved.
inline Sheet StandardSheet() { return {}; }

// True when the geometry is the one the `part` rule draws: slant 1, phase 0, rgb,
// views in normal order, cover off.
bool HasStandardGeometry(const Sheet& sheet);

// What is wrong with a sheet, or empty when nothing is; the key concerned in `key`.
std::string SheetFault(const Sheet& sheet, std::string* key = nullptr);

// Names of the enumerations as the sheet files write them.
const char* SubpixelOrderName(SubpixelOrder order);
const char* InterlaceRuleName(InterlaceRule rule);

}  // namespace lenti
