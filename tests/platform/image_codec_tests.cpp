// The image codecs without a server: exact palettes and indices in the four palette
// formats, 24-bit output of 32-bit surfaces, JPEG at full quality, the BMP variants the
// codec needs mending for, WMF text through our font table, and files that must be
// refused (EMF, huge headers, the damaged corpus of tests/data/images); the codecs'
// start leaves the process's signal handling alone.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "jpeg_tables.h"
#include "little_endian.h"
#include "platform/image_codec.h"
#include "platform/surface.h"

using namespace platform;

namespace {

struct SurfaceDeleter {
  void operator()(Surface* s) const { destroy_surface(s); }
};
using SurfacePtr = std::unique_ptr<Surface, SurfaceDeleter>;

using Bytes = std::vector<uint8_t>;
using kvt::get16;
using kvt::get32;
using kvt::put16;
using kvt::put32;


// A BMP with a 40-byte header; masks (BI_BITFIELDS) follow it when given.
Bytes bmp(int w, int h, int bits, uint32_t compression, const std::vector<uint32_t>& masks, const Bytes& rows) {
  Bytes b{'B', 'M'};
  const uint32_t offset = 14 + 40 + 4 * static_cast<uint32_t>(masks.size());
  put32(b, offset + static_cast<uint32_t>(rows.size()));
  put32(b, 0);
  put32(b, offset);
  put32(b, 40);
  put32(b, static_cast<uint32_t>(w));
  put32(b, static_cast<uint32_t>(h));
  put16(b, 1);
  put16(b, static_cast<uint32_t>(bits));
  put32(b, compression);
  for (int i = 0; i < 5; ++i) put32(b, 0);
  for (uint32_t m : masks) put32(b, m);
  b.insert(b.end(), rows.begin(), rows.end());
  return b;
}

// 256 distinct colours (red is the index) in no order a codec could guess.
uint32_t palette_colour(int i) { return static_cast<uint32_t>(i) << 16 | (255 - i) << 8 | ((i * 77) & 0xff); }
uint8_t index_at(int x, int y) { return static_cast<uint8_t>(x * 37 + y * 101 + 3); }

SurfacePtr indexed_surface(int w, int h) {
  SurfacePtr s(create_surface(w, h, 8));
  for (int i = 0; i < 256; ++i) s->palette[i] = palette_colour(i);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s->row8(y)[x] = index_at(x, y);
  return s;
}

struct PaletteCase {
  const char* mime;
};

class PaletteRoundTrip : public testing::TestWithParam<PaletteCase> {};

// Each test runs in a process of its own, so the codecs start here.
TEST(ImageCodec, StartingLeavesTheSignalHandlersAsTheyWere) {
  const int signals[] = {SIGHUP, SIGINT, SIGQUIT, SIGABRT, SIGFPE, SIGTERM, SIGSEGV, SIGBUS};
  std::vector<struct sigaction> before(std::size(signals));
  for (size_t i = 0; i < std::size(signals); ++i) sigaction(signals[i], nullptr, &before[i]);
  start_image_codecs();
  for (size_t i = 0; i < std::size(signals); ++i) {
    struct sigaction now {};
    sigaction(signals[i], nullptr, &now);
    EXPECT_EQ(reinterpret_cast<void*>(now.sa_handler), reinterpret_cast<void*>(before[i].sa_handler))
        << strsignal(signals[i]);
  }
}

TEST_P(PaletteRoundTrip, FiveWideImageKeepsPaletteAndIndices) {
  SurfacePtr s = indexed_surface(5, 3);
  const ImageEncoder* encoder = find_image_encoder(GetParam().mime);
  ASSERT_NE(encoder, nullptr);
  std::optional<Bytes> file = encode_image(*s, 5, 3, *encoder, 100);
  ASSERT_TRUE(file);
  std::optional<DecodedImage> back = decode_image(*file);
  ASSERT_TRUE(back);
  ASSERT_EQ(back->width, 5);
  ASSERT_EQ(back->height, 3);
  ASSERT_EQ(back->palette.size(), 256u);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(back->palette[i], palette_colour(i)) << i;
  // The colours are distinct, so each pixel's colour names its index.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x)
      EXPECT_EQ(back->argb[y * 5 + x], 0xff000000u | palette_colour(index_at(x, y))) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Formats, PaletteRoundTrip,
                         testing::Values(PaletteCase{"image/bmp"}, PaletteCase{"image/png"},
                                         PaletteCase{"image/gif"}, PaletteCase{"image/tiff"}),
                         [](const auto& p) { return std::string(p.param.mime + 6); });

TEST(ImageCodec, EightBitBmpIsThePlainPaletteLayout) {
  SurfacePtr s = indexed_surface(5, 3);
  std::optional<Bytes> file = encode_image(*s, 5, 3, *find_image_encoder("image/bmp"), 100);
  ASSERT_TRUE(file);
  ASSERT_GE(file->size(), 14u + 40 + 1024 + 8 * 3);
  EXPECT_EQ(get32(*file, 14), 40u);
  EXPECT_EQ(get16(*file, 28), 8u);
  EXPECT_EQ(get32(*file, 30), 0u);  // no compression
  const uint32_t offset = get32(*file, 10);
  // Rows of 8 bytes, bottom row first.
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ((*file)[offset + (2 - y) * 8 + x], index_at(x, y));
  for (int i = 0; i < 256; ++i) EXPECT_EQ(get32(*file, 54 + 4 * i) & 0xffffff, palette_colour(i));
}

TEST(ImageCodec, ThirtyTwoBitBmpIsTwentyFourBitAndDropsTheTopByte) {
  SurfacePtr s(create_surface(3, 2, 32));
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) s->row32(y)[x] = 0xAB000000u | static_cast<uint32_t>(x * 80) << 16 | y * 200 << 8 | 7;
  std::optional<Bytes> file = encode_image(*s, 3, 2, *find_image_encoder("image/bmp"), 100);
  ASSERT_TRUE(file);
  EXPECT_EQ(get16(*file, 28), 24u);
  std::optional<DecodedImage> back = decode_image(*file);
  ASSERT_TRUE(back);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(back->argb[y * 3 + x], 0xff000000u | (s->row32(y)[x] & 0xffffff));
}

