// The shared look of controls, menus and message boxes: edges, marks and labels drawn in
// software into surfaces (blit.h fills, font.h text), and the per-window canvas that is
// presented after drawing (present.h).
#include "platform/x11/control_look.h"

#include "blit.h"
#include "font.h"

namespace platform::look {
namespace {

// Draws edges, marks and text into a surface by software, built up from one-pixel lines and single
// pixels. Controls and dialogs begin a Canvas, draw into the surface it returns and then present
// it, and the canvas keeps surface and presenter for the next paint. Labels with a mnemonic are
// parsed once into shown text and underline position, which measuring, key lookup and drawing then
// share. Text is measured and drawn in the same UI font, so widths and positions agree.
void hline(Surface& s, int x0, int x1, int y, uint32_t colour) {
  fill_rect(s, {x0, y, x1, y + 1}, colour);
}
void vline(Surface& s, int x, int y0, int y1, uint32_t colour) {
  fill_rect(s, {x, y0, x + 1, y1}, colour);
}

// Top and left in one colour, bottom and right (with both lower corners) in the other.
void edge(Surface& s, const Rect& r, uint32_t top_left, uint32_t bottom_right) {
  if (r.width() <= 0 || r.height() <= 0) return;
  hline(s, r.left, r.right - 1, r.top, top_left);
  vline(s, r.left, r.top, r.bottom - 1, top_left);
  hline(s, r.left, r.right, r.bottom - 1, bottom_right);
  vline(s, r.right - 1, r.top, r.bottom, bottom_right);
}

// A rectangle 1 pixel wide inset by 1 gets width -1; edge skips such rectangles, so tiny controls
// lose their inner edge.
Rect inset(const Rect& r, int d) { return {r.left + d, r.top + d, r.right - d, r.bottom - d}; }

// Clips to the surface, so marks and focus dots may hang over its border. Surfaces of another
// depth than 32 bits are left alone.
void put(Surface& s, int x, int y, uint32_t colour) {
  if (x >= 0 && y >= 0 && x < s.width && y < s.height && s.bits == 32) s.row32(y)[x] = colour;
}

// Rows end at their terminating zero; characters other than X leave the background as it is.
void draw_pattern(Surface& s, int x, int y, const char* const rows[], int count, uint32_t colour) {
  for (int r = 0; r < count; ++r)
    for (int c = 0; rows[r][c]; ++c)
      if (rows[r][c] == 'X') put(s, x + c, y + r, colour);
}

}  // namespace

void frame(Surface& surface, const Rect& rect, uint32_t colour) { edge(surface, rect, colour, colour); }

void raised_edge(Surface& surface, const Rect& rect) {
  edge(surface, rect, light, dark_shadow);
  edge(surface, inset(rect, 1), face, shadow);
}

void pressed_edge(Surface& surface, const Rect& rect) {
  frame(surface, rect, dark_shadow);
  frame(surface, inset(rect, 1), shadow);
}

void sunken_edge(Surface& surface, const Rect& rect) {
  edge(surface, rect, shadow, light);
  edge(surface, inset(rect, 1), dark_shadow, face);
}

void thin_sunken_edge(Surface& surface, const Rect& rect) { edge(surface, rect, shadow, light); }

// A pixel is set where x + y is even, so the dots of two sides agree at their shared corner and
// the pattern does not depend on where the rectangle starts.
void focus_rect(Surface& surface, const Rect& r) {
  if (r.width() <= 0 || r.height() <= 0) return;
  for (int x = r.left; x < r.right; ++x) {
    if ((x + r.top) % 2 == 0) put(surface, x, r.top, text_colour);
    if ((x + r.bottom - 1) % 2 == 0) put(surface, x, r.bottom - 1, text_colour);
  }
  for (int y = r.top; y < r.bottom; ++y) {
    if ((r.left + y) % 2 == 0) put(surface, r.left, y, text_colour);
    if ((r.right - 1 + y) % 2 == 0) put(surface, r.right - 1, y, text_colour);
  }
}

void check_mark(Surface& surface, int x, int y, uint32_t colour) {
  static const char* const rows[] = {"......X", ".....XX", "X...XXX", "XX.XXX.",
                                     "XXXXX..", ".XXX...", "..X...."};
  draw_pattern(surface, x, y, rows, 7, colour);
}

void arrow_right(Surface& surface, int x, int y, uint32_t colour) {
  static const char* const rows[] = {"X...", "XX..", "XXX.", "XXXX", "XXX.", "XX..", "X..."};
  draw_pattern(surface, x, y, rows, 7, colour);
}

int line_height() { return font_metrics(ui_font()).height; }
int label_width(std::string_view utf8) { return text_width(ui_font(), utf8); }

void draw_label(Surface& surface, int x, int y, std::string_view utf8, uint32_t colour,
                const Rect& clip, bool greyed) {
  // The light copy goes one pixel down and right and has to come first, so that the shadow text
  // lies over it. colour is not used here.
  if (greyed) {
    draw_ui_text(surface, x + 1, y + 1, utf8, light, clip);
    draw_ui_text(surface, x, y, utf8, shadow, clip);
    return;
  }
  draw_ui_text(surface, x, y, utf8, colour, clip);
}

// "&File" becomes "File" with underline 0, and "A && B" becomes "A & B" without one. The first
// marked character wins; later marks are removed but underline nothing. A single mark at the very
// end is shown as it is.
MnemonicText parse_mnemonic(std::string_view utf8) {
  MnemonicText out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    if (utf8[i] != '&' || i + 1 == utf8.size()) {
      out.shown += utf8[i];
      continue;
    }
    ++i;  // the character after the mark
    if (utf8[i] != '&' && out.underline == std::string::npos) {
      out.underline = out.shown.size();
      // The underline spans a whole UTF-8 character, its length read from the lead byte: 0xC3
      // means 2 bytes. The minimum below keeps a cut-off character inside the text.
      size_t length = 1;
      unsigned char lead = static_cast<unsigned char>(utf8[i]);
      if (lead >= 0xF0) length = 4;
      else if (lead >= 0xE0) length = 3;
      else if (lead >= 0xC0) length = 2;
      out.underline_bytes = std::min(length, utf8.size() - i);
    }
    out.shown += utf8[i];
  }
  return out;
}

