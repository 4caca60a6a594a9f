// The pickers: one common start, loop and end, the one-click and the two-click state
// machines, and the rubber shapes drawn with the inverting shapes (drawing one twice
// restores the picture). The loop pumps the worker's messages, which run the mouse
// handling below from the image window procedure.
#include "framework/image/pickers.h"

#include <cmath>
#include <utility>

#include "framework/image/image_store.h"
#include "framework/image/image_window.h"
#include "framework/image/shapes.h"
#include "framework/runtime/main_window.h"
#include "framework/runtime/pumps.h"
#include "framework/runtime/run_state.h"
#include "framework/runtime/status_text.h"
#include "platform/message.h"
#include "platform/window.h"

// Lets the user choose points in an image by running a message loop inside the calling function.
// HandlePickerMouse, reached while that loop pumps messages, leaves clicks, moves and cancels in
// the variables below, and the loop clears each flag as it uses it. A Picking object brackets the
// run: its constructor selects the slot, blocks file drops and publishes the picking, and its
// destructor removes the rubber shape and undoes the rest on every way out. The state is global,
// so one picking at a time can run.
int pick_slot = -1;
// A flag with the place of the latest click; a second click before the loop looks overwrites the
// first.
int pick_clicked = 0, pick_click_x = 0, pick_click_y = 0;
// The position outlasts a picking, and the one-click pickers draw their first shape there before
// the mouse has moved again.
int pick_moved = 0, pick_move_x = 0, pick_move_y = 0;
int pick_cancel = 0;

namespace {

constexpr const char* kClickPoint = "Click a point";
constexpr const char* kClickFirst = "Click the first point";
constexpr const char* kClickSecond = "Click the second point";

// Saved when a picking starts and put back by EndPick, so the main window regains its own setting
// rather than a fixed one.
bool main_window_took_drops = false;

// Row, column and place depend on the mouse position alone; box, line and circle also need the
// first point.
enum class Shape { none, row, column, place, box, line, circle };

// Rounds to the nearest whole number: (2, 2) is 2.83 away and gives 3. The factors become double
// before multiplying, so large distances do not overflow int.
int rounded_distance(int dx, int dy) {
  return static_cast<int>(std::floor(std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy) + 0.5));
}

void set_image_drops(bool accept) {
  for (const ImageSlot& slot : kvr_images)
    if (slot.used != 0) platform::set_accepts_drops(slot.hwnd, accept);
}

// How a turn of the loop ended the picking.
enum class Turn { go_on, stopped, window_gone };

// One picking from the common start to EndPick; the rubber shape's place: (x1, y1) the
// first point, (x2, y2) the mouse.
class Picking {
 public:
  // The slot must be in use, as its window is remembered here to notice later that the image was
  // replaced.
  Picking(unsigned slot, const char* status, Shape shape, int w = 0, int h = 0)
      : slot_(slot), window_(kvr_images[slot].hwnd), shape_(shape), w_(w), h_(h) {
    KVR_SetStatusText(status);
    main_window_took_drops = platform::accepts_drops(kvr_main_window);
    platform::set_accepts_drops(kvr_main_window, false);
    set_image_drops(false);
    // The inverting shapes draw on the current image, so this slot has to be selected before one
    // is shown.
    KVR_Select(slot);
    // A cancel that came in the same turn as the last picking's click must not end this one.
    pick_clicked = 0;
    pick_cancel = 0;
    // A stop left over from earlier would end this picking on its first turn. During exit it is
    // kept, so the loop still ends.
    if (kvr_exit.load(std::memory_order_acquire) == 0) kvr_stop.store(0, std::memory_order_release);
    pick_slot = static_cast<int>(slot);
    // Set last, because the mouse handler takes this flag as the sign that the slot and the
    // cleared flags are ready.
    pick_active.store(1, std::memory_order_release);
  }
  // The shape is removed first, while the picking still counts as active.
  ~Picking() {
    hide();
    EndPick();
  }
  // A copy would invert the shape and end the picking a second time.
  Picking(const Picking&) = delete;
  Picking& operator=(const Picking&) = delete;

  Turn turn() {
    platform::wait_message(1);
    KVR_DoEvents();
    // Pumping messages can free or re-create the image. Comparing the window also catches a slot
    // that is in use again with another one. This test precedes the stop test because hide() draws
    // into the image.
    if (!SlotInUse(slot_) || kvr_images[slot_].hwnd != window_) {
      shown_ = false;  // its pixels went with the image
      return Turn::window_gone;
    }
    if (kvr_stop.load(std::memory_order_acquire) != 0 || kvr_exit.load(std::memory_order_acquire) != 0) {
      hide();
      return Turn::stopped;
    }
    return Turn::go_on;
  }

