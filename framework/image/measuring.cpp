// The measuring commands: pixel values on the colour formulas of colour_models.h printed
// through the console output, profiles and diagrams drawn with graphs.h and the bitmap
// font, and the clipped copy made with the platform's block copy.
#include "framework/image/measuring.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "framework/image/bitmap_font.h"
#include "framework/image/colour_models.h"
#include "framework/image/first_free_slot.h"
#include "framework/image/graphs.h"
#include "framework/image/image_dc.h"
#include "framework/image/image_store.h"
#include "framework/image/image_window.h"
#include "framework/runtime/console_output.h"
#include "platform/blit.h"
#include "platform/window.h"

namespace {

// Turns the pixels of a slot into printed values, graph windows or a cut-out copy. The graph
// makers select the source, copy its pixels into a buffer of their own and only then create the
// graph's slot, because creation changes the current image and the drawing calls that follow rely
// on that. They return the new slot, or -1 when the source is free or no slot could be made. The
// clipping works on the two slots' surfaces directly and does not select its source. Row profiles
// are described by a table of curves and labels, so a new profile needs a layout rather than new
// drawing code.
struct Plot {
  int flag;
  uint32_t colour;
};
// A label at a fixed place in the graph's left margin, in the colour of the curve it names.
struct Letter {
  int x, y;
  uint32_t colour;
  const char* text;
};
// The title is a printf format that must take exactly one int, the row number.
struct ProfileLayout {
  const char* title;  // with the row number
  int margin;         // left of sample 0, also the extra width
  std::vector<Plot> plots;
  std::vector<Letter> letters;
};

// YCrCb has two-character labels and a margin of 20 instead of 12. Luminance leaves the switch and
// uses the final return, which also serves as the fallback; its curve reads the row as bytes, not
// words.
ProfileLayout layout_of(RowProfile profile) {
  switch (profile) {
    case RowProfile::rgb:
      return {"RGB(Y=%d)", 12,
              {{KVR_GRAPH_R, 0xFF0000}, {KVR_GRAPH_G, 0x00FF00}, {KVR_GRAPH_B, 0x0000FF}},
              {{2, 40, 0xFF0000, "R"}, {2, 72, 0x00FF00, "G"}, {2, 104, 0x0000FF, "B"}}};
    case RowProfile::hsv:
      return {"HSV(Y=%d)", 12,
              {{KVR_GRAPH_H, 0xFFFF00}, {KVR_GRAPH_S, 0xFF00FF}, {KVR_GRAPH_V, 0x00FFFF}},
              {{2, 40, 0xFFFF00, "H"}, {2, 72, 0xFF00FF, "S"}, {2, 104, 0x00FFFF, "V"}}};
    case RowProfile::ycrcb:
      return {"YCrCb(Y=%d)", 20,
              {{KVR_GRAPH_Y, 0xFFFFFF}, {KVR_GRAPH_CR, 0xFF8888}, {KVR_GRAPH_CB, 0x8888FF}},
              {{4, 40, 0xFFFFFF, "Y"}, {2, 72, 0xFF8888, "Cr"}, {2, 104, 0x8888FF, "Cb"}}};
    case RowProfile::luminance:
      break;
  }
  return {"Luminance(Y=%d)", 12, {{KVR_GRAPH_BYTES, 0xFFFFFF}}, {{2, 40, 0xFFFFFF, "L"}}};
}

// Row y of the current image, as words or bytes; room for words in either case, so a
// word reader of an 8-bit row sees zeros beyond its bytes.
std::vector<uint32_t> current_row(int y) {
  // One element per pixel at either depth, so callers can take the vector's size as the number of
  // samples.
  std::vector<uint32_t> row(static_cast<size_t>(kvr_images[kvr_current_image].width), 0);
  KVR_GetRow(row.data(), static_cast<unsigned>(y), static_cast<int>(row.size()));
  return row;
}

// The use test comes first, so a free slot leaves the current selection as it was.
bool select_used(unsigned slot) { return SlotInUse(slot) && KVR_Select(slot) == 0; }

// Called after a graph has been created, when the current image is the graph and no longer the
// source.
void invalidate_current() { platform::invalidate(kvr_images[kvr_current_image].hwnd); }

}  // namespace

