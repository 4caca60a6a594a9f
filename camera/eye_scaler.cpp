// The eye is cut out of the picture by moving its plane pointers (no copy); an eye that
// starts between two chroma samples starts at the next one, losing at most a column or
// row rather than taking one of the other eye.
#include "camera/eye_scaler.h"

#include <algorithm>
#include <cstring>

#include "media/media_file.h"
#include "camera/oxc.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace kvr_camera {

namespace {

// Area averaging: every picture pixel counts when an eye is made smaller.
constexpr int scale_flags = SWS_AREA;

// The full-range "J" formats of JPEG pictures as the plain formats they are, and whether
// the picture's values span the full range.
AVPixelFormat plain_format(AVPixelFormat format, bool& full_range) {
  switch (format) {
    case AV_PIX_FMT_YUVJ420P: full_range = true; return AV_PIX_FMT_YUV420P;
    case AV_PIX_FMT_YUVJ422P: full_range = true; return AV_PIX_FMT_YUV422P;
    case AV_PIX_FMT_YUVJ444P: full_range = true; return AV_PIX_FMT_YUV444P;
    case AV_PIX_FMT_YUVJ440P: full_range = true; return AV_PIX_FMT_YUV440P;
    case AV_PIX_FMT_YUVJ411P: full_range = true; return AV_PIX_FMT_YUV411P;
    default: return format;
  }
}

int round_up(int value, int step) { return (value + step - 1) / step * step; }

}  // namespace

EyeScaler::~EyeScaler() { sws_freeContext(context_); }

bool EyeScaler::convert(const AVFrame& picture, const EyePlace& eye, int target_format,
                        uint8_t* target, int row_bytes, int pixel_bytes) {
  const auto* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture.format));
  if (!format) return false;
  const int left = round_up(eye.pixels.x, 1 << format->log2_chroma_w);
  const int top = round_up(eye.pixels.y, 1 << format->log2_chroma_h);
  const int width = eye.pixels.width - (left - eye.pixels.x);
  const int height = eye.pixels.height - (top - eye.pixels.y);
  if (width < 1 || height < 1) return false;

  kvr_media::FramePointer cut(av_frame_clone(&picture));
  if (!cut) return false;
  cut->crop_left = left;
  cut->crop_top = top;
  cut->crop_right = picture.width - left - width;
  cut->crop_bottom = picture.height - top - height;
  if (av_frame_apply_cropping(cut.get(), AV_FRAME_CROP_UNALIGNED) < 0) return false;

  // Grey pictures of unstated range are full range: a grey JPEG (the usual depth map of
  // a photo) is decoded without one.
  const bool grey = format->nb_components <= 2 && !(format->flags & AV_PIX_FMT_FLAG_PAL);
  bool full_range = picture.color_range == AVCOL_RANGE_JPEG ||
                    (grey && picture.color_range == AVCOL_RANGE_UNSPECIFIED);
  const AVPixelFormat source = plain_format(static_cast<AVPixelFormat>(picture.format), full_range);
  if (!sws_isSupportedInput(source)) return false;
  const PixelRect place = fitted_rect(eye.shape_width, eye.shape_height);
  SwsContext* context =
      sws_getCachedContext(context_, cut->width, cut->height, source, place.width, place.height,
                           static_cast<AVPixelFormat>(target_format), scale_flags, nullptr,
                           nullptr, nullptr);
  if (!context) return false;
  context_ = context;
  const int colour_space =
      picture.colorspace == AVCOL_SPC_UNSPECIFIED ? SWS_CS_DEFAULT : picture.colorspace;
  sws_setColorspaceDetails(context_, sws_getCoefficients(colour_space), full_range ? 1 : 0,
                           sws_getCoefficients(SWS_CS_DEFAULT), 1, 0, 1 << 16, 1 << 16);

  uint8_t* planes[4] = {target + place.y * row_bytes + place.x * pixel_bytes, nullptr, nullptr,
                        nullptr};
  const int plane_rows[4] = {row_bytes, 0, 0, 0};
  return sws_scale(context_, cut->data, cut->linesize, 0, cut->height, planes, plane_rows) ==
         place.height;
}

bool EyeScaler::scale(const AVFrame& picture, const EyePlace& eye, unsigned char* frame) {
  std::memset(frame, 0, oxc_frame_bytes);
  return convert(picture, eye, AV_PIX_FMT_BGR24, frame, oxc_frame_width * 3, 3);
}

DepthLevels depth_levels(bool far_bright) {
  DepthLevels levels;
  for (int level = 0; level < 256; ++level) levels[level] = static_cast<uint8_t>(far_bright ? 255 - level : level);
  return levels;
}

bool EyeScaler::scale_depth(const AVFrame& picture, const EyePlace& eye, const DepthLevels& nearness,
                            unsigned char* frame) {
  constexpr int pixels = oxc_frame_width * oxc_frame_height;
  const auto* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(picture.format));
  if (!format) return false;
  // A map in colour (grey in every channel) goes the colour's way, exact to the level;
  // through the library's grey conversion its levels would come out a little low.
  const bool in_colour = format->nb_components > 2 || (format->flags & AV_PIX_FMT_FLAG_PAL);
  if (in_colour) {
    if (!scale(picture, eye, frame)) return false;
  } else {
    depth_.assign(pixels, 0);
    if (!convert(picture, eye, AV_PIX_FMT_GRAY16, reinterpret_cast<uint8_t*>(depth_.data()),
                 oxc_frame_width * 2, 2))
      return false;
  }
  // Outside the map is farthest (0) whichever way the map counts.
  const PixelRect place = fitted_rect(eye.shape_width, eye.shape_height);
  for (int y = 0; y < oxc_frame_height; ++y)
    for (int x = 0; x < oxc_frame_width; ++x) {
      const int i = y * oxc_frame_width + x;
      const bool inside = x >= place.x && x < place.x + place.width && y >= place.y &&
                          y < place.y + place.height;
      const int value = in_colour ? frame[3 * i + 1] : (depth_[i] + 128) / 257;
      frame[3 * i] = frame[3 * i + 1] = frame[3 * i + 2] = inside ? nearness[value] : 0;
    }
  return true;
}

}  // namespace kvr_camera