  // Call this only while the shape is hidden: the stored points are overwritten first, and the old
  // ones would be needed to erase a visible shape.
  void show_at(int x1, int y1, int x2, int y2) {
    x1_ = x1, y1_ = y1, x2_ = x2, y2_ = y2;
    if (!shown_) invert();
    shown_ = true;
    invalidate();
  }
  // The first inversion erases at the old place and must come before the new mouse position is
  // stored.
  void follow(int x2, int y2) {
    if (!shown_) return;
    invert();
    x2_ = x2, y2_ = y2;
    invert();
    invalidate();
  }
  void hide() {
    if (!shown_) return;
    invert();
    shown_ = false;
    invalidate();
  }
  void invalidate() const { platform::invalidate(window_); }

 private:
  // Draws from the stored points alone, so an unchanged state gives the same pixels again. The
  // line shapes also move the last point.
  void invert() const {
    const ImageSlot& image = kvr_images[slot_];
    switch (shape_) {
      case Shape::none:
        break;
      case Shape::row:
        KVR_LineXor(0, y2_, image.width - 1, y2_);
        break;
      case Shape::column:
        KVR_LineXor(x2_, 0, x2_, image.height - 1);
        break;
      case Shape::place: {
        // Centred on the mouse with both edges included: width 10 at x = 50 covers 45 to 54.
        const int left = x2_ - w_ / 2, top = y2_ - h_ / 2;
        const int right = left + w_ - 1, bottom = top + h_ - 1;
        KVR_BoxXor(left, top, right, bottom);
        // The diagonals start one pixel inside the frame so that they do not invert its corners
        // back. Sizes up to 8 get the frame alone.
        if (w_ > 8 && h_ > 8) {
          KVR_LineXor(left + 1, top + 1, right - 1, bottom - 1);
          KVR_LineXor(right - 1, top + 1, left + 1, bottom - 1);
        }
        break;
      }
      case Shape::box:
        KVR_BoxXor(x1_, y1_, x2_, y2_);
        break;
      case Shape::line:
        KVR_LineXor(x1_, y1_, x2_, y2_);
        break;
      case Shape::circle:
        // The same rounding as in PickCircle, so the circle on screen has the radius that is
        // returned.
        KVR_CircleXor(x1_, y1_, rounded_distance(x2_ - x1_, y2_ - y1_));
        break;
    }
  }

  unsigned slot_;
  platform::WindowId window_;
  Shape shape_;
  int w_, h_;
  int x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
  bool shown_ = false;
  // Members are destroyed after the destructor's body, so this scope lasts until EndPick has
  // finished.
  WorkerBusyScope busy_;
};

// Gives 0 for a click or a stop, 1 for a cancel or a lost window, 2 for a free slot. A stop before
// the click leaves the point at (0, 0), so 0 alone does not prove that a point was chosen.
int pick_one(unsigned slot, Shape shape, int w, int h, int* x, int* y) {
  if (!SlotInUse(slot)) return 2;
  *x = *y = 0;
  Picking picking(slot, kClickPoint, shape, w, h);
  if (shape != Shape::none) picking.show_at(0, 0, pick_move_x, pick_move_y);
  picking.invalidate();
  bool picked = false;
  for (;;) {
    const Turn turn = picking.turn();
    if (turn == Turn::window_gone) return 1;
    // After a click the loop takes one more turn before returning; if the window goes during it,
    // the result is 1 after all.
    if (turn == Turn::stopped || picked) return 0;
    if (pick_moved) {
      pick_moved = 0;
      picking.follow(pick_move_x, pick_move_y);
    }
    if (pick_clicked) {
      pick_clicked = 0;
      picking.hide();
      *x = pick_click_x;
      *y = pick_click_y;
      // A click wins over a cancel from the same turn, which the next picking's constructor then
      // clears.
      picked = true;
    } else if (pick_cancel) {
      pick_cancel = 0;
      picking.hide();
      return 1;
    }
  }
}

