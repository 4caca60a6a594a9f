// How the image windows join the runtime: their kinds of mailbox request, their place
// in the snap table and what start-up does for them.
#pragma once

// Start-up, before the worker thread runs. The image windows come first in the snap
// table, so call this before the text windows' registration.
void RegisterImageWindows();

namespace platform {
struct Surface;
}

// Interface thread. Each returns its request's result, or kvr_request_abandoned when Exit
// ended the worker's service first.
// A slot of this depth at the default place with zoom 100; the creation's code.
int RequestCreateImage(int slot, const char* title, int width, int height, int bits);
int RequestUpdateImage(int slot);
// Draws the file into the slot at (0, 0); KVR_LoadImage's code, 2 for a free slot.
int RequestLoadImage(int slot, const char* path);
// Copies the bitmap into the current image at (0, 0); frees it in every case.
int RequestBlitBitmap(platform::Surface* bitmap);
