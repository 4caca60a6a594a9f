// The folders the file dialogs start in, set by start-up and then by each dialog; apart
// from start-up so that the dialogs' users need not link the whole of it.
#include "framework/runtime/dialog_directories.h"

char kvr_open_dir[kvr_dir_size] = "";
char kvr_save_dir[kvr_dir_size] = "";
