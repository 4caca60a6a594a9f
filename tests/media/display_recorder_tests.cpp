// Recordings: pictures come back exactly, in order, with their times; a writer killed
// mid-way or stopped by a full disk leaves a file that plays up to its last whole cluster;
// a file that cannot be made, or a disk without room for ten seconds, is refused with the
// reason.
#include <gtest/gtest.h>

#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "media/display_recorder.h"
#include "video_reader.h"

namespace {

namespace fs = std::filesystem;
using kvr_media::DisplayRecorder;

// Picture k: sub-pixel stripes that move with k over noise, as hard as an interlaced
// display gets.
std::vector<uint32_t> picture(int k, int width, int height) {
  std::vector<uint32_t> words(static_cast<size_t>(width) * height);
  uint32_t seed = 77u + static_cast<uint32_t>(k);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      seed = seed * 1103515245u + 12345u;
      const uint32_t stripe = (x + k) % 3 == 0 ? 0xFF0000 : (x + k) % 3 == 1 ? 0x00FF00 : 0x0000FF;
      words[y * width + x] = (y / 8 + k) % 2 == 0 ? stripe : (seed >> 8) & 0xFFFFFF;
    }
  return words;
}

class Recordings : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/kvr_recordings_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { fs::remove_all(dir); }
  std::string file(const std::string& name) const { return (dir / name).string(); }

  // The decoded pictures are the first ones handed over, each exactly.
  static void expect_first_pictures(const media_test::DecodedPictures& got, int width, int height) {
    for (size_t k = 0; k < got.pictures.size(); ++k)
      ASSERT_TRUE(got.pictures[k] == picture(static_cast<int>(k), width, height)) << "picture " << k;
  }

  fs::path dir;
};

TEST_F(Recordings, SixtyPicturesComeBackExactlyInOrderWithTheirTimes) {
  constexpr int width = 800, height = 480, count = 60;
  std::string reason;
  std::unique_ptr<DisplayRecorder> recorder = DisplayRecorder::start(file("display.mkv"), width, height, reason);
  ASSERT_TRUE(recorder) << reason;
  EXPECT_EQ(recorder->encoder_name(), "libx264rgb");
  // Times as a live loop gives them: uneven.
  std::vector<int64_t> times;
  for (int k = 0; k < count; ++k) times.push_back(k * 100 + (k % 3) * 7);
  for (int k = 0; k < count; ++k) ASSERT_TRUE(recorder->add(picture(k, width, height).data(), times[k]));
  EXPECT_EQ(recorder->finish(), "");
  EXPECT_EQ(recorder->bytes_written(), static_cast<int64_t>(fs::file_size(file("display.mkv"))));

  const media_test::DecodedPictures got = media_test::read_pictures(file("display.mkv"));
  EXPECT_EQ(got.fault, "");
  ASSERT_EQ(got.width, width);
  ASSERT_EQ(got.height, height);
  ASSERT_EQ(got.pictures.size(), static_cast<size_t>(count));
  expect_first_pictures(got, width, height);
  for (int k = 0; k < count; ++k) EXPECT_NEAR(got.seconds[k], times[k] / 1000.0, 1e-9) << "picture " << k;
}

// Runs `write` in a child process that ends by itself; its exit status.
int in_child(const std::function<int()>& write) {
  const pid_t child = fork();
  if (child == 0) _exit(write());
  int status = 0;
  waitpid(child, &status, 0);
  return status;
}

