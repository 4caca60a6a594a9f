// Centring of the status line: p = 18 - bytes / 2 leading spaces, never below 0, the
// text cut to the 63 - p bytes left and never inside a character.
#include <gtest/gtest.h>

#include <string>

#include "framework/runtime/status_text.h"

namespace {

struct StatusCase {
  std::string text;
  size_t leading_spaces;
  std::string shown;  // what follows the spaces
};

class StatusLineCentring : public ::testing::TestWithParam<StatusCase> {};

TEST_P(StatusLineCentring, SpacesThenText) {
  const StatusCase& c = GetParam();
  EXPECT_EQ(StatusLine(c.text), std::string(c.leading_spaces, ' ') + c.shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StatusLineCentring,
    ::testing::Values(StatusCase{"32-bit color", 12, "32-bit color"},
                      StatusCase{"Ready", 16, "Ready"},
                      StatusCase{"", 18, ""},
                      StatusCase{std::string(35, 'a'), 1, std::string(35, 'a')},
                      StatusCase{std::string(36, 'a'), 0, std::string(36, 'a')},
                      StatusCase{std::string(40, 'b'), 0, std::string(40, 'b')},
                      StatusCase{std::string(70, 'c'), 0, std::string(63, 'c')},
                      // 64 bytes ending in a two-byte character: cut before it, not inside
                      StatusCase{std::string(62, 'd') + "\xC3\xA9", 0, std::string(62, 'd')},
                      StatusCase{"\xE5\x85\xA5\xE5\x8A\x9B", 15, "\xE5\x85\xA5\xE5\x8A\x9B"}));

}  // namespace
