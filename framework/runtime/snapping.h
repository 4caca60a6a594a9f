// Edge snapping of the framework's windows: the table, rebuilt whenever a window is
// created, moved or resized, and the rule applied to a user's drag with Ctrl held.
#pragma once

#include "framework/runtime/snap_rule.h"
#include "platform/message.h"

// Rebuilds the table from the screen and the framework's windows. Safe from either thread.
void KVR_UpdateSnapTable();
// Snaps the rectangle a user's drag of `window` proposes, when Ctrl is held.
void KVR_SnapWindow(platform::Rect* proposed, platform::WindowId window);

// A copy of the table as it stands (for the window-information report and tests).
SnapTable CurrentSnapTable();
