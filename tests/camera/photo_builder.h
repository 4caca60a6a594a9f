// Phone photos made in the tests: a JPEG with XMP packets (APP1 segments after its start
// marker), holding its depth map as a base64 image in the depth-map namespace (in the
// main packet or in the extended one, cut into parts), or as an item of the container
// directory appended after the picture.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace camera_test {

using PhotoBytes = std::vector<uint8_t>;

inline std::string base64_of(const PhotoBytes& bytes) {
  static constexpr char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const uint32_t value = uint32_t{bytes[i]} << 16 | (i + 1 < bytes.size() ? uint32_t{bytes[i + 1]} << 8 : 0) |
                           (i + 2 < bytes.size() ? bytes[i + 2] : 0);
    const size_t given = std::min<size_t>(3, bytes.size() - i);
    for (size_t k = 0; k < 4; ++k) text += k <= given ? digits[value >> (18 - 6 * k) & 63] : '=';
    if (i % 57 == 54) text += '\n';  // line breaks as writers put them
  }
  return text;
}

inline void put_segment(PhotoBytes& out, const std::string& signature, const PhotoBytes& body) {
  const size_t length = 2 + signature.size() + body.size();
  out.insert(out.end(), {0xFF, 0xE1, static_cast<uint8_t>(length >> 8), static_cast<uint8_t>(length)});
  out.insert(out.end(), signature.begin(), signature.end());
  out.insert(out.end(), body.begin(), body.end());
}

inline PhotoBytes bytes_of(const std::string& text) { return PhotoBytes(text.begin(), text.end()); }

// The picture with the main packet and, when extended is not empty, the extended packet
// in parts of at most part_bytes, last part first (readers place them by their offsets).
inline PhotoBytes photo_with_xmp(const PhotoBytes& jpeg, const std::string& main, const std::string& extended = "",
                                 size_t part_bytes = 60000) {
  PhotoBytes out(jpeg.begin(), jpeg.begin() + 2);
  put_segment(out, std::string("http://ns.adobe.com/xap/1.0/\0", 29), bytes_of(main));
  std::vector<PhotoBytes> parts;
  for (size_t offset = 0; offset < extended.size(); offset += part_bytes) {
    PhotoBytes body = bytes_of("0123456789ABCDEF0123456789ABCDEF");
    for (const size_t number : {extended.size(), offset})
      for (int shift = 24; shift >= 0; shift -= 8) body.push_back(static_cast<uint8_t>(number >> shift));
    const std::string part = extended.substr(offset, part_bytes);
    body.insert(body.end(), part.begin(), part.end());
    parts.push_back(body);
  }
  std::reverse(parts.begin(), parts.end());
  for (const PhotoBytes& part : parts) put_segment(out, std::string("http://ns.adobe.com/xmp/extension/\0", 35), part);
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

inline std::string xmp_packet(const std::string& description) {
  return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">" +
         description + "</rdf:RDF></x:xmpmeta>";
}

// The depth image in base64: in the main packet, or (extended) its data in the extended one.
// With a format ("RangeInverse", "RangeLinear") the packet states it, Near 0.5 and Far 4.25.
inline PhotoBytes photo_with_embedded_depth(const PhotoBytes& colour, const PhotoBytes& depth,
                                            const std::string& mime, bool extended, const std::string& format = "") {
  const std::string ns = " xmlns:GDepth=\"http://ns.google.com/photos/1.0/depthmap/\"";
  const std::string data = "GDepth:Data=\"" + base64_of(depth) + "\"";
  const std::string range =
      format.empty() ? "" : "GDepth:Format=\"" + format + "\" GDepth:Near=\"0.5\" GDepth:Far=\"4.25\" ";
  const std::string properties = range + "GDepth:Mime=\"" + mime + "\"";
  if (!extended)
    return photo_with_xmp(colour, xmp_packet("<rdf:Description rdf:about=\"\"" + ns + " " + properties + " " + data + "/>"));
  return photo_with_xmp(
      colour,
      xmp_packet("<rdf:Description rdf:about=\"\"" + ns +
                 " xmlns:xmpNote=\"http://ns.adobe.com/xmp/note/\" " + properties +
                 " xmpNote:HasExtendedXMP=\"0123456789ABCDEF0123456789ABCDEF\"/>"),
      xmp_packet("<rdf:Description rdf:about=\"\"" + ns + " " + data + "/>"));
}

// The depth image appended after the picture, between a gain map before it and a
// confidence map after it, as the directory lists them (items as elements and attributes).
inline PhotoBytes photo_with_appended_depth(const PhotoBytes& colour, const PhotoBytes& depth,
                                            const std::string& mime, size_t listed_depth_bytes = 0) {
  const PhotoBytes before(37, 0x11), after(23, 0x22);
  const size_t padding = 5;
  const auto item = [](const std::string& semantic, const std::string& type, size_t length, size_t pad) {
    return "<rdf:li rdf:parseType=\"Resource\"><Container:Item Item:Semantic=\"" + semantic + "\" Item:Mime=\"" + type +
           "\" Item:Length=\"" + std::to_string(length) + "\"" +
           (pad ? " Item:Padding=\"" + std::to_string(pad) + "\"" : "") + "/></rdf:li>";
  };
  const std::string directory =
      "<rdf:Description rdf:about=\"\" xmlns:Container=\"http://ns.google.com/photos/1.0/container/\" "
      "xmlns:Item=\"http://ns.google.com/photos/1.0/container/item/\"><Container:Directory><rdf:Seq>" +
      item("Primary", "image/jpeg", 0, 0) + item("GainMap", "image/jpeg", before.size(), 0) +
      "<rdf:li rdf:parseType=\"Resource\"><Item:Semantic>Depth</Item:Semantic><Item:Mime>" + mime +
      "</Item:Mime><Item:Length>" + std::to_string(listed_depth_bytes ? listed_depth_bytes : depth.size()) +
      "</Item:Length><Item:Padding>" + std::to_string(padding) + "</Item:Padding></rdf:li>" +
      item("Confidence", "image/png", after.size(), 0) + "</rdf:Seq></Container:Directory></rdf:Description>";
  PhotoBytes photo = photo_with_xmp(colour, xmp_packet(directory));
  photo.insert(photo.end(), before.begin(), before.end());
  photo.insert(photo.end(), depth.begin(), depth.end());
  photo.insert(photo.end(), padding, 0x00);
  photo.insert(photo.end(), after.begin(), after.end());
  return photo;
}

}  // namespace camera_test
