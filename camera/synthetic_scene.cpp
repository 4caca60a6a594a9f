// Rendering of the synthetic rig's scene: textures made once from seeded value noise,
// layers copied row by row far to near, then the picture settings (picture_tone.h) and a
// box blur for focus. Relies on nothing but the C++ library.
#include "camera/synthetic_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <utility>
#include <vector>

namespace kvr_camera::synthetic {

namespace {

constexpr int width = 320;
constexpr int height = 240;
constexpr int row_bytes = width * 3;

struct Colour {
  double blue, green, red;
};

// A square tile, its size a power of two, so noise and lookups wrap around it.
struct Texture {
  int size = 0;
  std::vector<unsigned char> bgr;
};

// The centre and swings place the object's middle in the right camera's frame, in pixels, and
// phase is in radians. The left camera sees the object disparity pixels further right.
struct ObjectPath {
  int width, height;
  bool round;
  int disparity;
  double centre_x, centre_y, swing_x, swing_y, period_seconds, phase;
  uint32_t seed;
  Colour dark, light;
};

// Listed far to near by rising disparity, since render_view draws in this order and later objects
// cover earlier ones. No object may exceed the 128-pixel texture either way.
constexpr ObjectPath object_paths[object_count] = {
    {120, 90, false, 12, 100, 80, 40, 10, 24, 0.0, 11, {30, 60, 140}, {120, 180, 250}},
    {80, 80, true, 24, 215, 140, 45, 15, 20, 1.3, 23, {120, 40, 30}, {250, 170, 90}},
    {64, 112, false, 38, 160, 125, 50, 0, 18, 2.6, 37, {40, 110, 40}, {150, 240, 140}},
    {52, 52, true, 56, 75, 180, 30, 20, 26, 4.1, 51, {40, 40, 150}, {160, 160, 255}},
};
constexpr int background_size = 512;
constexpr int object_texture_size = 128;
// The row copy in draw_background does not wrap, so background_origin minus the shift must stay
// from 0 to 192 for 320 columns to fit in the 512-pixel tile.
constexpr int background_origin = 64;  // texture column seen at x = 0 by the right camera

uint32_t lattice_hash(uint32_t seed, int x, int y) {
  // The casts come before the products, so overflow wraps as unsigned arithmetic and the same seed
  // and cell give the same value in every run.
  uint32_t h = seed * 0x9E3779B1u ^ static_cast<uint32_t>(x) * 0x85EBCA77u ^
               static_cast<uint32_t>(y) * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  h *= 0x297A2D39u;
  h ^= h >> 15;
  return h;
}

// Smooth noise in [0, 1) over cells of `cell` pixels, periodic over `size` pixels.
double value_noise(uint32_t seed, int x, int y, int cell, int size) {
  // The size must be a multiple of the cell for the tile to close. With size 128 and cell 32 there
  // are 4 cells; x = 127 lies in cell 3, whose right neighbour 4 wraps to 0, so the last column
  // blends towards the first.
  const int cells = size / cell;
  const int x0 = x / cell, y0 = y / cell;
  const double fx = (x % cell + 0.5) / cell, fy = (y % cell + 0.5) / cell;
  // This curve is flat at both ends of a cell, so neighbouring cells join without a visible
  // crease.
  const double sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
  auto at = [&](int cx, int cy) {
    return lattice_hash(seed, cx % cells, cy % cells) / 4294967296.0;
  };
  const double top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * sx;
  const double bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * sx;
  return top + (bottom - top) * sy;
}

// Coarse shapes for the eye, fine grain so that every patch matches in one place only.
Texture make_texture(int size, uint32_t seed, Colour dark, Colour light) {
  Texture texture{size, std::vector<unsigned char>(static_cast<size_t>(size) * size * 3)};
  const double dark_channel[3] = {dark.blue, dark.green, dark.red};
  const double light_channel[3] = {light.blue, light.green, light.red};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // The weights add up to 1, which keeps shape, and mix below, in [0, 1) and each channel
      // between its dark and light values.
      const double shape = 0.45 * value_noise(seed, x, y, 32, size) +
                           0.35 * value_noise(seed + 1, x, y, 8, size) +
                           0.20 * value_noise(seed + 2, x, y, 2, size);
      for (int c = 0; c < 3; ++c) {
        // Each channel has its own tint noise, so the hue varies too. A texture uses the seeds
        // from seed to seed + 5; base seeds closer than six would share noise between textures.
        const double tint = value_noise(seed + 3 + c, x, y, 16, size);
        const double mix = 0.75 * shape + 0.25 * tint;
        texture.bgr[(static_cast<size_t>(y) * size + x) * 3 + c] = static_cast<unsigned char>(
            dark_channel[c] + (light_channel[c] - dark_channel[c]) * mix + 0.5);
      }
    }
  }
  return texture;
}

