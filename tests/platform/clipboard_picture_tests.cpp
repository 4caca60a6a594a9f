// Clipboard picture blocks without a server: the block of a surface byte by byte, the
// reader on the layouts other programs put there, its palette count rule, and blocks
// whose header lies about the data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "little_endian.h"
#include "platform/clipboard_picture.h"
#include "platform/surface.h"

using namespace platform;

namespace {

using Bytes = std::vector<uint8_t>;
using kvt::get16;
using kvt::get32;
using kvt::put16;
using kvt::put32;


// Checks the conversion between surfaces and device-independent bitmap blocks in both directions,
// with blocks built by hand. The writing tests compare the output of dib_block with a header from
// block() and with pixel positions worked out by hand. The reading tests are table driven: good
// layouts must give a picture with the listed pixels and palette count, bad ones must give no
// picture. A returned picture carries a raw surface pointer that the test has to free.
struct Header {
  uint32_t size = 40;
  // Signed, because a negative height marks rows stored top first.
  int32_t width = 2, height = 2;
  // planes and bits are written as 16-bit fields. used is the number of palette entries; 0 stands
  // for 2^bits at up to 8 bits per pixel.
  uint32_t planes = 1, bits = 24, compression = 0, used = 0;
};

// Header fields in file order come to 40 bytes; a larger size is filled up with zeros, so rest
// starts at offset h.size. A size below 40 still yields 40 bytes.
Bytes block(const Header& h, const Bytes& rest) {
  Bytes b;
  put32(b, h.size);
  put32(b, static_cast<uint32_t>(h.width));
  put32(b, static_cast<uint32_t>(h.height));
  put16(b, h.planes);
  put16(b, h.bits);
  put32(b, h.compression);
  // Image size and the two resolutions stay zero, so the comparisons with dib_block expect zeros
  // there too.
  put32(b, 0), put32(b, 0), put32(b, 0);
  put32(b, h.used);
  put32(b, 0);
  b.resize(h.size < 40 ? 40 : h.size, 0);
  b.insert(b.end(), rest.begin(), rest.end());
  return b;
}

struct Freed {
  void operator()(Surface* s) const { destroy_surface(s); }
};

// Reads 32-bit rows whatever the depth of the block, so the reader has to resolve palette indices
// into colours itself.
uint32_t pixel(const ClipboardPicture& p, int x, int y) { return p.surface->row32(y)[x]; }

TEST(ClipboardPicture, EightBitBlockIsHeaderPaletteAndRowsBottomUp) {
  std::unique_ptr<Surface, Freed> s(create_surface(5, 3, 8));
  // The 0xAB top byte must not reach the block, where the fourth byte of a palette entry is
  // reserved.
  for (int i = 0; i < 256; ++i) s->palette[i] = 0xAB000000u | static_cast<uint32_t>(i * 0x010203);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) s->row8(y)[x] = static_cast<uint8_t>(10 * y + x);
  const Bytes b = dib_block(*s);
  // Rows are padded to a multiple of 4 bytes: 5 pixels take 8.
  ASSERT_EQ(b.size(), 40u + 1024 + 8 * 3);
  const Bytes header = block({40, 5, 3, 1, 8, 0, 0}, {});
  EXPECT_TRUE(std::equal(header.begin(), header.end(), b.begin()));
  // The mask matters for i = 255, where the product 0x010100FD runs past 24 bits.
  for (int i = 0; i < 256; ++i) EXPECT_EQ(get32(b, 40 + 4 * i), static_cast<uint32_t>(i * 0x010203) & 0xffffff);
  // Row 0 of the block is y = 2, so it holds 20 to 24 and then three zero padding bytes.
  for (int row = 0; row < 3; ++row)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(b[40 + 1024 + row * 8 + x], x < 5 ? 10 * (2 - row) + x : 0);
}

TEST(ClipboardPicture, ThirtyTwoBitBlockIsTwentyFourBitBottomUp) {
  std::unique_ptr<Surface, Freed> s(create_surface(3, 2, 32));
  s->row32(0)[0] = 0xFF112233;
  s->row32(1)[2] = 0x00445566;
  const Bytes b = dib_block(*s);
  ASSERT_EQ(b.size(), 40u + 12 * 2);  // rows of 9 bytes padded to 12
  const Bytes header = block({40, 3, 2, 1, 24, 0, 0}, {});
  EXPECT_TRUE(std::equal(header.begin(), header.end(), b.begin()));
  // Pixel x = 2 of the bottom row lies 2 * 3 bytes into the first row, stored blue, green, red.
  EXPECT_EQ(Bytes(b.begin() + 40 + 6, b.begin() + 40 + 9), (Bytes{0x66, 0x55, 0x44}));  // bottom row first
  EXPECT_EQ(Bytes(b.begin() + 52, b.begin() + 55), (Bytes{0x33, 0x22, 0x11}));
}

