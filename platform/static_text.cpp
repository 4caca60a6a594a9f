// Static text: a label on the button face, one line or wrapped lines, left-aligned or
// centred; optionally transparent to the mouse, so clicks reach its parent as if the label
// were not there (control_base.h, control_look.h, x11_native.h).
#include <X11/Xlib.h>

#include <algorithm>

#include "platform/x11/control_base.h"
#include "controls.h"
#include "font.h"
#include "platform/x11/x11_native.h"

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
    // Left-aligned lines start where the first glyph's ink stays inside the label.
    int x = state->style.centred ? (surface.width - look::label_width(line)) / 2
                                 : left_overhang(ui_font(), line);
    look::draw_label(surface, x, y, line, look::text_colour, all);
    y += look::line_height();
    if (y >= surface.height) break;
  }
}

intptr_t static_proc(WindowId window, Message& message) {
  if (handle_common(window, message, draw_static)) return 0;
  return default_window_proc(window, message);
}

}  // namespace

WindowId create_static_text(WindowId parent, int id, Rect where, std::string_view text,
                            StaticStyle style) {
  auto* state = new StaticState;
  state->style = style;
  WindowId label = create_control(ensure_class("platform.control.static", static_proc), parent, id,
                                  where, text, state);
  // A window that does not ask for the pointer's events leaves them to its parent: the
  // server hands them on in the parent's coordinates, and double clicks follow the
  // parent's class.
  if (label && style.pass_clicks_to_parent) {
    XSelectInput(native::thread_display(), native::client_xid(label), ExposureMask);
    XFlush(native::thread_display());
  }
  return label;
}

}  // namespace platform
