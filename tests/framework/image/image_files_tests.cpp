// Loading files into image slots and saving them: result codes, the extension rule,
// clipping at the image's edges, palettes of 8-bit images, transparency, the depths
// written and the damaged corpus through the load path.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "framework/image/image_files.h"
#include "image_slot_test.h"
#include "jpeg_tables.h"
#include "little_endian.h"
#include "platform/image_codec.h"
#include "platform/surface.h"

namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<uint8_t>;

// A file that cannot be opened gives an empty vector, so a caller that indexes into the result
// checks its size first.
Bytes read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), {});
}

using kvt::get16;

// Each test works in a folder that starts empty and goes away afterwards. The helpers make files
// with known pixels and fill the current slot, so a test can tell loaded pixels from those that
// were there before.
class ImageFiles : public ImageSlotTest {
 protected:
  void SetUp() override {
    ImageSlotTest::SetUp();
    dir_ = fs::temp_directory_path() / ("kvr_files_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    ImageSlotTest::TearDown();
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  // A file of w x h pixels in which every pixel tells where it is.
  std::string numbered_png(int w, int h) {
    platform::Surface* s = platform::create_surface(w, h, 32);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) s->row32(y)[x] = numbered(x, y);
    const std::string file = path("numbered.png");
    // PNG is lossless, so the tests can compare loaded pixels for equality.
    EXPECT_TRUE(platform::encode_image_file(*s, w, h, *platform::find_image_encoder("image/png"), 100, file));
    platform::destroy_surface(s);
    return file;
  }
  // x goes above bit 12 and y into the low 12 bits, so values are distinct for coordinates below
  // 4096 and stay within 24 bits. Pixel (200, 120) becomes 0xC8000 | 0x78 = 0xC8078.
  static uint32_t numbered(int x, int y) { return static_cast<uint32_t>(x) << 12 | static_cast<uint32_t>(y); }

  // Writes through KVR_PSet into whatever slot is current, so the image to be filled has to be
  // selected first.
  static void fill(uint32_t value) {
    const ImageSlot& slot = kvr_images[kvr_current_image];
    for (int y = 0; y < slot.height; ++y)
      for (int x = 0; x < slot.width; ++x) KVR_PSet(x, y, static_cast<int>(value));
  }

  fs::path dir_;
};

TEST_F(ImageFiles, ResultCodesWithoutImageOrSize) {
  // No slot is in use yet. The file does not exist either, but the result is 2 and not the 1 of a
  // missing file, so the missing image is what gets reported.
  EXPECT_EQ(KVR_LoadImage(path("none.png").c_str(), 0, 0), 2);
  EXPECT_EQ(KVR_SaveImage(KVR_FORMAT_PNG, path("none").c_str(), 4, 4), 3);
  ASSERT_EQ(KVR_CreateImage(1, "files", 0, 0, 8, 8, 100), 0);
  EXPECT_EQ(KVR_SaveImage(KVR_FORMAT_PNG, path("zero").c_str(), 0, 4), 2);
  EXPECT_EQ(KVR_SaveImage(KVR_FORMAT_PNG, path("zero").c_str(), 4, 0), 2);
  // The format numbers used here index a table of five extensions, 0 to 4, so 5 is the first
  // number without a format.
  EXPECT_EQ(KVR_SaveImage(5, path("format").c_str(), 4, 4), 1);
  EXPECT_EQ(KVR_SaveImage(KVR_FORMAT_PNG, path("no/such/folder/x").c_str(), 4, 4), 1);
  EXPECT_EQ(KVR_LoadImage(path("missing.png").c_str(), 0, 0), 1);
  // The name ends in .png but the contents are text, and the load fails just as for a missing
  // file.
  std::ofstream(path("text.png")) << "not a picture";
  EXPECT_EQ(KVR_LoadImage(path("text.png").c_str(), 0, 0), 1);
  // A save refused for its size must not leave an empty file behind.
  EXPECT_FALSE(fs::exists(path("zero.png")));
}

struct NameCase {
  int format;
  const char* name;
  const char* written;
};

class SavedName : public ImageFiles, public testing::WithParamInterface<NameCase> {};

TEST_P(SavedName, ExtensionIsAddedUnlessPresentInAnyCase) {
  ASSERT_EQ(KVR_CreateImage(1, "files", 0, 0, 8, 8, 100), 0);
  ASSERT_EQ(KVR_SaveImage(GetParam().format, path(GetParam().name).c_str(), 8, 8), 0);
  // Listing the folder checks two things at once: the exact spelling of the name, and that no
  // second file was written beside it.
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{GetParam().written});
  EXPECT_TRUE(platform::decode_image_file(path(GetParam().written)));
}

