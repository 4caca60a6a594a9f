// The image store: 256 image slots with their pixel memory, the current image and its
// selection history, the last point, single-pixel access, block copies and palettes.
// Slot records hold the platform's window and surface objects (platform/).
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>

#include "platform/window_id.h"

namespace platform {
struct Surface;
}  // namespace platform
struct MemoryDc;
struct WindowDc;

constexpr int KVR_IMAGE_SLOTS = 256;

// The fields, their order and the pixel layout are read directly by user programs.
struct ImageSlot {
  std::atomic<int32_t> used;     // 1 while the slot holds an image; read by the interface thread
  int32_t bits;                  // 32 or 8
  int32_t width;                 // pixels, at least 1
  int32_t height;
  int32_t win_width;             // client size of the window
  int32_t win_height;
  int32_t zoom;                  // percent
  int32_t screen_limit;          // 1: bounded by the screen, 0: from 1 x 1 to twice the screen
  platform::WindowId hwnd;  // the image window (class kvr_iw)
  MemoryDc* mem_dc;              // draws into dib (image_dc.h)
  WindowDc* win_dc;              // presents to hwnd (image_dc.h)
  platform::Surface* dib;        // owns the pixel memory and the palette
  platform::Surface* old_bitmap; // what mem_dc held before dib
  char* title;                   // heap copy of the creation title (UTF-8)
};

// Address of a slot's first pixel, as words for 32-bit images and as bytes for 8-bit
// ones. Valid exactly while the slot's `used` is 1.
struct SlotPixels {
  uint32_t* words;
  uint8_t* bytes;
};

// Bytes per row of pixel memory: width words, or width bytes raised to a multiple of 4.
inline size_t SlotRowBytes(int bits, int width) {
  return bits == 32 ? size_t{4} * static_cast<size_t>(width) : (static_cast<size_t>(width) + 3) & ~size_t{3};
}

extern ImageSlot kvr_images[KVR_IMAGE_SLOTS];
extern SlotPixels pixels[KVR_IMAGE_SLOTS];
extern int kvr_current_image;       // always below 256
extern int kvr_select_history[8];   // newest first
extern int last_x, last_y;          // joins successive lines and plots

// A slot's pending fill: a function that writes the slot's pixels, set in place of
// writing them at once, for pictures that are rebuilt often and seldom looked at.
// The rule: the framework runs the fill, once, before anything of its own reads, shows
// or writes the slot's pixels (paint and KVR_Update, zoom, re-creation, the pixel and
// block calls, selection, and every later path: saving, copying, tools, measuring), and
// before anything writes to or frees one of the fill's source slots. Every such path
// calls PrepareSlotPixels first. Destroying the slot drops its fill. Whoever sets a fill
// runs it (PrepareSlotPixels) or drops it before anything else the fill reads changes.
// A user program that reads `pixels` directly sees the last filled content until then.
// A free slot takes no fill.
void SetPendingFill(unsigned slot, std::function<void()> fill, std::initializer_list<unsigned> sources);
void DropPendingFill(unsigned slot);
bool HasPendingFill(unsigned slot);
// Runs the slot's pending fill and every pending fill that reads the slot.
void PrepareSlotPixels(unsigned slot);

// Start-up: every slot free, history all 0 (before any window exists).
void ClearImageStore();
// True when the slot number is below 256 and the slot holds an image.
bool SlotInUse(unsigned slot);

int KVR_Select(unsigned slot);
int KVR_SelectBack();

void KVR_PSet(int x, int y, int value);
void KVR_Plot(int x, int y, int value);
int KVR_Point(int x, int y);
int KVR_Peek(int x, int y);
void KVR_PSetXor(int x, int y);
void KVR_PlotXor(int x, int y);

// Elements are 32-bit words for 32-bit images and bytes for 8-bit images, in rows of
// exactly w elements.
void KVR_GetImage(void* destination, int x, int y, int w, int h);
void KVR_PutImage(const void* source, int x, int w, int h);

// Palette entries are words 0x00RRGGBB (bytes blue, green, red, reserved).
int KVR_SetPalette(const uint32_t* entries, int count);
int KVR_GetPalette(uint32_t* entries);
