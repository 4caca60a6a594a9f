// Encoding with libavcodec, muxing with libavformat, BGR0 to the encoder's format with
// libswscale where it takes another.
#include "media/display_recorder.h"

#include <sys/statvfs.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "media/media_file.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace kvr_media {

namespace {

// Lossless encoders, best first, each with its options.
struct LosslessEncoder {
  const char* name;
  const char* options;  // "key=value:key=value" for the encoder's own options
};
constexpr LosslessEncoder lossless_encoders[] = {
    // Quantiser 0 is lossless; no look-ahead, so every picture is written as it comes.
    // The "fast" preset costs twice the processor time for a file 4 % smaller.
    {"libx264rgb", "preset=superfast:tune=zerolatency:qp=0"},
    {"ffv1", "level=3:slicecrc=1"},
    {"utvideo", ""},
};

// The picture as the program keeps it: 0x00RRGGBB words are B, G, R, 0 bytes.
constexpr AVPixelFormat word_format = AV_PIX_FMT_BGR0;
// Time stamps in milliseconds.
constexpr AVRational millisecond = {1, 1000};
// Clusters end at least once a second: a cut file loses at most that much.
constexpr const char* cluster_milliseconds = "1000";
// Pictures handed over and not yet encoded, at most.
constexpr size_t queue_depth = 4;
// Free space asked for at the start: ten seconds of uncompressed pictures at 30 a second
// (lossless pictures of the display come to about four fifths of that).
constexpr int64_t room_seconds = 10, room_rate = 30;

struct CodecRelease {
  void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct PacketRelease {
  void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};

std::string write_failure_text(int error) {
  if (error == AVERROR(EFBIG) || error == AVERROR(ENOSPC) || error == AVERROR(EDQUOT))
    return "the disk is full (" + media_error_text(error) + ")";
  return "writing failed: " + media_error_text(error);
}

// The folder that will hold the file: where the free space is counted.
std::string folder_of(const std::string& path) {
  const std::filesystem::path parent = std::filesystem::path(path).parent_path();
  return parent.empty() ? "." : parent.string();
}

}  // namespace

struct DisplayRecorder::Parts {
  struct Picture {
    std::vector<uint32_t> words;
    int64_t milliseconds = 0;
  };

  ~Parts() {
    sws_freeContext(convert);
    if (format) {
      if (format->pb) avio_closep(&format->pb);
      avformat_free_context(format);
    }
  }

