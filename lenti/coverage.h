// The coverage rule for any sheet. Along a display row the lenses' phase runs
// u = (s - phase - slant * y) * views / pitch (in views, modulo the view count), for
// sub-pixel position s of row y; a sub-pixel covers [s, s + 1) and so the views whose
// intervals [k, k + 1) overlap that stretch, each in proportion to its overlap. The view
// at lens phase k is view k, or views - 1 - k when the view order is reversed.
#pragma once
#include <vector>

#include "lenti/picture.h"
#include "lenti/sheet.h"
#include "lenti/stretch.h"

namespace lenti {

// Where the stripes of row y start: the sub-pixel position of the first lens's edge.
inline double StripeStart(const Sheet& sheet, int y) { return sheet.phase + sheet.slant * y; }

// Whether the sheet's rule writes sub-pixel position s of row y (cover off leaves the
// positions wholly left of the row's first stripe as they were).
inline bool CoverageWrites(const Sheet& sheet, int s, int y) { return sheet.cover || s + 1 > StripeStart(sheet, y); }

// The share of every view (index = view) in sub-pixel position s of row y; they sum to 1.
std::vector<double> ViewSharesOfSubpixel(const Sheet& sheet, int s, int y);

// The colour channel (0 red, 1 green, 2 blue) shown at sub-pixel position s.
inline int ChannelAt(const Sheet& sheet, int s) { return sheet.order == SubpixelOrder::rgb ? s % 3 : 2 - s % 3; }

// How sheets whose sub-pixels are at most one view wide are mixed: with the vector build
// ChosenVectorIsa picks, or one sub-pixel after another (the form the vectors match bit
// for bit, and what the rows take where the vectors' 32-bit arithmetic would not hold).
enum class CoverageMixing { vectors, one_by_one };

// The display's rows that the sheet has too, split over the stage threads, from the work
// image (the views side by side, each work.width / views columns wide, stretched so every
// sub-pixel of the display has a column in every view): each written sub-pixel mixes,
// view by view, the same channel of that view's work pixel at sub-pixel column s, row y.
// A work pixel beyond the work image reads as black.
void InterlaceByCoverage(const Sheet& sheet, const ConstPixelView& work, const PixelView& display,
                         CoverageMixing mixing = CoverageMixing::vectors);
// The same from the strip a whole-image stretch made the work image from.
void InterlaceByCoverage(const Sheet& sheet, const StretchedStrip& work, const PixelView& display,
                         CoverageMixing mixing = CoverageMixing::vectors);

}  // namespace lenti