TEST(ClipboardPicture, OwnBlocksReadBack) {
  std::unique_ptr<Surface, Freed> s(create_surface(7, 5, 8));
  // Red falls while blue rises, so swapped channels or a shifted index would show up.
  for (int i = 0; i < 256; ++i) s->palette[i] = static_cast<uint32_t>(255 - i) << 16 | i;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) s->row8(y)[x] = static_cast<uint8_t>(x * 30 + y);
  std::optional<ClipboardPicture> p = picture_from_bmp_file(bmp_file_from_dib(dib_block(*s)));
  ASSERT_TRUE(p);
  // Takes ownership before the checks; p->surface stays usable as long as owned lives.
  std::unique_ptr<Surface, Freed> owned(p->surface);
  EXPECT_EQ(p->palette_count, 256);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) EXPECT_EQ(pixel(*p, x, y), s->palette[x * 30 + y]);
}

struct ReadCase {
  // Becomes part of the test name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  Bytes dib;
  int palette_count;
  std::vector<uint32_t> pixels;  // row by row, top first
};

class ReadBlock : public testing::TestWithParam<ReadCase> {};

TEST_P(ReadBlock, GivesThePictureAndPalette) {
  std::optional<ClipboardPicture> p = picture_from_dib(GetParam().dib);
  ASSERT_TRUE(p);
  std::unique_ptr<Surface, Freed> owned(p->surface);
  EXPECT_EQ(p->palette_count, GetParam().palette_count);
  // Guards the loop below against reading outside the surface; a top-down block must also report a
  // positive height.
  ASSERT_EQ(static_cast<size_t>(p->surface->width * p->surface->height), GetParam().pixels.size());
  for (size_t i = 0; i < GetParam().pixels.size(); ++i)
    EXPECT_EQ(pixel(*p, static_cast<int>(i) % p->surface->width, static_cast<int>(i) / p->surface->width),
              GetParam().pixels[i])
        << i;
}

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
Bytes words(std::initializer_list<uint32_t> ws) {
  Bytes b;
  for (uint32_t w : ws) put32(b, w);
  return b;
}

// In rgb24, 6 bytes per row are padded to 8, so the top row starts at byte 8 and 7, 8, 9 reads as
// 0x090807. Packed pixels start at the high bits: 0x21 gives entry 2, then entry 1, and 0xA0 gives
// 1, 0, 1. In bitfields565 full 5-bit and 6-bit fields must scale up to 255.
INSTANTIATE_TEST_SUITE_P(
    Layouts, ReadBlock,
    testing::Values(
        // 24 bits, bottom row first.
        ReadCase{"rgb24", block({40, 2, 2, 1, 24, 0, 0}, {1, 2, 3, 4, 5, 6, 0, 0, 7, 8, 9, 10, 11, 12, 0, 0}), 0,
                 {0x090807, 0x0C0B0A, 0x030201, 0x060504}},
        // Top-down rows (negative height).
        ReadCase{"top_down", block({40, 1, -2, 1, 24, 0, 0}, {1, 2, 3, 0, 4, 5, 6, 0}), 0, {0x030201, 0x060504}},
        // 4 bits with three colours used: the rows follow the three entries.
        ReadCase{"four_bit_three_used",
                 block({40, 2, 1, 1, 4, 0, 3}, cat({words({0x00FF0000, 0x0000FF00, 0x000000FF}), {0x21, 0, 0, 0}})), 3,
                 {0x0000FF, 0x00FF00}},
        // 1 bit with no count: two entries.
        ReadCase{"one_bit", block({40, 3, 1, 1, 1, 0, 0}, cat({words({0x000000, 0xFFFFFF}), {0xA0, 0, 0, 0}})), 2,
                 {0xFFFFFF, 0x000000, 0xFFFFFF}},
        // A count above 2^bits counts as 2^bits.
        ReadCase{"one_bit_count_too_large", block({40, 1, 1, 1, 1, 0, 200}, cat({words({0x123456, 0x654321}), {0x80, 0, 0, 0}})), 2,
                 {0x654321}},
        // 24 bits with a display palette of two entries before the rows.
        ReadCase{"rgb24_with_table", block({40, 1, 1, 1, 24, 0, 2}, cat({words({1, 2}), {9, 8, 7, 0}})), 0, {0x070809}},
        // 32 bits: the top byte is no alpha.
        ReadCase{"rgb32", block({40, 1, 1, 1, 32, 0, 0}, words({0x00ABCDEF})), 0, {0xABCDEF}},
        // 16 bits 5-6-5 with masks after the header.
        ReadCase{"bitfields565", block({40, 1, 1, 1, 16, 3, 0}, cat({words({0xF800, 0x07E0, 0x001F}), {0xFF, 0xFF, 0, 0}})), 0,
                 {0xFFFFFF}},
        // A version 5 header holds the masks itself.
        ReadCase{"v5_bitfields", [] {
                   Bytes h = block({124, 1, 1, 1, 32, 3, 0}, words({0x00FF0000}));
                   // Red and blue masks are swapped against the usual order, so 0x00FF0000 must
                   // read as pure blue; a reader ignoring the masks would give red.
                   const Bytes masks = words({0x000000FF, 0x0000FF00, 0x00FF0000});
                   // Overwrites zero filler at offsets 40 to 51 inside the header, so the pixel
                   // stays at offset 124.
                   std::copy(masks.begin(), masks.end(), h.begin() + 40);
                   return h;
                 }(), 0, {0x0000FF}}),
    [](const auto& p) { return std::string(p.param.name); });

