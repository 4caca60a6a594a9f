// Presenting surfaces in X windows (present.h). Per connection: what the server offers
// (MIT-SHM, RENDER) and the surfaces' segments attached there, forgotten by a hook when
// the connection closes. Per window: a GC, XRender pictures and scratch memory kept
// between calls. Relies on surface_native.h for the segments, blit.h for software
// scaling and the core's connections and error traps (x11_native.h).
#include "present.h"

#include <X11/Xlib.h>
#include <X11/Xlibint.h>  // XESetCloseDisplay
#undef min
#undef max
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <X11/extensions/Xrender.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/x11/surface_native.h"
#include "platform/x11/x11_native.h"

namespace platform {

struct Connection;

struct ShmAttachment {
  Connection* connection;
  SurfaceNative* owner;
  XShmSegmentInfo info;
  XImage image;  // the whole surface; obdata names the segment
};

// What one X connection offers, and what we hold on it.
struct Connection {
  Display* display = nullptr;
  std::atomic<bool> shm{false};  // MIT-SHM offered and not refused
  XRenderPictFormat* rgb24 = nullptr;  // RENDER 0.10 or later (pad repeat, filters)
  std::vector<ShmAttachment*> attachments;
  std::vector<Presenter::State*> presenters;
};

// How a window stores pixels.
struct PixelFormat {
  int depth = 0;
  int bits_per_pixel = 0;
  uint32_t red = 0, green = 0, blue = 0;
  uint32_t unused = 0;  // bits of the depth outside the colour masks (alpha): set to ones
  bool exact = false;   // our 0x00RRGGBB words in host order, as they are
};

struct Presenter::State {
  Display* display = nullptr;
  Connection* connection = nullptr;  // nullptr once the connection closed
  Window window = 0;
  GC gc = nullptr;
  PixelFormat format;
  ::Picture window_picture = 0;
  Pixmap source_pixmap = 0;  // scaled presents: the source part, on the server
  ::Picture source_picture = 0;
  int source_width = 0, source_height = 0;
  GC pixmap_gc = nullptr;
  Surface* scratch = nullptr;     // 32-bit: palette colours, software stretches
  std::vector<uint8_t> converted;  // pixels in the window's own format when not exact
  StretchScratch stretch;

