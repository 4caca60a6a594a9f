// Parsing text/uri-list into local paths.
#include "uri_list.h"

namespace platform {

namespace {

// -1 marks a character that is no hex digit, as 0 is a valid result.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Bytes of %XX; a '%' without two hex digits stays as it is.
std::string percent_decoded(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // Both digits must lie inside the text, so "%4" at the end stays as written. The second digit
    // is read only when the first one is valid.
    const int high = s[i] == '%' && i + 2 < s.size() ? hex_value(s[i + 1]) : -1;
    const int low = high >= 0 ? hex_value(s[i + 2]) : -1;
    if (low >= 0) {
      // "%41" gives 4 << 4 | 1 = 0x41, "A". Decoded bytes are not scanned again: "%2541" becomes
      // "%41".
      out.push_back(static_cast<char>(high << 4 | low));
      i += 2;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// Setting bit 0x20 makes upper and lower case letters compare equal; local_path uses this for the
// scheme as well as for hosts.
bool same_host(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if ((a[i] | 0x20) != (b[i] | 0x20)) return false;
  return true;
}

// The path of one URI, or empty when it names no local file.
std::string local_path(std::string_view uri, std::string_view host_name) {
  constexpr std::string_view scheme = "file:";
  // The size test also drops a bare "file:".
  if (uri.size() <= scheme.size() || !same_host(uri.substr(0, scheme.size()), scheme)) return {};
  std::string_view rest = uri.substr(scheme.size());
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return {};
    const std::string_view host = rest.substr(0, slash);
    if (!host.empty() && !same_host(host, "localhost") && !same_host(host, host_name)) return {};
    rest.remove_prefix(slash);
  }
  // "file:/a" without a host part passes too, while a relative "file:a" is dropped.
  if (!rest.starts_with('/')) return {};
  // Decoding comes after the host is split off, so an encoded slash cannot move the border between
  // host and path.
  std::string path = percent_decoded(rest);
  if (path.find('\0') != std::string::npos) return {};  // no file name holds one
  return path;
}

}  // namespace

std::vector<std::string> files_from_uri_list(std::string_view list, std::string_view host_name) {
  std::vector<std::string> files;
  while (!list.empty()) {
    const size_t end = list.find('\n');
    // Without a newline, end is npos and substr takes the whole rest, so an unterminated last line
    // counts too.
    std::string_view line = list.substr(0, end);
    list = end == std::string_view::npos ? std::string_view{} : list.substr(end + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.empty() || line.front() == '#') continue;
    std::string path = local_path(line, host_name);
    // Order and duplicates are kept, and nothing checks that the files exist.
    if (!path.empty()) files.push_back(std::move(path));
  }
  return files;
}

}  // namespace platform
