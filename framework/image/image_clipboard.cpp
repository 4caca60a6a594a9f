// Copy, take and paste of clipboard pictures for image slots, over
// platform/clipboard_picture.h.
#include "framework/image/image_clipboard.h"

#include <new>

#include "framework/image/image_dc.h"
#include "framework/image/image_store.h"
#include "framework/image/pickers.h"
#include "framework/runtime/window_services.h"
#include "platform/blit.h"
#include "platform/clipboard_picture.h"
#include "platform/window.h"

// Moves whole pictures between slots and the clipboard. Copying hands the slot's memory surface to
// the platform, while pasting takes a surface from GetClipboardBitmap, which PasteIntoImage then
// owns and destroys on each later way out. Placement by click goes through this pointer, so
// another picker can be put in its place.
int (*kvr_pick_place)(unsigned slot, int w, int h, int* x, int* y) = PickPlace;

bool CopyToClipboard(unsigned slot) {
  if (!SlotInUse(slot)) return false;
  PrepareSlotPixels(slot);
  try {
    return platform::clipboard_put_picture(*kvr_images[slot].mem_dc->surface);
  } catch (const std::bad_alloc&) {
    KVR_Pause("No enough memory for copy");
    return false;
  }
}

platform::Surface* GetClipboardBitmap(uint32_t palette[256], int* count) {
  *count = 0;
  std::optional<platform::ClipboardPicture> picture = platform::clipboard_take_picture();
  if (!picture) return nullptr;
  *count = picture->palette_count;
  std::copy_n(picture->palette, picture->palette_count, palette);
  return picture->surface;
}

void PasteIntoImage(unsigned slot, int x, int y) {
  if (!SlotInUse(slot)) return;
  uint32_t palette[256];
  int count = 0;
  platform::Surface* bitmap = GetClipboardBitmap(palette, &count);
  if (!bitmap) return;
  const int bw = bitmap->width, bh = bitmap->height;
  // One coordinate at -1 is enough to ask for a click, and the other one is then discarded.
  if (x == -1 || y == -1) {
    int cx = 0, cy = 0;
    if (!kvr_pick_place || kvr_pick_place(slot, bw, bh, &cx, &cy) != 0) {
      platform::destroy_surface(bitmap);
      return;
    }
    // The clicked point becomes the picture's centre: a 101 x 50 picture clicked at (200, 100)
    // gets x = 200 - 50 = 150 and y = 100 - 25 = 75.
    x = cx - bw / 2;
    y = cy - bh / 2;
  }
  ImageSlot& image = kvr_images[slot];
  // The picker pumps messages: the slot may be gone when it returns.
  if (SlotInUse(slot)) {
    PrepareSlotPixels(slot);
    if (count > 0) platform::set_palette(*image.mem_dc->surface, 0, count, palette);
    platform::copy_rect(*image.mem_dc->surface, x, y, bw, bh, *bitmap, 0, 0);
    platform::invalidate(image.hwnd);
  }
  platform::destroy_surface(bitmap);
}
