// Image windows: creating a slot with its window, showing its pixels unscaled or
// stretched, zoom, re-creation at a new size, stretch modes, captions, the window limits
// and the work the request mailbox asks of the image side.
#pragma once

#include <string>

#include "framework/image/fit_zoom.h"
#include "framework/image/image_store.h"
#include "platform/window_id.h"

// The class of every image window (image_window_class.h registers it).
constexpr const char* kvr_image_window_class = "kvr_iw";

// Stretch modes of an image window: nearest pixel, or smoothing.
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;

// Creation: slot 0..255, UTF-8 title, outer top-left corner (-1 for the default
// position), image size (below 1 taken as 1), requested zoom in percent. 0 created (the
// slot is now current), 1 slot in use, 2 no zoom fits, 3 bad depth or no memory, 4 slot
// out of range.
int KVR_CreateImage(unsigned slot, const char* title, int x, int y, int width, int height, int zoom);
int KVR_CreateImageFL(unsigned slot, const char* title, int x, int y, int width, int height, int zoom);
int KVR_CreateImage8(unsigned slot, const char* title, int x, int y, int width, int height, int zoom);
int KVR_CreateImage8FL(unsigned slot, const char* title, int x, int y, int width, int height, int zoom);
// The four calls above, and the mailbox's creation with a depth of its own.
int CreateImageSlot(unsigned slot, const char* title, int x, int y, int width, int height, int zoom,
                    int bits, int screen_limit);

// 0 after the slot was freed and its window closed; 1 for a bad or free slot.
int KVR_DestroyImage(unsigned slot);

// Shows the slot's pixels in its window and returns when the server has them.
int KVR_Update(unsigned slot);
int KVR_Zoom(unsigned slot, int zoom);
// Re-creates the slot at a new size with black pixels, keeping title, place, zoom request,
// depth, stretch mode and palette. A size that cannot be made returns the creation's code
// and leaves the slot, its picture and its window as they were.
int KVR_ResizeImage(unsigned slot, int width, int height);
int KVR_SetStretchMode(unsigned slot, int mode);
int KVR_GetStretchMode(unsigned slot);
// Brings the slot's window (or, with KVRMAINWINDOW, the main window) to the foreground.
int KVR_SetForeground(unsigned slot);

// The slot in use whose window this is, or -1.
int FindSlotByWindow(platform::WindowId window);
// FindSlotByWindow, then KVR_Select of it; returns the slot or -1 (nothing selected).
int SelectSlotByWindow(platform::WindowId window);
void RefreshImageTitle(unsigned slot);
// A program's text after the caption's zoom and "*", kept by slot number across the
// image's re-creation; empty for none. Shown at once.
void SetImageCaptionTail(unsigned slot, const std::string& tail);
void ClearImageCaptionTails();
// Client-size limits of image windows, from the current screen metrics.
WindowLimits GetWindowLimits(int screen_limit);

// Copies a surface into the current image at (0, 0) with its own size, then frees it
// (the mailbox's bitmap request: the request owns the surface).
void BlitToCurrent(platform::Surface* bitmap);
