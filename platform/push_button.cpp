// Push button: raised face with its text centred on one or more lines (line feeds and
// wrapping at spaces), pushed look while held, focus frame; a completed push sends
// notify_clicked with the button's identifier (control_base.h, control_look.h).
#include "blit.h"
#include "platform/x11/control_base.h"
#include "controls.h"

namespace platform {
namespace {

struct ButtonState : PushableState {
  bool mnemonic = false;
  char32_t mnemonic_key(WindowId self) const override {
    return mnemonic ? look::mnemonic_key(look::parse_mnemonic(title(self))) : 0;
  }
};

constexpr int text_margin = 4;  // edge and focus rectangle around the text

void draw_button(WindowId window, Surface& surface) {
  auto* state = state_of<ButtonState>(window);
  Rect all{0, 0, surface.width, surface.height};
  fill_rect(surface, all, look::face);
  // The focused button wears a black frame around its edges, as a default button does.
  Rect body = all;
  if (state->focused) {
    look::frame(surface, all, look::text_colour);
    body = {1, 1, all.right - 1, all.bottom - 1};
  }
  bool pushed = state->pushed();
  if (pushed) look::pressed_edge(surface, body);
  else look::raised_edge(surface, body);

  int shift = pushed ? 1 : 0;
  Rect clip{body.left + 2, body.top + 2, body.right - 2, body.bottom - 2};
  if (state->mnemonic) {
    const look::MnemonicText text = look::parse_mnemonic(title(window));
    look::draw_mnemonic(surface, (surface.width - look::mnemonic_width(text)) / 2 + shift,
                        (surface.height - look::line_height()) / 2 + shift, text, look::text_colour, clip);
  } else {
    const std::vector<std::string> lines = look::wrap_lines(title(window), surface.width - 2 * text_margin);
    int y = (surface.height - static_cast<int>(lines.size()) * look::line_height()) / 2 + shift;
    for (const std::string& line : lines) {
      const int x = (surface.width - look::label_width(line)) / 2 + shift;
      look::draw_label(surface, x, y, line, look::text_colour, clip);
      y += look::line_height();
    }
  }
  if (state->focused)
    look::focus_rect(surface, {text_margin, text_margin, surface.width - text_margin,
                               surface.height - text_margin});
}

void clicked(WindowId window) { notify_parent(window, notify_clicked); }

intptr_t button_proc(WindowId window, Message& message) {
  auto* state = state_of<ButtonState>(window);
  if (state && handle_push(window, *state, message, clicked)) return 0;
  if (handle_common(window, message, draw_button)) return 0;
  return default_window_proc(window, message);
}

}  // namespace

WindowId create_button(WindowId parent, int id, Rect where, std::string_view text, ButtonStyle style) {
  auto* state = new ButtonState;
  state->mnemonic = style.mnemonic;
  state->tab_stop = true;
  // No double clicks: two quick clicks are two pushes.
  return create_control(ensure_class("platform.control.button", button_proc), parent, id, where, text, state);
}

}  // namespace platform
