// The instance number and the start-up directory, which start-up sets and the log files'
// names read.
#pragma once

constexpr int kvr_dir_size = 4096;  // bytes of each directory copy, zero included

// This process's number among the framework processes on the display, 0 to 9.
extern int kvr_instance;
// The current directory at start-up, ending in '/': where log files go.
extern char kvr_start_dir[kvr_dir_size];
