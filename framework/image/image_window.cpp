// Image windows: creation and destruction of slots with their window, surface and the
// two drawing contexts, display, zoom, re-creation, stretch modes, captions and limits.
// Windows come from platform/window.h, presenting from platform/present.h; the main
// window and the snap table from the runtime. The window procedure, which reaches every
// command, is image_window_class.cpp.
#include "framework/image/image_window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "framework/image/image_dc.h"
#include "framework/runtime/main_window.h"
#include "framework/runtime/snapping.h"
#include "framework/runtime/user_program.h"
#include "platform/metrics.h"
#include "platform/utf8.h"
#include "platform/window.h"

namespace {

// Kept by slot number, not in the slot's record: they outlive the image's re-creation.
std::string caption_tails[KVR_IMAGE_SLOTS];

constexpr size_t caption_size = 256;  // bytes, zero included
constexpr size_t remembered_title_size = 256;

platform::WindowStyle image_window_style() {
  platform::WindowStyle style;
  style.visible = true;
  style.caption = true;
  style.close_box = true;
  style.resizable = false;  // sizes change only by zoom and re-creation
  style.minimize_box = false;
  style.maximize_box = false;
  return style;
}

// "%s(%d%%)" or "%s(%d%%)[8bit]", "*" for smoothing, then the program's tail; the title
// and then the tail are cut on a character boundary so that the whole caption fits its
// buffer.
std::string image_caption(const char* title, int zoom, int bits, bool halftone, std::string_view tail) {
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, bits == 8 ? "(%d%%)[8bit]%s" : "(%d%%)%s", zoom, halftone ? "*" : "");
  tail = tail.substr(0, platform::utf8_fit(tail, caption_size - 1 - std::strlen(suffix)));
  const std::string_view name = title ? title : "";
  const size_t room = caption_size - 1 - std::strlen(suffix) - tail.size();
  return std::string(name.substr(0, platform::utf8_fit(name, room))) + suffix + std::string(tail);
}

char* copy_title(const char* title) {
  const size_t length = title ? std::strlen(title) : 0;
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (copy) {
    if (length) std::memcpy(copy, title, length);
    copy[length] = '\0';
  }
  return copy;
}

// Releases what a creation made, in the order of destruction; any part may be missing.
void release_slot_objects(ImageSlot& slot) {
  if (slot.mem_dc) SelectSurface(*slot.mem_dc, slot.old_bitmap);
  platform::destroy_surface(slot.dib);
  delete slot.mem_dc;
  delete slot.win_dc;
  std::free(slot.title);
  if (slot.hwnd) platform::destroy_window(slot.hwnd);
  slot.dib = nullptr;
  slot.mem_dc = nullptr;
  slot.win_dc = nullptr;
  slot.old_bitmap = nullptr;
  slot.title = nullptr;
  slot.hwnd = nullptr;
}

}  // namespace

WindowLimits GetWindowLimits(int screen_limit) {
  const platform::Metrics& m = platform::metrics();
  if (screen_limit == 0) return {1, 1, 2 * m.screen_width, 2 * m.screen_height};
  // The side frame width stands for the frame at the bottom too.
  return {std::max(1, m.min_window_width - 2 * m.frame_width),
          std::max(1, m.min_window_height - 2 * m.frame_width - m.caption_height),
          m.screen_width, m.screen_height - m.caption_height};
}

