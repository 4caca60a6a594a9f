// The two drawing contexts of an image slot: the memory context through which the
// slot's surface is drawn into, and the window context that presents it in the window.
// Each carries the stretch mode its stretched copies use.
#pragma once
#include "platform/blit.h"
#include "platform/present.h"
#include "platform/surface.h"

struct MemoryDc {
  platform::Surface* surface = nullptr;  // the selected surface
  platform::StretchMode stretch_mode = platform::StretchMode::color_on_color;
};

struct WindowDc {
  platform::Presenter presenter;
  platform::StretchMode stretch_mode = platform::StretchMode::color_on_color;
};

// Selects a surface into the memory context; returns the one it held before.
inline platform::Surface* SelectSurface(MemoryDc& dc, platform::Surface* surface) {
  platform::Surface* previous = dc.surface;
  dc.surface = surface;
  return previous;
}
