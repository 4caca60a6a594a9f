// Reading a JPEG file's quantisation tables back: at quality 100 every entry is 1.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvt {

// True when the file has at least two 8-bit tables before its scan and all their
// entries are 1.
inline bool jpeg_tables_all_one(const std::vector<uint8_t>& b) {
  if (b.size() < 4 || b[0] != 0xff || b[1] != 0xd8) return false;
  int tables = 0;
  for (size_t at = 2; at + 4 <= b.size() && b[at] == 0xff && b[at + 1] != 0xda;) {
    const size_t length = static_cast<size_t>(b[at + 2] << 8 | b[at + 3]);
    if (b[at + 1] == 0xdb) {
      for (size_t t = at + 4; t + 65 <= at + 2 + length && t + 65 <= b.size(); t += 65) {
        if (b[t] >> 4 != 0) return false;
        for (size_t i = 1; i <= 64; ++i)
          if (b[t + i] != 1) return false;
        ++tables;
      }
    }
    at += 2 + length;
  }
  return tables >= 2;
}

}  // namespace kvt
