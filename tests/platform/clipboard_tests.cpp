// The clipboard against other clients of a private server: xclip in both directions
// (text, a 5 MB blob through INCR, targets, pictures), an empty clipboard, an owner that
// never answers, losing ownership, the hand-over to a clipboard manager, owners of our
// own that lie about pictures, never end a transfer or send slowly, and a read while
// another caller's start waits for the server.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "clipboard_owner.h"
#include "little_endian.h"
#include "thread_state.h"
#include "platform/clipboard.h"
#include "platform/clipboard_picture.h"
#include "platform/image_codec.h"
#include "platform/utf8.h"
#include "x_driver.h"

#include <unistd.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Test programs run side by side: each one keeps its files apart.
std::string temp_path(const std::string& name) {
  return testing::TempDir() + "clipboard_" + std::to_string(getpid()) + "_" + name;
}

void write_file(const std::string& path, const Bytes& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

Bytes read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The CLIPBOARD owner as the server sees it.
::Window owner() {
  kvt::XDriver driver;
  return XGetSelectionOwner(driver.display(), XInternAtom(driver.display(), "CLIPBOARD", False));
}

// xclip takes the clipboard with the data under one target and serves it in the
// background until another client takes it over.
void xclip_in(const Bytes& data, const std::string& target) {
  const ::Window before = owner();
  const std::string path = temp_path("in");
  write_file(path, data);
  ASSERT_EQ(std::system(("xclip -selection clipboard -t '" + target + "' -i '" + path + "'").c_str()), 0);
  ASSERT_TRUE(kvt::wait_until([&] { return owner() != before && owner() != 0; }));
  std::remove(path.c_str());
}

// What xclip reads from the clipboard for one target; nullopt when it fails.
std::optional<Bytes> xclip_out(const std::string& target) {
  const std::string path = temp_path("out");
  std::string command = "timeout 10 xclip -selection clipboard -t '" + target + "' -o > '" + path + "' 2>/dev/null";
  std::optional<Bytes> out;
  if (std::system(command.c_str()) == 0) out = read_file(path);
  std::remove(path.c_str());
  return out;
}

// Leaves the clipboard without an owner: takes it with a window and destroys that.
void clear_clipboard() {
  kvt::XDriver driver;
  Display* d = driver.display();
  ::Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False), w, CurrentTime);
  XDestroyWindow(d, w);
  driver.sync();
  ASSERT_TRUE(kvt::wait_until([] { return owner() == 0; }));
}

Bytes random_blob(size_t size, unsigned seed) {
  std::mt19937 generator(seed);
  Bytes blob(size);
  for (auto& b : blob) b = static_cast<uint8_t>(generator());
  return blob;
}

// The program stops its clipboard at exit, before the server goes away.
class StopClipboardAtExit : public testing::Environment {
 public:
  void TearDown() override { platform::clipboard_shutdown(); }
};
const auto* const stop_at_exit = testing::AddGlobalTestEnvironment(new StopClipboardAtExit);

TEST(Clipboard, TextGoesOutUnderEveryTextTarget) {
  struct Case {
    std::string text;
    std::string target;
    Bytes expected;
  };
  const Case cases[] = {
      {"plain ASCII text", "UTF8_STRING", bytes_of("plain ASCII text")},
      {"日本語のテキスト", "UTF8_STRING", bytes_of("日本語のテキスト")},
      {"日本語のテキスト", "TEXT", bytes_of("日本語のテキスト")},
      {"Grüße, 日本", "STRING", {'G', 'r', 0xFC, 0xDF, 'e', ',', ' ', '?', '?'}},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(platform::clipboard_put_text(c.text));
    EXPECT_EQ(xclip_out(c.target), c.expected) << c.text << " as " << c.target;
  }
  std::optional<Bytes> targets = xclip_out("TARGETS");
  ASSERT_TRUE(targets);
  std::string list(targets->begin(), targets->end());
  for (const char* t : {"TARGETS", "TIMESTAMP", "MULTIPLE", "UTF8_STRING", "STRING", "TEXT"})
    EXPECT_NE(list.find(t), std::string::npos) << t << " missing from " << list;
  EXPECT_EQ(platform::clipboard_take_text(), "Grüße, 日本");  // answered by ourselves
}

