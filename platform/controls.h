// Desktop controls as child windows of a top-level window, drawn by the platform:
// static text, single-line edit, push button, trackbar, check box, list box. Their text is the
// window title (set_title / title). Notifications reach the parent as command messages
// with the control's id, a Notify code and the control as source.
// Threads: controls are windows (window.h): made on their parent's thread, which gets
// their notifications; other threads follow window.h's rules.
#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "window.h"

namespace platform {

struct StaticStyle {
  bool multi_line = false;
  bool pass_clicks_to_parent = false;  // mouse messages go to the parent, in its coordinates
  bool centred = false;
};
WindowId create_static_text(WindowId parent, int id, Rect where, std::string_view text,
                            StaticStyle style = {});

// Single-line edit with sunken edge, caret, selection, clipboard keys and XIM input.
// Sends notify_set_focus / notify_kill_focus / notify_changed. A tab stop.
WindowId create_edit(WindowId parent, int id, Rect where, std::string_view text);
// Selects the text from start to end (UTF-16 units; -1 = the end of the text) with the
// caret at end; start == end only places the caret.
void set_edit_selection(WindowId edit, int start, int end);

// Push button, text may hold line breaks. A click (press and release inside) sends
// notify_clicked with the button's id. A tab stop. With `mnemonic`, the letter after an
// '&' of its one-line text is underlined and its key pushes the button in the dialog.
struct ButtonStyle {
  bool mnemonic = false;
};
WindowId create_button(WindowId parent, int id, Rect where, std::string_view text, ButtonStyle style = {});

// Slider over [minimum, maximum]; sends notify_changed while the user moves it.
WindowId create_trackbar(WindowId parent, int id, Rect where, int minimum, int maximum, int value);
int trackbar_value(WindowId trackbar);
void set_trackbar_value(WindowId trackbar, int value);

// Check box with a label; sends notify_changed when the user toggles it.
WindowId create_check_box(WindowId parent, int id, Rect where, std::string_view text, bool checked);
bool is_checked(WindowId check_box);
void set_checked(WindowId check_box, bool checked);

// List of text rows with one selected row. A click or the arrow keys select (sends
// notify_changed), a double click activates a row (notify_activated). A tab stop.
WindowId create_list_box(WindowId parent, int id, Rect where);
// New rows; nothing is selected.
void set_list_items(WindowId list, std::vector<std::string> items);
int list_selection(WindowId list);  // -1 when none
std::string list_selected_item(WindowId list);
void set_list_selection(WindowId list, int row);  // -1 selects none; scrolls to the row

// Dialog keyboard handling for a top-level window: Tab / Shift+Tab move the focus between
// its tab stops, Enter posts command 1 and Esc command 2 to it, and while no edit field
// has the focus a button's mnemonic key pushes it. True when the message
// was for that window (or one of its controls) and has been handled here.
bool handle_dialog_message(WindowId dialog, Message& message);

}  // namespace platform
