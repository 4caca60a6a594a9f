// The load and save dialogs driven through XTest from a second thread while the test
// thread runs them: typed names and folders, the file list under a filter, the filter
// switch, typed wildcards, cancelling, the overwrite question about the name really
// written, the remembered folder and row, and the image window's Load and Save commands.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <sys/fsuid.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>

#include "find_text.h"
#include "framework/image/image_exchange_commands.h"
#include "framework/image/image_file_dialogs.h"
#include "framework/image/image_files.h"
#include "framework/runtime/dialog_directories.h"
#include "image_slot_test.h"
#include "platform/file_dialog.h"
#include "platform/image_codec.h"
#include "platform/utf8.h"
#include "x_driver.h"

namespace fs = std::filesystem;

namespace {

// Client coordinates of the dialog's parts.
constexpr int first_folder_x = 20, first_folder_y = 60;
// Scripts add these offsets to the corner of the dialog's client rectangle. They follow the
// dialog's layout and have to change with it.
constexpr int first_file_x = 200, first_file_y = 60;
constexpr int cancel_x = 500, cancel_y = 312;

// The dialog functions do not return until the dialog closes, so the test thread cannot press keys
// itself. A test hands its key strokes and clicks as a script to ask_load or ask_save, which run
// the script beside the dialog and return the dialog's result code.
class FileDialogs : public ImageSlotTest {
 protected:
  void SetUp() override {
    ImageSlotTest::SetUp();
    dir_ = fs::temp_directory_path() / ("kvr_dialog_" + std::to_string(getpid()));
    fs::create_directories(dir_);
    // Folders and filter rows are globals that the dialogs update, so each test sets them afresh
    // and does not depend on what ran before it.
    set_dir(kvr_open_dir, dir_);
    set_dir(kvr_save_dir, dir_);
    // Cancelling compares with this 9 afterwards, so the two have to change together.
    kvr_open_filter_index = 9;
    kvr_save_filter_index = 2;
  }
  void TearDown() override {
    fs::remove_all(dir_);
    ImageSlotTest::TearDown();
  }
  static void set_dir(char (&to)[kvr_dir_size], const fs::path& dir) { platform::copy_utf8_cut(dir.string(), to, kvr_dir_size); }
  // One byte is enough, as these tests choose files by name and do not decode them.
  void touch(const std::string& name) { std::ofstream(dir_ / name) << "x"; }

  // Runs the user's part on another thread: it waits for the dialog, then acts.
  using Script = std::function<void(kvt::XDriver&, const kvt::Rect& client)>;
  // The caller has to keep the returned future: the destructor of a future from std::async waits
  // for its thread, so dropping it would block before the dialog is opened. The lambda copies
  // title and script because it goes on after this function has returned.
  static std::future<void> user(const char* title, Script script) {
    return std::async(std::launch::async, [title, script] {
      // The driver is created on the script's thread and lives as long as the script does.
      kvt::XDriver driver;
      const kvt::XWindowId w = driver.wait_for_window(title);
      // A failed ASSERT leaves only this lambda, so the script does not run without its window.
      ASSERT_NE(w, 0u);
      // Keys go where the focus is: wait until the dialog has it.
      ASSERT_TRUE(kvt::wait_until([&] { return driver.is_mapped(w) && driver.has_focus_within(w); }));
      script(driver, driver.client_rect(w));
    });
  }
  static void type_line(kvt::XDriver& d, const std::string& text) {
    d.type_text(text);
    d.key_stroke(XK_Return);
  }
  // The message is found by its looks, as black text on the dialog's grey in a picture of the
  // whole screen, so other colours in the dialog would need other values here.
  static void wait_for_text(kvt::XDriver& d, const std::string& text) {
    ASSERT_TRUE(kvt::wait_until([&] { return kvt::find_ui_text(d.grab_screen(), text, 0x000000, 0xD4D0C8).has_value(); }));
  }

