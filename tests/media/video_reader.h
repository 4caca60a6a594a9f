// The pictures of a video or picture file as 0x00RRGGBB words, top row first, in file
// order: what a test compares a recording or a saved picture with.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace media_test {

struct DecodedPictures {
  int width = 0, height = 0;
  std::vector<std::vector<uint32_t>> pictures;
  std::vector<double> seconds;  // each picture's time stamp
  std::string fault;  // why reading stopped before the end, empty when it reached it
};

DecodedPictures read_pictures(const std::string& path);

}  // namespace media_test
