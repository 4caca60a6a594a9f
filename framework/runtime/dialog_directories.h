// The folders the open and save dialogs start in: the current directory at start-up,
// then the folder of each dialog's choice.
#pragma once

#include "framework/runtime/startup_state.h"

extern char kvr_open_dir[kvr_dir_size];
extern char kvr_save_dir[kvr_dir_size];
