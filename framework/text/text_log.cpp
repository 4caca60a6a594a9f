// Log files of the text windows over C streams; message boxes and the pause box from the
// platform and the runtime, the clipboard's text call from the platform.
#include "framework/text/text_log.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <mutex>
#include <new>

#include "framework/runtime/startup_state.h"
#include "framework/runtime/window_services.h"
#include "platform/clipboard.h"
#include "platform/message_box.h"

namespace {

// Guards log_state and log_file of every slot. The two move together: off means no file, on or
// paused means an open one, except while KVR_CopyLog has the file closed to read it. The mutex
// isn't recursive, so helpers marked "Lock held" must not take it again, and boxes are shown only
// after it is released.
std::mutex log_lock;

bool is_open(unsigned n) {
  // The range test comes first so that the slot is never indexed out of bounds; a negative number
  // from a caller arrives as a huge unsigned one and fails here too.
  return n < KVR_TEXT_WINDOWS && kvr_text_windows[n].open.load(std::memory_order_acquire) == 1;
}

void show_create_failure() { platform::message_box(nullptr, "Can't create file for LOG!", "Error"); }

// Lock held.
void close_file(TextWindowSlot& slot) {
  // fclose must not get a null pointer; clearing the field afterwards lets a slot be closed twice
  // without harm.
  if (slot.log_file) std::fclose(slot.log_file);
  slot.log_file = nullptr;
}

// Lock held. Line-buffered: every line goes to the file as its line feed is written.
std::FILE* open_file(const std::optional<std::string>& name, const char* mode) {
  // A missing name ends like a failed fopen, so callers test only for null.
  std::FILE* file = name ? std::fopen(name->c_str(), mode) : nullptr;
  // setvbuf has to come before any other operation on the stream.
  if (file) std::setvbuf(file, nullptr, _IOLBF, BUFSIZ);
  return file;
}

// Lock held.
void close_all() {
  for (TextWindowSlot& slot : kvr_text_windows) {
    close_file(slot);
    slot.log_state = kvr_log_off;
  }
}

enum class ReadResult { done, no_file, no_memory };

ReadResult read_whole_file(const std::optional<std::string>& name, std::string& content) {
  std::FILE* file = name ? std::fopen(name->c_str(), "rb") : nullptr;
  if (!file) return ReadResult::no_file;
  ReadResult result = ReadResult::done;
  // Caught here so that the file is still closed when the string can't grow.
  try {
    char chunk[8192];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) content.append(chunk, got);
  } catch (const std::bad_alloc&) {
    result = ReadResult::no_memory;
  }
  std::fclose(file);
  return result;
}

}  // namespace

std::optional<std::string> LogFileName(unsigned n) {
  char digits[32];
  std::snprintf(digits, sizeof digits, "KOVRAL%d%u.LOG", kvr_instance, n);
  std::string name = std::string(kvr_start_dir) + digits;
  // PATH_MAX counts the terminating zero, so a name of exactly that length is already too long.
  if (name.size() >= PATH_MAX) return std::nullopt;
  return name;
}

int LogState(unsigned n) {
  if (n >= KVR_TEXT_WINDOWS) return kvr_log_off;
  std::lock_guard lock(log_lock);
  return kvr_text_windows[n].log_state;
}

int KVR_StartLog(unsigned n) {
  if (!is_open(n)) return 3;
  TextWindowSlot& slot = kvr_text_windows[n];
  {
    std::lock_guard lock(log_lock);
    if (slot.log_state == kvr_log_on) return 1;
    // The paused file is still open, so changing the state is enough and the earlier lines stay.
    if (slot.log_state == kvr_log_paused) {
      slot.log_state = kvr_log_on;
      return 0;
    }
    const std::optional<std::string> name = LogFileName(n);
    slot.log_file = open_file(name, "w");
    if (slot.log_file) {
      slot.log_state = kvr_log_on;
      return 0;
    }
  }
  show_create_failure();  // outside the lock: the box pumps, and pumping may print
  return 2;
}

int KVR_StopLog(unsigned n) {
  if (!is_open(n)) return 2;
  std::lock_guard lock(log_lock);
  TextWindowSlot& slot = kvr_text_windows[n];
  if (slot.log_state == kvr_log_off) return 1;
  slot.log_state = kvr_log_paused;
  return 0;
}

void KVR_CloseLogs() {
  std::lock_guard lock(log_lock);
  close_all();
}

void CloseLogsAtEnd(EndKind kind) {
  // An orderly end waits for the lock as long as it takes; otherwise the wait is bounded, and if
  // it fails the files are left as they are.
  std::unique_lock lock(log_lock, std::defer_lock);
  if (kind == EndKind::orderly)
    lock.lock();
  else if (!LockWithinAbandonedWait(lock))
    return;
  close_all();
}

void CloseLog(unsigned n) {
  // Only the range is tested, not whether the window is open, since the log may belong to a window
  // already destroyed.
  if (n >= KVR_TEXT_WINDOWS) return;
  std::lock_guard lock(log_lock);
  close_file(kvr_text_windows[n]);
  kvr_text_windows[n].log_state = kvr_log_off;
}

int KVR_CopyLog(unsigned n) {
  if (!is_open(n)) return 4;
  TextWindowSlot& slot = kvr_text_windows[n];
  const std::optional<std::string> name = LogFileName(n);
  {
    std::lock_guard lock(log_lock);
    // log_state stays as it was, which tells the second locked block whether to reopen. A log that
    // is off can be copied too, if its file exists.
    close_file(slot);  // flushed, so the copy holds everything printed so far
  }
  std::string content;
  int result = 0;
  switch (read_whole_file(name, content)) {
    case ReadResult::no_file:
      KVR_Pause("Can't open LOG file!");
      result = 2;
      break;
    case ReadResult::no_memory:
      KVR_Pause("No enough memory (copy log)");
      result = 3;
      break;
    case ReadResult::done:
      // Text on the clipboard ends at its first zero byte.
      content.resize(std::min(content.find('\0'), content.size()));
      if (!platform::clipboard_put_text(content)) result = 1;
      break;
  }
  bool reopen_failed = false;
  {
    std::lock_guard lock(log_lock);
    // Read again because the lock was free meanwhile: a log closed in between stays closed.
    if (slot.log_state != kvr_log_off) {
      // Append mode keeps what was just copied, where the "w" of KVR_StartLog would empty the
      // file.
      slot.log_file = open_file(name, "a");
      if (!slot.log_file) {
        slot.log_state = kvr_log_off;
        reopen_failed = true;
      }
    }
  }
  if (reopen_failed) show_create_failure();
  return result;
}

void WriteToLog(TextWindowSlot& slot, std::string_view text) {
  std::lock_guard lock(log_lock);
  // The file is tested as well as the state, because it is null while KVR_CopyLog reads, even with
  // the state still on.
  if (slot.log_state == kvr_log_on && slot.log_file) std::fwrite(text.data(), 1, text.size(), slot.log_file);
}
