// Software drawing between surfaces, pixel by pixel: new surfaces, copy clipping and
// overlap, mirrors by negative extents, inversion, fills, the depth rules (nearest palette
// colour), and the nearest and smoothing stretch rules.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/blit.h"
#include "platform/surface.h"

using namespace platform;

namespace {

// Surfaces come from create_surface and go back through destroy_surface, not delete. unique_ptr
// does not call this for a null pointer.
struct SurfaceDeleter {
  void operator()(Surface* s) const { destroy_surface(s); }
};
using SurfacePtr = std::unique_ptr<Surface, SurfaceDeleter>;

SurfacePtr make_surface(int w, int h, int bits) {
  SurfacePtr s(create_surface(w, h, bits));
  EXPECT_NE(s, nullptr);
  return s;
}

// Reads any pixel as a number: the word of a 32-bit surface, the index of an 8-bit one.
uint32_t pixel(const Surface& s, int x, int y) { return s.bits == 32 ? s.row32(y)[x] : s.row8(y)[x]; }
// An 8-bit surface keeps the low byte only, so a marker of 0xABCDEF becomes 0xEF there.
void set_pixel(Surface& s, int x, int y, uint32_t v) {
  if (s.bits == 32)
    s.row32(y)[x] = v;
  else
    s.row8(y)[x] = static_cast<uint8_t>(v);
}

// Every pixel tells where it is (8-bit surfaces as far as a byte goes).
void number_pixels(Surface& s) {
  // A 32-bit pixel holds y in the low 12 bits, x above it and 0x5A in the top byte, which shows
  // whether that byte is copied too: (3, 2) gives 0x5A003002. In 8 bits it gives 3 * 16 + 2 = 50,
  // and numbers repeat once y reaches 16.
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x)
      set_pixel(s, x, y, s.bits == 32 ? 0x5A000000u | (x << 12) | y : (x * 16 + y) & 0xFF);
}

// Sets single pixels instead of calling fill_rect, so the starting pictures do not depend on the
// drawing code under test.
void fill_all(Surface& s, uint32_t v) {
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) set_pixel(s, x, y, v);
}

std::vector<uint32_t> pixels_of(const Surface& s) {
  std::vector<uint32_t> out;
  for (int y = 0; y < s.height; ++y)
    for (int x = 0; x < s.width; ++x) out.push_back(pixel(s, x, y));
  return out;
}

std::vector<uint32_t> row_of(const Surface& s, int y) {
  std::vector<uint32_t> out;
  for (int x = 0; x < s.width; ++x) out.push_back(pixel(s, x, y));
  return out;
}

// Repeats v in the three colour bytes. v has to stay within 0 to 255, or it carries into the next
// byte.
uint32_t grey(int v) { return 0x010101u * static_cast<uint32_t>(v); }

}  // namespace

TEST(Surface, NewSurfacesAreZeroWithAGreyRampAndPaddedRows) {
  // Rows are padded to a multiple of four bytes: five 8-bit pixels take 8, one takes 4, and five
  // 32-bit pixels take exactly 20.
  struct Case {
    int width, height, bits, stride;
  } cases[] = {{5, 3, 8, 8}, {8, 2, 8, 8}, {1, 1, 8, 4}, {5, 3, 32, 20}, {640, 480, 32, 2560}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bits);
    SurfacePtr s = make_surface(c.width, c.height, c.bits);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->stride, c.stride);
    for (size_t i = 0; i < s->byte_size(); ++i) ASSERT_EQ(s->pixels[i], 0) << i;
    for (int i = 0; i < 256; ++i) ASSERT_EQ(s->palette[i], grey(i));
  }
}

TEST(Surface, RefusesBadSizesAndDepths) {
  struct Case {
    int width, height, bits;
  } cases[] = {{0, 1, 32}, {1, 0, 8}, {-3, 5, 32}, {4, 4, 16}, {4, 4, 24}, {70000, 1, 8}};
  for (const Case& c : cases) EXPECT_EQ(create_surface(c.width, c.height, c.bits), nullptr);
}

