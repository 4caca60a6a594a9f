// The input box: one window with a column of labelled edit fields, one per parameter of
// the user program. Typed text becomes a row's value only when its field is confirmed
// (focus lost, or Enter for the field focused last). Lives on the worker thread.
#pragma once
#include "platform/window_id.h"

constexpr int kvr_input_box_rows = 30;
constexpr int kvr_input_value_bytes = 256;
constexpr int kvr_input_row_pitch = 28;  // rows are 28 pixels apart
constexpr int kvr_command_destroy_input_box = 1023;
constexpr int kvr_command_rename_input_item = 1056;

struct InputBoxItem {
  platform::WindowId label;      // static text
  platform::WindowId edit;       // edit field
  char value[kvr_input_value_bytes];  // the confirmed value text, UTF-8
};

struct InputBoxState {
  platform::WindowId window = nullptr;  // class kvr_ib; nullptr while closed
  int items = 0;                             // 1 to 30; kept after closing
  InputBoxItem item[kvr_input_box_rows] = {};
  int label_width = 80;                      // kept from one opening to the next
  int edit_width = 70;
  platform::WindowId last_focused = nullptr;  // the edit field that had the focus last
  int dragged_edge = 0;                      // platform::Edge bits of the last resize
  int right_click_row = 0;
};
extern InputBoxState kvr_input_box;

bool RegisterInputBoxClass();

// Nothing when the box is open. Items are clamped to 1..30; (x, y) is the outer
// top-left corner, negative values included.
void KVR_OpenInputBox(int x, int y, int items);
void KVR_DestroyInputBox();
// Setters do nothing and getters give 0 for a closed box or a row without an item.
void KVR_SetInputBoxTitle(int i, const char* label);
void KVR_SetInputBoxInt(int i, int value);
void KVR_SetInputBoxDouble(int i, double value);  // ten significant digits, as %.10g
int KVR_GetInputBoxInt(int i);                     // atoi rules, held within int
double KVR_GetInputBoxDouble(int i);               // atof of the value text
// Sets the label and edit widths (each at least 1) and lays the box out with them; while
// the box is closed they are kept for the next opening.
void KVR_ResizeInputBox(int label_width, int edit_width);
// Asks for a new label in the current text window.
void KVR_RenameInputBoxItem(int row);
