// How a framework process ends when things go wrong: the user program calls exit(n), it
// posts a message of its own type to the main window, the X server goes away under it,
// or Exit comes while the cameras are still opening and never deliver. Each runs the
// scripted program "ends" as a real process.
#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "script_harness.h"
#include "x_server.h"

namespace {


std::string stderr_of(const kvt::ScriptProcess& program) {
  std::ifstream in(program.directory() + "/stderr");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Once the program and its main window are up, tells it what to do.
void tell_when_ready(kvt::ScriptProcess& program, kvt::MainWindowKeys& keys, const char* word) {
  ASSERT_TRUE(keys.find());
  ASSERT_TRUE(program.wait_for("ready"));
  program.tell(word);
}

// Once the report line is there, the operator presses X (Exit); the exit code.
std::optional<int> exit_after(kvt::ScriptProcess& program, kvt::MainWindowKeys& keys, const char* line) {
  if (!program.wait_for(line)) return std::nullopt;
  keys.press(XK_x);
  return program.wait_exit();
}

// exit(n) is a common way for a program to give up; it ends with status n wherever it
// is called, with nothing else on stderr.
class ExitInTheProgram : public ::testing::TestWithParam<const char*> {};

TEST_P(ExitInTheProgram, EndsWithTheProgramsStatus) {
  kvt::ScriptProcess program{KVR_SCRIPT_ENDS};
  ASSERT_TRUE(program.wait_for("ready"));
  program.tell(GetParam());
  EXPECT_EQ(program.wait_exit(), 37);
  EXPECT_EQ(stderr_of(program), "");
}

INSTANTIATE_TEST_SUITE_P(Ends, ExitInTheProgram, ::testing::Values("exit in ready", "exit in main"));

TEST(ProgramMessages, AUserMessageToTheMainWindowIsTheProgramsOwnAndWorkStillRunsThere) {
  kvt::ScriptProcess program{KVR_SCRIPT_ENDS};
  kvt::MainWindowKeys keys;
  tell_when_ready(program, keys, "user message");
  ASSERT_TRUE(program.wait_for("interface ran"));
  EXPECT_EQ(exit_after(program, keys, "main begins"), 0);
}

// Exit's wait dispatches nothing: a call the worker sends to the interface thread then
// fails at once, and the worker's clean end closes the cameras before the forced end.
TEST(ExitWhileSending, TheWorkersCallToTheInterfaceThreadFailsAndItsCleanEndRuns) {
  kvt::ScriptProcess program{KVR_SCRIPT_ENDS};
  kvt::MainWindowKeys keys;
  tell_when_ready(program, keys, "move at stop");
  EXPECT_EQ(exit_after(program, keys, "main begins"), 0);
  EXPECT_EQ(program.count("moved"), 1);
  EXPECT_EQ(program.count("cameras closed on worker"), 1);
  EXPECT_EQ(program.count("cameras closed on interface"), 0);
}

// The program runs on a server of its own, which is then killed.
TEST(LostServer, EndsWithStatusOneAndOneLineAfterClosingTheCameras) {
  auto server = std::make_unique<kvt::PrivateXServer>();
  kvt::ScriptProcess program{KVR_SCRIPT_ENDS};
  ASSERT_TRUE(program.wait_for("ready"));
  program.tell("synthetic cameras");
  ASSERT_TRUE(program.wait_for("cameras open 0"));
  ASSERT_TRUE(program.wait_for("main begins"));
  server.reset();
  EXPECT_EQ(program.wait_exit(), 1);
  EXPECT_EQ(program.count("cameras closed open=0"), 1);
  EXPECT_EQ(stderr_of(program), "lost the connection to the X server\n");
}

// The worker stuck in a file camera's open (a fifo that no program writes is refused
// before anything opens it) or inside an oxc_ call for good: Exit still ends the process
// after its wait, and so does losing the X server.
struct StuckCase {
  const char* word;
  const char* report;
  const char* stderr_text;  // the program's own lines before the end's
};
const StuckCase stuck_cases[] = {
    {"fifo camera", "opening", "not a regular file\n"},
    {"stuck in the camera module", "stuck", ""},
};

class StuckWorker : public ::testing::TestWithParam<StuckCase> {};

TEST_P(StuckWorker, ExitEndsTheProcess) {
  kvt::ScriptProcess program{KVR_SCRIPT_ENDS};
  kvt::MainWindowKeys keys;
  tell_when_ready(program, keys, GetParam().word);
  EXPECT_EQ(exit_after(program, keys, GetParam().report), 0);
  EXPECT_TRUE(stderr_of(program).ends_with(GetParam().stderr_text)) << stderr_of(program);
}

TEST_P(StuckWorker, LosingTheServerEndsTheProcess) {
  auto server = std::make_unique<kvt::PrivateXServer>();
  kvt::ScriptProcess program{KVR_SCRIPT_ENDS};
  ASSERT_TRUE(program.wait_for("ready"));
  program.tell(GetParam().word);
  ASSERT_TRUE(program.wait_for(GetParam().report));
  server.reset();
  EXPECT_EQ(program.wait_exit(), 1);
  EXPECT_TRUE(stderr_of(program).ends_with("lost the connection to the X server\n")) << stderr_of(program);
}

INSTANTIATE_TEST_SUITE_P(Ends, StuckWorker, ::testing::ValuesIn(stuck_cases), [](const auto& info) {
  return info.index == 0 ? std::string("InAFifoCamerasOpen") : std::string("InTheCameraModule");
});

// Exit's forced end closes the cameras while the worker is still inside oxc_Open waiting
// (for ten minutes) for a first frame that never comes.
TEST(ExitWhileOpening, AnOpenWaitingForASilentCameraDoesNotHoldTheEnd) {
  kvt::ScriptProcess program{KVR_SCRIPT_ENDS};
  kvt::MainWindowKeys keys;
  tell_when_ready(program, keys, "silent camera");
  EXPECT_EQ(exit_after(program, keys, "opening"), 0);
}

}  // namespace
