// Clearing a slot's whole picture to zero bytes (black, or palette index 0).
#pragma once

// Acts on the given slot, not the current image; nothing happens for a slot number
// outside 0..255 or a free slot.
void KVR_ClearImage(int slot);
