// Edge snapping of the framework's windows: the table, rebuilt whenever a window is
// created, moved or resized, and the rule applied to a user's drag with Ctrl held.
#pragma once

#include "framework/runtime/snap_rule.h"
#include "platform/message.h"

// Rebuilds the table from the screen and the framework's windows. Safe from either thread.
void KVR_UpdateSnapTable();
// Snaps the rectangle a user's drag of `window` proposes, when Ctrl is held.
void KVR_SnapWindow(platform::Rect* proposed, platform::WindowId window);

// The move and moving handling every framework window shares: a move rebuilds the
// table, the end of a user's drag snaps. True when the message was one of the two.
bool HandleSnapMessages(platform::WindowId window, platform::Message& message);

// Adds the windows of one subsystem to a table being rebuilt. Added at start-up, before
// the worker thread runs; the walks run in the order they were added. A walk added again
// is kept once; one beyond the limit aborts the start with a line on stderr.
constexpr int kvr_snap_source_limit = 4;
using SnapSource = void (*)(SnapTable& table);
void AddSnapSource(SnapSource source);
// Adds the outer rectangle its owner reported last (nothing for nullptr); for the walks.
void AddSnapWindow(SnapTable& table, platform::WindowId window);

// A copy of the table as it stands (for the window-information report and tests).
SnapTable CurrentSnapTable();
