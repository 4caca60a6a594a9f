// Image files dropped onto the main window, each opened in a new image window.
#pragma once

#include <string>
#include <vector>

// The longest path and file name a drop takes, in bytes without the terminating zero; a
// longer one is skipped, never cut (a cut path names another file).
constexpr size_t kvr_drop_path_limit = 259;

// Interface thread, for one drop: one slot counter runs through the whole drop from 0;
// items that are no readable image (folders included) are skipped silently.
void OpenDroppedFiles(const std::vector<std::string>& paths);