namespace {

// Makes an image's window, contexts and surface in a record that is not in use: the
// creation steps after the slot checks. On failure nothing of the attempt remains and
// the creation's code is returned.
int make_image(ImageSlot& slot, unsigned slot_number, const char* title, int x, int y, int width, int height,
               int zoom, int bits, int screen_limit) {
  slot.bits = bits;
  slot.screen_limit = screen_limit;
  slot.width = std::max(1, width);
  slot.height = std::max(1, height);
  ZoomFit fit;
  if (!FitZoom(slot.width, slot.height, zoom, GetWindowLimits(screen_limit), fit)) return 2;
  slot.win_width = fit.client_width;
  slot.win_height = fit.client_height;
  slot.zoom = fit.zoom;

  slot.title = copy_title(title);
  platform::CreateParams params;
  params.class_name = kvr_image_window_class;
  params.title = image_caption(slot.title, slot.zoom, bits, false, caption_tails[slot_number]);
  const bool default_place = x == -1 || y == -1;
  params.x = default_place ? platform::default_position : x;
  params.y = default_place ? platform::default_position : y;
  params.client_width = slot.win_width;
  params.client_height = slot.win_height;
  params.style = image_window_style();
  params.owner = kvr_main_window;
  slot.hwnd = slot.title ? platform::create_window(params) : nullptr;
  if (!slot.hwnd) {
    release_slot_objects(slot);
    return 3;
  }
  platform::update_now(slot.hwnd);
  platform::bring_to_foreground(slot.hwnd);
  platform::set_accepts_drops(slot.hwnd, true);

  slot.win_dc = new (std::nothrow) WindowDc{platform::Presenter::for_window(slot.hwnd)};
  slot.mem_dc = new (std::nothrow) MemoryDc;
  slot.dib = platform::create_surface(slot.width, slot.height, bits);
  if (!slot.win_dc || !slot.mem_dc || !slot.dib) {
    release_slot_objects(slot);
    return 3;
  }
  slot.old_bitmap = SelectSurface(*slot.mem_dc, slot.dib);
  // New surfaces are all zero already.
  return 0;
}

// The last creation step: the slot made by make_image goes into use and becomes current.
void put_in_use(unsigned slot_number) {
  ImageSlot& slot = kvr_images[slot_number];
  pixels[slot_number] = {reinterpret_cast<uint32_t*>(slot.dib->pixels), slot.dib->pixels};
  slot.used = 1;
  KVR_UpdateSnapTable();
  KVR_Select(slot_number);
}

// Moves what make_image made from one record into another whose objects are released.
void take_objects(ImageSlot& to, ImageSlot& from) {
  to.bits = from.bits;
  to.width = from.width;
  to.height = from.height;
  to.win_width = from.win_width;
  to.win_height = from.win_height;
  to.zoom = from.zoom;
  to.screen_limit = from.screen_limit;
  to.hwnd = std::exchange(from.hwnd, nullptr);
  to.mem_dc = std::exchange(from.mem_dc, nullptr);
  to.win_dc = std::exchange(from.win_dc, nullptr);
  to.dib = std::exchange(from.dib, nullptr);
  to.old_bitmap = std::exchange(from.old_bitmap, nullptr);
  to.title = std::exchange(from.title, nullptr);
}

}  // namespace

int CreateImageSlot(unsigned slot_number, const char* title, int x, int y, int width, int height,
                    int zoom, int bits, int screen_limit) {
  if (slot_number >= KVR_IMAGE_SLOTS) return 4;
  if (kvr_images[slot_number].used != 0) return 1;
  if (bits != 8 && bits != 32) return 3;
  const int made = make_image(kvr_images[slot_number], slot_number, title, x, y, width, height, zoom, bits, screen_limit);
  if (made != 0) return made;
  put_in_use(slot_number);
  return 0;
}

int KVR_CreateImage(unsigned slot, const char* title, int x, int y, int width, int height, int zoom) {
  return CreateImageSlot(slot, title, x, y, width, height, zoom, 32, 1);
}
int KVR_CreateImageFL(unsigned slot, const char* title, int x, int y, int width, int height, int zoom) {
  return CreateImageSlot(slot, title, x, y, width, height, zoom, 32, 0);
}
int KVR_CreateImage8(unsigned slot, const char* title, int x, int y, int width, int height, int zoom) {
  return CreateImageSlot(slot, title, x, y, width, height, zoom, 8, 1);
}
int KVR_CreateImage8FL(unsigned slot, const char* title, int x, int y, int width, int height, int zoom) {
  return CreateImageSlot(slot, title, x, y, width, height, zoom, 8, 0);
}

int KVR_DestroyImage(unsigned slot) {
  if (!SlotInUse(slot)) return 1;
  // The slot's own fill would write freed memory; fills that read it must run while it lasts.
  DropPendingFill(slot);
  PrepareSlotPixels(slot);
  kvr_images[slot].used = 0;
  release_slot_objects(kvr_images[slot]);
  return 0;
}

int KVR_Update(unsigned slot_number) {
  if (!SlotInUse(slot_number)) return 1;
  PrepareSlotPixels(slot_number);
  ImageSlot& slot = kvr_images[slot_number];
  if (slot.zoom == 100) {
    slot.win_dc->presenter.present(*slot.dib);
  } else {
    slot.win_dc->presenter.present_scaled(*slot.dib, {0, 0, slot.width, slot.height},
                                          {0, 0, slot.win_width, slot.win_height},
                                          slot.win_dc->stretch_mode);
  }
  return 0;
}

