// KVR_Line and KVR_LineXor: the last point moves to the second end before anything is
// drawn, then the line's pixels are written or inverted once each.
#include "framework/image/line_pixels.h"
#include "framework/image/shapes.h"

void KVR_Line(int color, int x1, int y1, int x2, int y2) {
  SetLastPoint(x2, y2);
  DrawLinePixels(Canvas::of_current_image(), {.colour = static_cast<uint32_t>(color)}, x1, y1, x2, y2);
}

void KVR_LineXor(int x1, int y1, int x2, int y2) {
  SetLastPoint(x2, y2);
  DrawLinePixels(Canvas::of_current_image(), {.invert = true}, x1, y1, x2, y2);
}
