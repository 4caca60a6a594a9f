// List box: rows of text in a sunken field with one selected row, scrolled by the wheel
// and kept on the selection by the arrow, page and home/end keys. A click selects
// (notify_changed), a double click activates (notify_activated). A tab stop
// (control_base.h, control_look.h).
#include <algorithm>

#include "platform/x11/control_base.h"
#include "controls.h"
#include "keys.h"

namespace platform {
namespace {

constexpr int edge = 2;
constexpr int text_indent = 3;
constexpr int wheel_rows = 3;

// selected is -1 or an index into items; code that changes either must keep this, since
// list_selected_item indexes without a further check.
struct ListState : ControlState {
  std::vector<std::string> items;
  int selected = -1;
  int top = 0;  // first row shown
  // Height of the whole control in pixels, edges included; paging and scrolling are computed from
  // it.
  int height = 0;
};

int row_height() { return look::line_height() + 1; }
// Counts whole rows only: at height 100 with 16-pixel rows, (100 - 4) / 16 = 6. The minimum of 1
// keeps the page keys moving in a very low box.
int visible_rows(const ListState& s) { return std::max(1, (s.height - 2 * edge) / row_height()); }

// Stops scrolling when the last item reaches the bottom: 10 items with 6 visible allow top 0 to 4.
// A list that fits stays at 0.
void clamp_top(ListState& s) {
  const int most = std::max(0, static_cast<int>(s.items.size()) - visible_rows(s));
  s.top = std::clamp(s.top, 0, most);
}

// Scrolls no further than needed. With 6 rows visible from top 0, selecting row 9 gives top 9 - 6
// + 1 = 4.
void show_selection(ListState& s) {
  if (s.selected < 0) return;
  if (s.selected < s.top) s.top = s.selected;
  if (s.selected >= s.top + visible_rows(s)) s.top = s.selected - visible_rows(s) + 1;
  clamp_top(s);
}

void draw_list(WindowId window, Surface& surface) {
  auto* s = state_of<ListState>(window);
  // Taken anew at each drawing, so later scrolling follows a changed size.
  s->height = surface.height;
  const Rect all{0, 0, surface.width, surface.height};
  fill_rect(surface, all, look::field);
  look::sunken_edge(surface, all);
  const Rect inside{edge, edge, surface.width - edge, surface.height - edge};
  // Goes on to a last row that fits only partly; its band is cut at the inner edge.
  for (int row = s->top, y = edge; row < static_cast<int>(s->items.size()) && y < inside.bottom;
       ++row, y += row_height()) {
    const Rect band{inside.left, y, inside.right, std::min(inside.bottom, y + row_height())};
    const bool chosen = row == s->selected;
    if (chosen) fill_rect(surface, band, s->focused ? look::selection : look::shadow);
    look::draw_label(surface, band.left + text_indent, y, s->items[row],
                     chosen ? look::selection_text : look::text_colour, band);
    if (chosen && s->focused) look::focus_rect(surface, band);
  }
}

// Clamping lets the keys pass any row: with nothing selected, up asks for -2 and down for 0, and
// both select row 0. The parent is told last, so it can already read the new selection, and it is
// told even if the row is the same.
void select_row(WindowId window, ListState& s, int row, int notify) {
  if (s.items.empty()) return;
  s.selected = std::clamp(row, 0, static_cast<int>(s.items.size()) - 1);
  show_selection(s);
  invalidate(window);
  notify_parent(window, notify);
}

// Gives -1 above the first row and below the last item. The test of y is needed because division
// truncates towards zero: y = 1 would otherwise count as the top row.
int row_at(const ListState& s, int y) {
  const int row = s.top + (y - edge) / row_height();
  return y >= edge && row < static_cast<int>(s.items.size()) ? row : -1;
}

// True means the key is used up, even when the list is empty and nothing moves.
bool handle_key(WindowId window, ListState& s, const Message& m) {
  const int page = visible_rows(s);
  switch (m.key) {
    case key_up: select_row(window, s, s.selected - 1, notify_changed); return true;
    case key_down: select_row(window, s, s.selected + 1, notify_changed); return true;
    case key_page_up: select_row(window, s, s.selected - page, notify_changed); return true;
    case key_page_down: select_row(window, s, s.selected + page, notify_changed); return true;
    case key_home: select_row(window, s, 0, notify_changed); return true;
    case key_end: select_row(window, s, static_cast<int>(s.items.size()) - 1, notify_changed); return true;
    default: return false;
  }
}

intptr_t list_proc(WindowId window, Message& message) {
  auto* s = state_of<ListState>(window);
  if (s) {
    switch (message.type) {
      case MessageType::button_down:
        set_focus(window);
        if (message.button == 1 && row_at(*s, message.y) >= 0)
          select_row(window, *s, row_at(*s, message.y), notify_changed);
        return 0;
      case MessageType::button_double:
        if (message.button == 1 && row_at(*s, message.y) >= 0) {
          // Sets the row directly instead of through select_row, so the parent gets
          // notify_activated alone and the list does not scroll under the pointer.
          s->selected = row_at(*s, message.y);
          invalidate(window);
          notify_parent(window, notify_activated);
        }
        return 0;
      case MessageType::wheel:
        // One step of 120 moves three rows, so 240 lowers top by 6 before clamping. The selection
        // stays and may scroll out of view.
        s->top -= static_cast<int>(message.param / 120) * wheel_rows;
        clamp_top(*s);
        invalidate(window);
        return 0;
      case MessageType::key_down:
        if (handle_key(window, *s, message)) return 0;
        break;
      default:
        break;
    }
  }
  if (handle_common(window, message, draw_list)) return 0;
  return default_window_proc(window, message);
}

}  // namespace

WindowId create_list_box(WindowId parent, int id, Rect where) {
  auto* state = new ListState;
  state->tab_stop = true;
  // Gives the scrolling code a height before the first drawing.
  state->height = where.height();
  return create_control(ensure_class("platform.control.list_box", list_proc, true), parent, id, where, "", state);
}

// Old indices mean nothing in the new items, so selection and scroll position start over. The
// parent is not notified.
void set_list_items(WindowId list, std::vector<std::string> items) {
  auto* s = state_of<ListState>(list);
  if (!s) return;
  s->items = std::move(items);
  s->selected = -1;
  s->top = 0;
  invalidate(list);
}

int list_selection(WindowId list) {
  auto* s = state_of<ListState>(list);
  return s ? s->selected : -1;
}

std::string list_selected_item(WindowId list) {
  auto* s = state_of<ListState>(list);
  return s && s->selected >= 0 ? s->items[s->selected] : std::string();
}

// A row out of range clears the selection here, where select_row would clamp it. The parent is not
// notified.
void set_list_selection(WindowId list, int row) {
  auto* s = state_of<ListState>(list);
  if (!s) return;
  s->selected = row >= 0 && row < static_cast<int>(s->items.size()) ? row : -1;
  show_selection(*s);
  invalidate(list);
}

}  // namespace platform