TEST(CopyRect, ClipsToBothSurfaces) {
  // With the destination at (-2, -1), pixel (0, 0) takes source (2, 1) and only columns 0 to 2 of
  // rows 0 to 2 are written. In the last case pixel (0, 0) would need source (9, 9), outside the 8
  // x 6 surface, so nothing is copied.
  struct Case {
    int dx, dy, w, h, sx, sy;
  } cases[] = {
      {1, 1, 3, 2, 2, 2},   {-2, -1, 5, 4, 0, 0}, {0, 0, 4, 4, -1, -2}, {8, 5, 5, 5, 0, 0},
      {0, 0, 5, 5, 6, 4},   {20, 0, 3, 3, 0, 0},  {0, 0, 0, 3, 0, 0},   {0, 0, -2, 3, 0, 0},
      {-9, -9, 30, 30, 0, 0},
  };
  // No 8-bit source pixel equals the marker's low byte 0xEF, as the largest is 7 * 16 + 5 = 117,
  // so an unchanged pixel cannot pass for a copied one.
  constexpr uint32_t marker = 0xABCDEF;
  for (int bits : {32, 8}) {
    SurfacePtr src = make_surface(8, 6, bits);
    number_pixels(*src);
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << bits << "-bit (" << c.dx << "," << c.dy << ") " << c.w << "x" << c.h
                                      << " from (" << c.sx << "," << c.sy << ")");
      SurfacePtr dst = make_surface(10, 7, bits);
      fill_all(*dst, marker);
      copy_rect(*dst, c.dx, c.dy, c.w, c.h, *src, c.sx, c.sy);
      for (int y = 0; y < dst->height; ++y)
        for (int x = 0; x < dst->width; ++x) {
          int fx = x - c.dx + c.sx, fy = y - c.dy + c.sy;
          // A zero or negative extent makes this false everywhere: copy_rect has to do nothing
          // then, where stretch_rect would mirror.
          bool copied = x >= c.dx && x < c.dx + c.w && y >= c.dy && y < c.dy + c.h && fx >= 0 &&
                        fx < src->width && fy >= 0 && fy < src->height;
          uint32_t expected = copied ? pixel(*src, fx, fy) : (bits == 32 ? marker : marker & 0xFF);
          ASSERT_EQ(pixel(*dst, x, y), expected) << x << "," << y;
        }
    }
  }
}

// No fixed copying order serves all cases. Running from the top, a scroll down would put row 0
// into row 16 before row 16 is read for row 32; running from the bottom fails the same way on a
// scroll up. Moving right by two, a run from the left spoils column 2 before column 4 takes it.
TEST(CopyRect, OverlappingBlocksOnOneSurfaceMoveIntact) {
  struct Case {
    const char* what;
    int dx, dy, w, h, sx, sy;
  } cases[] = {
      {"scroll up one line", 0, 0, 6, 24, 0, 16}, {"scroll down", 0, 16, 6, 24, 0, 0},
      {"right within rows", 2, 0, 4, 40, 0, 0},   {"left within rows", 0, 3, 4, 30, 2, 5},
  };
  for (int bits : {32, 8}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << bits << "-bit " << c.what);
      SurfacePtr s = make_surface(6, 40, bits);
      number_pixels(*s);
      SurfacePtr before = make_surface(6, 40, bits);
      number_pixels(*before);
      copy_rect(*s, c.dx, c.dy, c.w, c.h, *s, c.sx, c.sy);
      for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 6; ++x) {
          bool inside = x >= c.dx && x < c.dx + c.w && y >= c.dy && y < c.dy + c.h;
          uint32_t expected = inside ? pixel(*before, x - c.dx + c.sx, y - c.dy + c.sy) : pixel(*before, x, y);
          ASSERT_EQ(pixel(*s, x, y), expected) << x << "," << y;
        }
    }
  }
}

