// Plain pixel memory as the picture stages see it: rows of `stride` elements, of which the
// first `width` belong to the picture. Pixels are 0x00RRGGBB words; depth planes bytes.
#pragma once
#include <cstddef>
#include <cstdint>

namespace lenti {

template <typename Element>
struct Plane {
  Element* pixels = nullptr;
  int width = 0;
  int height = 0;
  ptrdiff_t stride = 0;  // elements from one row to the next

  Element* row(int y) const { return pixels + y * stride; }
  bool inside(int x, int y) const {
    return static_cast<unsigned>(x) < static_cast<unsigned>(width) &&
           static_cast<unsigned>(y) < static_cast<unsigned>(height);
  }
  bool empty() const { return !pixels || width < 1 || height < 1; }
};

using PixelView = Plane<uint32_t>;
using ConstPixelView = Plane<const uint32_t>;
using DepthView = Plane<const uint8_t>;

inline ConstPixelView AsConst(const PixelView& v) { return {v.pixels, v.width, v.height, v.stride}; }

}  // namespace lenti
