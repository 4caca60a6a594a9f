// Presenting surfaces in X windows, read back from the server: 1:1 copies, the nearest
// rule of scaled copies, smoothing, 8-bit palettes, a window of another depth, failures,
// and platform windows served from the thread that owns them. CTest runs the program three times: as it is, with KOVRAL_NO_SHM=1 and with
// KOVRAL_NO_RENDER=1, so the fallbacks pass the same checks.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "platform/blit.h"
#include "platform/message.h"
#include "platform/present.h"
#include "platform/window.h"
#include "platform/surface.h"
#include "platform/x11/x11_native.h"
#include "x_driver.h"
#include "x_server.h"

using namespace platform;

// Counts the program's allocations, for the check that steady presenting makes none.
static std::atomic<long> allocations{0};
// Replaces the global operator for the whole program, so C++ allocations on any thread are
// counted, hence the atomic. Plain malloc calls, such as those inside Xlib, are not. A size of 0
// asks for one byte, because new must not return null and malloc(0) may.
void* operator new(size_t size) {
  ++allocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
// Memory from each form of new comes from malloc, so free is the right match for each form of
// delete.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
// The array and nothrow forms too: a sanitizer's own would pair its allocations with our
// free.
void* operator new[](size_t size) { return operator new(size); }
// Reports failure by returning null, as the nothrow form must, but counts the attempt just the
// same.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  ++allocations;
  return std::malloc(size ? size : 1);
}
// Forwards to the single-object form, which does the counting, so an array counts once.
void* operator new[](size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

struct SurfaceDeleter {
  void operator()(Surface* s) const { destroy_surface(s); }
};
using SurfacePtr = std::unique_ptr<Surface, SurfaceDeleter>;

// A variable counts as set when it is neither empty nor exactly "0": KOVRAL_NO_SHM=1 gives true,
// while KOVRAL_NO_SHM=0 or no variable gives false.
bool environment_says(const char* name) {
  const char* value = std::getenv(name);
  return value && *value && std::strcmp(value, "0") != 0;
}

// Random colours, with a random top byte the screen must ignore.
SurfacePtr random_surface(int w, int h, int bits, unsigned seed) {
  // The same size, depth and seed give the same picture each time. Tests rely on this to build a
  // second copy for comparison after the first has been overwritten or handed to another thread.
  SurfacePtr s(create_surface(w, h, bits));
  std::mt19937 random(seed);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (bits == 32)
        s->row32(y)[x] = static_cast<uint32_t>(random());
      else
        s->row8(y)[x] = static_cast<uint8_t>(random());
    }
  if (bits == 8)
    for (uint32_t& entry : s->palette) entry = static_cast<uint32_t>(random());
  return s;
}

// What the screen should show for a surface pixel: 8-bit pixels go through the palette, and the
// top byte is dropped, so 0xAB123456 becomes 0x123456.
uint32_t colour_of(const Surface& s, int x, int y) {
  return (s.bits == 32 ? s.row32(y)[x] : s.palette[s.row8(y)[x]]) & 0xFFFFFF;
}

// Nearest source pixel of destination pixel i: the one under its centre, the lower one on
// a border.
int nearest_source(int i, int source_size, int dest_size) {
  // Halving 120 to 60, pixel 0 has its centre at 120 / 120 = 1 with no remainder, exactly on a
  // border, so the result is 0. Doubling 100 to 200, pixel 2 gives 500 / 400, which is 1. The
  // result is never negative, since a zero remainder means k is at least 1.
  long long centre_twice = (2LL * i + 1) * source_size;  // centre in 1/(2 * dest_size) steps
  long long k = centre_twice / (2LL * dest_size);
  return static_cast<int>(centre_twice % (2LL * dest_size) == 0 ? k - 1 : k);
}

class PresentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    display_ = native::open_connection();
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    // A test that destroys a window itself must also take it out of this list, or it would be
    // destroyed twice.
    for (Window w : windows_) XDestroyWindow(display_, w);
    native::close_connection(display_);
  }

  // A mapped window of that client size at (10, 10), black until something is drawn.
  Window open_window(int w, int h, Visual* visual = nullptr, int depth = CopyFromParent) {
    Window root = DefaultRootWindow(display_);
    XSetWindowAttributes a{};
    a.background_pixel = 0;
    a.border_pixel = 0;
    // Keeps a window manager from moving, resizing or framing the window, so its size is exactly
    // the one asked for.
    a.override_redirect = True;
    a.event_mask = ExposureMask;
    unsigned long mask = CWBackPixel | CWBorderPixel | CWOverrideRedirect | CWEventMask;
    // A window whose visual differs from its parent's cannot inherit the parent's colormap;
    // without one of its own the server refuses it with BadMatch. The border pixel set above is
    // needed for the same reason when the depth differs.
    if (visual) {
      a.colormap = XCreateColormap(display_, root, visual, AllocNone);
      mask |= CWColormap;
    }
    Window w_id = XCreateWindow(display_, root, 10, 10, w, h, 0, depth, InputOutput,
                                visual ? visual : CopyFromParent, mask, &a);
    XMapWindow(display_, w_id);
    XEvent event;
    // Blocks until the server reports the window exposed. Anything drawn before it is viewable
    // would be lost.
    XWindowEvent(display_, w_id, ExposureMask, &event);
    // Tests reach the newest window through windows_.back(), so the order of this list matters.
    windows_.push_back(w_id);
    return w_id;
  }

  // Compares the window's pixels with expected(x, y) (0x00RRGGBB) channel by channel.
  void expect_window(Window w, const std::function<uint32_t(int, int)>& expected, int tolerance = 0) {
    kvt::Picture p = driver_.grab(w);
    // An empty picture would otherwise pass, with no pixel compared.
    ASSERT_GT(p.width, 0);
    int wrong = 0;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) {
        uint32_t want = expected(x, y), got = p.at(x, y);
        for (int shift : {0, 8, 16}) {
          int d = static_cast<int>((want >> shift) & 0xFF) - static_cast<int>((got >> shift) & 0xFF);
          // With a tolerance of 3, a channel of 0x43 passes for 0x40 and 0x44 does not. The first
          // bad channel ends the look at that pixel, so a pixel counts once; only five are
          // printed, but each wrong one is counted.
          if (d > tolerance || d < -tolerance) {
            if (++wrong <= 5)
              ADD_FAILURE() << "pixel " << x << "," << y << ": want " << std::hex << want << " got " << got;
            break;
          }
        }
      }
    EXPECT_EQ(wrong, 0) << "pixels differing";
  }

  Display* display_ = nullptr;
  std::vector<Window> windows_;
  kvt::XDriver driver_;
};

TEST_F(PresentTest, ServesEachWindowTheWayTheEnvironmentAllows) {
  Presenter presenter = Presenter::for_x_window(display_, open_window(8, 8));
  ASSERT_TRUE(presenter.valid());
  // Each path must be in use unless its variable turns it off, so a silent fallback fails here
  // even though the picture would be right.
  EXPECT_EQ(presenter.uses_shared_memory(), !environment_says("KOVRAL_NO_SHM"));
  EXPECT_EQ(presenter.uses_render(), !environment_says("KOVRAL_NO_RENDER"));
}

TEST_F(PresentTest, OneToOneReadsBackIdentical) {
  struct Case {
    int width, height, bits;
  } cases[] = {{800, 480, 32}, {37, 23, 32}, {800, 480, 8}, {37, 23, 8}};
  // The 37 pixel width matters for 8-bit surfaces: such a row is not a whole number of 32-bit
  // words, so any padding at its end has to be skipped correctly.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << "x" << c.bits);
    SurfacePtr s = random_surface(c.width, c.height, c.bits, 7);
    Presenter presenter = Presenter::for_x_window(display_, open_window(c.width, c.height));
    ASSERT_TRUE(presenter.present(*s));
    expect_window(windows_.back(), [&](int x, int y) { return colour_of(*s, x, y); });
  }
}

TEST_F(PresentTest, SourceRectangleIsCutToTheSurfaceAndLandsAtItsPlace) {
  SurfacePtr s = random_surface(40, 30, 32, 11);
  Presenter presenter = Presenter::for_x_window(display_, open_window(64, 48));
  const Rect source{-5, 4, 20, 40};  // cut to x 0..19, y 4..29
  const Point dest{10, 7};           // so source (0, 4) lands at (15, 7)
  ASSERT_TRUE(presenter.present(*s, source, dest));
  expect_window(windows_.back(), [&](int x, int y) {
    // Undoes the move from source to window. Window pixel (15, 7) gives (0, 4), the first one
    // shown, and (34, 32) gives (19, 29), the last. Pixel (10, 7) gives x -5, which lies outside
    // the surface and must stay black.
    int sx = x - dest.x + source.left, sy = y - dest.y + source.top;
    return sx >= 0 && sx < 20 && sy >= 4 && sy < 30 ? colour_of(*s, sx, sy) : 0u;
  });
}

