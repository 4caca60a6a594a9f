// The input box: its rows of labels and edit fields, confirming typed values, the
// activation rule, the resize rule (the left edge changes the label column, any other
// edge the edit column, the height stays), the rename prompt and the menus. Controls
// come from platform/, the window and prompts from box_window.h; the dialog keys are
// applied by the runtime's KVR_DoEvents.
#include "framework/text/input_box.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "framework/runtime/pumps.h"
#include "framework/runtime/snapping.h"
#include "framework/runtime/typed_number.h"
#include "framework/runtime/window_services.h"
#include "framework/text/box_window.h"
#include "platform/controls.h"
#include "platform/keys.h"
#include "platform/window.h"

InputBoxState kvr_input_box;

namespace {

constexpr const char* input_box_class = "kvr_ib";
constexpr int row_height = 24;
constexpr int margin = 4;        // left of the labels, above the fields
constexpr int label_drop = 7;    // labels sit this far down in their row
constexpr int column_gap = 4;    // between label and field
constexpr int side_total = 12;   // margin + gap + right margin
constexpr int bottom_extra = 2;  // below the last row
constexpr const char* label_blank = "                    ";  // twenty spaces

bool valid_row(int i) { return kvr_input_box.window != nullptr && i >= 0 && i < kvr_input_box.items; }

platform::Rect label_rect(int i) {
  const int top = kvr_input_row_pitch * i + label_drop;
  return {margin, top, margin + kvr_input_box.label_width, top + row_height};
}

platform::Rect edit_rect(int i) {
  const int left = kvr_input_box.label_width + margin + column_gap;
  const int top = kvr_input_row_pitch * i + margin;
  return {left, top, left + kvr_input_box.edit_width, top + row_height};
}

platform::Size client_size_for_layout() {
  return {kvr_input_box.label_width + kvr_input_box.edit_width + side_total,
          kvr_input_row_pitch * kvr_input_box.items + bottom_extra};
}

void place(platform::WindowId control, const platform::Rect& r) {
  platform::move_window(control, r.left, r.top);
  platform::resize_client(control, r.width(), r.height());
}

void lay_out_rows() {
  for (int i = 0; i < kvr_input_box.items; ++i) {
    place(kvr_input_box.item[i].label, label_rect(i));
    place(kvr_input_box.item[i].edit, edit_rect(i));
  }
}

void set_label(int i, const char* text) {
  SetWindowTextAnsi(kvr_input_box.item[i].label, label_blank);
  SetWindowTextAnsi(kvr_input_box.item[i].label, text);
}

void set_value(int i, const char* text) {
  std::snprintf(kvr_input_box.item[i].value, kvr_input_value_bytes, "%s", text);
  SetWindowTextAnsi(kvr_input_box.item[i].edit, kvr_input_box.item[i].value);
}

void confirm(platform::WindowId edit) {
  for (int i = 0; i < kvr_input_box.items; ++i) {
    InputBoxItem& item = kvr_input_box.item[i];
    if (item.edit == edit && edit != nullptr) GetWindowTextAnsi(edit, item.value, kvr_input_value_bytes);
  }
}

void on_command(const platform::Message& message) {
  if (message.source != nullptr) {  // an edit field
    if (message.notify == platform::notify_kill_focus) confirm(message.source);
    if (message.notify == platform::notify_set_focus) kvr_input_box.last_focused = message.source;
    return;
  }
  switch (message.command) {
    case 1:  // Enter
      confirm(kvr_input_box.last_focused);
      break;
    case kvr_command_rename_input_item:
      KVR_RenameInputBoxItem(kvr_input_box.right_click_row);
      break;
    case kvr_command_destroy_input_box:
      KVR_DestroyInputBox();
      break;
    default:
      break;
  }
}

void on_activate() {
  if (kvr_input_box.items == 0) return;
  platform::WindowId first = kvr_input_box.item[0].edit;
  // Otherwise the platform gives the focus back to the field that had it last, or to the
  // one a click that activated the box has just chosen (X reports that click first).
  if (kvr_input_box.last_focused == nullptr) {
    kvr_input_box.last_focused = first;
    platform::set_focus(first);
  }
  platform::set_edit_selection(first, 0, -1);
}

void on_right_button(platform::WindowId box, const platform::Message& message) {
  // Shift+right click stands for a right click on the frame, which X does not report.
  if (message.modifiers & platform::mod_shift) {
    ShowOneItemMenu(box, message.x, message.y, kvr_command_destroy_input_box, "Destroy");
    return;
  }
  kvr_input_box.right_click_row = message.y / kvr_input_row_pitch;
  ShowOneItemMenu(box, message.x, message.y, kvr_command_rename_input_item, "Rename");
}

void on_size(int client_width) {
  if (kvr_input_box.dragged_edge & platform::edge_left) {
    kvr_input_box.label_width = std::max(1, client_width - kvr_input_box.edit_width - side_total);
  } else {
    kvr_input_box.edit_width = std::max(1, client_width - kvr_input_box.label_width - side_total);
  }
  lay_out_rows();
}

intptr_t input_box_proc(platform::WindowId box, platform::Message& message) {
  using platform::MessageType;
  // Only the open box is served: not yet during its own creation.
  if (box != kvr_input_box.window) return platform::default_window_proc(box, message);
  if (HandleSnapMessages(box, message)) return 0;
  switch (message.type) {
    case MessageType::command:
      on_command(message);
      return 0;
    case MessageType::activate:
      if (message.param) on_activate();
      return 0;
    case MessageType::button_double:
      if (message.button == 1) KVR_RenameInputBoxItem(message.y / kvr_input_row_pitch);
      return 0;
    case MessageType::button_down:
      if (message.button == 3) on_right_button(box, message);
      return 0;
    case MessageType::sizing: {
      // The height cannot change.
      const platform::Rect now = platform::outer_rect(box);
      message.proposed->top = now.top;
      message.proposed->bottom = now.bottom;
      kvr_input_box.dragged_edge = message.edge;
      return 0;
    }
    case MessageType::size:
      on_size(message.x);
      return 0;
    case MessageType::close:
      KVR_DestroyInputBox();
      return 0;
    default:
      return platform::default_window_proc(box, message);
  }
}

}  // namespace

