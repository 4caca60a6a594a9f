// The font chooser: one fixed-size window run modally (control_base.h) with list boxes
// for family, style and colour, a size field, two effect check boxes, and a preview
// painted into the window's own canvas in the chosen font.
#include "font_chooser.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/x11/control_base.h"
#include "blit.h"
#include "controls.h"

namespace platform {

namespace {

// The background fill in paint and the control rectangles in build use this same coordinate space,
// so a change of size has to be carried through both.
constexpr int width = 480, height = 330;
constexpr int ok_id = 1, cancel_id = 2;
constexpr int family_id = 10, style_id = 11, size_id = 12, underline_id = 13, strike_id = 14, colour_id = 15;
constexpr Rect preview_area{10, 230, 370, 320};
constexpr const char* preview_text = "AaBbYyZz あア亜";

// The index is a pair of flags, 2 for bold and 1 for italic. style_of and read_controls both rely
// on this order.
constexpr const char* style_names[4] = {"Regular", "Italic", "Bold", "Bold Italic"};
struct NamedColour {
  const char* name;
  uint32_t colour;
};
// List rows and table entries share their index: build adds the names in this order and
// read_controls looks the colour up by the selected row.
constexpr NamedColour colours[16] = {
    {"Black", 0x000000}, {"Maroon", 0x800000}, {"Green", 0x008000}, {"Olive", 0x808000},
    {"Navy", 0x000080},  {"Purple", 0x800080}, {"Teal", 0x008080},  {"Grey", 0x808080},
    {"Silver", 0xC0C0C0}, {"Red", 0xFF0000},   {"Lime", 0x00FF00},  {"Yellow", 0xFFFF00},
    {"Blue", 0x0000FF},  {"Fuchsia", 0xFF00FF}, {"Aqua", 0x00FFFF}, {"White", 0xFFFFFF},
};

// Lives on choose_font's stack while the window procedure reaches it through the window's user
// data, so it has to outlast the dialog. It owns preview_font.
struct Chooser {
  FontDescription description;
  uint32_t colour = 0;
  std::vector<std::string> families;
  WindowId dialog = nullptr, family = nullptr, style = nullptr, size = nullptr, underline = nullptr,
           strike = nullptr, colour_list = nullptr;
  Font* preview_font = nullptr;
  bool done = false, chosen = false;
  look::Canvas canvas;
};

// The family that draws the description: a substituted face ("ＭＳ ゴシック") is listed
// under the family that stands in for it.
std::string family_in_use(const FontDescription& d) {
  // The font is made only to learn which family was matched. The result is empty when no font can
  // be made.
  Font* font = create_font(d);
  if (!font) return {};
  std::string family = font_family(*font);
  destroy_font(font);
  return family;
}

// Weights from 600 up count as bold: 700 with italic gives 2 + 1 = 3, "Bold Italic", while 500
// upright gives 0, "Regular".
int style_of(const FontDescription& d) { return (d.weight >= 600 ? 2 : 0) + (d.italic ? 1 : 0); }

// The description as the controls show it.
void read_controls(Chooser& c) {
  const std::string family = list_selected_item(c.family);
  // With no family selected the previous face stays, so a face missing from the list survives
  // until the user picks another.
  if (!family.empty()) c.description.face = family;
  const int style = std::max(list_selection(c.style), 0);
  c.description.weight = style >= 2 ? 700 : 400;
  c.description.italic = style % 2 == 1;
  // atoi yields 0 for an empty or non-numeric field. Anything outside 1 to 1024, the largest
  // height create_font takes, leaves the last accepted height in place.
  const int size = std::atoi(title(c.size).c_str());
  if (size > 0 && size <= 1024) c.description.height = size;
  c.description.underline = is_checked(c.underline);
  c.description.strike_out = is_checked(c.strike);
  const int colour = list_selection(c.colour_list);
  if (colour >= 0) c.colour = colours[colour].colour;
  destroy_font(c.preview_font);
  FontDescription shown = c.description;
  // choose_font returns width 0 as well, so the sample has the proportions the caller will get.
  shown.width = 0;
  c.preview_font = create_font(shown);
  invalidate(c.dialog);
}

void paint(Chooser& c) {
  Surface* s = c.canvas.begin(c.dialog);
  if (!s) return;
  fill_rect(*s, {0, 0, width, height}, look::face);
  const Rect all{0, 0, width, height};
  look::draw_label(*s, 10, 8, "Font:", colour_window_text, all);
  look::draw_label(*s, 230, 8, "Font style:", colour_window_text, all);
  look::draw_label(*s, 360, 8, "Size:", colour_window_text, all);
  look::draw_label(*s, 230, 128, "Effects", colour_window_text, all);
  look::draw_label(*s, 10, 212, "Sample", colour_window_text, all);
  fill_rect(*s, preview_area, 0xFFFFFF);
  look::sunken_edge(*s, preview_area);
  if (c.preview_font) {
    // Two pixels inside the area on each side, giving {12, 232, 368, 318}, so that a large sample
    // is clipped before it reaches the sunken edge.
    const Rect inside{preview_area.left + 2, preview_area.top + 2, preview_area.right - 2, preview_area.bottom - 2};
    draw_text(*s, *c.preview_font, inside.left + 4, inside.top + 4, std::string_view(preview_text), {.colour = c.colour},
              &inside);
  }
  c.canvas.present(c.dialog);
}

intptr_t chooser_proc(WindowId window, Message& message) {
  auto* c = static_cast<Chooser*>(user_data(window));
  if (!c) return default_window_proc(window, message);
  switch (message.type) {
    case MessageType::paint:
      paint(*c);
      return 0;
    case MessageType::command:
      if (message.command == ok_id) {
        // Reads once more so that the result matches the controls at the moment of OK.
        read_controls(*c);
        c->chosen = c->done = true;
      } else if (message.command == cancel_id) {
        c->done = true;
      } else if (message.notify == notify_changed) {
        // A change in one control rereads them all and rebuilds the preview font.
        read_controls(*c);
      }
      return 0;
    case MessageType::close:
      // Only ends the modal loop; choose_font destroys the window afterwards.
      c->done = true;
      return 0;
    case MessageType::destroy:
      c->canvas.release();
      return 0;
    default:
      return default_window_proc(window, message);
  }
}

void build(Chooser& c) {
  c.family = create_list_box(c.dialog, family_id, {10, 26, 220, 200});
  c.style = create_list_box(c.dialog, style_id, {230, 26, 350, 110});
  c.size = create_edit(c.dialog, size_id, {360, 26, 420, 48}, std::to_string(c.description.height));
  c.underline = create_check_box(c.dialog, underline_id, {230, 146, 350, 166}, "Underline", c.description.underline);
  c.strike = create_check_box(c.dialog, strike_id, {230, 170, 350, 190}, "Strikeout", c.description.strike_out);
  c.colour_list = create_list_box(c.dialog, colour_id, {360, 128, 470, 220});
  create_button(c.dialog, ok_id, {380, 250, 470, 274}, "OK");
  create_button(c.dialog, cancel_id, {380, 284, 470, 308}, "Cancel");
  set_list_items(c.family, c.families);
  auto current = std::find(c.families.begin(), c.families.end(), c.description.face);
  // The exact name is tried first, then the family that really draws it. If neither is listed,
  // nothing is selected and read_controls keeps the face.
  if (current == c.families.end()) current = std::find(c.families.begin(), c.families.end(), family_in_use(c.description));
  if (current != c.families.end()) set_list_selection(c.family, static_cast<int>(current - c.families.begin()));
  set_list_items(c.style, {style_names, style_names + 4});
  set_list_selection(c.style, style_of(c.description));
  std::vector<std::string> names;
  // Stays -1 for a colour outside the table, such as 0x123456; read_controls then leaves that
  // colour untouched.
  int selected = -1;
  for (int i = 0; i < 16; ++i) {
    names.emplace_back(colours[i].name);
    if (colours[i].colour == c.colour) selected = i;
  }
  set_list_items(c.colour_list, std::move(names));
  set_list_selection(c.colour_list, selected);
}

}  // namespace

bool choose_font(WindowId owner, FontDescription& description, uint32_t& colour, std::string_view language) {
  if (!is_window(owner)) owner = nullptr;
  Chooser c;
  c.description = description;
  c.colour = colour;
  c.families = font_families(language);
  c.dialog = create_centred_dialog(ensure_class("platform.font_chooser", chooser_proc), "Font", width, height, owner, &c);
  if (!c.dialog) return false;
  build(c);
  // Needs the controls from build. It makes the first preview font before the window shows, and
  // already rounds the weight to 400 or 700.
  read_controls(c);
  show_window(c.dialog, true);
  bring_to_foreground(c.dialog);
  set_focus(c.family);
  run_modal_loop(c.dialog, owner, [&] { return c.done; });
  close_dialog(c.dialog, owner);  // its destroy message releases the canvas
  // Freed only after the dialog is closed, because paint draws with it until then.
  destroy_font(c.preview_font);
  if (!c.chosen) return false;
  description = c.description;
  description.width = 0;
  colour = c.colour;
  return true;
}

}  // namespace platform
