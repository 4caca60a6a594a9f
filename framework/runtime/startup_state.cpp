// The instance number and the start-up directory, apart from start-up itself, so that
// the parts which only read them (the log files' names) link without the main window
// and the worker.
#include "framework/runtime/startup_state.h"

int kvr_instance = 0;
char kvr_start_dir[kvr_dir_size] = "";
