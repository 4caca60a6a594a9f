// Files dropped onto image windows by a drag source of our own: the first file loads
// (also of three), a non-image leaves the picture, a window that takes no drops now
// refuses them, and the source's types decide whether a drop is taken.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "framework/image/image_files.h"
#include "image_slot_test.h"
#include "platform/image_codec.h"
#include "platform/surface.h"
#include "platform/window.h"
#include "x_driver.h"
#include "xdnd_source.h"

namespace fs = std::filesystem;

namespace {

// Tests create slot 1 with the title "drop", since drag looks its window up by that prefix. A drag
// runs to its end before returning, so the pixels can be checked straight away.
class ImageDrop : public ImageSlotTest {
 protected:
  void SetUp() override {
    ImageSlotTest::SetUp();
    // The process number keeps test programs running at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("kvr_drop_" + std::to_string(getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override {
    fs::remove_all(dir_);
    ImageSlotTest::TearDown();
  }

  // A 4 x 4 PNG of one colour.
  std::string picture(const std::string& name, uint32_t colour) {
    // The surface belongs to this function and is destroyed once encoded. A failed encoding is
    // recorded, but the path is still returned.
    platform::Surface* s = platform::create_surface(4, 4, 32);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) s->row32(y)[x] = colour;
    const std::string path = (dir_ / name).string();
    EXPECT_TRUE(platform::encode_image_file(*s, 4, 4, *platform::find_image_encoder("image/png"), 0, path));
    platform::destroy_surface(s);
    return path;
  }

  // Drags onto slot 1's window and pumps until the source is done.
  kvt::DropOutcome drag(const std::string& uri_list, std::vector<std::string> types = {"text/uri-list"}) {
    pump();
    kvt::XDriver driver;
    const kvt::XWindowId w = driver.find_window_with_prefix("drop");
    // EXPECT rather than ASSERT, because ASSERT can only be used in functions returning void.
    EXPECT_NE(w, 0u);
    const kvt::Rect r = driver.client_rect(w);
    std::future<kvt::DropOutcome> outcome = kvt::start_drag({w, r.x + 1, r.y + 1, uri_list, std::move(types)});
    // The drag source works elsewhere while this thread has to answer for the window, so the loop
    // waits a millisecond at a time and pumps in between. The deadline turns a stuck drag into a
    // failure.
    const kvt::Deadline deadline;
    while (outcome.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready && !deadline.passed()) pump();
    EXPECT_FALSE(deadline.passed()) << "the drag did not end";
    pump();
    return outcome.get();
  }

  static uint32_t at(int x, int y) { return static_cast<uint32_t>(KVR_Point(x, y)); }

  fs::path dir_;
};

TEST_F(ImageDrop, OneFileLoadsAndTheCurrentImageComesBack) {
  ASSERT_EQ(KVR_CreateImage(1, "drop", 0, 0, 8, 8, 100), 0);
  ASSERT_EQ(KVR_CreateImage(2, "other", 100, 0, 8, 8, 100), 0);
  // The blank in the name checks that the path survives its way through the URI.
  const std::string file = picture("one file.png", 0x00FF8000);
  const kvt::DropOutcome o = drag(kvt::file_uri(file) + "\r\n");
  EXPECT_TRUE(o.accepted);
  EXPECT_TRUE(o.finished_accepted);
  // Slot 2 was created last and was current before the drop; loading into slot 1 must not leave
  // slot 1 selected.
  EXPECT_EQ(kvr_current_image, 2);
  KVR_Select(1);
  EXPECT_EQ(at(0, 0), 0x00FF8000u);
  EXPECT_EQ(at(3, 3), 0x00FF8000u);
  // The file is 4 x 4 and the image 8 x 8, so (3, 3) is the last loaded pixel and (4, 4) keeps its
  // 0.
  EXPECT_EQ(at(4, 4), 0u);
}

