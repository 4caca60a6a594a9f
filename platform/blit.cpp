// Software drawing between surfaces (blit.h), straight on pixel memory: copies, nearest
// and smoothing stretches with mirrors, inversion, fills and the depth rules. Relies on
// the surface layout of surface.h only.
#include "blit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace platform {

namespace {

constexpr int weight_one = 1 << 14;  // smoothing weights of one destination pixel add up to this

struct Tap {
  int position;  // source column or row
  int weight;
};

struct Share {  // a source pixel's part of a destination pixel, before rounding
  int64_t index;
  double weight;
};

}  // namespace

struct StretchScratch::Buffers {
  std::vector<int> columns;  // nearest: source column per destination column, -1 for none
  std::vector<int> rows;
  std::vector<Tap> x_taps, y_taps;  // smoothing: the source pixels of each destination pixel
  std::vector<Share> shares;
  std::vector<int> x_first, y_first;  // where each destination pixel's taps start
  std::vector<uint16_t> filtered[2];  // source rows filtered across, 3 channels in 8.8
  int filtered_row[2] = {-1, -1};
  std::vector<uint32_t> sums;
  std::vector<uint8_t> snapshot;  // copy of a source that overlaps its destination
};

StretchScratch::StretchScratch() : buffers_(std::make_unique<Buffers>()) {}
StretchScratch::~StretchScratch() = default;

namespace {

inline uint32_t rgb(uint32_t word) { return word & 0xFFFFFF; }

// Nearest palette index, remembering colours already looked up.
class NearestIndex {
 public:
  explicit NearestIndex(const uint32_t* palette) : palette_(palette) { keys_.fill(0xFFFFFFFF); }
  uint8_t operator()(uint32_t colour) {
    colour = rgb(colour);
    uint32_t slot = (colour * 2654435761u) >> 22;
    if (keys_[slot] != colour) {
      keys_[slot] = colour;
      values_[slot] = static_cast<uint8_t>(nearest_palette_index(palette_, colour));
    }
    return values_[slot];
  }

 private:
  const uint32_t* palette_;
  std::array<uint32_t, 1024> keys_;
  std::array<uint8_t, 1024> values_;
};

// Moves source pixels into a destination by the depth rules of blit.h.
class Transfer {
 public:
  Transfer(const Surface& dst, const Surface& src)
      : dst_bits_(dst.bits), src_bits_(src.bits), src_palette_(src.palette), nearest_(dst.palette) {
    if (dst.bits == 8 && src.bits == 8) {
      for (int i = 0; i < 256; ++i)
        if (rgb(dst.palette[i] ^ src.palette[i])) same_palette_ = false;
      for (int i = 0; i < 256; ++i)
        index_map_[i] = same_palette_ ? i : nearest_palette_index(dst.palette, src.palette[i]);
    }
  }

  // Source and destination bytes are the same thing: rows can be moved as they are.
  bool plain() const { return dst_bits_ == src_bits_ && (dst_bits_ == 32 || same_palette_); }

  // Destination pixels x0 .. x0 + n - 1 of row dy from the source columns column(i) of row
  // sy; a column of -1 leaves its pixel alone.
  template <class Column>
  void row(Surface& dst, int dy, int x0, int n, const Surface& src, int sy, Column column) {
    if (dst_bits_ == 32) {
      uint32_t* out = dst.row32(dy) + x0;
      if (src_bits_ == 32) {
        const uint32_t* in = src.row32(sy);
        for (int i = 0; i < n; ++i)
          if (int c = column(i); c >= 0) out[i] = in[c];
      } else {
        const uint8_t* in = src.row8(sy);
        for (int i = 0; i < n; ++i)
          if (int c = column(i); c >= 0) out[i] = rgb(src_palette_[in[c]]);
      }
    } else {
      uint8_t* out = dst.row8(dy) + x0;
      if (src_bits_ == 32) {
        const uint32_t* in = src.row32(sy);
        for (int i = 0; i < n; ++i)
          if (int c = column(i); c >= 0) out[i] = nearest_(in[c]);
      } else {
        const uint8_t* in = src.row8(sy);
        for (int i = 0; i < n; ++i)
          if (int c = column(i); c >= 0) out[i] = index_map_[in[c]];
      }
    }
  }