// A negative extent starts at the given pixel, which is included, and runs left or up: start w - 1
// with extent -w covers columns w - 1 down to 0. Negative on one side mirrors, on both sides it
// cancels out. The sizes are equal, so both modes have to move colours without changing them.
TEST(StretchRect, NegativeExtentsMirror) {
  struct Case {
    const char* what;
    bool onto_itself;
    int dx, dy, dw, dh, sx, sy, sw, sh;
    bool mirror_x, mirror_y;
  };
  // An odd width has a middle column that stays in place, an even one has none.
  for (int w : {7, 8}) {
    const int h = 5;
    Case cases[] = {
        {"horizontal flip in place", true, w - 1, 0, -w, h, 0, 0, w, h, true, false},
        {"vertical flip in place", true, 0, h - 1, w, -h, 0, 0, w, h, false, true},
        {"both in place", true, w - 1, h - 1, -w, -h, 0, 0, w, h, true, true},
        {"negative source extent", false, 0, 0, w, h, w - 1, 0, -w, h, true, false},
        {"both negative: no mirror", false, w - 1, 0, -w, h, w - 1, 0, -w, h, false, false},
    };
    for (StretchMode mode : {StretchMode::color_on_color, StretchMode::halftone}) {
      for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << ", width " << w << ", mode " << static_cast<int>(mode));
        SurfacePtr src = make_surface(w, h, 32);
        number_pixels(*src);
        for (int y = 0; y < h; ++y)  // smoothing keeps colours only
          for (int x = 0; x < w; ++x) src->row32(y)[x] &= 0xFFFFFF;
        SurfacePtr original = make_surface(w, h, 32);
        // Kept from before the call, because the in-place cases overwrite their source.
        copy_rect(*original, 0, 0, w, h, *src, 0, 0);
        SurfacePtr separate = make_surface(w, h, 32);
        Surface& dst = c.onto_itself ? *src : *separate;
        stretch_rect(dst, c.dx, c.dy, c.dw, c.dh, *src, c.sx, c.sy, c.sw, c.sh, mode);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            ASSERT_EQ(pixel(dst, x, y), pixel(*original, c.mirror_x ? w - 1 - x : x, c.mirror_y ? h - 1 - y : y))
                << x << "," << y;
        if (c.onto_itself) {  // the second flip restores the picture
          stretch_rect(dst, c.dx, c.dy, c.dw, c.dh, *src, c.sx, c.sy, c.sw, c.sh, mode);
          EXPECT_EQ(pixels_of(dst), pixels_of(*original));
        }
      }
    }
  }
}

TEST(StretchRect, NearestTakesThePixelUnderEachCentre) {
  // Destination pixel i samples source position (i + 0.5) * S / D; on a border the pixel
  // before it wins.
  struct Case {
    // For 2 to 5 the positions are 0.2, 0.6, 1.0, 1.4 and 1.8; 1.0 is the border between the two
    // pixels and goes to pixel 0, which gives 0, 0, 0, 1, 1. For 4 to 2 both positions, 1.0 and
    // 3.0, are borders, so 0 and 2 are taken.
    int source_size, dest_size;
    std::vector<uint32_t> picks;
  } cases[] = {
      {2, 5, {0, 0, 0, 1, 1}}, {3, 2, {0, 2}},          {4, 2, {0, 2}},
      {5, 3, {0, 2, 4}},       {3, 6, {0, 0, 1, 1, 2, 2}}, {4, 3, {0, 1, 3}},
      {3, 3, {0, 1, 2}},
  };
  // Pairs each size change across with each one down, since the two directions have to pick
  // independently. The value x + 16 * y keeps them apart, as no source side is longer than 5.
  for (const Case& across : cases) {
    for (const Case& down : cases) {
      SCOPED_TRACE(testing::Message() << across.source_size << "->" << across.dest_size << " across, "
                                      << down.source_size << "->" << down.dest_size << " down");
      SurfacePtr src = make_surface(across.source_size, down.source_size, 32);
      for (int y = 0; y < src->height; ++y)
        for (int x = 0; x < src->width; ++x) src->row32(y)[x] = 0x01000000u | (x + 16 * y);
      SurfacePtr dst = make_surface(across.dest_size, down.dest_size, 32);
      stretch_rect(*dst, 0, 0, dst->width, dst->height, *src, 0, 0, src->width, src->height,
                   StretchMode::color_on_color);
      for (int y = 0; y < dst->height; ++y)
        for (int x = 0; x < dst->width; ++x)
          ASSERT_EQ(pixel(*dst, x, y), 0x01000000u | (across.picks[x] + 16 * down.picks[y])) << x << "," << y;
    }
  }
}

TEST(StretchRect, PixelsWhoseSourceIsOutsideStayUnchanged) {
  SurfacePtr src = make_surface(2, 1, 32);
  src->row32(0)[0] = 0x111111;
  src->row32(0)[1] = 0x222222;
  for (StretchMode mode : {StretchMode::color_on_color, StretchMode::halftone}) {
    SurfacePtr dst = make_surface(6, 1, 32);
    fill_all(*dst, 0xABCDEF);
    // Destination 0 would need source -1 and destination 3 source 2, both outside, and 4 and 5 lie
    // beyond the rectangle. Only 1 and 2 are written, and smoothing must not repeat edge pixels
    // into the others.
    stretch_rect(*dst, -1, 0, 5, 1, *src, -2, 0, 5, 1, mode);  // destination x takes source x - 1
    EXPECT_EQ(row_of(*dst, 0), (std::vector<uint32_t>{0xABCDEF, 0x111111, 0x222222, 0xABCDEF, 0xABCDEF, 0xABCDEF}))
        << static_cast<int>(mode);
  }
}

