// Windows: classes with a procedure, top-level and child windows, geometry, titles,
// owners, focus and painting, on X. Positions of top-level windows are their outer
// top-left corner (frame included) in screen coordinates; sizes given at creation are
// client sizes.
// Threads: a window belongs to the thread that created it, and only that thread touches
// its X connection. Any thread may pass any handle to the calls below; a stale handle
// is no window. From another thread, show_window, bring_to_foreground, set_title and
// set_accepts_drops are posted to the owner (they return at once, the title and the flag
// readable at once), move_window and resize_client are sent to it (they return once it
// has acted), outer_rect and client_rect_on_screen give the geometry the owner reported
// last, destroy_window refuses, and set_focus, update_now and create_window act for the
// calling thread only.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "geometry.h"
#include "message.h"

namespace platform {

struct MenuRecord;
using MenuId = MenuRecord*;

using WindowProc = intptr_t (*)(WindowId window, Message& message);

// What the platform does with a message the procedure does not handle: close destroys,
// paint validates, moving and sizing accept the proposal, everything else is ignored.
intptr_t default_window_proc(WindowId window, Message& message);

struct WindowClass {
  std::string name;
  WindowProc procedure = nullptr;
  uint32_t background = 0x000000;  // 0x00RRGGBB, painted by the server
  bool double_clicks = false;      // deliver button_double messages
};
bool register_class(const WindowClass& window_class);  // false when the name is taken
bool is_class_registered(std::string_view name);

// Colours of the desktop controls.
constexpr uint32_t colour_button_face = 0xD4D0C8;
constexpr uint32_t colour_window_text = 0x000000;
constexpr uint32_t colour_grey_text = 0x808080;

constexpr int default_position = INT32_MIN;
constexpr const char* menu_bar_class = "platform.menubar";  // for x and y: let the platform choose

struct WindowStyle {
  bool visible = true;
  bool caption = true;        // title bar
  bool close_box = true;      // WM_DELETE_WINDOW honoured and a close button offered
  bool resizable = false;     // false: min = max size hints, the user cannot resize
  bool minimize_box = true;   // the frame offers to minimise (iconify) the window
  bool maximize_box = true;   // the frame offers to maximise it, if it is resizable
  bool window_menu = true;    // the frame's menu of window commands
  bool child = false;         // child of `parent`, positioned in its client coordinates
  bool popup = false;         // top-level without frame, bypassing the window manager (menus)
  bool keep_above = false;    // top-level kept above the other windows by the window manager
                              // (its "above" state)
};

struct CreateParams {
  std::string class_name;
  std::string title;            // UTF-8
  int x = default_position;     // outer top-left (top-level) or client position (child)
  int y = default_position;
  int client_width = 0;
  int client_height = 0;
  WindowStyle style;
  WindowId owner = nullptr;     // top-level: transient for the owner, kept above it
  WindowId parent = nullptr;    // child windows
  // Top-level: a menu bar above the client area. The platform creates a child of the
  // class `menu_bar_class` in a band of metrics().menu_bar_height at the top, with the
  // MenuId as its user data; the client area (coordinates, children, paint) starts below.
  MenuId menu_bar = nullptr;
  int control_id = 0;           // child windows: identifier sent with notifications
  void* user_data = nullptr;    // readable during the create message already
};

// Creates the window; its procedure receives `create` before this returns.
WindowId create_window(const CreateParams& params);
// Children and owned windows go first. Only the owner thread may destroy a window: from
// another thread nothing happens. True when this call destroyed the window.
bool destroy_window(WindowId window);
bool is_window(WindowId window);

void show_window(WindowId window, bool visible);
bool is_visible(WindowId window);
// Raises, maps and activates a top-level window (asks the window manager when one runs).
void bring_to_foreground(WindowId window);
void set_focus(WindowId window);  // window or child control of the calling thread
WindowId focused_window();        // of the calling thread, nullptr when none

// Outer rectangle (frame included) in screen coordinates: read from the server on the
// owner thread, the last reported one elsewhere.
Rect outer_rect(WindowId window);
// The outer rectangle the owner reported last, from any thread, without asking the
// server (a small lock of the window's own).
Rect cached_outer_rect(WindowId window);
// Client area in screen coordinates, and its size.
Rect client_rect_on_screen(WindowId window);
Size client_size(WindowId window);
// Moves a top-level window by its outer top-left, or a child within its parent.
// The program's own moves never produce moving messages.
void move_window(WindowId window, int x, int y);
void resize_client(WindowId window, int client_width, int client_height);
// Outer size a top-level window of this style gets for a client size (frame of the
// window manager included, 0 without one; menu bar included when with_menu_bar).
Size outer_size_for_client(int client_width, int client_height, const WindowStyle& style,
                           bool with_menu_bar = false);

// A child window (a control showing its text) is repainted.
void set_title(WindowId window, std::string_view utf8);
std::string title(WindowId window);
std::u16string title_utf16(WindowId window);

WindowId parent_of(WindowId window);
WindowId owner_of(WindowId window);
int control_id(WindowId window);
WindowId child_by_id(WindowId parent, int control_id);
// Child windows in creation order (the menu bar of a top-level window is not among them).
std::vector<WindowId> children_of(WindowId parent);
std::string class_name_of(WindowId window);
void* user_data(WindowId window);
void set_user_data(WindowId window, void* data);
// True when the calling thread created the window.
bool owned_by_current_thread(WindowId window);

// Painting: invalidate; the owner's queue then delivers one paint.
void invalidate(WindowId window);
// Dispatches a pending paint of the window at once (owner thread only).
void update_now(WindowId window);

// Accept or refuse file drops on a top-level window (XDND).
void set_accepts_drops(WindowId window, bool accept);
bool accepts_drops(WindowId window);

// Claims a name for this process on the X display, atomically across processes (a
// selection owned for the life of the process). False when another process holds it.
bool claim_display_name(std::string_view name);
void release_display_name(std::string_view name);

// Opens the connection of the calling thread; false when no X display can be opened.
bool display_available();

// When a window-owning thread finds the X server gone, the process ends at once: the
// line "lost the connection to the X server" on stderr, then the hook (what must be
// released first), then exit status 1 without running destructors under live threads.
void set_lost_server_hook(void (*hook)());

}  // namespace platform