TEST_F(PresentTest, WritingRightAfterPresentingLeavesTheShownPictureAlone) {
  Presenter presenter = Presenter::for_x_window(display_, open_window(800, 480));
  // The second seed makes a different picture, so what the first round left in the window cannot
  // pass for the second.
  for (unsigned seed : {3u, 4u}) {
    SurfacePtr s = random_surface(800, 480, 32, seed);
    SurfacePtr shown = random_surface(800, 480, 32, seed);
    ASSERT_TRUE(presenter.present(*s));
    // If the server could still be reading the surface's memory after present returned, these
    // zeros would appear in the window.
    std::memset(s->pixels, 0, s->byte_size());  // the next frame, written at once
    expect_window(windows_.back(), [&](int x, int y) { return colour_of(*shown, x, y); });
  }
}

TEST_F(PresentTest, NearestScalingFollowsTheCentreRule) {
  // Sizes whose ratios the server's 16.16 transform holds exactly.
  struct Case {
    int source_w, source_h, dest_w, dest_h, bits;
  } cases[] = {
      {100, 60, 200, 120, 32},  // 2x
      {120, 80, 60, 40, 32},    // halved: every centre on a border
      {300, 150, 400, 200, 32}, // 4/3
      {250, 100, 400, 160, 32}, // 1.6
      {160, 90, 200, 45, 32},   // 1.25 across, halved down
      {100, 60, 160, 120, 8},   // 8-bit through the palette
      {33000, 4, 330, 4, 32},   // wider than the server's pixmaps may be
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source_w << "x" << c.source_h << " -> " << c.dest_w << "x" << c.dest_h
                                    << ", " << c.bits << "-bit");
    // The surface is larger than the part shown, with random pixels on all sides, so a read
    // outside the source rectangle brings in wrong colours.
    SurfacePtr s = random_surface(c.source_w + 10, c.source_h + 6, c.bits, 5);
    const Rect source{4, 3, 4 + c.source_w, 3 + c.source_h};
    const Rect dest{5, 2, 5 + c.dest_w, 2 + c.dest_h};
    // Leaves a margin of 5 pixels left and right and 2 above and below, which must stay black;
    // drawing outside the destination is caught there.
    Presenter presenter = Presenter::for_x_window(display_, open_window(c.dest_w + 10, c.dest_h + 4));
    ASSERT_TRUE(presenter.present_scaled(*s, source, dest, StretchMode::color_on_color));
    expect_window(windows_.back(), [&](int x, int y) {
      if (!dest.contains(x, y)) return 0u;
      // In the 33000 to 330 case, pixel 0 has its centre at 33000 / 660 = 50 exactly, so source
      // column 49 is expected, counted from the left of the source rectangle.
      return colour_of(*s, source.left + nearest_source(x - dest.left, c.source_w, c.dest_w),
                       source.top + nearest_source(y - dest.top, c.source_h, c.dest_h));
    });
  }
}

// The nearest source pixel as the server's 16.16 transform finds it: the centre of
// destination pixel i through the scale floor(65536 * source / dest), one unit less, held
// to the source.
int server_nearest_source(int i, int source_size, int dest_size) {
  // For 3 pixels shown as 2 the scale is 98304. Pixel 0 sits at 49151, which is source 0, and
  // pixel 1 at 147455, which is source 2. The one unit less puts a centre on a border into the
  // lower pixel: 2 shown as 1 gives 65535, still source 0.
  const long long scale = 65536LL * source_size / dest_size;
  const long long position = (scale + 1) / 2 - 1 + i * scale;
  return static_cast<int>(std::clamp(position >> 16, 0LL, source_size - 1LL));
}

