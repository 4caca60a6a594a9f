// Pop-up menus: each level is an override-redirect window drawn in software; a pointer
// and keyboard grab on the first level brings every click and key to the tracking loop,
// which runs inside run_nested_loop so the thread's other windows keep working
// (menu_look.h, control_look.h, x11_native.h).
#include <X11/Xlib.h>

#include <algorithm>
#include <memory>

#include "blit.h"
#include "clock.h"
#include "platform/x11/control_base.h"
#include "keys.h"
#include "platform/x11/menu_look.h"
#include "metrics.h"
#include "platform/x11/x11_native.h"

namespace platform {
namespace {

// Shows a menu at a screen point, tracks pointer and keyboard until something is chosen or the
// menu is dismissed, and returns the chosen command or 0. track_popup_menu creates a Tracker,
// whose open shows the first level and takes the grab, and whose run feeds input through intercept
// to pointer and key. These move the highlight, open or close sub-menu levels, or set done_, which
// ends the loop. Levels form a stack in levels_: the keyboard acts on the deepest, the pointer on
// whichever level it is over.
constexpr int border = 3;            // raised edge and a pixel of face
constexpr int check_column = 20;     // left of the text: check marks
constexpr int arrow_column = 20;     // right of the text: sub-menu arrows
constexpr int accelerator_gap = 24;  // least space between a text and its accelerator
constexpr int separator_height = 8;
constexpr int minimum_width = 80;
constexpr const char* level_class = "platform.popup_menu";

int text_item_height() { return look::line_height() + 6; }

// Held by unique_ptr, so its address stays put while the stack grows: the window's user data
// points here, and open_submenu keeps a reference to the parent across a push.
struct Level {
  MenuId menu = nullptr;
  WindowId window = nullptr;
  Rect screen;            // where the level's window is
  std::vector<int> tops;  // item i spans tops[i] .. tops[i + 1] in client rows
  int hot = -1;           // highlighted item
  int opened = -1;        // item whose sub-menu is the next level
  look::Canvas canvas;
};

// Fills tops and returns the client size. tops gets one entry per item plus a closing one, so the
// last item has a lower bound too. With a line height of 16, a text item, a separator and a text
// item give tops 3, 25, 33, 55 and a height of 58. The accelerator column takes up width only when
// some item needs it.
Size layout(Level& level) {
  int count = menu_item_count(level.menu);
  int y = border;
  int widest_text = 0, widest_accelerator = 0;
  level.tops.clear();
  for (int i = 0; i < count; ++i) {
    level.tops.push_back(y);
    const MenuItem* item = menu_item(level.menu, i);
    if (item->kind == MenuItem::Kind::separator) {
      y += separator_height;
      continue;
    }
    y += text_item_height();
    ItemLabel label = item_label(*item);
    widest_text = std::max(widest_text, look::mnemonic_width(label.text));
    widest_accelerator = std::max(widest_accelerator, look::label_width(label.accelerator));
  }
  level.tops.push_back(y);
  int width = check_column + widest_text + arrow_column + 2 * border;
  if (widest_accelerator) width += accelerator_gap + widest_accelerator;
  return {std::max(width, minimum_width), y + border};
}

void draw_level(const Level& level, Surface& surface) {
  Rect all{0, 0, surface.width, surface.height};
  fill_rect(surface, all, look::face);
  look::raised_edge(surface, all);
  // If the menu gained or lost items after layout, only rows that have both an item and a pair of
  // tops are drawn.
  int count = std::min(menu_item_count(level.menu), static_cast<int>(level.tops.size()) - 1);
  for (int i = 0; i < count; ++i) {
    const MenuItem* item = menu_item(level.menu, i);
    Rect row{border, level.tops[i], surface.width - border, level.tops[i + 1]};
    if (item->kind == MenuItem::Kind::separator) {
      // A two-pixel groove at mid-row: for a row from 25 to 33 the dark line is at 28 and the
      // light one at 29.
      int y = (row.top + row.bottom) / 2 - 1;
      fill_rect(surface, {row.left + 1, y, row.right - 1, y + 1}, look::shadow);
      fill_rect(surface, {row.left + 1, y + 1, row.right - 1, y + 2}, look::light);
      continue;
    }
    bool hot = i == level.hot;
    bool greyed = is_greyed(*item);
    uint32_t colour = hot ? look::selection_text : look::text_colour;
    if (hot) fill_rect(surface, row, look::selection);
    int middle = (row.top + row.bottom) / 2;
    int y = middle - look::line_height() / 2;
    if (item->state & menu_checked) {
      // The light copy, one pixel lower right, goes first so that the dark one stays whole;
      // together they look engraved.
      if (greyed) look::check_mark(surface, row.left + 7, middle - 2, look::light);
      look::check_mark(surface, row.left + 6, middle - 3, greyed ? look::shadow : colour);
    }
    ItemLabel label = item_label(*item);
    look::draw_mnemonic(surface, row.left + check_column, y, label.text, colour, row, greyed);
    if (!label.accelerator.empty()) {
      int x = row.right - arrow_column - look::label_width(label.accelerator);
      look::draw_label(surface, x, y, label.accelerator, colour, row, greyed);
    }
    if (item->kind == MenuItem::Kind::submenu) {
      if (greyed) look::arrow_right(surface, row.right - 11, middle - 2, look::light);
      look::arrow_right(surface, row.right - 12, middle - 3, greyed ? look::shadow : colour);
    }
  }
}

intptr_t level_proc(WindowId window, Message& message) {
  auto* level = static_cast<Level*>(user_data(window));
  if (message.type == MessageType::paint && level) {
    if (Surface* surface = level->canvas.begin(window)) {
      draw_level(*level, *surface);
      level->canvas.present(window);
    }
    return 0;
  }
  if (message.type == MessageType::destroy && level) {
    level->canvas.release();
    return 0;
  }
  return default_window_proc(window, message);
}

bool is_selectable(const MenuItem* item) { return item && (is_choosable(*item) || is_openable(*item)); }

bool is_pointer_message(MessageType type) {
  return type == MessageType::button_down || type == MessageType::button_double ||
         type == MessageType::button_up || type == MessageType::mouse_move;
}

bool is_keyboard_message(MessageType type) {
  return type == MessageType::key_down || type == MessageType::key_up || type == MessageType::character;
}

// One run of track_popup_menu: the open levels (the first is the menu itself, each next
// one a sub-menu of the one before) and the grab.
class Tracker {
 public:
  explicit Tracker(WindowId owner) : owner_(owner) {}
  ~Tracker() {
    release_grab();
    close_after(-1);
  }

