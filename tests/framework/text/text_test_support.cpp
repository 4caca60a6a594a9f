// The typist's wait for a running line input with the keyboard focus on its window.
#include "text_test_support.h"

#include <X11/Xlib.h>

namespace kvt {

void wait_for_input(XDriver& x, XWindowId window) {
  EXPECT_TRUE(wait_until([&] {
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus(x.display(), &focus, &revert);
    return kvr_line_input.load() != 0 && focus == window;
  })) << "no line input with the focus on its window";
}

}  // namespace kvt

