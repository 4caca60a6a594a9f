/*
 * Defines the process-wide close hook, null until a function is stored.
 */
#include "base/program_close_hook.h"

std::atomic<void (*)()> kvr_program_close_hook{nullptr};
