// The image load path on arbitrary bytes: what a dropped or chosen file may hold.
#include <cstddef>
#include <cstdint>

#include "platform/image_codec.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  platform::start_image_codecs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::optional<platform::DecodedImage> image = platform::decode_image({data, size});
  // What the load then relies on.
  if (image && image->argb.size() != static_cast<size_t>(image->width) * image->height) __builtin_trap();
  if (image && image->palette.size() > 256) __builtin_trap();
  return 0;
}
