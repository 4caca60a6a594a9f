// Drawing into text windows' backing bitmaps: opaque runs in the console font, line
// breaks and the scroll by one line (platform/font.h, platform/blit.h).
#include "framework/text/text_drawing.h"

#include "platform/blit.h"
#include "platform/font.h"
#include "platform/surface.h"

std::mutex kvr_text_draw_lock;

int DrawUnits(TextWindowSlot& slot, int x, std::u16string_view units) {
  int cells = 0;
  for (char16_t unit : units) cells += UnitCells(unit);
  if (slot.backing != nullptr && !units.empty()) {
    const platform::TextStyle style{.colour = slot.text_colour, .opaque = true, .background = slot.background_colour};
    platform::draw_text(*slot.backing, platform::console_font(), x, slot.cursor_y, units, style);
  }
  return x + cells * slot.cell_width;
}

bool LineBreak(TextWindowSlot& slot) {
  slot.cursor_x = 0;
  slot.cursor_y += slot.line_height;
  if (slot.cursor_y + slot.line_height < slot.height) return false;
  platform::Surface* s = slot.backing;
  if (s) platform::copy_rect(*s, 0, 0, s->width, s->height - slot.line_height, *s, 0, slot.line_height);
  slot.cursor_y -= slot.line_height;
  if (s) platform::fill_rect(*s, {0, slot.cursor_y, s->width, s->height}, 0x000000);
  return true;
}
