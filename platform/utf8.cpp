// UTF-8 / UTF-16 conversion and character-boundary cuts. Invalid bytes become U+FFFD so a
// broken title can never stop a window call.
#include "utf8.h"

#include <cstring>

namespace platform {
namespace {

// Converts text between UTF-8, UTF-16 and Latin-1 and cuts it without splitting a character. UTF-8
// input passes through decode one code point at a time, and every conversion to UTF-8 ends in
// append_utf8. No state is kept between calls; the loops end because each decoding step moves the
// index forward, even on malformed input.
bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// Decodes the sequence at text[i] and advances i past it. A malformed sequence yields
// U+FFFD and skips one byte.
char32_t decode(std::string_view text, size_t& i) {
  unsigned char c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) {
    ++i;
    return c;
  }
  // ASCII has already returned, so 0 here marks a stray continuation byte or an impossible lead
  // byte.
  int extra = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
  char32_t cp = c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    if (i + k >= text.size() || !is_continuation(static_cast<unsigned char>(text[i + k]))) {
      extra = 0;
      break;
    }
    cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
  }
  // Smallest code point each length may carry: C0 80 decodes to 0, below 0x80, and is refused as
  // overlong.
  static const char32_t minimum[] = {0, 0x80, 0x800, 0x10000};
  if (extra == 0 || cp < minimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    // Only one byte is skipped, so a good character after a broken sequence survives: E2 82 41
    // gives U+FFFD twice, then 'A'.
    ++i;
    return 0xFFFD;
  }
  i += extra + 1;
  return cp;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    char32_t cp = decode(text, i);
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600, which splits into D83D and DE00.
      cp -= 0x10000;
      out += static_cast<char16_t>(0xD800 | (cp >> 10));
      out += static_cast<char16_t>(0xDC00 | (cp & 0x3FF));
    } else {
      out += static_cast<char16_t>(cp);
    }
  }
  return out;
}

std::string valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) append_utf8(out, decode(text, i));
  return out;
}

std::string utf16_to_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) append_utf8(out, next_character(text, i));
  return out;
}

std::string latin1_to_utf8(std::string_view latin1) {
  std::string out;
  out.reserve(latin1.size());
  // Without the unsigned cast, a signed char such as 0xE9 would widen to a huge code point.
  for (char c : latin1) append_utf8(out, static_cast<unsigned char>(c));
  return out;
}

size_t utf8_fit(std::string_view text, size_t max_bytes) {
  if (text.size() <= max_bytes) return text.size();
  // text[n] is the first byte left out; while it continues a character, the cut moves back to that
  // character's lead byte.
  size_t n = max_bytes;
  while (n > 0 && is_continuation(static_cast<unsigned char>(text[n]))) --n;
  return n;
}

size_t utf16_fit(std::u16string_view text, size_t max_units) {
  if (text.size() <= max_units) return text.size();
  size_t n = max_units;
  if (n > 0 && text[n] >= 0xDC00 && text[n] <= 0xDFFF) --n;
  return n;
}

size_t copy_utf8_cut(std::string_view text, char* buffer, size_t size) {
  // Keeps size - 1 below from wrapping around.
  if (size == 0) return 0;
  size_t n = utf8_fit(text, size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return n;
}

}  // namespace platform
