// Pictures on the clipboard: the device-independent block other programs exchange (a
// 40-byte header, rows bottom to top), wrapped as a BMP file for the image/bmp target,
// and the reader of such blocks and of the other picture types the codecs decode. Every
// header field is checked against the data's length; bad data gives no picture.
// Threads: pure functions on memory, any thread.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "surface.h"

namespace platform {

// The block of a surface: 24 bits per pixel for a 32-bit surface (the top byte is
// dropped), 8 bits with all 256 palette entries for an 8-bit one; rows padded to 4
// bytes. Throws std::bad_alloc when memory runs out.
std::vector<uint8_t> dib_block(const Surface& surface);
// The block behind a 14-byte BMP file header (what image/bmp carries).
std::vector<uint8_t> bmp_file_from_dib(std::span<const uint8_t> dib);

// A picture read from the clipboard: a 32-bit surface (the caller frees it with
// destroy_surface) and, for blocks of 8 bits or fewer, their palette.
struct ClipboardPicture {
  Surface* surface = nullptr;
  int palette_count = 0;  // min(256, 2^bits, colours used)
  uint32_t palette[256] = {};
};

// A block as the clipboard holds it (its rows right after the header and palette), or a
// whole BMP file (its rows where the file header says, within the block).
std::optional<ClipboardPicture> picture_from_dib(std::span<const uint8_t> dib);
std::optional<ClipboardPicture> picture_from_bmp_file(std::span<const uint8_t> file);
// Any other picture type the codecs read (image/png, image/jpeg, ...): no palette.
std::optional<ClipboardPicture> picture_from_image_file(std::span<const uint8_t> file);

// The clipboard's picture: image/bmp when offered, else image/png, else another picture
// type the codecs read. The offered types are read once, and only those are asked for.
std::optional<ClipboardPicture> clipboard_take_picture();
// Offers the surface as image/bmp and image/png; false when the clipboard could not be
// taken. Throws std::bad_alloc when memory runs out.
bool clipboard_put_picture(const Surface& surface);

}  // namespace platform
