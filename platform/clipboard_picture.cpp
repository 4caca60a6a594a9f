// Clipboard picture blocks: building the device-independent block, and reading blocks
// from other programs (40-byte and longer headers, and the 12-byte one of older
// programs). A block read is checked field by field against its length, then rewritten
// in the plainest form (40-byte header, masks, palette, rows) for the codecs' BMP
// reader, so nothing the header claims can make it read outside the data.
#include "clipboard_picture.h"

#include <algorithm>
#include <cstring>

#include "image_codec.h"

namespace platform {

namespace {

constexpr size_t header_bytes = 40;
constexpr size_t core_header_bytes = 12;
constexpr size_t file_header_bytes = 14;

enum Compression : uint32_t { bi_rgb = 0, bi_rle8 = 1, bi_rle4 = 2, bi_bitfields = 3 };

// The read helpers don't check bounds; check_layout calls them only once it knows the block holds
// at least 40 bytes.
uint32_t le16(std::span<const uint8_t> b, size_t at) { return b[at] | b[at + 1] << 8; }
uint32_t le32(std::span<const uint8_t> b, size_t at) {
  // The top byte is widened before the shift, because shifting it by 24 as a plain int could run
  // into the sign bit.
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}
void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  put16(b, at, v & 0xffff);
  put16(b, at + 2, v >> 16);
}

// Bytes in one stored row, rounded up to a multiple of 4. A 5-pixel row at 24 bits gives (120 +
// 31) / 32 * 4 = 16: 15 bytes of colour and 1 of padding.
size_t row_bytes(int width, int bits) { return (static_cast<size_t>(width) * bits + 31) / 32 * 4; }

// The checked layout of a block from outside.
struct Layout {
  int32_t width = 0, height = 0;
  uint32_t bits = 0;
  uint32_t compression = 0;
  size_t masks_at = 0;     // three masks, for bit fields
  size_t palette_at = 0;
  int palette_count = 0;
  size_t palette_entry_bytes = 4;  // 3 in a 12-byte header's palette
  size_t rows_at = 0;
};

// The fields of the 12-byte header of older programs, or of the longer ones.
bool read_header(std::span<const uint8_t> dib, uint32_t size, Layout& l) {
  if (size == core_header_bytes) {
    l.width = static_cast<int16_t>(le16(dib, 4));
    l.height = static_cast<int16_t>(le16(dib, 6));
    if (le16(dib, 8) != 1) return false;
    l.bits = le16(dib, 10);
    l.compression = bi_rgb;
    l.palette_entry_bytes = 3;
    return l.bits == 1 || l.bits == 4 || l.bits == 8 || l.bits == 24;
  }
  if (size < header_bytes) return false;
  l.width = static_cast<int32_t>(le32(dib, 4));
  l.height = static_cast<int32_t>(le32(dib, 8));
  l.bits = le16(dib, 14);
  l.compression = le32(dib, 16);
  if (le16(dib, 12) != 1) return false;
  return (l.compression == bi_rgb &&
          (l.bits == 1 || l.bits == 4 || l.bits == 8 || l.bits == 16 || l.bits == 24 || l.bits == 32)) ||
         (l.compression == bi_rle8 && l.bits == 8 && l.height > 0) ||
         (l.compression == bi_rle4 && l.bits == 4 && l.height > 0) ||
         (l.compression == bi_bitfields && (l.bits == 16 || l.bits == 32));
}

// rows_offset: where a file header puts the rows, from the block's start (0: none given).
// An offset inside the header or palette is taken as none; the rows then follow them.
std::optional<Layout> check_layout(std::span<const uint8_t> dib, uint64_t rows_offset = 0) {
  if (dib.size() < core_header_bytes) return std::nullopt;
  const uint32_t size = le32(dib, 0);
  if (size > dib.size()) return std::nullopt;
  Layout l;
  if (!read_header(dib, size, l)) return std::nullopt;
  if (l.width < 1 || l.width > max_surface_side || l.height == 0 || l.height < -max_surface_side ||
      l.height > max_surface_side)
    return std::nullopt;
  size_t at = size;
  if (l.compression == bi_bitfields) {
    // Longer headers hold the masks; a 40-byte one is followed by them.
    l.masks_at = size >= header_bytes + 12 ? header_bytes : size;
    if (size < header_bytes + 12) at += 12;
  }
  const uint64_t used = size == core_header_bytes ? 0 : le32(dib, 32);
  l.palette_at = at;
  if (l.bits <= 8) {
    const uint64_t full = uint64_t{1} << l.bits;
    l.palette_count = static_cast<int>(std::min<uint64_t>({256, full, used == 0 ? full : used}));
    at += l.palette_entry_bytes * static_cast<size_t>(l.palette_count);
  } else {
    // A colour table for display only: the rows follow it.
    if (used > 65536) return std::nullopt;
    at += 4 * static_cast<size_t>(used);
  }
  if (at > dib.size()) return std::nullopt;
  if (rows_offset > dib.size()) return std::nullopt;
  l.rows_at = rows_offset > at ? static_cast<size_t>(rows_offset) : at;
  const uint64_t rows = static_cast<uint64_t>(row_bytes(l.width, static_cast<int>(l.bits))) *
                        static_cast<uint64_t>(l.height < 0 ? -int64_t{l.height} : l.height);
  const bool compressed = l.compression == bi_rle8 || l.compression == bi_rle4;
  if (compressed ? l.rows_at >= dib.size() : rows > dib.size() - l.rows_at) return std::nullopt;
  return l;
}

uint32_t palette_entry(std::span<const uint8_t> dib, const Layout& l, int i) {
  const size_t at = l.palette_at + l.palette_entry_bytes * static_cast<size_t>(i);
  return dib[at] | dib[at + 1] << 8 | dib[at + 2] << 16;
}

// The block as a BMP file in the plainest layout the checked one allows.
std::vector<uint8_t> plain_bmp_file(std::span<const uint8_t> dib, const Layout& l) {
  const size_t masks = l.compression == bi_bitfields ? 12 : 0;
  const size_t palette = 4 * static_cast<size_t>(l.palette_count);
  const size_t rows = dib.size() - l.rows_at;
  const size_t offset = file_header_bytes + header_bytes + masks + palette;
  std::vector<uint8_t> file(offset + rows);
  file[0] = 'B';
  file[1] = 'M';
  put32(file, 2, static_cast<uint32_t>(std::min<size_t>(file.size(), UINT32_MAX)));
  put32(file, 10, static_cast<uint32_t>(offset));
  const size_t header = file_header_bytes;
  put32(file, header, header_bytes);
  put32(file, header + 4, static_cast<uint32_t>(l.width));
  put32(file, header + 8, static_cast<uint32_t>(l.height));
  put16(file, header + 12, 1);
  put16(file, header + 14, l.bits);
  put32(file, header + 16, l.compression);
  put32(file, header + 32, static_cast<uint32_t>(l.palette_count));
  size_t at = header + header_bytes;
  if (masks) std::memcpy(file.data() + at, dib.data() + l.masks_at, masks), at += masks;
  for (int i = 0; i < l.palette_count; ++i, at += 4) put32(file, at, palette_entry(dib, l, i));
  std::memcpy(file.data() + at, dib.data() + l.rows_at, rows);
  return file;
}

std::optional<ClipboardPicture> picture_of(const DecodedImage& image) {
  ClipboardPicture picture;
  picture.surface = create_surface(image.width, image.height, 32);
  if (!picture.surface) return std::nullopt;
  for (int y = 0; y < image.height; ++y) {
    const uint32_t* from = image.argb.data() + static_cast<size_t>(y) * image.width;
    uint32_t* to = picture.surface->row32(y);
    // The top byte, alpha in the decoded image, is cleared.
    for (int x = 0; x < image.width; ++x) to[x] = from[x] & 0xffffff;
  }
  return picture;
}

}  // namespace