TEST(Clipboard, TextComesInFromAnotherProgram) {
  for (const std::string text : {"from xclip", "他のプログラムから"}) {
    xclip_in(bytes_of(text), "UTF8_STRING");
    EXPECT_EQ(platform::clipboard_take_text(), text);
    EXPECT_EQ(platform::clipboard_take_text_utf16(), platform::utf8_to_utf16(text));
  }
  // An owner with Latin-1 STRING only: its answer to UTF8_STRING is typed STRING and is
  // not taken for UTF-8.
  xclip_in({'G', 'r', 0xFC, 0xDF, 'e'}, "STRING");
  EXPECT_EQ(platform::clipboard_take_text(), "Grüße");
}

TEST(Clipboard, FiveMegabyteBlobRoundTripsBothWays) {
  const Bytes outgoing = random_blob(5 << 20, 1);
  ASSERT_TRUE(platform::clipboard_put({{"image/bmp", outgoing}}));
  EXPECT_TRUE(xclip_out("image/bmp") == outgoing);
  EXPECT_TRUE(platform::clipboard_take("image/bmp") == outgoing);

  const Bytes incoming = random_blob(5 << 20, 2);
  xclip_in(incoming, "image/png");
  EXPECT_TRUE(platform::clipboard_offers("image/png"));
  EXPECT_FALSE(platform::clipboard_offers("image/bmp"));
  std::optional<Bytes> taken = platform::clipboard_take("image/png");
  ASSERT_TRUE(taken);
  EXPECT_EQ(taken->size(), incoming.size());
  EXPECT_TRUE(*taken == incoming);
  // xclip answers every target with its PNG: that is neither a BMP nor text.
  EXPECT_FALSE(platform::clipboard_take("image/bmp"));
  EXPECT_FALSE(platform::clipboard_take_text());
}

TEST(Clipboard, SeveralFormatsAreOfferedAtOnce) {
  const Bytes bmp = random_blob(1000, 3), png = random_blob(300000, 4);
  ASSERT_TRUE(platform::clipboard_put({{"image/bmp", bmp}, {"image/png", png}}));
  EXPECT_EQ(xclip_out("image/bmp"), bmp);
  EXPECT_EQ(xclip_out("image/png"), png);
  EXPECT_FALSE(xclip_out("UTF8_STRING"));
  EXPECT_TRUE(platform::clipboard_offers("image/png"));
  EXPECT_FALSE(platform::clipboard_offers("UTF8_STRING"));
}

TEST(Clipboard, ReadWithoutOwnerAnswersAtOnceWithNothing) {
  clear_clipboard();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(platform::clipboard_take_text());
  EXPECT_FALSE(platform::clipboard_take("image/bmp"));
  EXPECT_FALSE(platform::clipboard_offers("image/bmp"));
  // Well below the deadline of a read that waits for an owner.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
}

TEST(Clipboard, OwnerThatNeverAnswersIsGivenUpOn) {
  kvt::XDriver driver;
  Display* d = driver.display();
  ::Window silent = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  XSetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False), silent, CurrentTime);
  driver.sync();
  EXPECT_FALSE(platform::clipboard_take_text());
  XDestroyWindow(d, silent);
  driver.sync();
}

// An owner that sends one byte every half second: the read gives up at its deadline,
// long before the owner would be done, and gives nothing.
TEST(Clipboard, ASlowIncrOwnerIsGivenUpOnAtTheReadsDeadline) {
  kvt::ClipboardOwner slow({}, "UTF8_STRING", 1, {.pause = std::chrono::milliseconds(500), .chunks = 40});
  EXPECT_FALSE(platform::clipboard_take_text());
  EXPECT_FALSE(slow.transfer_ended());
}

// The first call starts the clipboard thread, which waits for the server while another
// client holds it grabbed: a read from another thread meanwhile gives up at its deadline
// instead of waiting behind that start.
TEST(Clipboard, AReadWhileTheStartWaitsForTheServerGivesUpAtItsDeadline) {
  kvt::XDriver driver;
  XGrabServer(driver.display());
  driver.sync();
  std::atomic<pid_t> starter_id{0};
  std::thread starter([&] {
    starter_id = kvt::this_thread_id();
    platform::clipboard_put_text("first");
  });
  const bool start_waits = kvt::wait_until([&] { return starter_id != 0 && kvt::thread_sleeps(starter_id); });
  std::atomic<bool> read_over{false};
  std::thread reader([&] {
    EXPECT_FALSE(platform::clipboard_take_text());
    read_over = true;
  });
  const bool over_while_grabbed = kvt::wait_until([&] { return read_over.load(); });
  XUngrabServer(driver.display());
  driver.sync();
  starter.join();
  reader.join();
  EXPECT_TRUE(start_waits);
  EXPECT_TRUE(over_while_grabbed);
  EXPECT_EQ(xclip_out("UTF8_STRING"), bytes_of("first"));
}

