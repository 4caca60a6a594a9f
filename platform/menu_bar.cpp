// The menu bar: a child in the band above a top-level window's client area (the core
// makes it, with the MenuId as user data). Items sit side by side with their mnemonics
// underlined; a click on an item posts its command to the window, a press on a
// sub-menu item opens it below the bar (menu_look.h, control_base.h); presses of the other
// buttons go to the window.
#include <memory>
#include <mutex>
#include <unordered_map>

#include "blit.h"
#include "platform/x11/control_base.h"
#include "platform/x11/menu_look.h"

namespace platform {
namespace {

// The bar stands in the window's frame: presses of the other buttons are the window's
// own, in its client coordinates (above its client area, so y is negative).
void pass_to_parent(WindowId bar, const Message& message) {
  const WindowId parent = parent_of(bar);
  if (!parent) return;
  const Rect at = client_rect_on_screen(bar);
  const Rect client = client_rect_on_screen(parent);
  Message m = message;
  m.window = parent;
  m.x = message.x + at.left - client.left;
  m.y = message.y + at.top - client.top;
  dispatch_message(m);
}

constexpr int item_padding = 7;  // left and right of an item's text

struct BarState {
  look::Canvas canvas;
  int pressed = -1;     // item the left button went down on, while it is held
  bool inside = false;  // the pointer is still on that item
};

// The bar's user data is its menu, so its own state is kept here.
std::mutex bars_mutex;
std::unordered_map<WindowId, std::unique_ptr<BarState>>& bars() {
  static std::unordered_map<WindowId, std::unique_ptr<BarState>> map;
  return map;
}

BarState* bar_state(WindowId bar) {
  std::lock_guard lock(bars_mutex);
  auto it = bars().find(bar);
  return it == bars().end() ? nullptr : it->second.get();
}

MenuId menu_of(WindowId bar) { return static_cast<MenuId>(user_data(bar)); }

// Item rectangles in the bar's client area; separators take no room.
std::vector<Rect> item_rects(MenuId menu, int height) {
  std::vector<Rect> rects;
  int x = 2;
  for (int i = 0, n = menu ? menu_item_count(menu) : 0; i < n; ++i) {
    const MenuItem* item = menu_item(menu, i);
    if (item->kind == MenuItem::Kind::separator) {
      rects.push_back({x, 1, x, height - 1});
      continue;
    }
    int width = look::mnemonic_width(item_label(*item).text) + 2 * item_padding;
    rects.push_back({x, 1, x + width, height - 1});
    x += width;
  }
  return rects;
}

int item_at(WindowId bar, int x, int y) {
  std::vector<Rect> rects = item_rects(menu_of(bar), client_size(bar).height);
  for (size_t i = 0; i < rects.size(); ++i)
    if (rects[i].contains(x, y)) return static_cast<int>(i);
  return -1;
}

void draw_bar(WindowId bar, BarState& state, Surface& surface) {
  fill_rect(surface, {0, 0, surface.width, surface.height}, look::face);
  MenuId menu = menu_of(bar);
  std::vector<Rect> rects = item_rects(menu, surface.height);
  for (size_t i = 0; i < rects.size(); ++i) {
    const MenuItem* item = menu_item(menu, static_cast<int>(i));
    if (item->kind == MenuItem::Kind::separator) continue;
    bool pushed = state.pressed == static_cast<int>(i) && state.inside;
    if (pushed) look::thin_sunken_edge(surface, rects[i]);
    int shift = pushed ? 1 : 0;
    int y = (surface.height - look::line_height()) / 2 + shift;
    look::draw_mnemonic(surface, rects[i].left + item_padding + shift, y, item_label(*item).text,
                        look::text_colour, rects[i], is_greyed(*item));
  }
}

void post_command(WindowId window, int command) {
  Message message;
  message.type = MessageType::command;
  message.command = command;
  post_message(window, message);
}

void press(WindowId bar, BarState& state, int x, int y) {
  int i = item_at(bar, x, y);
  const MenuItem* item = i >= 0 ? menu_item(menu_of(bar), i) : nullptr;
  if (!item || !(is_choosable(*item) || is_openable(*item))) return;
  state.pressed = i;
  state.inside = true;
  invalidate(bar);
  if (!is_openable(*item)) return;  // chosen when the button comes up on it
  Rect item_rect = item_rects(menu_of(bar), client_size(bar).height)[i];
  Rect on_screen = client_rect_on_screen(bar);
  track_popup_menu(item->submenu, on_screen.left + item_rect.left, on_screen.top + item_rect.bottom + 1,
                   parent_of(bar));
  if (BarState* still = bar_state(bar)) {
    still->pressed = -1;
    invalidate(bar);
  }
}

intptr_t bar_proc(WindowId bar, Message& message) {
  if (message.type == MessageType::create) {
    std::lock_guard lock(bars_mutex);
    bars()[bar] = std::make_unique<BarState>();
    return 0;
  }
  BarState* state = bar_state(bar);
  if (!state) return default_window_proc(bar, message);
  switch (message.type) {
    case MessageType::destroy: {
      std::lock_guard lock(bars_mutex);
      bars().erase(bar);
      return 0;
    }
    case MessageType::paint:
      if (Surface* surface = state->canvas.begin(bar)) {
        draw_bar(bar, *state, *surface);
        state->canvas.present(bar);
      }
      return 0;
    case MessageType::button_down:
    case MessageType::button_double:
      if (message.button == 1) {
        press(bar, *state, message.x, message.y);
      } else {
        pass_to_parent(bar, message);
      }
      return 0;
    case MessageType::mouse_move:
      if (state->pressed >= 0) {
        bool inside = item_at(bar, message.x, message.y) == state->pressed;
        if (inside != state->inside) invalidate(bar);
        state->inside = inside;
      }
      return 0;
    case MessageType::button_up: {
      if (message.button != 1 || state->pressed < 0) return 0;
      int pressed = state->pressed;
      state->pressed = -1;
      invalidate(bar);
      if (item_at(bar, message.x, message.y) == pressed)
        post_command(parent_of(bar), menu_item(menu_of(bar), pressed)->command);
      return 0;
    }
    default:
      return default_window_proc(bar, message);
  }
}

}  // namespace

void register_menu_bar_class() { ensure_class(menu_bar_class, bar_proc, false); }

}  // namespace platform
