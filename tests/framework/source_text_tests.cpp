// The cut rule of the generated source: whole lines only, in order, within 512 bytes a
// line and 30000 bytes in all with the zero; the first line that does not fit ends it.
#include <gtest/gtest.h>

#include <string>

#include "framework/source_text.h"

namespace {

TEST(SourceText, KeepsTheWholeLinesThatFit) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    size_t kept_lines;
  };
  const std::string line_of_511(510, 'a');  // 510 + line feed: 511 bytes and the zero
  const std::string line_of_512(511, 'a');
  const std::string hundred(99, 'h');        // 100 bytes with its line feed
  std::vector<std::string> to_the_brim(299, hundred + "\n");
  to_the_brim.push_back(std::string(98, 'l') + "\n");  // 29999 bytes and the zero
  std::vector<std::string> one_over(299, hundred + "\n");
  one_over.push_back(hundred + "\n");  // 30000 bytes: no room for the zero
  one_over.push_back("x\n");
  const Case cases[] = {
      {"short lines", {"\ta\n", "\tb\n"}, 2},
      {"511 bytes fit a line", {line_of_511 + "\n", "\tnext\n"}, 2},
      {"512 bytes do not, and nothing after it is kept", {"\tfirst\n", line_of_512 + "\n", "\tlast\n"}, 1},
      {"the text up to its last byte", to_the_brim, 300},
      {"a line past the text's end", one_over, 299},
  };
  for (const Case& c : cases) {
    SourceText source;
    std::string expected;
    for (size_t i = 0; i < c.lines.size(); ++i) {
      source.add("%s", c.lines[i].c_str());
      if (i < c.kept_lines) expected += c.lines[i];
    }
    EXPECT_EQ(source.text(), expected) << c.what;
    EXPECT_LT(source.text().size(), SourceText::text_bytes) << c.what;
    EXPECT_EQ(source.lines_left_out(), static_cast<int>(c.lines.size() - c.kept_lines)) << c.what;
  }
}

TEST(SourceText, ALineAddedWholeFollowsTheSameRule) {
  SourceText source;
  source.add_line("\tKVR_SetButtonBoxTitle(0,\"" + std::string(600, 'b') + "\");\n");
  source.add_line("\tshort\n");
  EXPECT_EQ(source.text(), "");
  EXPECT_EQ(source.lines_left_out(), 2);
}

}  // namespace
