// kvr_screenshot OUT.png [TITLE]: saves the screen of $DISPLAY, or the client area of the
// first window whose title starts with TITLE, as a PNG.
#include <png.h>

#include <cstdio>
#include <string>

#include "x_driver.h"

namespace {

bool write_png(const char* path, const kvt::Picture& picture) {
  FILE* f = fopen(path, "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back here, so a failure in any later png call frees the
  // structures, closes the file and returns false.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, picture.width, picture.height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  std::vector<unsigned char> row(static_cast<size_t>(picture.width) * 3);
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      uint32_t p = picture.at(x, y);
      // Pixels hold red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7: 0x336699 becomes
      // the bytes 0x33, 0x66, 0x99.
      row[x * 3] = (p >> 16) & 0xFF;
      row[x * 3 + 1] = (p >> 8) & 0xFF;
      row[x * 3 + 2] = p & 0xFF;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // Buffered data may reach the disk only at fclose, so its result decides whether the picture was
  // saved.
  return fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s OUT.png [WINDOW-TITLE]\n", argv[0]);
    // Exit code 2 marks wrong usage; failures while running give 1.
    return 2;
  }
  try {
    kvt::XDriver x;
    kvt::Picture picture;
    if (argc > 2) {
      kvt::XWindowId w = x.find_window_with_prefix(argv[2]);
      if (!w) {
        fprintf(stderr, "%s: no window whose title starts with \"%s\"\n", argv[0], argv[2]);
        return 1;
      }
      picture = x.grab(w);
    } else {
      picture = x.grab_screen();
    }
    // An empty picture is caught before write_png runs, so no file is created or overwritten for
    // it.
    if (picture.width == 0 || !write_png(argv[1], picture)) {
      fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
      return 1;
    }
  } catch (const std::exception& e) {
    fprintf(stderr, "%s: %s\n", argv[0], e.what());
    return 1;
  }
  return 0;
}
