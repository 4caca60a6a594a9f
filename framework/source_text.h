// The window-information report's generated source: whole lines, each formatted in a
// 512-byte buffer, kept in at most 30000 bytes with the terminating zero. A line that
// does not fit its buffer or the rest of the text ends the source there: what is kept is
// always whole lines, in order, and the lines left out are counted.
#pragma once
#include <string>

class SourceText {
 public:
  static constexpr size_t line_bytes = 512;     // one line with its zero
  static constexpr size_t text_bytes = 30000;   // the whole text with its zero

  void add(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Adds the text as it is (formatting done by the caller), by the same rule.
  void add_line(const std::string& line);
  const std::string& text() const { return text_; }
  int lines_left_out() const { return left_out_; }

 private:
  std::string text_;
  int left_out_ = 0;
};