TEST(Clipboard, OwnershipIsLostWhenAnotherProgramTakesIt) {
  ASSERT_TRUE(platform::clipboard_put({{"UTF8_STRING", bytes_of("ours")}, {"image/bmp", random_blob(64, 5)}}));
  xclip_in(bytes_of("theirs"), "UTF8_STRING");
  EXPECT_EQ(platform::clipboard_take_text(), "theirs");
  EXPECT_FALSE(platform::clipboard_offers("image/bmp"));
  // Taking it back works as before.
  ASSERT_TRUE(platform::clipboard_put_text("ours again"));
  EXPECT_EQ(xclip_out("UTF8_STRING"), bytes_of("ours again"));
}

// A clipboard manager of our own: owns CLIPBOARD_MANAGER and, when asked to save,
// fetches the listed targets in one MULTIPLE request.
class ClipboardManager {
 public:
  ClipboardManager() {
    d_ = XOpenDisplay(nullptr);
    w_ = XCreateSimpleWindow(d_, DefaultRootWindow(d_), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d_, atom("CLIPBOARD_MANAGER"), w_, CurrentTime);
    XSync(d_, False);
    thread_ = std::thread([this] { serve(); });
  }
  ~ClipboardManager() {
    finish();
    XCloseDisplay(d_);
  }
  // Waits until the manager has saved what it was asked for (or gave up).
  void finish() {
    if (thread_.joinable()) thread_.join();
  }

  std::vector<std::string> requested_targets;
  std::string saved_utf8, saved_string;

 private:
  Atom atom(const char* name) { return XInternAtom(d_, name, False); }

  std::string read_text(Atom property) {
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    XGetWindowProperty(d_, w_, property, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &after, &data);
    std::string text = data ? std::string(reinterpret_cast<char*>(data), count) : std::string();
    if (data) XFree(data);
    return text;
  }

  // The next event of the type, before the shared deadline.
  bool next_event(int type, XEvent& e) {
    const kvt::Deadline deadline;
    while (!deadline.passed()) {
      if (!XPending(d_)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        continue;
      }
      XNextEvent(d_, &e);
      if (e.type == type) return true;
    }
    return false;
  }

  void serve() {
    XEvent e;
    while (next_event(SelectionRequest, e)) {
      if (e.xselectionrequest.target != atom("SAVE_TARGETS")) continue;
      const XSelectionRequestEvent request = e.xselectionrequest;
      // The targets the owner wants saved.
      Atom type;
      int format;
      unsigned long count, after;
      unsigned char* data = nullptr;
      XGetWindowProperty(d_, request.requestor, request.property, 0, 100, False, XA_ATOM, &type, &format, &count,
                         &after, &data);
      for (unsigned long i = 0; data && i < count; ++i) {
        char* name = XGetAtomName(d_, reinterpret_cast<Atom*>(data)[i]);
        requested_targets.emplace_back(name);
        XFree(name);
      }
      if (data) XFree(data);

      Atom pairs[] = {atom("UTF8_STRING"), atom("SAVED_UTF8"), XA_STRING, atom("SAVED_STRING")};
      XChangeProperty(d_, w_, atom("SAVE_LIST"), atom("ATOM_PAIR"), 32, PropModeReplace,
                      reinterpret_cast<unsigned char*>(pairs), 4);
      XConvertSelection(d_, atom("CLIPBOARD"), atom("MULTIPLE"), atom("SAVE_LIST"), w_, CurrentTime);
      if (!next_event(SelectionNotify, e)) return;
      saved_utf8 = read_text(atom("SAVED_UTF8"));
      saved_string = read_text(atom("SAVED_STRING"));

      XEvent reply{};
      reply.xselection.type = SelectionNotify;
      reply.xselection.requestor = request.requestor;
      reply.xselection.selection = request.selection;
      reply.xselection.target = request.target;
      reply.xselection.property = request.property;
      reply.xselection.time = request.time;
      XSendEvent(d_, request.requestor, False, NoEventMask, &reply);
      XSync(d_, False);
      return;
    }
  }

