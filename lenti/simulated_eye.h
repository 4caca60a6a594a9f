// The simulated sheet: thin lenses of the sheet's pitch and slant in front of the
// display picture, and an eye far enough away that it looks through every lens at the
// same lens phase. Through each lens it sees a strip of the panel `strip` sub-pixels wide
// centred on that phase, running along the lens; it averages each lens over a band of
// rows tall enough that the strip crosses every primary (3 / |slant| rows, 3 at slant 0).
#pragma once
#include <vector>

#include "lenti/picture.h"
#include "lenti/sheet.h"

namespace lenti {

struct Eye {
  double position = 0.0;  // in views: 0 = view 0's centre, k = view k's centre, fractions allowed
  double strip = 1.0;     // sub-pixels
};

// Rows per band of the eye's average.
int EyeBandRows(const Sheet& sheet);

// What the eye sees: a picture of the display's size in which every pixel shows the
// average colour (per primary) of the strip of the lens and band it lies under; a primary
// the strip does not cross there is black.
Picture SeeThroughSheet(const Sheet& sheet, const ConstPixelView& display, const Eye& eye);

// The light the eye takes in from a picture: the sum over all lenses and rows of every
// sub-pixel's value times the part of the strip it fills.
double LightSeen(const Sheet& sheet, const ConstPixelView& display, const Eye& eye);

// The view whose centre is nearest the eye.
int ViewAtEye(const Sheet& sheet, const Eye& eye);

}  // namespace lenti
