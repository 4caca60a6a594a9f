// The tiles are copied row by row out of the strip; the file is written by the platform's
// image codecs.
#include "app/quilt.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "app/lenti_state.h"
#include "app/slot_picture.h"
#include "framework/kovral.h"
#include "platform/image_codec.h"
#include "platform/surface.h"

QuiltLayout QuiltLayoutFor(int views) {
  QuiltLayout layout{views, 1};
  // Each larger divisor replaces the last, so 12 views go from 12x1 through 6x2 to 4x3; a prime
  // such as 7 stays 7x1.
  for (int rows = 1; rows * rows <= views; ++rows)
    if (views % rows == 0) layout = {views / rows, rows};
  return layout;
}

std::string QuiltFileName(const std::string& name, QuiltLayout layout, int tile_width, int tile_height) {
  char aspect[32];
  std::snprintf(aspect, sizeof aspect, "%.4f", static_cast<double>(tile_width) / tile_height);
  // The four decimals leave a point that stops the zero trimming: 1.5000 becomes 1.5, and 1.0000
  // becomes 1 once its bare point goes too.
  std::string text = aspect;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return name + "_qs" + std::to_string(layout.columns) + "x" + std::to_string(layout.rows) + "a" + text + ".png";
}

std::vector<uint32_t> MakeQuilt(const uint32_t* strip, int strip_width, int views, int tile_width,
                                int tile_height, QuiltLayout layout) {
  const int width = layout.columns * tile_width;
  std::vector<uint32_t> quilt(static_cast<size_t>(width) * layout.rows * tile_height);
  for (int tile = 0; tile < views; ++tile) {
    // Tiles run against the strip's view order: with 9 views in 3x3, tile 0 takes view 8 and tile
    // 8 takes view 0.
    const int view = views - 1 - tile;
    const int left = (tile % layout.columns) * tile_width;
    // Picture rows count from the top, tile rows from the bottom: in 3x3, tiles 0 to 2 start at 2
    // * tile_height and tiles 6 to 8 at 0.
    const int top = (layout.rows - 1 - tile / layout.columns) * tile_height;
    for (int y = 0; y < tile_height; ++y) {
      const uint32_t* from = strip + static_cast<size_t>(y) * strip_width + static_cast<size_t>(view) * tile_width;
      std::copy(from, from + tile_width, quilt.begin() + static_cast<size_t>(top + y) * width + left);
    }
  }
  return quilt;
}

bool CurrentQuilt(std::vector<uint32_t>& words, int& width, int& height, QuiltLayout& layout) {
  SlotPicture strip;
  const int views = view_num;
  // The strip must hold all the views at full frame width, or the copy would read past its rows;
  // the product is widened so that a large count cannot overflow.
  if (!TakeSlotPicture(kSlotStrip, strip) || views < 1 || static_cast<long long>(views) * kFrameWidth > strip.width)
    return false;
  layout = QuiltLayoutFor(views);
  words = MakeQuilt(strip.words, strip.width, views, kFrameWidth, strip.height, layout);
  width = layout.columns * kFrameWidth;
  height = layout.rows * strip.height;
  return true;
}

void SaveQuilt(const std::string& name) {
  std::vector<uint32_t> quilt;
  int width = 0, height = 0;
  QuiltLayout layout;
  if (!CurrentQuilt(quilt, width, height, layout)) {
    KVR_Printf("Quilt not saved: no views in \"display\"\n");
    return;
  }
  // The quilt is layout.rows strip heights tall, so the division gives back one tile's height
  // exactly.
  const std::string file = QuiltFileName(name, layout, kFrameWidth, height / layout.rows);
  const int views = view_num;
  platform::Surface* surface = platform::create_surface(width, height, 32);
  bool saved = false;
  // Without a surface, saved stays false and the failure line below is printed.
  if (surface) {
    for (int y = 0; y < height; ++y)
      std::copy_n(quilt.begin() + static_cast<size_t>(y) * width, width, surface->row32(y));
    saved = platform::encode_image_file(*surface, width, height, *platform::find_image_encoder("image/png"), 0, file);
    platform::destroy_surface(surface);
  }
  if (saved) KVR_Printf("Quilt of %d views saved: %s\n", views, file.c_str());
  else KVR_Printf("Quilt not saved: %s cannot be written\n", file.c_str());
}

// The slot passed in is ignored: the quilt comes from the strip.
void SaveQuiltOfSlot(unsigned) {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char name[64];
  std::strftime(name, sizeof name, "quilt-%Y%m%d-%H%M%S", &local);
  SaveQuilt(name);
}
