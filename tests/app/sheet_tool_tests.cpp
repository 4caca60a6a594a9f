// kovral-sheet as a user runs it: the sheet it resolves, its statuses and messages, its
// interlacer against the library's on still views, the patterns, and what the eye sees.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "lenti/sheet_file.h"
#include "lenti/sheet_interlace.h"
#include "platform/image_codec.h"
#include "platform/surface.h"

namespace fs = std::filesystem;

namespace {

// Runs the kovral-sheet program as a separate process through the shell and judges it by exit
// status, printed text and the pictures it writes. The fixture gives the tests a scratch folder
// that also serves as the tool's config folder, with helpers that write sheet files and PNGs for
// it and read its results back. Where a picture is expected, the test computes it in its own
// process with the lenti library and compares the words. Outcome holds one run, with status -1
// until a normal exit is seen.
struct Outcome {
  int status = -1;
  std::string out, err;
};

class SheetTool : public ::testing::Test {
 protected:
  // Needed in this process for png() and read_png(); the tool runs in a process of its own. Once
  // for the whole suite is enough.
  static void SetUpTestSuite() { platform::start_image_codecs(); }
  void SetUp() override {
    // The process id keeps test processes running at the same time apart. Tests within one process
    // reuse the name, which works because TearDown removes the folder.
    dir = fs::temp_directory_path() / ("kvr_sheet_tool_" + std::to_string(getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs the tool with its config folder in the test's folder and the environment given.
  Outcome run(const std::string& args, const std::string& environment = "") {
    const std::string out = (dir / "out.txt").string(), err = (dir / "err.txt").string();
    // KOVRAL_SHEET is first removed, so a value in the caller's shell cannot change the result,
    // and the test's own assignment comes after it and can set it again. The arguments are not
    // quoted: the shell splits them at spaces, so paths passed in them must contain none.
    const std::string command = "env -u KOVRAL_SHEET XDG_CONFIG_HOME='" + (dir / "config").string() + "' " +
                                environment + " " KOVRAL_SHEET_TOOL " " + args + " >'" + out + "' 2>'" + err + "'";
    const int raw = std::system(command.c_str());
    Outcome o;
    // std::system returns a wait status and not the exit code, so the code has to be unpacked from
    // it.
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    o.out = text_of(out);
    o.err = text_of(err);
    return o;
  }
  static std::string text_of(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::string file(const std::string& name, const std::string& text) {
    const std::string path = (dir / name).string();
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // tool runs. The folder must exist already, since opening a stream creates none.
    std::ofstream(path) << text;
    return path;
  }
  std::string png(const std::string& name, const lenti::Picture& p) {
    platform::Surface* s = platform::create_surface(p.width, p.height, 32);
    // Copied row by row through row32, so nothing is assumed about how the surface spaces its
    // rows.
    for (int y = 0; y < p.height; ++y) std::copy_n(p.row(y), p.width, s->row32(y));
    const std::string path = (dir / name).string();
    EXPECT_TRUE(platform::encode_image_file(*s, p.width, p.height, *platform::find_image_encoder("image/png"), 100, path));
    platform::destroy_surface(s);
    return path;
  }
  static lenti::Picture read_png(const std::string& path) {
    const auto image = platform::decode_image_file(path);
    // An unreadable file gives an empty picture, which then fails the caller's check of words or
    // width.
    if (!image) return {};
    lenti::Picture p(image->width, image->height);
    // The decoder's top byte is dropped so that the words compare equal to those of a library
    // picture.
    for (size_t i = 0; i < p.words.size(); ++i) p.words[i] = image->argb[i] & 0xFFFFFF;
    return p;
  }
  fs::path dir;
};

const char* kSmallCoverage = "rule = coverage\nslant = 0.35\nphase = 3.1\nwidth = 120\nheight = 90\nviews = 5\n";

}  // namespace

TEST_F(SheetTool, ShowGivesTheSheetChosenByOptionEnvironmentOrSavedDefault) {
  // Must run before default.sheet is written, as it checks the sheet used when nothing is chosen.
  EXPECT_EQ(run("show").out, lenti::SheetText(lenti::StandardSheet()));
  fs::create_directories(dir / "config/kovral/sheets");
  file("config/kovral/sheets/default.sheet", "pitch = 20\n");
  file("config/kovral/sheets/desk.sheet", "pitch = 21\n");
  const std::string other = file("other.sheet", "pitch = 22\n");
  // From here each run adds a stronger choice while the weaker ones stay in place: the environment
  // (21) wins over the saved default (20), and the option (22) over both. "desk" is a name looked
  // up among the saved sheets, while the option gets a path.
  EXPECT_NE(run("show").out.find("pitch = 20\n"), std::string::npos);
  EXPECT_NE(run("show", "KOVRAL_SHEET=desk").out.find("pitch = 21\n"), std::string::npos);
  EXPECT_NE(run("show --sheet " + other, "KOVRAL_SHEET=desk").out.find("pitch = 22\n"), std::string::npos);
}

TEST_F(SheetTool, BadArgumentsGiveTheUsageAndStatus2) {
  // The test creates none of the files named here, so status 2, and not the 1 of an unreadable
  // file, shows that the arguments are judged first.
  for (const char* args : {"", "bend", "show extra", "show --sheet", "see in.png out.png", "see --eye x a b",
                           "see --eye 1 --strip 0 a b", "pattern stripes out.png", "pattern one-view:9 out.png",
                           "interlace a.png b.png out.png"}) {
    const Outcome o = run(args);
    EXPECT_EQ(o.status, 2) << args;
    EXPECT_NE(o.err.find("usage: kovral-sheet"), std::string::npos) << args;
  }
}

TEST_F(SheetTool, UnreadableOrBadFilesAreNamedWithWhyAndStatus1) {
  const std::string bad = file("bad.sheet", "pitch = 17\nviews = 4\n");
  Outcome o = run("show --sheet " + bad);
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, bad + ":2: views must be odd, from 3 to 99\n");
  o = run("show --sheet nowhere");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("nowhere.sheet: no such file"), std::string::npos);
  // The name ends in .png but the content is plain text, so the failure has to come from decoding.
  const std::string text = file("not-a-picture.png", "hello");
  o = run("see --eye 0 " + text + " " + (dir / "o.png").string());
  EXPECT_EQ(o.status, 1);
  EXPECT_EQ(o.err, text + ": cannot be read as a picture\n");
}

// The tool draws with the library's interlacer: the same picture, and from flat views
// the eye's crosstalk line.
TEST_F(SheetTool, InterlaceIsTheLibrarysInterlacerAndSeeMeasuresItsCrosstalk) {
  const std::string sheet_file = file("small.sheet", kSmallCoverage);
  // The library parses the same text that the tool reads from the file, so both work from equal
  // sheets.
  const lenti::Sheet sheet = lenti::ParseSheet(kSmallCoverage).sheet;
  std::string views;
  lenti::Picture strip(64 * 5, 48);
  for (int v = 0; v < 5; ++v) {
    // Red grows with x to 252, green with y to 235 and blue with the view to 200, so no channel
    // overflows and a pixel tells where it came from: x 10, y 20 of view 3 is 0x286496.
    lenti::Picture view(64, 48);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) view.row(y)[x] = static_cast<uint32_t>((x * 4) << 16 | (y * 5) << 8 | v * 50);
    // View v fills columns 64 * v to 64 * v + 63 of the strip, so view 2 starts at column 128. The
    // file names are appended in the same order, which the tool's arguments must follow.
    for (int y = 0; y < 48; ++y) std::copy_n(view.row(y), 64, strip.row(y) + 64 * v);
    views += png("v" + std::to_string(v) + ".png", view) + " ";
  }
  const std::string out = (dir / "i.png").string();
  ASSERT_EQ(run("interlace --sheet " + sheet_file + " " + views + out).status, 0);
  // The library's two steps, stretching the strip for the sheet and then interlacing it, must give
  // the tool's picture word for word.
  const lenti::Picture work = lenti::StretchForSheet(sheet, strip.view());
  lenti::Picture expected(sheet.width, sheet.height);
  lenti::InterlaceForSheet(sheet, work.view(), expected.writable());
  EXPECT_EQ(read_png(out).words, expected.words);
  // Not made from flat views: no crosstalk line.
  Outcome o = run("see --sheet " + sheet_file + " --eye 2 " + out + " " + (dir / "s.png").string());
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.out, "");

