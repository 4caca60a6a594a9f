/*
 * Builds one text from formatted or ready lines, with add handing its result to add_line. The
 * first line refused makes left_out_ non-zero, and that alone turns away each later line, even a
 * short one.
 */
#include "framework/source_text.h"

#include <cstdarg>
#include <cstdio>

void SourceText::add(const char* format, ...) {
  char line[line_bytes];
  va_list args;
  va_start(args, format);
  const int length = std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  // vsnprintf returns the length it needed, so 512 or more means the line was cut; 511 bytes still
  // fit.
  if (length < 0 || static_cast<size_t>(length) >= sizeof line) {
    ++left_out_;
    return;
  }
  add_line(std::string(line, static_cast<size_t>(length)));
}

void SourceText::add_line(const std::string& line) {
  if (left_out_ > 0 || line.size() >= line_bytes || text_.size() + line.size() >= text_bytes) {
    ++left_out_;
    return;
  }
  text_ += line;
}
