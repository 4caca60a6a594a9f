// Sheet files: strict reading line by line, writing through a new file and a rename.
#include "lenti/sheet_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace lenti {

namespace {

// Larger files are no sheet of ours and are not read.
constexpr std::uintmax_t kMaxSheetFileBytes = 64 * 1024;

// Returns a view into `s`, valid only as long as the text behind it. Dropping '\r' lets files with
// CRLF line ends read like the others.
std::string_view Trimmed(std::string_view s) {
  const auto first = s.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = s.find_last_not_of(" \t\r");
  return s.substr(first, last - first + 1);
}

// Unlike strtod, from_chars ignores the locale and skips no leading blanks. The whole text must be
// used up, so "17.3x" fails, as does empty text; "inf" and "nan" do parse and are turned away by
// isfinite.
bool ParseDouble(std::string_view text, double& out) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end && std::isfinite(out);
}

// "9.0" stops at the point and is refused, and a value too large for an int comes back as an error
// instead of wrapping.
bool ParseInt(std::string_view text, int& out) {
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

bool ParseSwitch(std::string_view text, bool& out) {
  if (text == "on") out = true;
  else if (text == "off") out = false;
  else return false;
  return true;
}

// Sets one key from its text; empty on success, else the fault.
std::string SetKey(Sheet& sheet, std::string_view key, std::string_view value) {
  // Both helpers write straight into the sheet's field and judge only the form of the number;
  // ranges are left to SheetFault once every line is read.
  auto number = [&](double& field) { return ParseDouble(value, field) ? "" : "is no number"; };
  auto whole = [&](int& field) { return ParseInt(value, field) ? "" : "is no whole number"; };
  std::string fault;
  if (key == "pitch") fault = number(sheet.pitch);
  else if (key == "slant") fault = number(sheet.slant);
  else if (key == "phase") fault = number(sheet.phase);
  else if (key == "views") fault = whole(sheet.views);
  else if (key == "width") fault = whole(sheet.width);
  else if (key == "height") fault = whole(sheet.height);
  else if (key == "shift") fault = whole(sheet.shift);
  else if (key == "order") {
    if (value == "rgb") sheet.order = SubpixelOrder::rgb;
    else if (value == "bgr") sheet.order = SubpixelOrder::bgr;
    else fault = "is not rgb or bgr";
  } else if (key == "rule") {
    if (value == "part") sheet.rule = InterlaceRule::part;
    else if (value == "coverage") sheet.rule = InterlaceRule::coverage;
    else fault = "is not part or coverage";
  } else if (key == "views_reversed") {
    if (!ParseSwitch(value, sheet.views_reversed)) fault = "is not on or off";
  } else if (key == "cover") {
    if (!ParseSwitch(value, sheet.cover)) fault = "is not on or off";
  } else {
    return "unknown key '" + std::string(key) + "'";
  }
  if (fault.empty()) return {};
  return std::string(key) + " value '" + std::string(value) + "' " + fault;
}

SheetReading Faulty(int line, std::string fault) {
  SheetReading r;
  r.line = line;
  r.fault = std::move(fault);
  return r;
}

}  // namespace

