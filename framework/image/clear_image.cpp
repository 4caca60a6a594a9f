// KVR_ClearImage over the slot's pixel memory, 32-bit rows of exactly width words and
// 8-bit rows padded to a multiple of four bytes.
#include "framework/image/clear_image.h"

#include <cstring>

#include "framework/image/image_store.h"

void KVR_ClearImage(int slot) {
  // A free slot's pixel address is stale: its memory was freed with the slot.
  if (!SlotInUse(static_cast<unsigned>(slot))) return;
  PrepareSlotPixels(static_cast<unsigned>(slot));
  const ImageSlot& image = kvr_images[slot];
  std::memset(pixels[slot].bytes, 0, SlotRowBytes(image.bits, image.width) * image.height);
}
