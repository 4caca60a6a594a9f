// The row reader, the channel graph and the Cr-Cb plots, drawn with the shapes and the
// bitmap font on the colour formulas of colour_models.h.
#include "framework/image/graphs.h"

#include <cstdint>
#include <cstring>

#include "framework/image/bitmap_font.h"
#include "framework/image/canvas.h"
#include "framework/image/colour_models.h"
#include "framework/image/drawing_state.h"
#include "framework/image/image_store.h"
#include "framework/image/shapes.h"

namespace {

constexpr int kWordChannels = KVR_GRAPH_R | KVR_GRAPH_G | KVR_GRAPH_B | KVR_GRAPH_H | KVR_GRAPH_S | KVR_GRAPH_V |
                              KVR_GRAPH_Y | KVR_GRAPH_CR | KVR_GRAPH_CB;

// A channel's value of sample i and its full scale; false without a channel bit.
bool sample(const void* data, int i, int flags, int& value, int& scale) {
  scale = 255;
  if (!(flags & kWordChannels)) {
    if (!(flags & KVR_GRAPH_BYTES)) return false;
    value = static_cast<const uint8_t*>(data)[i];
    return true;
  }
  const int word = static_cast<const int*>(data)[i];
  const int r = KVR_RedOf(word), g = KVR_GreenOf(word), b = KVR_BlueOf(word);
  if (flags & KVR_GRAPH_R) value = r;
  else if (flags & KVR_GRAPH_G) value = g;
  else if (flags & KVR_GRAPH_B) value = b;
  else if (flags & KVR_GRAPH_H) value = KVR_GetH(word), scale = 359;
  else if (flags & KVR_GRAPH_S) value = KVR_GetS(word);
  else if (flags & KVR_GRAPH_V) value = KVR_GetV(word);
  else if (flags & KVR_GRAPH_Y) value = KVR_LumaY(r, g, b);
  else if (flags & KVR_GRAPH_CR) value = KVR_ChromaCr(r, g, b) + 128;
  else value = KVR_ChromaCb(r, g, b) + 128;
  return true;
}

// The plot's point of a pixel word: Cr grows upward.
void plot_point(int word, int& x, int& y) {
  const int r = KVR_RedOf(word), g = KVR_GreenOf(word), b = KVR_BlueOf(word);
  x = 128 + KVR_ChromaCb(r, g, b);
  y = 128 - KVR_ChromaCr(r, g, b);
}

void axes_and_labels() {
  KVR_Line(0x808080, 0, 128, 256, 128);
  KVR_Line(0x808080, 128, 0, 128, 256);
  PutLabel(110, 16, 0xFF8888, "Cr");
  PutLabel(238, 144, 0x8888FF, "Cb");
}

// The words joined in order, starting with a white point; `next_colour` gives each
// segment's colour from the one before.
template <class NextColour>
void joined(const int* words, int n, NextColour next_colour) {
  if (n <= 0) return;
  int x, y;
  plot_point(words[0], x, y);
  KVR_PSet(x, y, 0xFFFFFF);
  int colour = next_colour(0xFFFFFF);
  for (int i = 1; i < n; ++i) {
    plot_point(words[i], x, y);
    KVR_Line(colour, last_x, last_y, x, y);
    colour = next_colour(colour);
  }
}

}  // namespace

void KVR_GetRow(void* dst, unsigned y, int n) {
  const ImageSlot& slot = kvr_images[kvr_current_image];
  if (slot.used == 0 || n <= 0) return;
  const Canvas canvas = Canvas::of_current_image();
  const bool words = slot.bits == 32;
  const bool row_inside = y < static_cast<unsigned>(slot.height);
  for (int i = 0; i < n; ++i) {
    const uint32_t value = row_inside && i < slot.width ? canvas.at(i, y) : 0;
    if (words) static_cast<uint32_t*>(dst)[i] = value;
    else static_cast<uint8_t*>(dst)[i] = static_cast<uint8_t>(value);
  }
}

void KVR_GraphChannel(const void* data, int x0, int n, int flags, int color) {
  if (!(flags & (KVR_GRAPH_DOTS | KVR_GRAPH_LINES))) return;
  for (int i = 0; i < n; ++i) {
    int value, scale;
    if (!sample(data, i, flags, value, scale)) return;
    const int x = ToCoordinate(int64_t{x0} + i), y = 127 - value * 127 / scale;
    if ((flags & KVR_GRAPH_DOTS) || i == 0) KVR_PSet(x, y, color);
    else KVR_Line(color, last_x, last_y, x, y);
  }
}

void KVR_PlotCrCbLine(const int* data, int n) {
  axes_and_labels();
  joined(data, n, [](int colour) { return colour ^ 0x00FF00; });
}

void KVR_PlotCrCbArea(int rows, const int* data, int cols) {
  axes_and_labels();
  if (cols <= 0) return;
  for (int row = 0; row < rows; ++row) joined(data + static_cast<size_t>(row) * cols, cols, [](int) { return 0xFFFFFF; });
}
