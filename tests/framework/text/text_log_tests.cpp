// Log files of text windows on real windows: the result codes, what is logged and when,
// appending after a pause and after a copy, the file made anew at the first start, the
// name, failures to create and to reopen, and a destroyed window's log.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "clipboard_text.h"
#include "framework/runtime/startup_state.h"
#include "framework/text/text_log.h"
#include "text_test_support.h"

namespace {

using kvt::XDriver;

// Reads the file byte for byte, so line feeds compare exactly. A file that cannot be opened gives
// an empty string, which then fails against the expected text.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}


// Closes the modal box of this caption once it shows, from a helper thread, while this
// thread sits in the call that showed it.
class BoxCloser {
 public:
  // The caption is captured by value because the action runs on the helper thread. When the wait
  // yields 0, nothing is closed and seen_ stays false.
  explicit BoxCloser(std::string caption)
      : typist_([caption, this](XDriver& d) {
          const kvt::XWindowId box = d.wait_for_window(caption);
          seen_ = box != 0;
          if (box) d.request_close(box);
        }) {}
  // The && reads seen_ only once typist_.finish() has returned true, so a box that never appeared
  // makes this false too.
  bool finish() { return typist_.finish() && seen_; }

 private:
  // Declared before typist_: members are initialised in this order, so the flag exists before the
  // helper's action can store to it.
  std::atomic<bool> seen_{false};
  kvt::Typist typist_;
};

class Logs : public kvt::TextWindowTest {
 protected:
  // The name is the instance number followed by the window number, without padding: instance 0 and
  // window 0 give "00".
  std::string log0() const { return read_file(dir + "KOVRAL00.LOG"); }

