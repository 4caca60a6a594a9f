// Surfaces: pixel blocks in the framework's layout. 32-bit surfaces hold one word
// 0x00RRGGBB per pixel in rows of exactly `width` words; 8-bit surfaces hold one palette
// index per pixel in rows padded to a multiple of 4 bytes. Rows run top to bottom.
// Threads: any thread; two threads must not write the same surface at once.
#pragma once
#include <cstddef>
#include <cstdint>

namespace platform {

struct SurfaceNative;  // shared-memory segment and X image, owned by the presenter code

struct Surface {
  int width = 0;
  int height = 0;
  int bits = 32;           // 32 or 8
  int stride = 0;          // bytes per row
  uint8_t* pixels = nullptr;
  uint32_t palette[256] = {};  // 8-bit surfaces: 0x00RRGGBB; starts as a grey ramp
  SurfaceNative* native = nullptr;

  uint32_t* row32(int y) { return reinterpret_cast<uint32_t*>(pixels + static_cast<size_t>(y) * stride); }
  const uint32_t* row32(int y) const {
    return reinterpret_cast<const uint32_t*>(pixels + static_cast<size_t>(y) * stride);
  }
  uint8_t* row8(int y) { return pixels + static_cast<size_t>(y) * stride; }
  const uint8_t* row8(int y) const { return pixels + static_cast<size_t>(y) * stride; }
  size_t byte_size() const { return static_cast<size_t>(stride) * height; }
};

// The widest and tallest surface there can be: X requests carry 16-bit sizes.
constexpr int max_surface_side = 65535;

// New surfaces are all zero. Returns nullptr for a bad size or depth or when memory runs
// out. 32-bit surfaces live in shared memory when the server offers MIT-SHM, so showing
// them at 1:1 copies nothing.
Surface* create_surface(int width, int height, int bits);
// Frees a surface of create_surface and detaches it from every X connection it was
// shown on. Nothing may present it any more.
void destroy_surface(Surface* surface);

}  // namespace platform
