// Frame delivery by a camera's callback: the rows of a frame land in its destination in
// order, and nothing is written past the 307,200 bytes of a buffer, whatever the length.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "camera/oxc.h"

namespace {

constexpr unsigned char untouched = 0x5A;

class Delivery : public testing::TestWithParam<int> {
 protected:
  // Camera 2's record as oxc_Open leaves it, pointed at a buffer with room behind it.
  void SetUp() override {
    target_.assign(oxc_buffer_bytes + guard_bytes, untouched);
    camera().height = oxc_frame_height;
    camera().destination = target_.data();
    camera().callback.camera = 2;
  }
  void TearDown() override {
    camera().destination = nullptr;
    camera().height = 0;
    camera().frame_length = 0;
    camera().sample_time = 0.0;
  }
  static oxc_Camera& camera() { return oxc_cameras[2]; }

  static constexpr int guard_bytes = 100'000;  // more than the longest frame overshoots
  std::vector<unsigned char> target_;
};

TEST_P(Delivery, CopiesInOrderWithinTheBuffer) {
  const int length = GetParam();
  // A period no row length is a multiple of, so every row differs from the others.
  std::vector<unsigned char> frame(length);
  for (int i = 0; i < length; ++i) frame[i] = static_cast<unsigned char>(i % 251);
  EXPECT_EQ(camera().callback.BufferCB(12.5, frame.data(), length), 0);

  const int copied = std::min(length / oxc_frame_height * oxc_frame_height, oxc_buffer_bytes);
  EXPECT_TRUE(std::equal(frame.begin(), frame.begin() + copied, target_.begin()));
  EXPECT_TRUE(std::all_of(target_.begin() + copied, target_.end(),
                          [](unsigned char byte) { return byte == untouched; }));
  EXPECT_EQ(camera().frame_length, length);
  EXPECT_EQ(camera().sample_time, 12.5);
}

// A full frame, a frame that does not divide into rows, and frames too long for a buffer.
INSTANTIATE_TEST_SUITE_P(Lengths, Delivery,
                         testing::Values(oxc_frame_bytes, oxc_frame_bytes - 100, oxc_buffer_bytes,
                                         oxc_buffer_bytes + 240, 400'000));

}  // namespace
