// The shapes in their literal per-pixel form, step by step as the drawing rules give
// them, through KVR_Plot, KVR_PSet, KVR_Peek and KVR_Line: the reference the drawing
// calls must match pixel for pixel and in their last point. Only for coordinates whose
// sums fit in an int, and walks short enough to run in full.
#pragma once
#include <cstdint>
#include <utility>
#include <vector>

void LiteralLine(int color, int x1, int y1, int x2, int y2);
void LiteralLineXor(int x1, int y1, int x2, int y2);
void LiteralCircle(int color, int cx, int cy, int r);
void LiteralCircleXor(int cx, int cy, int r);
// The outline's points relative to the centre, in the order they are plotted.
std::vector<std::pair<int64_t, int64_t>> LiteralCirclePoints(int r);
// The flood fill with its reads bounded by the image (a pixel may hold 0xFFFFFFFF).
void LiteralFill(int x, int y);