// The pixel is read from the current image, which is why the slot is selected first and stays
// selected afterwards.
void PrintPixelValues(unsigned slot, int x, int y) {
  if (!select_used(slot)) return;
  const int v = KVR_Point(x, y);
  const bool words = kvr_images[slot].bits == 32;
  ShowConsole();
  ConsolePrintf("(X,Y)=(%d,%d)\n", x, y);
  if (!words) {
    ConsolePrintf("(Luminance)=(%d)\n\n", v);
    return;
  }
  const int r = KVR_RedOf(v), g = KVR_GreenOf(v), b = KVR_BlueOf(v);
  // Computed once, since the last three colour models share the same luminance.
  const int luma = KVR_LumaY(r, g, b);
  ConsolePrintf("(R,G,B)=(%d,%d,%d)\n", r, g, b);
  ConsolePrintf("(H,S,V)=(%d,%d,%d)\n", KVR_GetH(v), KVR_GetS(v), KVR_GetV(v));
  ConsolePrintf("(Y,Cr,Cb)=(%d,%d,%d)\n", luma, KVR_ChromaCr(r, g, b), KVR_ChromaCb(r, g, b));
  ConsolePrintf("(Y,u,v)=(%d,%d,%d)\n", luma, KVR_ChromaU(r, g, b), KVR_ChromaV(r, g, b));
  ConsolePrintf("(Y,I,Q)=(%d,%d,%d)\n\n", luma, KVR_ChromaI(r, g, b), KVR_ChromaQ(r, g, b));
}

int MakeRowProfile(unsigned slot, RowProfile profile, int y) {
  if (!select_used(slot)) return -1;
  const ProfileLayout layout = layout_of(profile);
  char title[64];
  std::snprintf(title, sizeof title, layout.title, y);
  // Must be read before the graph is created, while the source is still the current image.
  const std::vector<uint32_t> row = current_row(y);
  const int n = static_cast<int>(row.size());
  // The margin is added to the width so that all samples fit to its right: a row of 640 with
  // margin 12 gives a graph 652 wide.
  const int graph = CreateInFirstFreeSlot(title, n + layout.margin, 128, 32);
  if (graph < 0) return -1;
  for (const Plot& plot : layout.plots)
    KVR_GraphChannel(row.data(), layout.margin, n, plot.flag | KVR_GRAPH_LINES, static_cast<int>(plot.colour));
  for (const Letter& letter : layout.letters) PutLabel(letter.x, letter.y, letter.colour, letter.text);
  invalidate_current();
  return graph;
}

int MakeRowCrCbDiagram(unsigned slot, int y) {
  if (!select_used(slot)) return -1;
  char title[64];
  std::snprintf(title, sizeof title, "CrCb(Y=%d)", y);
  const std::vector<uint32_t> row = current_row(y);
  // The diagram is 256 by 256 whatever the length of the row.
  const int graph = CreateInFirstFreeSlot(title, 256, 256, 32);
  if (graph < 0) return -1;
  KVR_PlotCrCbLine(reinterpret_cast<const int*>(row.data()), static_cast<int>(row.size()));
  invalidate_current();
  return graph;
}

int MakeAreaCrCbDiagram(unsigned slot, int x1, int y1, int x2, int y2) {
  if (!select_used(slot)) return -1;
  char title[96];
  std::snprintf(title, sizeof title, "CrCb(%d,%d)-(%d,%d)", x1, y1, x2, y2);
  // A stopped picker may leave the corners unsorted: an empty area then.
  const int w = std::max(x2 - x1 + 1, 0), h = std::max(y2 - y1 + 1, 0);
  // Both corners count, so (10,10)-(19,14) is 10 by 5, or 50 words. With x1 = 20 and x2 = 10 the
  // width would be -9, which the cast to size_t would turn into a huge allocation; the clamp makes
  // it 0.
  std::vector<uint32_t> area(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  KVR_GetImage(area.data(), x1, y1, w, h);
  const int graph = CreateInFirstFreeSlot(title, 256, 256, 32);
  if (graph < 0) return -1;
  // The height goes before the width here, unlike in the KVR_GetImage call above.
  KVR_PlotCrCbArea(h, reinterpret_cast<const int*>(area.data()), w);
  KVR_Update(static_cast<unsigned>(graph));
  return graph;
}

int ClipRectangle(unsigned slot, int x1, int y1, int x2, int y2) {
  if (!SlotInUse(slot)) return -1;
  char title[96];
  std::snprintf(title, sizeof title, "(%d,%d)-(%d,%d)", x1, y1, x2, y2);
  const ImageSlot& source = kvr_images[slot];
  // The copy takes the source's depth, so pixel values can be moved over without conversion.
  const int clip = CreateInFirstFreeSlot(title, x2 - x1 + 1, y2 - y1 + 1, source.bits);
  if (clip < 0) return -1;
  platform::Surface& copy = *kvr_images[clip].mem_dc->surface;
  // 8-bit pixels are palette indexes; without the source's 256 entries the same indexes could show
  // other colours.
  if (source.bits == 8) platform::set_palette(copy, 0, 256, source.mem_dc->surface->palette);
  // The new surface's size sets the extent and (x1, y1) the offset in the source: (10,20)-(29,24)
  // copies 20 by 5 pixels to the new origin.
  platform::copy_rect(copy, 0, 0, copy.width, copy.height, *source.mem_dc->surface, x1, y1);
  KVR_Update(static_cast<unsigned>(clip));
  return clip;
}
