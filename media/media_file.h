// Pictures and videos decoded with FFmpeg's libraries: a file opened as a plain local file
// (no other protocol, so a name cannot make it fetch or read anything else), its best
// video stream decoded picture by picture in presentation order, and a JPEG or PNG picture
// held in memory. Nothing here scales or converts.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>

extern "C" {
struct AVFrame;
}

namespace kvr_media {

struct FrameRelease {
  void operator()(AVFrame* frame) const;
};
using FramePointer = std::unique_ptr<AVFrame, FrameRelease>;
FramePointer make_frame();

// Why a file cannot serve: whether it could not be read at all or holds nothing usable,
// the errno behind it (0 if none) and a reason for the operator.
enum class MediaFault { none, unreadable, unusable };
struct MediaProblem {
  MediaFault fault = MediaFault::none;
  int error = 0;
  std::string reason;
};

class MediaFile {
 public:
  // Opens the file and its decoder; null with the problem when it holds no video stream
  // that can be decoded. The open, and every read until give_up_on says otherwise, gives
  // up as soon as *give_up is true (nullptr: never), however the file blocks.
  static std::unique_ptr<MediaFile> open(const std::string& path, MediaProblem& problem,
                                         const std::atomic<bool>* give_up);
  ~MediaFile();

  // From now on reads give up (AVERROR_EXIT) as soon as *give_up is true; safe while a
  // read runs on another thread.
  void give_up_on(const std::atomic<bool>* give_up);

  // The next picture into frame: 0, AVERROR_EOF at the end of the file, or another
  // negative AVERROR when reading fails. Packets the decoder refuses are skipped.
  int next_picture(AVFrame* frame);
  // Its time in seconds, from its time stamp; NaN when it has none.
  double seconds_of(const AVFrame* frame) const;
  // Back to the start of the file for the next pass; 0 or a negative AVERROR.
  int rewind();

  struct Parts;

 private:
  explicit MediaFile(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

// Decodes one still picture of that coding from bytes into frame; false when they hold none.
enum class StillCoding { jpeg, png };
bool decode_still(std::span<const uint8_t> bytes, StillCoding coding, AVFrame* frame);

// The errno behind an AVERROR code (a file that is missing or unreadable), 0 when none is.
int errno_of(int media_error);
// Text for an AVERROR code.
std::string media_error_text(int error);

// FFmpeg's own messages are left out: the module says in one line what went wrong.
void quiet_media_library();

}  // namespace kvr_media
