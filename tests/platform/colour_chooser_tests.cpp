// The colour chooser on a real X server, operated through XTest by a user on a helper
// thread while its modal loop runs here: the preselected colour, basic colours, the
// hue-saturation field and the value strip, OK and Cancel, the custom colours.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "control_test_support.h"
#include "platform/colour_chooser.h"

using namespace platform;

namespace {

// Places in the chooser's client area (its layout).
struct Spot {
  int x, y;
};
constexpr Spot basic_red{21, 35};      // row 0, column 0
constexpr Spot basic_white{175, 125};  // row 5, column 7
constexpr Spot custom_first{21, 169};
constexpr Spot preview{230, 160};
constexpr Spot hue_120_full{260, 10};  // field: hue 2 per pixel, saturation full at the top
constexpr Spot value_bottom{398, 129};

class ColourChooser : public ::testing::Test {
 protected:
  void SetUp() override {
    owner = kvt::make_dialog("chooser-owner", 40, 40, 200, 100);
    kvt::pump_pending();
  }
  void TearDown() override { destroy_window(owner); }

  // Runs the chooser while the user acts on its client area.
  bool run(uint32_t& colour, const std::function<void(kvt::XDriver&, const kvt::Rect&)>& actions) {
    kvt::User user(owner, [&](kvt::XDriver& d) {
      const kvt::XWindowId w = d.wait_for_focused_window("Color");
      ASSERT_NE(w, 0u);
      actions(d, d.client_rect(w));
    });
    const bool chosen = choose_colour(owner, colour, custom);
    EXPECT_TRUE(user.finish()) << "the chooser did not close";
    return chosen;
  }
  static void click(kvt::XDriver& d, const kvt::Rect& c, Spot s) {
    d.click(c.x + s.x, c.y + s.y);
    d.sync();
  }
  static bool shows(kvt::XDriver& d, const kvt::Rect& c, Spot s, uint32_t colour) {
    return kvt::wait_until([&] { return d.grab_screen().at(c.x + s.x, c.y + s.y) == colour; });
  }
  static void press(kvt::XDriver& d, std::string_view label) {
    auto spot = kvt::wait_for_label(d, label);
    ASSERT_TRUE(spot) << label;
    auto [x, y] = kvt::on_label(*spot);
    d.click(x, y);
  }

  WindowId owner = nullptr;
  uint32_t custom[16] = {};
};

TEST_F(ColourChooser, ThePreselectedColourIsShownAndOkKeepsIt) {
  uint32_t colour = 0x336699;
  EXPECT_TRUE(run(colour, [](kvt::XDriver& d, const kvt::Rect& c) {
    EXPECT_TRUE(shows(d, c, preview, 0x336699));
    EXPECT_TRUE(kvt::wait_for_label(d, "102", colour_window_text, 0xFFFFFF));  // the green field
    press(d, "OK");
  }));
  EXPECT_EQ(colour, 0x336699u);
}

TEST_F(ColourChooser, ChosenPlacesGiveTheirColours) {
  const struct {
    const char* name;
    std::vector<Spot> clicks;
    uint32_t colour;
  } cases[] = {
      {"basic red", {basic_red}, 0xFF0000},
      {"basic white", {basic_white}, 0xFFFFFF},
      {"field (the value stays)", {hue_120_full}, 0x008000},
      {"field, then no value", {hue_120_full, value_bottom}, 0x000000},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    uint32_t colour = 0x808080;
    EXPECT_TRUE(run(colour, [&](kvt::XDriver& d, const kvt::Rect& c) {
      for (Spot s : k.clicks) click(d, c, s);
      EXPECT_TRUE(shows(d, c, preview, k.colour));
      press(d, "OK");
    }));
    EXPECT_EQ(colour, k.colour);
  }
}

TEST_F(ColourChooser, CancelOrEscLeavesTheColour) {
  for (bool esc : {false, true}) {
    uint32_t colour = 0x123456;
    EXPECT_FALSE(run(colour, [&](kvt::XDriver& d, const kvt::Rect& c) {
      click(d, c, basic_red);
      EXPECT_TRUE(shows(d, c, preview, 0xFF0000));
      if (esc) d.key_stroke(XK_Escape);
      else press(d, "Cancel");
    }));
    EXPECT_EQ(colour, 0x123456u) << esc;
  }
}

TEST_F(ColourChooser, AddedCustomColoursStayForTheNextOpening) {
  uint32_t colour = 0;
  EXPECT_FALSE(run(colour, [](kvt::XDriver& d, const kvt::Rect& c) {
    EXPECT_TRUE(shows(d, c, custom_first, 0x000000));
    click(d, c, basic_red);
    press(d, "Add to Custom Colors");
    EXPECT_TRUE(shows(d, c, custom_first, 0xFF0000));
    d.key_stroke(XK_Escape);
  }));
  EXPECT_EQ(custom[0], 0xFF0000u);
  EXPECT_EQ(custom[1], 0u);
  EXPECT_TRUE(run(colour, [](kvt::XDriver& d, const kvt::Rect& c) {
    EXPECT_TRUE(shows(d, c, custom_first, 0xFF0000));
    click(d, c, custom_first);
    press(d, "OK");
  }));
  EXPECT_EQ(colour, 0xFF0000u);
}

}  // namespace