  bool open(MenuId menu, int x, int y) {
    auto level = std::make_unique<Level>();
    level->menu = menu;
    Size size = layout(*level);
    const Metrics& m = metrics();
    // On a 1920-pixel screen, a 200-pixel menu asked for at 1800 would end at 2000, so it moves to
    // 1600. A result below 0 is put right by the clamp in show.
    if (x + size.width > m.screen_width) x -= size.width;  // flip to the left of the point
    if (y + size.height > m.screen_height) y -= size.height;  // and above it
    if (!show(std::move(level), x, y, size)) return false;
    grab();
    return true;
  }

  int run() {
    // Besides done_, the loop ends when a given owner is destroyed, as nobody would be left to
    // receive the command. A null owner skips that test.
    run_nested_loop([this] { return done_ || (owner_ && !is_window(owner_)); },
                    [this](Message& message) { return intercept(message); });
    return chosen_;
  }

 private:
  bool show(std::unique_ptr<Level> level, int x, int y, Size size) {
    const Metrics& m = metrics();
    // The inner max keeps the upper bound from falling below 0, which std::clamp doesn't allow; a
    // menu larger than the screen then starts at 0.
    x = std::clamp(x, 0, std::max(0, m.screen_width - size.width));
    y = std::clamp(y, 0, std::max(0, m.screen_height - size.height));
    level->screen = {x, y, x + size.width, y + size.height};
    CreateParams params;
    params.class_name = ensure_class(level_class, level_proc);
    params.x = x;
    params.y = y;
    params.client_width = size.width;
    params.client_height = size.height;
    params.style = {.visible = true, .caption = false, .close_box = false, .popup = true};
    params.user_data = level.get();
    level->window = create_window(params);
    if (!level->window) return false;
    levels_.push_back(std::move(level));
    return true;
  }

