// XTest input and server read-back for the GUI tests.
#include "x_driver.h"

#include <X11/Xlib.h>

#include <X11/Xatom.h>
#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <functional>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace kvt {
namespace {

// Feeds fake input to the X server through XTEST and reads windows, properties, focus and pixels
// back over the same connection. Input methods send their events, wait in sync() until the server
// has processed them, then pause 15 ms so the program under test can react. Text goes from
// type_text through next_code_point to key_stroke, which asks keycode_for for a key and may get
// the remapped spare one. Window searches walk the tree from the root and compare titles, and the
// waiting variants repeat them through wait_until. X errors on driver connections are swallowed by
// one process-wide handler, so the read methods go by return values instead.
void pause_briefly() { std::this_thread::sleep_for(std::chrono::milliseconds(15)); }

// Decodes one UTF-8 sequence; returns the code point and advances i.
unsigned long next_code_point(const std::string& s, size_t& i) {
  // Needs i < s.size() on entry; type_text's loop condition ensures that.
  unsigned char c = static_cast<unsigned char>(s[i++]);
  if (c < 0x80) return c;
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
  // The mask keeps the payload bits of the lead byte. For E2 82 AC extra is 2 and the mask 0x0F,
  // so cp starts at 2, becomes 0x82 after the second byte and 0x20AC after the third.
  unsigned long cp = c & (0x3F >> extra);
  // The size check ends a sequence cut off by the end of the string early instead of reading past
  // it.
  for (int k = 0; k < extra && i < s.size(); ++k) cp = (cp << 6) | (s[i++] & 0x3F);
  return cp;
}

::Window top_ancestor(Display* d, ::Window w) {
  ::Window root, parent, *children = nullptr;
  unsigned int n;
  // Climbs until the parent is the root. A failed query, as when the window is destroyed
  // meanwhile, returns the last window reached, and the root itself comes back unchanged because
  // its parent is 0.
  for (;;) {
    if (!XQueryTree(d, w, &root, &parent, &children, &n)) return w;
    if (children) XFree(children);
    if (parent == root || parent == 0) return w;
    w = parent;
  }
}

}  // namespace

namespace {

// The driver reads windows the program may be destroying at that moment: errors on its
// own connections are expected and ignored; others go to whoever handled them before.
std::mutex driver_displays_mutex;
// Shared by all XDriver objects because Xlib has a single error handler per process; guarded by
// driver_displays_mutex.
std::set<Display*> driver_displays;
XErrorHandler earlier_handler = nullptr;

int ignore_driver_errors(Display* d, XErrorEvent* e) {
  {
    // The inner scope releases the mutex before the earlier handler is called, so that handler
    // never runs under it.
    std::lock_guard lock(driver_displays_mutex);
    if (driver_displays.count(d)) return 0;
  }
  return earlier_handler ? earlier_handler(d, e) : 0;
}

}  // namespace

// A null name makes Xlib read DISPLAY, so the variable must already point at the wanted server
// when the driver is built.
XDriver::XDriver() : d_(XOpenDisplay(nullptr)) {
  if (!d_) throw std::runtime_error("XDriver: cannot open the display");
  {
    std::lock_guard lock(driver_displays_mutex);
    if (driver_displays.empty()) {
      XErrorHandler previous = XSetErrorHandler(ignore_driver_errors);
      // The handler stays installed after the last driver is gone, so a later first driver can get
      // it back as the previous one. Storing it then would make ignore_driver_errors call itself
      // without end.
      if (previous != ignore_driver_errors) earlier_handler = previous;
    }
    driver_displays.insert(d_);
  }
  int ev, err, major, minor;
  if (!XTestQueryExtension(d_, &ev, &err, &major, &minor))
    throw std::runtime_error("XDriver: the server has no XTEST");
  int min_code, max_code;
  XDisplayKeycodes(d_, &min_code, &max_code);
  int per = 0;
  KeySym* map = XGetKeyboardMapping(d_, min_code, max_code - min_code + 1, &per);
  // Looks for a keycode without any keysym, from the highest down, for keycode_for to remap. The
  // map holds per entries for each keycode: with min_code 8 and per 7, keycode 10 owns entries 14
  // to 20. If no row is empty, spare_keycode_ stays 0, which means none.
  for (int code = max_code; code >= min_code && !spare_keycode_; --code) {
    bool empty = true;
    for (int k = 0; k < per; ++k)
      if (map[(code - min_code) * per + k] != NoSymbol) empty = false;
    if (empty) spare_keycode_ = code;
  }
  XFree(map);
}

