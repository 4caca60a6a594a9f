// Static text: a label on the button face, one line or wrapped lines, left-aligned or
// centred; optionally transparent to the mouse, handing clicks to its parent in the
// parent's coordinates (control_base.h, control_look.h).
#include <algorithm>

#include "control_base.h"
#include "controls.h"

namespace platform {
namespace {

struct StaticState : ControlState {
  StaticStyle style;
};

// Line feeds and tabs would show as missing glyphs on a single line.
std::string as_one_line(std::string text) {
  std::replace_if(text.begin(), text.end(), [](char c) { return c == '\n' || c == '\r' || c == '\t'; }, ' ');
  return text;
}

void draw_static(WindowId window, Surface& surface) {
  auto* state = state_of<StaticState>(window);
  Rect all{0, 0, surface.width, surface.height};
  fill_rect(surface, all, look::face);
  std::vector<std::string> lines = state->style.multi_line
                                       ? look::wrap_lines(title(window), surface.width)
                                       : std::vector<std::string>{as_one_line(title(window))};
  int y = 0;
  for (const std::string& line : lines) {
    int x = state->style.centred ? (surface.width - look::label_width(line)) / 2 : 0;
    look::draw_label(surface, x, y, line, look::text_colour, all);
    y += look::line_height();
    if (y >= surface.height) break;
  }
}

bool is_mouse_message(MessageType type) {
  return type == MessageType::button_down || type == MessageType::button_up ||
         type == MessageType::button_double || type == MessageType::mouse_move ||
         type == MessageType::wheel;
}

intptr_t static_proc(WindowId window, Message& message) {
  auto* state = state_of<StaticState>(window);
  if (state && state->style.pass_clicks_to_parent && is_mouse_message(message.type)) {
    WindowId parent = parent_of(window);
    Rect mine = client_rect_on_screen(window);
    Rect theirs = client_rect_on_screen(parent);
    Message forwarded = message;
    forwarded.window = parent;
    forwarded.x += mine.left - theirs.left;
    forwarded.y += mine.top - theirs.top;
    return dispatch_message(forwarded);
  }
  if (handle_common(window, message, draw_static)) return 0;
  return default_window_proc(window, message);
}

}  // namespace

WindowId create_static_text(WindowId parent, int id, Rect where, std::string_view text,
                            StaticStyle style) {
  auto* state = new StaticState;
  state->style = style;
  return create_control(ensure_class("platform.control.static", static_proc, true), parent, id, where,
                        text, state);
}

}  // namespace platform
