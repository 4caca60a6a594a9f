// The snap rule of dragged framework windows: a table of rectangles to snap to (the
// screen's borders and the framework windows' outer rectangles) and the move that brings
// a proposed rectangle's edges onto theirs. Pure functions, no windows.
#pragma once

#include <cstdint>

#include "platform/geometry.h"

constexpr int kvr_snap_capacity = 260;
constexpr int kvr_snap_distance = 8;  // edges closer than this snap; exactly 8 does not

// Screen pixels, right and bottom exclusive. Rectangles beyond the capacity are dropped.
struct SnapTable {
  int count = 0;
  int32_t left[kvr_snap_capacity] = {};
  int32_t top[kvr_snap_capacity] = {};
  int32_t right[kvr_snap_capacity] = {};
  int32_t bottom[kvr_snap_capacity] = {};

  void add(const platform::Rect& r);
};

// The four blocks just outside the screen: left, above, right, below. W is the
// full-screen client width, H the full-screen client height plus the caption height.
void AddScreenBlocks(SnapTable& table, int full_screen_width, int full_screen_height_with_caption);

// Moves `proposed` (keeping its size) so that its edges meet or align with the table's
// rectangles within the snap distance; the window's own entry, equal to `current`, is
// skipped. Ctrl is the caller's business.
void SnapRectToTable(const SnapTable& table, const platform::Rect& current, platform::Rect& proposed);