  // A smoothed colour into a destination pixel.
  void store_colour(Surface& dst, int x, int y, uint32_t colour) {
    if (dst_bits_ == 32)
      dst.row32(y)[x] = colour;
    else
      dst.row8(y)[x] = nearest_(colour);
  }

 private:
  int dst_bits_, src_bits_;
  const uint32_t* src_palette_;
  NearestIndex nearest_;
  bool same_palette_ = true;
  std::array<uint8_t, 256> index_map_{};
};

inline int bytes_per_pixel(const Surface& s) { return s.bits / 8; }

Rect clip_to_surface(const Surface& s, const Rect& r) {
  Rect c{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, s.width),
         std::min(r.bottom, s.height)};
  if (c.left >= c.right || c.top >= c.bottom) return {};
  return c;
}

// One side of a copy clipped so that destination d .. d + n and source s .. s + n both
// lie inside their surfaces; n <= 0 when nothing is left.
void clip_span(int64_t& d, int64_t& s, int64_t& n, int d_limit, int s_limit) {
  if (d < 0) {
    s -= d;
    n += d;
    d = 0;
  }
  if (s < 0) {
    d -= s;
    n += s;
    s = 0;
  }
  n = std::min({n, d_limit - d, s_limit - s});
}

// A stretch extent made positive: pixels start .. start + length - 1, and whether the
// caller's extent ran backwards.
struct Span {
  int64_t start;
  int64_t length;
  bool reversed;
};

Span span_of(int origin, int extent) {
  if (extent >= 0) return {origin, extent, false};
  return {int64_t{origin} + extent + 1, -int64_t{extent}, true};
}

// Nearest source pixel (0 .. s_len - 1) of destination pixel j (0 .. d_len - 1): the one
// holding j's centre; a centre on a border takes the pixel before it.
int64_t nearest_source(int64_t j, int64_t s_len, int64_t d_len) {
  __int128 centre_twice = static_cast<__int128>(2 * j + 1) * s_len;  // in 1/(2 d_len) steps
  return static_cast<int64_t>((centre_twice - 1) / (2 * static_cast<__int128>(d_len)));
}

// The same as the server computes it: the centre j + 1/2 taken through the 16.16 scale
// (the half rounded as the server rounds it), less one unit so that a centre on a border
// takes the pixel before it; its pad repeat holds the result to the source.
int64_t server_nearest_source(int64_t j, int64_t s_len, int64_t d_len) {
  const int64_t m = fixed_point_scale(s_len, d_len);
  const int64_t position = (m + 1) / 2 - 1 + j * m;
  return std::clamp<int64_t>(position >> 16, 0, s_len - 1);
}

// Source positions for the destination pixels that land inside a surface of d_limit
// pixels: one entry per destination pixel first .. first + count - 1 (in surface
// coordinates), -1 where the source pixel lies outside 0 .. s_limit - 1.
struct Mapping {
  int64_t first = 0;  // first destination pixel inside the surface
  int count = 0;
};

Mapping visible_part(const Span& dst, int d_limit) {
  int64_t first = std::max<int64_t>(dst.start, 0);
  int64_t last = std::min<int64_t>(dst.start + dst.length, d_limit);
  return {first, static_cast<int>(std::max<int64_t>(last - first, 0))};
}

void map_nearest(const Span& dst, const Span& src, int s_limit, bool mirror, const Mapping& m, NearestRule rule,
                 std::vector<int>& out) {
  out.resize(m.count);
  for (int i = 0; i < m.count; ++i) {
    int64_t j = m.first + i - dst.start;
    if (mirror) j = dst.length - 1 - j;
    int64_t s = src.start + (rule == NearestRule::server_fixed_point ? server_nearest_source(j, src.length, dst.length)
                                                                      : nearest_source(j, src.length, dst.length));
    out[i] = s >= 0 && s < s_limit ? static_cast<int>(s) : -1;
  }
}

