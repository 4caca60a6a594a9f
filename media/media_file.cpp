// Demuxing and decoding with libavformat and libavcodec.
#include "media/media_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <limits>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
}

namespace kvr_media {

namespace {

// One decoding thread: 1080p H.264 decodes in a fraction of its frame time, and the
// decoder's frame threads would cost more in all and hold frames back.
constexpr int decoder_threads = 1;

struct PacketRelease {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct CodecRelease {
  void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
// avformat_close_input closes the input and frees its context; it nulls only the local copy of the
// pointer, which the unique_ptr is done with anyway.
struct FormatRelease {
  void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
using PacketPointer = std::unique_ptr<AVPacket, PacketRelease>;
using CodecPointer = std::unique_ptr<AVCodecContext, CodecRelease>;
using FormatPointer = std::unique_ptr<AVFormatContext, FormatRelease>;


// Decoders that draw text as a picture: FFmpeg takes any *.txt file for such "ANSI art".
bool draws_text(AVCodecID codec) {
  return codec == AV_CODEC_ID_ANSI || codec == AV_CODEC_ID_BINTEXT || codec == AV_CODEC_ID_XBIN ||
         codec == AV_CODEC_ID_IDF;
}

// Null stands for each way this can fail: no memory, parameters the codec refuses, or a failed
// open. The owning pointer frees the half-made context on those early returns. The thread count
// has to be set before avcodec_open2, which reads it when it sets up the decoder.
CodecPointer open_decoder(const AVCodec* decoder, const AVCodecParameters* parameters) {
  CodecPointer codec(avcodec_alloc_context3(decoder));
  if (!codec || avcodec_parameters_to_context(codec.get(), parameters) < 0) return nullptr;
  codec->thread_count = decoder_threads;
  // No deblocking of pictures that no other is predicted from: nothing drifts, and after
  // the eyes are scaled down the difference is far below one level (75 dB on the
  // benchmark's video), while a 1080p video costs a tenth less.
  codec->skip_loop_filter = AVDISCARD_NONREF;
  if (avcodec_open2(codec.get(), decoder, nullptr) < 0) return nullptr;
  return codec;
}

}  // namespace

// The demuxer's interrupt callback keeps a raw pointer to this object, so it must stay at one
// address while format lives. Members are destroyed in reverse order, so give_up is still there
// when format closes.
struct MediaFile::Parts {
  // Borrowed: the flag belongs to the caller and must outlive its use here. Null means never give
  // up.
  std::atomic<const std::atomic<bool>*> give_up{nullptr};
  FormatPointer format;
  CodecPointer codec;
  PacketPointer packet{av_packet_alloc()};
  int stream = -1;
  // True once the decoder has been sent the end of the stream; only rewind clears it.
  bool draining = false;
};

namespace {

// FFmpeg's interrupt callback, asked before and during every blocking step.
int gives_up(void* opaque) {
  // The acquire load pairs with the release store in give_up_on, which may swap the flag while a
  // read on another thread is asking.
  const std::atomic<bool>* flag = static_cast<MediaFile::Parts*>(opaque)->give_up.load(std::memory_order_acquire);
  return flag && flag->load(std::memory_order_acquire) ? 1 : 0;
}

}  // namespace

void FrameRelease::operator()(AVFrame* frame) const { av_frame_free(&frame); }

// The frame starts without picture buffers, and the pointer is null when memory runs out.
FramePointer make_frame() { return FramePointer(av_frame_alloc()); }

// FFmpeg's own codes are four-character tags, far beyond the system's errno values.
int errno_of(int media_error) { return media_error < 0 && -media_error < 4096 ? -media_error : 0; }

std::string media_error_text(int error) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(error, text, sizeof text);
  return text;
}

void quiet_media_library() {
  static std::once_flag once;
  std::call_once(once, [] { av_log_set_level(AV_LOG_QUIET); });
}

MediaFile::MediaFile(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
// Defined here because Parts is an incomplete type in the header, where unique_ptr could not
// delete it.
MediaFile::~MediaFile() = default;

void MediaFile::give_up_on(const std::atomic<bool>* give_up) {
  parts_->give_up.store(give_up, std::memory_order_release);
}

std::unique_ptr<MediaFile> MediaFile::open(const std::string& path, MediaProblem& problem,
                                           const std::atomic<bool>* give_up) {
  quiet_media_library();
  auto parts = std::make_unique<Parts>();
  parts->give_up.store(give_up, std::memory_order_relaxed);
  AVFormatContext* format = avformat_alloc_context();
  if (!format) {
    problem = {MediaFault::unusable, ENOMEM, "its demuxer cannot be set up"};
    return nullptr;
  }
  // Set before avformat_open_input, since that call can already block.
  format->interrupt_callback = {gives_up, parts.get()};
  AVDictionary* options = nullptr;
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  // "file:" makes the whole name a path, whatever it looks like.
  const int opened = avformat_open_input(&format, ("file:" + path).c_str(), nullptr, &options);
  av_dict_free(&options);
  // A failed avformat_open_input has freed the context itself, so ownership is taken only on
  // success; the raw pointer stays valid below as a borrowed one.
  if (opened >= 0) parts->format.reset(format);
  auto given_up = [&] {
    if (!gives_up(parts.get())) return false;
    problem = {MediaFault::unreadable, EINTR, "the open was given up"};
    return true;
  };
  // Asked before the error is looked at: an interrupted open returns AVERROR_EXIT, a tag without
  // an errno, and would otherwise be reported as "not a picture or video".
  if (given_up()) return nullptr;
  if (opened < 0) {
    // A missing file gives AVERROR(ENOENT), -2, so errno_of returns 2 and the fault is unreadable.
    // AVERROR_INVALIDDATA is a tag, gives 0, and the fault is unusable.
    if (errno_of(opened) != 0)
      problem = {MediaFault::unreadable, -opened, media_error_text(opened)};
    else
      problem = {MediaFault::unusable, EINVAL, "not a picture or video"};
    return nullptr;
  }
  if (avformat_find_stream_info(format, nullptr) < 0) {
    if (given_up()) return nullptr;
    problem = {MediaFault::unusable, EINVAL, "not a picture or video"};
    return nullptr;
  }
  const AVCodec* decoder = nullptr;
  parts->stream = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
  if (parts->stream == AVERROR_STREAM_NOT_FOUND) {
    problem = {MediaFault::unusable, EINVAL, "no video stream"};
    return nullptr;
  }
  // The index may still be a negative error here, so it is tested before it is used on the streams
  // array.
  if (parts->stream >= 0 && draws_text(format->streams[parts->stream]->codecpar->codec_id)) {
    problem = {MediaFault::unusable, EINVAL, "not a picture or video"};
    return nullptr;
  }
  // A video stream without a decoder comes back as a negative code other than
  // AVERROR_STREAM_NOT_FOUND and ends here.
  if (parts->stream < 0 || !decoder) {
    problem = {MediaFault::unusable, EINVAL, "no decoder for its video"};
    return nullptr;
  }
  parts->codec = open_decoder(decoder, format->streams[parts->stream]->codecpar);
  if (!parts->codec || !parts->packet) {
    problem = {MediaFault::unusable, ENOMEM, "its decoder cannot be set up"};
    return nullptr;
  }
  return std::unique_ptr<MediaFile>(new MediaFile(std::move(parts)));
}

// Asks the decoder first and reads a packet only when it yields no picture, because one packet may
// give none, one or several. After the end, calls keep returning AVERROR_EOF until rewind.
int MediaFile::next_picture(AVFrame* frame) {
  Parts& p = *parts_;
  for (;;) {
    const int received = avcodec_receive_frame(p.codec.get(), frame);
    if (received == 0 || received == AVERROR_EOF) return received;
    if (received != AVERROR(EAGAIN) && received != AVERROR_INVALIDDATA) return received;
    // Nothing is left to feed, so wanting more input or hitting damaged data now counts as the
    // end.
    if (p.draining) return AVERROR_EOF;
    const int read = av_read_frame(p.format.get(), p.packet.get());
    if (read == AVERROR_EOF) {
      p.draining = true;
      // The null packet starts draining: pictures the decoder held back for reordering come out of
      // the following receives.
      avcodec_send_packet(p.codec.get(), nullptr);
      continue;
    }
    if (read < 0) return read;
    // The result is dropped on purpose, so a refused packet is passed over and the loop reads the
    // next one.
    if (p.packet->stream_index == p.stream) avcodec_send_packet(p.codec.get(), p.packet.get());
    // The same packet is reused for every read, so its data is released each time, for packets of
    // other streams too.
    av_packet_unref(p.packet.get());
  }
}

double MediaFile::seconds_of(const AVFrame* frame) const {
  const int64_t stamp = frame->best_effort_timestamp;
  if (stamp == AV_NOPTS_VALUE) return std::numeric_limits<double>::quiet_NaN();
  // A stamp of 180000 in a time base of 1/90000 is 2.0 seconds. The stream's start time is not
  // subtracted, so the first picture need not be at 0.
  return static_cast<double>(stamp) * av_q2d(parts_->format->streams[parts_->stream]->time_base);
}

int MediaFile::rewind() {
  Parts& p = *parts_;
  const AVStream* stream = p.format->streams[p.stream];
  // Start time and seek target are both in the stream's time base, so no conversion is needed.
  const int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  const int sought = av_seek_frame(p.format.get(), p.stream, start, AVSEEK_FLAG_BACKWARD);
  if (sought < 0) return sought;
  // Without the flush a drained decoder would go on reporting the end, and old reference pictures
  // could leak into the new pass. A failed seek returns earlier and leaves decoder and draining as
  // they were.
  avcodec_flush_buffers(p.codec.get());
  p.draining = false;
  return 0;
}

bool decode_still(std::span<const uint8_t> bytes, StillCoding coding, AVFrame* frame) {
  quiet_media_library();
  const AVCodec* decoder =
      avcodec_find_decoder(coding == StillCoding::png ? AV_CODEC_ID_PNG : AV_CODEC_ID_MJPEG);
  if (!decoder) return false;
  CodecPointer codec(avcodec_alloc_context3(decoder));
  PacketPointer packet(av_packet_alloc());
  if (!codec || !packet || avcodec_open2(codec.get(), decoder, nullptr) < 0) return false;
  // The decoder may read a little past a packet's end: the packet's own padded copy.
  if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max() - AV_INPUT_BUFFER_PADDING_SIZE) ||
      av_new_packet(packet.get(), static_cast<int>(bytes.size())) < 0)
    return false;
  std::copy(bytes.begin(), bytes.end(), packet->data);
  if (avcodec_send_packet(codec.get(), packet.get()) < 0) return false;
  // Ends the stream after its only packet, so a decoder that delays its output gives the picture
  // up to the single receive below.
  avcodec_send_packet(codec.get(), nullptr);
  return avcodec_receive_frame(codec.get(), frame) == 0;
}

}  // namespace kvr_media
