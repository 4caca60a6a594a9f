// The load and save dialogs of image windows over platform/file_dialog.h: titles, the
// filter tables, the remembered folders and rows, and the extension the save will add,
// so that the overwrite question is about the file really written.
#include "framework/image/image_file_dialogs.h"

#include <array>
#include <filesystem>
#include <string>

#include "framework/image/image_files.h"
#include "framework/runtime/dialog_directories.h"
#include "platform/file_dialog.h"
#include "platform/utf8.h"

// Both indexes count rows from 1, so 9 is the AVI row and 2 the BMP row of load_filters.
int kvr_open_filter_index = 9;
int kvr_save_filter_index = 2;

namespace {

// The order is part of the contract: the dialogs report a row by its place here, the save dialog
// offers the first six rows, and SaveFormatOfFilter maps those row numbers to formats. Moving a
// row means changing that switch and the starting indexes too.
const std::array<platform::FileFilter, 9> load_filters{{
    {"All Files (*.*)", "*.*"},
    {"BMP (*.BMP;*.RLE;*.DIB)", "*.BMP;*.RLE;*.DIB"},
    {"JPEG (*.JPG;*.JPEG;*.JPE)", "*.JPG;*.JPEG;*.JPE"},
    {"CompuServe GIF (*.GIF)", "*.GIF"},
    {"PNG (*.PNG)", "*.PNG"},
    {"TIFF (*.TIF;*.TIFF)", "*.TIF;*.TIFF"},
    {"WMF (*.WMF)", "*.WMF"},
    {"EMF (*.EMF)", "*.EMF"},
    {"AVI (*.AVI )", "*.AVI "},
}};
// Rows 1 to 6, All Files to TIFF; WMF, EMF and AVI can be chosen for loading only.
constexpr int save_filter_count = 6;

// The pattern a filter puts into the name field, without its blanks ("*.AVI").
std::string field_pattern(const std::string& pattern) {
  // Drops blanks anywhere in the pattern; the AVI row's "*.AVI " ends in one.
  std::string out;
  for (char c : pattern)
    if (c != ' ') out.push_back(c);
  return out;
}

// Keeps the folder part only: "/pics/cat.bmp" leaves "/pics". Taking the array by reference makes
// the compiler reject a buffer of another size.
void remember_folder(char (&directory)[kvr_dir_size], const std::string& path) {
  platform::copy_utf8_cut(std::filesystem::path(path).parent_path().string(), directory, kvr_dir_size);
}

void copy_name(const std::string& path, char name[kvr_file_name_size]) {
  platform::copy_utf8_cut(path, name, kvr_file_name_size);
}

}  // namespace

int SaveFormatOfFilter(int row) {
  switch (row) {
    // Row 1, All Files, names no format of its own and falls through to BMP.
    case 1:
    case 2: return KVR_FORMAT_BMP;
    case 3: return KVR_FORMAT_JPEG;
    case 4: return KVR_FORMAT_GIF;
    case 5: return KVR_FORMAT_PNG;
    case 6: return KVR_FORMAT_TIFF;
    default: return -1;
  }
}

int AskLoadFileName(char name[kvr_file_name_size]) {
  platform::FileDialogRequest request;
  request.kind = platform::FileDialogKind::open;
  request.title = "Load image file";
  request.filters.assign(load_filters.begin(), load_filters.end());
  request.filter_index = kvr_open_filter_index;
  request.folder = kvr_open_dir;
  // The index is a global that other code can set, so it is checked before it picks an element.
  // Row 9 reads element 8 and puts "*.AVI" into the name field; a row out of range leaves the
  // field empty.
  if (kvr_open_filter_index >= 1 && kvr_open_filter_index <= static_cast<int>(load_filters.size()))
    request.name = field_pattern(load_filters[kvr_open_filter_index - 1].patterns);
  // The chosen name must fit the caller's buffer whole.
  request.max_path_bytes = kvr_file_name_size - 1;
  std::optional<platform::FileDialogResult> chosen = platform::run_file_dialog(nullptr, request);
  // Cancelling returns before anything is stored, so the caller's name, the filter row and the
  // folder keep their old values.
  if (!chosen) return 1;
  copy_name(chosen->path, name);
  kvr_open_filter_index = chosen->filter_index;
  remember_folder(kvr_open_dir, chosen->path);
  return 0;
}

int AskSaveFileName(char name[kvr_file_name_size]) {
  platform::FileDialogRequest request;
  request.kind = platform::FileDialogKind::save;
  request.title = "Save as";
  request.filters.assign(load_filters.begin(), load_filters.begin() + save_filter_count);
  request.filter_index = kvr_save_filter_index;
  request.folder = kvr_save_dir;
  request.name = "noname";
  request.max_path_bytes = kvr_file_name_size - 1;
  // Works from the row passed in, not from kvr_save_filter_index, which changes only after the
  // dialog closes. With row 3, "cat" becomes "cat.jpg", while "cat.JPG" stays as it is.
  request.written_name = [](const std::string& path, int row) {
    const int format = SaveFormatOfFilter(row);
    return format < 0 ? path : AppendExtension(path, SaveFormatExtension(format));
  };
  std::optional<platform::FileDialogResult> chosen = platform::run_file_dialog(nullptr, request);
  if (!chosen) return 1;
  copy_name(chosen->path, name);
  // Must be stored before returning, because the caller derives the save format from this index.
  kvr_save_filter_index = chosen->filter_index;
  remember_folder(kvr_save_dir, chosen->path);
  return 0;
}
