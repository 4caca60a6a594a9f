// Typed integers by atoi rules, held within int instead of wrapping.
#include <gtest/gtest.h>

#include <climits>

#include "framework/runtime/typed_number.h"

namespace {

// Digits count up to the first character that is not one, so "1e9" reads as 1, while the space in
// "- 5" ends the number before any digit and gives 0.
TEST(AtoiClamped, ReadsLikeAtoiAndHoldsValuesBeyondIntAtItsEnds) {
  struct Case {
    const char* text;
    int value;
  } cases[] = {
      {"800", 800},
      {"  -42xyz", -42},
      {"\t+17", 17},
      {"abc", 0},
      {"", 0},
      {"nan", 0},
      {"1e9", 1},
      {"2147483647", INT_MAX},
      {"2147483648", INT_MAX},
      {"4294967295", INT_MAX},      // atoi gives -1
      {"99999999999", INT_MAX},     // atoi gives 1215752191
      {"999999999999999999999999", INT_MAX},
      {"-2147483648", INT_MIN},
      {"-2147483649", INT_MIN},
      {"-99999999999999999999", INT_MIN},
      {"- 5", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(AtoiClamped(c.text), c.value) << '"' << c.text << '"';
  // A null pointer reads as 0, the same as text without a number.
  EXPECT_EQ(AtoiClamped(nullptr), 0);
}

}  // namespace
