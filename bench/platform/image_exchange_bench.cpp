// Times image files and clipboard pictures: load (decode from the file) and save (encode
// and write) of an 800 x 480 photo-like picture in each format and depth, and copy and
// paste of 1920 x 1080 through the clipboard (taking it over and offering image/bmp and
// image/png; reading it back from our own clipboard and from another client's). Prints
// the median and the slowest of the runs; on a private Xvfb.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "clipboard_owner.h"
#include "machine_report.h"
#include "platform/clipboard.h"
#include "platform/clipboard_picture.h"
#include "platform/image_codec.h"
#include "platform/surface.h"
#include "x_server.h"

namespace {

constexpr int runs = 15;

void time_it(const char* name, const std::function<void()>& work) {
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    work();
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(ms.begin(), ms.end());
  std::printf("%-36s median %8.2f ms   slowest %8.2f ms\n", name, ms[ms.size() / 2], ms.back());
}

// Smooth shading with some fine detail, so the codecs work as on a photo.
platform::Surface* photo(int w, int h, int bits) {
  platform::Surface* s = platform::create_surface(w, h, bits);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double v = 127 + 60 * std::sin(x * 0.031) * std::cos(y * 0.043) + 40 * std::sin((x + y) * 0.7);
      const auto c = static_cast<uint32_t>(std::clamp(v, 0.0, 255.0));
      if (bits == 32) s->row32(y)[x] = c << 16 | ((c * 3 / 4) << 8) | (255 - c);
      else s->row8(y)[x] = static_cast<uint8_t>(c);
    }
  return s;
}

}  // namespace

int main() {
  const kvb::MachineLines machine;
  kvt::PrivateXServer server({.window_manager = false, .width = 1920, .height = 1200});
  platform::start_image_codecs();
  const std::string dir = std::filesystem::temp_directory_path() / "kvr_image_bench";
  std::filesystem::create_directories(dir);

  for (int bits : {32, 8}) {
    platform::Surface* s = photo(800, 480, bits);
    for (const char* mime : {"image/bmp", "image/jpeg", "image/gif", "image/png", "image/tiff"}) {
      const platform::ImageEncoder& encoder = *platform::find_image_encoder(mime);
      const std::string file = dir + "/bench." + encoder.codec;
      char name[64];
      std::snprintf(name, sizeof name, "save %s 800x480 %d-bit", encoder.codec, bits);
      time_it(name, [&] { platform::encode_image_file(*s, 800, 480, encoder, 100, file); });
      std::snprintf(name, sizeof name, "load %s 800x480 %d-bit", encoder.codec, bits);
      time_it(name, [&] { platform::decode_image_file(file); });
    }
    platform::destroy_surface(s);
  }

  platform::Surface* big = photo(1920, 1080, 32);
  time_it("copy 1920x1080 (bmp + png offered)", [&] { platform::clipboard_put_picture(*big); });
  time_it("paste 1920x1080 from our clipboard", [&] {
    if (auto p = platform::clipboard_take_picture()) platform::destroy_surface(p->surface);
  });
  {
    kvt::ClipboardOwner other({{"image/bmp", platform::bmp_file_from_dib(platform::dib_block(*big))}});
    time_it("paste 1920x1080 bmp from another client", [&] {
      if (auto p = platform::clipboard_take_picture()) platform::destroy_surface(p->surface);
    });
  }
  platform::destroy_surface(big);
  platform::clipboard_shutdown();
  std::filesystem::remove_all(dir);
  return 0;
}