// The end of the name is compared with the format's own extension, dot included and case ignored.
// So scan.tiff does not count as .tif and becomes scan.tiff.tif, and bmp without a dot becomes
// bmp.bmp.
INSTANTIATE_TEST_SUITE_P(Names, SavedName,
                         testing::Values(NameCase{KVR_FORMAT_JPEG, "noname", "noname.jpg"},
                                         NameCase{KVR_FORMAT_BMP, "x.BMP", "x.BMP"},
                                         NameCase{KVR_FORMAT_PNG, "photo", "photo.png"},
                                         NameCase{KVR_FORMAT_PNG, "PHOTO.PNG", "PHOTO.PNG"},
                                         NameCase{KVR_FORMAT_TIFF, "scan.tiff", "scan.tiff.tif"},
                                         NameCase{KVR_FORMAT_GIF, "anim.Gif", "anim.Gif"},
                                         NameCase{KVR_FORMAT_BMP, "bmp", "bmp.bmp"}),
                         [](const auto& p) { return std::to_string(p.index); });

TEST(AppendExtension, ShortNamesAndCase) {
  EXPECT_EQ(AppendExtension("", ".png"), ".png");
  EXPECT_EQ(AppendExtension(".png", ".png"), ".png");
  // Three characters are shorter than the extension itself, so there is no ending to compare and
  // the extension is added.
  EXPECT_EQ(AppendExtension("png", ".png"), "png.png");
  EXPECT_EQ(AppendExtension("a.PnG", ".png"), "a.PnG");
  EXPECT_EQ(AppendExtension("写真", ".jpg"), "写真.jpg");
}

TEST(FindEncoder, MimeTypesOfTheFiveFormats) {
  for (const char* mime : {"image/bmp", "image/jpeg", "image/gif", "image/png", "image/tiff"})
    EXPECT_NE(FindEncoder(mime), nullptr) << mime;
  // Icons have no encoder, and the lookup answers that with null, so callers have to check before
  // they use the result.
  EXPECT_EQ(FindEncoder("image/x-icon"), nullptr);
}

TEST_F(ImageFiles, NonameJpegIsWrittenAtQuality100) {
  ASSERT_EQ(KVR_CreateImage(1, "files", 0, 0, 32, 16, 100), 0);
  for (int x = 0; x < 32; ++x) KVR_PSet(x, x / 2, 0xFFFFFF);
  ASSERT_EQ(KVR_SaveImage(KVR_FORMAT_JPEG, path("noname").c_str(), 32, 16), 0);
  // Quality cannot be read from a JPEG directly, but it shows in the quantisation tables: at 100
  // the usual scaling brings the entries down to 1.
  EXPECT_TRUE(kvt::jpeg_tables_all_one(read_file(path("noname.jpg"))));
}

TEST_F(ImageFiles, ThirtyTwoBitImageSavedAsBmpIs24Bit) {
  ASSERT_EQ(KVR_CreateImage(1, "files", 0, 0, 6, 4, 100), 0);
  // The top byte is set on purpose, since a 24-bit file has no room for it.
  fill(0xFF102030);
  ASSERT_EQ(KVR_SaveImage(KVR_FORMAT_BMP, path("deep").c_str(), 6, 4), 0);
  const Bytes file = read_file(path("deep.bmp"));
  ASSERT_GT(file.size(), 54u);
  // The bit count stands 14 bytes into the info header, which follows the 14-byte file header,
  // hence offset 28.
  EXPECT_EQ(get16(file, 28), 24u);
  EXPECT_EQ(file.size(), 54u + 4 * 20);  // rows of 18 bytes padded to 20
}

class EightBitRoundTrip : public ImageFiles, public testing::WithParamInterface<int> {};