TEST(StretchRect, SmoothingBlendsATwoColourEdge) {
  // Enlarging: bilinear between pixel centres, the outer pixels repeated past the edge.
  const std::vector<int> enlarged = {0, 0, 32, 96, 159, 223, 255, 255};
  // Column x lies (x + 0.5) / 4 - 0.5 source pixels behind the first source centre. Column 2 gives
  // 0.125 and 0.125 * 255 rounds to 32; column 3 gives 0.375 and 96. Columns 0 and 1 come out
  // negative and stay black.
  struct Case {
    const char* what;
    int source_bits, dest_bits;
  } cases[] = {{"32 -> 32", 32, 32}, {"8 -> 32 through the palette", 8, 32}, {"32 -> 8 grey ramp", 32, 8}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SurfacePtr src = make_surface(2, 1, c.source_bits);
    if (c.source_bits == 8) {
      // Blending the indices themselves would only give values from 3 to 7; the palette has to be
      // applied first.
      src->palette[3] = 0x000000;
      src->palette[7] = 0xFFFFFF;
      src->row8(0)[0] = 3;
      src->row8(0)[1] = 7;
    } else {
      src->row32(0)[1] = 0xFFFFFF;
    }
    SurfacePtr dst = make_surface(8, 3, c.dest_bits);
    stretch_rect(*dst, 0, 0, 8, 3, *src, 0, 0, 2, 1, StretchMode::halftone);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 8; ++x) {
        // The new 8-bit surface has grey v at index v, so the index equals the expected
        // brightness.
        uint32_t expected = c.dest_bits == 32 ? grey(enlarged[x]) : static_cast<uint32_t>(enlarged[x]);
        uint32_t got = pixel(*dst, x, y);
        for (int shift : {0, 8, 16})
          ASSERT_NEAR(static_cast<int>((got >> shift) & 0xFF), static_cast<int>((expected >> shift) & 0xFF), 1)
              << x << "," << y;
      }
  }
}

TEST(StretchRect, ShrinkingAveragesWithSmoothingAndPicksWithNearest) {
  // One white column in four, shrunk to a quarter: smoothing averages each footprint,
  // nearest picks the second column of each and sees black only.
  SurfacePtr stripes = make_surface(32, 4, 32);
  // Each destination pixel covers 4 x 4 source pixels, four of them white: 4 * 255 / 16 = 63.75,
  // rounded to 64. The nearest rule samples at 2.0, a border, and so takes the black column 1.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 32; x += 4) stripes->row32(y)[x] = 0xFFFFFF;
  SurfacePtr smooth = make_surface(8, 1, 32), nearest = make_surface(8, 1, 32);
  stretch_rect(*smooth, 0, 0, 8, 1, *stripes, 0, 0, 32, 4, StretchMode::halftone);
  stretch_rect(*nearest, 0, 0, 8, 1, *stripes, 0, 0, 32, 4, StretchMode::color_on_color);
  for (uint32_t v : pixels_of(*smooth)) EXPECT_EQ(v, grey(64)) << std::hex << v;  // 255 / 4
  for (uint32_t v : pixels_of(*nearest)) EXPECT_EQ(v, 0u) << std::hex << v;

  // Milder shrinking blends the two nearest centres: 4 -> 3 across an edge.
  SurfacePtr edge = make_surface(4, 1, 32);
  edge->row32(0)[2] = edge->row32(0)[3] = 0xFFFFFF;
  SurfacePtr third = make_surface(3, 1, 32);
  // The middle pixel samples at 1.5 * 4 / 3 = 2.0, halfway between the centres 1.5 and 2.5 of a
  // black and a white pixel, hence 127.5. The outer ones lie between two pixels of one colour.
  stretch_rect(*third, 0, 0, 3, 1, *edge, 0, 0, 4, 1, StretchMode::halftone);
  EXPECT_EQ(third->row32(0)[0], 0u);
  EXPECT_NEAR(static_cast<int>(third->row32(0)[1] & 0xFF), 128, 1);
  EXPECT_EQ(third->row32(0)[2], 0xFFFFFFu);
}

