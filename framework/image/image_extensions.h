// What a program adds to the edit menu of an image slot's window, kept by slot number
// (across the image's re-creation) until the program changes it (its keys reach it through
// KVR_SetImageKeyHandler, its caption text through SetImageCaptionTail). Set and used on
// the thread that owns the image windows.
#pragma once

#include <string>

#include "platform/menu.h"
#include "platform/window.h"

using ImageSlotAction = void (*)(unsigned slot);

// Commands of the added items: this number and up.
inline constexpr int kvr_command_added_items = 0x6000;
inline constexpr int kvr_added_items_per_slot = 8;

// Appends an item to the slot's edit menu (a separator goes before the first); false
// when the slot has all its items.
bool AddImageMenuItem(unsigned slot, const char* text, ImageSlotAction action);

// At start-up, with the image store: nothing added.
void ClearImageAdditions();

// For the image window.
void AppendAddedMenuItems(platform::MenuId menu, unsigned slot, int position);
// True when the command is an added item's (run for the window's slot).
bool RunAddedMenuItem(platform::WindowId window, int command);
