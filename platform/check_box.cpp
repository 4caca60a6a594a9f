// Check box: a sunken square with a check mark and its label beside it; a completed push
// toggles it and sends notify_changed (control_base.h, control_look.h).
#include "blit.h"
#include "platform/x11/control_base.h"
#include "controls.h"

namespace platform {
namespace {

constexpr int box_size = 13;
constexpr int label_gap = 4;

struct CheckBoxState : PushableState {
  bool checked = false;
};

// Paints back to front: the face fill wipes the old picture, so a cleared check mark or lost focus
// rectangle needs no erasing of its own.
void draw_check_box(WindowId window, Surface& surface) {
  auto* state = state_of<CheckBoxState>(window);
  Rect all{0, 0, surface.width, surface.height};
  fill_rect(surface, all, look::face);
  // Centres the box vertically: a height of 21 gives top 4, so the box covers rows 4 to 16.
  int top = (surface.height - box_size) / 2;
  Rect box{0, top, box_size, top + box_size};
  // Held down, the box greys like a pressed button.
  fill_rect(surface, box, state->pushed() ? look::face : look::field);
  look::sunken_edge(surface, box);
  if (state->checked) look::check_mark(surface, box.left + 3, box.top + 3, look::text_colour);

  std::string label = title(window);
  int x = box_size + label_gap;
  int y = (surface.height - look::line_height()) / 2;
  look::draw_label(surface, x, y, label, look::text_colour, all);
  // The rectangle lies one pixel outside the label and is cut to the surface; its left edge, 13 +
  // 4 - 1 = 16, stays clear of the box.
  if (state->focused)
    look::focus_rect(surface, {x - 1, std::max(0, y - 1), std::min(surface.width, x + look::label_width(label) + 1),
                               std::min(surface.height, y + look::line_height() + 1)});
}

// Passed to handle_push as its callback. The state flips before the parent is notified, so a
// handler calling is_checked reads the new value.
void toggled(WindowId window) {
  auto* state = state_of<CheckBoxState>(window);
  state->checked = !state->checked;
  invalidate(window);
  notify_parent(window, notify_changed);
}

// Push handling goes first and is skipped while the window has no state; what neither handler
// takes reaches the default procedure.
intptr_t check_box_proc(WindowId window, Message& message) {
  auto* state = state_of<CheckBoxState>(window);
  if (state && handle_push(window, *state, message, toggled)) return 0;
  if (handle_common(window, message, draw_check_box)) return 0;
  return default_window_proc(window, message);
}

}  // namespace

WindowId create_check_box(WindowId parent, int id, Rect where, std::string_view text, bool checked) {
  auto* state = new CheckBoxState;
  state->tab_stop = true;
  state->checked = checked;
  return create_control(ensure_class("platform.control.check_box", check_box_proc), parent, id, where,
                        text, state);
}

// A window whose state is of another control type, or missing, counts as unchecked.
bool is_checked(WindowId check_box) {
  auto* state = dynamic_cast<CheckBoxState*>(control_state(check_box));
  return state && state->checked;
}

// Unlike a user's push, this sends no notify_changed; an unchanged value causes no repaint.
void set_checked(WindowId check_box, bool checked) {
  auto* state = dynamic_cast<CheckBoxState*>(control_state(check_box));
  if (!state || state->checked == checked) return;
  state->checked = checked;
  invalidate(check_box);
}

}  // namespace platform