std::vector<uint8_t> dib_block(const Surface& s) {
  const int bits = s.bits == 32 ? 24 : 8;
  const size_t row = row_bytes(s.width, bits);
  const size_t palette = s.bits == 32 ? 0 : 1024;
  // The block starts zeroed, so the fields not set below stay 0: no compression, and a
  // colours-used count that stands for all 256. Row padding is zero too.
  std::vector<uint8_t> block(header_bytes + palette + row * s.height);
  put32(block, 0, header_bytes);
  put32(block, 4, static_cast<uint32_t>(s.width));
  put32(block, 8, static_cast<uint32_t>(s.height));  // positive: bottom row first
  put16(block, 12, 1);
  put16(block, 14, static_cast<uint32_t>(bits));
  for (int i = 0; i < 256 && palette; ++i) put32(block, header_bytes + 4 * i, s.palette[i] & 0xffffff);
  uint8_t* out = block.data() + header_bytes + palette;
  for (int y = s.height - 1; y >= 0; --y, out += row) {
    if (s.bits == 8) {
      std::memcpy(out, s.row8(y), static_cast<size_t>(s.width));
      continue;
    }
    const uint32_t* in = s.row32(y);
    for (int x = 0; x < s.width; ++x) {
      // Stored blue, green, red: lowest byte of the pixel first.
      out[3 * x] = static_cast<uint8_t>(in[x]);
      out[3 * x + 1] = static_cast<uint8_t>(in[x] >> 8);
      out[3 * x + 2] = static_cast<uint8_t>(in[x] >> 16);
    }
  }
  return block;
}