TEST_P(EightBitRoundTrip, FiveWideImageComesBackUnshearedWithPaletteAndIndices) {
  // A width of 5 is stored in rows of 8 bytes. Code that took the width for the row length would
  // shift each row against the one above, which a width divisible by 4 would hide.
  ASSERT_EQ(KVR_CreateImage8(1, "source", 0, 0, 5, 4, 100), 0);
  uint32_t palette[256];
  // Red falls, green rises and blue jumps, so swapped channels or shifted entries show up. Entry
  // 10 is red 245, green 10 and blue 530 & 0xff = 18, that is 0xF50A12.
  for (int i = 0; i < 256; ++i) palette[i] = static_cast<uint32_t>(255 - i) << 16 | i << 8 | ((i * 53) & 0xff);
  ASSERT_EQ(KVR_SetPalette(palette, 256), 0);
  // The largest index is 4 * 50 + 3 * 7 = 221, so the values fit into a byte and do not wrap.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) KVR_PSet(x, y, x * 50 + y * 7);
  ASSERT_EQ(KVR_SaveImage(GetParam(), path("eight").c_str(), 5, 4), 0);
  // The new slot starts with the grey ramp and becomes current, so the palette compared below can
  // only have come from the file.
  ASSERT_EQ(KVR_CreateImage8(2, "back", 0, 0, 5, 4, 100), 0);
  // Indexed by the format number, so the order has to follow the KVR_FORMAT values.
  const std::string ext[] = {".bmp", ".jpg", ".gif", ".png", ".tif"};
  ASSERT_EQ(KVR_LoadImage(path("eight" + ext[GetParam()]).c_str(), 0, 0), 0);
  uint32_t back[256];
  ASSERT_EQ(KVR_GetPalette(back), 0);
  EXPECT_TRUE(std::equal(palette, palette + 256, back));
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 5; ++x) EXPECT_EQ(KVR_Point(x, y), x * 50 + y * 7) << x << "," << y;
}

// JPEG is left out because it stores neither a palette nor exact indices.
INSTANTIATE_TEST_SUITE_P(Formats, EightBitRoundTrip,
                         testing::Values(KVR_FORMAT_BMP, KVR_FORMAT_GIF, KVR_FORMAT_PNG, KVR_FORMAT_TIFF));

TEST_F(ImageFiles, LargerFileShowsItsTopLeftPart) {
  const std::string file = numbered_png(640, 480);
  ASSERT_EQ(KVR_CreateImage(1, "files", 0, 0, 320, 240, 100), 0);
  // The file is twice as large both ways, so a load that scaled it down would show the file's
  // pixel (400, 240) at (200, 120).
  ASSERT_EQ(KVR_LoadImage(file.c_str(), 0, 0), 0);
  for (int y : {0, 1, 120, 239})
    for (int x : {0, 1, 200, 319}) ASSERT_EQ(static_cast<uint32_t>(KVR_Point(x, y)), numbered(x, y));
}

struct PlaceCase {
  int x, y;
};

class SmallerFile : public ImageFiles, public testing::WithParamInterface<PlaceCase> {};

TEST_P(SmallerFile, CoversOnlyItsPlaceAndLeavesTheRest) {
  const std::string file = numbered_png(100, 100);
  ASSERT_EQ(KVR_CreateImage(1, "files", 0, 0, 320, 240, 100), 0);
  // The background lies above the largest numbered value here, 0x63063 for (99, 99), so it cannot
  // be mistaken for a pixel of the file.
  fill(0x00ABCDEF);
  const auto [px, py] = GetParam();
  ASSERT_EQ(KVR_LoadImage(file.c_str(), px, py), 0);
  // Steps of 7 keep the number of checks low and still reach both sides of the file's edges.
  for (int y = 0; y < 240; y += 7)
    for (int x = 0; x < 320; x += 7) {
      const bool inside = x >= px && x < px + 100 && y >= py && y < py + 100;
      ASSERT_EQ(static_cast<uint32_t>(KVR_Point(x, y)), inside ? numbered(x - px, y - py) : 0x00ABCDEFu) << x << "," << y;
    }
}

// The last two places hang over an edge. At (-30, -40) the image's corner shows the file's pixel
// (30, 40), and at (280, 200) only the file's first 40 x 40 pixels fit.
INSTANTIATE_TEST_SUITE_P(Places, SmallerFile,
                         testing::Values(PlaceCase{0, 0}, PlaceCase{50, 20}, PlaceCase{-30, -40}, PlaceCase{280, 200}));