struct SceneArt {
  Texture background;
  Texture objects[object_count];
  std::vector<std::pair<int, int>> spans[object_count];  // covered columns [first, end) per row
};

SceneArt make_scene_art() {
  SceneArt art;
  art.background = make_texture(background_size, 3, {70, 60, 50}, {200, 210, 190});
  for (int k = 0; k < object_count; ++k) {
    const ObjectPath& path = object_paths[k];
    art.objects[k] = make_texture(object_texture_size, path.seed, path.dark, path.light);
    for (int row = 0; row < path.height; ++row) {
      if (!path.round) {
        art.spans[k].emplace_back(0, path.width);
        continue;
      }
      // The circle is measured at the middle of each row. For height and width 80, row 0 has dy =
      // -39.5 and half about 6.3, giving columns [34, 46); row 39 gives [0, 80). The radius comes
      // from the height alone, so a round object needs an equal width.
      const double radius = path.height / 2.0, dy = row + 0.5 - radius;
      const double half = std::sqrt(std::max(0.0, radius * radius - dy * dy));
      art.spans[k].emplace_back(static_cast<int>(std::lround(path.width / 2.0 - half)),
                                static_cast<int>(std::lround(path.width / 2.0 + half)));
    }
  }
  return art;
}

const SceneArt& scene_art() {
  // A local static is built once even when both capture threads arrive together; the later one
  // waits. Afterwards the art is only read, so it needs no lock.
  static const SceneArt art = make_scene_art();
  return art;
}

void draw_background(const Texture& texture, int shift, unsigned char* bgr) {
  const int first_column = background_origin - shift;
  for (int y = 0; y < height; ++y)
    std::memcpy(bgr + y * row_bytes,
                texture.bgr.data() + (static_cast<size_t>(y) * texture.size + first_column) * 3,
                row_bytes);
}

void draw_object(const Texture& texture, const std::vector<std::pair<int, int>>& spans,
                 const ObjectPlacement& place, int shift, unsigned char* bgr) {
  const int left = place.x + shift;
  for (int row = std::max(0, -place.y); row < place.height && place.y + row < height; ++row) {
    // Clips the span to the frame in the object's own columns. An 80-pixel object at x = 220 with
    // shift 24 has left = 244, so its columns end at 76 instead of 80.
    const int first = std::max(spans[row].first, -left);
    const int end = std::min(spans[row].second, width - left);
    // An empty span must stop here: a negative length would become a huge size_t in the copy.
    if (first >= end) continue;
    std::memcpy(bgr + (place.y + row) * row_bytes + (left + first) * 3,
                texture.bgr.data() + (static_cast<size_t>(row) * texture.size + first) * 3,
                static_cast<size_t>(end - first) * 3);
  }
}

constexpr int max_blur_radius = 7;  // the farthest focus of the synthetic cameras' range

// Rounded means of the sums of a box of `window` samples, by sum.
struct BoxMeans {
  // A table lookup replaces a division per byte. With radius 1 the window is 3, so sum 4 gives 1
  // and sum 5 gives 2. A radius above max_blur_radius would write past the table.
  explicit BoxMeans(int radius) : window(2 * radius + 1) {
    for (int sum = 0; sum <= 255 * window; ++sum)
      of[sum] = static_cast<unsigned char>((sum + window / 2) / window);
  }
  int window;
  unsigned char of[255 * (2 * max_blur_radius + 1) + 1];
};

