// Short videos written with FFmpeg's libraries, for the tests and benchmarks of the stereo
// file cameras: every frame painted by the caller in BGR24, encoded and stored in the
// container that the file name's extension gives.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace camera_test {

struct VideoSpec {
  std::string path;
  std::string encoder = "mpeg4";  // an encoder name of libavcodec, e.g. "libx264"
  int width = 0, height = 0;
  int fps = 25;
  int frames = 0;
};

// paint(k, bgr) fills frame k (width * height * 3 bytes, top row first). Empty on
// success, else what failed.
std::string write_video(const VideoSpec& spec,
                        const std::function<void(int, std::vector<unsigned char>&)>& paint);

}  // namespace camera_test