// Smoothing taps of every destination pixel of m: bilinear between the two nearest
// source centres (edges repeat the outermost source pixel), or, when shrinking by more
// than half, the average over the pixel's footprint. Pixels are drawn where nearest would draw
// them; only source pixels inside 0 .. s_limit - 1 take part, their weights scaled to add
// up to weight_one.
void map_smooth(const Span& dst, const Span& src, int s_limit, bool mirror, const Mapping& m,
                std::vector<Tap>& taps, std::vector<int>& first, std::vector<Share>& shares) {
  taps.clear();
  first.resize(m.count + 1);
  int64_t lo = std::max<int64_t>(0, -src.start);  // valid source indices, relative to src.start
  int64_t hi = std::min<int64_t>(src.length, s_limit - src.start) - 1;
  double ratio = static_cast<double>(src.length) / static_cast<double>(dst.length);
  for (int i = 0; i < m.count; ++i) {
    first[i] = static_cast<int>(taps.size());
    int64_t j = m.first + i - dst.start;
    if (mirror) j = dst.length - 1 - j;
    shares.clear();
    int64_t centre = nearest_source(j, src.length, dst.length);
    if (centre >= lo && centre <= hi) {
      if (src.length > 2 * dst.length) {
        double a = static_cast<double>(j) * ratio, b = static_cast<double>(j + 1) * ratio;
        for (int64_t k = static_cast<int64_t>(std::floor(a)); static_cast<double>(k) < b; ++k)
          if (k >= lo && k <= hi)
            shares.push_back({k, std::min(b, k + 1.0) - std::max(a, static_cast<double>(k))});
      } else {
        double u = (static_cast<double>(j) + 0.5) * ratio - 0.5;
        double base = std::floor(u), f = u - base;
        shares.push_back({std::clamp<int64_t>(static_cast<int64_t>(base), lo, hi), 1.0 - f});
        shares.push_back({std::clamp<int64_t>(static_cast<int64_t>(base) + 1, lo, hi), f});
      }
    }
    double total = 0;
    for (const Share& share : shares) total += share.weight;
    if (total <= 0) continue;
    // Rounding the running sum keeps every weight >= 0 and the total exact.
    double running = 0;
    int given = 0;
    for (const Share& share : shares) {
      running += share.weight;
      int upto = static_cast<int>(std::lround(running / total * weight_one));
      int position = static_cast<int>(src.start + share.index);
      if (upto > given) {
        if (static_cast<int>(taps.size()) > first[i] && taps.back().position == position)
          taps.back().weight += upto - given;
        else
          taps.push_back({position, upto - given});
      }
      given = upto;
    }
  }
  first[m.count] = static_cast<int>(taps.size());
}

// One source row filtered across: 3 channels per destination column in 8.8 fixed point.
template <class Colour>
void filter_row_of(const StretchScratch::Buffers& b, Colour colour_at, uint16_t* out) {
  int n = static_cast<int>(b.x_first.size()) - 1;
  const Tap* taps = b.x_taps.data();
  for (int c = 0; c < n; ++c) {
    uint32_t r = 0, g = 0, bl = 0;
    for (int t = b.x_first[c], end = b.x_first[c + 1]; t < end; ++t) {
      uint32_t colour = colour_at(taps[t].position);
      uint32_t w = static_cast<uint32_t>(taps[t].weight);
      r += ((colour >> 16) & 0xFF) * w;
      g += ((colour >> 8) & 0xFF) * w;
      bl += (colour & 0xFF) * w;
    }
    out[3 * c] = static_cast<uint16_t>((r + 32) >> 6);
    out[3 * c + 1] = static_cast<uint16_t>((g + 32) >> 6);
    out[3 * c + 2] = static_cast<uint16_t>((bl + 32) >> 6);
  }
}

void filter_row(const Surface& src, int y, const StretchScratch::Buffers& b, uint16_t* out) {
  if (src.bits == 32) {
    const uint32_t* row = src.row32(y);
    filter_row_of(b, [row](int x) { return row[x]; }, out);
  } else {
    const uint8_t* row = src.row8(y);
    const uint32_t* palette = src.palette;
    filter_row_of(b, [row, palette](int x) { return palette[row[x]]; }, out);
  }
}

// A source row filtered across, from the two most recent ones or made now; the row used
// just before is never the one replaced.
const uint16_t* filtered(const Surface& src, int y, StretchScratch::Buffers& b, int& recent) {
  for (int k = 0; k < 2; ++k)
    if (b.filtered_row[k] == y) {
      recent = k;
      return b.filtered[k].data();
    }
  recent ^= 1;
  b.filtered_row[recent] = y;
  filter_row(src, y, b, b.filtered[recent].data());
  return b.filtered[recent].data();
}

