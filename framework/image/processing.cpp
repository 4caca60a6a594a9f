// The processing commands on the platform's rectangle inversion and stretches, and on
// the image store's block copy for the rotations.
#include "framework/image/processing.h"

#include <cstdint>
#include <vector>

#include "framework/image/image_dc.h"
#include "framework/image/image_store.h"
#include "framework/image/image_window.h"
#include "platform/blit.h"
#include "platform/window.h"

namespace {

platform::Surface& surface_of(unsigned slot) { return *kvr_images[slot].mem_dc->surface; }

}  // namespace

// Works on the pixel memory through the slot's surface and then invalidates the window, so that
// the changed picture gets painted. Current image selection is not touched.
int InvertImage(unsigned slot) {
  if (!SlotInUse(slot)) return 1;
  const ImageSlot& image = kvr_images[slot];
  platform::invert_rect(surface_of(slot), {0, 0, image.width, image.height});
  platform::invalidate(image.hwnd);
  return 0;
}

int MirrorImage(unsigned slot, Mirror mirror) {
  if (!SlotInUse(slot)) return 1;
  const ImageSlot& image = kvr_images[slot];
  const int w = image.width, h = image.height;
  platform::Surface& surface = surface_of(slot);
  // A negative extent runs backwards from the start point, so the start is the last column or row,
  // not the size. With w = 4 the columns 0, 1, 2, 3 land on 3, 2, 1, 0.
  if (mirror == Mirror::left_right) {
    platform::stretch_rect(surface, w - 1, 0, -w, h, surface, 0, 0, w, h, platform::StretchMode::color_on_color);
  } else {
    platform::stretch_rect(surface, 0, h - 1, w, -h, surface, 0, 0, w, h, platform::StretchMode::color_on_color);
  }
  platform::invalidate(image.hwnd);
  return 0;
}

int RotateImage(unsigned slot, Rotation rotation) {
  if (!SlotInUse(slot)) return 1;
  // KVR_GetImage takes no slot and reads the current image, so the slot has to be selected first.
  KVR_Select(slot);
  const int w = kvr_images[slot].width, h = kvr_images[slot].height;
  const bool words = kvr_images[slot].bits == 32;
  const size_t element = words ? 4 : 1;
  // Packed copy without row padding, taken before the resize because the slot is re-created there.
  std::vector<uint8_t> old(static_cast<size_t>(w) * static_cast<size_t>(h) * element);
  KVR_GetImage(old.data(), 0, 0, w, h);
  const int resized = KVR_ResizeImage(slot, h, w);
  if (resized != 0) return resized;
  // The new image is h wide and w high; its rows have their own padding.
  const size_t row_bytes = SlotRowBytes(words ? 32 : 8, h);
  // Fetched only after the resize, since the re-created slot has its own pixel memory.
  uint8_t* base = pixels[slot].bytes;
  for (int y = 0; y < w; ++y) {
    for (int x = 0; x < h; ++x) {
      // Each new pixel (x, y) looks up its old one. For a 3 x 2 image turned clockwise, new (0, 0)
      // takes old (0, 1), the bottom left; counter-clockwise it takes old (2, 0), the top right.
      const int ox = rotation == Rotation::clockwise ? y : w - 1 - y;
      const int oy = rotation == Rotation::clockwise ? h - 1 - x : x;
      const size_t from = (static_cast<size_t>(oy) * w + ox) * element;
      uint8_t* to = base + static_cast<size_t>(y) * row_bytes + static_cast<size_t>(x) * element;
      if (words) *reinterpret_cast<uint32_t*>(to) = *reinterpret_cast<const uint32_t*>(&old[from]);
      else *to = old[from];
    }
  }
  platform::invalidate(kvr_images[slot].hwnd);
  return 0;
}

int RescaleImage(unsigned slot, int per_mille) {
  if (!SlotInUse(slot)) return 1;
  KVR_Select(slot);
  const ImageSlot& image = kvr_images[slot];
  const int w = image.width, h = image.height;
  // The source of the stretch has to outlive the re-creation of the slot; an 8-bit copy also needs
  // the slot's palette.
  platform::Surface* copy = platform::create_surface(w, h, image.bits);
  if (!copy) return 3;
  if (image.bits == 8) platform::set_palette(*copy, 0, 256, surface_of(slot).palette);
  platform::copy_rect(*copy, 0, 0, w, h, surface_of(slot), 0, 0);
  // Multiplied in 64 bits so that a large side cannot overflow; 333 at 500 per mille gives 167000
  // / 1000 = 167.
  const int new_w = static_cast<int>((int64_t{w} * per_mille + 500) / 1000);
  const int new_h = static_cast<int>((int64_t{h} * per_mille + 500) / 1000);
  const int resized = KVR_ResizeImage(slot, new_w, new_h);
  if (resized == 0) {
    platform::stretch_rect(surface_of(slot), 0, 0, new_w, new_h, *copy, 0, 0, w, h, kvr_images[slot].mem_dc->stretch_mode);
    platform::invalidate(kvr_images[slot].hwnd);
  }
  // Freed whether or not the resize succeeded.
  platform::destroy_surface(copy);
  return resized;
}
