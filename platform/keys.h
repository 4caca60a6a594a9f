// Key codes of key-down and key-up messages, independent of the X keyboard map:
// letters are their upper-case ASCII code and main-keyboard digits their ASCII digit,
// whatever Shift or Caps Lock say.
// Threads: constants, any thread.
#pragma once

namespace platform {

enum Key : int {
  key_none = 0,
  key_backspace = 8,
  key_tab = 9,
  key_enter = 13,
  key_shift = 16,
  key_control = 17,
  key_alt = 18,
  key_pause = 19,
  key_escape = 27,
  key_space = 32,
  key_page_up = 33,
  key_page_down = 34,
  key_end = 35,
  key_home = 36,
  key_left = 37,
  key_up = 38,
  key_right = 39,
  key_down = 40,
  key_insert = 45,
  key_delete = 46,
  key_0 = '0',  // '0'..'9' on the main keyboard
  key_a = 'A',  // 'A'..'Z'
  key_keypad_0 = 96,  // keypad digits 96..105, delivered only with Num Lock on
  key_keypad_multiply = 106,
  key_keypad_add = 107,
  key_keypad_subtract = 109,
  key_keypad_decimal = 110,
  key_keypad_divide = 111,
  key_f1 = 112,  // F1..F12 = 112..123
};

// Modifier bits of input messages.
enum Modifier : unsigned {
  mod_shift = 1u << 0,
  mod_ctrl = 1u << 1,
  mod_alt = 1u << 2,
  mod_left_button = 1u << 3,
  mod_right_button = 1u << 4,
  mod_middle_button = 1u << 5,
};

}  // namespace platform