TEST(ImageCodec, JpegIsWrittenAtFullQuality) {
  SurfacePtr s(create_surface(16, 16, 32));
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) s->row32(y)[x] = static_cast<uint32_t>(x * 16) << 16 | y * 16 << 8 | 0x40;
  std::optional<Bytes> file = encode_image(*s, 16, 16, *find_image_encoder("image/jpeg"), 100);
  ASSERT_TRUE(file);
  EXPECT_TRUE(kvt::jpeg_tables_all_one(*file));
  // The quality is passed on: a lower one gives other tables.
  std::optional<Bytes> rough = encode_image(*s, 16, 16, *find_image_encoder("image/jpeg"), 50);
  ASSERT_TRUE(rough);
  EXPECT_FALSE(kvt::jpeg_tables_all_one(*rough));
}

TEST(ImageCodec, GifOfTrueColourHasAtMost256Colours) {
  SurfacePtr s(create_surface(40, 30, 32));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) s->row32(y)[x] = static_cast<uint32_t>(x * 6) << 16 | y * 8 << 8 | (x + y) * 3;
  std::optional<Bytes> file = encode_image(*s, 40, 30, *find_image_encoder("image/gif"), 100);
  ASSERT_TRUE(file);
  std::optional<DecodedImage> back = decode_image(*file);
  ASSERT_TRUE(back);
  EXPECT_LE(back->palette.size(), 256u);
  EXPECT_GT(back->palette.size(), 16u);
  // Close to the original on average (dithering moves single pixels further).
  int64_t error = 0;
  for (int i = 0; i < 40 * 30; ++i) {
    const uint32_t a = back->argb[i], b = s->row32(i / 40)[i % 40];
    for (int shift : {0, 8, 16}) error += std::abs(static_cast<int>(a >> shift & 0xff) - static_cast<int>(b >> shift & 0xff));
  }
  EXPECT_LT(error / (40 * 30 * 3), 8);
}

TEST(ImageCodec, EncoderLookupIsExact) {
  for (const char* mime : {"image/bmp", "image/jpeg", "image/gif", "image/png", "image/tiff"}) {
    const ImageEncoder* e = find_image_encoder(mime);
    ASSERT_NE(e, nullptr) << mime;
    EXPECT_STREQ(e->mime_type, mime);
  }
  for (const char* mime : {"image/BMP", "image/jpg", "", "image/tif", "image/x-emf"})
    EXPECT_EQ(find_image_encoder(mime), nullptr) << mime;
}

