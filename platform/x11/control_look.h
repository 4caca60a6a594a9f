// Inside the platform only: the look the controls, menus and message boxes share (desktop
// colours, 3D edges, focus rectangles, marks, labels with '&' mnemonics, line wrapping)
// and the canvas each of them draws into before presenting it (blit.h, font.h, present.h).
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/geometry.h"
#include "platform/present.h"
#include "platform/surface.h"
#include "platform/window.h"

namespace platform::look {

constexpr uint32_t face = colour_button_face;
constexpr uint32_t light = 0xFFFFFF;        // lit edges
constexpr uint32_t shadow = 0x808080;       // shaded edges
constexpr uint32_t dark_shadow = 0x404040;  // outermost shaded edges
constexpr uint32_t field = 0xFFFFFF;        // edit fields, check boxes
constexpr uint32_t selection = 0x0A246A;    // selected text, highlighted menu items
constexpr uint32_t selection_text = 0xFFFFFF;
constexpr uint32_t text_colour = colour_window_text;

// Outline of one pixel in a colour.
void frame(Surface& surface, const Rect& rect, uint32_t colour);
// Two-pixel edges: a raised button, the same held down, a sunken field; a one-pixel
// sunken edge for a pushed menu bar item.
void raised_edge(Surface& surface, const Rect& rect);
void pressed_edge(Surface& surface, const Rect& rect);
void sunken_edge(Surface& surface, const Rect& rect);
void thin_sunken_edge(Surface& surface, const Rect& rect);
// Dotted rectangle marking the control that has the keyboard focus.
void focus_rect(Surface& surface, const Rect& rect);
// A 7 x 7 check mark and a 4 x 7 right-pointing arrow with their top-left at (x, y).
void check_mark(Surface& surface, int x, int y, uint32_t colour);
void arrow_right(Surface& surface, int x, int y, uint32_t colour);

// The label font's line height, and a label's width.
int line_height();
int label_width(std::string_view utf8);

// Draws a line of text; greyed text is embossed (white, then grey one pixel up-left).
void draw_label(Surface& surface, int x, int y, std::string_view utf8, uint32_t colour,
                const Rect& clip, bool greyed = false);

// Menu texts: '&' marks the next character as the mnemonic (drawn underlined); "&&" is a
// literal '&'.
struct MnemonicText {
  std::string shown;          // the text without the marks
  size_t underline = std::string::npos;  // byte offset in `shown` of the mnemonic
  size_t underline_bytes = 0;
};
MnemonicText parse_mnemonic(std::string_view utf8);
// The mnemonic letter folded to upper case, 0 when there is none.
char32_t mnemonic_key(const MnemonicText& text);
int mnemonic_width(const MnemonicText& text);
void draw_mnemonic(Surface& surface, int x, int y, const MnemonicText& text, uint32_t colour,
                   const Rect& clip, bool greyed = false);

// Splits text at line feeds (a CR before them is dropped) and, when max_width > 0, wraps
// each line at spaces so it fits; a word wider than max_width keeps a line of its own.
std::vector<std::string> wrap_lines(std::string_view utf8, int max_width);

// The surface a window draws itself into, sized to its client area, and its presenter.
class Canvas {
 public:
  Canvas() = default;
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  // The surface, (re)made to the window's client size; nullptr for an empty window.
  Surface* begin(WindowId window);
  // Shows the whole surface in the window.
  void present(WindowId window);
  // Lets go of the surface and the presenter; call when the window is destroyed, before
  // its X window goes, as the server frees the window's pictures with it.
  void release();

 private:
  Surface* surface_ = nullptr;
  std::optional<Presenter> presenter_;
};

}  // namespace platform::look