  // On the encoding thread: sends a picture (or the end, null) and writes what comes out;
  // the AVERROR of the first write that fails, else 0.
  int encode(AVFrame* picture) {
    if (const int sent = avcodec_send_frame(codec.get(), picture); sent < 0) return sent;
    for (;;) {
      const int got = avcodec_receive_packet(codec.get(), packet.get());
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return 0;
      if (got < 0) return got;
      av_packet_rescale_ts(packet.get(), codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      const int written = av_interleaved_write_frame(format, packet.get());
      bytes.store(avio_tell(format->pb), std::memory_order_relaxed);
      if (written < 0) return written;
    }
  }

  int encode_picture(Picture& picture) {
    AVFrame* frame = source.get();
    frame->data[0] = reinterpret_cast<uint8_t*>(picture.words.data());
    frame->linesize[0] = width * 4;
    frame->pts = picture.milliseconds;
    if (convert) {
      if (av_frame_make_writable(converted.get()) < 0) return AVERROR(ENOMEM);
      sws_scale(convert, source->data, source->linesize, 0, height, converted->data,
                converted->linesize);
      converted->pts = picture.milliseconds;
      frame = converted.get();
    }
    return encode(frame);
  }

  void encode_all() {
    for (;;) {
      Picture picture;
      {
        std::unique_lock hold(lock);
        wake.wait(hold, [&] { return !queue.empty() || finishing; });
        if (queue.empty()) return;
        picture = std::move(queue.front());
        queue.pop_front();
      }
      const int result = failed.load() ? 0 : encode_picture(picture);
      std::lock_guard hold(lock);
      if (result < 0 && failure.empty()) {
        failure = write_failure_text(result);
        failed.store(true);
      }
      spare.push_back(std::move(picture.words));
      wake.notify_all();
    }
  }

  int width = 0, height = 0;
  std::string encoder_name;
  AVFormatContext* format = nullptr;
  AVStream* stream = nullptr;
  std::unique_ptr<AVCodecContext, CodecRelease> codec;
  std::unique_ptr<AVPacket, PacketRelease> packet{av_packet_alloc()};
  FramePointer source = make_frame();  // borrows a picture's words
  FramePointer converted;              // the encoder's format, where it is not BGR0
  SwsContext* convert = nullptr;
  std::atomic<int64_t> bytes{0};
  std::atomic<bool> failed{false};

  std::mutex lock;  // all below
  std::condition_variable wake;
  std::deque<Picture> queue;
  std::vector<std::vector<uint32_t>> spare;
  bool finishing = false;
  std::string failure;
  int64_t last_milliseconds = -1;

  std::mutex finish_lock;  // one finish at a time; held while the file is closed
  bool finished = false;
  std::thread thread;
};

DisplayRecorder::DisplayRecorder(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}
DisplayRecorder::~DisplayRecorder() { finish(); }

namespace {

// Opens the first lossless encoder there is for the picture size; null when none opens.
AVCodecContext* open_lossless_encoder(int width, int height, bool global_header,
                                      std::string& name) {
  for (const LosslessEncoder& choice : lossless_encoders) {
    const AVCodec* encoder = avcodec_find_encoder_by_name(choice.name);
    if (!encoder || !encoder->pix_fmts) continue;
    AVCodecContext* codec = avcodec_alloc_context3(encoder);
    if (!codec) return nullptr;
    codec->width = width;
    codec->height = height;
    codec->time_base = millisecond;
    codec->pix_fmt = encoder->pix_fmts[0];
    for (const AVPixelFormat* f = encoder->pix_fmts; *f != AV_PIX_FMT_NONE; ++f)
      if (*f == word_format) codec->pix_fmt = word_format;
    if (global_header) codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    AVDictionary* options = nullptr;
    av_dict_parse_string(&options, choice.options, "=", ":", 0);
    const int opened = avcodec_open2(codec, encoder, &options);
    av_dict_free(&options);
    if (opened == 0) {
      name = choice.name;
      return codec;
    }
    avcodec_free_context(&codec);
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<DisplayRecorder> DisplayRecorder::start(const std::string& path, int width,
                                                        int height, std::string& reason) {
  quiet_media_library();
  struct statvfs disk {};
  const int64_t needed = int64_t{width} * height * 3 * room_rate * room_seconds;
  if (statvfs(folder_of(path).c_str(), &disk) == 0 &&
      static_cast<int64_t>(disk.f_bavail) * static_cast<int64_t>(disk.f_frsize) < needed) {
    reason = "no room: " + std::to_string(needed >> 20) + " MB free are needed for " +
             std::to_string(room_seconds) + " s";
    return nullptr;
  }
  auto parts = std::make_unique<Parts>();
  Parts& p = *parts;
  p.width = width;
  p.height = height;
  if (avformat_alloc_output_context2(&p.format, nullptr, "matroska", nullptr) < 0 || !p.packet ||
      !p.source) {
    reason = "out of memory";
    return nullptr;
  }
  p.codec.reset(open_lossless_encoder(width, height,
                                      p.format->oformat->flags & AVFMT_GLOBALHEADER, p.encoder_name));
  if (!p.codec) {
    reason = "no lossless encoder (libx264rgb, ffv1 or utvideo) can be opened";
    return nullptr;
  }
  p.source->format = word_format;
  p.source->width = width;
  p.source->height = height;
  if (p.codec->pix_fmt != word_format) {
    p.converted = make_frame();
    p.convert = sws_getContext(width, height, word_format, width, height, p.codec->pix_fmt,
                               SWS_POINT, nullptr, nullptr, nullptr);
    if (!p.converted || !p.convert) {
      reason = "out of memory";
      return nullptr;
    }
    p.converted->format = p.codec->pix_fmt;
    p.converted->width = width;
    p.converted->height = height;
    if (av_frame_get_buffer(p.converted.get(), 0) < 0) {
      reason = "out of memory";
      return nullptr;
    }
  }
  p.stream = avformat_new_stream(p.format, nullptr);
  if (!p.stream || avcodec_parameters_from_context(p.stream->codecpar, p.codec.get()) < 0) {
    reason = "out of memory";
    return nullptr;
  }
  p.stream->time_base = millisecond;
  // Every packet reaches the file at once: a kill loses only the cluster being made.
  p.format->flags |= AVFMT_FLAG_FLUSH_PACKETS;
  AVDictionary* protocol = nullptr;
  av_dict_set(&protocol, "protocol_whitelist", "file", 0);
  const int opened = avio_open2(&p.format->pb, ("file:" + path).c_str(), AVIO_FLAG_WRITE, nullptr,
                                &protocol);
  av_dict_free(&protocol);
  if (opened < 0) {
    reason = media_error_text(opened);
    return nullptr;
  }
  AVDictionary* muxing = nullptr;
  av_dict_set(&muxing, "cluster_time_limit", cluster_milliseconds, 0);
  const int header = avformat_write_header(p.format, &muxing);
  av_dict_free(&muxing);
  if (header < 0) {
    reason = write_failure_text(header);
    return nullptr;
  }
  p.bytes.store(avio_tell(p.format->pb));
  try {
    p.thread = std::thread(&Parts::encode_all, &p);
  } catch (const std::system_error& failure) {
    reason = failure.what();
    return nullptr;
  }
  return std::unique_ptr<DisplayRecorder>(new DisplayRecorder(std::move(parts)));
}

bool DisplayRecorder::add(const uint32_t* words, int64_t milliseconds) {
  Parts& p = *parts_;
  std::unique_lock hold(p.lock);
  p.wake.wait(hold, [&] { return p.queue.size() < queue_depth || p.finishing || p.failed.load(); });
  if (p.finishing || p.failed.load()) return false;
  Parts::Picture picture;
  if (!p.spare.empty()) {
    picture.words = std::move(p.spare.back());
    p.spare.pop_back();
  }
  picture.words.assign(words, words + static_cast<size_t>(p.width) * p.height);
  picture.milliseconds = milliseconds > p.last_milliseconds ? milliseconds : p.last_milliseconds + 1;
  p.last_milliseconds = picture.milliseconds;
  p.queue.push_back(std::move(picture));
  p.wake.notify_all();
  return true;
}

std::string DisplayRecorder::finish() {
  Parts& p = *parts_;
  std::lock_guard closing(p.finish_lock);
  if (!p.finished) {
    p.finished = true;
    {
      std::lock_guard hold(p.lock);
      p.finishing = true;
    }
    p.wake.notify_all();
    if (p.thread.joinable()) p.thread.join();
    if (!p.failed.load()) {
      int result = p.encode(nullptr);
      if (result == 0) result = av_write_trailer(p.format);
      if (result < 0) {
        std::lock_guard hold(p.lock);
        p.failure = write_failure_text(result);
        p.failed.store(true);
      }
    }
    p.bytes.store(avio_tell(p.format->pb));
    avio_closep(&p.format->pb);
  }
  std::lock_guard hold(p.lock);
  return p.failure;
}

int64_t DisplayRecorder::bytes_written() const { return parts_->bytes.load(std::memory_order_relaxed); }

std::string DisplayRecorder::failure() const {
  std::lock_guard hold(parts_->lock);
  return parts_->failure;
}

const std::string& DisplayRecorder::encoder_name() const { return parts_->encoder_name; }

}  // namespace kvr_media
