// Storage of the run-state words, all 0 at start-up.
#include "framework/runtime/run_state.h"

std::atomic<int> kvr_start{0};
std::atomic<int> kvr_running{0};
std::atomic<int> kvr_stop{0};
std::atomic<int> kvr_exit{0};
std::atomic<int> kvr_line_input{0};
