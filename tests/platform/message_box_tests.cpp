// Message boxes on a real X server: they return on Enter, Esc, OK and the close box, keep
// the thread's other windows painting, sit over their owner and keep its input away,
// draw their icon, and stop at the quit message, posting it again.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include "control_test_support.h"
#include "platform/font.h"
#include "platform/message_box.h"

using namespace platform;
using kvt::received;

namespace {

// While the test thread blocks inside message_box or ask_yes_no, a kvt::User thread with its own X
// connection plays the user: it waits until this text is drawn, then sends keys, clicks or a
// posted message. The modal call's return hands control back to the test, which joins the helper
// with finish() and checks the outcome. The fixture's second window is where the helper posts its
// rescue quit if the box never returns, and finish() then reports false.
constexpr const char* text = "Over instance limit!";

class MessageBoxTest : public ::testing::Test {
 protected:
  // The log is one static object shared by every test dialog, so presses left from earlier use
  // must go before a test counts them.
  void SetUp() override {
    received().clear();
    other = kvt::make_dialog("other window", 700, 100, 300, 200);
    kvt::pump_pending();
  }
  void TearDown() override { destroy_window(other); }

  // Shows the box while the user acts once it has the focus; true when it returned by
  // itself.
  bool show(WindowId owner, const char* caption, MessageBoxIcon icon,
            std::function<void(kvt::XDriver&)> actions) {
    // The helper has to start before the blocking call below. Its captures by reference stay valid
    // because finish() joins the thread before this method returns. A failed ASSERT leaves only
    // the lambda, so the box stays open until the rescue quit goes to `other`, which exists even
    // when `owner` is null.
    kvt::User user(other, [&](kvt::XDriver& d) {
      ASSERT_NE(d.wait_for_focused_window(caption), 0u);
      actions(d);
    });
    message_box(owner, text, caption, icon);
    return user.finish();
  }