TEST_F(PresentTest, NearestScalingOfAnySizeShowsWhatTheServerTransformPicks) {
  // Run as it is and with KOVRAL_NO_RENDER=1: both paths must show this same picture.
  std::mt19937 random(84);
  // The fixed seed gives the same sizes on each run, so both paths are tested on the same cases.
  for (int k = 0; k < 40; ++k) {
    const int source_w = 1 + static_cast<int>(random() % 700), source_h = 1 + static_cast<int>(random() % 500);
    const int zoom = 10 + static_cast<int>(random() % 300);
    // The zoom is a percentage from 10 to 309. A width of 5 at 10 percent would round down to 0,
    // so at least one pixel is kept.
    const int dest_w = std::max(1, source_w * zoom / 100), dest_h = std::max(1, source_h * zoom / 100);
    if (dest_w > 1200 || dest_h > 900) continue;
    SCOPED_TRACE(testing::Message() << source_w << "x" << source_h << " -> " << dest_w << "x" << dest_h);
    SurfacePtr s = random_surface(source_w, source_h, 32, static_cast<unsigned>(k));
    Presenter presenter = Presenter::for_x_window(display_, open_window(dest_w, dest_h));
    ASSERT_TRUE(presenter.present_scaled(*s, {0, 0, source_w, source_h}, {0, 0, dest_w, dest_h},
                                         StretchMode::color_on_color));
    expect_window(windows_.back(), [&](int x, int y) {
      return colour_of(*s, server_nearest_source(x, source_w, dest_w), server_nearest_source(y, source_h, dest_h));
    });
    // Frees each window inside the loop so that they do not pile up, and takes it off the list so
    // that TearDown leaves it alone.
    XDestroyWindow(display_, windows_.back());
    windows_.pop_back();
  }
}

TEST_F(PresentTest, SmoothingBlendsEdgesLikeTheSoftwareStretch) {
  struct Case {
    const char* what;
    int source_w, source_h, dest_w, dest_h;
  } cases[] = {{"enlarged 3x", 40, 20, 120, 60}, {"enlarged 1.6x", 50, 25, 80, 40}, {"shrunk to 3/4", 80, 40, 60, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SurfacePtr s(create_surface(c.source_w, c.source_h, 32));
    // Draws one upright edge: in a width of 40, columns 21 to 39 are white. The others are not
    // written, so the test relies on a new surface being black.
    for (int y = 0; y < c.source_h; ++y)
      for (int x = c.source_w / 2 + 1; x < c.source_w; ++x) s->row32(y)[x] = 0xFFFFFF;
    SurfacePtr soft(create_surface(c.dest_w, c.dest_h, 32));
    // The software stretch gives the picture that the window is compared with below.
    stretch_rect(*soft, 0, 0, c.dest_w, c.dest_h, *s, 0, 0, c.source_w, c.source_h, StretchMode::halftone);
    Presenter presenter = Presenter::for_x_window(display_, open_window(c.dest_w, c.dest_h));
    ASSERT_TRUE(presenter.present_scaled(*s, {0, 0, c.source_w, c.source_h}, {0, 0, c.dest_w, c.dest_h},
                                         StretchMode::halftone));
    kvt::Picture p = driver_.grab(windows_.back());
    int between = 0;
    // Walks the middle row from black to white. All colours are grey, so the low channel is
    // enough. No value may fall below the one before it, and at least one must lie strictly
    // between the two ends.
    for (int x = 0; x < c.dest_w; ++x) {
      uint32_t v = p.at(x, c.dest_h / 2) & 0xFF;
      if (v > 8 && v < 247) ++between;
      if (x > 0) {
        EXPECT_GE(v, p.at(x - 1, c.dest_h / 2) & 0xFF) << x;
      }
    }
    EXPECT_GE(between, 1) << "no blended pixels at the edge";
    // Allows a difference of 3 per channel, since the server's filter may round differently from
    // the software stretch.
    expect_window(windows_.back(), [&](int x, int y) { return soft->row32(y)[x]; }, 3);
  }
}

TEST_F(PresentTest, SmoothingAveragesWhenShrinkingMuch) {
  // One white column in four, shrunk to a quarter: each pixel is the average, 255 / 4
  // (a filter reading only the nearest centres would see black).
  SurfacePtr stripes(create_surface(120, 40, 32));
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 120; x += 4) stripes->row32(y)[x] = 0xFFFFFF;
  Presenter presenter = Presenter::for_x_window(display_, open_window(30, 10));
  ASSERT_TRUE(presenter.present_scaled(*stripes, {0, 0, 120, 40}, {0, 0, 30, 10}, StretchMode::halftone));
  // 255 / 4 is 63.75, which rounds to 64 or 0x40; the tolerance of 1 also admits 63.
  expect_window(windows_.back(), [](int, int) { return 0x404040u; }, 1);
}