  const std::string pattern = (dir / "p.png").string();
  ASSERT_EQ(run("pattern --sheet " + sheet_file + " one-view:2 " + pattern).status, 0);
  o = run("see --sheet " + sheet_file + " --eye 2 " + pattern + " " + (dir / "s.png").string());
  EXPECT_EQ(o.status, 0);
  // Only the start of the line is fixed; the measured ratio after it is left open.
  EXPECT_NE(o.out.find("crosstalk at eye 2 (view 2, strip 1 sub-pixels): leakage/intended "), std::string::npos)
      << o.out;
  // Seen from view 2 the lit view is white away from the edges; from view 0 it is dark.
  const lenti::Picture seen = read_png((dir / "s.png").string());
  ASSERT_EQ(seen.width, sheet.width);
  // Row 45, column 60 is the middle of the 120 x 90 sheet, far from the edges. The bounds of 200
  // and 30 leave room for light leaking between neighbouring views.
  EXPECT_GE(lenti::ChannelOf(seen.row(45)[60], 1), 200);
  ASSERT_EQ(run("see --sheet " + sheet_file + " --eye 0 " + pattern + " " + (dir / "s0.png").string()).status, 0);
  EXPECT_LE(lenti::ChannelOf(read_png((dir / "s0.png").string()).row(45)[60], 1), 30);
}
