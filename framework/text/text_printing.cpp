// KVR_Printf: formats, logs while logging, draws the text in runs at the cursor of the
// current text window with wrapping, line feeds and the scroll, invalidates once and
// pumps once (text_drawing.h, the runtime's KVR_DoEvents).
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "framework/runtime/pumps.h"
#include "framework/text/text_drawing.h"
#include "framework/text/text_log.h"
#include "platform/utf8.h"
#include "platform/window.h"

namespace {

constexpr size_t printf_bytes = 4096;  // the formatted text's buffer, zero included
// Room behind the cut for the rest of a character that straddles it.
constexpr size_t utf8_tail = 3;

bool is_high_surrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low_surrogate(char16_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Walks the text as runs drawn one call each; a character that would pass the client
// width starts a new line, a line feed breaks the line and is not drawn.
void draw_text_at_cursor(TextWindowSlot& slot, std::u16string_view units) {
  size_t run_begin = 0;
  int run_x = slot.cursor_x;
  int end_x = run_x;
  auto draw_run = [&](size_t run_end) { DrawUnits(slot, run_x, units.substr(run_begin, run_end - run_begin)); };
  for (size_t i = 0; i < units.size();) {
    if (units[i] == u'\n') {
      draw_run(i);
      LineBreak(slot);
      run_x = end_x = 0;
      run_begin = ++i;
      continue;
    }
    // A surrogate pair is one character: it never splits across lines.
    const size_t length = is_high_surrogate(units[i]) && i + 1 < units.size() && is_low_surrogate(units[i + 1]) ? 2 : 1;
    int cells = 0;
    for (size_t k = i; k < i + length; ++k) cells += UnitCells(units[k]);
    const int width = cells * slot.cell_width;
    if (end_x + width > slot.width) {
      draw_run(i);
      LineBreak(slot);
      run_x = end_x = 0;
      run_begin = i;
    }
    end_x += width;
    i += length;
  }
  draw_run(units.size());
  slot.cursor_x = end_x;
}

}  // namespace

void KVR_Printf(const char* format, ...) {
  TextWindowSlot& slot = kvr_text_windows[kvr_current_text_window.load(std::memory_order_acquire)];
  if (slot.open.load(std::memory_order_acquire) != 1) return;

  char formatted[printf_bytes + utf8_tail];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(formatted, sizeof formatted, format, args);
  va_end(args);
  if (length < 0) return;
  // The text ends at its first zero byte, as a C string does (vsnprintf ends what it
  // stored with one); a longer one is cut to 4095 bytes, never inside a character.
  const std::string_view whole(formatted, std::strlen(formatted));
  const std::string text(whole.substr(0, platform::utf8_fit(whole, printf_bytes - 1)));

  WriteToLog(slot, text);
  {
    std::lock_guard lock(kvr_text_draw_lock);
    draw_text_at_cursor(slot, platform::utf8_to_utf16(text));
  }
  platform::invalidate(slot.window);
  KVR_DoEvents();
}
