// The text windows' and boxes' mailbox requests and their walk of the snap table, set in
// the runtime at start-up, and the interface thread's side of those requests.
#include "framework/text/text_requests.h"

#include "framework/runtime/console_output.h"
#include "framework/runtime/framework_parts.h"
#include "framework/runtime/mailbox.h"
#include "framework/runtime/snapping.h"
#include "framework/text/button_box.h"
#include "framework/text/input_box.h"
#include "framework/text/text_log.h"
#include "framework/text/text_window.h"
#include "framework/text/text_window_class.h"
#include "platform/window.h"

namespace {

// The index comes unchecked from RequestOpenTextWindow, so the range is tested here; a bad number
// opens nothing and still gives 0.
int open_text_window(const RequestParams& p) {
  if (p.index >= 0 && p.index < KVR_TEXT_WINDOWS) KVR_OpenTextWindow(p.index, p.x, p.y, p.width, p.height);
  return 0;
}

int open_input_box(const RequestParams& p) {
  // KVR_OpenInputBox does nothing while a box is open, so the old one has to go first for the new
  // item count to take effect. The count travels in index.
  KVR_DestroyInputBox();
  KVR_OpenInputBox(p.x, p.y, p.index);
  return 0;
}

int open_button_box(const RequestParams& p) {
  KVR_DestroyButtonBox();
  KVR_OpenButtonBox(p.x, p.y, p.width, p.height);
  return 0;
}

// The text goes through "%s" so that a percent sign in it is printed and not read as a format.
void print_text(const char* text) { KVR_Printf("%s", text); }
void open_first_text_window() { KVR_OpenTextWindow(0, -1, -1, -1, -1); }

bool register_classes() { return RegisterTextWindowClass() && RegisterInputBoxClass() && RegisterButtonBoxClass(); }

// Text windows by number, then the input box, then the button box.
void add_text_windows(SnapTable& table) {
  for (const TextWindowSlot& slot : kvr_text_windows) {
    // A slot that isn't open is skipped before its window is read.
    if (slot.open.load(std::memory_order_acquire) == 1) AddSnapWindow(table, slot.window);
  }
  AddSnapWindow(table, kvr_input_box.window);
  AddSnapWindow(table, kvr_button_box.window);
}

}  // namespace

// Ties each request number to its handler; the Request functions below send the same numbers, so a
// new kind of request needs both ends.
void RegisterTextWindows() {
  SetRequestHandler(kvr_request_open_text_window, open_text_window);
  SetRequestHandler(kvr_request_open_input_box, open_input_box);
  SetRequestHandler(kvr_request_open_button_box, open_button_box);
  AddSnapSource(add_text_windows);
  SetConsoleOutput({.show = KVR_ShowTextWindow, .print = print_text, .input = KVR_Input,
                    .open_first = open_first_text_window});
  AddFrameworkPart(
      {.clear_tables = ClearTextWindows, .register_classes = register_classes, .close_at_exit = CloseLogsAtEnd});
}

int RequestOpenTextWindow(int n) {
  // An open window is only brought to the front, with no request made. A number out of range skips
  // this test, which would index past the table, and is left to the handler.
  if (n >= 0 && n < KVR_TEXT_WINDOWS && kvr_text_windows[n].open.load(std::memory_order_acquire) == 1) {
    platform::bring_to_foreground(kvr_text_windows[n].window);
    return 0;
  }
  return MakeRequest(kvr_request_open_text_window, {.index = n, .x = -1, .y = -1, .width = -1, .height = -1});
}

// The count is sent as given and clamped on opening: 50 items become 30.
int RequestOpenInputBox(int items) { return MakeRequest(kvr_request_open_input_box, {.index = items, .x = 0, .y = 0}); }

int RequestOpenButtonBox(int nx, int ny) {
  // The handler passes width and height on as the box's last two arguments, so nx 3 and ny 2
  // travel as width 3 and height 2.
  return MakeRequest(kvr_request_open_button_box, {.x = 0, .y = 0, .width = nx, .height = ny});
}