XDriver::~XDriver() {
  // Closing may still deliver pending errors to the handler, so the display must still be in the
  // set, and the mutex must not be held yet because the handler locks it.
  XCloseDisplay(d_);
  std::lock_guard lock(driver_displays_mutex);
  driver_displays.erase(d_);
}

XWindowId XDriver::root() const { return DefaultRootWindow(d_); }

void XDriver::sync() { XSync(d_, False); }

void XDriver::move_pointer(int x, int y) {
  // Screen -1 means the one the pointer is on. The last argument of the XTest calls is a delay,
  // and CurrentTime is 0, so events are played at once.
  XTestFakeMotionEvent(d_, -1, x, y, CurrentTime);
  sync();
  pause_briefly();
}

void XDriver::press_button(int button) {
  XTestFakeButtonEvent(d_, button, True, CurrentTime);
  sync();
  pause_briefly();
}

void XDriver::release_button(int button) {
  XTestFakeButtonEvent(d_, button, False, CurrentTime);
  sync();
  pause_briefly();
}

void XDriver::click(int x, int y, int button) {
  move_pointer(x, y);
  press_button(button);
  release_button(button);
}

void XDriver::double_click(int x, int y, int button) {
  move_pointer(x, y);
  // Both clicks are queued without the pauses that click() makes, which keeps the time between
  // them short.
  for (int i = 0; i < 2; ++i) {
    XTestFakeButtonEvent(d_, button, True, CurrentTime);
    XTestFakeButtonEvent(d_, button, False, CurrentTime);
  }
  sync();
  pause_briefly();
}

void XDriver::wheel(int x, int y, int steps) {
  move_pointer(x, y);
  // X reports the wheel as buttons 4 and 5, one press and release per notch: steps of -3 gives
  // three clicks of button 5, and 0 only moves the pointer.
  int button = steps > 0 ? 4 : 5;
  for (int i = 0; i < (steps > 0 ? steps : -steps); ++i) {
    XTestFakeButtonEvent(d_, button, True, CurrentTime);
    XTestFakeButtonEvent(d_, button, False, CurrentTime);
  }
  sync();
  pause_briefly();
}

unsigned int XDriver::keycode_for(unsigned long keysym, bool& needs_shift) {
  needs_shift = false;
  KeyCode code = XKeysymToKeycode(d_, keysym);
  if (code) {
    // Shift is needed when the keysym is in the second column of the key but not in the first. On
    // a US layout 'A' shares its key with 'a' and needs it, while 'a' does not.
    needs_shift = XkbKeycodeToKeysym(d_, code, 0, 0) != keysym &&
                  XkbKeycodeToKeysym(d_, code, 0, 1) == keysym;
    return code;
  }
  if (!spare_keycode_) throw std::runtime_error("XDriver: no spare keycode");
  // The same keysym fills both columns, so the spare key yields it with or without Shift. The next
  // character without a key overwrites this mapping.
  KeySym syms[2] = {keysym, keysym};
  XChangeKeyboardMapping(d_, spare_keycode_, 2, syms, 1);
  sync();
  // Gives the program time to take in the mapping change before the key event arrives; otherwise
  // it could still translate the keycode by the old table.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  return spare_keycode_;
}

void XDriver::key_down(unsigned long keysym) {
  bool shift;
  // Presses the key alone and leaves it held until key_up is called with the same keysym; the
  // shift answer is not used here.
  XTestFakeKeyEvent(d_, keycode_for(keysym, shift), True, CurrentTime);
  sync();
  pause_briefly();
}

void XDriver::key_up(unsigned long keysym) {
  bool shift;
  XTestFakeKeyEvent(d_, keycode_for(keysym, shift), False, CurrentTime);
  sync();
  pause_briefly();
}

