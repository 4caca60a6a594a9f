// The modal colour chooser: basic colours, 16 custom colours, a hue-saturation field
// with a value strip, RGB and HSV number fields and a preview, with OK and Cancel.
#pragma once
#include <cstdint>

#include "window.h"

namespace platform {

// colour (0x00RRGGBB) is preselected; OK stores the chosen colour into it and returns
// true, Cancel (Esc, the close box) leaves it and returns false. The custom colours are
// the caller's: "Add to Custom Colors" writes them, whichever way the chooser closes.
bool choose_colour(WindowId owner, uint32_t& colour, uint32_t custom[16]);

}  // namespace platform
