// Trackbar: a horizontal slider over [minimum, maximum]. A press puts the thumb under the
// pointer and dragging moves it; arrows, Page Up/Down, Home and End step it. Every change
// by the user sends notify_changed (control_base.h, control_look.h).
#include <algorithm>

#include "blit.h"
#include "platform/x11/control_base.h"
#include "controls.h"
#include "keys.h"

namespace platform {
namespace {

// Odd, so the thumb has a middle pixel with 5 pixels on each side of it.
constexpr int thumb_width = 11;
constexpr int channel_height = 4;

struct TrackbarState : ControlState {
  int minimum = 0;
  int maximum = 100;
  int value = 0;
  bool dragging = false;
};

// The thumb's centre runs between these two x positions.
int track_left() { return thumb_width / 2 + 2; }
// Centres run from 7 to width - 8, at width 100 from 7 to 92, which leaves 2 pixels free beside
// the thumb at both ends. In a control too narrow for that, the right end falls back to the left
// one, so the span is 0 and not negative.
int track_right(int width) { return std::max(track_left(), width - thumb_width / 2 - 3); }

// Maps the value linearly onto the track, rounding down: for 0..100 at width 100 the span is 85,
// so value 50 gives 7 + 50 * 85 / 100 = 49. The 64-bit arithmetic holds even a range as wide as
// int, and equal limits return early because they would divide by zero.
int x_of(const TrackbarState& state, int width) {
  int span = track_right(width) - track_left();
  long long range = static_cast<long long>(state.maximum) - state.minimum;
  if (range <= 0) return track_left();
  return track_left() + static_cast<int>((static_cast<long long>(state.value) - state.minimum) * span / range);
}

// The value nearest to a pointer position; adding span / 2 before the division does the rounding.
// For 0..100 at width 100, x = 50 gives (43 * 100 + 42) / 85 = 51. Positions beyond the track
// count as its ends.
int value_at(const TrackbarState& state, int x, int width) {
  int span = track_right(width) - track_left();
  long long range = static_cast<long long>(state.maximum) - state.minimum;
  if (span <= 0 || range <= 0) return state.minimum;
  long long offset = std::clamp(x - track_left(), 0, span);
  return static_cast<int>(state.minimum + (offset * range + span / 2) / span);
}

// Stores the value before telling the parent, so a handler that asks trackbar_value gets the new
// one. A step that ends on the same value, such as an arrow key at a limit, neither repaints nor
// notifies.
void change(WindowId window, TrackbarState& state, long long value) {
  int clamped = static_cast<int>(std::clamp<long long>(value, state.minimum, state.maximum));
  if (clamped == state.value) return;
  state.value = clamped;
  invalidate(window);
  notify_parent(window, notify_changed);
}

void draw_trackbar(WindowId window, Surface& surface) {
  auto* state = state_of<TrackbarState>(window);
  Rect all{0, 0, surface.width, surface.height};
  fill_rect(surface, all, look::face);
  int middle = surface.height / 2;
  Rect channel{track_left() - 2, middle - channel_height / 2, track_right(surface.width) + 3,
               middle + channel_height / 2};
  fill_rect(surface, channel, look::field);
  look::sunken_edge(surface, channel);
  // Leaves 3 pixels above and below, within 6 to 21: a height of 30 gives 21, 20 gives 14, and 8
  // gives 6.
  int thumb_height = std::max(6, std::min(surface.height - 6, 21));
  int x = x_of(*state, surface.width);
  Rect thumb{x - thumb_width / 2, middle - thumb_height / 2, x - thumb_width / 2 + thumb_width,
             middle - thumb_height / 2 + thumb_height};
  fill_rect(surface, thumb, look::face);
  look::raised_edge(surface, thumb);
  if (state->focused) look::focus_rect(surface, all);
}

void step_by_key(WindowId window, TrackbarState& state, int key) {
  // A page is a fifth of the range, 20 for 0..100, but at least 1 so that the keys still move a
  // range such as 0..3.
  long long page = std::max<long long>(1, (static_cast<long long>(state.maximum) - state.minimum) / 5);
  switch (key) {
    // The 1LL widens the sum, so a step from the smallest or largest int reaches the clamp in
    // change() without overflowing.
    case key_left:
    case key_down: change(window, state, state.value - 1LL); break;
    case key_right:
    case key_up: change(window, state, state.value + 1LL); break;
    case key_page_down: change(window, state, state.value - page); break;
    case key_page_up: change(window, state, state.value + page); break;
    case key_home: change(window, state, state.minimum); break;
    case key_end: change(window, state, state.maximum); break;
  }
}

intptr_t trackbar_proc(WindowId window, Message& message) {
  auto* state = state_of<TrackbarState>(window);
  if (!state) return default_window_proc(window, message);
  switch (message.type) {
    case MessageType::button_down:
    case MessageType::button_double:
      if (message.button != 1) return 0;
      set_focus(window);
      state->dragging = true;
      change(window, *state, value_at(*state, message.x, client_size(window).width));
      return 0;
    case MessageType::mouse_move:
      // No bounds check is needed here: value_at clamps, so dragging past an end holds the limit.
      if (state->dragging) change(window, *state, value_at(*state, message.x, client_size(window).width));
      return 0;
    case MessageType::button_up:
      // Releasing another button leaves the drag running.
      if (message.button == 1) state->dragging = false;
      return 0;
    case MessageType::key_down:
      step_by_key(window, *state, message.key);
      return 0;
    default:
      break;
  }
  if (handle_common(window, message, draw_trackbar)) return 0;
  return default_window_proc(window, message);
}

}  // namespace

WindowId create_trackbar(WindowId parent, int id, Rect where, int minimum, int maximum, int value) {
  auto* state = new TrackbarState;
  state->tab_stop = true;
  // The limits may come in either order, but std::clamp needs them sorted: (100, 0, 150) becomes
  // 0..100 with value 100.
  state->minimum = std::min(minimum, maximum);
  state->maximum = std::max(minimum, maximum);
  state->value = std::clamp(value, state->minimum, state->maximum);
  return create_control(ensure_class("platform.control.trackbar", trackbar_proc), parent, id, where, "", state);
}

// The cast gives null for a control of another kind, which then reads as 0.
int trackbar_value(WindowId trackbar) {
  auto* state = dynamic_cast<TrackbarState*>(control_state(trackbar));
  return state ? state->value : 0;
}

// Unlike change(), this sends no notification, so a parent can set the value from its own
// notify_changed handler without calling itself again.
void set_trackbar_value(WindowId trackbar, int value) {
  auto* state = dynamic_cast<TrackbarState*>(control_state(trackbar));
  if (!state) return;
  int clamped = std::clamp(value, state->minimum, state->maximum);
  if (clamped == state->value) return;
  state->value = clamped;
  invalidate(trackbar);
}

}  // namespace platform
