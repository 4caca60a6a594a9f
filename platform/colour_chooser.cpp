// The colour chooser: one fixed-size window run modally (control_base.h), its colour
// parts painted into the window's own canvas, the number fields and buttons as controls.
// Hue is 0..359 degrees, saturation and value 0..255.
#include "colour_chooser.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/x11/control_base.h"
#include "blit.h"
#include "controls.h"

namespace platform {

namespace {

// Runs a modal dialog in which one Chooser holds the current colour twice, as RGB and as HSV.
// Clicks go through set_colour or set_hsv and typing through field_changed; these update both
// forms and invalidate the window, and paint redraws the whole canvas from that state. OK, Cancel
// and the close box set flags that end the loop in choose_colour. That function builds the
// controls before setting the first colour, because set_colour writes into the number fields.
constexpr int width = 470, height = 284;
// OK and Cancel have to stay 1 and 2: handle_dialog_message posts these numbers for Enter and Esc.
constexpr int ok_id = 1, cancel_id = 2, add_id = 3;
constexpr int first_field_id = 10;  // hue, saturation, value, red, green, blue
constexpr int cell_w = 22, cell_h = 18;
constexpr Rect basic_area{10, 26, 10 + 8 * cell_w, 26 + 6 * cell_h};
constexpr Rect custom_area{10, 160, 10 + 8 * cell_w, 160 + 2 * cell_h};
constexpr Rect field_area{200, 10, 380, 130};  // x: hue, y: saturation (full at the top)
constexpr Rect value_area{390, 10, 406, 130};  // value, full at the top
constexpr Rect preview_area{200, 140, 260, 180};

struct Hsv {
  int h = 0, s = 0, v = 0;
};

uint32_t pack(int r, int g, int b) {
  return static_cast<uint32_t>(std::clamp(r, 0, 255) << 16 | std::clamp(g, 0, 255) << 8 | std::clamp(b, 0, 255));
}

// Greys have no range and get hue 0 and saturation 0, so a hue cannot be recovered from a grey.
Hsv hsv_of(uint32_t colour) {
  const double r = (colour >> 16 & 0xFF) / 255.0, g = (colour >> 8 & 0xFF) / 255.0, b = (colour & 0xFF) / 255.0;
  const double high = std::max({r, g, b}), low = std::min({r, g, b}), range = high - low;
  double hue = 0;
  if (range > 0) {
    // Adding 6 before the fmod keeps hues just below red positive: 0xFF0080 gives -0.5 + 6 = 5.5
    // sectors, which is 330 degrees.
    if (high == r) hue = std::fmod((g - b) / range + 6.0, 6.0);
    else if (high == g) hue = (b - r) / range + 2.0;
    else hue = (r - g) / range + 4.0;
  }
  // Rounding can reach 360, as for 0xFF0001 at 359.76 degrees, and the remainder turns that into
  // 0. Black skips the division by high.
  return {static_cast<int>(std::lround(hue * 60.0)) % 360, high > 0 ? static_cast<int>(std::lround(range / high * 255)) : 0,
          static_cast<int>(std::lround(high * 255))};
}

// Splits the circle into six sectors of 60 degrees; the tables name the strongest and second
// channel of each, and base lifts all three. Hue 45 at full saturation and value is sector 0.75:
// red gets 1, green 0.75 and blue 0, giving 0xFFBF00. The hue must not be negative, since the
// sector indexes the tables.
uint32_t colour_of(Hsv c) {
  const double v = c.v / 255.0, s = c.s / 255.0, sector = std::fmod(c.h, 360) / 60.0;
  const double chroma = v * s, second = chroma * (1 - std::fabs(std::fmod(sector, 2.0) - 1)), base = v - chroma;
  double rgb[3] = {0, 0, 0};
  const int k = static_cast<int>(sector);
  const int strongest[6] = {0, 1, 1, 2, 2, 0}, next[6] = {1, 0, 2, 1, 0, 2};
  rgb[strongest[k]] = chroma;
  rgb[next[k]] = second;
  auto channel = [&](int i) { return static_cast<int>(std::lround((rgb[i] + base) * 255)); };
  return pack(channel(0), channel(1), channel(2));
}

// Six rows of eight: the hues at full colour, lighter, darker and deep, then greys.
uint32_t basic_colour(int row, int column) {
  const int hue = column * 45;
  switch (row) {
    case 0: return colour_of({hue, 255, 255});
    case 1: return colour_of({hue, 128, 255});
    case 2: return colour_of({hue, 255, 192});
    case 3: return colour_of({hue, 255, 128});
    case 4: return colour_of({hue, 255, 64});
    // Runs from black in column 0 through 36 in column 1 to white in column 7.
    default: return pack(column * 255 / 7, column * 255 / 7, column * 255 / 7);
  }
}

struct Chooser {
  uint32_t colour = 0;
  // Kept beside colour because black and greys lose their hue in RGB.
  Hsv hsv;
  uint32_t* custom = nullptr;
  int custom_selected = 0;
  WindowId dialog = nullptr;
  WindowId fields[6] = {};
  // Set while fill_fields writes the titles, so that change notifications arriving meanwhile do
  // not make field_changed read a half-updated set of fields.
  bool filling_fields = false;
  bool done = false, chosen = false;
  look::Canvas canvas;
};

// Leaves a gap of 2 pixels on each side: row 1, column 3 of basic_area starts at 76, 44 and is
// painted from 78, 46. Clicks count for the full cell.
Rect cell(const Rect& area, int row, int column) {
  const int x = area.left + column * cell_w, y = area.top + row * cell_h;
  return {x + 2, y + 2, x + cell_w - 2, y + cell_h - 2};
}

void paint(Chooser& c) {
  Surface* s = c.canvas.begin(c.dialog);
  if (!s) return;
  fill_rect(*s, {0, 0, width, height}, look::face);
  const Rect all{0, 0, width, height};
  look::draw_label(*s, 10, 8, "Basic colors:", colour_window_text, all);
  look::draw_label(*s, 10, 142, "Custom colors:", colour_window_text, all);
  for (int row = 0; row < 6; ++row)
    for (int column = 0; column < 8; ++column) {
      const Rect r = cell(basic_area, row, column);
      fill_rect(*s, r, basic_colour(row, column));
      look::frame(*s, r, 0x808080);
    }
  for (int i = 0; i < 16; ++i) {
    const Rect r = cell(custom_area, i / 8, i % 8);
    fill_rect(*s, r, c.custom[i]);
    look::frame(*s, r, i == c.custom_selected ? 0x000000 : 0x808080);
  }
  // One pixel is 2 degrees of hue, so 180 columns cover 0 to 358. Dividing by height - 1 makes the
  // last row reach saturation 0. The field is shown at full value whatever the current value is.
  for (int y = field_area.top; y < field_area.bottom; ++y)
    for (int x = field_area.left; x < field_area.right; ++x)
      s->row32(y)[x] = colour_of({(x - field_area.left) * 2, 255 - (y - field_area.top) * 255 / (field_area.height() - 1), 255});
  for (int y = value_area.top; y < value_area.bottom; ++y)
    fill_rect(*s, {value_area.left, y, value_area.right, y + 1},
              colour_of({c.hsv.h, c.hsv.s, 255 - (y - value_area.top) * 255 / (value_area.height() - 1)}));
  // Cross-hair at the hue and saturation, mark beside the value.
  const int cx = field_area.left + c.hsv.h / 2, cy = field_area.top + (255 - c.hsv.s) * (field_area.height() - 1) / 255;
  fill_rect(*s, {cx - 5, cy, cx + 6, cy + 1}, 0x000000);
  fill_rect(*s, {cx, cy - 5, cx + 1, cy + 6}, 0x000000);
  const int vy = value_area.top + (255 - c.hsv.v) * (value_area.height() - 1) / 255;
  fill_rect(*s, {value_area.right + 2, vy - 1, value_area.right + 8, vy + 2}, 0x000000);
  fill_rect(*s, preview_area, c.colour);
  look::frame(*s, preview_area, 0x000000);
  c.canvas.present(c.dialog);
}

void fill_fields(Chooser& c) {
  const int values[6] = {c.hsv.h, c.hsv.s, c.hsv.v, static_cast<int>(c.colour >> 16 & 0xFF),
                         static_cast<int>(c.colour >> 8 & 0xFF), static_cast<int>(c.colour & 0xFF)};
  c.filling_fields = true;
  for (int i = 0; i < 6; ++i) set_title(c.fields[i], std::to_string(values[i]));
  c.filling_fields = false;
}

void set_colour(Chooser& c, uint32_t colour, bool refill = true) {
  c.colour = colour & 0xFFFFFF;
  c.hsv = hsv_of(c.colour);
  if (refill) fill_fields(c);
  invalidate(c.dialog);
}

// Stores the given HSV instead of deriving it back from the colour: hue 200 at value 0 is black,
// and hsv_of would return hue 0 and lose the position of the cross-hair.
void set_hsv(Chooser& c, Hsv hsv) {
  c.hsv = hsv;
  c.colour = colour_of(hsv);
  fill_fields(c);
  invalidate(c.dialog);
}

// An empty or non-numeric field counts as 0, and 400 in the hue field as 359.
int field_value(const Chooser& c, int i, int maximum) { return std::clamp(std::atoi(title(c.fields[i]).c_str()), 0, maximum); }

void field_changed(Chooser& c, int i) {
  if (c.filling_fields) return;
  // Fields 0 to 2 are HSV and 3 to 5 RGB; the edited group is read as a whole and the other form
  // is derived from it.
  if (i < 3) {
    c.hsv = {field_value(c, 0, 359), field_value(c, 1, 255), field_value(c, 2, 255)};
    c.colour = colour_of(c.hsv);
  } else {
    c.colour = pack(field_value(c, 3, 255), field_value(c, 4, 255), field_value(c, 5, 255));
    c.hsv = hsv_of(c.colour);
  }
  invalidate(c.dialog);
}

void click(Chooser& c, int x, int y) {
  auto cell_at = [&](const Rect& area, int rows, int& row, int& column) {
    if (!area.contains(x, y)) return false;
    row = std::min((y - area.top) / cell_h, rows - 1);
    column = (x - area.left) / cell_w;
    return true;
  };
  int row, column;
  if (cell_at(basic_area, 6, row, column)) {
    set_colour(c, basic_colour(row, column));
  } else if (cell_at(custom_area, 2, row, column)) {
    c.custom_selected = row * 8 + column;
    set_colour(c, c.custom[c.custom_selected]);
  } else if (field_area.contains(x, y)) {
    // At value 0 every point of the field would give black, so a click there raises the value to
    // 255.
    set_hsv(c, {(x - field_area.left) * 2, 255 - (y - field_area.top) * 255 / (field_area.height() - 1),
                c.hsv.v == 0 ? 255 : c.hsv.v});
  } else if (value_area.contains(x, y)) {
    set_hsv(c, {c.hsv.h, c.hsv.s, 255 - (y - value_area.top) * 255 / (value_area.height() - 1)});
  }
}

void command(Chooser& c, const Message& m) {
  if (m.command == ok_id) {
    c.chosen = true;
    c.done = true;
  } else if (m.command == cancel_id) {
    c.done = true;
  } else if (m.command == add_id) {
    c.custom[c.custom_selected] = c.colour;
    // Moves to the next slot, so repeated adding fills the row in turn; after slot 15 comes slot
    // 0.
    c.custom_selected = (c.custom_selected + 1) % 16;
    invalidate(c.dialog);
  } else if (m.command >= first_field_id && m.command < first_field_id + 6 && m.notify == notify_changed) {
    field_changed(c, m.command - first_field_id);
  }
}

intptr_t chooser_proc(WindowId window, Message& message) {
  auto* c = static_cast<Chooser*>(user_data(window));
  if (!c) return default_window_proc(window, message);
  switch (message.type) {
    case MessageType::paint:
      paint(*c);
      return 0;
    case MessageType::button_down:
      if (message.button == 1) click(*c, message.x, message.y);
      return 0;
    case MessageType::command:
      command(*c, message);
      return 0;
    case MessageType::close:
      // The window stays until the modal loop has ended and close_dialog destroys it.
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
  static constexpr const char* labels[6] = {"Hue:", "Sat:", "Val:", "Red:", "Green:", "Blue:"};
  for (int i = 0; i < 6; ++i) {
    const int x = i < 3 ? 270 : 355, y = 140 + (i % 3) * 26;
    create_static_text(c.dialog, 0, {x, y + 3, x + 45, y + 19}, labels[i]);
    c.fields[i] = create_edit(c.dialog, first_field_id + i, {x + 45, y, x + 85 + (i < 3 ? -5 : 0), y + 22}, "");
  }
  create_button(c.dialog, add_id, {10, 206, 186, 230}, "Add to Custom Colors");
  create_button(c.dialog, ok_id, {290, 250, 370, 274}, "OK");
  create_button(c.dialog, cancel_id, {380, 250, 460, 274}, "Cancel");
}

}  // namespace

bool choose_colour(WindowId owner, uint32_t& colour, uint32_t custom[16]) {
  if (!is_window(owner)) owner = nullptr;
  Chooser c;
  c.custom = custom;
  c.dialog = create_centred_dialog(ensure_class("platform.colour_chooser", chooser_proc), "Color", width, height, owner, &c);
  if (!c.dialog) return false;
  build(c);
  set_colour(c, colour);
  show_window(c.dialog, true);
  bring_to_foreground(c.dialog);
  run_modal_loop(c.dialog, owner, [&] { return c.done; });
  // The window's user data points at the local c, so the window has to go before this function
  // returns.
  close_dialog(c.dialog, owner);  // its destroy message releases the canvas
  if (c.chosen) colour = c.colour;
  return c.chosen;
}

}  // namespace platform
