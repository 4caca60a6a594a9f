// The snap table as the X server places the image windows, read through the test's own
// connection: the screen blocks, then the outer rectangle (frame included) of every slot
// in use, in slot order. The framework's own rebuild, right after the program moves or
// zooms a window, must give the same table.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "framework/image/image_requests.h"
#include "framework/image/image_store.h"
#include "framework/image/image_window.h"
#include "framework/runtime/snapping.h"
#include "platform/metrics.h"
#include "x_driver.h"

// `windows`: the server's window of each slot in use.
inline SnapTable SnapTableFromServer(const kvt::XDriver& x, const std::map<unsigned, kvt::XWindowId>& windows) {
  const platform::Metrics m = platform::metrics();
  SnapTable table;
  AddScreenBlocks(table, m.full_screen_client_width, m.full_screen_client_height + m.caption_height);
  for (unsigned slot = 0; slot < KVR_IMAGE_SLOTS; ++slot) {
    if (kvr_images[slot].used != 1) continue;
    const auto window = windows.find(slot);
    EXPECT_NE(window, windows.end()) << "no server window given for slot " << slot;
    if (window == windows.end()) continue;
    const kvt::Rect r = x.outer_rect(window->second);
    table.add({r.x, r.y, r.x + r.width, r.y + r.height});
  }
  return table;
}

inline std::string SnapEntry(const SnapTable& table, int i) {
  return std::to_string(table.left[i]) + "," + std::to_string(table.top[i]) + " - " +
         std::to_string(table.right[i]) + "," + std::to_string(table.bottom[i]);
}

inline void ExpectSameSnapTable(const SnapTable& rebuilt, const SnapTable& from_server) {
  ASSERT_EQ(rebuilt.count, from_server.count);
  for (int i = 0; i < rebuilt.count; ++i) EXPECT_EQ(SnapEntry(rebuilt, i), SnapEntry(from_server, i)) << "entry " << i;
}

// Makes four image windows, then moves, zooms and destroys them with no message pumped in
// between: after each step a rebuild gives the table the server has. `shown` waits for a
// caption's window on the server.
inline void ExpectRebuildsToMatchTheServer(const kvt::XDriver& x,
                                           const std::function<kvt::XWindowId(const std::string&)>& shown) {
  static const bool registered = (RegisterImageWindows(), true);  // as start-up does, once
  ASSERT_TRUE(registered);
  std::map<unsigned, kvt::XWindowId> windows;
  const unsigned slots[] = {9, 2, 5, 0};  // made out of slot order
  for (int i = 0; i < 4; ++i) {
    const std::string title = "snap" + std::to_string(slots[i]);
    ASSERT_EQ(KVR_CreateImage(slots[i], title.c_str(), 40 + 200 * i, 60 + 40 * i, 160, 100, 100), 0);
    windows[slots[i]] = shown(title + "(100%)");
  }
  const auto rebuild_matches_server = [&](const char* after) {
    SCOPED_TRACE(after);
    KVR_UpdateSnapTable();
    ExpectSameSnapTable(CurrentSnapTable(), SnapTableFromServer(x, windows));
  };
  rebuild_matches_server("the creations");
  platform::move_window(kvr_images[2].hwnd, 700, 400);
  EXPECT_EQ(x.outer_rect(windows[2]).x, 700);
  rebuild_matches_server("a move");
  ASSERT_EQ(KVR_Zoom(5, 250), 0);
  EXPECT_EQ(x.client_rect(windows[5]).width, kvr_images[5].win_width);
  rebuild_matches_server("a zoom in");
  ASSERT_EQ(KVR_Zoom(9, 40), 0);
  rebuild_matches_server("a zoom out");
  platform::move_window(kvr_images[5].hwnd, 20, 500);
  ASSERT_EQ(KVR_Zoom(5, 100), 0);
  EXPECT_EQ(x.outer_rect(windows[5]).y, 500);
  rebuild_matches_server("a move, then a zoom");
  ASSERT_EQ(KVR_DestroyImage(0), 0);
  windows.erase(0);
  rebuild_matches_server("a destruction");
}
