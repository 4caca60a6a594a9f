// Pictures through the X clipboard (clipboard.h): offered as image/bmp and image/png,
// taken from the best type the owner offers.
#include <algorithm>
#include <array>
#include <string>

#include "clipboard.h"
#include "clipboard_picture.h"
#include "image_codec.h"

namespace platform {

namespace {
// Taking tries image/bmp first, then these types in array order; an offered type whose transfer or
// decoding fails just leads on to the next one. One deadline is fixed at the start and passed to
// the target query and each transfer, so a fallback works within the same limit. Putting encodes
// the surface up front and hands the finished bytes over in a single list.
constexpr std::array other_picture_types{"image/png", "image/jpeg", "image/gif", "image/tiff"};
}  // namespace

std::optional<ClipboardPicture> clipboard_take_picture() {
  const ClipboardDeadline deadline = clipboard_read_deadline();
  std::optional<std::vector<std::string>> targets = clipboard_targets(deadline);
  if (!targets) return std::nullopt;
  auto offered = [&](std::string_view type) { return std::find(targets->begin(), targets->end(), type) != targets->end(); };
  if (offered("image/bmp"))
    if (std::optional<std::vector<uint8_t>> data = clipboard_take("image/bmp", deadline))
      if (std::optional<ClipboardPicture> picture = picture_from_bmp_file(*data)) return picture;
  for (const char* type : other_picture_types)
    if (offered(type))
      if (std::optional<std::vector<uint8_t>> data = clipboard_take(type, deadline))
        if (std::optional<ClipboardPicture> picture = picture_from_image_file(*data)) return picture;
  return std::nullopt;
}

bool clipboard_put_picture(const Surface& surface) {
  std::vector<ClipboardFormat> formats;
  formats.push_back({"image/bmp", bmp_file_from_dib(dib_block(surface))});
  // A failed PNG encoding only leaves that format out; the BMP is still offered.
  if (std::optional<std::vector<uint8_t>> png = encode_png_quickly(surface))
    formats.push_back({"image/png", std::move(*png)});
  return clipboard_put(std::move(formats));
}

}  // namespace platform