void XDriver::key_stroke(unsigned long keysym, const std::vector<unsigned long>& modifiers) {
  bool shift;
  // Looked up before any modifier goes down, because keycode_for may throw or spend time
  // remapping, and the modifiers would be held meanwhile.
  unsigned int code = keycode_for(keysym, shift);
  for (auto m : modifiers) XTestFakeKeyEvent(d_, XKeysymToKeycode(d_, m), True, CurrentTime);
  KeyCode shift_code = XKeysymToKeycode(d_, XK_Shift_L);
  if (shift) XTestFakeKeyEvent(d_, shift_code, True, CurrentTime);
  XTestFakeKeyEvent(d_, code, True, CurrentTime);
  XTestFakeKeyEvent(d_, code, False, CurrentTime);
  if (shift) XTestFakeKeyEvent(d_, shift_code, False, CurrentTime);
  // Modifiers are released in reverse order, so the strokes nest: Control down, Alt down, key, Alt
  // up, Control up.
  for (auto it = modifiers.rbegin(); it != modifiers.rend(); ++it)
    XTestFakeKeyEvent(d_, XKeysymToKeycode(d_, *it), False, CurrentTime);
  sync();
  pause_briefly();
}

void XDriver::type_text(const std::string& utf8) {
  for (size_t i = 0; i < utf8.size();) {
    unsigned long cp = next_code_point(utf8, i);
    // Latin-1 keysyms equal their code points; characters beyond them use the Unicode keysym
    // range, so U+20AC becomes 0x010020AC. A line feed and a tab have to become the Return and Tab
    // keys.
    unsigned long keysym = cp == '\n'   ? XK_Return
                           : cp == '\t' ? XK_Tab
                           : cp < 0x100 ? cp
                                        : 0x01000000 | cp;
    key_stroke(keysym);
  }
}

std::string XDriver::window_title(::Window w) const {
  Atom utf8 = XInternAtom(d_, "UTF8_STRING", False);
  Atom name = XInternAtom(d_, "_NET_WM_NAME", False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::string title;
  // The length is counted in 32-bit units, so at most 4096 bytes of title are read. A window
  // without this property falls through to the older WM_NAME below.
  if (XGetWindowProperty(d_, w, name, 0, 1024, False, utf8, &type, &format, &count, &after,
                         &data) == Success &&
      data) {
    title.assign(reinterpret_cast<char*>(data), count);
    XFree(data);
    return title;
  }
  char* plain = nullptr;
  if (XFetchName(d_, w, &plain) && plain) {
    title = plain;
    XFree(plain);
  }
  return title;
}

std::vector<long> XDriver::property_items(XWindowId w, const char* name) const {
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::vector<long> items;
  if (XGetWindowProperty(d_, w, XInternAtom(d_, name, False), 0, 64, False, AnyPropertyType, &type,
                         &format, &count, &after, &data) == Success &&
      data && format == 32) {
    // Xlib hands out format 32 items as an array of long, even where long has 64 bits, so reading
    // them as 32-bit integers would split the values. At most 64 items are fetched.
    const auto* values = reinterpret_cast<const long*>(data);
    items.assign(values, values + count);
  }
  // Data of another format skips the copy but still has to be freed.
  if (data) XFree(data);
  return items;
}

namespace {

// Depth-first over the whole tree, so windows inside WM frames are found too.
::Window find_by_title(const XDriver& x, const std::function<bool(const std::string&)>& matches) {
  std::vector<::Window> stack{x.root()};
  while (!stack.empty()) {
    ::Window w = stack.back();
    stack.pop_back();
    // The root is searched but never returned, even when an empty prefix would match its title.
    if (w != x.root() && matches(x.window_title(w))) return w;
    ::Window r, parent, *children = nullptr;
    unsigned int n = 0;
    if (XQueryTree(x.display(), w, &r, &parent, &children, &n) && children) {
      // XQueryTree lists children from bottom to top, so the topmost is popped first and wins
      // among siblings with equal titles.
      for (unsigned int i = 0; i < n; ++i) stack.push_back(children[i]);
      XFree(children);
    }
  }
  return 0;
}

}  // namespace

::Window XDriver::find_window(const std::string& title) const {
  return find_by_title(*this, [&](const std::string& t) { return t == title; });
}

::Window XDriver::find_window_with_prefix(const std::string& prefix) const {
  // Searching backwards from position 0 can only match at the start, so the rest of the title is
  // not scanned.
  return find_by_title(*this, [&](const std::string& t) { return t.rfind(prefix, 0) == 0; });
}

::Window XDriver::wait_for_window(const std::string& title) const {
  ::Window found = 0;
  wait_until([&] { return (found = find_window(title)) != 0 && is_mapped(found); });
  return found;
}

::Window XDriver::wait_for_focused_window(const std::string& title) const {
  ::Window found = 0;
  wait_until([&] { return (found = find_window(title)) != 0 && is_mapped(found) && has_focus_within(found); });
  // After a timeout, found may name a window that exists without the focus; this check turns that
  // into 0.
  return found != 0 && has_focus_within(found) ? found : 0;
}

void XDriver::request_close(::Window w) {
  // Zeroing the event leaves the timestamp in l[1] as CurrentTime. The message only asks: the
  // program decides whether the window closes.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d_, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d_, "WM_DELETE_WINDOW", False));
  XSendEvent(d_, w, False, NoEventMask, &e);
  sync();
}

bool XDriver::is_mapped(::Window w) const {
  XWindowAttributes a;
  // IsViewable also requires all ancestors to be mapped, so a window inside a hidden frame does
  // not count.
  return XGetWindowAttributes(d_, w, &a) && a.map_state == IsViewable;
}

bool XDriver::has_focus_within(::Window w) const {
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(d_, &focus, &revert);
  // Climbs from the focused window towards the root in search of w. Neither 0 (no focus) nor
  // PointerRoot is a real window, so neither can be climbed from.
  while (focus != 0 && focus != PointerRoot) {
    if (focus == w) return true;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d_, focus, &root, &parent, &children, &count)) return false;
    if (children) XFree(children);
    if (parent == root) return false;
    focus = parent;
  }
  return false;
}

