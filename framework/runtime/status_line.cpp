// The status line's centring rule.
#include <algorithm>

#include "framework/runtime/status_text.h"
#include "platform/utf8.h"

std::string StatusLine(std::string_view text) {
  // Ten bytes give p = 13 and leave 50 bytes of room; from 36 bytes on p is 0.
  const int p = std::max(0, kvr_status_centre - static_cast<int>(text.size() / 2));
  std::string line(static_cast<size_t>(p), ' ');
  line += text.substr(0, platform::utf8_fit(text, static_cast<size_t>(kvr_status_columns - p)));
  return line;
}
