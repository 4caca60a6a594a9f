// Inside the platform only: what the menu bar and the pop-up menus share about items:
// which can be chosen or opened, how their labels split into text and accelerator, and
// the hook the core calls before it makes a menu bar.
#pragma once
#include <string>

#include "platform/x11/control_look.h"
#include "platform/menu.h"

namespace platform {

bool is_choosable(const MenuItem& item);  // an enabled text item
bool is_openable(const MenuItem& item);   // an enabled sub-menu with items
bool is_greyed(const MenuItem& item);

// The label before a tab, with its mnemonic, and the accelerator text after it.
struct ItemLabel {
  look::MnemonicText text;
  std::string accelerator;
};
ItemLabel item_label(const MenuItem& item);

// Registers menu_bar_class once per process. The core calls it before it creates a
// window with a menu bar.
void register_menu_bar_class();

}  // namespace platform
