/*
 * Runs xclip through a shell pipe and gathers its output in blocks; a pipe that cannot open gives
 * an empty string.
 */
#include "clipboard_text.h"

#include <cstdio>

namespace kvt {

std::string clipboard_text() {
  std::string out;
  if (FILE* pipe = popen("xclip -selection clipboard -o 2>/dev/null", "r")) {
    char buffer[4096];
    size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, got);
    pclose(pipe);
  }
  return out;
}

}  // namespace kvt
