// The drop's walk: each image's size read once, then slots tried from the drop's counter
// until one takes it.
#include "framework/main_window_drops.h"

#include "framework/image/image_requests.h"
#include "framework/image/image_store.h"
#include "framework/main_window_commands.h"
#include "framework/runtime/mailbox.h"
#include "platform/image_codec.h"
#include "platform/utf8.h"

namespace {

struct PictureSize {
  int width = 0, height = 0;
};

PictureSize picture_size(const std::string& path) {
  const auto picture = platform::decode_image_file(path);
  if (!picture) return {};
  return {picture->width, picture->height};
}

// The file-name part, empty when the path has none.
std::string file_name_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void OpenDroppedFiles(const std::vector<std::string>& paths) {
  int s = 0;
  for (const std::string& path : paths) {
    // A name is any bytes; its title shows U+FFFD for those that are no UTF-8.
    const std::string name = platform::valid_utf8(file_name_of(path));
    if (name.empty() || path.size() > kvr_drop_path_limit) continue;
    const PictureSize size = picture_size(path);
    if (size.width == 0 || size.height == 0) continue;
    while (true) {
      const int r = RequestCreateImage(s, SlotTitle(s, name.c_str()).c_str(), size.width, size.height, 32);
      ++s;
      if (r == kvr_request_abandoned) return;
      if (r == 0) {
        RequestLoadImage(s - 1, path.c_str());
        RequestUpdateImage(s - 1);
        KVR_SelectBack();
        break;
      }
      if (r != 1 || s >= KVR_IMAGE_SLOTS) break;
    }
  }
}