TEST_F(PresentTest, WindowOfAnotherDepthGetsConvertedPixels) {
  XVisualInfo info;
  if (!XMatchVisualInfo(display_, DefaultScreen(display_), 32, TrueColor, &info))
    GTEST_SKIP() << "no 32-bit TrueColor visual";
  // The visual has to be passed together with its depth, as open_window needs it to make a
  // matching colormap.
  Window w = open_window(50, 40, info.visual, 32);
  SurfacePtr s = random_surface(50, 40, 32, 9);
  Presenter presenter = Presenter::for_x_window(display_, w);
  ASSERT_TRUE(presenter.valid());
  // For a window of this other depth the presenter must report no shared memory, whatever the
  // environment says; the pixels have to be converted on the way.
  EXPECT_FALSE(presenter.uses_shared_memory());
  ASSERT_TRUE(presenter.present(*s));
  expect_window(w, [&](int x, int y) { return colour_of(*s, x, y); });
  ASSERT_TRUE(presenter.present_scaled(*s, {0, 0, 25, 20}, {0, 0, 50, 40}, StretchMode::color_on_color));
  // Doubling shows each source pixel as a 2 by 2 block, so halving the window position finds it.
  expect_window(w, [&](int x, int y) { return colour_of(*s, x / 2, y / 2); });
}

