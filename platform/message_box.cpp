// Modal message boxes: icon, wrapped text and an OK button (or Yes and No) in a
// fixed-size window, centred on its owner or the screen. Its loop dispatches every
// message of the thread, keeps input away from the owner, and ends at a button, Enter,
// Esc, the close box or quit
// (controls.h for the button and dialog keys, control_look.h for the drawing).
#include "message_box.h"

#include <algorithm>
#include <cmath>

#include "blit.h"
#include "platform/x11/control_base.h"
#include "controls.h"
#include "metrics.h"

namespace platform {
namespace {

constexpr int margin = 12;
constexpr int icon_size = 32;
constexpr int button_width = 75;
constexpr int button_height = 23;
constexpr int ok_id = 1;
constexpr int yes_id = 6;
constexpr int no_id = 7;
constexpr int button_gap = 8;

struct BoxButton {
  int id;
  const char* text;
};

struct BoxState {
  MessageBoxIcon icon = MessageBoxIcon::none;
  std::vector<std::string> lines;
  Rect text_area;
  bool done = false;
  int answer = 2;       // the button chosen; Esc and the close box give 2
  WindowId focus_button = nullptr;  // Enter chooses it
  look::Canvas canvas;
};

// The icon's colour at a point of its 32 x 32 square, or nothing outside its shape.
std::optional<uint32_t> icon_colour(MessageBoxIcon icon, double x, double y) {
  double dx = x - 16, dy = y - 16;
  if (dx * dx + dy * dy > 15.5 * 15.5) return std::nullopt;
  if (icon == MessageBoxIcon::error) {
    bool cross = std::abs(dx) <= 7.5 && std::abs(dy) <= 7.5 &&
                 (std::abs(dx - dy) <= 2.6 || std::abs(dx + dy) <= 2.6);
    return cross ? 0xFFFFFF : 0xD02020;
  }
  bool dot = dx * dx + (dy + 8) * (dy + 8) <= 2.6 * 2.6;
  bool stem = std::abs(dx) <= 2.2 && dy >= -3.5 && dy <= 9;
  return dot || stem ? 0xFFFFFF : 0x2858C0;
}

uint32_t blend(uint32_t a, uint32_t b, int weight_a, int total) {
  auto channel = [&](int shift) {
    int va = (a >> shift) & 0xFF, vb = (b >> shift) & 0xFF;
    return static_cast<uint32_t>((va * weight_a + vb * (total - weight_a)) / total) << shift;
  };
  return channel(16) | channel(8) | channel(0);
}

// Sampled four by four per pixel, so the round shapes come out smooth.
void draw_icon(Surface& surface, int left, int top, MessageBoxIcon icon) {
  for (int y = 0; y < icon_size; ++y) {
    for (int x = 0; x < icon_size; ++x) {
      int r = 0, g = 0, b = 0, inside = 0;
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
          if (auto c = icon_colour(icon, x + (sx + 0.5) / 4, y + (sy + 0.5) / 4)) {
            r += (*c >> 16) & 0xFF;
            g += (*c >> 8) & 0xFF;
            b += *c & 0xFF;
            ++inside;
          }
      if (!inside) continue;
      uint32_t shape = static_cast<uint32_t>(((r / inside) << 16) | ((g / inside) << 8) | (b / inside));
      int px = left + x, py = top + y;
      if (px < surface.width && py < surface.height)
        surface.row32(py)[px] = blend(shape, look::face, inside, 16);
    }
  }
}

void draw_box(const BoxState& state, Surface& surface) {
  Rect all{0, 0, surface.width, surface.height};
  fill_rect(surface, all, look::face);
  if (state.icon != MessageBoxIcon::none) draw_icon(surface, margin, margin, state.icon);
  int y = state.text_area.top;
  for (const std::string& line : state.lines) {
    look::draw_label(surface, state.text_area.left, y, line, look::text_colour, all);
    y += look::line_height();
  }
}

intptr_t box_proc(WindowId box, Message& message) {
  auto* state = static_cast<BoxState*>(user_data(box));
  if (!state) return default_window_proc(box, message);
  switch (message.type) {
    case MessageType::paint:
      if (Surface* surface = state->canvas.begin(box)) {
        draw_box(*state, *surface);
        state->canvas.present(box);
      }
      return 0;
    case MessageType::command:
      // A button, Enter (command 1 from no control: the focused button) or Esc (2).
      if (message.command == 1 && !message.source) {
        WindowId focus = focused_window();
        state->answer = control_id(focus && focus != box && belongs_to(focus, box) ? focus : state->focus_button);
      } else {
        state->answer = message.command;
      }
      state->done = true;
      return 0;
    case MessageType::close:
      state->done = true;
      return 0;
    case MessageType::destroy:
      state->canvas.release();
      return 0;
    default:
      return default_window_proc(box, message);
  }
}

// Shows the box with its buttons side by side; the focus starts on the last one. The id
// of the button chosen, or 2 for Esc and the close box.
int run_box(WindowId owner, std::string_view text, std::string_view caption, MessageBoxIcon icon,
            const std::vector<BoxButton>& buttons) {
  if (!is_window(owner)) owner = nullptr;
  const Metrics& m = metrics();
  BoxState state;
  state.icon = icon;
  state.lines = look::wrap_lines(text, std::max(200, m.screen_width * 5 / 8 - 2 * margin - icon_size));
  int text_width = 0;
  for (const std::string& line : state.lines) text_width = std::max(text_width, look::label_width(line));
  int text_height = static_cast<int>(state.lines.size()) * look::line_height();
  int icon_room = icon == MessageBoxIcon::none ? 0 : icon_size + margin;
  int content_height = std::max(icon_room ? icon_size : 0, text_height);
  int text_top = margin + (content_height - text_height) / 2;
  state.text_area = {margin + icon_room, text_top, margin + icon_room + text_width, text_top + text_height};
  const int buttons_width = static_cast<int>(buttons.size()) * (button_width + button_gap) - button_gap;
  int width = std::max({2 * margin + icon_room + text_width, 2 * margin + buttons_width,
                        look::label_width(caption) + 80, 160});
  int height = margin + content_height + margin + button_height + margin;

  WindowStyle style{.visible = false, .caption = true, .close_box = true, .resizable = false};
  Size outer = outer_size_for_client(width, height, style);
  Rect around = owner && is_visible(owner) ? outer_rect(owner) : Rect{0, 0, m.screen_width, m.screen_height};
  int x = std::clamp(around.left + (around.width() - outer.width) / 2, 0, std::max(0, m.screen_width - outer.width));
  int y = std::clamp(around.top + (around.height() - outer.height) / 2, 0, std::max(0, m.screen_height - outer.height));

  CreateParams params;
  params.class_name = ensure_class("platform.message_box", box_proc);
  params.title = std::string(caption);
  params.x = x;
  params.y = y;
  params.client_width = width;
  params.client_height = height;
  params.style = style;
  params.owner = owner;
  params.user_data = &state;
  WindowId box = create_window(params);
  if (!box) return 2;
  int left = (width - buttons_width) / 2;
  for (const BoxButton& b : buttons) {
    state.focus_button =
        create_button(box, b.id, {left, height - margin - button_height, left + button_width, height - margin}, b.text,
                      {.mnemonic = true});
    left += button_width + button_gap;
  }
  show_window(box, true);
  bring_to_foreground(box);
  set_focus(state.focus_button);

  run_modal_loop(box, owner, [&] { return state.done; });
  close_dialog(box, owner);
  return state.answer;
}

}  // namespace

void message_box(WindowId owner, std::string_view text, std::string_view caption, MessageBoxIcon icon) {
  run_box(owner, text, caption, icon, {{ok_id, "OK"}});
}

bool ask_yes_no(WindowId owner, std::string_view text, std::string_view caption) {
  return run_box(owner, text, caption, MessageBoxIcon::none, {{yes_id, "&Yes"}, {no_id, "&No"}}) == yes_id;
}

}  // namespace platform