// The first point, then the second; the rubber shape runs from the first to the mouse.
int pick_two(unsigned slot, Shape shape, int* x1, int* y1, int* x2, int* y2) {
  if (!SlotInUse(slot)) return 2;
  *x1 = *y1 = *x2 = *y2 = 0;
  Picking picking(slot, kClickFirst, shape);
  picking.invalidate();
  // 0 waits for the first point, 1 for the second, and 2 has both and takes a last turn.
  int state = 0;
  for (;;) {
    const Turn turn = picking.turn();
    if (turn == Turn::window_gone) return 1;
    if (turn == Turn::stopped || state == 2) return 0;
    // Moves before the first click leave the flag set, so the shape catches up with the mouse on
    // the turn after that click.
    if (state == 1 && pick_moved) {
      pick_moved = 0;
      picking.follow(pick_move_x, pick_move_y);
    }
    if (pick_clicked) {
      pick_clicked = 0;
      if (state == 0) {
        *x1 = *x2 = pick_click_x;
        *y1 = *y2 = pick_click_y;
        // The shape starts with both points equal. A stop from here on returns 0 with the second
        // point equal to the first.
        picking.show_at(*x1, *y1, *x1, *y1);
        KVR_SetStatusText(kClickSecond);
        state = 1;
      } else {
        picking.hide();
        *x2 = pick_click_x;
        *y2 = pick_click_y;
        state = 2;
      }
    }
    // Cancelling the second point goes back to choosing the first; only a cancel in state 0 ends
    // the picking. Once both points are chosen, a cancel is ignored.
    if (pick_cancel && state != 2) {
      pick_cancel = 0;
      if (state == 0) return 1;
      picking.hide();
      KVR_SetStatusText(kClickFirst);
      state = 0;
    }
  }
}

}  // namespace

int PickPoint(unsigned slot, int* x, int* y) { return pick_one(slot, Shape::none, 0, 0, x, y); }
int PickRow(unsigned slot, int* x, int* y) { return pick_one(slot, Shape::row, 0, 0, x, y); }
int PickColumn(unsigned slot, int* x, int* y) { return pick_one(slot, Shape::column, 0, 0, x, y); }
int PickPlace(unsigned slot, int w, int h, int* x, int* y) { return pick_one(slot, Shape::place, w, h, x, y); }

int PickBox(unsigned slot, int* x1, int* y1, int* x2, int* y2) {
  const int result = pick_two(slot, Shape::box, x1, y1, x2, y2);
  // Clicks at (50,10) and (20,40) come back as (20,10)-(50,40), whichever corner was clicked
  // first.
  if (*x1 > *x2) std::swap(*x1, *x2);
  if (*y1 > *y2) std::swap(*y1, *y2);
  return result;
}

int PickLine(unsigned slot, int* x1, int* y1, int* x2, int* y2) { return pick_two(slot, Shape::line, x1, y1, x2, y2); }

int PickCircle(unsigned slot, int* x, int* y, int* r) {
  int x2 = 0, y2 = 0;
  // The first click is the centre and the second a point on the rim: (10,10) and (13,14) give
  // radius 5.
  const int result = pick_two(slot, Shape::circle, x, y, &x2, &y2);
  *r = rounded_distance(x2 - *x, y2 - *y);
  return result;
}

void EndPick() {
  ShowColourDepth();
  pick_active.store(0, std::memory_order_release);
  pick_slot = -1;
  platform::set_accepts_drops(kvr_main_window, main_window_took_drops);
  // Unlike the main window, image windows have no saved setting and simply accept drops again.
  set_image_drops(true);
}

// Returning true keeps the message from further handling. Outside a picking, and for other kinds
// of message, the result is false.
bool HandlePickerMouse(platform::WindowId window, const platform::Message& message) {
  using platform::MessageType;
  if (pick_active.load(std::memory_order_acquire) == 0) return false;
  if (message.type != MessageType::button_down && message.type != MessageType::mouse_move) return false;
  const int slot = FindSlotByWindow(window);
  if (slot < 0 || slot != pick_slot) return true;  // other image windows ignore the mouse meanwhile
  const int zoom = kvr_images[slot].zoom;
  // Converts window pixels to image pixels: at zoom 200, x = 301 becomes 150. Multiplying before
  // dividing keeps the precision, and the zoom must not be 0.
  const int x = message.x * 100 / zoom, y = message.y * 100 / zoom;
  if (message.type == MessageType::mouse_move) {
    pick_moved = 1;
    pick_move_x = x;
    pick_move_y = y;
  } else if (message.button == 1) {
    pick_clicked = 1;
    pick_click_x = x;
    pick_click_y = y;
  } else {
    pick_cancel = 1;
  }
  return true;
}
