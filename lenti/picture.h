// A picture that owns its pixels (0x00RRGGBB, rows of exactly `width` words), for the
// tool and the simulated sheet; the stages see it through a pixel view.
#pragma once
#include <cstdint>
#include <vector>

#include "lenti/pixel_view.h"

namespace lenti {

struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> words;

  Picture() = default;
  Picture(int w, int h, uint32_t fill = 0) : width(w), height(h), words(static_cast<size_t>(w) * h, fill) {}
  PixelView writable() { return {words.data(), width, height, width}; }
  ConstPixelView view() const { return {words.data(), width, height, width}; }
  uint32_t* row(int y) { return words.data() + static_cast<ptrdiff_t>(y) * width; }
  const uint32_t* row(int y) const { return words.data() + static_cast<ptrdiff_t>(y) * width; }
};

// Channel c of a word: 0 red, 1 green, 2 blue.
inline int ChannelOf(uint32_t word, int c) { return static_cast<int>((word >> (16 - 8 * c)) & 0xFF); }
inline uint32_t WithChannel(uint32_t word, int c, int value) {
  const int shift = 16 - 8 * c;
  return (word & ~(0xFFu << shift)) | (static_cast<uint32_t>(value) << shift);
}

}  // namespace lenti
