// The text/uri-list of file drops: local file paths out of the file: URIs.
// Threads: pure functions, any thread.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Lines end in CR LF (LF alone is taken too); '#' lines are comments. file: URIs with an
// empty host, "localhost" or this machine's name give their path, percent-decoded ('+'
// stays '+'); every other line is skipped.
std::vector<std::string> files_from_uri_list(std::string_view list, std::string_view host_name);

}  // namespace platform
