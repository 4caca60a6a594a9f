// Inside the text windows only: drawing into a window's backing bitmap with the console
// font, line breaks with the scroll, and the lock that lets either thread draw while the
// worker thread repaints, resizes or closes the window.
#pragma once
#include <mutex>
#include <string_view>

#include "framework/text/text_slots.h"

// Held around every use of a slot's backing bitmap and cursor; never across a pump or
// an exchange with the X server.
extern std::mutex kvr_text_draw_lock;

// Cells a UTF-16 unit takes: one below 0x80, two for every other unit.
inline int UnitCells(char16_t unit) { return unit < 0x80 ? 1 : 2; }

// Draws the units opaquely at (x, cursor y) in the slot's colours; returns the x behind
// them. Nothing is drawn while the window has no backing bitmap (a 0 x 0 client).
int DrawUnits(TextWindowSlot& slot, int x, std::u16string_view units);
// Cursor x to 0 and one line down; when the line's bottom would reach the client height,
// the picture moves up one line and the band below the cursor turns black. True when it
// scrolled.
bool LineBreak(TextWindowSlot& slot);
