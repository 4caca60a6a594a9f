// Text search in read-back pixels: the text is drawn with the platform's own font code
// into a surface filled with the background, cut to its ink, and matched exactly.
#include "find_text.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/blit.h"
#include "platform/font.h"
#include "platform/window.h"

namespace kvt {
namespace {

constexpr uint32_t greyed_relief = 0xFFFFFF;  // the lit-edge colour of the controls

struct SurfaceDeleter {
  void operator()(platform::Surface* s) const { platform::destroy_surface(s); }
};

// The drawn text as a picture cut to its ink, and where the draw origin lies in it.
struct Stamp {
  Picture picture;
  // The origin is relative to the ink's top left corner and can be negative: with a margin of 16
  // and ink starting at column 18, origin_x is -2.
  int origin_x = 0, origin_y = 0;
};

// relief: drawn first one pixel right of and below the text, as greyed labels are.
std::optional<Stamp> stamp(std::string_view utf8, const platform::Font& font, uint32_t colour,
                           uint32_t background, std::optional<uint32_t> relief = std::nullopt) {
  const platform::FontMetrics& m = platform::font_metrics(font);
  // Room around the cells for italic overhang and bars.
  const int margin = m.height;
  const int width = platform::text_width(font, utf8) + 2 * margin;
  const int height = m.height + 2 * margin;
  std::unique_ptr<platform::Surface, SurfaceDeleter> s(platform::create_surface(width, height, 32));
  if (!s) return std::nullopt;
  platform::fill_rect(*s, {0, 0, width, height}, background);
  // The relief goes first so that the text covers it where the two overlap, as one shifted pixel
  // leaves most strokes partly on top of each other.
  if (relief) platform::draw_text(*s, font, margin + 1, margin + 1, utf8, {.colour = *relief});
  platform::draw_text(*s, font, margin, margin, utf8, {.colour = colour});

  // The box starts inside out, so the first ink pixel sets all four sides. If right is still -1
  // after the scan, nothing was drawn, as with a text of spaces, and there is no stamp to look
  // for.
  int left = width, top = height, right = -1, bottom = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (s->row32(y)[x] != background) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
  if (right < 0) return std::nullopt;

  Stamp out;
  out.picture.width = right - left + 1;
  out.picture.height = bottom - top + 1;
  for (int y = top; y <= bottom; ++y)
    out.picture.pixels.insert(out.picture.pixels.end(), s->row32(y) + left, s->row32(y) + right + 1);
  // Adding this to the place where the stamp matched gives back the x passed to draw_text,
  // whatever the first glyph's bearing is.
  out.origin_x = margin - left;
  out.origin_y = margin - top;
  return out;
}

// Compares the whole box, background pixels between the strokes included, so the same text over
// another background does not match. The caller keeps the box inside the picture.
bool matches_at(const Picture& picture, const Picture& wanted, int px, int py) {
  for (int y = 0; y < wanted.height; ++y)
    for (int x = 0; x < wanted.width; ++x)
      if (picture.at(px + x, py + y) != wanted.at(x, y)) return false;
  return true;
}

// The direction applies to rows; within a row the search runs from the left in both cases, so last
// finds the leftmost match of the lowest matching row.
enum class Scan { first, last };

std::optional<TextSpot> find_stamp(const Picture& picture, const std::optional<Stamp>& s, Scan scan = Scan::first) {
  if (!s) return std::nullopt;
  const Picture& wanted = s->picture;
  // A picture 100 high and a stamp 12 high leave rows 0 to 88 to try; for Scan::last these run
  // from 88 down. A stamp taller than the picture gives zero or less and the loop does not run.
  const int rows = picture.height - wanted.height + 1;
  for (int row = 0; row < rows; ++row) {
    const int py = scan == Scan::first ? row : rows - 1 - row;
    // Testing the corner pixel first spares the full comparison at places that differ there.
    for (int px = 0; px + wanted.width <= picture.width; ++px)
      if (picture.at(px, py) == wanted.at(0, 0) && matches_at(picture, wanted, px, py))
        return TextSpot{px + s->origin_x, py + s->origin_y};
  }
  return std::nullopt;
}

// The right and bottom bounds are exclusive and the area is clipped to the picture, so an area
// that is empty or wholly outside counts as background. The top byte of the picture's pixels is
// ignored, and the background must come without one.
bool all_background(const Picture& picture, int left, int top, int right, int bottom, uint32_t background) {
  for (int y = std::max(top, 0); y < std::min(bottom, picture.height); ++y)
    for (int x = std::max(left, 0); x < std::min(right, picture.width); ++x)
      if ((picture.at(x, y) & 0xFFFFFF) != background) return false;
  return true;
}

}  // namespace

std::optional<TextSpot> find_text(const Picture& picture, std::string_view utf8,
                                  const platform::Font& font, uint32_t colour, uint32_t background) {
  return find_stamp(picture, stamp(utf8, font, colour & 0xFFFFFF, background & 0xFFFFFF));
}

bool shows_open_prompt(const Picture& picture, std::string_view prompt, const platform::Font& font, uint32_t colour,
                       uint32_t background) {
  background &= 0xFFFFFF;
  // Earlier prompts with the same text may stand above with their answers, so the lowest one is
  // the one to judge.
  const std::optional<TextSpot> spot =
      find_stamp(picture, stamp(prompt, font, colour & 0xFFFFFF, background), Scan::last);
  if (!spot) return false;
  const int line_bottom = spot->y + platform::font_metrics(font).height;
  // With the prompt at x = 10, 80 wide, and a cell of 8, checking starts at 98. The cursor's cell
  // itself is not looked at, so it may be drawn or blank.
  const int cursor_end = spot->x + platform::text_width(font, prompt) + platform::char_advance(font, U'_');
  // The first area is the rest of the prompt's line, the second the full width of everything below
  // it; ink in either means that something followed the prompt.
  return all_background(picture, cursor_end, spot->y, picture.width, line_bottom, background) &&
         all_background(picture, 0, line_bottom, picture.width, picture.height, background);
}

// The relief's pixels are part of the stamp, so grey text drawn without its relief is not found.
std::optional<TextSpot> find_greyed_ui_text(const Picture& picture, std::string_view utf8, uint32_t background) {
  return find_stamp(picture, stamp(utf8, platform::ui_font(), platform::colour_grey_text, background & 0xFFFFFF,
                                   greyed_relief));
}

std::optional<TextSpot> find_ui_text(const Picture& picture, std::string_view utf8, uint32_t colour,
                                     uint32_t background) {
  return find_text(picture, utf8, platform::ui_font(), colour, background);
}

}  // namespace kvt