TEST_F(ImageDrop, OfThreeFilesOnlyTheFirstLoads) {
  ASSERT_EQ(KVR_CreateImage(1, "drop", 0, 0, 8, 8, 100), 0);
  // In a text/uri-list a line starting with # is a comment, so the first file is a.png and not the
  // first line. Each file has its own colour, which tells which one was loaded.
  const std::string list = "# three\r\n" + kvt::file_uri(picture("a.png", 0x000000FF)) + "\r\n" +
                           kvt::file_uri(picture("b.png", 0x0000FF00)) + "\r\n" +
                           kvt::file_uri(picture("c.png", 0x00FF0000)) + "\r\n";
  const kvt::DropOutcome o = drag(list);
  EXPECT_TRUE(o.finished_accepted);
  KVR_Select(1);
  EXPECT_EQ(at(1, 1), 0x000000FFu);
}

TEST_F(ImageDrop, NonImageLeavesThePicture) {
  ASSERT_EQ(KVR_CreateImage(1, "drop", 0, 0, 8, 8, 100), 0);
  // A marked pixel, so that clearing the image on a failed load would be noticed as well.
  KVR_PSet(2, 2, 0x123456);
  std::ofstream(dir_ / "notes.txt") << "not a picture\n";
  const kvt::DropOutcome o = drag(kvt::file_uri((dir_ / "notes.txt").string()) + "\r\n");
  EXPECT_TRUE(o.finished);
  KVR_Select(1);
  EXPECT_EQ(at(2, 2), 0x123456u);
  EXPECT_EQ(at(0, 0), 0u);
}

TEST_F(ImageDrop, WindowThatTakesNoDropsNowRefusesThem) {
  ASSERT_EQ(KVR_CreateImage(1, "drop", 0, 0, 8, 8, 100), 0);
  // Switched off after creation, since image windows take drops from the start, as the other tests
  // show.
  platform::set_accepts_drops(kvr_images[1].hwnd, false);
  const kvt::DropOutcome o = drag(kvt::file_uri(picture("refused.png", 0x00FFFFFF)) + "\r\n");
  // The window must answer with a refusal, not stay silent, and must not ask for the file list at
  // all.
  EXPECT_TRUE(o.status_seen);
  EXPECT_FALSE(o.accepted);
  EXPECT_TRUE(o.finished);
  EXPECT_FALSE(o.finished_accepted);
  EXPECT_EQ(o.selection_requests, 0);
  KVR_Select(1);
  EXPECT_EQ(at(0, 0), 0u);
}

// The types the source offers, in order, and whether the drop should be taken.
struct TypesCase {
  const char* name;
  std::vector<std::string> types;
  bool taken;
};

class DropTypes : public ImageDrop, public testing::WithParamInterface<TypesCase> {};

TEST_P(DropTypes, OnlyUriListsAreTaken) {
  ASSERT_EQ(KVR_CreateImage(1, "drop", 0, 0, 8, 8, 100), 0);
  const kvt::DropOutcome o = drag(kvt::file_uri(picture("typed.png", 0x00405060)) + "\r\n", GetParam().types);
  EXPECT_EQ(o.accepted, GetParam().taken);
  EXPECT_EQ(o.finished_accepted, GetParam().taken);
  KVR_Select(1);
  // The picture's colour if the drop was taken, otherwise the 0 of a new image.
  EXPECT_EQ(at(0, 0), GetParam().taken ? 0x00405060u : 0u);
}

// In the XDND protocol the enter message itself carries up to three types, and longer lists are
// read from a property on the source window. The first two cases stay within the message, with the
// wanted type in its last place in the second; the other two, with five and four types, need the
// property.
INSTANTIATE_TEST_SUITE_P(
    Types, DropTypes,
    testing::Values(TypesCase{"plain_text_only", {"text/plain"}, false},
                    TypesCase{"uri_list_third", {"text/plain", "UTF8_STRING", "text/uri-list"}, true},
                    TypesCase{"type_list_property", {"text/plain", "STRING", "TEXT", "UTF8_STRING", "text/uri-list"}, true},
                    TypesCase{"type_list_without_uris", {"text/plain", "STRING", "TEXT", "UTF8_STRING"}, false}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