void stretch_smooth(Surface& dst, const Surface& src, const Mapping& mx, const Mapping& my,
                    Transfer& transfer, StretchScratch::Buffers& b) {
  size_t channels = static_cast<size_t>(mx.count) * 3;
  for (auto& f : b.filtered) f.resize(channels);
  b.filtered_row[0] = b.filtered_row[1] = -1;
  b.sums.resize(channels);
  uint32_t* sums = b.sums.data();
  int recent = 0;
  for (int i = 0; i < my.count; ++i) {
    int first = b.y_first[i], taps = b.y_first[i + 1] - first;
    if (taps == 0) continue;
    int y = static_cast<int>(my.first) + i;
    // Writes the row from sum(k), the weighted channel k in 14 + 8 bits of fraction.
    auto write_row = [&](auto sum) {
      constexpr uint32_t half = 1u << 21;
      for (int c = 0; c < mx.count; ++c) {
        if (b.x_first[c] == b.x_first[c + 1]) continue;
        size_t k = 3 * static_cast<size_t>(c);
        uint32_t colour = ((sum(k) + half) >> 22) << 16 | ((sum(k + 1) + half) >> 22) << 8 | ((sum(k + 2) + half) >> 22);
        transfer.store_colour(dst, static_cast<int>(mx.first) + c, y, colour);
      }
    };
    const Tap* tap = &b.y_taps[first];
    if (taps <= 2) {  // enlarging and mild shrinking: blend two filtered rows directly
      const uint16_t* r0 = filtered(src, tap[0].position, b, recent);
      const uint16_t* r1 = taps == 2 ? filtered(src, tap[1].position, b, recent) : r0;
      uint32_t w0 = static_cast<uint32_t>(tap[0].weight), w1 = taps == 2 ? static_cast<uint32_t>(tap[1].weight) : 0;
      write_row([=](size_t k) { return w0 * r0[k] + w1 * r1[k]; });
      continue;
    }
    for (int t = 0; t < taps; ++t) {
      const uint16_t* row = filtered(src, tap[t].position, b, recent);
      uint32_t w = static_cast<uint32_t>(tap[t].weight);
      if (t == 0)
        for (size_t c = 0; c < channels; ++c) sums[c] = w * row[c];
      else
        for (size_t c = 0; c < channels; ++c) sums[c] += w * row[c];
    }
    write_row([=](size_t k) { return sums[k]; });
  }
}

}  // namespace

void copy_rect(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy) {
  int64_t x = dx, y = dy, from_x = sx, from_y = sy, n = w, rows = h;
  clip_span(x, from_x, n, dst.width, src.width);
  clip_span(y, from_y, rows, dst.height, src.height);
  if (n <= 0 || rows <= 0) return;
  Transfer transfer(dst, src);
  // On one surface, a block moving down is copied from its bottom row up.
  bool upwards = dst.pixels == src.pixels && y > from_y;
  for (int64_t r = 0; r < rows; ++r) {
    int64_t k = upwards ? rows - 1 - r : r;
    int ty = static_cast<int>(y + k), fy = static_cast<int>(from_y + k);
    if (transfer.plain()) {
      int bpp = bytes_per_pixel(dst);
      std::memmove(dst.row8(ty) + x * bpp, src.row8(fy) + from_x * bpp, static_cast<size_t>(n) * bpp);
    } else {
      int first = static_cast<int>(from_x);
      transfer.row(dst, ty, static_cast<int>(x), static_cast<int>(n), src, fy,
                   [first](int i) { return first + i; });
    }
  }
}

int64_t fixed_point_scale(int64_t source_length, int64_t dest_length) { return source_length * 65536 / dest_length; }

