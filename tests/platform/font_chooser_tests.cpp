// The font chooser on a real X server, operated through XTest by a user on a helper
// thread while its modal loop runs here: the families of a language, Cancel, and a
// style, size, effect and colour chosen.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <algorithm>

#include "control_test_support.h"
#include "platform/font_chooser.h"

using namespace platform;

namespace {

class FontChooser : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = kvt::make_dialog("font-owner", 40, 40, 200, 100);
    kvt::pump_pending();
  }
  void TearDown() override { destroy_window(owner); }

  bool run(FontDescription& d, uint32_t& colour, const std::function<void(kvt::XDriver&)>& actions) {
    kvt::User user(owner, [&](kvt::XDriver& driver) {
      const kvt::XWindowId w = driver.wait_for_focused_window("Font");
      ASSERT_NE(w, 0u);
      actions(driver);
    });
    const bool chosen = choose_font(owner, d, colour, "ja");
    EXPECT_TRUE(user.finish()) << "the chooser did not close";
    return chosen;
  }
  static void click_text(kvt::XDriver& d, std::string_view text, uint32_t background = colour_button_face) {
    auto spot = kvt::wait_for_label(d, text, colour_window_text, background);
    ASSERT_TRUE(spot) << text;
    auto [x, y] = kvt::on_label(*spot);
    d.click(x, y);
    d.sync();
  }

  WindowId owner = nullptr;
};

TEST_F(FontChooser, FamiliesOfALanguageAreSortedAndFewerForAnUnknownOne) {
  const std::vector<std::string> families = font_families("ja");
  EXPECT_NE(std::find(families.begin(), families.end(), "IPAGothic"), families.end());
  EXPECT_TRUE(std::is_sorted(families.begin(), families.end()));
  // Compared by size and not with zero, so a fallback list for an unknown language is allowed.
  const std::vector<std::string> none = font_families("zz-nonexistent");
  EXPECT_LT(none.size(), families.size());
}

TEST_F(FontChooser, CancelLeavesDescriptionAndColour) {
  FontDescription d{.face = "IPAGothic", .height = 16, .width = 8};
  uint32_t colour = 0x123456;
  EXPECT_FALSE(run(d, colour, [](kvt::XDriver& driver) {
    // Changes the selection first, so that Escape has something to discard.
    click_text(driver, "Bold", 0xFFFFFF);
    driver.key_stroke(XK_Escape);
  }));
  EXPECT_EQ(d, (FontDescription{.face = "IPAGothic", .height = 16, .width = 8}));
  EXPECT_EQ(colour, 0x123456u);
}

TEST_F(FontChooser, StyleSizeEffectAndColourChosen) {
  FontDescription d{.face = "IPAGothic", .height = 16, .width = 8};
  uint32_t colour = 0x000000;
  EXPECT_TRUE(run(d, colour, [](kvt::XDriver& driver) {
    click_text(driver, "Bold", 0xFFFFFF);
    click_text(driver, "Underline");
    click_text(driver, "Maroon", 0xFFFFFF);
    // The current height is replaced by hand: End puts the caret behind "16", two BackSpaces
    // remove its digits, then "24" is typed.
    click_text(driver, "16", 0xFFFFFF);
    driver.key_stroke(XK_End);
    driver.key_stroke(XK_BackSpace);
    driver.key_stroke(XK_BackSpace);
    driver.type_text("24");
    click_text(driver, "OK");
  }));
  EXPECT_EQ(d.face, "IPAGothic");
  EXPECT_EQ(d.weight, 700);
  EXPECT_FALSE(d.italic);
  EXPECT_EQ(d.height, 24);
  // The width went in as 8; choosing a size resets it to 0, which leaves the width to the face.
  EXPECT_EQ(d.width, 0);
  EXPECT_TRUE(d.underline);
  EXPECT_FALSE(d.strike_out);
  EXPECT_EQ(colour, 0x800000u);
}

// The chooser opens with the family in use selected, also when the face asked for is
// substituted; OK without a change keeps that family.
TEST_F(FontChooser, OpensWithTheFamilyInUseSelected) {
  struct Case {
    const char* face;
    const char* selected;
  } cases[] = {{"ＭＳ ゴシック", "IPAGothic"}, {"IPAGothic", "IPAGothic"}, {"", "IPAGothic"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.face);
    FontDescription d{.face = c.face, .height = 16};
    uint32_t colour = 0;
    EXPECT_TRUE(run(d, colour, [&](kvt::XDriver& driver) {
      // Tab takes the focus from the family list: its selected row is then grey, without
      // the focus frame over the text.
      ASSERT_TRUE(kvt::wait_for_label(driver, "Font:"));
      driver.key_stroke(XK_Tab);
      EXPECT_TRUE(kvt::wait_for_label(driver, c.selected, 0xFFFFFF, 0x808080)) << "not selected";
      click_text(driver, "OK");
    }));
    EXPECT_EQ(d.face, c.selected);
  }
}

}  // namespace
