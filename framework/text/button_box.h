// The button box: one window with a grid of push buttons whose presses are counted,
// not signalled; the user program polls the counts, and reading a count resets it.
// Digit keys press buttons 0 to 9. Lives on the worker thread.
#pragma once
#include <cstdint>

#include "platform/window_id.h"

constexpr int kvr_button_box_buttons = 256;
constexpr int kvr_button_id_base = 3000;  // button k has control identifier 3000 + k
constexpr int kvr_command_destroy_button_box = 1050;
constexpr int kvr_command_rename_button = 1057;

struct BoxButton {
  platform::WindowId window;
  int32_t presses;  // since the user program last read it
};

struct ButtonBoxState {
  platform::WindowId window = nullptr;  // class kvr_bb; nullptr while closed
  int nx = 0, ny = 0;                        // columns and rows
  int count = 0;                             // nx * ny, 1 to 256
  BoxButton button[kvr_button_box_buttons] = {};
  int button_width = 98;                     // kept from one opening to the next
  int button_height = 26;
  int right_click_button = 0;
};
extern ButtonBoxState kvr_button_box;

bool RegisterButtonBoxClass();

// Nothing when the box is open, a dimension is below 1 or there would be more than 256
// buttons. (x, y) is the outer top-left corner.
void KVR_OpenButtonBox(int x, int y, int nx, int ny);
void KVR_DestroyButtonBox();
// A line feed in the label starts a new line on the button.
void KVR_SetButtonBoxTitle(int k, const char* label);
// Presses of button k since the last read, and resets them; 0 for a closed box or a
// button that does not exist.
int KVR_GetButtonBoxCount(int k);
// Gives the open box this client size, the buttons laid out as after the operator's resize.
void KVR_ResizeButtonBox(int width, int height);
// Asks for a new label in the current text window.
void KVR_RenameButtonBoxItem(int k);
