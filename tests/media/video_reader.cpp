// Decoding through the library's reader, conversion to BGR0 (the words' bytes) with
// libswscale, without scaling.
#include "video_reader.h"

#include "media/media_file.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libswscale/swscale.h>
}

namespace media_test {

// Pulls pictures one by one into a single reused frame until the end or an error, and stores each
// as packed words along with its time, so pictures and seconds share their indices. Pictures read
// before an error are kept.
DecodedPictures read_pictures(const std::string& path) {
  DecodedPictures decoded;
  kvr_media::MediaProblem problem;
  std::unique_ptr<kvr_media::MediaFile> file = kvr_media::MediaFile::open(path, problem, nullptr);
  if (!file) {
    decoded.fault = problem.reason;
    return decoded;
  }
  kvr_media::FramePointer frame = kvr_media::make_frame();
  for (;;) {
    const int got = file->next_picture(frame.get());
    // The end code is negative too: tested after the general check, it would set a fault on every
    // complete read.
    if (got == AVERROR_EOF) break;
    if (got < 0) {
      decoded.fault = kvr_media::media_error_text(got);
      break;
    }
    decoded.width = frame->width;
    decoded.height = frame->height;
    std::vector<uint32_t> words(static_cast<size_t>(frame->width) * frame->height);
    SwsContext* convert = sws_getContext(frame->width, frame->height, static_cast<AVPixelFormat>(frame->format),
                                         frame->width, frame->height, AV_PIX_FMT_BGR0, SWS_POINT, nullptr,
                                         nullptr, nullptr);
    // On a little-endian machine the bytes 30 20 10 00 (hex) read as the word 0x00102030.
    uint8_t* target[4] = {reinterpret_cast<uint8_t*>(words.data()), nullptr, nullptr, nullptr};
    // Rows follow each other without padding, as in the vector: width 5 gives 20 bytes.
    const int target_rows[4] = {frame->width * 4, 0, 0, 0};
    sws_scale(convert, frame->data, frame->linesize, 0, frame->height, target, target_rows);
    sws_freeContext(convert);
    // BGR0 leaves the fourth byte as it likes: the words keep 0 there.
    for (uint32_t& w : words) w &= 0xFFFFFF;
    decoded.pictures.push_back(std::move(words));
    decoded.seconds.push_back(file->seconds_of(frame.get()));
  }
  return decoded;
}

}  // namespace media_test
