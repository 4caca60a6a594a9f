// Direct access to the current image for the drawing calls: the bounds of the pixel calls
// (a point is inside when 0 <= x < width and 0 <= y < height; a free slot is 0 by 0) and
// their depth rules, without a call per pixel; and the last point they leave. Coordinates
// are 64-bit, so sums of any two ints stay exact.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

#include "framework/image/image_store.h"

// What a shape writes: a colour (8-bit images store its low byte) or the inversion of
// the pixel calls (0xFFFFFF on 32-bit words, every bit of an 8-bit index).
struct Ink {
  bool invert = false;
  uint32_t colour = 0;
};

class Canvas {
 public:
  static Canvas of_current_image() {
    const ImageSlot& slot = kvr_images[kvr_current_image];
    Canvas c;
    if (slot.used == 0) return c;
    PrepareSlotPixels(static_cast<unsigned>(kvr_current_image));
    c.bits_ = slot.bits;
    c.width_ = slot.width;
    c.height_ = slot.height;
    c.base_ = pixels[kvr_current_image].bytes;
    c.stride_ = SlotRowBytes(slot.bits, slot.width);
    return c;
  }

  int64_t width() const { return width_; }
  int64_t height() const { return height_; }
  bool contains(int64_t x, int64_t y) const { return x >= 0 && x < width_ && y >= 0 && y < height_; }

  // The value a colour becomes once stored.
  uint32_t stored(uint32_t colour) const { return bits_ == 32 ? colour : colour & 0xFF; }
  // The stored value of an inside pixel.
  uint32_t at(int64_t x, int64_t y) const { return bits_ == 32 ? word_row(y)[x] : byte_row(y)[x]; }

  void put(Ink ink, int64_t x, int64_t y) const {
    if (contains(x, y)) put_inside(ink, x, y);
  }
  void put_inside(Ink ink, int64_t x, int64_t y) const {
    if (bits_ == 32) {
      uint32_t& word = word_row(y)[x];
      word = ink.invert ? word ^ 0xFFFFFFu : ink.colour;
    } else {
      uint8_t& byte = byte_row(y)[x];
      byte = static_cast<uint8_t>(ink.invert ? ~byte : ink.colour);
    }
  }
  // Every pixel of row y from x_from to x_to (both included, x_from <= x_to), clipped.
  void put_run(Ink ink, int64_t y, int64_t x_from, int64_t x_to) const {
    if (y < 0 || y >= height_) return;
    const int64_t first = std::max<int64_t>(x_from, 0), last = std::min<int64_t>(x_to, width_ - 1);
    if (first > last) return;
    if (bits_ == 32) {
      uint32_t* row = word_row(y);
      if (ink.invert) {
        for (int64_t x = first; x <= last; ++x) row[x] ^= 0xFFFFFFu;
      } else {
        std::fill(row + first, row + last + 1, ink.colour);
      }
    } else {
      uint8_t* row = byte_row(y);
      if (ink.invert) {
        for (int64_t x = first; x <= last; ++x) row[x] = static_cast<uint8_t>(~row[x]);
      } else {
        std::memset(row + first, static_cast<uint8_t>(ink.colour), static_cast<size_t>(last - first + 1));
      }
    }
  }
  // Every pixel of column x from y_from to y_to (both included, y_from <= y_to), clipped.
  void put_column(Ink ink, int64_t x, int64_t y_from, int64_t y_to) const {
    if (x < 0 || x >= width_) return;
    const int64_t first = std::max<int64_t>(y_from, 0), last = std::min<int64_t>(y_to, height_ - 1);
    for (int64_t y = first; y <= last; ++y) put_inside(ink, x, y);
  }

 private:
  uint32_t* word_row(int64_t y) const { return reinterpret_cast<uint32_t*>(base_ + static_cast<size_t>(y) * stride_); }
  uint8_t* byte_row(int64_t y) const { return base_ + static_cast<size_t>(y) * stride_; }

  int bits_ = 32;
  int64_t width_ = 0, height_ = 0;
  uint8_t* base_ = nullptr;
  size_t stride_ = 0;
};

// The last point of a coordinate beyond the int range keeps its direction: it is held
// at the range's end.
inline int ToCoordinate(int64_t v) {
  return static_cast<int>(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}
inline void SetLastPoint(int64_t x, int64_t y) {
  last_x = ToCoordinate(x);
  last_y = ToCoordinate(y);
}
