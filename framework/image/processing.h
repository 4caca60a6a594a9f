// The processing commands of an image window, each on a slot: inversion and the two
// mirrors in place (the current image unchanged), the rotations and the rescales by
// re-creating the slot at its new size (the slot current afterwards).
#pragma once

// 0 done; 1 for a free slot; otherwise the code of the failed re-creation, which leaves
// the slot as it was (KVR_ResizeImage).
int InvertImage(unsigned slot);
enum class Mirror { left_right, top_bottom };
int MirrorImage(unsigned slot, Mirror mirror);
enum class Rotation { clockwise, counter_clockwise };
int RotateImage(unsigned slot, Rotation rotation);
// Each side becomes (side x per_mille + 500) / 1000, drawn with the slot's stretch mode.
int RescaleImage(unsigned slot, int per_mille);