  int ask_load(const Script& script) {
    // The script's thread has to be started first, since the next line blocks until the dialog is
    // closed.
    std::future<void> done = user("Load image file", script);
    const int code = AskLoadFileName(name_);
    // Waits for the script to end, so no late key stroke reaches the next dialog, and passes on an
    // exception thrown in it.
    done.get();
    return code;
  }
  int ask_save(const Script& script) {
    std::future<void> done = user("Save as", script);
    const int code = AskSaveFileName(name_);
    done.get();
    return code;
  }
  std::string path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
  // The starting text lets a test see that a cancelled dialog wrote nothing here.
  char name_[kvr_file_name_size] = "untouched";
};

TEST_F(FileDialogs, TypedNameIsJoinedToTheFolderAndRemembered) {
  touch("a.png");
  kvr_open_filter_index = 5;
  ASSERT_EQ(ask_load([](kvt::XDriver& d, const kvt::Rect&) { type_line(d, "a.png"); }), 0);
  EXPECT_EQ(std::string(name_), path("a.png"));
  EXPECT_EQ(std::string(kvr_open_dir), dir_.string());
  EXPECT_EQ(kvr_open_filter_index, 5);
}

// Upper-case patterns list lower-case names; other kinds stay out of the list.
TEST_F(FileDialogs, FileListShowsTheFilterAndAClickChoosesTheName) {
  // By name other.bmp comes before photo.png, so if the filter let it through, the click on the
  // first row would choose the wrong file.
  touch("other.bmp");
  touch("photo.png");
  kvr_open_filter_index = 5;
  ASSERT_EQ(ask_load([](kvt::XDriver& d, const kvt::Rect& c) {
              d.click(c.x + first_file_x, c.y + first_file_y);
              d.key_stroke(XK_Return);
            }),
            0);
  EXPECT_EQ(std::string(name_), path("photo.png"));
}

TEST_F(FileDialogs, FilterSwitchChangesTheListAndIsRemembered) {
  touch("b.png");
  touch("a.gif");
  kvr_open_filter_index = 5;
  ASSERT_EQ(ask_load([](kvt::XDriver& d, const kvt::Rect& c) {
              d.key_stroke(XK_Tab);  // from the name field to the filter choice
              d.key_stroke(XK_Up);   // row 4, GIF
              d.click(c.x + first_file_x, c.y + first_file_y);
              d.key_stroke(XK_Return);
            }),
            0);
  EXPECT_EQ(std::string(name_), path("a.gif"));
  EXPECT_EQ(kvr_open_filter_index, 4);
}

TEST_F(FileDialogs, TypedWildcardFiltersInsteadOfNaming) {
  // By name 0.png comes before a.gif, so the first row is a.gif only if the typed pattern took
  // effect.
  touch("0.png");
  touch("a.gif");
  kvr_open_filter_index = 1;
  ASSERT_EQ(ask_load([](kvt::XDriver& d, const kvt::Rect& c) {
              // Return on a pattern keeps the dialog open with a new list, which the click then
              // uses.
              type_line(d, "*.GIF");
              d.click(c.x + first_file_x, c.y + first_file_y);
              d.key_stroke(XK_Return);
            }),
            0);
  EXPECT_EQ(std::string(name_), path("a.gif"));
}

TEST_F(FileDialogs, TypedFolderAndParentEntryChangeTheFolder) {
  fs::create_directories(dir_ / "sub");
  // Written directly because touch is meant for names in the top folder of the test.
  std::ofstream(dir_ / "sub" / "in.png") << "x";
  touch("top.png");
  kvr_open_filter_index = 5;
  ASSERT_EQ(ask_load([](kvt::XDriver& d, const kvt::Rect&) {
              // The first Return enters the folder and leaves the dialog open; the second line is
              // then taken as a name inside it.
              type_line(d, "sub");
              type_line(d, "in.png");
            }),
            0);
  EXPECT_EQ(std::string(name_), (dir_ / "sub" / "in.png").string());
  // The folder remembered is the one the file was chosen in, not the one the dialog was opened
  // with.
  EXPECT_EQ(std::string(kvr_open_dir), (dir_ / "sub").string());
  // The next opening starts there; ".." leads back up.
  ASSERT_EQ(ask_load([](kvt::XDriver& d, const kvt::Rect& c) {
              // The first folder row is the parent entry, so the double click leads from sub back
              // to the test's folder, where top.png is the first file.
              d.double_click(c.x + first_folder_x, c.y + first_folder_y);
              d.click(c.x + first_file_x, c.y + first_file_y);
              d.key_stroke(XK_Return);
            }),
            0);
  EXPECT_EQ(std::string(name_), path("top.png"));
}

TEST_F(FileDialogs, MissingFileIsNotChosen) {
  touch("real.png");
  ASSERT_EQ(ask_load([](kvt::XDriver& d, const kvt::Rect&) {
              type_line(d, "missing.png");
              // Waiting for the text makes sure that the next Return answers the message and not
              // the dialog behind it.
              wait_for_text(d, "File not found.");
              d.key_stroke(XK_Return);  // the message's OK
              // The dialog is still open after the message, so it takes a cancel to end it, and
              // that gives the code 1.
              d.key_stroke(XK_Escape);
            }),
            1);
}

// A folder without read permission: the dialog says so on entering it and for a name
// typed there. The dialog's thread reads the file system as an ordinary user (its own
// file-system user), for whom the permission counts even when the suite runs as root.
TEST_F(FileDialogs, AnUnreadableFolderSaysSo) {
  fs::create_directories(dir_ / "locked");
  std::ofstream(dir_ / "locked" / "in.png") << "x";
  fs::permissions(dir_ / "locked", fs::perms::none);
  const int own_fs_user = setfsuid(65534);
  const int code = ask_load([](kvt::XDriver& d, const kvt::Rect&) {
    type_line(d, "locked");
    wait_for_text(d, "(The folder cannot be read.)");
    type_line(d, "in.png");
    wait_for_text(d, "The folder cannot be read.");
    EXPECT_FALSE(kvt::find_ui_text(d.grab_screen(), "File not found.", 0x000000, 0xD4D0C8));
    d.key_stroke(XK_Return);  // the message's OK
    d.key_stroke(XK_Escape);
  });
  setfsuid(own_fs_user);
  fs::permissions(dir_ / "locked", fs::perms::owner_all);
  EXPECT_EQ(code, 1);
}

struct CancelCase {
  const char* name;
  bool by_button;
};

class Cancelling : public FileDialogs, public testing::WithParamInterface<CancelCase> {};

TEST_P(Cancelling, ReturnsOneAndRemembersNothing) {
  touch("a.png");
  // A copy is needed, because the dialog works on the global array itself.
  const std::string before = kvr_open_dir;
  const bool by_button = GetParam().by_button;
  ASSERT_EQ(ask_load([by_button](kvt::XDriver& d, const kvt::Rect& c) {
              // A valid name is typed first, so the test shows that cancelling drops the text
              // instead of returning it.
              d.type_text("a.png");
              if (by_button) d.click(c.x + cancel_x, c.y + cancel_y);
              else d.key_stroke(XK_Escape);
            }),
            1);
  EXPECT_STREQ(name_, "untouched");
  EXPECT_EQ(std::string(kvr_open_dir), before);
  EXPECT_EQ(kvr_open_filter_index, 9);
}

INSTANTIATE_TEST_SUITE_P(Ways, Cancelling, testing::Values(CancelCase{"escape", false}, CancelCase{"button", true}),
                         [](const auto& p) { return std::string(p.param.name); });

// The question names the file the save will write: noname.jpg for the JPEG row.
TEST_F(FileDialogs, OverwriteQuestionIsAboutTheNameWithItsExtension) {
  touch("noname.jpg");
  kvr_save_filter_index = 3;
  ASSERT_EQ(ask_save([](kvt::XDriver& d, const kvt::Rect&) {
              d.key_stroke(XK_Return);  // "noname" is filled in
              wait_for_text(d, "already exists.");
              // Answering No returns to the dialog with the name still there, so the next Return
              // raises the same question a second time.
              d.key_stroke(XK_Return);  // No has the focus: back in the dialog
              d.key_stroke(XK_Return);
              wait_for_text(d, "already exists.");
              d.key_stroke(XK_Tab);
              d.key_stroke(XK_Return);  // Yes (Tab from No wraps to Yes)
            }),
            0);
  // The name comes back as typed, without the extension; KVR_SaveImage adds it when it writes.
  EXPECT_EQ(std::string(name_), path("noname"));
  EXPECT_EQ(kvr_save_filter_index, 3);
}

TEST_F(FileDialogs, NoQuestionWhenTheWrittenNameIsFree) {
  // With the PNG row chosen, the file that counts is noname.png, so an existing noname must not
  // raise the question.
  touch("noname");  // the typed name exists, noname.png does not
  kvr_save_filter_index = 5;
  ASSERT_EQ(ask_save([](kvt::XDriver& d, const kvt::Rect&) { d.key_stroke(XK_Return); }), 0);
  EXPECT_EQ(std::string(name_), path("noname"));
  EXPECT_EQ(std::string(kvr_save_dir), dir_.string());
}

// A pattern list is split at semicolons and one match is enough. Blanks around a pattern are
// ignored, *.* also takes a name without a dot, and a pattern has to fit up to the end of the
// name, so a.png.txt is not a PNG.
TEST(FilePatterns, CaseAndBlanksDoNotCount) {
  struct Case {
    const char* name;
    const char* patterns;
    bool match;
  };
  for (const Case& c : {Case{"photo.png", "*.PNG", true}, Case{"PHOTO.PNG", "*.png", true},
                        Case{"clip.avi", "*.AVI ", true}, Case{"scan.tiff", "*.TIF;*.TIFF", true},
                        Case{"scan.tif", "*.TIF;*.TIFF", true}, Case{"x.jpe", "*.JPG;*.JPEG;*.JPE", true},
                        Case{"README", "*.*", true}, Case{"a.bmp", "*.PNG", false},
                        Case{"a.png.txt", "*.PNG", false}, Case{"a.dib", " *.BMP ; *.DIB ", true}})
    EXPECT_EQ(platform::matches_patterns(c.name, c.patterns), c.match) << c.name << " " << c.patterns;
}

// The image window's commands, posted as the menu will post them.
TEST_F(FileDialogs, LoadAndSaveCommandsOfTheImageWindow) {
  ASSERT_EQ(KVR_CreateImage(1, "source", 0, 0, 8, 6, 100), 0);
  // Marks row 2 alone, so that after the round trip (4, 2) has the colour and (4, 3) is still 0.
  for (int x = 0; x < 8; ++x) KVR_PSet(x, 2, 0x3366CC);
  platform::Message m;
  m.type = platform::MessageType::command;
  m.command = kvr_command_save_image;
  // The message is only queued here. The dialog opens when pump dispatches it further down, which
  // leaves time to start the script's thread first.
  platform::post_message(kvr_images[1].hwnd, m);
  std::future<void> saving = user("Save as", [](kvt::XDriver& d, const kvt::Rect&) {
    d.type_text("saved");
    d.key_stroke(XK_Tab);
    // The count of three starts from row 2, which SetUp stored in kvr_save_filter_index.
    for (int i = 0; i < 3; ++i) d.key_stroke(XK_Down);  // row 2 (BMP) to row 5 (PNG)
    d.key_stroke(XK_Return);
  });
  // pump runs the whole dialog on this thread, so the script works while this condition is being
  // evaluated.
  ASSERT_TRUE(kvt::wait_until([&] {
    pump();
    return fs::exists(path("saved.png"));
  }));
  saving.get();

  ASSERT_EQ(KVR_CreateImage(2, "target", 100, 0, 8, 6, 100), 0);
  // The type set earlier stays in the message; only the command and the target window change.
  m.command = kvr_command_load_image;
  platform::post_message(kvr_images[2].hwnd, m);
  std::future<void> loading = user("Load image file", [](kvt::XDriver& d, const kvt::Rect&) { type_line(d, "saved.png"); });
  ASSERT_TRUE(kvt::wait_until([&] {
    pump();
    // KVR_Point reads the current slot, which is 2 since its creation, so this waits for the
    // loaded picture and not for the source.
    return KVR_Point(4, 2) == 0x3366CC;
  }));
  loading.get();
  EXPECT_EQ(kvr_current_image, 2);
  EXPECT_EQ(KVR_Point(4, 3), 0);
}

}  // namespace
