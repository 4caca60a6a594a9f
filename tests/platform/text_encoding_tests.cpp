// Byte limits cut on character boundaries; conversions survive malformed input.
#include <gtest/gtest.h>

#include "platform/utf8.h"

using namespace platform;

TEST(Utf8, RoundTripsThroughUtf16) {
  // The emoji is spelled as its four UTF-8 bytes, and the escape can stand right before z because
  // z is no hex digit.
  std::string text = "初期化中...\nA\xF0\x9F\x98\x80z";
  std::u16string wide = utf8_to_utf16(text);
  EXPECT_EQ(wide.size(), 4u + 4u + 2u + 2u);  // 4 kanji + "...\n", A z, one surrogate pair
  EXPECT_EQ(utf16_to_utf8(wide), text);
}

TEST(Utf8, MalformedBytesBecomeReplacementCharacters) {
  // The literal is split because b is a hex digit and would be read as part of the escape.
  EXPECT_EQ(utf8_to_utf16("a\xFF" "b"), u"a\uFFFDb");
  // Each of the two bytes gives a replacement character of its own.
  EXPECT_EQ(utf8_to_utf16("\xE3\x81"), u"\uFFFD\uFFFD");  // cut sequence
  EXPECT_EQ(utf8_to_utf16("\xC0\xAF"), u"\uFFFD\uFFFD");  // overlong
  EXPECT_EQ(utf16_to_utf8(u"\xD800x"), "\xEF\xBF\xBDx");  // lone surrogate
}

TEST(Utf8, CutsNeverSplitACharacter) {
  struct Case {
    std::string text;
    size_t limit;
    size_t expected;
  } cases[] = {
      {"abc", 5, 3},       {"abc", 2, 2},        {"aあ", 2, 1},  // あ is 3 bytes
      {"aあ", 4, 4},       {"あい", 5, 3},       {"", 0, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8_fit(c.text, c.limit), c.expected) << c.text << " " << c.limit;
  char buffer[4];
  // One of the four bytes goes to the terminator, and the first kana needs three, so only the "a"
  // fits in the remaining three.
  EXPECT_EQ(copy_utf8_cut("aあい", buffer, sizeof buffer), 1u);
  EXPECT_STREQ(buffer, "a");
  // The emoji takes two UTF-16 units, so a limit of 2 would cut the pair.
  EXPECT_EQ(utf16_fit(u"a\U0001F600", 2), 1u);
}

TEST(Utf8, Latin1BytesBecomeTheirCharacters) {
  EXPECT_EQ(latin1_to_utf8("A z"), "A z");
  EXPECT_EQ(latin1_to_utf8("caf\xE9"), "caf\xC3\xA9");
  EXPECT_EQ(latin1_to_utf8("\x80\xFF"), "\xC2\x80\xC3\xBF");
  // The explicit length of 2 carries the zero byte through, where a plain literal would end at it.
  EXPECT_EQ(latin1_to_utf8(std::string_view("\0x", 2)), std::string("\0x", 2));
}
