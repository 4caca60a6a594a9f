// The generated source re-creates the layout: a scripted user program builds a layout
// from source lines and reports it; the report's source, built again by a fresh
// program, gives the same report. On a server without a window manager.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "clipboard_text.h"
#include "script_harness.h"

namespace {


// Builds the layout in a fresh program and returns the source its report generated.
std::string report_of(const std::string& source) {
  kvt::ScriptProcess program(KVR_SCRIPT_LAYOUT);
  std::ofstream(program.directory() + "/layout.src") << source;
  program.tell("go");
  EXPECT_TRUE(program.wait_for("built"));
  program.tell("report");
  EXPECT_TRUE(program.wait_for("reported"));
  EXPECT_EQ(program.lines(), (std::vector<std::string>{"built", "reported"}));
  return kvt::clipboard_text();
}

TEST(Layout, TheGeneratedSourceRebuildsTheSameLayout) {
  const std::string hand_written =
      "\tKVR_OpenTextWindow(0,648,0,439,135);\n"
      "\tKVR_OpenTextWindow(3,700,400,300,200);\n"
      "\tKVR_CreateImage(2,\"basepic\",0,0,320,240,100);\n"
      "\tKVR_CreateImage8FL(5,\"a \\\"quoted\\\", title\",330,0,160,120,200);\n"
      "\tKVR_OpenInputBox(0,500,2);\n"
      "\tKVR_ResizeInputBox(90,60);\n"
      "\tKVR_SetInputBoxTitle(0,\"Width\");\n"
      "\tKVR_SetInputBoxTitle(1,\"C:\\\\pitch\\t\\0017\");\n"
      "\tKVR_OpenButtonBox(300,600,3,2);\n"
      "\tKVR_ResizeButtonBox(330,80);\n"
      "\tKVR_SetButtonBoxTitle(0,\"A\\nB\");\n"
      "\tKVR_SetButtonBoxTitle(4,\"Halt\");\n"
      "\tKVR_SetForeground(KVRMAINWINDOW);\n";
  const std::string first = report_of(hand_written);
  EXPECT_NE(first.find("\tKVR_CreateImage8FL(5,\"a \\\"quoted\\\", title\",330,0,160,120,200);\n"), std::string::npos)
      << first;
  EXPECT_NE(first.find("\tKVR_OpenTextWindow(3,700,400,300,200);\n"), std::string::npos) << first;
  EXPECT_NE(first.find("\tKVR_ResizeInputBox(90,60);\n"), std::string::npos) << first;
  EXPECT_NE(first.find("\tKVR_SetInputBoxTitle(1,\"C:\\\\pitch\\t\\0017\");\n"), std::string::npos) << first;
  EXPECT_NE(first.find("\tKVR_SetButtonBoxTitle(0,\"A\\nB\");\n"), std::string::npos) << first;
  EXPECT_NE(first.find("\tKVR_SetButtonBoxTitle(4,\"Halt\");\n"), std::string::npos) << first;
  EXPECT_EQ(report_of(first), first);
}

}  // namespace
