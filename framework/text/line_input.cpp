// Line input: KVR_Input with its editing (wrapping, Backspace across rows and over
// two-cell characters, the blinking cursor), the key queue the text windows fill, the
// recall buffer and the recall and paste requests (text_drawing.h; the runtime's pump,
// clock, status line and line-input marker; the platform's clipboard).
#include "framework/text/line_input.h"

#include <atomic>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include "framework/runtime/pumps.h"
#include "framework/runtime/run_state.h"
#include "framework/runtime/status_text.h"
#include "framework/runtime/timing.h"
#include "framework/text/text_drawing.h"
#include "framework/text/text_log.h"
#include "platform/clipboard.h"
#include "platform/message.h"
#include "platform/utf8.h"
#include "platform/window.h"

namespace {

constexpr int key_queue_units = 256;
constexpr int typed_limit = 255;  // units of one line
constexpr int line_bytes = 256;   // the caller's line, zero included
constexpr uint32_t blink_ms = 200;
// How long a pass with nothing to do waits for messages; characters typed for a line
// input on the interface thread arrive without a message to it, so the wait stays short.
constexpr int idle_wait_ms = 5;

// The typed units on their way from the text windows to the line input: one writer (the
// windows' character handling), one reader (KVR_Input), possibly on two threads.
struct KeyRing {
  std::mutex lock;
  char16_t units[key_queue_units] = {};
  int write = 0;
  int read = -1;  // -1 while empty; full when write == read

  bool put(char16_t unit) {
    std::lock_guard guard(lock);
    if (write == read) return false;
    units[write] = unit;
    if (read == -1) read = write;
    write = (write + 1) % key_queue_units;
    return true;
  }
  char16_t take() {  // 0 when empty
    std::lock_guard guard(lock);
    if (read == -1) return 0;
    const char16_t unit = units[read];
    read = (read + 1) % key_queue_units;
    if (read == write) read = -1;
    return unit;
  }
  void clear() {
    std::lock_guard guard(lock);
    write = 0;
    read = -1;
  }
};

KeyRing KeyQueue;
// The last line entered, zero-terminated.
char16_t RecallBuffer[typed_limit + 1];
std::atomic<int> pending_request{0};

void serve_request() {
  switch (pending_request.exchange(0, std::memory_order_acq_rel)) {
    case kvr_line_recall:
      for (const char16_t* unit = RecallBuffer; *unit; ++unit) QueueTypedUnit(*unit);
      break;
    case kvr_line_paste:
      if (auto text = platform::clipboard_take_text_utf16()) {
        for (char16_t unit : *text) {
          if (unit == 0 || unit == u'\n' || unit == u'\r' || !KeyQueue.put(unit)) break;
        }
      }
      break;
    default:
      break;
  }
}

// Exit clears the marker; so does closing the window the input runs in.
bool input_abandoned() {
  return kvr_line_input.load(std::memory_order_acquire) == 0 || kvr_exit.load(std::memory_order_acquire) != 0;
}

// The line being typed and where its rows were left, drawn at the slot's cursor.
class LineEditor {
 public:
  explicit LineEditor(TextWindowSlot& slot) : slot_(slot) {}

  void draw_cursor(bool shown) { draw_at_cursor(shown ? u"_" : u" "); }

  // False when nothing is typed.
  bool backspace() {
    if (count_ == 0) return false;
    {
      std::lock_guard lock(kvr_text_draw_lock);
      DrawUnits(slot_, slot_.cursor_x, u" ");
      const int cells = UnitCells(typed_[--count_]);
      if (wraps_ > 0 && slot_.cursor_x == 0) {
        unwrap(wrap_x_[wraps_ - 1]);
      } else {
        slot_.cursor_x -= cells * slot_.cell_width;
      }
      if (cells == 2) {
        DrawUnits(slot_, slot_.cursor_x, u"\u3000");
        // The character went to this row because it did not fit behind the last one.
        if (wraps_ > 0 && slot_.cursor_x == 0 && wrap_x_[wraps_ - 1] >= slot_.width)
          unwrap(wrap_x_[wraps_ - 1] - 2 * slot_.cell_width);
      }
    }
    platform::invalidate(slot_.window);
    return true;
  }

