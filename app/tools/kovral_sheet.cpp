// kovral-sheet: the program's interlacer, its calibration patterns and the simulated
// sheet on still pictures, from the command line. Relies on lenti/ for the sheet and
// the stages and on the platform's image codecs for the files.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "lenti/sheet_file.h"
#include "lenti/sheet_interlace.h"
#include "lenti/sheet_patterns.h"
#include "platform/image_codec.h"
#include "platform/surface.h"

namespace {

using lenti::Picture;
using lenti::Sheet;

constexpr const char* kUsage =
    "usage: kovral-sheet interlace [--sheet NAME|FILE] VIEW0.png ... OUT.png\n"
    "       kovral-sheet see [--sheet NAME|FILE] --eye E [--strip W] IN.png OUT.png\n"
    "       kovral-sheet pattern [--sheet NAME|FILE] one-view[:K]|numbered OUT.png\n"
    "       kovral-sheet show [--sheet NAME|FILE]\n";

// The calibration patterns' views: the camera picture's size.
constexpr int kPatternViewWidth = 320, kPatternViewHeight = 240;

// What a command returns when it cannot finish; an empty optional means success. The status
// becomes the process's exit code: 2 for a wrong command line, 1 for a sheet or picture that
// fails.
struct Failure {
  int status;
  std::string text;
};

// Adds the line end only where it is missing, since the usage text already closes with one.
int Fail(const Failure& f) {
  std::fputs(f.text.c_str(), stderr);
  if (!f.text.ends_with('\n')) std::fputc('\n', stderr);
  return f.status;
}
Failure Usage(const std::string& why) { return {2, "kovral-sheet: " + why + "\n" + kUsage}; }

// Accepts the text only if strtod uses all of it: "3x" leaves a rest, "1e999" sets errno, and
// "inf" or "nan" parse but are not finite. Empty text needs its own test, because there the end
// pointer also stands on the terminator. The output is overwritten even when the result is false.
bool ReadNumber(const std::string& text, double& out) {
  errno = 0;
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && errno == 0 && std::isfinite(out);
}

std::optional<Failure> ReadPicture(const std::string& path, Picture& picture) {
  const std::optional<platform::DecodedImage> image = platform::decode_image_file(path);
  if (!image) return Failure{1, path + ": cannot be read as a picture"};
  picture = Picture(image->width, image->height);
  // Drops the alpha byte, so 0xFF102030 becomes 0x102030.
  for (size_t i = 0; i < picture.words.size(); ++i) picture.words[i] = image->argb[i] & 0xFFFFFF;
  return std::nullopt;
}

std::optional<Failure> WritePicture(const std::string& path, const Picture& picture) {
  platform::Surface* surface = platform::create_surface(picture.width, picture.height, 32);
  if (!surface) return Failure{1, path + ": no memory for the picture"};
  for (int y = 0; y < picture.height; ++y) std::copy_n(picture.row(y), picture.width, surface->row32(y));
  const bool written = platform::encode_image_file(*surface, picture.width, picture.height,
                                                   *platform::find_image_encoder("image/png"), 100, path);
  // Destroyed before the result is looked at, so a failed write frees the surface too.
  platform::destroy_surface(surface);
  if (!written) return Failure{1, path + ": cannot be written"};
  return std::nullopt;
}

// The strip holds the views side by side, all of one width. It is first stretched for the sheet,
// and the display picture, of the sheet's own size, is then woven from that stretched copy.
Picture Interlaced(const Sheet& sheet, const Picture& strip) {
  const Picture work = lenti::StretchForSheet(sheet, strip.view());
  Picture display(sheet.width, sheet.height);
  lenti::InterlaceForSheet(sheet, work.view(), display.writable());
  return display;
}

// Takes the sheet by value because the number of view files replaces its view count: six names
// mean five views and one output.
std::optional<Failure> RunInterlace(Sheet sheet, const std::vector<std::string>& files) {
  if (files.size() < 2) return Usage("interlace needs views and an output file");
  const int views = static_cast<int>(files.size()) - 1;
  sheet.views = views;
  if (views < 3 || views % 2 == 0) return Usage("interlace needs an odd number of views, at least 3");
  std::vector<Picture> pictures(views);
  for (int v = 0; v < views; ++v) {
    if (auto f = ReadPicture(files[v], pictures[v])) return f;
    // The strip gives every view the same width and height, so each picture must match the first.
    if (pictures[v].width != pictures[0].width || pictures[v].height != pictures[0].height)
      return Failure{1, files[v] + ": not the size of " + files[0]};
  }
  Picture strip(pictures[0].width * views, pictures[0].height);
  // View v starts at column v times the view width: with views 320 wide, view 2 fills columns 640
  // to 959.
  for (int v = 0; v < views; ++v)
    for (int y = 0; y < strip.height; ++y)
      std::copy_n(pictures[v].row(y), pictures[v].width, strip.row(y) + v * pictures[v].width);
  return WritePicture(files.back(), Interlaced(sheet, strip));
}

std::optional<Failure> RunPattern(const Sheet& sheet, const std::vector<std::string>& args) {
  if (args.size() != 2) return Usage("pattern needs a kind and an output file");
  std::string kind = args[0];
  // Without a number the middle view is lit, such as view 4 of 9.
  int lit = sheet.views / 2;
  if (const auto colon = kind.find(':'); colon != std::string::npos) {
    double k = 0;
    // Whole numbers within the sheet's views only, tested before the cast to int: with 9 views, 8
    // passes while 9, -1 and 2.5 are refused.
    if (!ReadNumber(kind.substr(colon + 1), k) || k != std::floor(k) || k < 0 || k >= sheet.views)
      return Usage("the lit view is a view number from 0 to " + std::to_string(sheet.views - 1));
    lit = static_cast<int>(k);
    // Cuts the number off so the name lookup below sees the bare kind: "one-view:3" leaves
    // "one-view".
    kind.resize(colon);
    if (kind != "one-view") return Usage("only one-view takes a view number");
  }
  lenti::SheetPattern pattern;
  if (!lenti::SheetPatternFromName(kind, pattern)) return Usage("no pattern '" + kind + "'");
  const Picture strip = lenti::PatternStrip(sheet, pattern, lit, kPatternViewWidth, kPatternViewHeight);
  return WritePicture(args[1], Interlaced(sheet, strip));
}

// Options and file names may come in any order; what is neither an option nor its value counts as
// a file, the input first and then the output.
std::optional<Failure> RunSee(const Sheet& sheet, std::vector<std::string> args) {
  lenti::Eye eye;
  bool eye_given = false;
  std::vector<std::string> files;
  for (size_t i = 0; i < args.size(); ++i) {
    // Keeps the step to an option's value from running past the last argument.
    const bool has_value = i + 1 < args.size();
    if (args[i] == "--eye" && has_value) {
      if (!ReadNumber(args[++i], eye.position)) return Usage("--eye takes a number");
      eye_given = true;
    } else if (args[i] == "--strip" && has_value) {
      if (!ReadNumber(args[++i], eye.strip) || eye.strip <= 0) return Usage("--strip takes a number above 0");
    } else if (args[i].starts_with("--")) {
      return Usage("unknown option " + args[i]);
    } else {
      files.push_back(args[i]);
    }
  }
  if (!eye_given || files.size() != 2) return Usage("see needs --eye E, an input and an output file");
  Picture in;
  if (auto f = ReadPicture(files[0], in)) return f;
  if (auto f = WritePicture(files[1], lenti::SeeThroughSheet(sheet, in.view(), eye))) return f;
  // The figures are printed only for an input that passes this test, and by then the output
  // picture is already written.
  if (lenti::FlatViewsBehind(sheet, in.view())) {
    const lenti::Crosstalk x = lenti::MeasureCrosstalk(sheet, eye);
    std::printf("crosstalk at eye %g (view %d, strip %g sub-pixels): leakage/intended %.1f %%, leakage/all %.1f %%\n",
                eye.position, x.view, eye.strip, 100 * x.over_intended, 100 * x.over_all);
  }
  return std::nullopt;
}

int Run(int argc, char** argv) {
  if (argc < 2) return Fail(Usage("no command"));
  const std::string command = argv[1];
  std::vector<std::string> args;
  std::string sheet_name;
  // The sheet option may stand anywhere after the command, and the last one given wins; the other
  // arguments keep their order for the command to read.
  for (int i = 2; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--sheet") {
      if (i + 1 == argc) return Fail(Usage("--sheet takes a name or a file"));
      sheet_name = argv[++i];
    } else {
      args.push_back(arg);
    }
  }
  // Checked before the sheet is chosen, so a mistyped command gives the usage text and status 2
  // whatever the sheet.
  if (command != "interlace" && command != "see" && command != "pattern" && command != "show")
    return Fail(Usage("no command '" + command + "'"));
  if (command == "show" && !args.empty()) return Fail(Usage("show takes no files"));
  const lenti::ChosenSheet chosen = lenti::ChooseSheet(sheet_name);
  if (!chosen.fault.empty()) return Fail({1, chosen.fault});
  if (command == "show") {
    std::fputs(lenti::SheetText(chosen.sheet).c_str(), stdout);
    return 0;
  }
  platform::start_image_codecs();
  // Held rather than returned at once, so the codecs are stopped on failure as well as on success.
  std::optional<Failure> failure;
  if (command == "interlace") failure = RunInterlace(chosen.sheet, args);
  else if (command == "see") failure = RunSee(chosen.sheet, args);
  else failure = RunPattern(chosen.sheet, args);
  platform::stop_image_codecs();
  return failure ? Fail(*failure) : 0;
}

}  // namespace

int main(int argc, char** argv) { return Run(argc, argv); }