char32_t mnemonic_key(const MnemonicText& text) {
  if (text.underline == std::string::npos) return 0;
  char32_t c = static_cast<unsigned char>(text.shown[text.underline]);
  if (c >= 0x80) return 0;  // mnemonics are typed letters and digits
  // Folds to upper case, so "&file" and "&File" give the same key F; 0 means no mnemonic.
  return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

int mnemonic_width(const MnemonicText& text) { return label_width(text.shown); }

void draw_mnemonic(Surface& surface, int x, int y, const MnemonicText& text, uint32_t colour,
                   const Rect& clip, bool greyed) {
  draw_label(surface, x, y, text.shown, colour, clip, greyed);
  if (text.underline == std::string::npos) return;
  std::string_view shown = text.shown;
  // Measures the text before the mark for the start, since glyph widths differ.
  int from = x + label_width(shown.substr(0, text.underline));
  int to = from + label_width(shown.substr(text.underline, text.underline_bytes));
  int line_y = y + font_metrics(ui_font()).ascent + 1;
  // The line is cut to clip by hand, because fill_rect takes no clip rectangle.
  Rect line{std::max(from, clip.left), std::max(line_y, clip.top), std::min(to, clip.right),
            std::min(line_y + 1, clip.bottom)};
  if (greyed) {
    fill_rect(surface, {line.left + 1, line.top + 1, line.right + 1, line.bottom + 1}, light);
    fill_rect(surface, line, shadow);
  } else {
    fill_rect(surface, line, colour);
  }
}

// Breaks at newlines, dropping a carriage return before them, then at spaces where a line is too
// wide. Empty text gives one empty line, and a final newline adds one. A max_width of 0 or less
// turns the wrapping off.
std::vector<std::string> wrap_lines(std::string_view utf8, int max_width) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (true) {
    size_t end = utf8.find('\n', start);
    std::string_view paragraph = utf8.substr(start, end == std::string_view::npos ? end : end - start);
    if (!paragraph.empty() && paragraph.back() == '\r') paragraph.remove_suffix(1);
    while (max_width > 0 && label_width(paragraph) > max_width) {
      // The longest run of whole words that fits; a too wide first word stands alone.
      size_t cut = std::string_view::npos;
      for (size_t i = paragraph.find(' '); i != std::string_view::npos; i = paragraph.find(' ', i + 1)) {
        // Cutting at a leading space would add an empty line.
        if (i == 0) continue;
        if (label_width(paragraph.substr(0, i)) > max_width) {
          if (cut == std::string_view::npos) cut = i;
          break;
        }
        // Remembers the last space that still fits: if "one two" fits and "one two three" does
        // not, cut goes from 3 to 7 and "three" is left for the next line.
        cut = i;
      }
      // A single word without a usable space stays whole, wider than max_width; without this exit
      // the loop would not end.
      if (cut == std::string_view::npos) break;
      lines.emplace_back(paragraph.substr(0, cut));
      paragraph.remove_prefix(cut);
      while (!paragraph.empty() && paragraph.front() == ' ') paragraph.remove_prefix(1);
    }
    lines.emplace_back(paragraph);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

Canvas::~Canvas() { destroy_surface(surface_); }

// Drops the presenter before the surface. The canvas can be used again, as begin and present
// create both anew.
void Canvas::release() {
  presenter_.reset();
  destroy_surface(surface_);
  surface_ = nullptr;
}

// Returns a surface that the canvas owns, valid until release or a begin at another size. At the
// same size the old pixels are still there, so the drawing has to cover the whole area. An empty
// window gives null and nothing should be drawn.
Surface* Canvas::begin(WindowId window) {
  Size size = client_size(window);
  if (size.width <= 0 || size.height <= 0) return nullptr;
  if (!surface_ || surface_->width != size.width || surface_->height != size.height) {
    destroy_surface(surface_);
    surface_ = create_surface(size.width, size.height, 32);
  }
  return surface_;
}

void Canvas::present(WindowId window) {
  if (!surface_) return;
  // The presenter is made for the first window presented to and then kept, so one canvas serves
  // one window until release.
  if (!presenter_)
    presenter_.emplace(Presenter::for_window(window));
  presenter_->present(*surface_);
}

}  // namespace platform::look
