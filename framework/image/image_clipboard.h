// Pictures between image slots and the clipboard: copying a slot, taking the
// clipboard's picture with its palette, and pasting it into a slot.
#pragma once
#include <cstdint>

namespace platform {
struct Surface;
}

// Puts the slot's picture on the clipboard. True when it is there; false for a bad or
// free slot, a clipboard that could not be taken (silently) or no memory ("No enough
// memory for copy" was shown).
bool CopyToClipboard(unsigned slot);

// The clipboard's picture as a 32-bit surface the caller frees (destroy_surface), or
// nullptr. count receives the number of palette entries put into palette (0 to 256).
platform::Surface* GetClipboardBitmap(uint32_t palette[256], int* count);

// Copies the clipboard's picture to (x, y) of the slot, clipped; its palette, if any,
// goes into the slot's first entries. x or y -1: the user places it by clicking
// (kvr_pick_place).
void PasteIntoImage(unsigned slot, int x, int y);

// Lets the user click a place for a w x h picture on the slot: 0 clicked (x, y set),
// 1 cancelled, 2 bad slot. PickPlace of the image window's tools; while unset, placing by
// clicking is cancelled at once.
extern int (*kvr_pick_place)(unsigned slot, int w, int h, int* x, int* y);
