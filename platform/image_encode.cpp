// Encoding surfaces as BMP, JPEG, GIF, PNG and TIFF files. 32-bit surfaces go out as
// 24-bit colour; 8-bit ones keep their 256 palette entries and indices exactly, which
// only a colour map and indices set by hand achieve (the codec's own palette
// conversions re-quantise). The file is written here, so no name reaches the codecs.
#include <Magick++.h>
#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cstring>

#include "image_codec.h"

namespace platform {

namespace {

constexpr std::array encoders{
    ImageEncoder{"image/bmp", "BMP"},   ImageEncoder{"image/jpeg", "JPEG"}, ImageEncoder{"image/gif", "GIF"},
    ImageEncoder{"image/png", "PNG"},   ImageEncoder{"image/tiff", "TIFF"},
};

bool is(const ImageEncoder& encoder, const char* codec) { return std::strcmp(encoder.codec, codec) == 0; }

MagickLib::Quantum quantum(uint32_t byte) { return static_cast<MagickLib::Quantum>(byte * (MaxRGB / 255)); }

Magick::Image true_colour(const Surface& surface, int w, int h) {
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  uint8_t* out = rgb.data();
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const uint32_t p = surface.bits == 32 ? surface.row32(y)[x] : surface.palette[surface.row8(y)[x]];
      *out++ = static_cast<uint8_t>(p >> 16);
      *out++ = static_cast<uint8_t>(p >> 8);
      *out++ = static_cast<uint8_t>(p);
    }
  }
  Magick::Image image(w, h, "RGB", MagickLib::CharPixel, rgb.data());
  image.matte(false);
  image.type(MagickLib::TrueColorType);
  image.depth(8);
  return image;
}

Magick::Image with_palette(const Surface& surface, int w, int h) {
  Magick::Image image(Magick::Geometry(w, h), Magick::Color(0, 0, 0));
  image.modifyImage();
  image.matte(false);
  image.image()->storage_class = MagickLib::PseudoClass;
  image.colorMapSize(256);
  for (int i = 0; i < 256; ++i) {
    const uint32_t c = surface.palette[i];
    image.colorMap(i, Magick::Color(quantum(c >> 16 & 0xff), quantum(c >> 8 & 0xff), quantum(c & 0xff)));
  }
  MagickLib::PixelPacket* pixel = image.getPixels(0, 0, w, h);
  MagickLib::IndexPacket* index = image.getIndexes();
  if (!pixel || !index) throw std::bad_alloc();
  const MagickLib::PixelPacket* map = image.image()->colormap;
  for (int y = 0; y < h; ++y) {
    const uint8_t* row = surface.row8(y);
    for (int x = 0; x < w; ++x) {
      *index++ = row[x];
      *pixel++ = map[row[x]];
    }
  }
  image.syncPixels();
  image.depth(8);
  return image;
}

// zlib level 1 with the "sub" row filter: six times quicker than the default on a full
// HD picture, at about twice the size.
constexpr unsigned quick_png_quality = 11;

std::optional<std::vector<uint8_t>> encode(const Surface& surface, int w, int h, const ImageEncoder& encoder,
                                           int jpeg_quality, bool quick) {
  if (w <= 0 || h <= 0 || w > surface.width || h > surface.height) return std::nullopt;
  start_image_codecs();
  try {
    const bool palette = surface.bits == 8 && !is(encoder, "JPEG");
    Magick::Image image = palette ? with_palette(surface, w, h) : true_colour(surface, w, h);
    if (is(encoder, "BMP")) {
      image.magick("BMP3");  // the 40-byte header every reader knows
      image.compressType(MagickLib::NoCompression);
    } else if (is(encoder, "PNG")) {
      image.magick(palette ? "PNG8" : "PNG24");
      if (quick) image.quality(quick_png_quality);
    } else if (is(encoder, "JPEG")) {
      image.magick("JPEG");
      image.quality(static_cast<unsigned>(jpeg_quality));
    } else if (is(encoder, "GIF")) {
      if (!palette) {
        image.quantizeColors(256);
        image.quantizeDither(true);
        image.quantize();
      }
      image.magick("GIF");
    } else {
      image.magick("TIFF");
    }
    Magick::Blob blob;
    try {
      image.write(&blob);
    } catch (const Magick::Warning&) {
      // Written with a remark; the data counts when there is some.
    }
    if (blob.length() == 0) return std::nullopt;
    const auto* data = static_cast<const uint8_t*>(blob.data());
    return std::vector<uint8_t>(data, data + blob.length());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

const ImageEncoder* find_image_encoder(std::string_view mime_type) {
  for (const ImageEncoder& e : encoders)
    if (mime_type == e.mime_type) return &e;
  return nullptr;
}

std::optional<std::vector<uint8_t>> encode_image(const Surface& surface, int w, int h,
                                                 const ImageEncoder& encoder, int jpeg_quality) {
  return encode(surface, w, h, encoder, jpeg_quality, false);
}

std::optional<std::vector<uint8_t>> encode_png_quickly(const Surface& surface) {
  return encode(surface, surface.width, surface.height, *find_image_encoder("image/png"), 0, true);
}

bool encode_image_file(const Surface& surface, int w, int h, const ImageEncoder& encoder, int jpeg_quality,
                       const std::string& path_utf8) {
  std::optional<std::vector<uint8_t>> bytes = encode_image(surface, w, h, encoder, jpeg_quality);
  if (!bytes) return false;
  const int fd = open(path_utf8.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes->size()) {
    const ssize_t n = write(fd, bytes->data() + done, bytes->size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return close(fd) == 0 && done == bytes->size();
}

}  // namespace platform