bool RegisterInputBoxClass() { return RegisterBoxClass(input_box_class, input_box_proc); }

void KVR_OpenInputBox(int x, int y, int items) {
  if (kvr_input_box.window != nullptr) return;
  kvr_input_box.items = std::clamp(items, 1, kvr_input_box_rows);
  kvr_input_box.window = CreateBox(input_box_class, "InputBox", x, y, client_size_for_layout());
  platform::WindowId box = kvr_input_box.window;
  if (box == nullptr) return;
  for (int i = 0; i < kvr_input_box.items; ++i) {
    char label[32];
    std::snprintf(label, sizeof label, "Item %d", i);
    InputBoxItem& item = kvr_input_box.item[i];
    item.label = platform::create_static_text(box, 0, label_rect(i), label, {.pass_clicks_to_parent = true});
    item.edit = platform::create_edit(box, 0, edit_rect(i), "0");
    std::snprintf(item.value, kvr_input_value_bytes, "0");
  }
  kvr_input_box_dialog = box;
  ShowBox(box);
  platform::set_focus(kvr_input_box.item[0].edit);
}

void KVR_DestroyInputBox() {
  platform::WindowId box = kvr_input_box.window;
  if (box == nullptr) return;
  kvr_input_box_dialog = nullptr;
  DestroyBox(box, "DestroyWindow[IB] Error", "KOVRAL Error!");
  for (InputBoxItem& item : kvr_input_box.item) item = {};
  // The remembered field went with the box.
  kvr_input_box.last_focused = nullptr;
  kvr_input_box.window = nullptr;
}

void KVR_SetInputBoxTitle(int i, const char* label) {
  if (valid_row(i)) set_label(i, label);
}

void KVR_SetInputBoxInt(int i, int value) {
  if (!valid_row(i)) return;
  char text[16];
  std::snprintf(text, sizeof text, "%d", value);
  set_value(i, text);
}

void KVR_SetInputBoxDouble(int i, double value) {
  if (!valid_row(i)) return;
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", value);
  set_value(i, text);
}

int KVR_GetInputBoxInt(int i) { return valid_row(i) ? AtoiClamped(kvr_input_box.item[i].value) : 0; }

double KVR_GetInputBoxDouble(int i) { return valid_row(i) ? std::atof(kvr_input_box.item[i].value) : 0.0; }

void KVR_ResizeInputBox(int label_width, int edit_width) {
  kvr_input_box.label_width = std::max(1, label_width);
  kvr_input_box.edit_width = std::max(1, edit_width);
  if (kvr_input_box.window == nullptr) return;
  const platform::Size client = client_size_for_layout();
  platform::resize_client(kvr_input_box.window, client.width, client.height);
  lay_out_rows();
}

void KVR_RenameInputBoxItem(int row) {
  char current[kvr_input_value_bytes] = "";
  if (valid_row(row)) GetWindowTextAnsi(kvr_input_box.item[row].label, current, sizeof current);
  char answer[kvr_answer_bytes];
  AskForName(row, current, answer);
  if (answer[0] != '\0' && valid_row(row)) set_label(row, answer);
}
