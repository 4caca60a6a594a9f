// Image slots backed by test memory, without windows: the picture stages see only the
// slot tables of the image store, so they run on these as on the program's own slots.
#pragma once

#include <cstdint>
#include <vector>

#include "framework/image/image_store.h"

class SlotFixture {
 public:
  // The slot as a 32-bit image of this size, all black; its memory.
  std::vector<uint32_t>& make(int slot, int width, int height) {
    DropPendingFill(slot);
    auto& memory = memory_[slot];
    memory.assign(static_cast<size_t>(width) * height, 0);
    kvr_images[slot].bits = 32;
    kvr_images[slot].width = width;
    kvr_images[slot].height = height;
    pixels[slot].words = memory.data();
    pixels[slot].bytes = reinterpret_cast<uint8_t*>(memory.data());
    kvr_images[slot].used = 1;
    return memory;
  }
  std::vector<uint32_t>& memory(int slot) { return memory_[slot]; }
  // A fill still pending would write this memory after it is gone.
  ~SlotFixture() {
    for (int s = 0; s < kSlots; ++s) {
      DropPendingFill(s);
      kvr_images[s].used = 0;
    }
  }

 private:
  static constexpr int kSlots = 8;
  std::vector<uint32_t> memory_[kSlots];
};