std::vector<uint8_t> bmp_file_from_dib(std::span<const uint8_t> dib) {
  std::vector<uint8_t> file(file_header_bytes + dib.size());
  file[0] = 'B';
  file[1] = 'M';
  put32(file, 2, static_cast<uint32_t>(std::min<size_t>(file.size(), UINT32_MAX)));
  // A block that fails the check is still wrapped, with the row offset pointing at the end of the
  // file.
  size_t offset = file_header_bytes + dib.size();
  if (std::optional<Layout> l = check_layout(dib)) offset = file_header_bytes + l->rows_at;
  put32(file, 10, static_cast<uint32_t>(offset));
  std::memcpy(file.data() + file_header_bytes, dib.data(), dib.size());
  return file;
}

namespace {

std::optional<ClipboardPicture> picture_of_block(std::span<const uint8_t> dib, uint64_t rows_offset) {
  std::optional<Layout> layout = check_layout(dib, rows_offset);
  if (!layout) return std::nullopt;
  std::optional<DecodedImage> image = decode_image(plain_bmp_file(dib, *layout));
  if (!image) return std::nullopt;
  std::optional<ClipboardPicture> picture = picture_of(*image);
  if (!picture) return std::nullopt;
  picture->palette_count = layout->palette_count;
  for (int i = 0; i < layout->palette_count; ++i) picture->palette[i] = palette_entry(dib, *layout, i);
  return picture;
}

}  // namespace

std::optional<ClipboardPicture> picture_from_dib(std::span<const uint8_t> dib) { return picture_of_block(dib, 0); }

std::optional<ClipboardPicture> picture_from_bmp_file(std::span<const uint8_t> file) {
  if (file.size() < file_header_bytes || file[0] != 'B' || file[1] != 'M') return std::nullopt;
  // The file header says where the rows begin; an offset short of the block's start
  // counts as none.
  const uint32_t offset = le32(file, 10);
  const uint64_t rows_offset = offset > file_header_bytes ? offset - file_header_bytes : 0;
  return picture_of_block(file.subspan(file_header_bytes), rows_offset);
}

std::optional<ClipboardPicture> picture_from_image_file(std::span<const uint8_t> file) {
  std::optional<DecodedImage> image = decode_image(file);
  if (!image) return std::nullopt;
  return picture_of(*image);
}

}  // namespace platform
