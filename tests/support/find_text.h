// Finds a text in pixels read back from the server: draws it the way the program does
// (same font and colours, on the background it sits on) and searches the picture for the
// drawn ink. Links kvr_platform for the fonts.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "x_driver.h"

namespace platform {
class Font;
}

namespace kvt {

struct TextSpot {
  int x = 0, y = 0;
  bool operator==(const TextSpot&) const = default;
};

// The (x, y) at which draw_text(font, x, y, utf8) in `colour` over `background` put the
// text into the picture (the first place, row by row), or nullopt when it is not there
// or has no ink at all.
std::optional<TextSpot> find_text(const Picture& picture, std::string_view utf8,
                                  const platform::Font& font, uint32_t colour, uint32_t background);

// True when the text's last place is the end of what the picture shows: nothing but one
// cursor cell right of it, nothing below its line. A prompt that waits for its answer
// shows so; the prompt of an answered question has the answer after it.
bool shows_open_prompt(const Picture& picture, std::string_view prompt, const platform::Font& font, uint32_t colour,
                       uint32_t background);

// The same for a control's label (draw_ui_text).
std::optional<TextSpot> find_ui_text(const Picture& picture, std::string_view utf8, uint32_t colour,
                                     uint32_t background);
// A greyed label: grey over the same text in the highlight colour one pixel down and right.
std::optional<TextSpot> find_greyed_ui_text(const Picture& picture, std::string_view utf8, uint32_t background);

}  // namespace kvt
