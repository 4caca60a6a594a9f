// Picking: a command asks the operator to click places in an image window. One picker
// at a time; while it waits, the window shows a rubber shape (inverted pixels, removed
// before the picker ends) that follows the mouse, and the main window's status line says
// what to click. Every picker returns 0 when its points were picked (or Stop or Exit
// ended it, with the outputs as they were), 1 when the operator cancelled with the right
// or middle button, and 2 for a slot that is 256 or above or free. Outputs start at 0.
#pragma once

#include "framework/runtime/worker_busy.h"

#include "platform/window_id.h"

namespace platform {
struct Message;
}  // namespace platform

extern int pick_slot;  // the slot whose window the picker listens to, -1 when none
extern int pick_clicked, pick_click_x, pick_click_y;
extern int pick_moved, pick_move_x, pick_move_y;
extern int pick_cancel;

int PickPoint(unsigned slot, int* x, int* y);
// A line across the image at the mouse's row or column.
int PickRow(unsigned slot, int* x, int* y);
int PickColumn(unsigned slot, int* x, int* y);
// A w x h frame centred on the mouse (with both diagonals when w > 8 and h > 8).
int PickPlace(unsigned slot, int w, int h, int* x, int* y);
// Two clicks: corners sorted so that x1 <= x2 and y1 <= y2.
int PickBox(unsigned slot, int* x1, int* y1, int* x2, int* y2);
int PickLine(unsigned slot, int* x1, int* y1, int* x2, int* y2);
// The centre, then a point on the circle: the radius rounded to the nearest integer.
int PickCircle(unsigned slot, int* x, int* y, int* r);

// Shows "%d-bit color" again, clears pick_active and pick_slot, and takes drops again.
void EndPick();

// The mouse while a picker runs (button down, move), from the image window procedure:
// true when the message belonged to picking (nothing else is to be done with it).
bool HandlePickerMouse(platform::WindowId window, const platform::Message& message);
