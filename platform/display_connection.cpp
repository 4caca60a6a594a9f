// X connections: the process-wide set-up (XInitThreads first, UTF-8 character type, one
// error handler that routes errors by connection to thread-local traps), one connection
// per window-owning thread, interned atoms and colour pixels.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <langinfo.h>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/x11/window_record.h"
#include "platform/x11/x11_native.h"

namespace platform {
namespace {

// Traps nest on the stack; a plain pointer, not a container, so that traps set while the
// thread's windows are destroyed at its end find it still there.
thread_local native::ErrorTrap* innermost_trap = nullptr;
thread_local bool closing_connection = false;
std::mutex helpers_mutex;
// Never destroyed: a helper thread still running at process exit may lose the server and
// look its connection up after static destructors ran.
std::vector<Display*>& helper_connections() {
  static auto* list = new std::vector<Display*>;
  return *list;
}

bool is_helper(Display* display) {
  std::lock_guard lock(helpers_mutex);
  return std::find(helper_connections().begin(), helper_connections().end(), display) !=
         helper_connections().end();
}

int route_error(Display* display, XErrorEvent* error) {
  for (native::ErrorTrap* trap = innermost_trap; trap; trap = trap->outer()) {
    if (trap->display() == display) {
      trap->record(error->error_code);
      return 0;
    }
  }
  char text[160];
  XGetErrorText(display, error->error_code, text, sizeof text);
  std::fprintf(stderr, "platform: X error %s (request %d.%d, resource 0x%lx)\n", text,
               error->request_code, error->minor_code, error->resourceid);
  return 0;
}

std::atomic<void (*)()> lost_server_hook{nullptr};

void keep_running(Display*, void*) {}

// A server gone away ends the program when a window-owning thread finds out; not when a
// thread closes its connection at its end or a helper's connection notices: at process
// exit the server may be gone first. Xlib's own end would be exit(), whose destructors
// run under the other threads; the first thread to find out ends the process itself.
int report_lost_server(Display* display) {
  if (closing_connection || is_helper(display)) return 0;  // their exit handler keeps running
  static std::atomic<bool> ending{false};
  if (ending.exchange(true)) {
    for (;;) pause();  // the first thread is ending the process
  }
  std::fputs("lost the connection to the X server\n", stderr);
  if (auto hook = lost_server_hook.load()) hook();
  std::fflush(nullptr);
  _exit(1);
}

// Narrow text is UTF-8 everywhere: take the character type from the environment, and
// C.UTF-8 when the environment's is not UTF-8. Nothing else of the locale changes, so
// numbers keep their decimal point.
void choose_character_type() {
  std::setlocale(LC_CTYPE, "");
  if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0) std::setlocale(LC_CTYPE, "C.UTF-8");
}

}  // namespace

void process_init() {
  static std::once_flag once;
  std::call_once(once, [] {
    XInitThreads();
    choose_character_type();
    XSetErrorHandler(route_error);
    XSetIOErrorHandler(report_lost_server);
  });
}

namespace {
// Done before main, while no other thread can open a connection: XOpenDisplay installs
// Xlib's own handlers (which end the process) when it finds none, without a lock, so a
// connection opened on another thread while the first window's thread installs ours can
// put them back over ours.
struct ProcessSetUpBeforeMain {
  ProcessSetUpBeforeMain() { process_init(); }
} process_set_up_before_main;
}  // namespace

void begin_closing(Display* display) {
  closing_connection = true;
  XSetIOErrorExitHandler(display, keep_running, nullptr);
}

namespace native {

ErrorTrap::ErrorTrap(_XDisplay* display) : display_(display), outer_(innermost_trap) {
  innermost_trap = this;
}

ErrorTrap::~ErrorTrap() {
  if (display_ && XNextRequest(display_) != synced_before_) sync();
  innermost_trap = outer_;
}

int ErrorTrap::error_code() {
  if (display_) sync();
  return code_;
}

void ErrorTrap::sync() {
  XSync(display_, False);
  synced_before_ = XNextRequest(display_);
}

_XDisplay* open_connection() {
  process_init();
  Display* display = XOpenDisplay(nullptr);
  if (display) {
    XSetIOErrorExitHandler(display, keep_running, nullptr);
    std::lock_guard lock(helpers_mutex);
    helper_connections().push_back(display);
  }
  return display;
}

void close_connection(_XDisplay* display) {
  {
    std::lock_guard lock(helpers_mutex);
    std::erase(helper_connections(), display);
  }
  XCloseDisplay(display);
}

_XDisplay* thread_display() { return this_thread().display; }

unsigned long atom(_XDisplay* display, const char* name) {
  static std::mutex mutex;
  static std::unordered_map<std::string, Atom> cache;
  {
    std::lock_guard lock(mutex);
    auto it = cache.find(name);
    if (it != cache.end()) return it->second;
  }
  Atom value = XInternAtom(display, name, False);
  std::lock_guard lock(mutex);
  cache.emplace(name, value);
  return value;
}

uint32_t channel_in_mask(uint32_t value8, uint32_t mask) {
  if (!mask) return 0;
  int shift = std::countr_zero(mask), bits = std::popcount(mask);
  uint32_t v = bits >= 8 ? (value8 << (bits - 8)) | (value8 >> std::max(0, 16 - bits)) : value8 >> (8 - bits);
  return (v << shift) & mask;
}

unsigned long pixel_for(_XDisplay* display, uint32_t rgb) {
  Visual* visual = DefaultVisual(display, DefaultScreen(display));
  return channel_in_mask((rgb >> 16) & 0xFF, static_cast<uint32_t>(visual->red_mask)) |
         channel_in_mask((rgb >> 8) & 0xFF, static_cast<uint32_t>(visual->green_mask)) |
         channel_in_mask(rgb & 0xFF, static_cast<uint32_t>(visual->blue_mask));
}

int bits_per_pixel_of_depth(_XDisplay* display, int depth) {
  int count = 0, bits = 0;
  if (XPixmapFormatValues* formats = XListPixmapFormats(display, &count)) {
    for (int i = 0; i < count; ++i)
      if (formats[i].depth == depth) bits = formats[i].bits_per_pixel;
    XFree(formats);
  }
  return bits;
}

bool window_manager_present(_XDisplay* display) {
  Atom check = atom(display, "_NET_SUPPORTING_WM_CHECK");
  auto read_check = [&](::Window w) -> ::Window {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    ::Window result = 0;
    ErrorTrap trap(display);
    if (XGetWindowProperty(display, w, check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &after, &data) == Success &&
        data) {
      if (type == XA_WINDOW && format == 32 && count == 1)
        result = *reinterpret_cast<::Window*>(data);
      XFree(data);
    }
    return result;
  };
  ::Window wm = read_check(DefaultRootWindow(display));
  return wm != 0 && read_check(wm) == wm;
}

}  // namespace native

bool display_available() { return native::thread_display() != nullptr; }

void set_lost_server_hook(void (*hook)()) { lost_server_hook.store(hook); }

}  // namespace platform