  // False when the line is full and the unit is dropped.
  bool add(char16_t unit) {
    if (count_ >= typed_limit) return false;
    {
      std::lock_guard lock(kvr_text_draw_lock);
      const int cell = slot_.cell_width;
      const int cells = UnitCells(unit);
      if (cells == 2 && slot_.cursor_x > slot_.width - 2 * cell) {
        DrawUnits(slot_, slot_.cursor_x, u" ");
        wrap(slot_.cursor_x + 2 * cell);
      }
      const int x = slot_.cursor_x;
      DrawUnits(slot_, x, std::u16string_view(&unit, 1));
      if (x + cells * cell > slot_.width - cell) {
        wrap(x);
      } else {
        slot_.cursor_x = x + cells * cell;
      }
      typed_[count_++] = unit;
    }
    platform::invalidate(slot_.window);
    return true;
  }

  // Return: the cursor goes, the line breaks; the line is kept for recall and handed
  // over in UTF-8, cut on a character boundary to fit.
  void finish(char* line) {
    {
      std::lock_guard lock(kvr_text_draw_lock);
      DrawUnits(slot_, slot_.cursor_x, u" ");
      LineBreak(slot_);
    }
    platform::invalidate(slot_.window);
    const std::u16string_view typed(typed_, static_cast<size_t>(count_));
    typed.copy(RecallBuffer, typed.size());
    RecallBuffer[typed.size()] = 0;
    platform::copy_utf8_cut(platform::utf16_to_utf8(typed), line, line_bytes);
    WriteToLog(slot_, std::string(line) + '\n');
  }

 private:
  void draw_at_cursor(std::u16string_view units) {
    {
      std::lock_guard lock(kvr_text_draw_lock);
      DrawUnits(slot_, slot_.cursor_x, units);
    }
    platform::invalidate(slot_.window);
  }
  // Lock held: leaves the row, remembering where.
  void wrap(int saved_x) {
    wrap_x_[wraps_++] = saved_x;
    LineBreak(slot_);
  }
  // Lock held: back to the end of the previous row.
  void unwrap(int x) {
    slot_.cursor_x = x;
    slot_.cursor_y -= slot_.line_height;
    --wraps_;
  }

  TextWindowSlot& slot_;
  char16_t typed_[typed_limit] = {};
  int count_ = 0;
  // A unit can leave two rows at once (a wide one that does not fit in a narrow window).
  int wrap_x_[2 * typed_limit] = {};
  int wraps_ = 0;
};

}  // namespace

void QueueTypedUnit(char16_t unit) { KeyQueue.put(unit); }

void RequestLineEdit(int request) {
  int none = 0;
  pending_request.compare_exchange_strong(none, request, std::memory_order_acq_rel);
}

void ResetLineInput() {
  KeyQueue.clear();
  RecallBuffer[0] = 0;
  pending_request.store(0, std::memory_order_release);
}

void KVR_Input(char* line) {
  const int n = kvr_current_text_window.load(std::memory_order_acquire);
  TextWindowSlot& slot = kvr_text_windows[n];
  if (slot.open.load(std::memory_order_acquire) != 1) return;
  platform::bring_to_foreground(slot.window);
  line[0] = '\0';
  KVR_SetStatusText("Input text");
  int blink_time = KVR_NowMs();
  kvr_line_input.store(n + 1, std::memory_order_release);
  bool shown = true;
  bool cursor_due = true;
  LineEditor editor(slot);
  for (;;) {
    KVR_DoEvents();
    if (input_abandoned()) break;
    char16_t unit = KeyQueue.take();
    if (unit == u'\t') unit = u' ';
    if (unit == u'\r') {
      kvr_line_input.store(0, std::memory_order_release);
      editor.finish(line);
      break;
    }
    serve_request();
    bool added = false;
    if (unit == u'\b') {
      if (!editor.backspace()) cursor_due = true;
    } else if (unit != 0) {
      added = editor.add(unit);
    }
    if (added || cursor_due) {
      editor.draw_cursor(shown);
      cursor_due = false;
    }
    const int now = KVR_NowMs();
    if (MsSince(blink_time, now) > blink_ms) {
      blink_time = now;
      shown = !shown;
      cursor_due = true;
    }
    if (unit == 0 && !cursor_due) platform::wait_message(idle_wait_ms);
  }
  ShowColourDepth();
}
