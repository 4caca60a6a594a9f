// Multi-picture JPEG files made in the tests: the first JPEG with an APP2 "MPF" segment
// after its start marker listing both pictures, the second JPEG after it.
#pragma once

#include <cstdint>
#include <vector>

namespace camera_test {

using Bytes = std::vector<uint8_t>;

inline void put_number(Bytes& out, uint32_t value, int size, bool big_endian) {
  for (int i = 0; i < size; ++i) {
    const int shift = 8 * (big_endian ? size - 1 - i : i);
    out.push_back(static_cast<uint8_t>(value >> shift));
  }
}

// pictures_listed: the count the index gives (the file always holds both pictures);
// second_offset_shift moves the second picture's listed offset.
inline Bytes mpo_file(const Bytes& first, const Bytes& second, bool big_endian,
                      uint32_t pictures_listed = 2, uint32_t second_offset_shift = 0) {
  // MP header: byte order, index offset 8; the index: 3 tags, next-index 0, then the entries.
  Bytes header;
  header.insert(header.end(), {'M', 'P', 'F', 0});
  if (big_endian)
    header.insert(header.end(), {'M', 'M', 0x00, 0x2A});
  else
    header.insert(header.end(), {'I', 'I', 0x2A, 0x00});
  put_number(header, 8, 4, big_endian);
  put_number(header, 3, 2, big_endian);
  const uint32_t entries_at = 8 + 2 + 3 * 12 + 4;
  const auto tag = [&](uint16_t id, uint16_t type, uint32_t count, uint32_t value) {
    put_number(header, id, 2, big_endian);
    put_number(header, type, 2, big_endian);
    put_number(header, count, 4, big_endian);
    put_number(header, value, 4, big_endian);
  };
  tag(0xB000, 7, 4, big_endian ? 0x30313030u : 0x30303130u);  // "0100"
  tag(0xB001, 4, 1, pictures_listed);
  tag(0xB002, 7, 32, entries_at);
  put_number(header, 0, 4, big_endian);

  const uint32_t segment_bytes = 2 + 2 + static_cast<uint32_t>(header.size()) + 32;
  const uint32_t first_size = static_cast<uint32_t>(first.size()) + segment_bytes;
  // Offsets count from the byte-order mark: start marker, APP2 marker and length, "MPF\0".
  const uint32_t mark_at = 2 + 4 + 4;
  put_number(header, 0x030000, 4, big_endian);  // first: primary picture
  put_number(header, first_size, 4, big_endian);
  put_number(header, 0, 4, big_endian);
  put_number(header, 0, 4, big_endian);
  put_number(header, 0, 4, big_endian);
  put_number(header, static_cast<uint32_t>(second.size()), 4, big_endian);
  put_number(header, first_size - mark_at + second_offset_shift, 4, big_endian);
  put_number(header, 0, 4, big_endian);

  Bytes file = {first[0], first[1], 0xFF, 0xE2};
  const uint32_t length = static_cast<uint32_t>(header.size()) + 2;
  file.push_back(static_cast<uint8_t>(length >> 8));
  file.push_back(static_cast<uint8_t>(length));
  file.insert(file.end(), header.begin(), header.end());
  file.insert(file.end(), first.begin() + 2, first.end());
  file.insert(file.end(), second.begin(), second.end());
  return file;
}

}  // namespace camera_test
