// The pictures of a multi-picture JPEG (MPO): the codecs decode only the first, so the
// second is found through the MP index in the first picture's APP2 "MPF" segment. Pure
// parsing of the file's bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace kvr_camera {

// Where one picture's JPEG bytes lie in the file.
struct PictureSpan {
  size_t offset = 0;
  size_t size = 0;
};

// The first and the second picture of the file; false, with the reason, when the file is
// not a JPEG, has no MP index, lists fewer than two pictures or lists them outside itself.
bool find_mpo_pictures(std::span<const uint8_t> file, PictureSpan& first, PictureSpan& second,
                       std::string& reason);

}  // namespace kvr_camera
