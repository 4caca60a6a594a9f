// Encoding with libavcodec, muxing with libavformat, BGR24 to the encoder's format with
// libswscale.
#include "video_writer.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

namespace camera_test {

namespace {

// Holds what one write makes and frees it, whatever step fails.
struct Writing {
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  SwsContext* convert = nullptr;
  bool file_open = false;
  // Runs on whichever return ends write_video, so some pointers may still be null, which the free
  // calls accept. The file is closed before the format context goes: pb is a field of it, and
  // avformat_free_context does not close the file.
  ~Writing() {
    sws_freeContext(convert);
    av_packet_free(&packet);
    av_frame_free(&frame);
    avcodec_free_context(&codec);
    if (file_open) avio_closep(&format->pb);
    avformat_free_context(format);
  }

  // Sends a frame (or the end, with null) and stores every packet that comes out.
  bool encode(AVFrame* input, AVStream* stream) {
    if (avcodec_send_frame(codec, input) < 0) return false;
    // One frame can give no packet or several. EAGAIN means the encoder wants more input, EOF that
    // the drain begun by the null frame is complete; both count as success.
    for (;;) {
      const int got = avcodec_receive_packet(codec, packet);
      if (got == AVERROR(EAGAIN) || got == AVERROR_EOF) return true;
      if (got < 0) return false;
      if (packet->duration == 0) packet->duration = 1;  // one frame; else the last one has no time
      // Packet times come in codec ticks of 1/fps, while avformat_write_header may have given the
      // stream another unit. At 25 fps with a stream base of 1/12800, pts 3 becomes 1536.
      av_packet_rescale_ts(packet, codec->time_base, stream->time_base);
      packet->stream_index = stream->index;
      // The muxer takes over the packet's reference and leaves it blank, so the same packet serves
      // the next turn.
      if (av_interleaved_write_frame(format, packet) < 0) return false;
    }
  }
};

}  // namespace

std::string write_video(const VideoSpec& spec,
                        const std::function<void(int, std::vector<unsigned char>&)>& paint) {
  av_log_set_level(AV_LOG_QUIET);  // what fails is in the result; the rest is noise here
  Writing w;
  if (avformat_alloc_output_context2(&w.format, nullptr, nullptr, spec.path.c_str()) < 0)
    return "no container for " + spec.path;
  const AVCodec* encoder = avcodec_find_encoder_by_name(spec.encoder.c_str());
  if (!encoder) return "no encoder " + spec.encoder;
  AVStream* stream = avformat_new_stream(w.format, nullptr);
  w.codec = avcodec_alloc_context3(encoder);
  if (!stream || !w.codec) return "out of memory";
  w.codec->width = spec.width;
  w.codec->height = spec.height;
  w.codec->time_base = {1, spec.fps};
  w.codec->framerate = {spec.fps, 1};
  w.codec->pix_fmt = encoder->pix_fmts ? encoder->pix_fmts[0] : AV_PIX_FMT_YUV420P;
  w.codec->gop_size = 12;
  // Nearly lossless for the native encoder; a usual quality for H.264.
  w.codec->flags |= AV_CODEC_FLAG_QSCALE;
  w.codec->global_quality = FF_QP2LAMBDA * 2;
  // An encoder without these private options makes av_opt_set return an error, which is ignored so
  // that one set of settings serves different encoders.
  av_opt_set(w.codec->priv_data, "preset", "fast", 0);
  av_opt_set(w.codec->priv_data, "crf", "23", 0);
  // Has to be set before avcodec_open2: containers with this flag want the codec headers once, in
  // the file header.
  if (w.format->oformat->flags & AVFMT_GLOBALHEADER) w.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  if (avcodec_open2(w.codec, encoder, nullptr) < 0) return "encoder refuses the settings";
  if (avcodec_parameters_from_context(stream->codecpar, w.codec) < 0) return "no stream parameters";
  stream->time_base = w.codec->time_base;
  if (avio_open(&w.format->pb, spec.path.c_str(), AVIO_FLAG_WRITE) < 0) return "cannot write " + spec.path;
  w.file_open = true;
  if (avformat_write_header(w.format, nullptr) < 0) return "cannot write the header";

  w.frame = av_frame_alloc();
  w.packet = av_packet_alloc();
  w.convert = sws_getContext(spec.width, spec.height, AV_PIX_FMT_BGR24, spec.width, spec.height,
                             w.codec->pix_fmt, SWS_BICUBIC, nullptr, nullptr, nullptr);
  if (!w.frame || !w.packet || !w.convert) return "out of memory";
  w.frame->format = w.codec->pix_fmt;
  w.frame->width = spec.width;
  w.frame->height = spec.height;
  if (av_frame_get_buffer(w.frame, 0) < 0) return "out of memory";
  std::vector<unsigned char> bgr(static_cast<size_t>(spec.width) * spec.height * 3);
  for (int k = 0; k < spec.frames; ++k) {
    paint(k, bgr);
    // The encoder may still hold a reference to the previous picture's buffer; without this,
    // scaling could overwrite a picture still waiting to be encoded.
    if (av_frame_make_writable(w.frame) < 0) return "out of memory";
    const uint8_t* source[1] = {bgr.data()};
    const int source_rows[1] = {spec.width * 3};
    sws_scale(w.convert, source, source_rows, 0, spec.height, w.frame->data, w.frame->linesize);
    w.frame->pts = k;
    if (!w.encode(w.frame, stream)) return "encoding failed at frame " + std::to_string(k);
  }
  // Encoders may hold frames back for reordering or lookahead. Without this drain the last
  // pictures could be lost, and it has to come before the trailer.
  if (!w.encode(nullptr, stream)) return "encoding failed at the end";
  if (av_write_trailer(w.format) < 0) return "cannot write the trailer";
  return {};
}

}  // namespace camera_test