  Display* d_;
  ::Window w_;
  std::thread thread_;
};

int threads_of_this_process() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++count;
  return count;
}

// At exit nothing of the clipboard may still run while the program's statics go.
TEST(Clipboard, ShutdownReturnsOnceTheClipboardThreadHasEnded) {
  platform::clipboard_shutdown();
  const int before = threads_of_this_process();
  for (int round = 0; round < 3; ++round) {
    ASSERT_TRUE(platform::clipboard_put_text("for a moment"));
    EXPECT_EQ(threads_of_this_process(), before + 1);
    platform::clipboard_shutdown();
    EXPECT_EQ(threads_of_this_process(), before) << "round " << round;
  }
}

TEST(Clipboard, ShutdownHandsTheDataToAClipboardManager) {
  ASSERT_TRUE(platform::clipboard_put_text("keep me, 保存"));
  {
    ClipboardManager manager;
    platform::clipboard_shutdown();
    manager.finish();
    std::set<std::string> asked(manager.requested_targets.begin(), manager.requested_targets.end());
    EXPECT_TRUE(asked.count("UTF8_STRING") && asked.count("STRING")) << manager.requested_targets.size();
    EXPECT_EQ(manager.saved_utf8, "keep me, 保存");
    EXPECT_EQ(manager.saved_string, "keep me, ??");
  }
  // The clipboard starts again on the next use.
  ASSERT_TRUE(platform::clipboard_put_text("after shutdown"));
  EXPECT_EQ(xclip_out("UTF8_STRING"), bytes_of("after shutdown"));
}

}  // namespace

// --- pictures ---------------------------------------------------------------------------

namespace {

struct FreeSurface {
  void operator()(platform::Surface* s) const { platform::destroy_surface(s); }
};
using SurfacePtr = std::unique_ptr<platform::Surface, FreeSurface>;

SurfacePtr gradient(int w, int h, int bits) {
  SurfacePtr s(platform::create_surface(w, h, bits));
  for (int i = 0; i < 256; ++i) s->palette[i] = static_cast<uint32_t>(i) << 16 | (255 - i) << 8 | 0x40;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (bits == 32) s->row32(y)[x] = static_cast<uint32_t>(x * 7) << 16 | (y * 5 & 0xff) << 8 | ((x + y) & 0xff);
      else s->row8(y)[x] = static_cast<uint8_t>(x * 3 + y);
    }
  return s;
}

uint32_t colour_at(const platform::Surface& s, int x, int y) {
  return s.bits == 32 ? s.row32(y)[x] & 0xffffff : s.palette[s.row8(y)[x]];
}

class ClipboardPictureOut : public testing::TestWithParam<int> {};

// Other programs read our copy as image/bmp (a file header, then exactly the block) and
// as image/png (the same picture).
TEST_P(ClipboardPictureOut, XclipReadsTheBlockAndThePng) {
  SurfacePtr s = gradient(13, 7, GetParam());
  ASSERT_TRUE(platform::clipboard_put_picture(*s));
  std::optional<Bytes> bmp = xclip_out("image/bmp");
  ASSERT_TRUE(bmp);
  const Bytes block = platform::dib_block(*s);
  ASSERT_EQ(bmp->size(), 14 + block.size());
  EXPECT_EQ((*bmp)[0], 'B');
  EXPECT_EQ((*bmp)[1], 'M');
  EXPECT_TRUE(std::equal(block.begin(), block.end(), bmp->begin() + 14));
  std::optional<Bytes> png = xclip_out("image/png");
  ASSERT_TRUE(png);
  std::optional<platform::DecodedImage> image = platform::decode_image(*png);
  ASSERT_TRUE(image);
  ASSERT_EQ(image->width, 13);
  ASSERT_EQ(image->height, 7);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 13; ++x) EXPECT_EQ(image->argb[y * 13 + x] & 0xffffff, colour_at(*s, x, y)) << x << "," << y;
}

INSTANTIATE_TEST_SUITE_P(Depths, ClipboardPictureOut, testing::Values(32, 8));

