// Tables by slot number, on the owning thread only.
#include "framework/image/image_extensions.h"

#include <vector>

#include "framework/image/image_store.h"
#include "framework/image/image_window.h"
#include "framework/runtime/window_services.h"

namespace {

// One entry that a program added: the text the menu shows and the function run when it is chosen.
// Its place in the slot's vector decides its command number.
struct AddedItem {
  std::string text;
  ImageSlotAction action;
};
struct SlotAdditions {
  std::vector<AddedItem> items;
};

SlotAdditions additions[KVR_IMAGE_SLOTS];

bool valid(unsigned slot) { return slot < KVR_IMAGE_SLOTS; }

}  // namespace

void ClearImageAdditions() {
  for (SlotAdditions& slot : additions) slot = {};
}

bool AddImageMenuItem(unsigned slot, const char* text, ImageSlotAction action) {
  // Stopping at eight keeps the commands within 0x6000 to 0x6007, the range RunAddedMenuItem
  // accepts. A null action is refused here, so the call there needs no test.
  if (!valid(slot) || !action || additions[slot].items.size() >= kvr_added_items_per_slot) return false;
  additions[slot].items.push_back({text ? text : "", action});
  return true;
}

// A slot without items gets no separator. Given position 14 and two items, the separator goes to
// 14 and the items to 15 and 16, with commands 0x6000 and 0x6001.
void AppendAddedMenuItems(platform::MenuId menu, unsigned slot, int position) {
  if (!valid(slot) || additions[slot].items.empty()) return;
  InsertMenuSeparator(menu, position++);
  for (size_t i = 0; i < additions[slot].items.size(); ++i)
    InsertMenuText(menu, position++, platform::menu_enabled, kvr_command_added_items + static_cast<int>(i),
                   additions[slot].items[i].text.c_str());
}

bool RunAddedMenuItem(platform::WindowId window, int command) {
  const int index = command - kvr_command_added_items;
  if (index < 0 || index >= kvr_added_items_per_slot) return false;
  const int slot = FindSlotByWindow(window);
  // The number belongs to this range, so it counts as handled even when the window has no slot or
  // the slot has fewer items.
  if (slot < 0 || static_cast<size_t>(index) >= additions[slot].items.size()) return true;
  additions[slot].items[index].action(static_cast<unsigned>(slot));
  return true;
}
