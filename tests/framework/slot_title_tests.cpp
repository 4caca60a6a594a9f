// Titles of the image windows the main window makes: the zero-filled slot number, the
// file's name after a blank, cut at 255 bytes on a character boundary.
#include <gtest/gtest.h>

#include <string>

#include "framework/main_window_commands.h"

namespace {

TEST(SlotTitle, NumberNameAndTheCutAt255Bytes) {
  const std::string e_acute = "\xC3\xA9";
  std::string accents;
  for (int i = 0; i < 200; ++i) accents += e_acute;
  struct Case {
    int slot;
    std::string name;
    bool with_name;
    std::string title;
  };
  const Case cases[] = {
      {7, "", false, "007"},
      {255, "", false, "255"},
      {12, "a b.png", true, "012 a b.png"},
      {1, std::string(300, 'x'), true, "001 " + std::string(251, 'x')},
      // 255 bytes would end inside a two-byte character: one byte less.
      {1, accents, true, "001 " + accents.substr(0, 250)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SlotTitle(c.slot, c.with_name ? c.name.c_str() : nullptr), c.title) << c.slot << " " << c.name.size();
  }
}

}  // namespace