// Keys the text leaves out keep their standard values, so empty text gives the standard sheet. The
// first fault ends the reading, and the half-filled sheet is dropped with it.
SheetReading ParseSheet(std::string_view text) {
  Sheet sheet = StandardSheet();
  // The line of each key given, so a fault of the whole sheet names the line to mend.
  std::vector<std::pair<std::string, int>> given;
  int line_number = 0;
  while (!text.empty()) {
    ++line_number;
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without '\n' has to empty `text` here, as the loop ends only on that.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // The cut comes before the search for '=', so a '#' ends the line even inside a value, and a
    // line holding only a comment counts as blank.
    if (const auto hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    line = Trimmed(line);
    if (line.empty()) continue;
    // Splits at the first '='; "order = rgb = x" gives the value "rgb = x", which SetKey refuses.
    const auto equals = line.find('=');
    if (equals == std::string_view::npos) return Faulty(line_number, "no '=' in the line");
    const std::string key(Trimmed(line.substr(0, equals)));
    const std::string_view value = Trimmed(line.substr(equals + 1));
    // A linear search is enough: SetKey refuses unknown keys, so `given` never holds more than its
    // eleven known ones.
    for (const auto& [k, at] : given)
      if (k == key) return Faulty(line_number, key + " given twice (first on line " + std::to_string(at) + ")");
    if (std::string fault = SetKey(sheet, key, value); !fault.empty()) return Faulty(line_number, fault);
    given.emplace_back(key, line_number);
  }
  // Checked only after the last line, because the `part` rule depends on several keys that may
  // stand in any order.
  std::string key;
  if (std::string fault = SheetFault(sheet, &key); !fault.empty()) {
    // A rule that does not fit the geometry is named where it is given, else where the
    // first value of the geometry that does not fit it is.
    int at = 0;
    for (const auto& [k, l] : given)
      if (k == key) at = l;
    if (at == 0 && key == "rule") {
      for (const auto& [k, l] : given)
        if (at == 0 && (k == "slant" || k == "phase" || k == "order" || k == "views_reversed" || k == "cover")) at = l;
    }
    return Faulty(at, fault);
  }
  SheetReading r;
  r.ok = true;
  r.sheet = sheet;
  return r;
}

SheetReading ReadSheetFile(const std::string& path) {
  std::error_code ec;
  // The error_code overloads report through `ec` instead of throwing. Testing the type before
  // opening keeps directories and pipes out; opening a pipe could block.
  if (!std::filesystem::is_regular_file(path, ec)) {
    return Faulty(0, std::filesystem::exists(path, ec) ? "not a regular file" : "no such file");
  }
  if (std::filesystem::file_size(path, ec) > kMaxSheetFileBytes) return Faulty(0, "larger than 64 KiB");
  std::ifstream in(path, std::ios::binary);
  if (!in) return Faulty(0, std::strerror(errno));
  std::ostringstream text;
  // An empty file sets the fail state of `text`, not of `in`, so it passes on as empty text and
  // reads as the standard sheet.
  text << in.rdbuf();
  if (in.bad()) return Faulty(0, "cannot be read");
  return ParseSheet(text.str());
}

// The shortest text that reads back as the same double.
std::string ExactText(double value) {
  // to_chars without a precision writes the shortest form, at most 24 characters for a double, and
  // always with a '.', as ParseDouble expects in any locale.
  char text[64];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return std::string(text, ec == std::errc() ? end : text);
}

// Writes every key SetKey knows, so a saved sheet does not change if the standard values do. A new
// field needs its line both here and there, spelled alike.
std::string SheetText(const Sheet& s) {
  auto on_off = [](bool b) { return b ? "on" : "off"; };
  return "pitch = " + ExactText(s.pitch) + "\nslant = " + ExactText(s.slant) + "\nphase = " + ExactText(s.phase) +
         "\norder = " + SubpixelOrderName(s.order) + "\nviews_reversed = " + on_off(s.views_reversed) +
         "\ncover = " + on_off(s.cover) + "\nrule = " + InterlaceRuleName(s.rule) +
         "\nviews = " + std::to_string(s.views) + "\nwidth = " + std::to_string(s.width) +
         "\nheight = " + std::to_string(s.height) + "\nshift = " + std::to_string(s.shift) + "\n";
}

// Returns empty on success, else the fault. The target is touched only by the final rename, so a
// failure before it leaves an existing sheet as it was. The sheet is written without a check by
// SheetFault.
std::string WriteSheetFile(const std::string& path, const Sheet& sheet) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path target(path);
  if (target.has_parent_path()) {
    // The result is ignored because it is false for a folder that already exists; only `ec` tells
    // a failure.
    fs::create_directories(target.parent_path(), ec);
    if (ec) return "cannot make " + target.parent_path().string() + ": " + ec.message();
  }
  // Placed beside the target because rename cannot cross file systems; the process id keeps two
  // running programs from writing the same new file.
  const std::string fresh = path + ".new" + std::to_string(getpid());
  const int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return fresh + ": " + std::strerror(errno);
  const std::string text = "# lenticular sheet\n" + SheetText(sheet);
  size_t done = 0;
  while (done < text.size()) {
    // write may take only part of the text, so the loop goes on from `done`; a signal arriving
    // before any byte is written just means another try.
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  const int write_error = done == text.size() ? 0 : errno;
  // The data must reach the disk before the rename, or a power cut could leave the sheet's name on
  // an empty or partial file.
  const bool synced = write_error == 0 && fsync(fd) == 0;
  // Saved at once, since close and unlink may change errno before the message is made.
  const int sync_error = errno;
  close(fd);
  if (!synced) {
    unlink(fresh.c_str());
    return fresh + ": " + std::strerror(write_error ? write_error : sync_error);
  }
  if (rename(fresh.c_str(), path.c_str()) != 0) {
    const int e = errno;
    unlink(fresh.c_str());
    return path + ": " + std::strerror(e);
  }
  return {};
}

std::string SheetFolder() {
  const char* config = std::getenv("XDG_CONFIG_HOME");
  std::string base;
  // A relative XDG_CONFIG_HOME is ignored, as the XDG base directory specification asks.
  if (config && config[0] == '/') {
    base = config;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home ? home : "") + "/.config";
  }
  return base + "/kovral/sheets";
}