// 32 bits without compression carry no alpha: the picture is opaque.
TEST(ImageCodec, ThirtyTwoBitBmpWithoutMasksIsOpaque) {
  Bytes rows;
  put32(rows, 0x00123456);
  put32(rows, 0x00ABCDEF);
  std::optional<DecodedImage> image = decode_image(bmp(2, 1, 32, 0, {}, rows));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->argb[0], 0xff123456u);
  EXPECT_EQ(image->argb[1], 0xffABCDEFu);
}

struct SixteenBitCase {
  const char* name;
  uint32_t compression;
  std::vector<uint32_t> masks;
  uint16_t pixel;
  uint32_t expected;
};

class SixteenBitBmp : public testing::TestWithParam<SixteenBitCase> {};

// Channels widened by repeating their bits: full 5 or 6 bits give 255.
TEST_P(SixteenBitBmp, ChannelsAreWidenedExactly) {
  const SixteenBitCase& c = GetParam();
  Bytes rows;
  put16(rows, c.pixel);
  put16(rows, 0);
  std::optional<DecodedImage> image = decode_image(bmp(1, 1, 16, c.compression, c.masks, rows));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->argb[0], 0xff000000u | c.expected) << std::hex << image->argb[0];
}

INSTANTIATE_TEST_SUITE_P(
    Variants, SixteenBitBmp,
    testing::Values(SixteenBitCase{"rgb555_white", 0, {}, 0x7fff, 0xffffff},
                    SixteenBitCase{"rgb555_mixed", 0, {}, 16 << 10 | 1 << 5 | 30, 0x8408f7},
                    SixteenBitCase{"rgb565_white", 3, {0xf800, 0x07e0, 0x001f}, 0xffff, 0xffffff},
                    SixteenBitCase{"rgb565_mixed", 3, {0xf800, 0x07e0, 0x001f}, 31 << 11 | 32 << 5 | 0, 0xff8200}),
    [](const auto& p) { return std::string(p.param.name); });

// A placeable metafile (1440 units an inch) with a frame and one word in Helvetica.
Bytes wmf_with_text() {
  Bytes records;
  auto record = [&](uint32_t function, std::initializer_list<uint32_t> words, const std::string& text = "") {
    put32(records, 3 + static_cast<uint32_t>(words.size()) + static_cast<uint32_t>(text.size() / 2));
    put16(records, function);
    for (uint32_t w : words) put16(records, w);
    records.insert(records.end(), text.begin(), text.end());
  };
  record(0x020B, {0, 0});                // window origin
  record(0x020C, {1000, 2000});          // window extent: height, width
  record(0x041B, {900, 1900, 100, 100});  // frame: bottom, right, top, left
  std::string face("Helvetica");
  face.resize(32, '\0');
  record(0x02FB, {300, 0, 0, 0, 400, 0, 0, 0, 0}, face);  // font, 300 units high
  record(0x012D, {0});                                    // selected
  put32(records, 3 + 1 + 2 + 2);
  put16(records, 0x0521);  // text out: count, text, y, x
  put16(records, 4);
  for (char c : std::string("Test")) records.push_back(static_cast<uint8_t>(c));
  put16(records, 500), put16(records, 300);
  record(0x0000, {});
  Bytes b;
  put32(b, 0x9AC6CDD7);
  for (uint32_t v : {0u, 0u, 0u, 2000u, 1000u, 1440u}) put16(b, v);
  put32(b, 0);
  uint32_t sum = 0;
  for (size_t i = 0; i < 20; i += 2) sum ^= get16(b, i);
  put16(b, sum);
  for (uint32_t v : {1u, 9u, 0x300u}) put16(b, v);
  put32(b, 9 + static_cast<uint32_t>(records.size() / 2));
  put16(b, 1);
  put32(b, 28);  // the largest record, in words
  put16(b, 0);
  b.insert(b.end(), records.begin(), records.end());
  return b;
}

// The codec's own font table names fonts that are not installed; ours finds them.
TEST(ImageCodec, WmfTextIsDrawnWithOurFontTable) {
  std::optional<DecodedImage> image = decode_image(wmf_with_text());
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, 100);
  ASSERT_EQ(image->height, 50);
  int ink = 0;
  for (int y = 10; y < 40; ++y)
    for (int x = 10; x < 90; ++x)
      if ((image->argb[y * 100 + x] & 0xff) < 0x80) ++ink;
  EXPECT_GT(ink, 20) << "the word is drawn inside the frame";
}

Bytes png_header_claiming(uint32_t w, uint32_t h);

struct RefusedCase {
  const char* name;
  Bytes bytes;
};

class RefusedFile : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedFile, GivesNoPicture) { EXPECT_FALSE(decode_image(GetParam().bytes)); }

