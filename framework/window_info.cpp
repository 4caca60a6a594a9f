// The report reads the image slots and the text windows and boxes, so it sits above
// both; geometry comes from the platform (outer corners, client sizes), the clipboard's
// text call from the platform.
#include "framework/window_info.h"

#include <string>

#include "framework/image/image_store.h"
#include "framework/runtime/window_services.h"
#include "framework/source_text.h"
#include "framework/text/button_box.h"
#include "framework/text/input_box.h"
#include "framework/text/text_window.h"
#include "platform/clipboard.h"
#include "platform/window.h"

namespace {

// Prints the layout of the framework's windows in a text window and builds, in step with it,
// source lines that would create the same layout. KVR_WindowInfo selects the target window, then
// runs one report for each kind of window, all adding to the same SourceText, and at the end puts
// that text on the clipboard. The order of the lines matters: a box is opened before the lines
// that resize and label it. Colour changes are pushed and popped in pairs, so the window gets its
// own colours back.
constexpr int label_bytes = 255;  // at most 254 bytes of a label or button text

// The text as the inside of a string literal of the generated source: quotes,
// backslashes and control bytes escaped, so that the source compiles and gives the text
// back byte for byte. Octal escapes have all three digits, so a digit after one stays a
// character of its own.
std::string source_literal(const char* text) {
  std::string out;
  for (const char* p = text; *p; ++p) {
    // The unsigned type matters: as negative chars, the bytes of UTF-8 text from 0x80 up would
    // pass the test for control bytes below and be escaped. As it is, they are copied unchanged.
    const auto byte = static_cast<unsigned char>(*p);
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += *p;
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      // Three bits go into each digit: byte 0x1B gives 0, 3 and 3, so \033, and 0x7F gives \177.
      // The array has no terminating zero, hence the explicit length in the append.
      const char octal[] = {'\\', static_cast<char>('0' + (byte >> 6)), static_cast<char>('0' + ((byte >> 3) & 7)),
                            static_cast<char>('0' + (byte & 7))};
      out.append(octal, sizeof octal);
    } else {
      out += *p;
    }
  }
  return out;
}

void heading(const char* printed) {
  KVR_PushTextColor(0x000000, 0x00FF00);
  KVR_Printf("%s", printed);
  KVR_PopTextColor();
}

// All four templates take the same seven values in the same order: number, title, x, y, width,
// height and zoom. The single call in report_images serves them all, so a change to one must be
// made in the others and there. Any depth other than 32 bits uses the 8-bit calls.
const char* image_template(const ImageSlot& slot) {
  if (slot.bits == 32) {
    return slot.screen_limit ? "\tKVR_CreateImage(%d,\"%s\",%d,%d,%d,%d,%d);\n"
                             : "\tKVR_CreateImageFL(%d,\"%s\",%d,%d,%d,%d,%d);\n";
  }
  return slot.screen_limit ? "\tKVR_CreateImage8(%d,\"%s\",%d,%d,%d,%d,%d);\n"
                           : "\tKVR_CreateImage8FL(%d,\"%s\",%d,%d,%d,%d,%d);\n";
}

void report_images(SourceText& source) {
  bool any = false;
  // Looks for a used slot first, so that neither the window nor the source gets a heading with
  // nothing under it.
  for (const ImageSlot& slot : kvr_images) any = any || slot.used.load(std::memory_order_acquire) == 1;
  if (!any) return;
  heading("[Image Window]\n");
  source.add("\t// [Image Window]\n");
  for (int i = 0; i < KVR_IMAGE_SLOTS; ++i) {
    const ImageSlot& slot = kvr_images[i];
    if (slot.used.load(std::memory_order_acquire) != 1) continue;
    const platform::Rect outer = platform::outer_rect(slot.hwnd);
    KVR_Printf(" %d ", i);
    KVR_PushTextColor(0x000000, 0x0080FF);
    KVR_Printf("%d ", slot.bits);
    KVR_PopTextColor();
    KVR_PushTextColor(0x000000, 0xFF00FF);
    KVR_Printf("%d ", slot.screen_limit);
    KVR_PopTextColor();
    KVR_Printf(" '%s' X:%d Y:%d W:%d H:%d ZM:%d%%\n", slot.title, outer.left, outer.top, slot.width, slot.height,
               slot.zoom);
    // The title is escaped for the source only; the printed line above shows it as it is.
    source.add(image_template(slot), i, source_literal(slot.title).c_str(), outer.left, outer.top, slot.width,
               slot.height, slot.zoom);
  }
}

