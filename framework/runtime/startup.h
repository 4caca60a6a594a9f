// Start-up and shut-down of a framework process on the interface thread, and the state
// they keep: the instance number, the display depth and the directories of the start.
#pragma once

#include <string>

constexpr int kvr_instance_limit = 10;
// The banner, two spaces, and the credit.
constexpr const char* kvr_main_caption = "KOVRAL 7.3  2009/4/30  KOVRAL developers";
constexpr int kvr_dir_size = 4096;  // bytes of each directory copy, zero included

// This process's number among the framework processes on the display, 0 to 9.
extern int kvr_instance;
// Bits per pixel of the display.
extern int kvr_screen_bits;
// The current directory at start-up: initial folders of the open and save dialogs, and
// where log files go (kvr_start_dir always ends in '/').
extern char kvr_open_dir[kvr_dir_size];
extern char kvr_save_dir[kvr_dir_size];
extern char kvr_start_dir[kvr_dir_size];

// The main window's class name of an instance: "kovral_mw%d".
std::string MainWindowClassName(int instance);
// Claims the first free instance number on the display; -1 when all ten are taken.
int ClaimInstanceNumber();
// The directory with a '/' appended when it does not end in one.
std::string WithTrailingSeparator(std::string directory);

// The whole life of the process from start-up to shut-down; returns the exit code.
int RunFramework(int argc, char** argv);
