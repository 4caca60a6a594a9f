// Clipboard picture blocks: building the device-independent block, and reading blocks
// from other programs. A block read is checked field by field against its length, then
// rewritten in the plainest form (40-byte header, masks, palette, rows) for the codecs'
// BMP reader, so nothing the header claims can make it read outside the data.
#include "clipboard_picture.h"

#include <algorithm>
#include <cstring>

#include "image_codec.h"

namespace platform {

namespace {

constexpr size_t header_bytes = 40;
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
  uint32_t bits = 0;
  uint32_t compression = 0;
  size_t masks_at = 0;     // three masks, for bit fields
  // Palette entries are 4 bytes each. With more than 8 bits per pixel the count stays 0, even when
  // the block carries a colour table.
  size_t palette_at = 0;
  int palette_count = 0;
  size_t rows_at = 0;
};

// Walks an offset past the header, the masks and the palette, and gives nothing as soon as a field
// is out of range. The later copies in plain_bmp_file and picture_from_dib rely on these offsets
// and don't check them again.
std::optional<Layout> check_layout(std::span<const uint8_t> dib) {
  if (dib.size() < header_bytes) return std::nullopt;
  const uint32_t size = le32(dib, 0);
  if (size < header_bytes || size > dib.size()) return std::nullopt;
  const auto width = static_cast<int32_t>(le32(dib, 4));
  const auto height = static_cast<int32_t>(le32(dib, 8));
  // A negative height means the top row comes first. Both signs are held to the same limit, which
  // also keeps the row arithmetic below small.
  if (width < 1 || width > max_surface_side || height == 0 || height < -max_surface_side ||
      height > max_surface_side)
    return std::nullopt;
  Layout l;
  l.bits = le16(dib, 14);
  l.compression = le32(dib, 16);
  if (le16(dib, 12) != 1) return std::nullopt;
  // Run-length data is accepted only with a positive height, that is, bottom row first.
  const bool known = (l.compression == bi_rgb && (l.bits == 1 || l.bits == 4 || l.bits == 8 || l.bits == 16 ||
                                                  l.bits == 24 || l.bits == 32)) ||
                     (l.compression == bi_rle8 && l.bits == 8 && height > 0) ||
                     (l.compression == bi_rle4 && l.bits == 4 && height > 0) ||
                     (l.compression == bi_bitfields && (l.bits == 16 || l.bits == 32));
  if (!known) return std::nullopt;
  size_t at = size;
  if (l.compression == bi_bitfields) {
    // Longer headers hold the masks; a 40-byte one is followed by them.
    l.masks_at = size >= header_bytes + 12 ? header_bytes : size;
    // With a 40-byte header the masks sit at 40 and the offset moves on to 52; with a 108-byte one
    // they also sit at 40, but the offset stays at 108.
    if (size < header_bytes + 12) at += 12;
  }
  const uint64_t used = le32(dib, 32);
  l.palette_at = at;
  if (l.bits <= 8) {
    const uint64_t full = uint64_t{1} << l.bits;
    // Zero colours used means a full palette. At 4 bits, 0 gives 16 entries and 10 gives 10; at 8
    // bits, 300 is cut to 256, the size of the palette array in ClipboardPicture.
    l.palette_count = static_cast<int>(std::min<uint64_t>({256, full, used == 0 ? full : used}));
    at += 4 * static_cast<size_t>(l.palette_count);
  } else {
    // A colour table for display only: the rows follow it.
    if (used > 65536) return std::nullopt;
    at += 4 * static_cast<size_t>(used);
  }
  l.rows_at = at;
  // This must come before the row check, where dib.size() - at would wrap around if the offset lay
  // past the end.
  if (at > dib.size()) return std::nullopt;
  const uint64_t rows = static_cast<uint64_t>(row_bytes(width, static_cast<int>(l.bits))) *
                        static_cast<uint64_t>(height < 0 ? -int64_t{height} : height);
  const bool compressed = l.compression == bi_rle8 || l.compression == bi_rle4;
  // The length of run-length rows can't be known from the header, so at least one byte is asked
  // for; plain rows must be there in full.
  if (compressed ? at >= dib.size() : rows > dib.size() - at) return std::nullopt;
  return l;
}

// The block as a BMP file in the plainest layout the checked one allows.
std::vector<uint8_t> plain_bmp_file(std::span<const uint8_t> dib, const Layout& l) {
  const size_t masks = l.compression == bi_bitfields ? 12 : 0;
  const size_t palette = 4 * static_cast<size_t>(l.palette_count);
  // Everything after the palette is copied, since compressed rows have no computed length.
  const size_t rows = dib.size() - l.rows_at;
  const size_t offset = file_header_bytes + header_bytes + masks + palette;
  std::vector<uint8_t> file(offset + rows);
  file[0] = 'B';
  file[1] = 'M';
  put32(file, 2, static_cast<uint32_t>(std::min<size_t>(file.size(), UINT32_MAX)));
  put32(file, 10, static_cast<uint32_t>(offset));
  uint8_t* header = file.data() + file_header_bytes;
  std::memcpy(header, dib.data(), header_bytes);
  // The copied header may come from a longer one, so its size field is set back to 40. An 8-bit
  // block with a full palette then has its rows at 14 + 40 + 1024 = 1078.
  put32(file, file_header_bytes, header_bytes);
  put32(file, file_header_bytes + 20, 0);  // image size: taken from the rows
  put32(file, file_header_bytes + 32, static_cast<uint32_t>(l.palette_count));
  put32(file, file_header_bytes + 36, 0);
  uint8_t* out = header + header_bytes;
  if (masks) std::memcpy(out, dib.data() + l.masks_at, masks), out += masks;
  if (palette) std::memcpy(out, dib.data() + l.palette_at, palette), out += palette;
  std::memcpy(out, dib.data() + l.rows_at, rows);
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

std::optional<ClipboardPicture> picture_from_dib(std::span<const uint8_t> dib) {
  std::optional<Layout> layout = check_layout(dib);
  if (!layout) return std::nullopt;
  std::optional<DecodedImage> image = decode_image(plain_bmp_file(dib, *layout));
  if (!image) return std::nullopt;
  std::optional<ClipboardPicture> picture = picture_of(*image);
  if (!picture) return std::nullopt;
  picture->palette_count = layout->palette_count;
  // The palette is read from the original block, because decoding turns indexes into colours and
  // loses it. check_layout has already shown that these entries lie inside the data.
  for (int i = 0; i < layout->palette_count; ++i)
    picture->palette[i] = le32(dib, layout->palette_at + 4 * static_cast<size_t>(i)) & 0xffffff;
  return picture;
}

std::optional<ClipboardPicture> picture_from_bmp_file(std::span<const uint8_t> file) {
  // The rows are taken to follow the palette, as in a block, whatever the file header's
  // offset says.
  if (file.size() < file_header_bytes || file[0] != 'B' || file[1] != 'M') return std::nullopt;
  // A file of just 14 bytes leaves an empty block, which check_layout turns down.
  return picture_from_dib(file.subspan(file_header_bytes));
}

std::optional<ClipboardPicture> picture_from_image_file(std::span<const uint8_t> file) {
  std::optional<DecodedImage> image = decode_image(file);
  if (!image) return std::nullopt;
  return picture_of(*image);
}

}  // namespace platform
