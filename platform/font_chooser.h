// The modal font chooser: the font families of a language, the style, the size, the
// effects (colour, underline, strike-out) and a preview, with OK and Cancel.
#pragma once
#include <cstdint>
#include <string_view>

#include "font.h"
#include "window.h"

namespace platform {

// Starts from the description and the colour (0x00RRGGBB). OK stores the choice (the
// size as cell height, the width back to the face's own proportion) and returns true;
// Cancel, Esc and the close box leave both and return false.
bool choose_font(WindowId owner, FontDescription& description, uint32_t& colour, std::string_view language);

}  // namespace platform
