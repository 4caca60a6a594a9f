// The JPEG marker walk to the "MPF" segment and the MP index in it: a TIFF-style header
// (byte order, offset of the index), the index's tags, and a 16-byte entry per picture
// whose offsets count from the header's byte-order mark (the first picture's is 0).
#include "camera/mpo_index.h"

#include <algorithm>
#include <optional>

namespace kvr_camera {

namespace {

constexpr uint8_t marker_start_of_scan = 0xDA;
constexpr uint8_t marker_end_of_image = 0xD9;
constexpr uint8_t marker_app2 = 0xE2;
constexpr uint16_t tag_number_of_images = 0xB001;
constexpr uint16_t tag_mp_entry = 0xB002;
constexpr size_t mp_entry_bytes = 16;
constexpr size_t ifd_entry_bytes = 12;

// Reads numbers of the MP header's byte order, within its bytes only.
class HeaderReader {
 public:
  // Holds a view, not a copy, so the file's bytes must outlive the reader.
  HeaderReader(std::span<const uint8_t> bytes, bool big_endian)
      : bytes_(bytes), big_endian_(big_endian) {}

  // Offsets come from the file, so the length is compared with what remains after at rather than
  // by adding at and size, which could wrap. An empty result means the number would run past the
  // header.
  std::optional<uint32_t> number(size_t at, int size) const {
    if (at > bytes_.size() || bytes_.size() - at < static_cast<size_t>(size)) return std::nullopt;
    uint32_t value = 0;
    for (int i = 0; i < size; ++i) {
      // Takes the most significant byte first in either order: for size 4, little-endian 08 00 00
      // 00 is read from at + 3 down to at and gives 8.
      const uint8_t byte = bytes_[at + (big_endian_ ? i : size - 1 - i)];
      value = value << 8 | byte;
    }
    return value;
  }

 private:
  std::span<const uint8_t> bytes_;
  bool big_endian_;
};

// The MP entries of an MP header (the bytes after "MPF\0"); false with the reason.
bool read_mp_index(std::span<const uint8_t> header, size_t header_offset, size_t file_size,
                   PictureSpan& first, PictureSpan& second, std::string& reason) {
  static constexpr uint8_t little[4] = {'I', 'I', 0x2A, 0x00};
  static constexpr uint8_t big[4] = {'M', 'M', 0x00, 0x2A};
  if (header.size() < 8) {
    reason = "MP index cut short";
    return false;
  }
  const bool is_big = std::equal(big, big + 4, header.begin());
  if (!is_big && !std::equal(little, little + 4, header.begin())) {
    reason = "MP index of unknown byte order";
    return false;
  }
  const HeaderReader read(header, is_big);
  // The size check above guarantees bytes 4 to 7, so this optional always holds a value; later
  // reads depend on offsets from the file and must be tested.
  const uint32_t ifd = *read.number(4, 4);
  const std::optional<uint32_t> tag_count = read.number(ifd, 2);
  if (!tag_count) {
    reason = "MP index cut short";
    return false;
  }
  std::optional<uint32_t> images, entries;
  for (uint32_t t = 0; t < *tag_count; ++t) {
    // Entries follow the 2-byte count: with ifd 8, entry 0 is at 10 and entry 1 at 22. The value
    // is the last 4 of an entry's 12 bytes; type and count are not examined, and a repeated tag
    // keeps its last value.
    const size_t at = size_t{ifd} + 2 + t * ifd_entry_bytes;
    const std::optional<uint32_t> tag = read.number(at, 2);
    const std::optional<uint32_t> value = read.number(at + 8, 4);
    if (!tag || !value) {
      reason = "MP index cut short";
      return false;
    }
    if (*tag == tag_number_of_images) images = value;
    if (*tag == tag_mp_entry) entries = value;
  }
  if (!images || !entries || *images < 2) {
    reason = "MP index lists no second picture";
    return false;
  }
  const std::optional<uint32_t> first_size = read.number(*entries + 4, 4);
  const std::optional<uint32_t> second_size = read.number(*entries + mp_entry_bytes + 4, 4);
  const std::optional<uint32_t> second_offset = read.number(*entries + mp_entry_bytes + 8, 4);
  if (!first_size || !second_size || !second_offset) {
    reason = "MP index cut short";
    return false;
  }
  first = {0, *first_size};
  // Turns an offset from the byte-order mark into a file offset: header_offset 10 and
  // second_offset 5000 give 5010.
  second = {header_offset + *second_offset, *second_size};
  const auto inside = [&](const PictureSpan& span) {
    // The offset is tested first, since the unsigned subtraction would wrap for one beyond the
    // file.
    return span.size > 0 && span.offset <= file_size && file_size - span.offset >= span.size;
  };
  if (!inside(first) || !inside(second) || *second_offset == 0) {
    reason = "MP index places a picture outside the file";
    return false;
  }
  return true;
}

}  // namespace

// On failure reason is set, but first and second may already have been overwritten.
bool find_mpo_pictures(std::span<const uint8_t> file, PictureSpan& first, PictureSpan& second,
                       std::string& reason) {
  if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8) {
    reason = "not a JPEG picture";
    return false;
  }
  static constexpr uint8_t signature[4] = {'M', 'P', 'F', 0};
  size_t at = 2;
  while (at + 4 <= file.size()) {
    if (file[at] != 0xFF) break;
    const uint8_t marker = file[at + 1];
    if (marker == 0xFF) {  // fill byte
      ++at;
      continue;
    }
    // Scan data is not a chain of segments with lengths, so the walk cannot go past it.
    if (marker == marker_start_of_scan || marker == marker_end_of_image) break;
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // markers without a length
      at += 2;
      continue;
    }
    // The length counts its own two bytes but not the marker: at 2 with length 16, the data is
    // bytes 6 to 19 and the next marker is at 20.
    const size_t length = size_t{file[at + 2]} << 8 | file[at + 3];
    if (length < 2 || file.size() - at - 2 < length) break;
    const std::span<const uint8_t> data = file.subspan(at + 4, length - 2);
    // APP2 segments with another signature are stepped over. The first match decides the result,
    // even when its index is rejected; at + 8 skips marker, length and signature.
    if (marker == marker_app2 && data.size() >= 4 && std::equal(signature, signature + 4, data.begin()))
      return read_mp_index(data.subspan(4), at + 8, file.size(), first, second, reason);
    at += 2 + length;
  }
  reason = "no MP index (APP2 \"MPF\") before the picture data";
  return false;
}

}  // namespace kvr_camera
