// Names claimed on the X display for the life of the process: a selection owned on a
// connection of its own, taken under a server grab only when nobody owns it, so two
// processes can never both hold a name.
#include <X11/Xlib.h>

#include <mutex>
#include <string>

#include "window.h"
#include "platform/x11/x11_native.h"

namespace platform {
namespace {

std::mutex claim_mutex;
Display* claim_display = nullptr;
::Window claim_window = 0;

bool open_claim_connection() {
  if (claim_display) return true;
  claim_display = native::open_connection();
  if (!claim_display) return false;
  claim_window = XCreateSimpleWindow(claim_display, DefaultRootWindow(claim_display), -1, -1, 1,
                                     1, 0, 0, 0);
  return true;
}

}  // namespace

bool claim_display_name(std::string_view name) {
  std::lock_guard lock(claim_mutex);
  if (name.empty() || !open_claim_connection()) return false;
  Atom selection = XInternAtom(claim_display, std::string(name).c_str(), False);
  XGrabServer(claim_display);
  ::Window owner = XGetSelectionOwner(claim_display, selection);
  if (owner == 0) {
    XSetSelectionOwner(claim_display, selection, claim_window, CurrentTime);
    owner = XGetSelectionOwner(claim_display, selection);
  }
  XUngrabServer(claim_display);
  XSync(claim_display, False);
  return owner == claim_window;
}

void release_display_name(std::string_view name) {
  std::lock_guard lock(claim_mutex);
  if (!claim_display || name.empty()) return;
  Atom selection = XInternAtom(claim_display, std::string(name).c_str(), False);
  if (XGetSelectionOwner(claim_display, selection) == claim_window)
    XSetSelectionOwner(claim_display, selection, 0, CurrentTime);
  XSync(claim_display, False);
}

}  // namespace platform
