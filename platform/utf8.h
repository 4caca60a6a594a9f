// Narrow text is UTF-8 everywhere; window text is UTF-16. Conversions, and cuts that never
// split a character.
// Threads: pure functions, any thread.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

// The character of UTF-16 text at i, advancing i past it; a lone surrogate gives U+FFFD.
inline char32_t next_character(std::u16string_view text, size_t& i) {
  char16_t unit = text[i++];
  if (unit >= 0xD800 && unit <= 0xDBFF && i < text.size() && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
    return 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(text[i++]) - 0xDC00);
  if (unit >= 0xD800 && unit <= 0xDFFF) return 0xFFFD;
  return unit;
}

std::u16string utf8_to_utf16(std::string_view text);
std::string utf16_to_utf8(std::u16string_view text);
// The text with every malformed byte replaced by U+FFFD.
std::string valid_utf8(std::string_view text);
// Latin-1 bytes (each one a character of U+0000 .. U+00FF) as UTF-8.
std::string latin1_to_utf8(std::string_view latin1);

// Length in bytes of the longest prefix of text that fits in max_bytes and ends on a
// character boundary.
size_t utf8_fit(std::string_view text, size_t max_bytes);
// The same for UTF-16 units: never splits a surrogate pair.
size_t utf16_fit(std::u16string_view text, size_t max_units);

// Copies text into a buffer of `size` bytes (size >= 1), cut on a character boundary and
// zero-terminated. Returns the number of bytes stored before the zero.
size_t copy_utf8_cut(std::string_view text, char* buffer, size_t size);

}  // namespace platform