// Window backgrounds and converted pixels on visuals whose channels are not 8 bits wide:
// 255 must fill a channel, 0 leave it empty, narrower channels keep the top bits.
TEST(PresentChannels, AnEightBitChannelFillsMasksOfEveryWidth) {
  struct Case {
    uint32_t value, mask, expected;
  };
  // Putting 0x84 in the six bits of 0x07E0 keeps its top bits 100001, or 0x21, which moved up by 5
  // is 0x0420. In a ten-bit channel 0x80 becomes 0x202: the low bits are filled by repeating the
  // high ones, which is how 0xFF fills the whole channel. An empty mask gives 0.
  const Case cases[] = {
      {0xFF, 0xFF0000, 0xFF0000},    {0x80, 0x00FF00, 0x008000},  {0xFF, 0x3FF00000, 0x3FF00000},
      {0x00, 0x3FF00000, 0},         {0x80, 0x000FFC00, 0x00080800}, {0xFF, 0xF800, 0xF800},
      {0x84, 0x07E0, 0x0420},        {0x12, 0, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(native::channel_in_mask(c.value, c.mask), c.expected)
        << std::hex << "value " << c.value << " mask " << c.mask;
}

TEST_F(PresentTest, SteadyPresentingAllocatesNothing) {
  SurfacePtr words = random_surface(200, 100, 32, 2), indices = random_surface(200, 100, 8, 2);
  Presenter presenter = Presenter::for_x_window(display_, open_window(400, 200));
  const Rect whole{0, 0, 200, 100};
  const std::function<bool()> presents[] = {
      [&] { return presenter.present(*words); },
      [&] { return presenter.present(*indices); },
      [&] { return presenter.present_scaled(*words, whole, {0, 0, 400, 200}, StretchMode::color_on_color); },
      [&] { return presenter.present_scaled(*indices, whole, {0, 0, 300, 150}, StretchMode::halftone); },
      [&] { return presenter.present_scaled(*words, whole, {0, 0, 50, 25}, StretchMode::halftone); },
  };
  // Two rounds before counting let the presenter make whatever it keeps for these shapes; only
  // what comes after them has to be free of allocations.
  for (int round = 0; round < 2; ++round)
    for (const auto& present : presents) ASSERT_TRUE(present());
  long before = allocations;
  bool all_shown = true;
  for (int round = 0; round < 5; ++round)
    for (const auto& present : presents) all_shown = present() && all_shown;
  // Taken before the checks below, for the same reason.
  long made = allocations - before;
  EXPECT_TRUE(all_shown);
  EXPECT_EQ(made, 0);
}

TEST_F(PresentTest, GoneWindowsReportFailureAndTheProgramGoesOn) {
  SurfacePtr s = random_surface(20, 20, 32, 1);
  // An id that names no window must give an invalid presenter; by default Xlib ends the program on
  // such an error.
  EXPECT_FALSE(Presenter::for_x_window(display_, 0x7fffff).valid());
  Window w = open_window(20, 20);
  Presenter presenter = Presenter::for_x_window(display_, w);
  ASSERT_TRUE(presenter.present(*s));
  XDestroyWindow(display_, w);
  // The test has destroyed the window itself, so TearDown must not do it again.
  windows_.clear();
  // Waits until the server has carried out the destruction, so the calls below really meet a
  // missing window.
  XSync(display_, False);
  EXPECT_FALSE(presenter.present(*s));
  EXPECT_FALSE(presenter.present_scaled(*s, {0, 0, 20, 20}, {0, 0, 40, 40}, StretchMode::halftone));
  // The connection has to stay usable after the failures, for other windows.
  Presenter next = Presenter::for_x_window(display_, open_window(20, 20));
  EXPECT_TRUE(next.present(*s));
}

TEST_F(PresentTest, SurfacesOutliveTheConnectionsTheyWereShownOn) {
  SurfacePtr s = random_surface(64, 32, 32, 4);
  Window w = open_window(64, 32);
  {
    Display* other = native::open_connection();
    ASSERT_NE(other, nullptr);
    Presenter elsewhere = Presenter::for_x_window(other, w);
    EXPECT_TRUE(elsewhere.present(*s));
    // Closed while a presenter still refers to it. The presenter must notice and turn invalid, and
    // its destructor then runs with the connection already gone.
    native::close_connection(other);
    EXPECT_FALSE(elsewhere.valid());
  }
  Presenter presenter = Presenter::for_x_window(display_, w);
  for (int round = 0; round < 3; ++round) {  // fresh surfaces each round, the old ones detached
    SurfacePtr next = random_surface(64, 32, 32, 20 + round);
    ASSERT_TRUE(presenter.present(*next));
    expect_window(w, [&](int x, int y) { return colour_of(*next, x, y); });
  }
  // This surface was first shown over the connection closed above, and must still be presentable
  // over another one.
  ASSERT_TRUE(presenter.present(*s));
  expect_window(w, [&](int x, int y) { return colour_of(*s, x, y); });
}

TEST(PresentOverTcp, RefusedSharedMemoryFallsBackToPutImage) {
  // Clients that reach the server over TCP are remote to it: it offers MIT-SHM and then
  // refuses their segments.
  kvt::PrivateXServer remote({.tcp = true});  // DISPLAY names it while it lives
  Display* local = native::open_connection();
  ASSERT_NE(local, nullptr);
  // Naming a host makes Xlib connect over TCP: a display of ":5" becomes "localhost:5".
  Display* d = XOpenDisplay(("localhost" + remote.display()).c_str());
  ASSERT_NE(d, nullptr);
  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.event_mask = ExposureMask;
  Window w = XCreateWindow(d, DefaultRootWindow(d), 0, 0, 64, 40, 0, CopyFromParent, InputOutput,
                           CopyFromParent, CWOverrideRedirect | CWEventMask, &a);
  XMapWindow(d, w);
  XEvent event;
  XWindowEvent(d, w, ExposureMask, &event);
  SurfacePtr s = random_surface(64, 40, 32, 17);
  // Made after the private server, so that it reads back from that server and not from the one the
  // other tests use.
  kvt::XDriver driver;
  {
    Presenter presenter = Presenter::for_x_window(d, w);
    // Before the first present shared memory still looks usable, because the refusal shows only
    // when a segment is attached.
    EXPECT_EQ(presenter.uses_shared_memory(), !environment_says("KOVRAL_NO_SHM"));
    ASSERT_TRUE(presenter.present(*s));
    // The present that met the refusal still had to succeed; from then on the presenter reports
    // that it no longer uses shared memory.
    EXPECT_FALSE(presenter.uses_shared_memory());
    kvt::Picture p = driver.grab(w);
    ASSERT_EQ(p.width, 64);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 64; ++x) ASSERT_EQ(p.at(x, y), colour_of(*s, x, y)) << x << "," << y;
    ASSERT_TRUE(presenter.present_scaled(*s, {0, 0, 32, 20}, {0, 0, 64, 40}, StretchMode::color_on_color));
    p = driver.grab(w);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 64; ++x) ASSERT_EQ(p.at(x, y), colour_of(*s, x / 2, y / 2)) << x << "," << y;
  }
  // The presenter's block has ended by now, so nothing still uses this connection when it closes.
  XCloseDisplay(d);
  native::close_connection(local);
}