TEST(ClipboardPictureIn, PngFromXclipIsTaken) {
  SurfacePtr s = gradient(9, 4, 32);
  std::optional<Bytes> png = platform::encode_image(*s, 9, 4, *platform::find_image_encoder("image/png"), 0);
  ASSERT_TRUE(png);
  xclip_in(*png, "image/png");
  std::optional<platform::ClipboardPicture> picture = platform::clipboard_take_picture();
  ASSERT_TRUE(picture);
  SurfacePtr got(picture->surface);
  EXPECT_EQ(picture->palette_count, 0);
  ASSERT_EQ(got->width, 9);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 9; ++x) EXPECT_EQ(got->row32(y)[x], colour_at(*s, x, y));
}

TEST(ClipboardPictureIn, OwnCopyComesBackWithItsPalette) {
  SurfacePtr s = gradient(6, 3, 8);
  ASSERT_TRUE(platform::clipboard_put_picture(*s));
  std::optional<platform::ClipboardPicture> picture = platform::clipboard_take_picture();
  ASSERT_TRUE(picture);
  SurfacePtr got(picture->surface);
  EXPECT_EQ(picture->palette_count, 256);
  EXPECT_TRUE(std::equal(s->palette, s->palette + 256, picture->palette));
}

// Only what TARGETS lists is asked for: an owner of text only is asked nothing else.
TEST(ClipboardPictureIn, TextOnlyOwnerIsAskedOnlyForItsTargets) {
  kvt::ClipboardOwner text_owner({{"UTF8_STRING", {'h', 'i'}}});
  EXPECT_FALSE(platform::clipboard_take_picture());
  EXPECT_EQ(text_owner.requests(), std::vector<std::string>{"TARGETS"});
}

TEST(ClipboardPictureIn, LyingBmpGivesNothingAndPngIsTriedNext) {
  Bytes lying = {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0};
  lying.resize(14 + 40 + 8, 0xFF);  // width and height of 0xFFFFFFFF
  SurfacePtr s = gradient(3, 3, 32);
  std::optional<Bytes> png = platform::encode_image(*s, 3, 3, *platform::find_image_encoder("image/png"), 0);
  ASSERT_TRUE(png);
  {
    kvt::ClipboardOwner owner_of_lies({{"image/bmp", lying}});
    EXPECT_FALSE(platform::clipboard_take_picture());
  }
  kvt::ClipboardOwner both({{"image/bmp", lying}, {"image/png", *png}});
  std::optional<platform::ClipboardPicture> picture = platform::clipboard_take_picture();
  ASSERT_TRUE(picture);
  SurfacePtr got(picture->surface);
  EXPECT_EQ(got->width, 3);
  EXPECT_EQ(both.requests(), (std::vector<std::string>{"TARGETS", "image/bmp", "image/png"}));
}

// An owner that sends INCR chunks without end is cut off at the transfer limit, however
// late the deadline.
TEST(ClipboardPictureIn, EndlessIncrTransferIsCapped) {
  kvt::ClipboardOwner endless({}, "image/png", 4 << 20);
  EXPECT_FALSE(platform::clipboard_take("image/png", std::chrono::steady_clock::now() + std::chrono::minutes(5)));
  EXPECT_GE(endless.endless_bytes_sent(), platform::clipboard_max_transfer_bytes - (8 << 20));
  EXPECT_LE(endless.endless_bytes_sent(), platform::clipboard_max_transfer_bytes + (8 << 20));
}

// BMP files of other programs, each on the clipboard as image/bmp: rows placed where the
// file header's offset says (past spare bytes after the palette), and the 12-byte header
// of older programs with its 3-byte palette entries.
struct OtherBmp {
  const char* name;
  bool core_header;
  int bits;            // 8 or 24
  uint32_t spare;      // bytes between the palette and the rows
};

uint32_t colour_at(int x, int y) { return static_cast<uint32_t>(0x102030 + x * 0x2F0000 + y * 0x00230B); }

