// The open and save file dialogs: folder and file lists read from the file system, the
// filter choice, the name field, OK and Cancel, in a fixed-size window run modally
// (controls.h for the parts, control_base.h for the loop, message_box.h for the
// questions).
#include "file_dialog.h"

#include <fnmatch.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>

#include "platform/x11/control_base.h"
#include "controls.h"
#include "message_box.h"

namespace fs = std::filesystem;

namespace platform {

namespace {

// Runs one dialog around a DialogState on run_file_dialog's stack, which the window procedure
// reaches through the window's user data. Notifications go through command, which changes the
// folder, filter or name, and refresh rereads the folder into both lists. accept takes the typed
// text as a pattern, a folder to enter or a path to check and store. Setting done ends the modal
// loop; if no result was stored by then, the caller gets nothing.
constexpr int width = 560;
constexpr int height = 384;
constexpr int ok_id = 1;
constexpr int cancel_id = 2;
constexpr int path_id = 10;
constexpr int folders_id = 11;
constexpr int files_id = 12;
constexpr int name_id = 13;
constexpr int filters_id = 14;
constexpr const char* parent_entry = "..";
constexpr const char* unreadable_folder = "The folder cannot be read.";

struct DialogState {
  FileDialogRequest request;
  std::string folder;
  // 1-based like the request's index, while list rows count from 0: row 2 is filter 3.
  int filter = 1;
  std::string typed_patterns;  // a wildcard typed into the name field, until the filter changes
  WindowId dialog = nullptr, path = nullptr, folders = nullptr, files = nullptr, name = nullptr, filters = nullptr;
  bool done = false;
  std::optional<FileDialogResult> result;
};

std::string trimmed(std::string_view s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  // For "  a b " first is 2 and the last non-blank is 4, so 3 characters remain: "a b".
  return std::string(s.substr(first, s.find_last_not_of(" \t") - first + 1));
}

bool has_wildcard(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

bool less_ignoring_case(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    // UTF-8 bytes above 0x7F are negative where char is signed, and tolower is undefined for such
    // values; hence the casts.
    return std::tolower(static_cast<unsigned char>(x)) < std::tolower(static_cast<unsigned char>(y));
  });
}

const std::string& patterns_of(const DialogState& s) {
  // Static because a reference to it is returned. It serves when the filter number has no entry,
  // as with an empty filter list.
  static const std::string all = "*.*";
  if (!s.typed_patterns.empty()) return s.typed_patterns;
  if (s.filter >= 1 && s.filter <= static_cast<int>(s.request.filters.size())) return s.request.filters[s.filter - 1].patterns;
  return all;
}

// The name field's text for a filter: its patterns, blanks trimmed.
std::string field_patterns(const DialogState& s) {
  // Empty parts are dropped too: "*.JPG; *.JPEG ;" becomes "*.JPG;*.JPEG".
  std::string out;
  std::string_view rest = patterns_of(s);
  while (!rest.empty()) {
    const size_t end = rest.find(';');
    const std::string one = trimmed(rest.substr(0, end));
    if (!one.empty()) out += (out.empty() ? "" : ";") + one;
    rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
  }
  return out;
}

// Hidden entries (names starting with '.') are left out, as file managers do.
void refresh(DialogState& s) {
  std::vector<std::string> folders, files;
  std::error_code error;
  // The error_code forms keep an unreadable folder from throwing. A failure partway ends the loop,
  // and the entries read so far are still listed.
  for (fs::directory_iterator it(s.folder, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.empty() || name.front() == '.') continue;
    // Kept apart from error, so that one entry that cannot be examined does not end the listing;
    // it then counts as a file. Links to folders count as folders.
    std::error_code kind_error;
    if (it->is_directory(kind_error)) folders.push_back(name);
    else if (matches_patterns(name, patterns_of(s))) files.push_back(name);
  }
  std::sort(folders.begin(), folders.end(), less_ignoring_case);
  std::sort(files.begin(), files.end(), less_ignoring_case);
  // Added after sorting so that it stays on top; the root has no parent to offer.
  if (s.folder != "/") folders.insert(folders.begin(), parent_entry);
  set_list_items(s.folders, std::move(folders));
  set_list_items(s.files, std::move(files));
  // Empty lists alone would look like an empty folder.
  set_title(s.path, error ? s.folder + "  (" + unreadable_folder + ")" : s.folder);
}

void change_folder(DialogState& s, const fs::path& folder) {
  // Resolves "." and ".." by text alone: "/a/b/.." gives "/a/", and the next line makes it "/a".
  // With the slash left on, parent_path would return "/a" again instead of going up. The size
  // check keeps the root as "/".
  s.folder = folder.lexically_normal().string();
  if (s.folder.size() > 1 && s.folder.back() == '/') s.folder.pop_back();
  refresh(s);
}

void enter_selected_folder(DialogState& s) {
  const std::string item = list_selected_item(s.folders);
  if (item.empty()) return;
  change_folder(s, item == parent_entry ? fs::path(s.folder).parent_path() : fs::path(s.folder) / item);
}

void choose_filter(DialogState& s, int row) {
  // No selected row (-1) leaves the filter in force.
  if (row < 0) return;
  s.filter = row + 1;
  // Must come before field_patterns and refresh, since patterns_of prefers a typed pattern to the
  // chosen filter. A plain file name in the field survives the change; only a pattern is replaced.
  s.typed_patterns.clear();
  if (has_wildcard(title(s.name))) set_title(s.name, field_patterns(s));
  refresh(s);
}

void say(const DialogState& s, const std::string& text) { message_box(s.dialog, text, s.request.title); }

void accept(DialogState& s) {
  const std::string typed = trimmed(title(s.name));
  if (typed.empty()) return;
  if (has_wildcard(typed)) {
    // A pattern filters the list instead of naming a file.
    s.typed_patterns = typed;
    refresh(s);
    return;
  }
  // With the folder "/home", "x/../a.txt" becomes "/home/a.txt"; a name starting with '/' ignores
  // the folder.
  const fs::path path = (typed.front() == '/' ? fs::path(typed) : fs::path(s.folder) / typed).lexically_normal();
  std::error_code error;
  if (fs::is_directory(path, error)) {
    change_folder(s, path);
    set_title(s.name, s.request.kind == FileDialogKind::open ? field_patterns(s) : "");
    set_edit_selection(s.name, 0, -1);  // the next name typed replaces it
    return;
  }
  const std::string chosen = path.string();
  // Counts UTF-8 bytes, not letters; a path of exactly the limit passes.
  if (chosen.size() > s.request.max_path_bytes) return say(s, chosen + "\nThe file name is too long.");
  if (!fs::is_directory(path.parent_path(), error)) return say(s, chosen + "\nThe folder does not exist.");
  // Devices and other entries that are not regular files are refused like missing ones; links are
  // followed.
  if (s.request.kind == FileDialogKind::open && !fs::is_regular_file(path, error)) {
    if (error == std::errc::permission_denied) return say(s, chosen + "\n" + unreadable_folder);
    return say(s, chosen + "\nFile not found.\nCheck the file name and try again.");
  }
  if (s.request.kind == FileDialogKind::save) {
    // Only the question uses this name. The result keeps the chosen path, so a caller that adds an
    // extension has to do so again when writing.
    const std::string written = s.request.written_name ? s.request.written_name(chosen, s.filter) : chosen;
    if (fs::exists(written, error) &&
        !ask_yes_no(s.dialog, written + " already exists.\nDo you want to replace it?", s.request.title))
      return;
  }
  s.result = FileDialogResult{chosen, s.filter};
  s.done = true;
}

void command(DialogState& s, const Message& m) {
  switch (m.command) {
    case ok_id:
      // Enter arrives as a posted command without a source, while a click on OK carries the
      // button. So Enter in the folder list opens the selected folder, and the button still
      // accepts the name.
      if (!m.source && focused_window() == s.folders) return enter_selected_folder(s);
      return accept(s);
    case cancel_id:
      s.done = true;
      return;
    case folders_id:
      if (m.notify == notify_activated) enter_selected_folder(s);
      return;
    case files_id:
      if (m.notify == notify_changed || m.notify == notify_activated) {
        // Filled in before accept, which reads its path from the name field.
        set_title(s.name, list_selected_item(s.files));
        if (m.notify == notify_activated) accept(s);
      }
      return;
    case filters_id:
      if (m.notify == notify_changed) choose_filter(s, list_selection(s.filters));
      return;
    default:
      return;
  }
}

intptr_t dialog_proc(WindowId dialog, Message& message) {
  auto* s = static_cast<DialogState*>(user_data(dialog));
  if (!s) return default_window_proc(dialog, message);
  switch (message.type) {
    case MessageType::command:
      command(*s, message);
      return 0;
    case MessageType::close:
      // Only marks the end; the window is closed after the loop, not from inside its own message
      // handling.
      s->done = true;
      return 0;
    default:
      return default_window_proc(dialog, message);
  }
}

std::string start_folder(const std::string& wanted) {
  std::error_code error;
  // Made absolute so that going up ends at "/", which refresh compares against.
  if (!wanted.empty() && fs::is_directory(wanted, error)) return fs::absolute(wanted, error).lexically_normal().string();
  return fs::current_path(error).string();
}

// Creation order is also the Tab order: folders, files, name, filters, OK, Cancel. refresh comes
// last because it writes to the path text and both lists.
void build(DialogState& s) {
  WindowId d = s.dialog;
  create_static_text(d, 0, {10, 12, 70, 28}, "Folder:");
  s.path = create_static_text(d, path_id, {75, 12, width - 10, 28}, "");
  create_static_text(d, 0, {10, 36, 180, 52}, "Folders");
  create_static_text(d, 0, {190, 36, width - 10, 52}, "Files");
  s.folders = create_list_box(d, folders_id, {10, 54, 180, 264});
  s.files = create_list_box(d, files_id, {190, 54, width - 10, 264});
  create_static_text(d, 0, {10, 276, 110, 292}, "File name:");
  s.name = create_edit(d, name_id, {115, 272, 455, 294}, s.request.name);
  create_static_text(d, 0, {10, 306, 110, 322}, "Files of type:");
  s.filters = create_list_box(d, filters_id, {115, 302, 455, 374});
  create_button(d, ok_id, {470, 272, width - 10, 295}, "OK");
  create_button(d, cancel_id, {470, 302, width - 10, 325}, "Cancel");
  std::vector<std::string> names;
  for (const FileFilter& f : s.request.filters) names.push_back(f.text);
  set_list_items(s.filters, std::move(names));
  // Needed after the items are set, as new items leave nothing selected.
  set_list_selection(s.filters, s.filter - 1);
  refresh(s);
}

}  // namespace

