// Software drawing between surfaces: block copies, stretches (nearest colour or
// smoothing), mirrors by negative extents, rectangle inversion, fills, conversion between
// 8-bit and 32-bit pixels by nearest palette colour, colour tables. Pure memory work on
// surface.h; nothing here talks to X.
// Threads: any thread; two threads must not write the same surface at once.
#pragma once
#include <cstdint>
#include <memory>

#include "geometry.h"
#include "surface.h"

namespace platform {

// How stretches pick colours. The values are the framework's stretch-mode codes.
enum class StretchMode : int {
  color_on_color = 3,  // nearest pixel: the destination pixel's centre picks the source
                       // pixel it falls in; a centre exactly on a border takes the pixel
                       // before it
  halftone = 4,        // smoothing: bilinear between the nearest source centres, or the
                       // area average when shrinking by more than half
};

// Depth rules shared by copies and stretches: 32 -> 32 copies whole words; 8 -> 32 shows
// the source's palette colour; 32 -> 8 stores the destination palette index nearest in
// colour; 8 -> 8 copies indices when both palettes are equal and otherwise translates
// each index to the destination index nearest to its colour.

// Copies the w x h block at (sx, sy) of src to (dx, dy) of dst, clipped to both surfaces.
// src and dst may be the same surface and the blocks may overlap (scrolling).
void copy_rect(Surface& dst, int dx, int dy, int w, int h, const Surface& src, int sx, int sy);

// Working memory for stretches; a caller that stretches every frame keeps one, so that
// repeated stretches of one size allocate nothing.
class StretchScratch {
 public:
  StretchScratch();
  ~StretchScratch();
  StretchScratch(const StretchScratch&) = delete;
  StretchScratch& operator=(const StretchScratch&) = delete;
  struct Buffers;
  Buffers& buffers() { return *buffers_; }

 private:
  std::unique_ptr<Buffers> buffers_;
};

// Where the nearest rule finds a destination pixel's source pixel: at its exact centre
// (drawing in memory), or as the X server's 16.16 fixed-point transform does, clamped to
// the source's edges (presenting, so that scaling in software shows what the server
// shows).
enum class NearestRule { exact_centre, server_fixed_point };

// The server's 16.16 scale from destination to source pixels for those lengths.
int64_t fixed_point_scale(int64_t source_length, int64_t dest_length);

// Stretches the source rectangle (sx, sy, sw, sh) of src onto (dx, dy, dw, dh) of dst.
// A negative extent runs back from its origin with the origin pixel included: width -w
// at x covers x - w + 1 .. x. Source and destination extents of differing sign mirror the
// picture, so (w - 1, 0, -w, h) from (0, 0, w, h) flips a w-wide surface onto itself.
// Destination pixels outside dst, or whose source lies outside src, are left unchanged.
void stretch_rect(Surface& dst, int dx, int dy, int dw, int dh, const Surface& src, int sx,
                  int sy, int sw, int sh, StretchMode mode, StretchScratch* scratch = nullptr,
                  NearestRule rule = NearestRule::exact_centre);

// Inverts the rectangle (clipped): red, green and blue of a 32-bit pixel become 255 minus
// themselves (the top byte stays), an 8-bit index becomes 255 minus itself.
void invert_rect(Surface& surface, const Rect& rect);

// Fills the rectangle (clipped) with a colour 0x00RRGGBB; 8-bit surfaces get the
// palette index nearest to it.
void fill_rect(Surface& surface, const Rect& rect, uint32_t colour);

// Index of the palette entry nearest to the colour (squared distance in red, green and
// blue; the lowest index among equals).
int nearest_palette_index(const uint32_t palette[256], uint32_t colour);

// Colour tables of 8-bit surfaces: entries first .. first + count - 1 (cut at 256), as
// 0x00RRGGBB words. Both return the number of entries copied, 0 for a 32-bit surface.
int set_palette(Surface& surface, int first, int count, const uint32_t* colours);
int get_palette(const Surface& surface, int first, int count, uint32_t* colours);

}  // namespace platform