  WindowId other = nullptr;
  kvt::XDriver driver;
};

TEST_F(MessageBoxTest, ReturnsOnEnterAndKeepsTheThreadsOtherWindowsPainting) {
  WindowId label = create_static_text(other, 1, {10, 10, 290, 30}, "before");
  ASSERT_TRUE(kvt::pump_until_label(driver, "before"));
  EXPECT_TRUE(show(nullptr, "KOVRAL", MessageBoxIcon::none, [label](kvt::XDriver& d) {
    ASSERT_TRUE(kvt::wait_for_label(d, text));
    // The label belongs to the test thread, which is inside message_box now, so "after" can appear
    // only if the box's own loop dispatches that window's painting.
    set_title(label, "after");
    invalidate(label);
    EXPECT_TRUE(kvt::wait_for_label(d, "after"));
    d.key_stroke(XK_Return);
  }));
  kvt::pump_pending();
  EXPECT_FALSE(kvt::label_on_screen(driver, text));
}

TEST_F(MessageBoxTest, EscOkAndTheCloseBoxCloseIt) {
  const std::function<void(kvt::XDriver&)> closers[] = {
      [](kvt::XDriver& d) { d.key_stroke(XK_Escape); },
      [](kvt::XDriver& d) {
        auto ok = kvt::wait_for_label(d, "OK");
        ASSERT_TRUE(ok);
        d.click(ok->x + 3, ok->y + 5);
      },
      [](kvt::XDriver& d) { d.request_close(d.wait_for_window("Pause")); },
  };
  for (const auto& close : closers) {
    EXPECT_TRUE(show(nullptr, "Pause", MessageBoxIcon::none, [&](kvt::XDriver& d) {
      ASSERT_TRUE(kvt::wait_for_label(d, text));
      close(d);
    }));
  }
}

TEST_F(MessageBoxTest, SitsOverItsOwnerAndKeepsItsInputAway) {
  WindowId owner = kvt::make_dialog("owner", 100, 100, 500, 400);
  kvt::pump_pending();
  // Taken before the box opens, as edges, while the driver reports position and size; both centres
  // are therefore computed differently and may differ by 2 pixels.
  Rect around = outer_rect(owner);
  EXPECT_TRUE(show(owner, "KOVRAL Error!", MessageBoxIcon::error, [&](kvt::XDriver& d) {
    ASSERT_TRUE(kvt::wait_for_label(d, text));
    kvt::Rect box = d.outer_rect(d.wait_for_window("KOVRAL Error!"));
    EXPECT_NEAR(box.x + box.width / 2, (around.left + around.right) / 2, 2);
    EXPECT_NEAR(box.y + box.height / 2, (around.top + around.bottom) / 2, 2);
    // Aims 20 pixels inside the owner's lower left corner, away from the centre where the box
    // sits. A press that got through would be logged by the owner's dialog_proc.
    d.click(around.left + 20, around.bottom - 20);
    d.sync();
    d.key_stroke(XK_Escape);
  }));
  EXPECT_TRUE(received().of(MessageType::button_down).empty());
  destroy_window(owner);
}

TEST_F(MessageBoxTest, DrawsItsIconKind) {
  // `reds` and `blues` are flags, not counts: 1 expects more than 200 pixels of that colour, 0
  // expects 200 or fewer.
  struct Case {
    MessageBoxIcon icon;
    int reds, blues;
  };
  for (const Case& c : {Case{MessageBoxIcon::none, 0, 0}, Case{MessageBoxIcon::error, 1, 0},
                        Case{MessageBoxIcon::information, 0, 1}}) {
    EXPECT_TRUE(show(nullptr, "icon", c.icon, [&](kvt::XDriver& d) {
      ASSERT_TRUE(kvt::wait_for_label(d, text));
      int reds = 0, blues = 0;
      for (uint32_t p : d.grab(d.wait_for_window("icon")).pixels) {
        int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
        // Greys count as neither: 0xD4D0C8 has red 212 but also green 208, so it fails the red
        // test, and its red rules out blue.
        if (r > 150 && g < 90 && b < 90) ++reds;
        if (b > 150 && r < 90 && g < 130) ++blues;
      }
      EXPECT_EQ(reds > 200, c.reds == 1);
      EXPECT_EQ(blues > 200, c.blues == 1);
      d.key_stroke(XK_Return);
    }));
  }
}

// The question's buttons show "Yes" and "No" with the first letter underlined, and that
// letter's key presses the button, wherever the focus is among them.
TEST_F(MessageBoxTest, YesAndNoShowTheirMnemonicAndTheirKeysPressThem) {
  // A found spot is the top left of the text, so this offset leads to the row just below the
  // baseline, where the underline is expected.
  const int underline_drop = font_metrics(ui_font()).ascent + 1;
  struct Case {
    std::vector<unsigned long> keys;  // the focus starts on No; Tab moves it to Yes
    bool yes;
  } cases[] = {
      {{XK_y}, true}, {{XK_n}, false}, {{XK_Tab, XK_n}, false}, {{XK_Tab, XK_y}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.size());
    bool answered = false;
    // Built here instead of through show(), which runs message_box and has no answer to return.
    kvt::User user(other, [&](kvt::XDriver& d) {
      ASSERT_TRUE(kvt::wait_for_label(d, text));
      EXPECT_FALSE(kvt::label_on_screen(d, "&Yes"));
      for (const char* label : {"Yes", "No"}) {
        const std::optional<kvt::TextSpot> spot = kvt::wait_for_label(d, label);
        ASSERT_TRUE(spot) << label;
        const kvt::Picture screen = d.grab_screen();
        const int letter_width = text_width(ui_font(), std::string_view(label, 1));
        int under_first = 0, under_rest = 0;
        // Samples three letter widths, adding 1 per pixel in the text colour. With a 7 pixel
        // letter, offsets 0 to 6 count for the first letter, where at least 5 must be set, and 7
        // to 20 for the rest, where none may be.
        for (int x = spot->x; x < spot->x + 3 * letter_width; ++x)
          (x < spot->x + letter_width ? under_first : under_rest) +=
              screen.at(x, spot->y + underline_drop) == colour_window_text;
        EXPECT_GE(under_first, letter_width - 2) << label << ": the first letter is underlined";
        EXPECT_EQ(under_rest, 0) << label;
      }
      for (unsigned long key : c.keys) d.key_stroke(key);
    });
    answered = ask_yes_no(nullptr, text, "Question");
    EXPECT_TRUE(user.finish());
    EXPECT_EQ(answered, c.yes);
  }
}

TEST_F(MessageBoxTest, QuitEndsItAndIsPostedAgain) {
  WindowId target = other;
  kvt::User user(other, [target](kvt::XDriver& d) {
    ASSERT_TRUE(kvt::wait_for_label(d, text));
    Message quit;
    quit.type = MessageType::quit;
    quit.param = 3;
    post_message(target, quit);
  });
  message_box(nullptr, text, "Pause");
  // True also means finish() did not drain the queue, which it does after a rescue quit, so the
  // message peeked next is the one the box posted again, with its param of 3 kept.
  EXPECT_TRUE(user.finish());
  Message m;
  ASSERT_TRUE(peek_message(m));
  EXPECT_EQ(m.type, MessageType::quit);
  EXPECT_EQ(m.param, 3);
}

}  // namespace