Bytes emf_header() {
  Bytes b;
  put32(b, 1);    // header record
  put32(b, 108);  // its size
  for (int i = 0; i < 8; ++i) put32(b, i < 4 ? 0 : 100);
  put32(b, 0x464D4520);  // " EMF"
  put32(b, 0x10000);
  put32(b, 108);
  for (int i = 0; i < 18; ++i) put32(b, 0);
  put32(b, 0x0000000E);  // end of file record
  put32(b, 20);
  put32(b, 0), put32(b, 0), put32(b, 20);
  return b;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedFile,
    testing::Values(RefusedCase{"empty", {}}, RefusedCase{"text", {'h', 'e', 'l', 'l', 'o'}},
                    RefusedCase{"emf", emf_header()},
                    RefusedCase{"bmp_100000_square", bmp(100000, 100000, 24, 0, {}, Bytes(64, 0x55))},
                    RefusedCase{"bmp_negative_width", bmp(-4, 4, 24, 0, {}, Bytes(64, 0x55))},
                    RefusedCase{"png_100000_square", png_header_claiming(100000, 100000)}),
    [](const auto& p) { return std::string(p.param.name); });

uint32_t crc32(const uint8_t* data, size_t n) {
  uint32_t c = 0xffffffff;
  for (size_t i = 0; i < n; ++i) {
    c ^= data[i];
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

void put32be(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(v >> s & 0xff);
}

// A valid PNG signature and header chunk, then a little data.
Bytes png_header_claiming(uint32_t w, uint32_t h) {
  Bytes b{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  Bytes chunk{'I', 'H', 'D', 'R'};
  put32be(chunk, w);
  put32be(chunk, h);
  chunk.insert(chunk.end(), {8, 2, 0, 0, 0});
  put32be(b, 13);
  b.insert(b.end(), chunk.begin(), chunk.end());
  put32be(b, crc32(chunk.data(), chunk.size()));
  Bytes idat{'I', 'D', 'A', 'T', 0x78, 0x9c, 0x63, 0, 0, 0, 1, 0, 1};
  put32be(b, static_cast<uint32_t>(idat.size() - 4));
  b.insert(b.end(), idat.begin(), idat.end());
  put32be(b, crc32(idat.data(), idat.size()));
  return b;
}

// Every seed of the corpus decodes; its cut and flipped variants decode or fail, but
// never crash (run under the sanitizers too).
TEST(ImageCodec, DamagedCorpusFailsCleanly) {
  const std::filesystem::path dir = KVT_DATA_DIR "/images";
  int seeds = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    const Bytes file((std::istreambuf_iterator<char>(in)), {});
    ASSERT_TRUE(decode_image(file)) << entry.path();
    ++seeds;
    for (size_t cut : {file.size() / 8, file.size() / 3, file.size() / 2, file.size() - 1}) {
      (void)decode_image(Bytes(file.begin(), file.begin() + static_cast<ptrdiff_t>(cut)));
    }
    uint32_t state = 0x9E3779B9u ^ static_cast<uint32_t>(file.size());
    for (int round = 0; round < 40; ++round) {
      Bytes mutated = file;
      for (int flips = 0; flips < 4; ++flips) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        mutated[8 + state % (mutated.size() - 8)] ^= static_cast<uint8_t>(state >> 24 | 1);
      }
      (void)decode_image(mutated);
    }
  }
  EXPECT_GE(seeds, 5);
}

// A cut JPEG decodes with a warning and gives its first part; a cut PNG is an error.
TEST(ImageCodec, WarningsGiveAPictureErrorsDoNot) {
  auto cut = [](const char* name) {
    std::ifstream in(std::string(KVT_DATA_DIR "/images/") + name, std::ios::binary);
    Bytes file((std::istreambuf_iterator<char>(in)), {});
    file.resize(file.size() * 3 / 4);
    return file;
  };
  std::optional<DecodedImage> jpeg = decode_image(cut("seed.jpg"));
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->width, 24);
  EXPECT_EQ(jpeg->height, 16);
  EXPECT_FALSE(decode_image(cut("seed.png")));
}

TEST(ImageCodec, MissingOrSpecialFilesAreNoPicture) {
  EXPECT_FALSE(decode_image_file("/nonexistent/picture.png"));
  EXPECT_FALSE(decode_image_file("/dev/zero"));
  EXPECT_FALSE(decode_image_file("/tmp"));
}

}  // namespace
