// The test patterns, pixel by pixel through KVR_PSet (so the last point ends on the last
// pixel), on the colour formulas of colour_models.h.
#include "framework/image/patterns.h"

#include <cmath>
#include <cstdint>

#include "framework/image/colour_models.h"
#include "framework/image/image_store.h"
#include "framework/image/shapes.h"

namespace {

struct Size {
  int w, h;
};

// The current image's size, or nothing when the slot is free.
bool current_size(Size& size) {
  const ImageSlot& slot = kvr_images[kvr_current_image];
  if (slot.used == 0) return false;
  size = {slot.width, slot.height};
  return true;
}

template <class Pixel>
void cover(Pixel&& pixel) {
  Size s;
  if (!current_size(s)) return;
  for (int y = 0; y < s.h; ++y)
    for (int x = 0; x < s.w; ++x) KVR_PSet(x, y, pixel(x, y, s));
}

// A colour plane: luminance from the distance to the centre, the plane's coordinates
// from the position, through the plane's inverse transform.
void colour_plane(int (*to_rgb)(int, int, int)) {
  cover([to_rgb](int x, int y, Size s) {
    const int u = 255 * (x - s.w / 2) / s.w;
    const int v = 255 * (y - s.h / 2) / s.h;
    const int luma = static_cast<int>(std::sqrt(5.0 * u * u + 5.0 * v * v));
    return to_rgb(luma, v, u);
  });
}

}  // namespace

void KVR_PatternRGB() {
  cover([](int x, int y, Size s) {
    return ((255 * x / s.w) << 16) + ((255 * y / s.h) << 8) + (255 - 255 * (x + y) / (s.w + s.h));
  });
}

void KVR_PatternGrey() {
  Size s;
  if (!current_size(s)) return;
  if (kvr_images[kvr_current_image].bits == 8) {
    uint32_t greys[256];
    for (uint32_t k = 0; k < 256; ++k) greys[k] = k * 0x010101u;
    KVR_SetPalette(greys, 256);
  }
  for (int x = 0; x < s.w; ++x) {
    const int g = 255 * x / s.w;
    KVR_Line(g * 0x010101, x, 0, x, s.h / 2 - 1);
    KVR_Line(0xFFFFFF - g * 0x010101, x, s.h / 2, x, s.h - 1);
  }
}

void KVR_PatternHSV() {
  cover([](int x, int y, Size s) {
    const int n = s.h / 2;
    const int h = 359 * x / s.w;
    if (y < n) return KVR_HSVtoRGB(h, 255 * y / n, 255);
    // An image one row high has n = 0: its only row is the saturated one.
    return KVR_HSVtoRGB(h, 255, n > 0 ? 255 - 255 * (y - n) / n : 255);
  });
}

void KVR_PatternYCrCb() { colour_plane(KVR_CbCrPlaneToRGB); }
void KVR_PatternYuv() { colour_plane(KVR_UVPlaneToRGB); }
void KVR_PatternYIQ() { colour_plane(KVR_IQPlaneToRGB); }
