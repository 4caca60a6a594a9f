// The edit and tools menus: positions, texts, command numbers, check marks and the
// sub-menus, inserted through the runtime's menu calls.
#include "framework/image/image_menus.h"

#include <initializer_list>

#include "framework/image/image_commands.h"
#include "framework/image/image_exchange_commands.h"
#include "framework/image/image_extensions.h"
#include "framework/image/image_store.h"
#include "framework/runtime/window_services.h"
#include "platform/menu.h"

namespace {

// A menu entry: a command with its text, or a separator (text nullptr).
struct Entry {
  // A null pointer here is what makes fill insert a separator; the command is then ignored.
  const char* text;
  int command;
};
constexpr Entry separator{nullptr, 0};
// Entries of the edit menu's own, separators included.
constexpr int edit_menu_entries = 14;

// Positions start at 0, so the menu is expected to be empty. Separators use up a position like any
// other entry. The default checked_command of 0 marks nothing, since the commands used here start
// at 1004 and separators never reach the comparison.
void fill(platform::MenuId menu, std::initializer_list<Entry> entries, int checked_command = 0) {
  int position = 0;
  for (const Entry& e : entries) {
    if (!e.text) InsertMenuSeparator(menu, position);
    else InsertMenuText(menu, position, e.command == checked_command ? platform::menu_checked : platform::menu_enabled, e.command, e.text);
    ++position;
  }
}

// Passes no checked command, so entries of a sub-menu never carry a check mark.
platform::MenuId submenu(std::initializer_list<Entry> entries) {
  platform::MenuId menu = platform::create_menu();
  fill(menu, entries);
  return menu;
}

// Any other zoom, such as a typed 75, gives -1, which matches no entry and leaves the three zoom
// rows unchecked.
int zoom_command(int zoom) {
  switch (zoom) {
    case 50: return kvr_command_zoom_50;
    case 100: return kvr_command_zoom_100;
    case 200: return kvr_command_zoom_200;
    default: return -1;
  }
}

}  // namespace

// At zoom 200 the check mark lands on "Zoom:200%". A free slot passes zoom 0, which zoom_command
// turns into -1, so nothing is marked. The key names after the tabs are just part of the text
// handed on; nothing here binds those keys.
platform::MenuId BuildEditMenu(unsigned slot) {
  platform::MenuId menu = platform::create_menu();
  fill(menu,
       {{"Cut\tCtrl+X", kvr_command_cut},
        {"Copy\tCtrl+C", kvr_command_copy},
        {"Paste\tCtrl+V", kvr_command_paste_by_click},
        separator,
        {"&Load image file", kvr_command_load_image},
        {"&Save as", kvr_command_save_image},
        separator,
        {"Zoom: 50%", kvr_command_zoom_50},
        {"Zoom:100%\tCtrl+0", kvr_command_zoom_100},
        {"Zoom:200%", kvr_command_zoom_200},
        {"&Zoom...", kvr_command_zoom_typed},
        separator,
        {"&Resize...", kvr_command_resize_typed},
        {"&Destroy\tCtrl+Q", kvr_command_destroy_image}},
       zoom_command(SlotInUse(slot) ? kvr_images[slot].zoom : 0));
  // The own entries fill positions 0 to 13, so the additions begin at 14. An entry or separator
  // added to the list above must also be counted in edit_menu_entries, or the added items would be
  // inserted among the menu's own.
  AppendAddedMenuItems(menu, slot, edit_menu_entries);
  return menu;
}