// "desk" becomes desk.sheet in the sheet folder, while "desk.sheet" and "./desk" are taken as
// paths and returned unchanged. Empty means the name is not allowed, for example "my desk" with
// its blank.
std::string SheetPath(const std::string& name_or_path) {
  if (name_or_path.find('/') != std::string::npos || name_or_path.ends_with(".sheet")) return name_or_path;
  if (name_or_path.empty() || name_or_path == "." || name_or_path == "..") return {};
  for (const char c : name_or_path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '_' || c == '.';
    if (!plain) return {};
  }
  return SheetFolder() + "/" + name_or_path + ".sheet";
}

// The argument comes first, then KOVRAL_SHEET, then the saved default. A sheet asked for by either
// of the first two must be readable, otherwise `fault` is set and no other source is tried.
ChosenSheet ChooseSheet(const std::string& name_or_path) {
  ChosenSheet chosen;
  std::string name = name_or_path;
  if (name.empty()) {
    const char* from_environment = std::getenv("KOVRAL_SHEET");
    if (from_environment && *from_environment) name = from_environment;
  }
  if (name.empty()) {
    const std::string saved_default = SheetPath(kDefaultSheetName);
    std::error_code ec;
    // Having no saved default is no fault: `chosen` goes back with neither path nor fault set
    // here.
    if (!std::filesystem::exists(saved_default, ec)) return chosen;
    name = saved_default;
  }
  // The saved default passes through here a second time unchanged, because it already ends in
  // ".sheet".
  const std::string path = SheetPath(name);
  if (path.empty()) {
    chosen.fault = name + ": not a sheet name (letters, digits, '-', '_', '.') or a path";
    return chosen;
  }
  const SheetReading reading = ReadSheetFile(path);
  if (!reading.ok) {
    chosen.fault = SheetFaultLine(path, reading);
    return chosen;
  }
  chosen.sheet = reading.sheet;
  chosen.path = path;
  return chosen;
}

std::string SheetFaultLine(const std::string& path, const SheetReading& reading) {
  if (reading.line > 0) return path + ":" + std::to_string(reading.line) + ": " + reading.fault;
  return path + ": " + reading.fault;
}

}  // namespace lenti