bool matches_patterns(std::string_view name, std::string_view patterns) {
  const std::string file(name);
  while (!patterns.empty()) {
    const size_t end = patterns.find(';');
    const std::string one = trimmed(patterns.substr(0, end));
    patterns = end == std::string_view::npos ? std::string_view{} : patterns.substr(end + 1);
    // fnmatch would want a dot for "*.*" and so miss "README"; hence the shortcut. Otherwise
    // FNM_PERIOD makes a leading dot match only a literal one: "*.txt" does not take ".txt".
    if (one == "*.*" || one == "*") return true;
    if (!one.empty() && fnmatch(one.c_str(), file.c_str(), FNM_CASEFOLD | FNM_PERIOD) == 0) return true;
  }
  return false;
}

std::optional<FileDialogResult> run_file_dialog(WindowId owner, const FileDialogRequest& request) {
  if (!is_window(owner)) owner = nullptr;
  DialogState s;
  s.request = request;
  s.folder = start_folder(request.folder);
  // The inner max keeps the upper bound at 1 or more, since clamp needs ordered bounds. With three
  // filters an index of 5 becomes 3; with none it is 1.
  s.filter = std::clamp(request.filter_index, 1, std::max(1, static_cast<int>(request.filters.size())));

  s.dialog = create_centred_dialog(ensure_class("platform.file_dialog", dialog_proc), request.title, width, height,
                                   owner, &s);
  if (!s.dialog) return std::nullopt;
  build(s);
  show_window(s.dialog, true);
  bring_to_foreground(s.dialog);
  set_focus(s.name);
  set_edit_selection(s.name, 0, -1);
  run_modal_loop(s.dialog, owner, [&] { return s.done; });
  // The window's user data points at s, so the window is closed before s goes out of scope.
  close_dialog(s.dialog, owner);
  return s.result;
}

}  // namespace platform