void stretch_rect(Surface& dst, int dx, int dy, int dw, int dh, const Surface& src, int sx,
                  int sy, int sw, int sh, StretchMode mode, StretchScratch* scratch, NearestRule rule) {
  if (dw == 0 || dh == 0 || sw == 0 || sh == 0) return;
  Span dst_x = span_of(dx, dw), dst_y = span_of(dy, dh);
  Span src_x = span_of(sx, sw), src_y = span_of(sy, sh);
  Mapping mx = visible_part(dst_x, dst.width), my = visible_part(dst_y, dst.height);
  if (mx.count == 0 || my.count == 0) return;

  std::unique_ptr<StretchScratch> own;
  if (!scratch) scratch = (own = std::make_unique<StretchScratch>()).get();
  StretchScratch::Buffers& b = scratch->buffers();

  // Stretching a surface onto itself (mirrors) reads from a copy of the source part.
  Surface copy;
  const Surface* from = &src;
  if (dst.pixels == src.pixels) {
    Rect part = clip_to_surface(src, {static_cast<int>(std::max<int64_t>(src_x.start, 0)),
                                      static_cast<int>(std::max<int64_t>(src_y.start, 0)),
                                      static_cast<int>(std::min<int64_t>(src_x.start + src_x.length, src.width)),
                                      static_cast<int>(std::min<int64_t>(src_y.start + src_y.length, src.height))});
    if (part.width() <= 0) return;
    copy.width = part.width();
    copy.height = part.height();
    copy.bits = src.bits;
    copy.stride = copy.width * bytes_per_pixel(src);
    std::memcpy(copy.palette, src.palette, sizeof copy.palette);
    b.snapshot.resize(copy.byte_size());
    copy.pixels = b.snapshot.data();
    copy_rect(copy, 0, 0, copy.width, copy.height, src, part.left, part.top);
    src_x.start -= part.left;
    src_y.start -= part.top;
    from = &copy;
  }

  bool mirror_x = dst_x.reversed != src_x.reversed, mirror_y = dst_y.reversed != src_y.reversed;
  Transfer transfer(dst, *from);
  if (mode == StretchMode::halftone) {
    map_smooth(dst_x, src_x, from->width, mirror_x, mx, b.x_taps, b.x_first, b.shares);
    map_smooth(dst_y, src_y, from->height, mirror_y, my, b.y_taps, b.y_first, b.shares);
    stretch_smooth(dst, *from, mx, my, transfer, b);
    return;
  }
  map_nearest(dst_x, src_x, from->width, mirror_x, mx, rule, b.columns);
  map_nearest(dst_y, src_y, from->height, mirror_y, my, rule, b.rows);
  const int* columns = b.columns.data();
  for (int i = 0; i < my.count; ++i) {
    if (b.rows[i] < 0) continue;
    transfer.row(dst, static_cast<int>(my.first) + i, static_cast<int>(mx.first), mx.count, *from,
                 b.rows[i], [columns](int c) { return columns[c]; });
  }
}

void invert_rect(Surface& surface, const Rect& rect) {
  Rect r = clip_to_surface(surface, rect);
  for (int y = r.top; y < r.bottom; ++y) {
    if (surface.bits == 32) {
      uint32_t* row = surface.row32(y);
      for (int x = r.left; x < r.right; ++x) row[x] ^= 0xFFFFFF;
    } else {
      uint8_t* row = surface.row8(y);
      for (int x = r.left; x < r.right; ++x) row[x] = static_cast<uint8_t>(~row[x]);
    }
  }
}

void fill_rect(Surface& surface, const Rect& rect, uint32_t colour) {
  Rect r = clip_to_surface(surface, rect);
  if (r.width() <= 0) return;
  for (int y = r.top; y < r.bottom; ++y) {
    if (surface.bits == 32)
      std::fill_n(surface.row32(y) + r.left, r.width(), rgb(colour));
    else
      std::memset(surface.row8(y) + r.left, nearest_palette_index(surface.palette, colour), r.width());
  }
}

int nearest_palette_index(const uint32_t palette[256], uint32_t colour) {
  int r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;
  int best = 0, best_distance = INT32_MAX;
  for (int i = 0; i < 256 && best_distance > 0; ++i) {
    int dr = static_cast<int>((palette[i] >> 16) & 0xFF) - r;
    int dg = static_cast<int>((palette[i] >> 8) & 0xFF) - g;
    int db = static_cast<int>(palette[i] & 0xFF) - b;
    int distance = dr * dr + dg * dg + db * db;
    if (distance < best_distance) {
      best_distance = distance;
      best = i;
    }
  }
  return best;
}

int set_palette(Surface& surface, int first, int count, const uint32_t* colours) {
  if (surface.bits != 8 || first < 0 || first >= 256 || count <= 0) return 0;
  count = std::min(count, 256 - first);
  std::copy_n(colours, count, surface.palette + first);
  return count;
}

int get_palette(const Surface& surface, int first, int count, uint32_t* colours) {
  if (surface.bits != 8 || first < 0 || first >= 256 || count <= 0) return 0;
  count = std::min(count, 256 - first);
  std::copy_n(surface.palette + first, count, colours);
  return count;
}

}  // namespace platform
