// The text windows' records.
#include "framework/text/text_slots.h"

// Gives the text windows' shared state its storage, zeroed before main runs.
TextWindowSlot kvr_text_windows[KVR_TEXT_WINDOWS];
std::atomic<int> kvr_current_text_window{0};
platform::Surface* kvr_text_painted_copies[KVR_TEXT_WINDOWS] = {};