bool XDriver::takes_keys(::Window w) const {
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(d_, &focus, &revert);
  // With a fixed focus the pointer's place is irrelevant. Otherwise the loop descends from the
  // root to the window under the pointer, and w counts if it lies anywhere on that path.
  if (focus != PointerRoot) return has_focus_within(w);
  // The keys go to the deepest window under the pointer.
  ::Window at = root();
  for (;;) {
    if (at == w) return true;
    ::Window root_of = 0, child = 0;
    int rx, ry, x, y;
    unsigned mask;
    if (!XQueryPointer(d_, at, &root_of, &child, &rx, &ry, &x, &y, &mask) || child == 0) return false;
    at = child;
  }
}

Rect XDriver::client_rect(::Window w) const {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d_, w, &a)) return {};
  int x, y;
  ::Window child;
  // The attributes give a position relative to the parent, which may be a WM frame, so the
  // window's origin is translated to root coordinates instead.
  XTranslateCoordinates(d_, w, root(), 0, 0, &x, &y, &child);
  return {x, y, a.width, a.height};
}

Rect XDriver::outer_rect(::Window w) const {
  ::Window top = top_ancestor(d_, w);
  XWindowAttributes a;
  if (!XGetWindowAttributes(d_, top, &a)) return {};
  int x, y;
  ::Window child;
  XTranslateCoordinates(d_, top, root(), 0, 0, &x, &y, &child);
  return {x, y, a.width + 2 * a.border_width, a.height + 2 * a.border_width};
}

namespace {
// Takes over the image and destroys it; a null image from a failed XGetImage becomes an empty
// Picture.
Picture to_picture(XImage* image) {
  Picture p;
  if (!image) return p;
  p.width = image->width;
  p.height = image->height;
  p.pixels.resize(static_cast<size_t>(p.width) * p.height);
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x)
      p.pixels[static_cast<size_t>(y) * p.width + x] =
          static_cast<uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
  XDestroyImage(image);
  return p;
}
}  // namespace

Picture XDriver::grab(::Window w) const {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d_, w, &a)) return {};
  XSync(d_, False);
  // Read through the root so that what is on screen counts, whatever backs the window.
  Rect r = client_rect(w);
  // The server rejects a rectangle reaching beyond the screen. The handler swallows that error, so
  // a window partly off screen gives an empty Picture.
  return to_picture(XGetImage(d_, root(), r.x, r.y, a.width, a.height, AllPlanes, ZPixmap));
}

Picture XDriver::grab_screen() const {
  XSync(d_, False);
  XWindowAttributes a;
  XGetWindowAttributes(d_, root(), &a);
  return to_picture(XGetImage(d_, root(), 0, 0, a.width, a.height, AllPlanes, ZPixmap));
}

bool wait_until(const std::function<bool()>& predicate) {
  const Deadline deadline;
  // The predicate is tested before the deadline, so it runs at least once, and a condition that
  // already holds succeeds even when no time is left.
  while (!predicate()) {
    if (deadline.passed()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace kvt