// Border cases have to be decided as in the plain picture and then mirrored. From 40 to 30
// columns, plain column 1 samples at 2.0 and takes source column 1; mirrored column 28 has to take
// the same one, not column 2 across the border.
TEST(StretchRect, MirroredStretchesAreTheMirrorOfPlainOnes) {
  struct Case {
    int source_w, source_h, dest_w, dest_h;
  } cases[] = {{10, 7, 30, 21}, {40, 28, 30, 21}, {40, 28, 9, 6}, {7, 5, 7, 5}};
  SurfacePtr src = make_surface(40, 28, 32);
  for (int y = 0; y < 28; ++y)
    for (int x = 0; x < 40; ++x) src->row32(y)[x] = (x * 37 + y * 91) % 256 << 16 | (x * y) % 256 << 8 | (x ^ y);
  for (StretchMode mode : {StretchMode::color_on_color, StretchMode::halftone}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.source_w << "x" << c.source_h << " -> " << c.dest_w << "x" << c.dest_h
                                      << ", mode " << static_cast<int>(mode));
      SurfacePtr plain = make_surface(c.dest_w, c.dest_h, 32), mirrored = make_surface(c.dest_w, c.dest_h, 32);
      stretch_rect(*plain, 0, 0, c.dest_w, c.dest_h, *src, 0, 0, c.source_w, c.source_h, mode);
      stretch_rect(*mirrored, c.dest_w - 1, c.dest_h - 1, -c.dest_w, -c.dest_h, *src, 0, 0, c.source_w, c.source_h,
                   mode);
      for (int y = 0; y < c.dest_h; ++y)
        for (int x = 0; x < c.dest_w; ++x)
          ASSERT_EQ(pixel(*mirrored, x, y), pixel(*plain, c.dest_w - 1 - x, c.dest_h - 1 - y)) << x << "," << y;
    }
  }
}

TEST(Conversion, EightBitToThirtyTwoShowsThePaletteColour) {
  SurfacePtr src = make_surface(3, 2, 8);
  src->palette[0] = 0xFF123456;  // the reserved byte never reaches a 32-bit pixel
  src->palette[9] = 0x00ABCDEF;
  src->palette[200] = 0x00010203;
  const uint8_t indices[] = {0, 9, 200, 9, 0, 200};
  for (int i = 0; i < 6; ++i) src->row8(i / 3)[i % 3] = indices[i];
  // Both calls have to convert: the copy one to one, the stretch with source column i filling
  // columns 2i and 2i + 1.
  SurfacePtr copied = make_surface(3, 2, 32), stretched = make_surface(6, 2, 32);
  copy_rect(*copied, 0, 0, 3, 2, *src, 0, 0);
  stretch_rect(*stretched, 0, 0, 6, 2, *src, 0, 0, 3, 2, StretchMode::color_on_color);
  for (int i = 0; i < 6; ++i) {
    uint32_t colour = src->palette[indices[i]] & 0xFFFFFF;
    EXPECT_EQ(copied->row32(i / 3)[i % 3], colour) << i;
    EXPECT_EQ(stretched->row32(i / 3)[2 * (i % 3)], colour) << i;
    EXPECT_EQ(stretched->row32(i / 3)[2 * (i % 3) + 1], colour) << i;
  }
}

TEST(Conversion, ThirtyTwoToEightTakesTheNearestPaletteColour) {
  SurfacePtr dst = make_surface(8, 1, 8);
  for (uint32_t& entry : dst->palette) entry = 0xFFFFFF;  // white everywhere, lowest at 0
  dst->palette[3] = 0x000000;
  dst->palette[5] = 0x020202;
  dst->palette[9] = 0xFF0000;
  dst->palette[12] = 0x00FF00;
  // 0x7F7F7F is 125 per channel from entry 5, 127 from black and 128 from white, so 5 wins;
  // 0x818181 is 126 from white and 127 from entry 5, so white wins, at its lowest index 0.
  struct Case {
    uint32_t colour;
    uint8_t index;
  } cases[] = {
      {0xFFFFFF, 0}, {0x000000, 3}, {0x010101, 3},  // equal distance to 3 and 5: the lower index
      {0x030303, 5}, {0xF01010, 9}, {0x10E010, 12}, {0x7F7F7F, 5}, {0x818181, 0},
  };
  SurfacePtr src = make_surface(8, 1, 32);
  // The top byte must not count in the distance, so it is set to something other than zero.
  for (int i = 0; i < 8; ++i) src->row32(0)[i] = 0x77000000u | cases[i].colour;
  copy_rect(*dst, 0, 0, 8, 1, *src, 0, 0);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(dst->row8(0)[i], cases[i].index) << std::hex << cases[i].colour;
    EXPECT_EQ(nearest_palette_index(dst->palette, cases[i].colour), cases[i].index) << std::hex << cases[i].colour;
  }
}

