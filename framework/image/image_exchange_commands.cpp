// Cut, copy, paste, load, save and drops of the image window, as the window procedure
// hands them on; the clipboard calls are image_clipboard.h, the files image_files.h.
#include "framework/image/image_exchange_commands.h"

#include "framework/image/clear_image.h"
#include "framework/image/image_clipboard.h"
#include "framework/image/image_file_dialogs.h"
#include "framework/image/image_files.h"
#include "framework/image/image_window.h"
#include "platform/message.h"
#include "platform/window.h"

namespace {

// Turns command and file-drop messages of an image window into clipboard, load and save calls.
// HandleImageExchangeMessages chooses by message type, then command chooses by number. The
// clipboard actions are given the slot found for the window, whereas the file actions select that
// slot first, because KVR_LoadImage and KVR_SaveImage work on kvr_current_image.
void cut(unsigned slot) {
  if (!CopyToClipboard(slot)) return;  // the picture stays unless it is on the clipboard
  KVR_ClearImage(static_cast<int>(slot));
  platform::invalidate(kvr_images[slot].hwnd);
}

// Only the first dropped file is loaded. A window without a slot is left before anything is drawn
// or selected back.
void load_dropped(platform::WindowId window, const std::vector<std::string>& files) {
  if (files.empty()) return;
  if (SelectSlotByWindow(window) < 0) return;
  KVR_LoadImage(files.front().c_str(), 0, 0);
  platform::invalidate(kvr_images[kvr_current_image].hwnd);
  KVR_SelectBack();
  platform::bring_to_foreground(window);
}

void load(platform::WindowId window) {
  SelectSlotByWindow(window);
  char name[kvr_file_name_size];
  if (AskLoadFileName(name) != 0) return;
  KVR_LoadImage(name, 0, 0);
  if (SlotInUse(static_cast<unsigned>(kvr_current_image))) platform::invalidate(kvr_images[kvr_current_image].hwnd);
}

// The result is not reported, as with every save from the window.
void save(platform::WindowId window) {
  SelectSlotByWindow(window);
  char name[kvr_file_name_size];
  if (AskSaveFileName(name) != 0) return;
  // Read after the dialog, which stores the chosen row: row 3 gives KVR_FORMAT_JPEG, and a row
  // outside 1 to 6 gives -1, so that nothing is saved.
  const int format = SaveFormatOfFilter(kvr_save_filter_index);
  if (format < 0 || !SlotInUse(static_cast<unsigned>(kvr_current_image))) return;
  const ImageSlot& slot = kvr_images[kvr_current_image];
  KVR_SaveImage(format, name, slot.width, slot.height);
}

bool command(platform::WindowId window, int id) {
  // Negative when the window has no slot. The clipboard cases then do nothing, but still report
  // the command as handled.
  const int slot = FindSlotByWindow(window);
  switch (id) {
    case kvr_command_load_image:
      load(window);
      return true;
    case kvr_command_save_image:
      save(window);
      return true;
    case kvr_command_cut:
      if (slot >= 0) cut(static_cast<unsigned>(slot));
      return true;
    case kvr_command_copy:
      if (slot >= 0) CopyToClipboard(static_cast<unsigned>(slot));
      return true;
    case kvr_command_paste_by_click:
      // The -1 pair makes PasteIntoImage ask for a click.
      if (slot >= 0) PasteIntoImage(static_cast<unsigned>(slot), -1, -1);
      return true;
    case kvr_command_paste_at_origin:
      if (slot >= 0) PasteIntoImage(static_cast<unsigned>(slot), 0, 0);
      return true;
    default:
      return false;
  }
}

}  // namespace

bool HandleImageExchangeMessages(platform::WindowId window, platform::Message& message) {
  switch (message.type) {
    case platform::MessageType::command:
      return command(window, message.command);
    case platform::MessageType::drop_files:
      load_dropped(window, message.files);
      return true;
    default:
      return false;
  }
}
