// Start-up and shut-down of a framework process on the interface thread. What it sets
// for others is declared beside its definitions: startup_state.h (the instance number,
// the start directory), dialog_directories.h, main_window_handles.h (the display depth).
#pragma once

#include <string>

constexpr int kvr_instance_limit = 10;
// The banner, two spaces, and the credit.
constexpr const char* kvr_main_caption = "KOVRAL 7.3  2009/4/30  KOVRAL developers";

// The main window's class name of an instance: "kovral_mw%d".
std::string MainWindowClassName(int instance);
// Claims the first free instance number on the display; -1 when all ten are taken.
int ClaimInstanceNumber();
// The directory with a '/' appended when it does not end in one.
std::string WithTrailingSeparator(std::string directory);

// The whole life of the process from start-up to shut-down; returns the exit code.
int RunFramework(int argc, char** argv);