// A platform window made on a worker thread: its paint presents the surface, and so does
// a direct call between frames, both on the owner's own connection.
SurfacePtr painted;
// Lets the window procedure reach the presenter that lives on the owner thread's stack. It is set
// and cleared on that thread, and null whenever no presenter exists.
Presenter* painter = nullptr;

intptr_t painting_proc(WindowId window, Message& m) {
  if (m.type == MessageType::paint && painter) painter->present(*painted);
  return default_window_proc(window, m);
}

TEST(PresentInPlatformWindow, WorksFromTheOwnerThread) {
  // Filled before the thread starts. After that only the owner thread touches these pixels until
  // it is joined.
  painted = random_surface(120, 90, 32, 13);
  SurfacePtr second = random_surface(120, 90, 32, 14);
  // The two threads take turns through this value: the owner sets 1 and 3, the test sets 2 and 4.
  std::atomic<int> stage{0};  // 1 painted, 2 present the second frame, 3 shown, 4 finish
  std::thread owner([&] {
    WindowClass c;
    c.name = "test.present";
    c.procedure = painting_proc;
    register_class(c);
    CreateParams p;
    p.class_name = c.name;
    p.title = "present owner thread";
    p.x = 30;
    p.y = 40;
    p.client_width = 120;
    p.client_height = 90;
    WindowId window = create_window(p);
    {
      // Gone before its window, whose pictures the server frees with it.
      Presenter presenter = Presenter::for_window(window);
      EXPECT_TRUE(presenter.valid());
      // Must be set before the window is invalidated, or the first paint would find no presenter
      // and draw nothing.
      painter = &presenter;
      invalidate(window);
      for (;;) {
        Message m;
        while (peek_message(m)) {
          if (m.type == MessageType::paint) stage = std::max(stage.load(), 1);
          dispatch_message(m);
        }
        if (stage == 2) {
          // Copying into the painted surface, and not just presenting the second one, means that a
          // later paint shows the second frame too.
          std::memcpy(painted->pixels, second->pixels, painted->byte_size());
          EXPECT_TRUE(presenter.present(*painted));
          stage = 3;
        }
        // Checked only between messages, so the loop never leaves in the middle of a paint.
        if (stage == 4) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
      // Cleared before the presenter dies, so a paint that arrives while the window is being
      // destroyed does not use it.
      painter = nullptr;
    }
    destroy_window(window);
  });
  kvt::XDriver driver;
  kvt::XWindowId w = driver.wait_for_window("present owner thread");
  ASSERT_TRUE(kvt::wait_until([&] { return stage >= 1; }));
  // Made anew from the seed, because reading the painted surface here could collide with the owner
  // thread's copy into it.
  SurfacePtr first = random_surface(120, 90, 32, 13);
  auto shows = [&](const Surface& s) {
    kvt::Picture p = driver.grab(w);
    // A picture of the wrong size counts as not shown yet, so the wait tries again instead of
    // reading outside it.
    if (p.width != 120 || p.height != 90) return false;
    for (int y = 0; y < 90; ++y)
      for (int x = 0; x < 120; ++x)
        if (p.at(x, y) != colour_of(s, x, y)) return false;
    return true;
  };
  // Stage 1 is set before the paint is dispatched, so the picture may come a little later and has
  // to be awaited.
  EXPECT_TRUE(kvt::wait_until([&] { return shows(*first); }));
  stage = 2;
  ASSERT_TRUE(kvt::wait_until([&] { return stage == 3; }));
  // Checked once with no wait: after present has returned, the second frame is expected to be in
  // the window already.
  EXPECT_TRUE(shows(*second));
  stage = 4;
  owner.join();
  // Released only after the join, when no paint can need it any more.
  painted.reset();
}

}  // namespace
