// The X CLIPBOARD. Put calls hand the data to a clipboard thread that owns the selection
// and serves other programs until one of them takes it over; take calls ask the current
// owner and give up at a deadline. Safe from any thread.
#pragma once
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// A read gives up at its deadline, however the owner sends (INCR included), and gives
// nothing: by default a few seconds after the call. One deadline serves all the reads
// of one paste, so an owner that is slow to answer holds up a paste only once.
using ClipboardDeadline = std::chrono::steady_clock::time_point;
constexpr std::chrono::seconds clipboard_read_time_limit{3};
ClipboardDeadline clipboard_read_deadline();  // now + clipboard_read_time_limit

// Text (UTF-8 narrow, or UTF-16), offered as UTF8_STRING, STRING and TEXT.
bool clipboard_put_text(std::string_view utf8);
std::optional<std::string> clipboard_take_text(ClipboardDeadline deadline = clipboard_read_deadline());
std::optional<std::u16string> clipboard_take_text_utf16(ClipboardDeadline deadline = clipboard_read_deadline());

// Binary data under MIME targets (for example "image/bmp" and "image/png"); several
// formats may be offered at once.
struct ClipboardFormat {
  std::string target;
  std::vector<uint8_t> data;
};
bool clipboard_put(std::vector<ClipboardFormat> formats);
std::optional<std::vector<uint8_t>> clipboard_take(std::string_view target,
                                                   ClipboardDeadline deadline = clipboard_read_deadline());
bool clipboard_offers(std::string_view target, ClipboardDeadline deadline = clipboard_read_deadline());
// The targets the owner offers, read once; nothing when there is no owner or it did not
// answer in time.
std::optional<std::vector<std::string>> clipboard_targets(ClipboardDeadline deadline = clipboard_read_deadline());

// The most one read takes from another program; a larger transfer gives nothing.
constexpr size_t clipboard_max_transfer_bytes = 256u * 1024 * 1024;

// At program end: hands the data to a clipboard manager when one runs, then stops the
// clipboard thread.
void clipboard_shutdown();

}  // namespace platform