// Box blurs with the picture's edges repeated.
void blur_rows(const unsigned char* from, unsigned char* to, int radius, const BoxMeans& means) {
  for (int y = 0; y < height; ++y) {
    const unsigned char* source = from + y * row_bytes;
    unsigned char* target = to + y * row_bytes;
    for (int c = 0; c < 3; ++c) {
      // The box at x = 0 reaches radius columns beyond the edge, all taken as column 0. With
      // radius 2 that is three copies of column 0 plus columns 1 and 2, five samples in all.
      int sum = (radius + 1) * source[c];
      for (int i = 1; i <= radius; ++i) sum += source[std::min(i, width - 1) * 3 + c];
      for (int x = 0; x < width; ++x) {
        target[x * 3 + c] = means.of[sum];
        // One sample enters and one leaves, so the sum always covers a full window and stays
        // within the table. The leaving sample is read after its column was written, so source and
        // target must be different buffers.
        sum += source[std::min(x + radius + 1, width - 1) * 3 + c] -
               source[std::max(x - radius, 0) * 3 + c];
      }
    }
  }
}

// Row by row, keeping one running sum per byte of a row, so memory is read in order.
void blur_columns(const unsigned char* from, unsigned char* to, int radius,
                  const BoxMeans& means) {
  int sums[row_bytes];
  for (int j = 0; j < row_bytes; ++j) {
    sums[j] = (radius + 1) * from[j];
    for (int i = 1; i <= radius; ++i) sums[j] += from[std::min(i, height - 1) * row_bytes + j];
  }
  for (int y = 0; y < height; ++y) {
    const unsigned char* entering = from + std::min(y + radius + 1, height - 1) * row_bytes;
    const unsigned char* leaving = from + std::max(y - radius, 0) * row_bytes;
    unsigned char* target = to + y * row_bytes;
    for (int j = 0; j < row_bytes; ++j) {
      target[j] = means.of[sums[j]];
      sums[j] += entering[j] - leaving[j];
    }
  }
}

void apply_focus(const PictureSettings& settings, unsigned char* bgr) {
  // Whole steps of 20 count: a focus 19 away from sharp changes nothing, 45 away gives radius 2,
  // and 160 or more is held at 7.
  const int radius = std::min(std::abs(settings.focus - sharp_focus) / 20, max_blur_radius);
  if (radius == 0) return;
  const BoxMeans means(radius);
  // Each capture thread keeps its own intermediate picture, so the two cameras can blur at once
  // without allocating per frame.
  thread_local std::vector<unsigned char> across(width * height * 3);
  blur_rows(bgr, across.data(), radius, means);
  blur_columns(across.data(), bgr, radius, means);
}

}  // namespace

std::array<ObjectPlacement, object_count> object_placements(double scene_seconds) {
  std::array<ObjectPlacement, object_count> places;
  for (int k = 0; k < object_count; ++k) {
    const ObjectPath& path = object_paths[k];
    // The placement depends on the time alone, so both eyes agree when given the same
    // scene_seconds. At 0 the first object, with phase 0, has its corner at x = 100 - 60 = 40, y =
    // 80 - 45 = 35.
    const double turn = 2 * std::numbers::pi * scene_seconds / path.period_seconds + path.phase;
    places[k].x = static_cast<int>(
        std::lround(path.centre_x + path.swing_x * std::sin(turn) - path.width / 2.0));
    places[k].y = static_cast<int>(
        std::lround(path.centre_y + path.swing_y * std::sin(turn * 0.77) - path.height / 2.0));
    places[k].width = path.width;
    places[k].height = path.height;
    places[k].disparity = path.disparity;
    places[k].round = path.round;
  }
  return places;
}

void render_view(double scene_seconds, Eye eye, const PictureSettings& settings,
                 unsigned char* bgr) {
  const SceneArt& art = scene_art();
  const bool left = eye == Eye::left;
  // The background fills every byte of the 320 x 240 x 3 buffer, so the caller need not clear it,
  // and it must come first because the objects are copied over it.
  draw_background(art.background, left ? background_disparity : 0, bgr);
  const auto places = object_placements(scene_seconds);
  for (int k = 0; k < object_count; ++k)
    draw_object(art.objects[k], art.spans[k], places[k], left ? places[k].disparity : 0, bgr);
  apply_tone(settings, bgr, width * height * 3);
  apply_focus(settings, bgr);
}

}  // namespace kvr_camera::synthetic