TEST_F(Recordings, AWriterKilledMidWayLeavesAFileThatPlaysToItsLastCluster) {
  constexpr int width = 320, height = 240, count = 45;
  const std::string path = file("killed.mkv");
  const int status = in_child([&] {
    std::string reason;
    std::unique_ptr<DisplayRecorder> recorder = DisplayRecorder::start(path, width, height, reason);
    if (!recorder) return 1;
    // Ten pictures a second: a cluster holds ten.
    for (int k = 0; k < count; ++k)
      if (!recorder->add(picture(k, width, height).data(), k * 100)) return 2;
    // Once the file stops growing, the pictures are all encoded.
    int64_t size = -1;
    while (recorder->bytes_written() != size) {
      size = recorder->bytes_written();
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    raise(SIGKILL);
    return 3;
  });
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
  const media_test::DecodedPictures got = media_test::read_pictures(path);
  // The four closed clusters, whatever became of the fifth.
  EXPECT_GE(got.pictures.size(), 40u) << got.fault;
  EXPECT_LE(got.pictures.size(), static_cast<size_t>(count));
  expect_first_pictures(got, width, height);
}

TEST_F(Recordings, AFullDiskStopsTheRecordingAndLeavesAPlayableFile) {
  constexpr int width = 160, height = 120;
  const std::string path = file("full.mkv");
  constexpr rlim_t limit = 2 << 20;
  const int status = in_child([&] {
    // The write past the limit fails with EFBIG instead of ending the process.
    signal(SIGXFSZ, SIG_IGN);
    const rlimit size{limit, limit};
    if (setrlimit(RLIMIT_FSIZE, &size) != 0) return 10;
    std::string reason;
    std::unique_ptr<DisplayRecorder> recorder = DisplayRecorder::start(path, width, height, reason);
    if (!recorder) return 11;
    int k = 0;
    while (k < 1000 && recorder->add(picture(k, width, height).data(), k * 100)) ++k;
    if (k == 1000) return 12;
    const std::string failure = recorder->finish();
    return failure.rfind("the disk is full (", 0) == 0 ? 0 : 13;
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  ASSERT_EQ(WEXITSTATUS(status), 0);
  EXPECT_LE(fs::file_size(path), limit);
  const media_test::DecodedPictures got = media_test::read_pictures(path);
  EXPECT_GE(got.pictures.size(), 10u) << got.fault;
  expect_first_pictures(got, width, height);
}

// The free space at the start, counted on a real small disk: a 4 MB memory file system
// mounted on the folder in a mount namespace of a child's own (which needs root).
struct RoomCase {
  const char* name;
  int width, height;
  const char* refusal;  // empty: the recording starts and ends whole
};
class RecordingRoom : public Recordings, public testing::WithParamInterface<RoomCase> {};
constexpr int kNoSmallDisk = 20;

TEST_P(RecordingRoom, IsCheckedOnTheFoldersDiskAtTheStart) {
  const RoomCase& c = GetParam();
  const std::string path = file("small.mkv");
  const int status = in_child([&] {
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=4m") != 0)
      return kNoSmallDisk;
    std::string reason;
    std::unique_ptr<DisplayRecorder> recorder = DisplayRecorder::start(path, c.width, c.height, reason);
    if (*c.refusal) return !recorder && reason == c.refusal ? 0 : 1;
    if (!recorder || !recorder->add(picture(0, c.width, c.height).data(), 0)) return 2;
    if (!recorder->finish().empty()) return 3;
    return media_test::read_pictures(path).pictures.size() == 1 ? 0 : 4;
  });
  ASSERT_TRUE(WIFEXITED(status)) << status;
  if (WEXITSTATUS(status) == kNoSmallDisk) GTEST_SKIP() << "no mount namespace with a memory file system here";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Disks, RecordingRoom,
    // 800 x 480: 330 MB for ten seconds; 64 x 48: 2.6 MB, which the disk has.
    testing::Values(RoomCase{"DisplayOnASmallDisk", 800, 480, "no room: 329 MB free are needed for 10 s"},
                    RoomCase{"SmallPictureOnASmallDisk", 64, 48, ""}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(Recordings, AFileThatCannotBeMadeIsRefusedWithTheReason) {
  std::string reason;
  EXPECT_FALSE(DisplayRecorder::start(file("no/such/folder/x.mkv"), 64, 48, reason));
  EXPECT_EQ(reason, "No such file or directory");
}

}  // namespace
