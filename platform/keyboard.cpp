// Keyboard input: key codes of keys.h from X key symbols, modifier bits, and typed text as
// UTF-16 character messages through the input method (Xutf8LookupString on an input
// context per top-level window). Keys go to the focused window of their top-level, as it
// is when they are taken from the queue.
#include <X11/XKBlib.h>
#include <X11/keysym.h>

#include <mutex>
#include <vector>

#include "utf8.h"
#include "platform/x11/window_record.h"
#include "platform/x11/x11_native.h"

namespace platform {
namespace {

// Finds which of the eight modifier bits the Num Lock key is mapped to, as keyboards are free to
// place it differently. The result is 0 when no key carries Num Lock or the map can't be read, and
// key_code then treats Num Lock as off.
unsigned find_num_lock_mask(Display* display) {
  unsigned mask = 0;
  KeyCode num_lock = XKeysymToKeycode(display, XK_Num_Lock);
  XModifierKeymap* map = XGetModifierMapping(display);
  if (!map) return 0;
  // The map is eight rows of max_keypermod key codes, one row per modifier. Unused slots hold 0,
  // so num_lock must be non-zero before the comparison, or a keyboard without the key would match
  // an empty slot. A match in row 4 gives 1 << 4 = 16, which is Mod2Mask.
  for (int modifier = 0; modifier < 8; ++modifier)
    for (int k = 0; k < map->max_keypermod; ++k)
      if (num_lock && map->modifiermap[modifier * map->max_keypermod + k] == num_lock)
        mask = 1u << modifier;
  XFreeModifiermap(map);
  return mask;
}

// Covers the keypad apart from its digits, which key_code settles first. A symbol without an entry
// gives key_none, and translate_key then queues no key message for it.
int keypad_code(KeySym sym) {
  switch (sym) {
    case XK_KP_Home: return key_home;
    case XK_KP_Left: return key_left;
    case XK_KP_Up: return key_up;
    case XK_KP_Right: return key_right;
    case XK_KP_Down: return key_down;
    case XK_KP_Prior: return key_page_up;
    case XK_KP_Next: return key_page_down;
    case XK_KP_End: return key_end;
    case XK_KP_Insert: return key_insert;
    case XK_KP_Delete: return key_delete;
    case XK_KP_Enter: return key_enter;
    case XK_KP_Multiply: return key_keypad_multiply;
    case XK_KP_Add: return key_keypad_add;
    case XK_KP_Subtract: return key_keypad_subtract;
    case XK_KP_Divide: return key_keypad_divide;
    case XK_KP_Decimal: return key_keypad_decimal;
    default: return key_none;
  }
}

// These X symbols for letters and digits equal their ASCII codes, so only lower case needs
// shifting: XK_q becomes 'Q'. Function keys are consecutive on both sides: F5 is 112 + 4 = 116.
// Punctuation gives key_none and reaches the window as character messages only.
int plain_code(KeySym sym) {
  if (sym >= XK_a && sym <= XK_z) return static_cast<int>('A' + (sym - XK_a));
  if (sym >= XK_A && sym <= XK_Z) return static_cast<int>(sym);
  if (sym >= XK_0 && sym <= XK_9) return static_cast<int>(sym);
  if (sym >= XK_F1 && sym <= XK_F12) return key_f1 + static_cast<int>(sym - XK_F1);
  switch (sym) {
    case XK_BackSpace: return key_backspace;
    case XK_Tab:
    case XK_ISO_Left_Tab: return key_tab;
    case XK_Return: return key_enter;
    case XK_Shift_L:
    case XK_Shift_R: return key_shift;
    case XK_Control_L:
    case XK_Control_R: return key_control;
    case XK_Alt_L:
    case XK_Alt_R:
    case XK_Meta_L:
    case XK_Meta_R: return key_alt;
    case XK_Pause: return key_pause;
    case XK_Escape: return key_escape;
    case XK_space: return key_space;
    case XK_Prior: return key_page_up;
    case XK_Next: return key_page_down;
    case XK_End: return key_end;
    case XK_Home: return key_home;
    case XK_Left: return key_left;
    case XK_Up: return key_up;
    case XK_Right: return key_right;
    case XK_Down: return key_down;
    case XK_Insert: return key_insert;
    case XK_Delete: return key_delete;
    default: return key_none;
  }
}

// Letters and main-keyboard digits by their unshifted symbol; keypad digits only with
// Num Lock on, the keypad's navigation keys otherwise.
int key_code(ThreadState& t, XKeyEvent& event) {
  KeySym base = XLookupKeysym(&event, 0);
  if (base >= XK_KP_Space && base <= XK_KP_9) {
    // Column 1 of the key map holds the keypad's digit where column 0 holds its navigation symbol.
    // With Num Lock on, a key with XK_KP_Home and XK_KP_7 gives 96 + 7 = 103; with it off,
    // keypad_code gives key_home.
    KeySym locked = XLookupKeysym(&event, 1);
    if ((event.state & t.num_lock_mask) && locked >= XK_KP_0 && locked <= XK_KP_9)
      return key_keypad_0 + static_cast<int>(locked - XK_KP_0);
    if ((event.state & t.num_lock_mask) && locked == XK_KP_Decimal) return key_keypad_decimal;
    // Some keypads have the digit as their unshifted symbol; Num Lock is not consulted for those.
    if (base >= XK_KP_0 && base <= XK_KP_9) return key_keypad_0 + static_cast<int>(base - XK_KP_0);
    return keypad_code(base);
  }
  return plain_code(base);
}

// Returns the UTF-8 text of a key press, empty when the key gives none.
std::string typed_text(WindowRecord* top, XKeyEvent& event, KeySym& sym) {
  std::vector<char> buffer(64);
  int length;
  if (top->input_context) {
    Status status;
    length = Xutf8LookupString(top->input_context, &event, buffer.data(),
                               static_cast<int>(buffer.size()), &sym, &status);
    // On overflow the buffer holds no usable text and length is the size needed, so the same event
    // is looked up again with enough room.
    if (status == XBufferOverflow) {
      buffer.resize(length + 1);
      length = Xutf8LookupString(top->input_context, &event, buffer.data(),
                                 static_cast<int>(buffer.size()), &sym, &status);
    }
    // With the other statuses the buffer holds no text, even if sym was set.
    if (status != XLookupChars && status != XLookupBoth) length = 0;
  } else {
    // No input method: Latin-1 from the plain lookup.
    length = XLookupString(&event, buffer.data(), static_cast<int>(buffer.size()), &sym, nullptr);
    return latin1_to_utf8({buffer.data(), static_cast<size_t>(length > 0 ? length : 0)});
  }
  return std::string(buffer.data(), length > 0 ? length : 0);
}

}  // namespace

bool is_key_message(MessageType type) {
  return type == MessageType::key_down || type == MessageType::key_up || type == MessageType::character;
}

// The thread's focus counts only if it lies in this top-level window. Otherwise the child recorded
// in the top-level takes the keys, and failing that the top-level itself.
WindowRecord* key_target(ThreadState& t, WindowRecord* top) {
  if (t.focus && top_level_of(t.focus) == top) return t.focus;
  if (top->focus_child) return top->focus_child;
  return top;
}

void open_input_method(ThreadState& t) {
  XkbSetDetectableAutoRepeat(t.display, True, nullptr);
  t.num_lock_mask = find_num_lock_mask(t.display);
  if (!XSupportsLocale()) return;
  // The locale modifiers belong to the process and Xlib guards them for no thread: the
  // first thread to open an input method chooses them (no input method server when none
  // answers it), the others, waiting for that choice, only read them.
  static std::once_flag modifiers_chosen;
  bool chose = false;
  std::call_once(modifiers_chosen, [&] {
    chose = true;
    XSetLocaleModifiers("");
    t.input_method = XOpenIM(t.display, nullptr, nullptr, nullptr);
    if (!t.input_method) {
      XSetLocaleModifiers("@im=none");
      t.input_method = XOpenIM(t.display, nullptr, nullptr, nullptr);
    }
  });
  if (!chose) t.input_method = XOpenIM(t.display, nullptr, nullptr, nullptr);
}

void keyboard_mapping_changed(ThreadState& t) { t.num_lock_mask = find_num_lock_mask(t.display); }

// Adds to event_mask the events the input method has to see. The caller must select the widened
// mask on the window, or the method may miss events it needs for composing. Without a method or
// context the mask is left as it was.
void create_input_context(ThreadState& t, WindowRecord* window, long& event_mask) {
  if (!t.input_method) return;
  window->input_context =
      XCreateIC(t.input_method, XNInputStyle, XIMPreeditNothing | XIMStatusNothing, XNClientWindow,
                window->top, XNFocusWindow, window->top, nullptr);
  if (!window->input_context) return;
  long filter_events = 0;
  XGetICValues(window->input_context, XNFilterEvents, &filter_events, nullptr);
  event_mask |= filter_events;
}

// Tested bit by bit because the orders differ: X button 2 is the middle one and 3 the right. Shift
// with the right button held is 0x401 in X and 1 + 16 = 17 here. X reports the state just before
// an event, so the press of Shift itself does not carry mod_shift.
unsigned modifiers_from_state(unsigned state) {
  unsigned m = 0;
  if (state & ShiftMask) m |= mod_shift;
  if (state & ControlMask) m |= mod_ctrl;
  if (state & Mod1Mask) m |= mod_alt;
  if (state & Button1Mask) m |= mod_left_button;
  if (state & Button2Mask) m |= mod_middle_button;
  if (state & Button3Mask) m |= mod_right_button;
  return m;
}

void translate_key(ThreadState& t, XKeyEvent& event, bool press) {
  WindowRecord* w = record_for_xid(t, event.window);
  if (!w) return;
  WindowRecord* top = top_level_of(w);
  // Queued for the top-level window; the queue hands them to its focused window when they
  // are taken, so a click read in the same go moves the focus first.
  Message m;
  m.window = top->id;
  m.key = key_code(t, event);
  m.modifiers = modifiers_from_state(event.state);
  // A release gives at most a key_up; text comes from presses alone.
  if (!press) {
    m.type = MessageType::key_up;
    if (m.key != key_none) t.input.push_back(m);
    return;
  }
  m.type = MessageType::key_down;
  // The key_down goes in ahead of its characters. A key without a code still goes on to the text
  // below.
  if (m.key != key_none) t.input.push_back(m);

  KeySym sym = NoSymbol;
  std::string text = typed_text(top, event, sym);
  std::u16string units;
  // Ctrl together with Alt is not treated as a control combination, so text typed that way is
  // kept.
  bool ctrl = (event.state & ControlMask) && !(event.state & Mod1Mask);
  KeySym base = XLookupKeysym(&event, 0);
  if (ctrl && base >= XK_a && base <= XK_z) {
    // Ctrl+letter is the letter's control code, whatever the layout's text says.
    units.push_back(static_cast<char16_t>(base - XK_a + 1));
  } else {
    // Delete's 0x7F is dropped, as the key has its own key_down. With Ctrl only control codes
    // pass: Ctrl+[ keeps 0x1B, while a plain "1" from Ctrl+1 is discarded.
    for (char16_t unit : utf8_to_utf16(text))
      if (unit != 0x7F && (!ctrl || unit < 0x20)) units.push_back(unit);
  }
  for (char16_t unit : units) {
    Message c;
    c.type = MessageType::character;
    c.window = top->id;
    // In character messages key is a UTF-16 unit, not a code of keys.h. A character beyond U+FFFF
    // arrives as two messages, high surrogate first.
    c.key = unit;
    c.modifiers = m.modifiers;
    t.input.push_back(c);
  }
}

// Asks the X server for the state at this moment, at the cost of a round trip. The positions are
// required by the call and ignored.
unsigned held_buttons_and_keys(Display* display) {
  ::Window root, child;
  int rx, ry, wx, wy;
  unsigned mask = 0;
  XQueryPointer(display, DefaultRootWindow(display), &root, &child, &rx, &ry, &wx, &wy, &mask);
  return mask;
}

unsigned current_modifiers() {
  ThreadState& t = this_thread();
  // A negative value means no override; 0 is a valid one, meaning nothing held. The stored value
  // is already in Modifier bits and is not translated again.
  if (t.drag_end_modifiers >= 0) return static_cast<unsigned>(t.drag_end_modifiers);
  return t.display ? modifiers_from_state(held_buttons_and_keys(t.display)) : 0;
}

}  // namespace platform
