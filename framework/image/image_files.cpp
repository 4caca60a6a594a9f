// Loading files into the current image and saving it, on the codecs of
// platform/image_codec.h; the encoder table by MIME type and the extension rule.
#include "framework/image/image_files.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

#include "framework/image/image_dc.h"
#include "framework/image/image_store.h"
#include "platform/blit.h"
#include "platform/image_codec.h"
#include "platform/surface.h"

namespace {

// Decodes files into the current slot and encodes its picture into files. Loading sets the palette
// where needed, then draw_decoded clips and blends pixel by pixel. Saving copies the wanted block
// with take_snapshot, finds the encoder by MIME type and writes under a name that carries the
// extension. Both work on kvr_current_image, so the slot must be selected beforehand.
struct SaveFormat {
  const char* mime_type;
  const char* extension;
};
// Indexed by the KVR_FORMAT_ numbers, so the rows must stand in the order of those numbers.
constexpr std::array<SaveFormat, KVR_FORMAT_COUNT> save_formats{{
    {"image/bmp", ".bmp"},
    {"image/jpeg", ".jpg"},
    {"image/gif", ".gif"},
    {"image/png", ".png"},
    {"image/tiff", ".tif"},
}};

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Adding 127 before the division rounds to the nearest value: with a = 128, o = 200 and u = 100 a
// channel becomes (25600 + 12700 + 127) / 255 = 150. The top byte of the result is zero.
uint32_t blend(uint32_t over, uint32_t under) {
  const uint32_t a = over >> 24;
  if (a == 0xff) return over & 0xffffff;
  auto mix = [a](uint32_t o, uint32_t u) { return (o * a + u * (255 - a) + 127) / 255; };
  return mix(over >> 16 & 0xff, under >> 16 & 0xff) << 16 | mix(over >> 8 & 0xff, under >> 8 & 0xff) << 8 |
         mix(over & 0xff, under & 0xff);
}

// The file's pixels at (x, y), clipped to the surface; fully transparent ones change
// nothing, partly transparent ones are mixed with what lies beneath.
void draw_decoded(platform::Surface& surface, const platform::DecodedImage& image, int x, int y) {
  const int x0 = std::max(0, x), y0 = std::max(0, y);
  // Added in 64 bits, since x plus the width could overflow an int. The minimum brings the sum
  // back into range.
  const int x1 = static_cast<int>(std::min<int64_t>(surface.width, int64_t{x} + image.width));
  const int y1 = static_cast<int>(std::min<int64_t>(surface.height, int64_t{y} + image.height));
  for (int dy = y0; dy < y1; ++dy) {
    // Shifted by x so that surface columns index the file's row: with x = -10, surface column 0
    // reads file column 10.
    const uint32_t* source = image.argb.data() + static_cast<size_t>(dy - y) * image.width - x;
    for (int dx = x0; dx < x1; ++dx) {
      const uint32_t p = source[dx];
      if (p >> 24 == 0) continue;
      if (surface.bits == 32) {
        uint32_t& word = surface.row32(dy)[dx];
        word = (word & 0xff000000u) | blend(p, word);
      } else {
        uint8_t& index = surface.row8(dy)[dx];
        // Mixing is done on colours, not on indices, and the result goes back to the nearest
        // palette entry.
        index = static_cast<uint8_t>(platform::nearest_palette_index(surface.palette, blend(p, surface.palette[index])));
      }
    }
  }
}

// The w x h block at the top left of the current image, in a surface of its own.
struct Snapshot {
  // The surface's pixels point into this vector, so a copied Snapshot would still refer to the
  // first one's bytes.
  std::vector<uint8_t> memory;
  platform::Surface surface;
};

bool take_snapshot(Snapshot& shot, int w, int h) {
  const ImageSlot& slot = kvr_images[kvr_current_image];
  platform::Surface& s = shot.surface;
  s.width = w;
  s.height = h;
  s.bits = slot.bits;
  // Rows of 8-bit pixels are padded to a multiple of 4: w = 5 gives (5 + 3) & ~3 = 8.
  s.stride = slot.bits == 32 ? 4 * w : (w + 3) & ~3;
  try {
    shot.memory.assign(static_cast<size_t>(s.stride) * h, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  s.pixels = shot.memory.data();
  if (slot.bits == 32) {
    KVR_GetImage(s.pixels, 0, 0, w, h);
  } else {
    std::vector<uint8_t> rows(static_cast<size_t>(w) * h);
    KVR_GetImage(rows.data(), 0, 0, w, h);
    // The fetched rows lie w bytes apart and are spread out to the stride here.
    for (int y = 0; y < h; ++y) std::copy_n(rows.data() + static_cast<size_t>(y) * w, w, s.row8(y));
    KVR_GetPalette(s.palette);
  }
  return true;
}

}  // namespace

// Returns 0 when drawn, 1 for a null name or a file that gives no picture, 2 without a current
// slot. These failures leave the slot untouched.
int KVR_LoadImage(const char* name, int x, int y) {
  if (!SlotInUse(static_cast<unsigned>(kvr_current_image))) return 2;
  if (!name) return 1;
  std::optional<platform::DecodedImage> image = platform::decode_image_file(name);
  if (!image || image->width == 0 || image->height == 0) return 1;
  ImageSlot& slot = kvr_images[kvr_current_image];
  // Must precede draw_decoded, which matches pixels against the slot's palette.
  if (slot.bits == 8 && !image->palette.empty())
    KVR_SetPalette(image->palette.data(), static_cast<int>(image->palette.size()));
  PrepareSlotPixels(static_cast<unsigned>(kvr_current_image));
  draw_decoded(*slot.mem_dc->surface, *image, x, y);
  return 0;
}

// Returns 0 when written, 2 for a zero side, 3 without a current slot and 1 for other failures.
// Zero is tested first, so it gives 2 even with a bad format.
int KVR_SaveImage(int format, const char* name, int width, int height) {
  if (!SlotInUse(static_cast<unsigned>(kvr_current_image))) return 3;
  if (width == 0 || height == 0) return 2;
  if (format < 0 || format >= KVR_FORMAT_COUNT || !name || width < 0 || height < 0 ||
      width > platform::max_surface_side || height > platform::max_surface_side)
    return 1;
  Snapshot shot;
  if (!take_snapshot(shot, width, height)) return 1;
  const platform::ImageEncoder* encoder = FindEncoder(save_formats[format].mime_type);
  if (!encoder) return 1;
  const std::string file = AppendExtension(name, save_formats[format].extension);
  return platform::encode_image_file(shot.surface, width, height, *encoder, jpeg_quality, file) ? 0 : 1;
}

const char* SaveFormatExtension(int format) {
  return format >= 0 && format < KVR_FORMAT_COUNT ? save_formats[format].extension : nullptr;
}

const platform::ImageEncoder* FindEncoder(std::string_view mime_type) {
  return platform::find_image_encoder(mime_type);
}

// Only the given extension counts: "a.JPG" with ".jpg" stays, but "a.jpeg" becomes "a.jpeg.jpg".
std::string AppendExtension(std::string_view name, std::string_view ext) {
  // Byte-wise is character-wise here: the extensions are ASCII, and a name whose last
  // bytes match them ends in those characters.
  const bool has_it = name.size() >= 4 && name.size() >= ext.size() &&
                      std::equal(ext.begin(), ext.end(), name.end() - static_cast<ptrdiff_t>(ext.size()),
                                 [](char a, char b) { return lower(a) == lower(b); });
  std::string out(name);
  if (!has_it) out += ext;
  return out;
}
