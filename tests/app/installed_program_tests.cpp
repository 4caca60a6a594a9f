// The program as `cmake --install` lays it out: installed into one prefix, the prefix
// then moved elsewhere, and the program started from there on the test's X server (no
// window manager). It must find its codec configuration beside itself: a WMF picture
// with text, dropped on the main window, shows as the codecs of the build draw it.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "child_process.h"
#include "framework/runtime/startup.h"
#include "platform/image_codec.h"
#include "x_driver.h"
#include "xdnd_source.h"

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

// Generous, for runs in parallel with other test programs: the waits poll and end as
// soon as what they wait for is there.

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class InstalledProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string base = (fs::temp_directory_path() / "kvr_installed_XXXXXX").string();
    ASSERT_NE(mkdtemp(base.data()), nullptr);
    work = base;
    const fs::path first = work / "first";
    const std::string install = std::string("'") + KVR_CMAKE + "' --install '" + KVR_BUILD_DIR + "' --prefix '" +
                                first.string() + "' >'" + (work / "install.log").string() + "' 2>&1";
    ASSERT_EQ(std::system(install.c_str()), 0) << read_file(work / "install.log");
    fs::copy(first, prefix(), fs::copy_options::recursive);
    fs::remove_all(first);
  }
  void TearDown() override {
    program.kill_now();
    std::error_code ignored;
    fs::remove_all(work, ignored);
  }
  fs::path prefix() const { return work / "moved"; }
  fs::path installed_program() const { return prefix() / "bin" / "kovral_lenti"; }

  // Clicks the main window's status line, below the menu bar; without a window manager
  // the program gives itself the focus on the click.
  bool focus_main_window(kvt::XWindowId w) {
    const kvt::Rect r = x.client_rect(w);
    x.click(r.x + r.width / 2, r.y + r.height - 8);
    return kvt::wait_until([&] { return x.takes_keys(w); });
  }

  fs::path work;
  kvt::ChildProcess program{"kvr_installed_run"};
  kvt::XDriver x;
};

TEST_F(InstalledProgram, HasItsDesktopEntryAndIcon) {
  const std::string entry = read_file(prefix() / "share/applications/kovral-lenti.desktop");
  ASSERT_FALSE(entry.empty());
  EXPECT_NE(entry.find("\nExec=kovral_lenti\n"), std::string::npos) << entry;
  EXPECT_NE(entry.find("\nIcon=kovral-lenti\n"), std::string::npos) << entry;
  EXPECT_TRUE(fs::is_regular_file(prefix() / "share/icons/hicolor/scalable/apps/kovral-lenti.svg"));
  EXPECT_TRUE(fs::is_regular_file(installed_program()));
}

TEST_F(InstalledProgram, ReadsAWmfPictureWithTextFromAMovedPrefix) {
  const fs::path wmf = fs::path(KVR_SOURCE_DIR) / "tests/data/images/seed_text.wmf";
  // The picture as the build's codecs draw it, text and all.
  const std::optional<platform::DecodedImage> expected = platform::decode_image_file(wmf.string());
  ASSERT_TRUE(expected);

  program.start(installed_program().string(), {"KOVRAL_CAMERAS=synthetic:still"});
  ASSERT_TRUE(kvt::wait_until([&] { return x.find_window_with_prefix("lenti-display(") != 0; }));
  const kvt::XWindowId main_window = x.wait_for_window(kvr_main_caption);
  ASSERT_NE(main_window, 0u);
  // Drops open pictures only while the loop is stopped.
  ASSERT_TRUE(focus_main_window(main_window));
  x.key_stroke(XK_c);
  ASSERT_TRUE(kvt::wait_until([&] { return x.find_window_with_prefix("lenti-display(") == 0; }));

  const kvt::Rect r = x.client_rect(main_window);
  // The windows close before the loop's end is over, and the main window takes drops
  // only once it is: a refused drop opens nothing, so it is dropped again until taken.
  EXPECT_TRUE(kvt::wait_until([&] {
    return kvt::start_drag({main_window, r.x + r.width / 2, r.y + r.height - 8, kvt::file_uri(wmf.string()) + "\r\n"})
        .get()
        .finished_accepted;
  }));
  kvt::XWindowId shown = 0;
  ASSERT_TRUE(kvt::wait_until([&] { return (shown = x.find_window_with_prefix("000 seed_text.wmf(")) != 0; }));
  // A picture smaller than the smallest window is shown zoomed: its dark text, counted
  // as the codecs' own test counts it, scaled with the window.
  const auto ink = [](const std::vector<uint32_t>& pixels) {
    return std::count_if(pixels.begin(), pixels.end(), [](uint32_t c) { return (c & 0xFF) < 0x80; });
  };
  const long decoded_ink = ink(expected->argb);
  ASSERT_GT(decoded_ink, 20) << "the picture has its word";
  kvt::Picture picture;
  EXPECT_TRUE(kvt::wait_until(
      [&] {
        picture = x.grab(shown);
        const double scale = double(picture.width) * picture.height / (double(expected->width) * expected->height);
        return std::abs(ink(picture.pixels) - decoded_ink * scale) <= decoded_ink * scale * 0.25;
      }))
      << x.window_title(shown) << ": " << ink(picture.pixels) << " dark pixels shown, " << decoded_ink << " decoded";
}

// Without the configuration of its own prefix, the program finds none elsewhere (the
// build's or the source tree's) and says so.
TEST_F(InstalledProgram, WithoutItsCodecConfigurationSaysSo) {
  fs::remove_all(prefix() / "share/kovral/codec_config");
  const fs::path errors = work / "stderr.txt";
  const fs::path starter = work / "start.sh";
  std::ofstream(starter) << "#!/bin/sh\nexec '" << installed_program().string() << "' 2>'" << errors.string() << "'\n";
  fs::permissions(starter, fs::perms::owner_exec, fs::perm_options::add);
  program.start(starter.string(), {"KOVRAL_CAMERAS=synthetic:still"});
  EXPECT_TRUE(kvt::wait_until(
      [&] {
        return read_file(errors).find("KOVRAL: no codec configuration (share/kovral/codec_config) beside the program") !=
               std::string::npos;
      }))
      << read_file(errors);
}

}  // namespace
