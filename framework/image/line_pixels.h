// The pixels of a straight line as the shapes draw it, clipped to the image ahead of
// time with the exact pixels of a walk from end to end. Shared by the lines and the
// rectangles; leaves the last point alone.
#pragma once
#include <cstdint>

#include "framework/image/canvas.h"

void DrawLinePixels(const Canvas& canvas, Ink ink, int64_t x1, int64_t y1, int64_t x2, int64_t y2);