TEST(Conversion, EightToEightKeepsIndicesOfEqualPalettesAndTranslatesOthers) {
  SurfacePtr src = make_surface(256, 1, 8);
  for (int i = 0; i < 256; ++i) src->row8(0)[i] = static_cast<uint8_t>(i);

  // Equal palettes, even with repeated colours: indices are copied as they are.
  SurfacePtr same = make_surface(256, 1, 8);
  // Two colours fill the 256 entries, so a search by colour would return only 0 and 128.
  for (int i = 0; i < 256; ++i) src->palette[i] = same->palette[i] = i < 128 ? 0 : 0xFFFFFF;
  copy_rect(*same, 0, 0, 256, 1, *src, 0, 0);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(same->row8(0)[i], i);

  // A reversed ramp: each colour is found at the mirrored index.
  for (int i = 0; i < 256; ++i) src->palette[i] = grey(i);
  SurfacePtr reversed = make_surface(256, 1, 8);
  for (int i = 0; i < 256; ++i) reversed->palette[i] = grey(255 - i);
  copy_rect(*reversed, 0, 0, 256, 1, *src, 0, 0);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(reversed->row8(0)[i], 255 - i);
}

// In 32 bits the top byte stays and the colour bytes are complemented: 0x34, 0x56, 0x78 become
// 0xCB, 0xA9, 0x87. In 8 bits the index is complemented, whatever colour the palette gives it. A
// second call therefore restores the picture.
TEST(InvertRect, ComplementsColoursWithinTheClippedRectangle) {
  struct Case {
    int bits;
    uint32_t before, after;
  } cases[] = {{32, 0x12345678, 0x12CBA987}, {32, 0x00000000, 0x00FFFFFF}, {8, 0x0F, 0xF0}, {8, 0x00, 0xFF}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << "-bit " << std::hex << c.before);
    SurfacePtr s = make_surface(5, 4, c.bits);
    fill_all(*s, c.before);
    const Rect r{-2, 1, 3, 9};  // cut to columns 0..2, rows 1..3
    invert_rect(*s, r);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) ASSERT_EQ(pixel(*s, x, y), r.contains(x, y) ? c.after : c.before) << x << "," << y;
    invert_rect(*s, r);
    for (uint32_t v : pixels_of(*s)) ASSERT_EQ(v, c.before);
  }
}

// The rectangle is cut to columns 4 and 5 of rows 0 and 1, and the top byte 0xFF does not reach
// the 32-bit pixels. In 8 bits entry 40 is one step of blue away from the colour, nearer than the
// greys in the rest of the table.
TEST(FillRect, FillsTheClippedRectangleWithTheColourOrItsNearestIndex) {
  SurfacePtr wide = make_surface(6, 3, 32);
  fill_rect(*wide, {4, -1, 10, 2}, 0xFF336699);
  SurfacePtr narrow = make_surface(6, 3, 8);
  narrow->palette[40] = 0x336698;
  fill_rect(*narrow, {4, -1, 10, 2}, 0x336699);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x) {
      bool inside = x >= 4 && y < 2;
      EXPECT_EQ(pixel(*wide, x, y), inside ? 0x336699u : 0u) << x << "," << y;
      EXPECT_EQ(pixel(*narrow, x, y), inside ? 40u : 0u) << x << "," << y;
    }
}

TEST(Palette, SetAndGetStopAtTheTableEnd) {
  SurfacePtr s = make_surface(4, 4, 8);
  std::vector<uint32_t> colours(10, 0x123456);
  // From 250 on only six entries are left, so six of the ten colours are stored and 6 is returned.
  // Reading from 248 gives eight: out[0] is entry 248, still grey, and out[7] is entry 255.
  EXPECT_EQ(set_palette(*s, 250, 10, colours.data()), 6);
  EXPECT_EQ(s->palette[249], grey(249));
  EXPECT_EQ(s->palette[255], 0x123456u);
  std::vector<uint32_t> out(10, 0);
  EXPECT_EQ(get_palette(*s, 248, 10, out.data()), 8);
  EXPECT_EQ(out[0], grey(248));
  EXPECT_EQ(out[7], 0x123456u);
  // On a 32-bit surface both calls handle no entries and return 0.
  SurfacePtr words = make_surface(4, 4, 32);
  EXPECT_EQ(set_palette(*words, 0, 10, colours.data()), 0);
  EXPECT_EQ(get_palette(*words, 0, 10, out.data()), 0);
}
