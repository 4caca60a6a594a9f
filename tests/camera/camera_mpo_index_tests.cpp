// The MP index of multi-picture JPEGs: both pictures found in either byte order, and every
// kind of file without a usable index refused with its reason.
#include <gtest/gtest.h>

#include <string>

#include "camera/mpo_index.h"
#include "mpo_builder.h"

namespace {

using camera_test::Bytes;
using camera_test::mpo_file;
using kvr_camera::find_mpo_pictures;
using kvr_camera::PictureSpan;

// Stand-ins for two JPEGs: start marker, a comment segment, scan data, end marker.
Bytes jpeg_like(uint8_t fill, size_t data_bytes) {
  // The segment length 0x0004 counts its own two bytes plus 'h' and 'i', so a reader that steps by
  // lengths lands exactly on the FF DA scan marker.
  Bytes bytes = {0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x04, 'h', 'i', 0xFF, 0xDA};
  bytes.insert(bytes.end(), data_bytes, fill);
  bytes.insert(bytes.end(), {0xFF, 0xD9});
  return bytes;
}

class MpoIndex : public testing::TestWithParam<bool> {};

TEST_P(MpoIndex, FindsBothPicturesWhereTheyLie) {
  // Different fill bytes and sizes make the two pictures distinguishable, so swapped or shifted
  // spans cannot pass.
  const Bytes first = jpeg_like(0x11, 300), second = jpeg_like(0x22, 200);
  const Bytes file = mpo_file(first, second, GetParam());
  PictureSpan a, b;
  std::string reason;
  ASSERT_TRUE(find_mpo_pictures(file, a, b, reason)) << reason;
  EXPECT_EQ(a.offset, 0u);
  // The first span takes in everything before the second picture, including the index that
  // mpo_file adds, so it is measured from the whole file and not from first.size().
  EXPECT_EQ(a.size, file.size() - second.size());
  EXPECT_EQ(b.offset, file.size() - second.size());
  EXPECT_EQ(b.size, second.size());
  EXPECT_EQ(Bytes(file.begin() + b.offset, file.begin() + b.offset + b.size), second);
}

INSTANTIATE_TEST_SUITE_P(ByteOrders, MpoIndex, testing::Values(false, true),
                         [](const auto& param) { return param.param ? "BigEndian" : "LittleEndian"; });

struct RefusedCase {
  const char* name;
  Bytes file;
  const char* reason;
};

class MpoIndexRefuses : public testing::TestWithParam<RefusedCase> {};

// The reason is compared as a whole string, so rewording a message in the finder means changing
// the table below too.
TEST_P(MpoIndexRefuses, WithItsReason) {
  PictureSpan a, b;
  std::string reason;
  EXPECT_FALSE(find_mpo_pictures(GetParam().file, a, b, reason));
  EXPECT_EQ(reason, GetParam().reason);
}

// Keeps the first size bytes; a size beyond the end would pad with zeros instead of cutting.
Bytes cut(Bytes bytes, size_t size) {
  bytes.resize(size);
  return bytes;
}

// Each row breaks one thing: the start of the file, the presence of the index, the number of
// pictures listed, or where the second one lies. A file cut at byte 40, inside the index, gives
// the same reason as one that never had an index.
INSTANTIATE_TEST_SUITE_P(
    Files, MpoIndexRefuses,
    testing::Values(
        RefusedCase{"Text", Bytes{'h', 'e', 'l', 'l', 'o'}, "not a JPEG picture"},
        RefusedCase{"PlainJpeg", jpeg_like(0x11, 50),
                    "no MP index (APP2 \"MPF\") before the picture data"},
        RefusedCase{"OnePictureListed", mpo_file(jpeg_like(1, 50), jpeg_like(2, 50), false, 1),
                    "MP index lists no second picture"},
        RefusedCase{"SecondBeyondTheEnd",
                    mpo_file(jpeg_like(1, 50), jpeg_like(2, 50), true, 2, 1000),
                    "MP index places a picture outside the file"},
        RefusedCase{"CutInsideTheIndex", cut(mpo_file(jpeg_like(1, 50), jpeg_like(2, 50), false), 40),
                    "no MP index (APP2 \"MPF\") before the picture data"}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