  // Grabs bring clicks outside the menu and all keys here. Without them (another client
  // holds a grab) the menu still works with the thread's own windows.
  void grab() {
    Display* d = native::thread_display();
    ::Window xid = native::top_xid(levels_.front()->window);
    // XGrabPointer fails while another client holds the pointer or the window isn't yet viewable,
    // hence up to 20 tries 5 ms apart. The keyboard gets a single try afterwards.
    for (int attempt = 0; attempt < 20 && !grabbed_pointer_; ++attempt) {
      grabbed_pointer_ = XGrabPointer(d, xid, False, ButtonPressMask | ButtonReleaseMask | PointerMotionMask,
                                      GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
      if (!grabbed_pointer_) sleep_ms(5);
    }
    grabbed_keyboard_ = XGrabKeyboard(d, xid, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
  }

  void release_grab() {
    Display* d = native::thread_display();
    if (grabbed_pointer_) XUngrabPointer(d, CurrentTime);
    if (grabbed_keyboard_) XUngrabKeyboard(d, CurrentTime);
    // Xlib buffers requests, so without the flush the server could keep the grab until some later
    // call sends them.
    if (grabbed_pointer_ || grabbed_keyboard_) XFlush(d);
    grabbed_pointer_ = grabbed_keyboard_ = false;
  }

  Level* level_of(WindowId window) {
    for (auto& level : levels_)
      if (level->window == window) return level.get();
    return nullptr;
  }

  // True when the message belonged to the menu and has been handled.
  bool intercept(Message& message) {
    if (is_pointer_message(message.type)) {
      Point at{message.x, message.y};
      // With owner_events False the grab reports positions relative to the first level's window,
      // even over a sub-menu or outside the menu. Screen coordinates let hit compare the point
      // with every level.
      if (Level* level = level_of(message.window)) {
        at.x += level->screen.left;
        at.y += level->screen.top;
      } else {
        Rect client = client_rect_on_screen(message.window);
        at.x += client.left;
        at.y += client.top;
      }
      pointer(message.type, at);
      return true;
    }
    if (message.type == MessageType::wheel) return true;
    if (is_keyboard_message(message.type)) {
      if (message.type == MessageType::key_down) key(message.key, message.modifiers);
      return true;
    }
    return false;
  }

  // The deepest level and item under a screen point; item -1 on an edge.
  std::pair<int, int> hit(Point p) const {
    // Deepest first, because a sub-menu overlaps its parent by the border width and must win
    // there.
    for (int l = static_cast<int>(levels_.size()) - 1; l >= 0; --l) {
      const Level& level = *levels_[l];
      if (!level.screen.contains(p.x, p.y)) continue;
      int x = p.x - level.screen.left, y = p.y - level.screen.top;
      if (x < border || x >= level.screen.width() - border) return {l, -1};
      for (size_t i = 0; i + 1 < level.tops.size(); ++i)
        if (y >= level.tops[i] && y < level.tops[i + 1]) return {l, static_cast<int>(i)};
      return {l, -1};
    }
    return {-1, -1};
  }

  void pointer(MessageType type, Point p) {
    auto [l, i] = hit(p);
    if (type == MessageType::button_down || type == MessageType::button_double) {
      if (l < 0) done_ = true;  // a click outside closes the menu
      else point_at(l, i);
      return;
    }
    if (type == MessageType::mouse_move) {
      if (l >= 0) point_at(l, i);
      else leave();
      return;
    }
    // Either button chooses on release, so a press can open the menu and a drag choose.
    if (l >= 0 && i >= 0) {
      const MenuItem* item = menu_item(levels_[l]->menu, i);
      if (item && is_choosable(*item)) choose(item->command);
    }
  }

  void point_at(int l, int i) {
    Level& level = *levels_[l];
    const MenuItem* item = i >= 0 ? menu_item(level.menu, i) : nullptr;
    if (!is_selectable(item)) {
      // Between items the open sub-menu stays; elsewhere nothing is highlighted.
      set_hot(l, level.opened);
      return;
    }
    // close_after resets opened to -1, so the test below is true for a newly entered sub-menu item
    // and false while the pointer moves within one already open, which therefore isn't reopened on
    // each motion.
    if (level.opened != i) close_after(l);
    set_hot(l, i);
    if (is_openable(*item) && level.opened != i) open_submenu(l, i, false);
  }

  void leave() {
    // The levels before it keep their highlight, so the path to the open sub-menu stays visible
    // while the pointer is outside.
    Level& deepest = *levels_.back();
    if (deepest.opened < 0) set_hot(static_cast<int>(levels_.size()) - 1, -1);
  }

  void key(int key, unsigned modifiers) {
    int d = static_cast<int>(levels_.size()) - 1;
    Level& deepest = *levels_.back();
    switch (key) {
      case key_up: step(d, -1); return;
      case key_down: step(d, +1); return;
      case key_right:
        if (deepest.hot >= 0 && is_openable(*menu_item(deepest.menu, deepest.hot)))
          open_submenu(d, deepest.hot, true);
        return;
      case key_left:
        if (d > 0) close_after(d - 1);
        return;
      case key_enter:
        activate(d, deepest.hot);
        return;
      case key_escape:
        if (d > 0) close_after(d - 1);
        else done_ = true;
        return;
      case key_alt:
      case key_f1 + 9:  // F10 leaves menus
        done_ = true;
        return;
      default:
        break;
    }
    // Ctrl and Alt combinations are swallowed rather than taken as mnemonics. When several
    // selectable items share a mnemonic, the first one is activated.
    if (modifiers & (mod_ctrl | mod_alt)) return;
    int count = menu_item_count(deepest.menu);
    for (int i = 0; i < count; ++i) {
      const MenuItem* item = menu_item(deepest.menu, i);
      if (is_selectable(item) && static_cast<int>(look::mnemonic_key(item_label(*item).text)) == key) {
        activate(d, i);
        return;
      }
    }
  }

  void activate(int l, int i) {
    const MenuItem* item = i >= 0 ? menu_item(levels_[l]->menu, i) : nullptr;
    if (!item) return;
    if (is_choosable(*item)) choose(item->command);
    else if (is_openable(*item)) open_submenu(l, i, true);
  }

  void step(int l, int direction) {
    Level& level = *levels_[l];
    int count = menu_item_count(level.menu);
    // With nothing highlighted the search starts just outside the list: for 4 items, down starts
    // at -1 and tries 0, up starts at 4 and tries 3.
    int from = level.hot >= 0 ? level.hot : (direction > 0 ? -1 : count);
    for (int k = 1; k <= count; ++k) {
      // The second modulo handles C++'s negative remainders: up from item 0 of 4 gives -1, then 3.
      // k runs to count, so a lone selectable item is found again, and a menu with none is left
      // unchanged.
      int i = ((from + direction * k) % count + count) % count;
      if (is_selectable(menu_item(level.menu, i))) {
        if (level.opened >= 0 && level.opened != i) close_after(l);
        set_hot(l, i);
        return;
      }
    }
  }

  void set_hot(int l, int i) {
    Level& level = *levels_[l];
    // Pointer motion within an item calls this over and over; without the early return each event
    // would repaint the level.
    if (level.hot == i) return;
    level.hot = i;
    invalidate(level.window);
  }

  void open_submenu(int l, int i, bool select_first) {
    close_after(l);
    Level& parent = *levels_[l];
    auto level = std::make_unique<Level>();
    level->menu = menu_item(parent.menu, i)->submenu;
    Size size = layout(*level);
    int x = parent.screen.right - border;
    // Lines the first sub-menu row up with the parent item: a parent top of 100 and tops[i] of 25
    // give y 122, and the first row starts 3 lower, at 125.
    int y = parent.screen.top + parent.tops[i] - border;
    if (x + size.width > metrics().screen_width) x = parent.screen.left - size.width + border;
    if (!show(std::move(level), x, y, size)) return;
    parent.opened = i;
    set_hot(l, i);
    if (select_first) step(l + 1, +1);
  }

  // Closes every level after level l (all of them for -1).
  void close_after(int l) {
    while (static_cast<int>(levels_.size()) > l + 1) {
      // Taken off the stack first so that hit and level_of can't find a level being destroyed, yet
      // kept alive by last because level_proc reaches it through the window's user data.
      std::unique_ptr<Level> last = std::move(levels_.back());
      levels_.pop_back();
      destroy_window(last->window);
    }
    if (l >= 0) levels_[l]->opened = -1;
  }

  void choose(int command) {
    // 0 stands for nothing chosen, so an item whose command is 0 closes the menu without a command
    // being posted.
    chosen_ = command;
    done_ = true;
  }

  WindowId owner_;
  std::vector<std::unique_ptr<Level>> levels_;
  bool grabbed_pointer_ = false;
  bool grabbed_keyboard_ = false;
  bool done_ = false;
  int chosen_ = 0;
};

}  // namespace

int track_popup_menu(MenuId menu, int screen_x, int screen_y, WindowId owner) {
  if (!menu || menu_item_count(menu) == 0) return 0;
  int chosen = 0;
  {
    // The inner scope destroys the tracker, and with it the grab and the menu windows, before the
    // command is posted, so whatever handles the command no longer competes with the menu for
    // input.
    Tracker tracker(owner);
    if (!tracker.open(menu, screen_x, screen_y)) return 0;
    chosen = tracker.run();
  }
  if (chosen && owner) {
    Message command;
    command.type = MessageType::command;
    command.command = chosen;
    post_message(owner, command);
  }
  return chosen;
}

}  // namespace platform
