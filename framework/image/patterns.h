// Test patterns that cover the whole current image (nothing happens on a free slot):
// colour ramps, grey ramps, hue-saturation-value, and the Cb-Cr, u-v and I-Q colour
// planes. 8-bit images store the low byte of each pixel word as the index.
#pragma once

void KVR_PatternRGB();
// Grey ramps, dark to light above the middle row and light to dark from it down; an
// 8-bit image first gets the 256-grey palette.
void KVR_PatternGrey();
void KVR_PatternHSV();
void KVR_PatternYCrCb();
void KVR_PatternYuv();
void KVR_PatternYIQ();