struct BadCase {
  const char* name;
  Bytes dib;
};

class BadBlock : public testing::TestWithParam<BadCase> {};

TEST_P(BadBlock, GivesNoPicture) {
  std::optional<ClipboardPicture> p = picture_from_dib(GetParam().dib);
  // Frees a picture returned by mistake, so a failing case does not leak as well.
  if (p) destroy_surface(p->surface);
  EXPECT_FALSE(p);
}

// Several sizes miss by little: rows_cut_by_one has 15 of 16 bytes, palette_cut 1000 of 1024,
// masks_missing 8 of 12. Others aim at overflow: huge_claim needs 300000 * 100000 bytes, more than
// 32 bits hold, and 0x40000000 palette entries of 4 bytes wrap to 0 in 32-bit arithmetic.
INSTANTIATE_TEST_SUITE_P(
    Lies, BadBlock,
    testing::Values(BadCase{"empty", {}}, BadCase{"short_header", Bytes(39, 0)},
                    BadCase{"header_longer_than_data", [] {
                      Bytes b = block({200, 1, 1, 1, 24, 0, 0}, {});
                      // Leaves the 40 basic fields intact but cuts the data short of the 200 bytes
                      // the header claims.
                      b.resize(100);
                      return b;
                    }()},
                    BadCase{"rows_cut_by_one", block({40, 2, 2, 1, 24, 0, 0}, Bytes(15, 0))},
                    BadCase{"huge_claim", block({40, 100000, 100000, 1, 24, 0, 0}, Bytes(64, 0))},
                    BadCase{"width_zero", block({40, 0, 2, 1, 24, 0, 0}, Bytes(64, 0))},
                    BadCase{"height_zero", block({40, 2, 0, 1, 24, 0, 0}, Bytes(64, 0))},
                    BadCase{"negative_width", block({40, -2, 2, 1, 24, 0, 0}, Bytes(64, 0))},
                    BadCase{"two_planes", block({40, 2, 2, 2, 24, 0, 0}, Bytes(64, 0))},
                    BadCase{"seven_bits", block({40, 2, 2, 1, 7, 0, 0}, Bytes(64, 0))},
                    BadCase{"jpeg_inside", block({40, 2, 2, 1, 24, 4, 0}, Bytes(64, 0))},
                    BadCase{"palette_cut", block({40, 2, 2, 1, 8, 0, 0}, Bytes(1000, 0))},
                    BadCase{"masks_missing", block({40, 1, 1, 1, 16, 3, 0}, Bytes(8, 0))},
                    BadCase{"display_table_too_long", block({40, 1, 1, 1, 24, 0, 0x40000000}, Bytes(64, 0))},
                    BadCase{"rle8_without_rows", block({40, 2, 2, 1, 8, 1, 1}, words({0}))}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(ClipboardPicture, BmpFileNeedsItsSignature) {
  const Bytes dib = block({40, 1, 1, 1, 24, 0, 0}, {1, 2, 3, 0});
  Bytes file = bmp_file_from_dib(dib);
  std::optional<ClipboardPicture> good = picture_from_bmp_file(file);
  ASSERT_TRUE(good);
  destroy_surface(good->surface);
  // The same bytes were accepted just before, so the signature alone causes the refusal. The
  // two-byte file below has the signature but ends inside the file header.
  file[0] = 'X';
  EXPECT_FALSE(picture_from_bmp_file(file));
  EXPECT_FALSE(picture_from_bmp_file(Bytes{'B', 'M'}));
}

}  // namespace