int KVR_Zoom(unsigned slot_number, int zoom) {
  if (!SlotInUse(slot_number)) return 1;
  PrepareSlotPixels(slot_number);
  ImageSlot& slot = kvr_images[slot_number];
  // Paints that arrive during the change find no slot and draw nothing.
  slot.used = 0;
  ZoomFit fit;
  if (!FitZoom(slot.width, slot.height, zoom, GetWindowLimits(slot.screen_limit), fit)) {
    slot.used = 1;
    return 2;
  }
  slot.zoom = fit.zoom;
  platform::resize_client(slot.hwnd, fit.client_width, fit.client_height);
  platform::show_window(slot.hwnd, true);
  slot.win_width = fit.client_width;
  slot.win_height = fit.client_height;
  slot.used = 1;
  platform::invalidate(slot.hwnd);
  RefreshImageTitle(slot_number);
  KVR_UpdateSnapTable();
  return 0;
}

int KVR_ResizeImage(unsigned slot_number, int width, int height) {
  if (!SlotInUse(slot_number)) return 1;
  PrepareSlotPixels(slot_number);
  const ImageSlot& slot = kvr_images[slot_number];
  char title[remembered_title_size];
  platform::copy_utf8_cut(slot.title, title, sizeof title);
  const int bits = slot.bits;
  const platform::Rect outer = platform::outer_rect(slot.hwnd);
  const int zoom = slot.zoom;
  const int mode = static_cast<int>(slot.win_dc->stretch_mode);
  uint32_t palette[256];
  if (bits == 8) std::copy_n(slot.dib->palette, 256, palette);

  // The new image is made before the old one goes: a size that cannot be shown returns
  // the creation's code with the slot, its picture and its window as they were.
  ImageSlot fresh{};
  const int created = make_image(fresh, slot_number, title, outer.left, outer.top, width, height, zoom, bits, 1);
  if (created != 0) return created;
  KVR_DestroyImage(slot_number);
  take_objects(kvr_images[slot_number], fresh);
  put_in_use(slot_number);
  if (bits == 8) KVR_SetPalette(palette, 256);
  KVR_SetStretchMode(slot_number, mode);
  return 0;
}

int KVR_SetStretchMode(unsigned slot_number, int mode) {
  if (!SlotInUse(slot_number)) return 1;
  ImageSlot& slot = kvr_images[slot_number];
  if (mode == COLORONCOLOR || mode == HALFTONE) {
    slot.win_dc->stretch_mode = static_cast<platform::StretchMode>(mode);
    slot.mem_dc->stretch_mode = static_cast<platform::StretchMode>(mode);
  }
  platform::invalidate(slot.hwnd);
  RefreshImageTitle(slot_number);
  return 0;
}

int KVR_GetStretchMode(unsigned slot) {
  if (!SlotInUse(slot)) return 0;
  return static_cast<int>(kvr_images[slot].win_dc->stretch_mode);
}

int KVR_SetForeground(unsigned slot) {
  if (slot == KVRMAINWINDOW) {
    if (kvr_main_window) platform::bring_to_foreground(kvr_main_window);
  } else if (SlotInUse(slot)) {
    platform::bring_to_foreground(kvr_images[slot].hwnd);
  }
  return 0;
}

int FindSlotByWindow(platform::WindowId window) {
  for (int s = 0; s < KVR_IMAGE_SLOTS; ++s)
    if (kvr_images[s].used != 0 && kvr_images[s].hwnd == window) return s;
  return -1;
}

int SelectSlotByWindow(platform::WindowId window) {
  const int slot = FindSlotByWindow(window);
  if (slot >= 0) KVR_Select(static_cast<unsigned>(slot));
  return slot;
}

void SetImageCaptionTail(unsigned slot, const std::string& tail) {
  if (slot >= KVR_IMAGE_SLOTS || caption_tails[slot] == tail) return;
  caption_tails[slot] = tail;
  RefreshImageTitle(slot);
}

void ClearImageCaptionTails() {
  for (std::string& tail : caption_tails) tail.clear();
}

void RefreshImageTitle(unsigned slot_number) {
  if (!SlotInUse(slot_number)) return;
  const ImageSlot& slot = kvr_images[slot_number];
  const bool halftone = slot.win_dc->stretch_mode == platform::StretchMode::halftone;
  platform::set_title(slot.hwnd, image_caption(slot.title, slot.zoom, slot.bits, halftone, caption_tails[slot_number]));
}

void BlitToCurrent(platform::Surface* bitmap) {
  if (!bitmap) return;
  const ImageSlot& slot = kvr_images[kvr_current_image];
  PrepareSlotPixels(static_cast<unsigned>(kvr_current_image));
  if (slot.used != 0) platform::copy_rect(*slot.mem_dc->surface, 0, 0, bitmap->width, bitmap->height, *bitmap, 0, 0);
  platform::destroy_surface(bitmap);
}
