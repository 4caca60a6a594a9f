// Image files: decoding BMP, JPEG, GIF, PNG, TIFF and WMF into plain pixels with the
// file's palette, and encoding surfaces as BMP, JPEG, GIF, PNG or TIFF at the depths the
// framework needs. The codecs run on GraphicsMagick; nothing of it shows here.
// Threads: decoding and encoding from any thread once the codecs are started (below).
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "surface.h"

namespace platform {

// Once at program start on the main thread, before other threads exist; again is
// harmless. stop_image_codecs at the end, when no other thread decodes any more.
void start_image_codecs();
void stop_image_codecs();

// The largest side and pixel count a decode accepts; headers that claim more fail.
constexpr int max_decoded_side = max_surface_side;
constexpr int64_t max_decoded_pixels = 64LL * 1024 * 1024;
// Files above this size are not read at all.
constexpr size_t max_image_file_bytes = 256u * 1024 * 1024;

struct DecodedImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> argb;     // 0xAARRGGBB per pixel, rows top to bottom; alpha 255 opaque
  std::vector<uint32_t> palette;  // the file's colour table as 0x00RRGGBB; empty when none
};

// The file's picture, or nothing when it is no image of a format we read, is damaged
// beyond use or too large. Truncated files whose first part decodes give that part.
std::optional<DecodedImage> decode_image(std::span<const uint8_t> bytes);
std::optional<DecodedImage> decode_image_file(const std::string& path_utf8);

// The five formats written, found by MIME type.
struct ImageEncoder {
  const char* mime_type;
  const char* codec;  // the codec's own name of the written format
};
const ImageEncoder* find_image_encoder(std::string_view mime_type);

// The top-left w x h pixels of a surface as a file: a 32-bit surface as 24-bit colour
// (GIF: reduced to 256 colours), an 8-bit one with its 256-entry palette and its indices
// exactly (JPEG has no palette: 24-bit colour). jpeg_quality is used by JPEG only.
// Nothing when the encoder fails.
std::optional<std::vector<uint8_t>> encode_image(const Surface& surface, int w, int h,
                                                 const ImageEncoder& encoder, int jpeg_quality);
// The whole surface as a PNG made for speed rather than size (for the clipboard).
std::optional<std::vector<uint8_t>> encode_png_quickly(const Surface& surface);
// encode_image written to exactly that path (no name is interpreted); false when the
// encoder or the write failed.
bool encode_image_file(const Surface& surface, int w, int h, const ImageEncoder& encoder,
                       int jpeg_quality, const std::string& path_utf8);

}  // namespace platform
