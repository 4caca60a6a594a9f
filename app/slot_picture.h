// A 32-bit image slot seen as plain memory, with the pixel calls' bounds rules: reads
// outside give 0, writes outside are dropped.
#pragma once
#include <cstddef>
#include <cstdint>

#include "framework/image/image_store.h"

struct SlotPicture {
  uint32_t* words = nullptr;
  int width = 0;
  int height = 0;

  uint32_t* row(int y) const { return words + static_cast<size_t>(y) * width; }
  bool inside(int x, int y) const {
    return static_cast<unsigned>(x) < static_cast<unsigned>(width) &&
           static_cast<unsigned>(y) < static_cast<unsigned>(height);
  }
  uint32_t point(int x, int y) const { return inside(x, y) ? row(y)[x] : 0; }
  void put(int x, int y, uint32_t value) const {
    if (inside(x, y)) row(y)[x] = value;
  }
};

// The slot's picture when it holds a 32-bit image; false when it is free (closed by the
// operator) or of another depth, so the caller skips it.
inline bool TakeSlotPicture(int slot, SlotPicture& picture) {
  const ImageSlot& s = kvr_images[slot];
  if (s.used.load(std::memory_order_acquire) != 1 || s.bits != 32 || !pixels[slot].words ||
      s.width < 1 || s.height < 1)
    return false;
  picture = {pixels[slot].words, s.width, s.height};
  return true;
}

// Depth value of a depth-picture word: the largest channel.
inline int DepthValue(uint32_t word) {
  int r = (word >> 16) & 0xFF, g = (word >> 8) & 0xFF, b = word & 0xFF;
  int m = r > g ? r : g;
  return m > b ? m : b;
}
