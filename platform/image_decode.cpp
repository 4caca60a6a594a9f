// Decoding image files. The format is taken from the file's first bytes and only BMP,
// JPEG, GIF, PNG, TIFF and WMF go to the codecs, so no name or content can reach any
// other of their readers (EMF among them: no reader of it here is safe). BMP headers are
// checked here too, for the two variants the codec gets wrong.
#include <Magick++.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cstring>

#include "image_codec.h"

namespace platform {

namespace {

struct Signature {
  const char* codec;
  size_t offset;
  std::string_view bytes;
};
using namespace std::string_view_literals;
constexpr std::array signatures{
    Signature{"BMP", 0, "BM"sv},
    Signature{"PNG", 0, "\x89PNG\r\n\x1a\n"sv},
    Signature{"GIF", 0, "GIF87a"sv},
    Signature{"GIF", 0, "GIF89a"sv},
    Signature{"JPEG", 0, "\xff\xd8\xff"sv},
    Signature{"TIFF", 0, "II*\0"sv},
    Signature{"TIFF", 0, "MM\0*"sv},
    Signature{"WMF", 0, "\xd7\xcd\xc6\x9a"sv},  // placeable metafile
    Signature{"WMF", 0, "\x01\0\x09\0"sv},      // plain metafile in memory
    Signature{"WMF", 0, "\x02\0\x09\0"sv},      // plain metafile on disk
};

const char* codec_of(std::span<const uint8_t> bytes) {
  for (const Signature& s : signatures) {
    if (bytes.size() >= s.offset + s.bytes.size() &&
        std::memcmp(bytes.data() + s.offset, s.bytes.data(), s.bytes.size()) == 0)
      return s.codec;
  }
  return nullptr;
}

uint32_t le16(std::span<const uint8_t> b, size_t at) { return b[at] | b[at + 1] << 8; }
uint32_t le32(std::span<const uint8_t> b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// What the BMP header says that the codec's pixels need mending for.
struct BmpFixes {
  bool opaque = false;              // 32 bits without alpha: the codec reads alpha 0
  std::array<int, 3> channel_bits{};  // 16 bits: red, green, blue widths, or 0
};

BmpFixes bmp_fixes(std::span<const uint8_t> b) {
  BmpFixes fixes;
  if (b.size() < 14 + 40 || le32(b, 14) < 40) return fixes;
  const uint32_t bit_count = le16(b, 28), compression = le32(b, 30);
  constexpr uint32_t rgb = 0, bit_fields = 3;
  if (bit_count == 32 && compression == rgb) fixes.opaque = true;
  if (bit_count == 16 && compression == rgb) fixes.channel_bits = {5, 5, 5};
  // The three masks follow a 40-byte header and sit at the same place in longer ones.
  if (bit_count == 16 && compression == bit_fields && b.size() >= 14 + 40 + 12)
    for (int c = 0; c < 3; ++c) fixes.channel_bits[c] = std::popcount(le32(b, 54 + 4 * c));
  return fixes;
}

// The codec widens a b-bit channel slightly dark; take its b bits back and widen them by
// repeating them.
uint32_t widen_channel(uint32_t x, int b) {
  if (b <= 0 || b >= 8) return x;
  const uint32_t v = std::min<uint32_t>((x + 1) >> (8 - b), (1u << b) - 1);
  uint32_t out = v << (8 - b);
  for (int s = b; s < 8; s += b) out |= (v << (8 - b)) >> s;
  return out;
}

void mend_bmp(DecodedImage& image, const BmpFixes& fixes) {
  const bool widen = fixes.channel_bits[0] != 0;
  if (!fixes.opaque && !widen) return;
  for (uint32_t& p : image.argb) {
    if (fixes.opaque) p |= 0xff000000u;
    if (widen) {
      const uint32_t r = widen_channel(p >> 16 & 0xff, fixes.channel_bits[0]);
      const uint32_t g = widen_channel(p >> 8 & 0xff, fixes.channel_bits[1]);
      const uint32_t b = widen_channel(p & 0xff, fixes.channel_bits[2]);
      p = (p & 0xff000000u) | r << 16 | g << 8 | b;
    }
  }
}

uint8_t to_byte(MagickLib::Quantum q) { return static_cast<uint8_t>(ScaleQuantumToChar(q)); }

std::optional<DecodedImage> pixels_of(Magick::Image& image) {
  if (image.colorSpace() == MagickLib::CMYKColorspace) image.colorSpace(MagickLib::RGBColorspace);
  DecodedImage out;
  out.width = static_cast<int>(image.columns());
  out.height = static_cast<int>(image.rows());
  if (out.width <= 0 || out.height <= 0 || out.width > max_decoded_side || out.height > max_decoded_side)
    return std::nullopt;
  const size_t count = static_cast<size_t>(out.width) * out.height;
  const bool alpha = image.matte();
  std::vector<uint8_t> bytes(count * (alpha ? 4 : 3));
  image.write(0, 0, out.width, out.height, alpha ? "RGBA" : "RGB", MagickLib::CharPixel, bytes.data());
  out.argb.resize(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* p = bytes.data() + i * (alpha ? 4 : 3);
    const uint32_t a = alpha ? p[3] : 0xff;
    out.argb[i] = a << 24 | p[0] << 16 | p[1] << 8 | p[2];
  }
  if (image.classType() == MagickLib::PseudoClass) {
    const unsigned entries = std::min(image.colorMapSize(), 256u);
    for (unsigned i = 0; i < entries; ++i) {
      const Magick::Color c = image.colorMap(i);
      out.palette.push_back(to_byte(c.redQuantum()) << 16 | to_byte(c.greenQuantum()) << 8 |
                            to_byte(c.blueQuantum()));
    }
  }
  return out;
}

}  // namespace

std::optional<DecodedImage> decode_image(std::span<const uint8_t> bytes) {
  const char* codec = codec_of(bytes);
  if (!codec) return std::nullopt;
  start_image_codecs();
  try {
    Magick::Image image;
    image.subRange(1);  // the first frame only
    image.magick(codec);
    try {
      image.read(Magick::Blob(bytes.data(), bytes.size()));
    } catch (const Magick::Warning&) {
      // A damaged file whose readable part decoded (a cut JPEG): that part is the picture.
    }
    if (image.magick() != codec) return std::nullopt;
    std::optional<DecodedImage> out = pixels_of(image);
    if (out && std::strcmp(codec, "BMP") == 0) mend_bmp(*out, bmp_fixes(bytes));
    return out;
  } catch (const std::exception&) {
    return std::nullopt;  // the codec's errors and running out of memory alike
  }
}

std::optional<DecodedImage> decode_image_file(const std::string& path_utf8) {
  const int fd = open(path_utf8.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return std::nullopt;
  struct stat info {};
  // Only regular files: a pipe or device would never end.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0 ||
      static_cast<uint64_t>(info.st_size) > max_image_file_bytes) {
    close(fd);
    return std::nullopt;
  }
  std::vector<uint8_t> bytes(static_cast<size_t>(info.st_size));
  size_t have = 0;
  while (have < bytes.size()) {
    const ssize_t n = read(fd, bytes.data() + have, bytes.size() - have);
    if (n <= 0) break;
    have += static_cast<size_t>(n);
  }
  close(fd);
  bytes.resize(have);
  return decode_image(bytes);
}

}  // namespace platform
