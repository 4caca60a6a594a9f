// Where the image tools put the windows they make: the lowest slot that takes a new
// image at (0, 0) with zoom 100.
#pragma once

// Tries slots 0, 1, 2 ... until a creation succeeds (the new slot is then current);
// bits 32 or 8. Returns the slot, or -1 when none of the 256 took it.
int CreateInFirstFreeSlot(const char* title, int width, int height, int bits);
