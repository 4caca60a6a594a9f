// The image window's two pop-up menus, built afresh for each opening from the slot's
// current zoom and depth; the caller destroys them (platform::destroy_menu).
#pragma once

#include "platform/window.h"

platform::MenuId BuildEditMenu(unsigned slot);
platform::MenuId BuildToolsMenu(unsigned slot);