// Needs no test for an empty list, because KVR_WindowInfo goes on only when its own text window is
// open. Outer corner and client size are what KVR_OpenTextWindow takes, so the values can be
// passed straight back to it.
void report_text_windows(SourceText& source) {
  heading("[Text Window]\n");
  source.add("\t// [Text Window]\n");
  for (int n = 0; n < KVR_TEXT_WINDOWS; ++n) {
    const TextWindowSlot& slot = kvr_text_windows[n];
    if (slot.open.load(std::memory_order_acquire) != 1) continue;
    const platform::Rect outer = platform::outer_rect(slot.window);
    const platform::Size client = platform::client_size(slot.window);
    KVR_Printf(" %d X:%d Y:%d W:%d H:%d\n", n, outer.left, outer.top, client.width, client.height);
    source.add("\tKVR_OpenTextWindow(%d,%d,%d,%d,%d);\n", n, outer.left, outer.top, client.width, client.height);
  }
}

void report_input_box(SourceText& source) {
  if (!kvr_input_box.window) return;
  heading("[Input Box]\n");
  source.add("\t// [Input Box]\n");
  const platform::Rect outer = platform::outer_rect(kvr_input_box.window);
  // Ends without a newline: the sizes printed after the next source line complete the same line.
  KVR_Printf(" X:%d Y:%d ITEM:%d ", outer.left, outer.top, kvr_input_box.items);
  source.add("\tKVR_OpenInputBox(%d,%d,%d);\n", outer.left, outer.top, kvr_input_box.items);
  KVR_Printf("ISIZE:%d ESIZE:%d\n", kvr_input_box.label_width, kvr_input_box.edit_width);
  source.add("\tKVR_ResizeInputBox(%d,%d);\n", kvr_input_box.label_width, kvr_input_box.edit_width);
  for (int i = 0; i < kvr_input_box.items; ++i) {
    // Starts as an empty string, so the label is still terminated if the call below writes
    // nothing.
    char label[label_bytes] = "";
    GetWindowTextAnsi(kvr_input_box.item[i].label, label, label_bytes);
    source.add("\tKVR_SetInputBoxTitle(%d,\"%s\");\n", i, source_literal(label).c_str());
  }
}

void report_button_box(SourceText& source) {
  if (!kvr_button_box.window) return;
  heading("[Button Box]\n");
  source.add("\t// [Button Box]\n");
  const platform::Rect outer = platform::outer_rect(kvr_button_box.window);
  KVR_Printf(" X:%d Y:%d NX:%d NY:%d ", outer.left, outer.top, kvr_button_box.nx, kvr_button_box.ny);
  source.add("\tKVR_OpenButtonBox(%d,%d,%d,%d);\n", outer.left, outer.top, kvr_button_box.nx, kvr_button_box.ny);
  const platform::Size client = platform::client_size(kvr_button_box.window);
  KVR_Printf("SIZE:%dx%d\n", client.width, client.height);
  source.add("\tKVR_ResizeButtonBox(%d,%d);\n", client.width, client.height);
  for (int k = 0; k < kvr_button_box.count; ++k) {
    char text[label_bytes] = "";
    GetWindowTextAnsi(kvr_button_box.button[k].window, text, label_bytes);
    // The line is joined from strings before the call, since escaping can make the text much
    // longer: 254 control bytes that need octal escapes become 1016 characters.
    source.add_line("\tKVR_SetButtonBoxTitle(" + std::to_string(k) + ",\"" + source_literal(text) +
                    "\");\n");
  }
}

}  // namespace

int KVR_WindowInfo(unsigned n) {
  // Comes before the first push, so when the window is not open nothing has been printed and no
  // colours have changed.
  if (KVR_SelectTextWindow(n) != 0) return 1;
  // Saves the window's own colours and sets white on black for the report. Later pushes go one
  // level deeper, so at most two entries are in use at once; of a full stack of eight, the two
  // oldest would be lost.
  KVR_PushTextColor(0x000000, 0xFFFFFF);
  KVR_PushTextColor(0x000000, 0xFFFF00);
  KVR_Printf("******* Window information *******\n");
  SourceText source;
  source.add("\t// KOVRAL --- Automatic Source Generator\n");
  KVR_PopTextColor();
  report_images(source);
  report_text_windows(source);
  report_input_box(source);
  report_button_box(source);
  KVR_PushTextColor(0x000000, 0xFFFF00);
  KVR_Printf("**********************************\n");
  source.add("\tKVR_SetForeground(KVRMAINWINDOW);\n");
  KVR_PopTextColor();
  // The message is printed only when the clipboard took the text. A failure is not reported to the
  // caller: the printed report stands and the result is still 0.
  if (platform::clipboard_put_text(source.text())) {
    KVR_PushTextColor(0x000080, 0xFFFF00);
    KVR_Printf("クリップボードにレイアウト作成ソースリストを保存しました．\n");
    KVR_PopTextColor();
  }
  // Lines that did not fit are counted, not printed, so this notice tells the user that the source
  // on the clipboard does not cover the whole layout.
  if (source.lines_left_out() > 0) {
    KVR_Printf("The source was cut: %d lines did not fit.\n", source.lines_left_out());
  }
  KVR_PopTextColor();  // the colours from before the report, whatever happened above
  return 0;
}
