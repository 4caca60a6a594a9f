// The property page of a camera: a modal window of the platform's controls with one row
// per control the backend lists (name, slider or switch, value, automatic check box),
// every change applied to the camera at once. Relies on platform/ for the window, the
// controls and the nested message loop, and on the module lock to reach the camera.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "camera/capture_backend.h"
#include "camera/oxc_module.h"
#include "platform/controls.h"
#include "platform/font.h"
#include "platform/message.h"
#include "platform/window.h"

namespace {

using kvr_camera::CaptureCamera;
using kvr_camera::ControlKind;
using kvr_camera::ControlListing;
using platform::WindowId;

constexpr int margin = 10;
constexpr int gap = 8;
constexpr int row_height = 30;
constexpr int label_height = 18;
constexpr int slider_width = 240;
constexpr int slider_height = 26;
constexpr int auto_width = 64;
constexpr int button_width = 75;
constexpr int button_height = 23;
// Enter posts command 1 and Esc command 2 (platform/controls.h); both close the page, as
// the Close button does.
constexpr int close_id = 1;
constexpr int escape_command = 2;
constexpr int first_row_id = 100;  // row r: its controls are first_row_id + 4 r + 0..3

constexpr const char* closed_note = "The camera has been closed.";

struct Row {
  ControlListing control;
  WindowId setter = nullptr;     // trackbar; the check box of a switch
  WindowId shown_value = nullptr;  // the value or menu entry; none for a switch
  WindowId automatic = nullptr;  // where the control has an automatic companion
};

struct Page {
  int camera = 0;
  unsigned open_serial = 0;  // of the open the page was made in
  std::vector<Row> rows;
  WindowId status = nullptr;
  bool done = false;
};

int menu_position(const ControlListing& control) {
  for (size_t i = 0; i < control.menu.size(); ++i)
    if (control.menu[i].value == control.value) return static_cast<int>(i);
  return 0;
}

std::string value_text(const ControlListing& control) {
  if (control.kind == ControlKind::menu) return control.menu[menu_position(control)].name;
  return std::to_string(control.value);
}

// What the row's setter asks the camera for now.
int32_t setter_value(const Row& row) {
  switch (row.control.kind) {
    case ControlKind::boolean: return platform::is_checked(row.setter) ? 1 : 0;
    case ControlKind::menu: return row.control.menu[platform::trackbar_value(row.setter)].value;
    case ControlKind::integer: break;
  }
  return platform::trackbar_value(row.setter);
}

// Shows what the rows last read from the camera.
void show_rows(Page& page) {
  for (Row& row : page.rows) {
    const ControlListing& control = row.control;
    if (control.kind == ControlKind::boolean) {
      platform::set_checked(row.setter, control.value != 0);
    } else {
      platform::set_trackbar_value(
          row.setter, control.kind == ControlKind::menu ? menu_position(control) : control.value);
      platform::set_title(row.shown_value, value_text(control));
    }
    if (row.automatic) platform::set_checked(row.automatic, control.automatic);
  }
}

// Writes to the page's camera and reads every row back (a change of one control may move
// others), under the module lock and only while the cameras the page was made for are
// still open: Exit may close them while the page is up.
void change_camera(Page& page, const std::function<int(CaptureCamera&)>& write) {
  bool open = false;
  {
    std::lock_guard lock(oxc_module_lock());
    open = oxc_opened && oxc_open_serial == page.open_serial;
    if (open) {
      CaptureCamera& device = *oxc_cameras[page.camera].device;
      oxc_last_result = write(device);
      for (Row& row : page.rows) {
        int32_t value = 0;
        bool automatic = false;
        if (device.read(row.control.id, value, automatic) != 0) continue;
        row.control.value = value;
        row.control.automatic = automatic;
      }
    }
  }
  if (!open) {
    platform::set_title(page.status, closed_note);
  }
  show_rows(page);
}

void control_changed(Page& page, WindowId source) {
  for (const Row& row : page.rows) {
    const uint32_t id = row.control.id;
    if (source == row.setter) {
      const int32_t value = setter_value(row);
      change_camera(page, [&](CaptureCamera& camera) { return camera.write_manual(id, value); });
      return;
    }
    if (source == row.automatic) {
      const bool automatic = platform::is_checked(row.automatic);
      change_camera(page, [&](CaptureCamera& camera) { return camera.write_auto(id, automatic); });
      return;
    }
  }
}

intptr_t page_proc(WindowId window, platform::Message& message) {
  auto* page = static_cast<Page*>(platform::user_data(window));
  if (!page) return platform::default_window_proc(window, message);
  switch (message.type) {
    case platform::MessageType::command:
      if (message.command == close_id || message.command == escape_command)
        page->done = true;
      else if (message.notify == platform::notify_changed)
        control_changed(*page, message.source);
      return 0;
    case platform::MessageType::close:
      page->done = true;
      return 0;
    default:
      return platform::default_window_proc(window, message);
  }
}

const char* page_class() {
  static const char* const name = [] {
    constexpr const char* class_name = "camera.property_page";
    if (!platform::is_class_registered(class_name))
      platform::register_class({.name = class_name,
                                .procedure = page_proc,
                                .background = platform::colour_button_face});
    return class_name;
  }();
  return name;
}

int column_width(const std::vector<std::string>& texts, int least, int most) {
  int width = least;
  for (const std::string& text : texts)
    width = std::max(width, platform::text_width(platform::ui_font(), text) + 4);
  return std::min(width, most);
}

struct Layout {
  int name_width = 0, value_width = 0;
  int slider_left() const { return margin + name_width + gap; }
  int value_left() const { return slider_left() + slider_width + gap; }
  int auto_left() const { return value_left() + value_width + gap; }
  int width() const { return auto_left() + auto_width + margin; }
};

Layout lay_out(const Page& page) {
  std::vector<std::string> names, values;
  for (const Row& row : page.rows) {
    names.push_back(row.control.name);
    if (row.control.kind == ControlKind::menu) {
      for (const kvr_camera::MenuEntry& entry : row.control.menu) values.push_back(entry.name);
    } else if (row.control.kind == ControlKind::integer) {
      values.push_back(std::to_string(row.control.range.min));
      values.push_back(std::to_string(row.control.range.max));
    }
  }
  return {column_width(names, 60, 260), column_width(values, 40, 220)};
}

void add_row(WindowId window, const Layout& layout, int index, Row& row) {
  const ControlListing& control = row.control;
  const int top = margin + index * row_height;
  const int id = first_row_id + 4 * index;
  auto band = [&](int left, int width, int height) {
    const int y = top + (row_height - height) / 2;
    return platform::Rect{left, y, left + width, y + height};
  };
  platform::create_static_text(window, id, band(margin, layout.name_width, label_height),
                               control.name);
  if (control.kind == ControlKind::boolean) {
    row.setter = platform::create_check_box(window, id + 1,
                                            band(layout.slider_left(), slider_width, label_height),
                                            "On", control.value != 0);
  } else {
    const bool menu = control.kind == ControlKind::menu;
    row.setter = platform::create_trackbar(
        window, id + 1, band(layout.slider_left(), slider_width, slider_height),
        menu ? 0 : control.range.min,
        menu ? static_cast<int>(control.menu.size()) - 1 : control.range.max,
        menu ? menu_position(control) : control.value);
    row.shown_value = platform::create_static_text(
        window, id + 2, band(layout.value_left(), layout.value_width, label_height),
        value_text(control));
  }
  if (control.has_auto)
    row.automatic = platform::create_check_box(
        window, id + 3, band(layout.auto_left(), auto_width, label_height), "Auto",
        control.automatic);
}

// The page's window with all its controls, shown in front with the first row (or Close)
// focused; nullptr when it cannot be made.
WindowId make_page(Page& page, const std::string& caption) {
  const Layout layout = lay_out(page);
  const int rows_shown = std::max<int>(1, static_cast<int>(page.rows.size()));
  const int width = layout.width();
  const int buttons_top = margin + rows_shown * row_height + margin;
  const int height = buttons_top + button_height + margin;

  platform::CreateParams params;
  params.class_name = page_class();
  params.title = caption;
  params.x = 0;
  params.y = 0;
  params.client_width = width;
  params.client_height = height;
  // No owner, as the page has always been opened; kept above the program's windows so
  // that a click elsewhere cannot hide it while the loop waits for it.
  params.style = {.visible = false, .caption = true, .close_box = true, .resizable = false, .keep_above = true};
  params.user_data = &page;
  WindowId window = platform::create_window(params);
  if (!window) return nullptr;

  for (size_t i = 0; i < page.rows.size(); ++i)
    add_row(window, layout, static_cast<int>(i), page.rows[i]);
  if (page.rows.empty())
    platform::create_static_text(window, first_row_id,
                                 {margin, margin, width - margin, margin + label_height},
                                 "This camera offers no controls.");
  const int status_top = buttons_top + (button_height - label_height) / 2;
  page.status = platform::create_static_text(
      window, first_row_id - 1,
      {margin, status_top, width - margin - button_width - gap, status_top + label_height}, "");
  WindowId close = platform::create_button(
      window, close_id,
      {width - margin - button_width, buttons_top, width - margin, buttons_top + button_height},
      "Close");
  platform::show_window(window, true);
  platform::bring_to_foreground(window);
  platform::set_focus(page.rows.empty() ? close : page.rows.front().setter);
  return window;
}

}  // namespace

int oxc_PropertyPage(int camera) {
  Page page;
  std::string caption;
  {
    // Taken only to read the camera; the page's loop runs without it, so that oxc_Close
    // (Exit) is never kept waiting by an open page.
    std::lock_guard lock(oxc_module_lock());
    if (!oxc_opened || camera < 0 || camera >= oxc_count || oxc_cameras[camera].lost_error)
      return oxc_page_no_camera;
    CaptureCamera& device = *oxc_cameras[camera].device;
    page.camera = camera;
    page.open_serial = oxc_open_serial;
    caption = device.name();
    for (ControlListing& control : device.list_controls())
      page.rows.push_back({.control = std::move(control)});
  }
  if (!platform::display_available()) return oxc_page_not_shown;
  WindowId window = make_page(page, caption);
  if (!window) return oxc_page_not_shown;

  const platform::ModalDialogScope modal;
  platform::run_nested_loop(
      [&] { return page.done || !platform::is_window(window); },
      [&](platform::Message& message) { return platform::handle_dialog_message(window, message); });
  if (platform::is_window(window)) {
    platform::set_user_data(window, nullptr);
    platform::destroy_window(window);
  }
  return oxc_page_done;
}
