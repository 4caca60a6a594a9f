// Base of the drawing tests: real image slots (image_slot_test.h) with the drawing state
// at its start values, and the current image's pixels read straight from slot memory.
#pragma once
#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "framework/image/clear_image.h"
#include "framework/image/drawing_state.h"
#include "image_slot_test.h"

using Point = std::pair<int, int>;
using Points = std::set<Point>;

class DrawingTest : public ImageSlotTest {
 protected:
  void SetUp() override {
    ImageSlotTest::SetUp();
    kvr_color = 0xFFFFFF;
    kvr_tc = 0;
    kvr_tttc = 0xFFFFFF;
    kvr_text_x = kvr_text_y = kvr_text_margin = 0;
  }

  // A new current image of the given depth, all zero.
  static void make(int bits, int width, int height, unsigned slot = 1) {
    KVR_DestroyImage(slot);
    const int code = bits == 32 ? KVR_CreateImageFL(slot, "drawing", 0, 0, width, height, 100)
                                : KVR_CreateImage8FL(slot, "drawing", 0, 0, width, height, 100);
    ASSERT_EQ(code, 0);
  }
  static const ImageSlot& image() { return kvr_images[kvr_current_image]; }
  static uint32_t pixel(int x, int y) {
    const ImageSlot& s = image();
    if (s.bits == 32) return pixels[kvr_current_image].words[static_cast<size_t>(y) * s.width + x];
    return pixels[kvr_current_image].bytes[static_cast<size_t>(y) * ((s.width + 3) & ~3) + x];
  }
  // Every pixel, row by row.
  static std::vector<uint32_t> picture() {
    std::vector<uint32_t> all;
    for (int y = 0; y < image().height; ++y)
      for (int x = 0; x < image().width; ++x) all.push_back(pixel(x, y));
    return all;
  }
  static void set_picture(const std::vector<uint32_t>& all) {
    size_t i = 0;
    for (int y = 0; y < image().height; ++y)
      for (int x = 0; x < image().width; ++x) KVR_Plot(x, y, static_cast<int>(all[i++]));
  }
  // The points whose pixel differs between two pictures.
  static Points changed(const std::vector<uint32_t>& before, const std::vector<uint32_t>& after) {
    Points points;
    for (size_t i = 0; i < before.size(); ++i)
      if (before[i] != after[i]) points.insert({static_cast<int>(i % image().width), static_cast<int>(i / image().width)});
    return points;
  }
  // The points whose pixel holds the value.
  static Points holding(uint32_t value) {
    Points points;
    for (int y = 0; y < image().height; ++y)
      for (int x = 0; x < image().width; ++x)
        if (pixel(x, y) == value) points.insert({x, y});
    return points;
  }
  // A picture where every pixel differs from its neighbours and from white.
  static void fill_with_noise(uint32_t seed) {
    for (int y = 0; y < image().height; ++y)
      for (int x = 0; x < image().width; ++x)
        KVR_Plot(x, y, static_cast<int>((x * 0x10307u + y * 0x30501u + seed * 0x7F4A7C15u) & 0xFEFEFE));
  }
  static Point last_point() { return {last_x, last_y}; }
};
