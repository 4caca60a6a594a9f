// The clipboard picture reader on arbitrary bytes: what another program may put under
// image/bmp.
#include <cstddef>
#include <cstdint>

#include "platform/clipboard_picture.h"
#include "platform/image_codec.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("KOVRAL_NO_SHM", "1", 1);  // plain memory: segments would outlive a crash
  platform::start_image_codecs();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The same bytes as a block and, with the signature, as a file.
  std::optional<platform::ClipboardPicture> picture = platform::picture_from_dib({data, size});
  if (picture) {
    if (picture->palette_count < 0 || picture->palette_count > 256) __builtin_trap();
    platform::destroy_surface(picture->surface);
  }
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
    picture = platform::picture_from_bmp_file({data, size});
    if (picture) platform::destroy_surface(picture->surface);
  }
  return 0;
}
