// What the menu bar and the pop-up menus share about items: states and labels split at
// the tab into text and accelerator (menu.h, control_look.h).
#include "platform/x11/menu_look.h"

namespace platform {

bool is_greyed(const MenuItem& item) { return (item.state & menu_greyed) != 0; }

bool is_choosable(const MenuItem& item) {
  return item.kind == MenuItem::Kind::text && !is_greyed(item);
}

bool is_openable(const MenuItem& item) {
  return item.kind == MenuItem::Kind::submenu && !is_greyed(item) && item.submenu &&
         menu_item_count(item.submenu) > 0;
}

ItemLabel item_label(const MenuItem& item) {
  std::string_view text = item.text;
  size_t tab = text.find('\t');
  ItemLabel label;
  label.text = look::parse_mnemonic(text.substr(0, tab));
  if (tab != std::string_view::npos) label.accelerator = text.substr(tab + 1);
  return label;
}

}  // namespace platform