Bytes other_bmp_file(const OtherBmp& c, int width, int height) {
  const uint32_t header = c.core_header ? 12 : 40;
  const int colours = c.bits == 8 ? width * height : 0;
  const uint32_t entry = c.core_header ? 3 : 4;
  const uint32_t row = (static_cast<uint32_t>(width) * c.bits / 8 + 3) / 4 * 4;
  const uint32_t offset = 14 + header + entry * (c.bits == 8 ? 256 : 0) + c.spare;
  Bytes f = {'B', 'M'};
  kvt::put32(f, offset + row * height);
  kvt::put32(f, 0);
  kvt::put32(f, offset);
  kvt::put32(f, header);
  if (c.core_header) {
    kvt::put16(f, width), kvt::put16(f, height), kvt::put16(f, 1), kvt::put16(f, c.bits);
  } else {
    kvt::put32(f, width), kvt::put32(f, height), kvt::put16(f, 1), kvt::put16(f, c.bits);
    for (int i = 0; i < 6; ++i) kvt::put32(f, 0);  // no compression, all 256 entries
  }
  for (int i = 0; c.bits == 8 && i < 256; ++i) {
    const uint32_t colour = i < colours ? colour_at(i % width, i / width) : 0xFFFFFF;
    for (uint32_t b = 0; b < entry; ++b) f.push_back(b < 3 ? static_cast<uint8_t>(colour >> (8 * b)) : 0);
  }
  f.resize(f.size() + c.spare, 0xEE);
  for (int y = height - 1; y >= 0; --y) {
    const size_t start = f.size();
    for (int x = 0; x < width; ++x) {
      if (c.bits == 8) {
        f.push_back(static_cast<uint8_t>(y * width + x));
      } else {
        for (int b = 0; b < 3; ++b) f.push_back(static_cast<uint8_t>(colour_at(x, y) >> (8 * b)));
      }
    }
    f.resize(start + row, 0);
  }
  return f;
}

TEST(ClipboardPictureIn, BmpFilesOfOtherProgramsPasteTheirPixels) {
  constexpr int width = 5, height = 7;
  const OtherBmp cases[] = {
      {"palette, 16 spare bytes", false, 8, 16},
      {"palette, 64 spare bytes", false, 8, 64},
      {"24 bits, 16 spare bytes", false, 24, 16},
      {"12-byte header, palette", true, 8, 0},
      {"12-byte header, palette, 16 spare bytes", true, 8, 16},
      {"12-byte header, 24 bits", true, 24, 0},
  };
  for (const OtherBmp& c : cases) {
    SCOPED_TRACE(c.name);
    kvt::ClipboardOwner owner({{"image/bmp", other_bmp_file(c, width, height)}});
    std::optional<platform::ClipboardPicture> picture = platform::clipboard_take_picture();
    ASSERT_TRUE(picture);
    SurfacePtr got(picture->surface);
    ASSERT_EQ(got->width, width);
    ASSERT_EQ(got->height, height);
    int wrong = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) wrong += got->row32(y)[x] != colour_at(x, y);
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(picture->palette_count, c.bits == 8 ? 256 : 0);
    if (c.bits == 8) {
      EXPECT_EQ(picture->palette[width + 1], colour_at(1, 1));
    }
  }
}

// A file header whose offset leaves no room for the rows, or points past the end, gives
// no picture.
TEST(ClipboardPictureIn, BmpOffsetsBeyondTheRowsGiveNothing) {
  for (const uint32_t from_end : {10u, 0u}) {
    Bytes file = other_bmp_file({"", false, 24, 0}, 5, 7);
    const uint32_t offset = static_cast<uint32_t>(file.size()) - from_end + (from_end == 0 ? 100 : 0);
    for (int b = 0; b < 4; ++b) file[10 + b] = static_cast<uint8_t>(offset >> (8 * b));
    kvt::ClipboardOwner owner({{"image/bmp", file}});
    EXPECT_FALSE(platform::clipboard_take_picture()) << offset;
  }
}

// All the reads of one paste share one deadline: once a slow image/bmp has used it up,
// the paste asks for nothing more.
TEST(ClipboardPictureIn, ASlowOwnerHoldsUpAPasteOnlyOnce) {
  kvt::ClipboardOwner slow({{"image/png", Bytes(16, 1)}}, "image/bmp", 1,
                           {.pause = std::chrono::milliseconds(500), .chunks = 40});
  EXPECT_FALSE(platform::clipboard_take_picture());
  EXPECT_EQ(slow.requests(), (std::vector<std::string>{"TARGETS", "image/bmp"}));
}

}  // namespace