// A 4-bit BMP with 16 colours: entries 0..15 come from the file, the rest stay the ramp.
TEST_F(ImageFiles, SixteenColourPaletteReplacesTheFirstSixteenEntries) {
  Bytes b{'B', 'M'};
  auto put32 = [&](uint32_t v) { kvt::put32(b, v); };
  auto put16 = [&](uint32_t v) { kvt::put16(b, v); };
  // File header of 14 bytes, info header of 40, 16 palette entries of 4 bytes and two rows of 4
  // bytes make 126 bytes, with the pixels starting at 118.
  put32(14 + 40 + 64 + 4 * 2), put32(0), put32(14 + 40 + 64);
  // An 8 x 2 image with one plane and 4 bits per pixel, uncompressed; the 16 near the end is the
  // number of palette entries that follow.
  put32(40), put32(8), put32(2), put16(1), put16(4), put32(0), put32(0), put32(0), put32(0), put32(16), put32(0);
  // Entry 3 is red 48, green 0x30 and blue 207, that is 0x3030CF.
  auto colour = [](int i) { return static_cast<uint32_t>(i * 16) << 16 | 0x30 << 8 | (255 - i * 16); };
  for (int i = 0; i < 16; ++i) put32(colour(i));
  // Each byte holds two pixels, the left one in the high half: 0x01 0x23 0x45 0x67, then 0x89 0xAB
  // 0xCD 0xEF. Eight pixels fill exactly 4 bytes, so the rows need no padding.
  for (int row = 0; row < 2; ++row)
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>((2 * i + row * 8) << 4 | (2 * i + 1 + row * 8)));
  std::ofstream(path("sixteen.bmp"), std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));

  ASSERT_EQ(KVR_CreateImage8(1, "files", 0, 0, 8, 2, 100), 0);
  ASSERT_EQ(KVR_LoadImage(path("sixteen.bmp").c_str(), 0, 0), 0);
  uint32_t palette[256];
  ASSERT_EQ(KVR_GetPalette(palette), 0);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(palette[i], colour(i)) << i;
  for (int i = 16; i < 256; ++i) EXPECT_EQ(palette[i], static_cast<uint32_t>(i * 0x010101)) << i;
  // Bottom row of the file first: the top row holds colours 8..15.
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(KVR_Point(x, 0), 8 + x);
    EXPECT_EQ(KVR_Point(x, 1), x);
  }
}

TEST_F(ImageFiles, TransparentPartsLeaveThePixelsBeneath) {
  ASSERT_EQ(KVR_CreateImage(1, "files", 0, 0, 4, 4, 100), 0);
  fill(0x000000FF);
  ASSERT_EQ(KVR_LoadImage(KVT_DATA_DIR "/transparent_dots.png", 0, 0), 0);
  EXPECT_EQ(KVR_Point(0, 0), 0x0000FF);
  EXPECT_EQ(KVR_Point(3, 3), 0x0000FF);
  EXPECT_EQ(KVR_Point(1, 1), 0xFF0000);  // opaque
  // The tolerance of 2 in the checks below leaves room for the rounding of the blend.
  const uint32_t half = static_cast<uint32_t>(KVR_Point(2, 2));  // half green over blue
  EXPECT_NEAR(static_cast<int>(half >> 8 & 0xff), 128, 2);
  EXPECT_NEAR(static_cast<int>(half & 0xff), 127, 2);
}

// Damaged files through the load path: a clean result code, and an image that is
// unchanged whenever the load failed.
TEST_F(ImageFiles, DamagedFilesLeaveTheImageUnchanged) {
  ASSERT_EQ(KVR_CreateImage(1, "files", 0, 0, 32, 24, 100), 0);
  int failures = 0;
  for (const auto& entry : fs::directory_iterator(KVT_DATA_DIR "/images")) {
    const Bytes file = read_file(entry.path());
    // The cuts go from an empty file over a broken header to pictures that end in the middle of
    // their data.
    for (size_t cut : {size_t{0}, size_t{20}, file.size() / 4, file.size() / 2}) {
      // The name has no extension, so nothing but the contents can tell the format. Opening the
      // stream again empties the file of the previous cut.
      std::ofstream(path("cut"), std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(cut));
      // Filled anew for each cut, because a cut file that still decodes may have painted over the
      // image.
      fill(0x00C0FFEE);
      const int code = KVR_LoadImage(path("cut").c_str(), 0, 0);
      // Some decoders accept a file that ends early, so 0 is allowed as well; the pixels are
      // compared only after a failure.
      ASSERT_TRUE(code == 0 || code == 1) << entry.path() << " cut " << cut;
      if (code == 1) {
        ++failures;
        for (int y = 0; y < 24; ++y)
          for (int x = 0; x < 32; ++x) ASSERT_EQ(KVR_Point(x, y), 0x00C0FFEE);
      }
    }
  }
  // Without this the test would also pass if no load ever failed and no pixel was compared.
  EXPECT_GT(failures, 10);
}

}  // namespace
