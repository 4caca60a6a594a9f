// Inside the platform only: which font file stands for a face name. Our substitution
// list for Windows faces first, then fontconfig's match, and fontconfig's monospace face
// (with one warning per name) when the face is not installed.
#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace platform::fonts {

struct FontFile {
  std::string path;
  int index = 0;        // face index inside the file
  std::string family;   // the family fontconfig reports for the file
};

// The face to use for a description's face name, weight (100 to 900) and slant; nullopt
// only when fontconfig knows no font at all.
std::optional<FontFile> find_font_file(std::string_view face, int weight, bool italic);

}  // namespace platform::fonts
