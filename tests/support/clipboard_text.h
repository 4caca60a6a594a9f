// The CLIPBOARD's text as another program on the display sees it, read with xclip.
#pragma once
#include <string>

namespace kvt {

// Empty when nobody owns the clipboard or the owner offers no text.
std::string clipboard_text();

}  // namespace kvt
