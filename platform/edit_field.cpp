// Single-line edit field: caret, selection by mouse and Shift+keys, word moves, horizontal
// scrolling, clipboard keys and a context menu, typed text from the character messages
// the core makes with XIM. The text is the window title (control_base.h, clipboard.h).
#include <algorithm>

#include "blit.h"
#include "clipboard.h"
#include "platform/x11/control_base.h"
#include "controls.h"
#include "font.h"
#include "keys.h"
#include "menu.h"
#include "utf8.h"

namespace platform {
namespace {

// Keeps a UTF-16 working copy of the window title in an EditState and turns messages into changes
// of its text, caret and anchor. edit_proc first takes over a title the program has changed, then
// hands keys to edit_key, characters to typed and menu commands to run_command. Text edits end in
// changed, which writes the title, scrolls, redraws and tells the parent; plain caret moves end in
// moved, which scrolls and redraws. caret and anchor must stay between 0 and the text's size,
// because scrolling and drawing use them as indexes into the caret_offsets table.
constexpr int edge_width = 2;
constexpr int margin = 1;  // between the edge and the text

// Commands of the context menu, posted back to the field itself.
enum EditCommand : int { edit_cut = 0x7001, edit_copy, edit_paste, edit_delete, edit_select_all };

bool is_high_surrogate(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

struct EditState : ControlState {
  std::u16string text;  // mirrors the window title
  // Counted in UTF-16 units, like anchor: 0 is before the first unit, text.size() after the last.
  size_t caret = 0;
  size_t anchor = 0;    // the other end of the selection
  int scroll = 0;       // pixels of text hidden left of the field
  bool dragging = false;
  // Zero when no half is waiting; typed consumes it and a focus change drops it.
  char16_t pending_high = 0;  // first half of a surrogate pair being typed

  void focus_by_tab(WindowId self) override;
  bool has_selection() const { return caret != anchor; }
  size_t selection_start() const { return std::min(caret, anchor); }
  size_t selection_end() const { return std::max(caret, anchor); }
};

// x of each caret position from the text's start; the low half of a surrogate pair shares
// the position of its high half.
std::vector<int> caret_offsets(const std::u16string& text) {
  // One entry more than there are units, for the caret after the last one. With advances 6, 12 and
  // 6, a letter, a surrogate pair and a letter give 0, 6, 6, 18, 24.
  std::vector<int> offsets(text.size() + 1, 0);
  int x = 0;
  for (size_t i = 0; i < text.size();) {
    size_t start = i;
    char32_t c = next_character(text, i);
    for (size_t j = start; j < i; ++j) offsets[j] = x;
    x += char_advance(ui_font(), c);
  }
  offsets[text.size()] = x;
  return offsets;
}

// Steps back one character, over both halves of a surrogate pair: with a letter and a pair, 3 goes
// to 1. An unpaired half counts as a character of its own.
size_t previous_position(const std::u16string& text, size_t pos) {
  if (pos == 0) return 0;
  --pos;
  if (pos > 0 && is_low_surrogate(text[pos]) && is_high_surrogate(text[pos - 1])) --pos;
  return pos;
}

// The mirror of previous_position. At the end it returns the end again, so a loop that walks with
// it needs its own stop.
size_t next_position(const std::u16string& text, size_t pos) {
  if (pos >= text.size()) return text.size();
  ++pos;
  if (pos < text.size() && is_low_surrogate(text[pos]) && is_high_surrogate(text[pos - 1])) ++pos;
  return pos;
}

// Blanks alone separate words, so punctuation belongs to the word beside it: "a,b" is one word.
bool is_word_unit(char16_t u) { return u != u' ' && u != u'\t'; }

// Skips blanks first, then the word before them, and lands on a word's start: in "one two", 7 goes
// to 4 and 4 goes to 0.
size_t word_left(const std::u16string& text, size_t pos) {
  while (pos > 0 && !is_word_unit(text[pos - 1])) --pos;
  while (pos > 0 && is_word_unit(text[pos - 1])) --pos;
  return pos;
}

// Skips the rest of the word, then the blanks after it, so it also lands on a word's start: in
// "one two", 0 goes to 4.
size_t word_right(const std::u16string& text, size_t pos) {
  while (pos < text.size() && is_word_unit(text[pos])) ++pos;
  while (pos < text.size() && !is_word_unit(text[pos])) ++pos;
  return pos;
}

// The right side gives up edge and margin as the left does: a field of 100 by 20 has the area 3,
// 2, 97, 18, which is 94 wide.
Rect text_area(Size size) {
  return {edge_width + margin, edge_width, size.width - edge_width - margin, size.height - edge_width};
}

// Takes a text the program set since the field last looked, as a fresh start.
void sync_from_title(WindowId window, EditState& state) {
  std::u16string current = title_utf16(window);
  // The field's own edits are written to the title by changed, so they compare equal here and keep
  // their caret and selection.
  if (current == state.text) return;
  state.text = std::move(current);
  // The old positions may lie past the end of the new text, so they cannot be kept.
  state.caret = state.anchor = 0;
  state.scroll = 0;
}

// Tab selects the whole text, the program's latest one.
void EditState::focus_by_tab(WindowId self) {
  sync_from_title(self, *this);
  anchor = 0;
  // The caret is the right end of the selection. The scroll is brought up to date by the next
  // paint.
  caret = text.size();
}

// Scrolls no further than needed plus a quarter of the visible width, so that the next few moves
// the same way need no scrolling. With 100 pixels visible and scroll 60, a caret at 40 gives
// scroll 15.
void keep_caret_visible(WindowId window, EditState& state) {
  Rect area = text_area(client_size(window));
  // At least 1, so a field narrower than its edges still has a usable width.
  int visible = std::max(1, area.width());
  std::vector<int> offsets = caret_offsets(state.text);
  int x = offsets[state.caret];
  if (x < state.scroll) state.scroll = std::max(0, x - visible / 4);
  // With 100 visible and scroll 0, a caret at 150 asks for 150 - 100 + 1 + 25 = 76. If the text
  // ends at 150 the clamp below makes that 51, which puts the caret in the last visible column,
  // 99.
  if (x > state.scroll + visible - 1) state.scroll = x - visible + 1 + visible / 4;
  // Never leave empty space right of the text while there is hidden text on the left.
  state.scroll = std::clamp(state.scroll, 0, std::max(0, offsets.back() + 1 - visible));
}

void moved(WindowId window, EditState& state) {
  keep_caret_visible(window, state);
  invalidate(window);
}

// To be called after every edit of state.text. The parent is told last, when title, caret and
// scroll already agree, so a handler that reads the title finds the new text.
void changed(WindowId window, EditState& state) {
  set_title(window, utf16_to_utf8(state.text));
  moved(window, state);
  notify_parent(window, notify_changed);
}

// With extend the anchor stays put and the selection grows or shrinks; without it the anchor
// follows and the selection is gone.
void move_caret(WindowId window, EditState& state, size_t pos, bool extend) {
  state.caret = pos;
  if (!extend) state.anchor = pos;
  moved(window, state);
}

// Inserts at the caret when nothing is selected. In "hello" with 1 to 4 selected, "X" gives "hXo"
// and caret 2. It touches the state alone, so the caller must call changed afterwards.
void replace_selection(EditState& state, std::u16string_view with) {
  size_t start = state.selection_start();
  state.text.replace(start, state.selection_end() - start, with);
  state.caret = state.anchor = start + with.size();
}

void copy_selection(const EditState& state) {
  // Copying nothing leaves the clipboard's content as it was.
  if (!state.has_selection()) return;
  size_t start = state.selection_start();
  clipboard_put_text(utf16_to_utf8(std::u16string_view(state.text).substr(start, state.selection_end() - start)));
}

void delete_selection(WindowId window, EditState& state) {
  if (!state.has_selection()) return;
  replace_selection(state, u"");
  changed(window, state);
}

// A single line takes the clipboard's text up to its first line break.
void paste(WindowId window, EditState& state) {
  std::optional<std::string> pasted = clipboard_take_text();
  if (!pasted) return;
  std::u16string line = utf8_to_utf16(*pasted);
  // Without a line break the search gives npos, and substr then keeps the whole text.
  line = line.substr(0, line.find_first_of(u"\r\n"));
  std::replace(line.begin(), line.end(), u'\t', u' ');
  replace_selection(state, line);
  changed(window, state);
}

// Shared by the keyboard shortcuts and the context menu, so both act alike. Cut must copy before
// it deletes, since deleting collapses the selection.
void run_command(WindowId window, EditState& state, int command) {
  switch (command) {
    case edit_cut:
      copy_selection(state);
      delete_selection(window, state);
      break;
    case edit_copy:
      copy_selection(state);
      break;
    case edit_paste:
      paste(window, state);
      break;
    case edit_delete:
      delete_selection(window, state);
      break;
    case edit_select_all:
      state.anchor = 0;
      // Extending from anchor 0 to the end selects everything and leaves the caret at the end.
      move_caret(window, state, state.text.size(), true);
      break;
  }
}

// A selection is removed as a whole in either direction. Otherwise one character goes, a surrogate
// pair counting as one: Backspace at 3 after a letter and a pair erases units 1 and 2.
void erase_one(WindowId window, EditState& state, bool backwards) {
  if (state.has_selection()) {
    delete_selection(window, state);
    return;
  }
  size_t from = backwards ? previous_position(state.text, state.caret) : state.caret;
  size_t to = backwards ? state.caret : next_position(state.text, state.caret);
  // At the start or end of the text there is nothing to erase, so the parent gets no change
  // notice.
  if (from == to) return;
  state.text.erase(from, to - from);
  state.caret = state.anchor = from;
  changed(window, state);
}

void edit_key(WindowId window, EditState& state, int key, unsigned modifiers) {
  bool shift = modifiers & mod_shift;
  bool ctrl = modifiers & mod_ctrl;
  // Alt combinations are left alone here, which includes AltGr; the characters they make arrive at
  // typed.
  if (modifiers & mod_alt) return;
  const std::u16string& text = state.text;
  switch (key) {
    case key_left: {
      // Without Ctrl or Shift a selection collapses to its left end instead of moving by a
      // character: with 4 to 7 selected, Left goes to 4 and, below, Right goes to 7.
      size_t to = ctrl ? word_left(text, state.caret)
                  : state.has_selection() && !shift ? state.selection_start()
                                                    : previous_position(text, state.caret);
      move_caret(window, state, to, shift);
      break;
    }
    case key_right: {
      size_t to = ctrl ? word_right(text, state.caret)
                  : state.has_selection() && !shift ? state.selection_end()
                                                    : next_position(text, state.caret);
      move_caret(window, state, to, shift);
      break;
    }
    case key_home:
      move_caret(window, state, 0, shift);
      break;
    case key_end:
      move_caret(window, state, text.size(), shift);
      break;
    case key_backspace:
      erase_one(window, state, true);
      break;
    case key_delete:
      if (shift) run_command(window, state, edit_cut);
      else erase_one(window, state, false);
      break;
    case key_insert:
      if (ctrl) run_command(window, state, edit_copy);
      else if (shift) run_command(window, state, edit_paste);
      break;
    default:
      if (!ctrl) break;
      if (key == 'A') run_command(window, state, edit_select_all);
      if (key == 'C') run_command(window, state, edit_copy);
      if (key == 'X') run_command(window, state, edit_cut);
      if (key == 'V') run_command(window, state, edit_paste);
      break;
  }
}

void typed(WindowId window, EditState& state, char16_t unit, unsigned modifiers) {
  // Control characters and Ctrl+letter are keys, handled on key down; AltGr is Ctrl+Alt.
  if (unit < 0x20 || unit == 0x7F) return;
  if ((modifiers & mod_ctrl) && !(modifiers & mod_alt)) return;
  if (is_high_surrogate(unit)) {
    state.pending_high = unit;
    return;
  }
  // A character beyond U+FFFF comes as two messages: U+1F600 is D83D, kept above, then DE00, which
  // completes it. The text and the selection stay untouched until the second half is there.
  char16_t pair[2] = {state.pending_high, unit};
  bool completes_pair = is_low_surrogate(unit) && state.pending_high;
  state.pending_high = 0;
  // A low half with no high half before it is dropped, so half a character never enters the text
  // this way.
  if (is_low_surrogate(unit) && !completes_pair) return;
  replace_selection(state, completes_pair ? std::u16string_view(pair, 2) : std::u16string_view(pair + 1, 1));
  changed(window, state);
}

// Finds the caret position nearest to a window x, stepping by whole characters so it never falls
// inside a surrogate pair. With positions at 0, 6 and 12, pixel 10 gives 12, and the tie at 9
// stays with the left one, 6.
size_t position_at(WindowId window, const EditState& state, int x) {
  Rect area = text_area(client_size(window));
  int px = x - area.left + state.scroll;
  std::vector<int> offsets = caret_offsets(state.text);
  size_t best = 0;
  for (size_t i = 0; i <= state.text.size(); i = next_position(state.text, i)) {
    if (std::abs(offsets[i] - px) < std::abs(offsets[best] - px)) best = i;
    // next_position stays at the end once there, so the loop would not finish without this.
    if (i == state.text.size()) break;
  }
  return best;
}

// Grows from the position both ways until a blank or an end of the text: in "one two", 5 selects 4
// to 7. Between two blanks the selection is empty.
void select_word_at(WindowId window, EditState& state, size_t at) {
  const std::u16string& text = state.text;
  size_t start = at, end = at;
  while (start > 0 && is_word_unit(text[start - 1])) --start;
  while (end < text.size() && is_word_unit(text[end])) ++end;
  state.anchor = start;
  move_caret(window, state, end, true);
}

void show_context_menu(WindowId window, EditState& state, int x, int y) {
  int selected = state.has_selection() ? menu_enabled : menu_greyed;
  MenuId menu = create_menu();
  insert_menu_item(menu, 0, selected, edit_cut, "Cu&t");
  insert_menu_item(menu, 1, selected, edit_copy, "&Copy");
  // Stays enabled because the clipboard is not asked beforehand; paste does nothing when it gets
  // no text.
  insert_menu_item(menu, 2, menu_enabled, edit_paste, "&Paste");
  insert_menu_item(menu, 3, selected, edit_delete, "&Delete");
  insert_menu_separator(menu, 4);
  insert_menu_item(menu, 5, state.text.empty() ? menu_greyed : menu_enabled, edit_select_all,
                   "Select &All");
  // The click is in client coordinates, while the menu is placed on the screen.
  Rect on_screen = client_rect_on_screen(window);
  track_popup_menu(menu, on_screen.left + x, on_screen.top + y, window);
  destroy_menu(menu);
}

void draw_edit(WindowId window, Surface& surface) {
  auto* state = state_of<EditState>(window);
  Rect all{0, 0, surface.width, surface.height};
  fill_rect(surface, all, look::field);
  look::sunken_edge(surface, all);
  Rect area = text_area({surface.width, surface.height});
  // Leaves out the edge but not the margin, so scrolled text may run through the margin up to the
  // edge.
  Rect clip{edge_width, edge_width, surface.width - edge_width, surface.height - edge_width};
  int x0 = area.left - state->scroll;
  int y = (surface.height - look::line_height()) / 2;
  std::vector<int> offsets = caret_offsets(state->text);
  std::u16string_view text = state->text;
  bool show_selection = state->focused && state->has_selection();
  // With no selection to show, both ends lie at the text's end and the first draw_text covers the
  // whole text. A selection is hidden, not lost, while the field has no focus.
  size_t start = show_selection ? state->selection_start() : text.size();
  size_t end = show_selection ? state->selection_end() : text.size();
  draw_text(surface, ui_font(), x0, y, text.substr(0, start), {.colour = look::text_colour}, &clip);
  if (show_selection) {
    Rect band{std::max(clip.left, x0 + offsets[start]), std::max(clip.top, y),
              std::min(clip.right, x0 + offsets[end]), std::min(clip.bottom, y + look::line_height())};
    fill_rect(surface, band, look::selection);
    draw_text(surface, ui_font(), x0 + offsets[start], y, text.substr(start, end - start),
              {.colour = look::selection_text}, &clip);
    draw_text(surface, ui_font(), x0 + offsets[end], y, text.substr(end), {.colour = look::text_colour}, &clip);
  }
  if (state->focused) {
    // The caret is one inverted pixel column, which keeps it visible on the field colour and on
    // the selection band. It is left out when scrolled outside the clip.
    int cx = x0 + offsets[state->caret];
    if (cx >= clip.left && cx < clip.right)
      invert_rect(surface, {cx, std::max(clip.top, y), cx + 1, std::min(clip.bottom, y + look::line_height())});
  }
}

intptr_t edit_proc(WindowId window, Message& message) {
  auto* state = state_of<EditState>(window);
  if (!state) return default_window_proc(window, message);
  switch (message.type) {
    case MessageType::set_focus:
    case MessageType::kill_focus: {
      bool gained = message.type == MessageType::set_focus;
      state->focused = gained;
      // A drag or a half-typed pair must not carry on across a focus change.
      state->dragging = false;
      state->pending_high = 0;
      invalidate(window);
      notify_parent(window, gained ? notify_set_focus : notify_kill_focus);
      return 0;
    }
    case MessageType::paint:
      // Caret and scroll must fit the latest title before draw_edit, reached through handle_common
      // below, indexes the offsets with them.
      sync_from_title(window, *state);
      keep_caret_visible(window, *state);
      break;
    case MessageType::key_down:
      sync_from_title(window, *state);
      edit_key(window, *state, message.key, message.modifiers);
      return 0;
    case MessageType::character:
      sync_from_title(window, *state);
      typed(window, *state, static_cast<char16_t>(message.key), message.modifiers);
      return 0;
    case MessageType::button_down:
    case MessageType::button_double:
      sync_from_title(window, *state);
      // Any button takes the focus. This comes before dragging is set, because the focus message
      // clears it.
      if (!state->focused) set_focus(window);
      if (message.button == 3) {
        show_context_menu(window, *state, message.x, message.y);
        return 0;
      }
      if (message.button != 1) return 0;
      if (message.type == MessageType::button_double) {
        select_word_at(window, *state, position_at(window, *state, message.x));
        // dragging stays off, so moving the mouse before the release does not disturb the selected
        // word.
        return 0;
      }
      state->dragging = true;
      move_caret(window, *state, position_at(window, *state, message.x), message.modifiers & mod_shift);
      return 0;
    case MessageType::mouse_move:
      // The button state is checked too, so a drag whose release never arrived here does not go
      // on.
      if (state->dragging && (message.modifiers & mod_left_button))
        move_caret(window, *state, position_at(window, *state, message.x), true);
      return 0;
    case MessageType::button_up:
      if (message.button == 1) state->dragging = false;
      return 0;
    case MessageType::command:
      if (message.source == nullptr) {
        sync_from_title(window, *state);  // the menu's command comes late: act on the latest text
        run_command(window, *state, message.command);
      }
      return 0;
    default:
      break;
  }
  if (handle_common(window, message, draw_edit)) return 0;
  return default_window_proc(window, message);
}

}  // namespace

WindowId create_edit(WindowId parent, int id, Rect where, std::string_view text) {
  auto* state = new EditState;
  state->tab_stop = true;
  // The same text goes to the window below, so the first sync has no new text to take and keeps
  // the caret.
  state->text = utf8_to_utf16(text);
  return create_control(ensure_class("platform.control.edit", edit_proc, true), parent, id, where, text, state);
}

// Selects from start to end in UTF-16 units; a negative value means the end of the text and larger
// ones are cut to it, so 0, -1 selects everything. The parent is not notified. Windows that are
// not edit fields are ignored.
void set_edit_selection(WindowId edit, int start, int end) {
  auto* state = dynamic_cast<EditState*>(control_state(edit));
  if (!state) return;
  // Comes before the clamping, so that a title set just before this call is the one measured.
  sync_from_title(edit, *state);
  size_t size = state->text.size();
  state->anchor = start < 0 ? size : std::min<size_t>(start, size);
  state->caret = end < 0 ? size : std::min<size_t>(end, size);
  moved(edit, *state);
}

}  // namespace platform