  ~State();
};

namespace {

// KOVRAL_NO_RENDER=1 in the environment (read once): scaling in software only.
bool render_disabled() {
  static const bool disabled = [] {
    const char* value = std::getenv("KOVRAL_NO_RENDER");
    return value && *value && std::strcmp(value, "0") != 0;
  }();
  return disabled;
}

// Guards the connection list, the attachment lists and the presenter lists. Held across
// Xlib calls only by destroy_surface (to detach); the close hook runs without Xlib locks.
std::mutex registry_lock;
std::vector<Connection*> connections;

int forget_connection(Display* display, XExtCodes*) {
  std::lock_guard lock(registry_lock);
  auto it = std::find_if(connections.begin(), connections.end(),
                         [display](Connection* c) { return c->display == display; });
  if (it == connections.end()) return 0;
  Connection* c = *it;
  connections.erase(it);
  for (ShmAttachment* a : c->attachments) {  // the server drops them with the connection
    std::erase(a->owner->attachments, a);
    delete a;
  }
  // The server frees a presenter's pictures and pixmaps with the connection; a GC also
  // has client memory, which only XFreeGC releases and which is still possible here.
  for (Presenter::State* p : c->presenters) {
    if (p->pixmap_gc) XFreeGC(display, p->pixmap_gc);
    if (p->gc) XFreeGC(display, p->gc);
    p->pixmap_gc = p->gc = nullptr;
    p->connection = nullptr;
  }
  delete c;
  return 0;
}

Connection* connection_for(Display* display) {
  {
    std::lock_guard lock(registry_lock);
    for (Connection* c : connections)
      if (c->display == display) return c;
  }
  auto* c = new Connection;
  c->display = display;
  c->shm = !shared_memory_disabled() && XShmQueryExtension(display);
  int event_base, error_base, major = 0, minor = 0;
  if (!render_disabled() && XRenderQueryExtension(display, &event_base, &error_base) &&
      XRenderQueryVersion(display, &major, &minor) && (major > 0 || minor >= 10))
    c->rgb24 = XRenderFindStandardFormat(display, PictStandardRGB24);
  XExtCodes* codes = XAddExtension(display);
  XESetCloseDisplay(display, codes->extension, forget_connection);
  std::lock_guard lock(registry_lock);
  connections.push_back(c);
  return c;
}

constexpr int host_byte_order = std::endian::native == std::endian::little ? LSBFirst : MSBFirst;

// Servers refuse pixmaps with a side beyond this (their sizes are signed 16-bit).
constexpr int max_pixmap_side = 32767;

void describe_image(XImage& image, const Surface& s) {
  std::memset(&image, 0, sizeof image);
  image.width = s.width;
  image.height = s.height;
  image.format = ZPixmap;
  image.data = reinterpret_cast<char*>(s.pixels);
  image.byte_order = host_byte_order;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = host_byte_order;
  image.bitmap_pad = 32;
  image.depth = 24;
  image.bytes_per_line = s.stride;
  image.bits_per_pixel = 32;
  image.red_mask = 0xFF0000;
  image.green_mask = 0x00FF00;
  image.blue_mask = 0x0000FF;
  XInitImage(&image);
}

// The surface's segment on this connection, attached on first use; nullptr when the
// surface has no segment or the server cannot take it (then never again on it).
ShmAttachment* attachment_for(Presenter::State& st, const Surface& s) {
  Connection* c = st.connection;
  if (!c->shm || s.native->shm_id < 0) return nullptr;
  {
    std::lock_guard lock(registry_lock);
    for (ShmAttachment* a : s.native->attachments)
      if (a->connection == c) return a;
  }
  auto* a = new ShmAttachment{c, s.native, {}, {}};
  a->info.shmid = s.native->shm_id;
  a->info.shmaddr = reinterpret_cast<char*>(s.pixels);
  a->info.readOnly = True;
  describe_image(a->image, s);
  a->image.obdata = reinterpret_cast<char*>(&a->info);
  native::ErrorTrap trap(st.display);
  XShmAttach(st.display, &a->info);
  // Advertised MIT-SHM may still be refused (another IPC namespace, a remote server).
  if (trap.error_code() != 0) {
    c->shm = false;
    delete a;
    return nullptr;
  }
  std::lock_guard lock(registry_lock);
  s.native->attachments.push_back(a);
  c->attachments.push_back(a);
  return a;
}

// Queues rectangle r of a 32-bit surface to (x, y) of a drawable of depth 24.
void put_words(Presenter::State& st, Drawable target, GC gc, const Surface& s, const Rect& r, int x, int y) {
  if (ShmAttachment* a = attachment_for(st, s)) {
    XShmPutImage(st.display, target, gc, &a->image, r.left, r.top, x, y, r.width(), r.height(), False);
  } else {
    XImage image;
    describe_image(image, s);
    XPutImage(st.display, target, gc, &image, r.left, r.top, x, y, r.width(), r.height());
  }
}

// The scratch surface, at least w x h (it only grows); nullptr when memory runs out.
Surface* scratch_of(Presenter::State& st, int w, int h) {
  if (st.scratch && st.scratch->width >= w && st.scratch->height >= h) return st.scratch;
  int width = std::max(w, st.scratch ? st.scratch->width : 0);
  int height = std::max(h, st.scratch ? st.scratch->height : 0);
  destroy_surface(st.scratch);
  st.scratch = create_surface(width, height, 32);
  return st.scratch;
}

inline uint32_t colour_at(const Surface& s, const uint8_t* row, int x) {
  return s.bits == 32 ? reinterpret_cast<const uint32_t*>(row)[x] & 0xFFFFFF : s.palette[row[x]] & 0xFFFFFF;
}

// Palette colours of rectangle r of an 8-bit surface into the top-left of out.
void expand_palette(const Surface& s, const Rect& r, Surface& out) {
  for (int y = 0; y < r.height(); ++y) {
    const uint8_t* in = s.row8(r.top + y) + r.left;
    uint32_t* to = out.row32(y);
    for (int x = 0; x < r.width(); ++x) to[x] = s.palette[in[x]] & 0xFFFFFF;
  }
}

// Rectangle r of a surface converted to the window's own pixel format and queued.
void put_converted(Presenter::State& st, const Surface& s, const Rect& r, int x, int y) {
  const PixelFormat& f = st.format;
  int bytes = f.bits_per_pixel / 8;
  int stride = (r.width() * bytes + 3) & ~3;
  st.converted.resize(static_cast<size_t>(stride) * r.height());
  for (int row = 0; row < r.height(); ++row) {
    const uint8_t* in = s.row8(r.top + row);
    uint8_t* out = st.converted.data() + static_cast<size_t>(row) * stride;
    for (int col = 0; col < r.width(); ++col) {
      uint32_t c = colour_at(s, in, r.left + col);
      uint32_t pixel = native::channel_in_mask(c >> 16, f.red) | native::channel_in_mask((c >> 8) & 0xFF, f.green) |
                       native::channel_in_mask(c & 0xFF, f.blue) | f.unused;
      for (int b = 0; b < bytes; ++b) out[col * bytes + b] = static_cast<uint8_t>(pixel >> (8 * b));
    }
  }
  XImage image;
  std::memset(&image, 0, sizeof image);
  image.width = r.width();
  image.height = r.height();
  image.format = ZPixmap;
  image.data = reinterpret_cast<char*>(st.converted.data());
  image.byte_order = LSBFirst;  // as written above; Xlib swaps for other servers
  image.bitmap_unit = 32;
  image.bitmap_bit_order = LSBFirst;
  image.bitmap_pad = 32;
  image.depth = f.depth;
  image.bytes_per_line = stride;
  image.bits_per_pixel = f.bits_per_pixel;
  image.red_mask = f.red;
  image.green_mask = f.green;
  image.blue_mask = f.blue;
  XInitImage(&image);
  XPutImage(st.display, st.window, st.gc, &image, 0, 0, x, y, r.width(), r.height());
}

// Queues rectangle r of a surface 1:1 to (x, y) of the window; false when out of memory.
bool queue_copy(Presenter::State& st, const Surface& s, const Rect& r, int x, int y) {
  if (!st.format.exact) {
    put_converted(st, s, r, x, y);
  } else if (s.bits == 8) {
    Surface* scratch = scratch_of(st, r.width(), r.height());
    if (!scratch) return false;
    expand_palette(s, r, *scratch);
    put_words(st, st.window, st.gc, *scratch, {0, 0, r.width(), r.height()}, x, y);
  } else {
    put_words(st, st.window, st.gc, s, r, x, y);
  }
  return true;
}

// A server pixmap of exactly w x h for the source of a scaled present (pad repeat needs
// the pixmap's edges to be the picture's edges).
void source_pixmap_for(Presenter::State& st, int w, int h) {
  if (st.source_pixmap && st.source_width == w && st.source_height == h) return;
  if (st.source_picture) XRenderFreePicture(st.display, st.source_picture);
  if (st.source_pixmap) XFreePixmap(st.display, st.source_pixmap);
  st.source_pixmap = XCreatePixmap(st.display, st.window, w, h, 24);
  if (!st.pixmap_gc) st.pixmap_gc = XCreateGC(st.display, st.source_pixmap, 0, nullptr);
  XRenderPictureAttributes attributes{};
  attributes.repeat = RepeatPad;
  st.source_picture = XRenderCreatePicture(st.display, st.source_pixmap, st.connection->rgb24, CPRepeat, &attributes);
  st.source_width = w;
  st.source_height = h;
}

bool inside(const Rect& r, const Surface& s) {
  return r.left >= 0 && r.top >= 0 && r.right <= s.width && r.bottom <= s.height && r.width() > 0 &&
         r.height() > 0;
}

PixelFormat format_of(Display* display, const XWindowAttributes& a) {
  PixelFormat f;
  f.depth = a.depth;
  f.red = static_cast<uint32_t>(a.visual->red_mask);
  f.green = static_cast<uint32_t>(a.visual->green_mask);
  f.blue = static_cast<uint32_t>(a.visual->blue_mask);
  f.bits_per_pixel = native::bits_per_pixel_of_depth(display, a.depth);
  uint32_t depth_bits = a.depth >= 32 ? 0xFFFFFFFFu : (1u << a.depth) - 1;
  f.unused = depth_bits & ~(f.red | f.green | f.blue);
  f.exact = a.depth == 24 && f.bits_per_pixel == 32 && f.red == 0xFF0000 && f.green == 0x00FF00 &&
            f.blue == 0x0000FF && ImageByteOrder(display) == host_byte_order;
  return f;
}

}  // namespace

void release_attachments(SurfaceNative& native) {
  std::lock_guard lock(registry_lock);
  for (ShmAttachment* a : native.attachments) {
    Display* display = a->connection->display;
    XShmDetach(display, &a->info);
    XFlush(display);
    std::erase(a->connection->attachments, a);
    delete a;
  }
  native.attachments.clear();
}

Presenter::State::~State() {
  destroy_surface(scratch);
  {
    std::lock_guard lock(registry_lock);
    if (!connection) return;
    std::erase(connection->presenters, this);
  }
  native::ErrorTrap trap(display);
  if (source_picture) XRenderFreePicture(display, source_picture);
  if (window_picture) XRenderFreePicture(display, window_picture);
  if (source_pixmap) XFreePixmap(display, source_pixmap);
  if (pixmap_gc) XFreeGC(display, pixmap_gc);
  if (gc) XFreeGC(display, gc);
}

Presenter::Presenter(std::unique_ptr<State> state) : state_(std::move(state)) {}
Presenter::Presenter(Presenter&&) noexcept = default;
Presenter& Presenter::operator=(Presenter&&) noexcept = default;
Presenter::~Presenter() = default;

Presenter Presenter::for_window(WindowId window) {
  return for_x_window(native::display_of(window), native::client_xid(window));
}

Presenter Presenter::for_x_window(_XDisplay* display, unsigned long xid) {
  auto st = std::make_unique<State>();
  if (!display) return Presenter(std::move(st));
  Connection* c = connection_for(display);
  XWindowAttributes attributes;
  {
    native::ErrorTrap trap(display);
    Status ok = XGetWindowAttributes(display, xid, &attributes);
    if (trap.error_code() != 0 || !ok || attributes.visual->c_class != TrueColor) return Presenter(std::move(st));
  }
  st->display = display;
  st->window = xid;
  st->format = format_of(display, attributes);
  XGCValues values{};
  values.graphics_exposures = False;
  st->gc = XCreateGC(display, xid, GCGraphicsExposures, &values);
  if (c->rgb24)
    if (XRenderPictFormat* format = XRenderFindVisualFormat(display, attributes.visual))
      st->window_picture = XRenderCreatePicture(display, xid, format, 0, nullptr);
  std::lock_guard lock(registry_lock);
  st->connection = c;
  c->presenters.push_back(st.get());
  return Presenter(std::move(st));
}

bool Presenter::valid() const { return state_ && state_->connection; }

bool Presenter::uses_shared_memory() const { return valid() && state_->connection->shm && state_->format.exact; }

bool Presenter::uses_render() const { return valid() && state_->window_picture; }

bool Presenter::present(const Surface& surface, const Rect& source, Point dest) {
  if (!valid()) return false;
  Rect r{std::max(source.left, 0), std::max(source.top, 0), std::min(source.right, surface.width),
         std::min(source.bottom, surface.height)};
  if (r.width() <= 0 || r.height() <= 0) return true;
  State& st = *state_;
  native::ErrorTrap trap(st.display);
  if (!queue_copy(st, surface, r, dest.x + r.left - source.left, dest.y + r.top - source.top)) return false;
  return trap.error_code() == 0;
}

bool Presenter::present_scaled(const Surface& surface, const Rect& source, const Rect& dest, StretchMode mode) {
  if (!valid() || !inside(source, surface) || dest.width() <= 0 || dest.height() <= 0) return false;
  if (source.width() == dest.width() && source.height() == dest.height())
    return present(surface, source, {dest.left, dest.top});
  State& st = *state_;
  // The server's bilinear filter reads only four pixels: shrinking by more than half with
  // smoothing is averaged here instead.
  bool averaged = mode == StretchMode::halftone &&
                  (source.width() > 2 * dest.width() || source.height() > 2 * dest.height());
  // The source goes to the server as a pixmap of its own size first.
  bool fits_pixmap = source.width() <= max_pixmap_side && source.height() <= max_pixmap_side;
  native::ErrorTrap trap(st.display);
  if (st.window_picture && !averaged && fits_pixmap) {
    int w = source.width(), h = source.height();
    source_pixmap_for(st, w, h);
    if (surface.bits == 8) {
      Surface* scratch = scratch_of(st, w, h);
      if (!scratch) return false;
      expand_palette(surface, source, *scratch);
      put_words(st, st.source_pixmap, st.pixmap_gc, *scratch, {0, 0, w, h}, 0, 0);
    } else {
      put_words(st, st.source_pixmap, st.pixmap_gc, surface, source, 0, 0);
    }
    // The transform maps destination pixels to source pixels in 16.16 fixed point; the
    // software path below takes its nearest pixels through the same scale.
    XTransform transform{};
    transform.matrix[0][0] = static_cast<XFixed>(fixed_point_scale(w, dest.width()));
    transform.matrix[1][1] = static_cast<XFixed>(fixed_point_scale(h, dest.height()));
    transform.matrix[2][2] = XDoubleToFixed(1);
    XRenderSetPictureTransform(st.display, st.source_picture, &transform);
    XRenderSetPictureFilter(st.display, st.source_picture,
                            mode == StretchMode::halftone ? FilterBilinear : FilterNearest, nullptr, 0);
    XRenderComposite(st.display, PictOpSrc, st.source_picture, 0, st.window_picture, 0, 0, 0, 0, dest.left,
                     dest.top, dest.width(), dest.height());
  } else {
    Surface* scratch = scratch_of(st, dest.width(), dest.height());
    if (!scratch) return false;
    stretch_rect(*scratch, 0, 0, dest.width(), dest.height(), surface, source.left, source.top, source.width(),
                 source.height(), mode, &st.stretch, NearestRule::server_fixed_point);
    if (!queue_copy(st, *scratch, {0, 0, dest.width(), dest.height()}, dest.left, dest.top)) return false;
  }
  return trap.error_code() == 0;
}

}  // namespace platform
