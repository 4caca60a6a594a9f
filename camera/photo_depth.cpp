// XMP is read as text, namespace-aware only as far as the depth needs: a prefix is the one
// the packet binds to the namespace's URI, and a property is an attribute
// (prefix:Name="v") or an element (<prefix:Name>v</prefix:Name>).
#include "camera/photo_depth.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

namespace kvr_camera {

namespace {

constexpr uint8_t marker_start_of_scan = 0xDA;
constexpr uint8_t marker_end_of_image = 0xD9;
constexpr uint8_t marker_app1 = 0xE1;
// The explicit length keeps the closing NUL inside the view; built from the literal alone, the
// view would stop before it and the NUL would end up at the start of the packet text.
constexpr std::string_view main_signature{"http://ns.adobe.com/xap/1.0/\0", 29};
constexpr std::string_view extension_signature{"http://ns.adobe.com/xmp/extension/\0", 35};
constexpr size_t extension_header = 32 + 4 + 4;  // GUID, full length, offset
constexpr std::string_view depth_namespace = "http://ns.google.com/photos/1.0/depthmap/";
constexpr std::string_view container_namespace = "http://ns.google.com/photos/1.0/container/";
constexpr std::string_view item_namespace = "http://ns.google.com/photos/1.0/container/item/";

// The view borrows the bytes, so it must not outlive the file buffer.
std::string_view text_of(std::span<const uint8_t> bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// The span must hold at least four bytes. read_packets ensures this by checking the segment
// against the whole extension header before it reads the two numbers.
uint32_t big_endian_32(std::span<const uint8_t> bytes) {
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// The prefix the packet binds to uri (xmlns:prefix="uri"), if any.
std::optional<std::string> prefix_of(std::string_view xmp, std::string_view uri) {
  for (size_t at = xmp.find("xmlns:"); at != std::string_view::npos; at = xmp.find("xmlns:", at + 1)) {
    const size_t equals = xmp.find('=', at);
    // Keeps the quote character readable, and keeps equals + 2 a valid start for the substr calls
    // below, which throw when they start past the end.
    if (equals == std::string_view::npos || equals + 2 > xmp.size()) break;
    const char quote = xmp[equals + 1];
    if (quote != '"' && quote != '\'') continue;
    // The closing quote must follow at once, because one URI can begin another: the container
    // namespace is the start of the item namespace, and without this test a search for the first
    // could return the prefix of the second. The second substr runs only once the URI has matched,
    // so its start lies within the packet.
    if (xmp.substr(equals + 2, uri.size()) == uri && xmp.substr(equals + 2 + uri.size(), 1) == std::string_view(&quote, 1))
      return std::string(xmp.substr(at + 6, equals - at - 6));
  }
  return std::nullopt;
}

// The value of property prefix:name in text, as an attribute or as an element.
std::optional<std::string_view> property(std::string_view text, const std::string& prefix,
                                         std::string_view name) {
  // The result is a view into text, so the packet strings must outlive it; find_photo_depth holds
  // them until it returns.
  const std::string qualified = prefix + ":" + std::string(name);
  for (size_t at = text.find(qualified); at != std::string_view::npos;
       at = text.find(qualified, at + 1)) {
    const char before = at > 0 ? text[at - 1] : ' ';
    // The name must start a token: a longer prefix that merely ends in this one is passed over,
    // and so is a closing tag, where a slash stands before the name.
    if (before != ' ' && before != '\t' && before != '\n' && before != '\r' && before != '<') continue;
    size_t after = at + qualified.size();
    if (at > 0 && text[at - 1] == '<') {
      // Skips names that only begin with this one, and element tags that carry attributes.
      if (after >= text.size() || text[after] != '>') continue;
      const size_t end = text.find("</" + qualified, after + 1);
      if (end == std::string_view::npos) return std::nullopt;
      return text.substr(after + 1, end - after - 1);
    }
    while (after < text.size() && (text[after] == ' ' || text[after] == '\n' || text[after] == '\t')) ++after;
    // Requiring the equals sign here also rejects longer names that begin with this one. The
    // length test makes the quote at after + 1 readable.
    if (after + 1 >= text.size() || text[after] != '=') continue;
    const char quote = text[after + 1];
    // The search may start exactly at the end of the text, where find returns npos. The quote
    // itself is checked only on the next line, before the result is used.
    const size_t end = text.find(quote, after + 2);
    if ((quote != '"' && quote != '\'') || end == std::string_view::npos) return std::nullopt;
    return text.substr(after + 2, end - after - 2);
  }
  return std::nullopt;
}

std::optional<size_t> number(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  size_t value = 0;
  // Tells a written zero from text without digits: "0" gives 0, while blanks alone give nullopt.
  bool digits = false;
  for (const char c : *text) {
    if (c == ' ' || c == '\n' || c == '\t') continue;
    // The bound is tested before the multiplication, so value * 10 + 9 still fits in size_t. A
    // number too large gives nullopt instead of wrapping round to a small length.
    if (c < '0' || c > '9' || value > (SIZE_MAX - 9) / 10) return std::nullopt;
    value = value * 10 + static_cast<size_t>(c - '0');
    digits = true;
  }
  return digits ? std::optional(value) : std::nullopt;
}

std::optional<double> real_number(std::optional<std::string_view> text) {
  if (!text) return std::nullopt;
  // from_chars takes neither leading blanks nor a plus sign, so both are stripped first: " +1.5 "
  // is read as 1.5.
  std::string_view digits = *text;
  while (!digits.empty() && (digits.front() == ' ' || digits.front() == '+')) digits.remove_prefix(1);
  while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The whole text must be consumed, so "1.5m" is refused. from_chars also accepts "inf" and
  // "nan", which the finiteness test keeps out of the range.
  if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The range the depth-map namespace states in either packet.
DepthRange stated_range(const std::array<std::string_view, 2>& packets) {
  DepthRange range;
  // Fields are taken one by one, so Near may come from one packet and Far from the other. Where
  // both state a field, the extended packet wins because it is read last; an unreadable value
  // leaves the field as it was.
  for (const std::string_view packet : packets) {
    const std::optional<std::string> prefix = prefix_of(packet, depth_namespace);
    if (!prefix) continue;
    if (const std::optional<std::string_view> format = property(packet, *prefix, "Format")) {
      if (*format == "RangeInverse") range.form = DepthRange::Form::inverse;
      if (*format == "RangeLinear") range.form = DepthRange::Form::linear;
    }
    if (const std::optional<double> near = real_number(property(packet, *prefix, "Near"))) range.near = *near;
    if (const std::optional<double> far = real_number(property(packet, *prefix, "Far"))) range.far = *far;
  }
  return range;
}

// Base64 with any white space between the characters; nullopt when it is not base64.
std::optional<std::vector<uint8_t>> from_base64(std::string_view text) {
  std::vector<uint8_t> bytes;
  uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    int value = -1;
    if (c >= 'A' && c <= 'Z') value = c - 'A';
    else if (c >= 'a' && c <= 'z') value = c - 'a' + 26;
    else if (c >= '0' && c <= '9') value = c - '0' + 52;
    else if (c == '+') value = 62;
    else if (c == '/') value = 63;
    else if (c == '=' || c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    else return std::nullopt;
    // Four characters of six bits fill 24 bits, which leave as three bytes; the casts keep the low
    // eight bits of each shift.
    bits = bits << 6 | static_cast<uint32_t>(value);
    if (++count == 4) {
      bytes.insert(bytes.end(), {static_cast<uint8_t>(bits >> 16), static_cast<uint8_t>(bits >> 8),
                                 static_cast<uint8_t>(bits)});
      bits = 0;
      count = 0;
    }
  }
  // One character left over holds six bits, too few for a byte. Two hold 12 bits, one byte with
  // four bits dropped; three hold 18 bits, two bytes with two dropped. "TWE=" leaves three
  // characters and gives the bytes 77 and 97. Padding is skipped above, so text without it decodes
  // alike, and empty text gives an empty vector.
  if (count == 1) return std::nullopt;
  if (count == 2) bytes.push_back(static_cast<uint8_t>(bits >> 4));
  if (count == 3) bytes.insert(bytes.end(), {static_cast<uint8_t>(bits >> 10), static_cast<uint8_t>(bits >> 2)});
  return bytes;
}

bool is_png(std::string_view mime) { return mime == "image/png"; }
bool is_picture(std::string_view mime) { return mime == "image/jpeg" || is_png(mime); }

// The XMP packets before the picture data: the main one, and the extended one joined from
// its parts by their offsets. False, with the reason, when an extended part lies outside
// the length it gives.
bool read_packets(std::span<const uint8_t> file, std::string& main, std::string& extended,
                  std::string& reason) {
  // Starts behind the two-byte start-of-image marker, which the caller has checked.
  size_t at = 2;
  // Four bytes must remain so that the marker and the length after it can be read.
  while (at + 4 <= file.size() && file[at] == 0xFF) {
    const uint8_t marker = file[at + 1];
    // A marker may be preceded by extra 0xFF fill bytes; step over them one at a time.
    if (marker == 0xFF) {
      ++at;
      continue;
    }
    if (marker == marker_start_of_scan || marker == marker_end_of_image) break;
    // These markers stand alone, with no length after them; reading one would take the next
    // marker's bytes for a size.
    if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
      at += 2;
      continue;
    }
    const size_t length = size_t{file[at + 2]} << 8 | file[at + 3];
    // The length counts its own two bytes, so less than 2 is impossible. The loop condition keeps
    // the subtraction from wrapping. A bad segment ends the walk without an error, and the packets
    // gathered so far are still used.
    if (length < 2 || file.size() - at - 2 < length) break;
    const std::span<const uint8_t> data = file.subspan(at + 4, length - 2);
    const std::string_view text = text_of(data);
    if (marker == marker_app1 && text.starts_with(main_signature)) {
      main.append(text.substr(main_signature.size()));
    } else if (marker == marker_app1 && text.starts_with(extension_signature) &&
               data.size() >= extension_signature.size() + extension_header) {
      // Past the signature and the 32 bytes of GUID come the full length, the offset and then the
      // part itself.
      const std::span<const uint8_t> header = data.subspan(extension_signature.size() + 32);
      const size_t full = big_endian_32(header);
      const size_t offset = big_endian_32(header.subspan(4));
      const std::span<const uint8_t> part = header.subspan(8);
      // The parts lie in the file, so their whole can be no longer than it.
      if (full > file.size()) {
        reason = "an extended XMP packet longer than the file";
        return false;
      }
      // The first part sizes the buffer and later ones must state the same length. Parts may come
      // in any order; bytes that no part fills stay NUL.
      if (extended.empty()) extended.assign(full, '\0');
      // Subtracting after the offset test avoids the overflow that offset + part.size() could
      // have. With a full length of 100 and an offset of 90, a part of 20 bytes is refused because
      // only 10 fit.
      if (full != extended.size() || offset > full || full - offset < part.size()) {
        reason = "an extended XMP part lies outside the length it gives";
        return false;
      }
      std::copy(part.begin(), part.end(), extended.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    at += 2 + length;
  }
  return true;
}

// A depth image in base64 in one of the packets (its data may be in the extended one).
enum class Found { no, yes, broken };
Found embedded_depth(const std::array<std::string_view, 2>& packets, PhotoDepth& depth,
                     std::string& reason) {
  std::string_view mime = "image/jpeg";
  // The type is settled over both packets before any data is read, since Mime may stand in the
  // main packet and Data in the extended one. Without a Mime the image counts as JPEG.
  for (const std::string_view packet : packets)
    if (const std::optional<std::string> prefix = prefix_of(packet, depth_namespace))
      if (const std::optional<std::string_view> given = property(packet, *prefix, "Mime")) mime = *given;
  for (const std::string_view packet : packets) {
    const std::optional<std::string> prefix = prefix_of(packet, depth_namespace);
    if (!prefix) continue;
    const std::optional<std::string_view> data = property(packet, *prefix, "Data");
    if (!data) continue;
    std::optional<std::vector<uint8_t>> image = from_base64(*data);
    // Data that is present but unusable is broken, not no, so the caller reports it and does not
    // go on to the container.
    if (!image || image->empty()) {
      reason = "its depth image is not base64";
      return Found::broken;
    }
    if (!is_picture(mime)) {
      reason = "a depth image of type " + std::string(mime);
      return Found::broken;
    }
    depth.image = std::move(*image);
    depth.png = is_png(mime);
    return Found::yes;
  }
  return Found::no;
}

// The depth item of the container directory: the items after the first (the primary
// picture) are the file's last bytes, each its length and padding, in their order.
Found container_depth(std::string_view packet, std::span<const uint8_t> file, PhotoDepth& depth,
                      std::string& reason) {
  const std::optional<std::string> container = prefix_of(packet, container_namespace);
  const std::optional<std::string> item = prefix_of(packet, item_namespace);
  if (!container || !item) return Found::no;
  const size_t directory = packet.find("<" + *container + ":Directory");
  if (directory == std::string_view::npos) return Found::no;
  const size_t directory_end = packet.find("</" + *container + ":Directory", directory);
  // Without a closing tag the list runs to the end of the packet.
  const std::string_view list = packet.substr(directory, directory_end == std::string_view::npos
                                                             ? std::string_view::npos
                                                             : directory_end - directory);
  struct Entry {
    std::string_view mime, semantic;
    size_t length = 0, padding = 0;
  };
  std::vector<Entry> entries;
  for (size_t at = list.find("<rdf:li"); at != std::string_view::npos;) {
    const size_t next = list.find("<rdf:li", at + 1);
    const std::string_view text = list.substr(at, next == std::string_view::npos ? next : next - at);
    // A missing or unreadable number becomes 0. For the items after the first, a zero length is
    // refused below; the primary picture's own length is not used.
    entries.push_back({property(text, *item, "Mime").value_or(""), property(text, *item, "Semantic").value_or(""),
                       number(property(text, *item, "Length")).value_or(0),
                       number(property(text, *item, "Padding")).value_or(0)});
    at = next;
  }
  const auto depth_entry = std::find_if(entries.begin(), entries.end(),
                                        [](const Entry& e) { return e.semantic == "Depth"; });
  // A depth item in first place would be the primary picture itself, which has no place among the
  // appended items.
  if (entries.size() < 2 || depth_entry == entries.end() || depth_entry == entries.begin()) return Found::no;
  if (!is_picture(depth_entry->mime)) {
    reason = "a depth item of type " + std::string(depth_entry->mime);
    return Found::broken;
  }
  // From the end of the file back to the depth item, then the bytes before the first item.
  size_t from_end = 0, appended = 0;
  for (auto e = entries.begin() + 1; e != entries.end(); ++e) {
    const size_t bytes = e->length + e->padding;
    // bytes < e->length catches a sum that wrapped round. The last test compares against the room
    // left instead of adding, so it cannot overflow.
    if (e->length == 0 || bytes < e->length || appended > file.size() - std::min(file.size(), bytes)) {
      reason = "its container lists more bytes than the file holds";
      return Found::broken;
    }
    appended += bytes;
    // Counts the depth item and what follows it. In a file of 1000 bytes with appended items of
    // 100, 200 plus 10 padding (the depth) and 50, appended is 360 and from_end 260: the primary
    // picture is the first 640 bytes and the depth image starts at 740.
    if (e >= depth_entry) from_end += bytes;
  }
  // At least one byte must remain for the primary picture. This also stops a single item larger
  // than the file, which passes the test in the loop while appended is still 0.
  if (appended >= file.size()) {
    reason = "its container lists more bytes than the file holds";
    return Found::broken;
  }
  const size_t start = file.size() - from_end;
  depth.primary_size = file.size() - appended;
  // A file cut short moves every item: the primary picture must end there and the depth
  // item begin there.
  static constexpr uint8_t png_signature[4] = {0x89, 'P', 'N', 'G'};
  static constexpr uint8_t jpeg_signature[2] = {0xFF, 0xD8};
  const std::span<const uint8_t> signature =
      is_png(depth_entry->mime) ? std::span<const uint8_t>(png_signature) : std::span<const uint8_t>(jpeg_signature);
  const bool primary_ends = depth.primary_size >= 2 && file[depth.primary_size - 2] == 0xFF &&
                            file[depth.primary_size - 1] == marker_end_of_image;
  // The length test comes before the comparison, which keeps the signature bytes inside the depth
  // item and so inside the file.
  if (!primary_ends || depth_entry->length < signature.size() ||
      !std::equal(signature.begin(), signature.end(), file.begin() + static_cast<std::ptrdiff_t>(start))) {
    reason = "its container does not match the file (cut short?)";
    return Found::broken;
  }
  // Copies the item's length without its padding, which would otherwise trail the coded image.
  depth.image.assign(file.begin() + static_cast<std::ptrdiff_t>(start),
                     file.begin() + static_cast<std::ptrdiff_t>(start + depth_entry->length));
  depth.png = is_png(depth_entry->mime);
  return Found::yes;
}

}  // namespace

bool find_photo_depth(std::span<const uint8_t> file, PhotoDepth& depth, std::string& reason) {
  if (file.size() < 4 || file[0] != 0xFF || file[1] != 0xD8) {
    reason = "not a JPEG picture";
    return false;
  }
  std::string main, extended;
  if (!read_packets(file, main, extended, reason)) return false;
  // Clears what an earlier call left in depth. Failures before this point leave it untouched;
  // later ones may leave it partly filled, so it counts only when the result is true.
  depth = {};
  // Holds for an embedded image, where nothing is split off the file; container_depth replaces it
  // with the size before the appended items.
  depth.primary_size = file.size();
  Found found = embedded_depth({main, extended}, depth, reason);
  // The container is sought only when no embedded image was found, and only in the main packet.
  if (found == Found::no) found = container_depth(main, file, depth, reason);
  if (found == Found::no)
    reason = "no depth map in its XMP (neither a depth image nor a container depth item)";
  depth.range = stated_range({main, extended});
  return found == Found::yes;
}

std::array<uint8_t, 256> nearness_levels(const DepthRange& range, bool reversed) {
  const double near = range.near, far = range.far;
  // Linear levels step in depth; the views shift by disparity, 1 / depth, scaled so that
  // Near gives 255 and Far 0. Without a usable Near and Far they are taken as steps of
  // disparity, like the inverse form.
  const bool linear = range.form == DepthRange::Form::linear && near > 0 && far > near;
  std::array<uint8_t, 256> levels;
  for (int level = 0; level < 256; ++level) {
    int nearness = level;
    if (linear) {
      const double depth = near + level / 255.0 * (far - near);
      // With Near 1 and Far 2, level 51 is a depth of 1.2, and 255 * (0.8333 - 0.5) / 0.5 gives
      // 170, where the inverse form would give 204.
      nearness = static_cast<int>(std::lround(255 * (near / depth - near / far) / (1 - near / far)));
    } else if (range.form != DepthRange::Form::unstated) {
      nearness = 255 - level;
    }
    // nearness lies within 0 to 255, so the cast loses nothing; reversed turns 170 into 85.
    levels[level] = static_cast<uint8_t>(reversed ? 255 - nearness : nearness);
  }
  return levels;
}

}  // namespace kvr_camera