// Unlike the edit menu, the top level is placed by explicit positions, 0 to 14 without gaps.
// Inserting an entry in the middle means renumbering those after it.
platform::MenuId BuildToolsMenu(unsigned slot) {
  // The slot test comes first, so the depth is read only for a slot in use. A free slot counts as
  // not 8-bit and gets the longer information list.
  const bool eight_bit = SlotInUse(slot) && kvr_images[slot].bits == 8;
  platform::MenuId menu = platform::create_menu();
  // The middle sizes are steps of the square root of two: 70.7% halves the area and 141.4% doubles
  // it, so applying either twice comes to about 50% or 200%.
  InsertSubMenu(menu,
                submenu({{"Invert", kvr_command_invert},
                         separator,
                         {"R. Rotate", kvr_command_rotate_right},
                         {"L. Rotate", kvr_command_rotate_left},
                         separator,
                         {"Horz. Flip", kvr_command_horizontal_flip},
                         {"Vert. Flip", kvr_command_vertical_flip},
                         separator,
                         {"Size 50.0%", kvr_command_size_50},
                         {"Size 70.7%", kvr_command_size_70},
                         {"Size 141.4%", kvr_command_size_141},
                         {"Size 200.0%", kvr_command_size_200}}),
                0, "Process...");
  InsertMenuSeparator(menu, 1);
  // An 8-bit image is offered a single brightness line in place of the colour-space lines and the
  // CrCb area. This is the one part of the tools menu that depends on the slot.
  platform::MenuId information =
      eight_bit ? submenu({{"Pixel", kvr_command_pixel}, {"Line(Lumi)", kvr_command_line_lumi}})
                : submenu({{"Pixel", kvr_command_pixel},
                           {"Line(RGB)", kvr_command_line_rgb},
                           {"Line(HSV)", kvr_command_line_hsv},
                           {"Line(YCrCb)", kvr_command_line_ycrcb},
                           {"Line(CrCb)", kvr_command_line_crcb},
                           separator,
                           {"Area(CrCb)", kvr_command_area_crcb}});
  InsertSubMenu(menu, information, 2, "Information...");
  InsertMenuSeparator(menu, 3);
  // Offered at every depth, 8-bit included.
  InsertSubMenu(menu,
                submenu({{"RGB", kvr_command_pattern_rgb},
                         {"HSV", kvr_command_pattern_hsv},
                         {"YCrCb", kvr_command_pattern_ycrcb},
                         {"Yuv", kvr_command_pattern_yuv},
                         {"YIQ", kvr_command_pattern_yiq},
                         {"Grey", kvr_command_pattern_grey}}),
                4, "Test Pattern...");
  InsertMenuSeparator(menu, 5);
  InsertMenuText(menu, 6, platform::menu_enabled, kvr_command_clipping, "Clipping\tCtrl+R");
  InsertMenuSeparator(menu, 7);
  // From here on the entries follow one another without separators, so each position is one more
  // than the last.
  InsertSubMenu(menu, submenu({{"Change", kvr_command_colour_change}, {"Pick", kvr_command_colour_pick}}), 8,
                "Color...");
  InsertSubMenu(menu,
                submenu({{"Normal", kvr_command_draw_line}, {"Horz.", kvr_command_draw_row}, {"Vert.", kvr_command_draw_column}}),
                9, "Draw Line...");
  // "Normal", "Fill" and "Fill XOR" appear again under Draw Circle; the command numbers alone tell
  // the choices apart.
  InsertSubMenu(menu,
                submenu({{"Normal", kvr_command_box}, {"Fill", kvr_command_box_fill}, {"Fill XOR", kvr_command_box_fill_xor}}),
                10, "Draw Box...");
  InsertSubMenu(menu,
                submenu({{"Normal", kvr_command_circle},
                         {"Fill", kvr_command_circle_fill},
                         {"Fill XOR", kvr_command_circle_fill_xor}}),
                11, "Draw Circle...");
  InsertSubMenu(menu, submenu({{"Draw", kvr_command_truetype_draw}, {"Font Change", kvr_command_font_change}}), 12,
                "TrueType...");
  // The last two are plain commands at the top level rather than sub-menus, and like the rest of
  // this menu they are enabled even when the slot is free.
  InsertMenuText(menu, 13, platform::menu_enabled, kvr_command_draw_text, "Draw Text");
  InsertMenuText(menu, 14, platform::menu_enabled, kvr_command_paint, "Paint");
  return menu;
}
