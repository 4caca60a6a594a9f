// The menu data model shared by menu bars and pop-up menus: ordered items (text with
// command and state, separators, sub-menus). Drawing and tracking live with the controls.
#include "menu.h"

#include <vector>

namespace platform {

struct MenuRecord {
  std::vector<MenuItem> items;
};

namespace {

void insert(MenuId menu, int position, MenuItem item) {
  if (!menu) return;
  auto& items = menu->items;
  // Positions past the end (or negative, "the end" of the desktop's calls) append.
  if (position < 0 || position >= static_cast<int>(items.size()))
    items.push_back(std::move(item));
  else
    items.insert(items.begin() + position, std::move(item));
}

}  // namespace

MenuId create_menu() { return new MenuRecord; }

void destroy_menu(MenuId menu) {
  if (!menu) return;
  for (MenuItem& item : menu->items)
    if (item.kind == MenuItem::Kind::submenu) destroy_menu(item.submenu);
  delete menu;
}

void insert_menu_item(MenuId menu, int position, int state, int command, std::string_view text) {
  MenuItem item;
  item.text = text;
  item.command = command;
  item.state = state;
  insert(menu, position, std::move(item));
}

void insert_menu_separator(MenuId menu, int position) {
  MenuItem item;
  item.kind = MenuItem::Kind::separator;
  insert(menu, position, std::move(item));
}

void insert_submenu(MenuId menu, MenuId submenu, int position, std::string_view text) {
  MenuItem item;
  item.kind = MenuItem::Kind::submenu;
  item.text = text;
  item.submenu = submenu;
  insert(menu, position, std::move(item));
}

int menu_item_count(MenuId menu) { return menu ? static_cast<int>(menu->items.size()) : 0; }

const MenuItem* menu_item(MenuId menu, int index) {
  if (!menu || index < 0 || index >= static_cast<int>(menu->items.size())) return nullptr;
  return &menu->items[index];
}

}  // namespace platform