  kvt::LogDirectory logs;
  // Bound to logs, so it must stay declared after it. The path ends in a slash, since file names
  // are appended directly.
  const std::string& dir = logs.path();
};

TEST_F(Logs, ResultCodes) {
  // Opened and destroyed again, so the closed-window cases address a slot that has already been in
  // use.
  ASSERT_EQ(KVR_OpenTextWindow(3, 500, 20, 200, 100), 0);
  ASSERT_EQ(KVR_DestroyTextWindow(3), 0);
  struct Case {
    const char* what;
    int (*call)(unsigned);
    unsigned n;
    int result;
  };
  // The rows share window 0's log and depend on their order: off, on at the first start, paused at
  // the stop, still paused after a second stop, and on again at the end.
  const Case cases[] = {
      {"start out of range", KVR_StartLog, 256, 3},    {"start closed window", KVR_StartLog, 3, 3},
      {"stop out of range", KVR_StopLog, 256, 2},      {"stop closed window", KVR_StopLog, 3, 2},
      {"copy out of range", KVR_CopyLog, 256, 4},      {"copy closed window", KVR_CopyLog, 3, 4},
      {"stop without a log", KVR_StopLog, 0, 1},       {"start", KVR_StartLog, 0, 0},
      {"start while logging", KVR_StartLog, 0, 1},     {"stop", KVR_StopLog, 0, 0},
      {"stop while paused", KVR_StopLog, 0, 0},        {"start while paused", KVR_StartLog, 0, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(c.n), c.result) << c.what;
  EXPECT_EQ(LogState(0), kvr_log_on);
  KVR_CloseLogs();
  EXPECT_EQ(LogState(0), kvr_log_off);
  EXPECT_EQ(slot(0).log_file, nullptr);
}

TEST_F(Logs, OnlyWhatIsPrintedWhileLoggingAndAPausedLogResumesAtItsEnd) {
  KVR_Printf("before\n");
  ASSERT_EQ(KVR_StartLog(0), 0);
  KVR_Printf("first %d\n", 1);
  ASSERT_EQ(KVR_StopLog(0), 0);
  KVR_Printf("second\n");
  EXPECT_NE(slot(0).log_file, nullptr) << "paused: the file stays open";
  ASSERT_EQ(KVR_StartLog(0), 0);
  KVR_Printf("third");
  KVR_CloseLogs();
  EXPECT_EQ(log0(), "first 1\nthird");
}

TEST_F(Logs, TheFirstStartOfTheRunMakesTheFileAnew) {
  // The temporary stream closes at the end of this statement, so the old text is in the file
  // before the log starts.
  std::ofstream(dir + "KOVRAL00.LOG") << "from an earlier run\n";
  ASSERT_EQ(KVR_StartLog(0), 0);
  KVR_Printf("new\n");
  KVR_CloseLogs();
  EXPECT_EQ(log0(), "new\n");
}

TEST_F(Logs, ATypedLineFollowsItsPromptWithALineFeed) {
  ASSERT_EQ(KVR_StartLog(0), 0);
  KVR_Printf("Width=");
  const kvt::XWindowId w = window;
  kvt::Typist typist([w](XDriver& d) {
    kvt::wait_for_input(d, w);
    d.type_text("640\n");
  });
  char line[256] = "";
  KVR_Input(line);
  EXPECT_TRUE(typist.finish());
  KVR_Printf("next");
  KVR_CloseLogs();
  EXPECT_EQ(log0(), "Width=640\nnext");
}

TEST_F(Logs, CopyWhileLoggingTakesEverythingSoFarAndTheLogGoesOn) {
  ASSERT_EQ(KVR_StartLog(0), 0);
  KVR_Printf("one\n");
  KVR_Printf("日本語\n");
  EXPECT_EQ(KVR_CopyLog(0), 0);
  EXPECT_EQ(kvt::clipboard_text(), "one\n日本語\n");
  EXPECT_EQ(LogState(0), kvr_log_on);
  // Shows that the copy left the file appending: a reopen that truncated would leave only "two".
  KVR_Printf("two\n");
  KVR_CloseLogs();
  EXPECT_EQ(log0(), "one\n日本語\ntwo\n");
}

TEST_F(Logs, CopyOfAPausedLogKeepsItPaused) {
  ASSERT_EQ(KVR_StartLog(0), 0);
  KVR_Printf("kept\n");
  ASSERT_EQ(KVR_StopLog(0), 0);
  EXPECT_EQ(KVR_CopyLog(0), 0);
  EXPECT_EQ(kvt::clipboard_text(), "kept\n");
  EXPECT_EQ(LogState(0), kvr_log_paused);
  // Printed between the copy and the restart, so it would show up in the file if the copy had
  // resumed the log.
  KVR_Printf("not logged\n");
  ASSERT_EQ(KVR_StartLog(0), 0);
  KVR_Printf("appended\n");
  KVR_CloseLogs();
  EXPECT_EQ(log0(), "kept\nappended\n");
}

TEST_F(Logs, CopyWithoutAFileShowsThePauseBox) {
  // Must exist before the call below, which does not return until somebody closes its modal box.
  BoxCloser closer("Pause");
  EXPECT_EQ(KVR_CopyLog(0), 2);
  EXPECT_TRUE(closer.finish());
  EXPECT_EQ(LogState(0), kvr_log_off);
}

TEST_F(Logs, AFileThatCannotBeCreatedShowsTheErrorBoxAndTheStateStaysOff) {
  struct Case {
    const char* what;
    std::string start_dir;
  };
  // Occupies the log's own name, which is what makes the second case fail.
  mkdir((dir + "KOVRAL00.LOG").c_str(), 0755);
  const Case cases[] = {
      {"a folder that does not exist", dir + "missing/"},
      {"the name is a directory", dir},
      {"longer than a path may be", dir + std::string(kvr_dir_size - 1 - dir.size() - 1, 'd') + "/"},
  };
  for (const Case& c : cases) {
    // Guards the strcpy below. The longest case comes to exactly kvr_dir_size - 1 characters,
    // slash included, leaving one for the terminator.
    ASSERT_LT(c.start_dir.size(), static_cast<size_t>(kvr_dir_size)) << c.what;
    std::strcpy(kvr_start_dir, c.start_dir.c_str());
    BoxCloser closer("Error");
    EXPECT_EQ(KVR_StartLog(0), 2) << c.what;
    EXPECT_TRUE(closer.finish()) << c.what;
    EXPECT_EQ(LogState(0), kvr_log_off) << c.what;
    EXPECT_EQ(slot(0).log_file, nullptr) << c.what;
  }
}

TEST_F(Logs, TheNameIsBuiltWholeOrNotAtAll) {
  struct Case {
    std::string start_dir;
    int instance;
    unsigned n;
    std::optional<std::string> name;
  };
  // 4002 characters of folder plus the 12 of "KOVRAL00.LOG" make 4014, which still fits in a Linux
  // path of 4096.
  const std::string long_dir = "/" + std::string(4000, 'l') + "/";
  // The folder has PATH_MAX - 10 characters, so with the 12 of the file name the whole is PATH_MAX
  // + 2 and no name may come back, not even a shortened one.
  const std::string too_long = "/" + std::string(PATH_MAX - 12, 'l') + "/";
  const Case cases[] = {
      {"/tmp/", 0, 12, "/tmp/KOVRAL012.LOG"},
      {"/tmp/", 3, 255, "/tmp/KOVRAL3255.LOG"},
      {long_dir, 0, 0, long_dir + "KOVRAL00.LOG"},
      {too_long, 0, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    std::strcpy(kvr_start_dir, c.start_dir.c_str());
    kvr_instance = c.instance;
    EXPECT_EQ(LogFileName(c.n), c.name) << c.start_dir.size() << " " << c.n;
  }
}

TEST_F(Logs, AFailedReopenAfterTheCopyTurnsTheLogOff) {
  ASSERT_EQ(KVR_StartLog(0), 0);
  KVR_Printf("one\n");
  // The log's name becomes a directory: it reads as empty and cannot be appended to.
  ASSERT_EQ(std::remove((dir + "KOVRAL00.LOG").c_str()), 0);
  // Works only after the remove above, as mkdir fails on a name that exists.
  ASSERT_EQ(mkdir((dir + "KOVRAL00.LOG").c_str(), 0755), 0);
  BoxCloser closer("Error");
  KVR_CopyLog(0);
  EXPECT_TRUE(closer.finish());
  EXPECT_EQ(LogState(0), kvr_log_off);
  EXPECT_EQ(slot(0).log_file, nullptr);
  // With the state off and log_file null, printing must still get through.
  KVR_Printf("into no file\n");
}

TEST_F(Logs, ADestroyedWindowsLogIsClosedAndANewWindowStartsItsOwn) {
  ASSERT_EQ(KVR_StartLog(0), 0);
  KVR_Printf("old window\n");
  ASSERT_EQ(KVR_DestroyTextWindow(0), 0);
  // Read before any KVR_CloseLogs, so destroying the window alone must have put the line in the
  // file.
  EXPECT_EQ(log0(), "old window\n") << "closed, so flushed";
  ASSERT_EQ(KVR_OpenTextWindow(0, 20, 20, 400, 300), 0);
  EXPECT_EQ(LogState(0), kvr_log_off);
  ASSERT_EQ(KVR_StartLog(0), 0);
  KVR_Printf("new window\n");
  KVR_CloseLogs();
  // The old window's line is gone: the first start in a reopened slot makes the file anew instead
  // of appending as a resumed log does.
  EXPECT_EQ(log0(), "new window\n");
}

}  // namespace
