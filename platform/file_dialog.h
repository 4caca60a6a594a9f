// Open and save file dialogs of our own: a folder list with the parent, the files of the
// folder that match the chosen filter, the filter choice, a name field, OK and Cancel.
// Names are UTF-8 paths. Modal to the owner, like the message boxes.
// Threads: on the calling thread, whose messages its loop dispatches meanwhile.
#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "window.h"

namespace platform {

struct FileFilter {
  std::string text;      // shown in the filter choice
  std::string patterns;  // "*.JPG;*.JPEG"
};

enum class FileDialogKind { open, save };

struct FileDialogRequest {
  FileDialogKind kind = FileDialogKind::open;
  std::string title;
  std::vector<FileFilter> filters;
  int filter_index = 1;  // 1-based
  std::string folder;    // where it starts; the current folder when it is none
  std::string name;      // the name field's first text
  size_t max_path_bytes = 4095;
  // Save: the name that will really be written for a chosen path and filter, which the
  // overwrite question is about.
  std::function<std::string(const std::string& path, int filter_index)> written_name;
};

struct FileDialogResult {
  std::string path;  // the chosen name joined to the dialog's folder
  int filter_index = 1;
};

// Nothing when the user cancelled.
std::optional<FileDialogResult> run_file_dialog(WindowId owner, const FileDialogRequest& request);

// Whether a file name matches one of the ';'-separated patterns ('*', '?'), whatever the
// letter case; blanks around a pattern do not count, and "*.*" matches every name.
bool matches_patterns(std::string_view name, std::string_view patterns);

}  // namespace platform
