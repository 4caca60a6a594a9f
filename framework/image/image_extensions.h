// What a program adds to the window of an image slot, kept by slot number (across the
// image's re-creation) until the program changes it: items at the end of the edit menu,
// keys it takes before the window does, and a text after the caption. Set and used on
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
// A key (a platform key code, without Ctrl) runs the action instead of its own use.
void SetImageKeyAction(unsigned slot, int key, ImageSlotAction action);
// Text after the caption's zoom and "*"; empty for none. Shown at once.
void SetImageCaptionTail(unsigned slot, const std::string& tail);

// At start-up, with the image store: nothing added.
void ClearImageAdditions();

// For the image window.
void AppendAddedMenuItems(platform::MenuId menu, unsigned slot, int position);
// True when the command is an added item's (run for the window's slot).
bool RunAddedMenuItem(platform::WindowId window, int command);
// True when the key is one the program takes (and its action has run).
bool RunAddedKeyAction(unsigned slot, int key);
const std::string& ImageCaptionTail(unsigned slot);
