// Presenting surfaces in windows: 1:1 copies (MIT-SHM straight from the surface's own
// segment, XPutImage where shared memory is missing or fails) and scaled copies (XRender,
// software scaling where the server lacks it or the source is beyond a server pixmap's
// size). 8-bit surfaces show their palette colours.
// Every call returns once the server holds the picture, so the surface may be written
// again at once and a read-back right after shows exactly what was presented.
// Threads: a Presenter is made, used and destroyed on the thread that owns its window.
#pragma once
#include <memory>

#include "blit.h"
#include "geometry.h"
#include "surface.h"
#include "window.h"

struct _XDisplay;

namespace platform {

// Draws into one window's client area. Made, used and destroyed on the thread that owns
// the window, and destroyed before the window (the server frees a window's pictures with
// it); keep one per window, as steady presenting then allocates nothing.
// KOVRAL_NO_SHM=1 in the environment forces XPutImage, KOVRAL_NO_RENDER=1 software scaling.
class Presenter {
 public:
  // For the client area of a window created by the calling thread.
  static Presenter for_window(WindowId window);
  // For an X window made outside the window layer (tests, benchmarks): `display` is the
  // connection the calls run on.
  static Presenter for_x_window(_XDisplay* display, unsigned long xid);

  Presenter(Presenter&&) noexcept;
  Presenter& operator=(Presenter&&) noexcept;
  ~Presenter();

  // False when the window cannot be drawn into (no such window, a visual other than
  // TrueColor, or its connection was closed).
  bool valid() const;

  // Copies `source` (cut to the surface) so that its top-left lands on `dest` of the client
  // area. False when the window cannot be drawn into or the server refused the picture.
  bool present(const Surface& surface, const Rect& source, Point dest);
  bool present(const Surface& surface) { return present(surface, {0, 0, surface.width, surface.height}, {}); }

  // Stretches `source` (inside the surface) onto the `dest` rectangle of the client area:
  // nearest pixel for color_on_color, bilinear smoothing for halftone (shrinking by more
  // than half is averaged over each pixel's area instead).
  bool present_scaled(const Surface& surface, const Rect& source, const Rect& dest, StretchMode mode);

  // How this window is served: surfaces straight from shared memory, scaling by the server.
  bool uses_shared_memory() const;
  bool uses_render() const;

  struct State;

 private:
  explicit Presenter(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace platform
