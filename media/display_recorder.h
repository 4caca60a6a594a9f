// A recording of a picture that changes every pass, kept exact: lossless RGB video
// (H.264 in RGB at quantiser 0 with a fast preset, else FFV1, else UT Video) in Matroska, whose clusters
// end at least once a second, so a file cut short by a kill or a full disk still plays up
// to its last whole cluster. Pictures are 0x00RRGGBB words, top row first; they are
// copied when handed over and encoded on a thread of the recorder's own.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kvr_media {

class DisplayRecorder {
 public:
  // Opens the file for width x height pictures; null, with the reason, when it cannot be
  // written or no lossless encoder is there.
  static std::unique_ptr<DisplayRecorder> start(const std::string& path, int width, int height,
                                                std::string& reason);
  ~DisplayRecorder();  // finishes

  // Hands over one picture, taken `milliseconds` after the recording started (times that
  // do not grow are moved one millisecond after the last). Waits while the encoder is
  // some pictures behind. False once the recording has failed (failure() says why).
  bool add(const uint32_t* words, int64_t milliseconds);
  // Encodes what is handed over, writes the end of the file and closes it; the reason
  // the recording failed, empty when none. Safe from any thread; later calls do nothing.
  std::string finish();

  // Bytes in the file so far.
  int64_t bytes_written() const;
  // Why the recording stopped, empty while it works.
  std::string failure() const;
  // The encoder's name, for the operator.
  const std::string& encoder_name() const;

  struct Parts;

 private:
  explicit DisplayRecorder(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

}  // namespace kvr_media
