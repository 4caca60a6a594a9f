// The first free slot: creation tried slot by slot, as the screen-bounded creation calls.
#include "framework/image/first_free_slot.h"

#include "framework/image/image_store.h"
#include "framework/image/image_window.h"

int CreateInFirstFreeSlot(const char* title, int width, int height, int bits) {
  for (unsigned slot = 0; slot < KVR_IMAGE_SLOTS; ++slot)
    if (CreateImageSlot(slot, title, 0, 0, width, height, 100, bits, 1) == 0) return static_cast<int>(slot);
  return -1;
}
