// The image window's commands: measuring and processing (measuring.h, processing.h),
// drawing with the shapes and fonts after a picker, zoom and size typed into text
// window 0, the test patterns and picking a colour.
#include "framework/image/image_commands.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "framework/image/bitmap_font.h"
#include "framework/image/drawing_state.h"
#include "framework/image/image_dc.h"
#include "framework/image/image_store.h"
#include "framework/image/image_window.h"
#include "framework/image/measuring.h"
#include "framework/image/patterns.h"
#include "framework/image/pickers.h"
#include "framework/image/processing.h"
#include "framework/image/shapes.h"
#include "framework/image/truetype_text.h"
#include "framework/runtime/console_output.h"
#include "framework/runtime/text_defaults.h"
#include "platform/blit.h"
#include "platform/colour_chooser.h"
#include "platform/font_chooser.h"
#include "platform/window.h"

uint32_t kvr_custom_colours[16] = {};

namespace {

constexpr int kLineSize = 256;

void invalidate_current() {
  if (SlotInUse(static_cast<unsigned>(kvr_current_image))) platform::invalidate(kvr_images[kvr_current_image].hwnd);
}

// A typed line of text window 0 after the prompt, as a number (0 when it is none).
int typed_number(const char* prompt, unsigned slot) {
  char line[kLineSize] = "";
  ConsolePrintf(prompt, static_cast<int>(slot));
  ConsoleInput(line);
  return std::atoi(line);
}

void read_text_line(char* line) {
  ShowConsole();
  ConsolePrintf("Text>");
  ConsoleInput(line);
}

bool row_profile(int command, RowProfile& profile) {
  switch (command) {
    case kvr_command_line_rgb: profile = RowProfile::rgb; return true;
    case kvr_command_line_hsv: profile = RowProfile::hsv; return true;
    case kvr_command_line_ycrcb: profile = RowProfile::ycrcb; return true;
    case kvr_command_line_lumi: profile = RowProfile::luminance; return true;
    default: return false;
  }
}

bool pattern(unsigned slot, int command) {
  void (*draw)() = nullptr;
  switch (command) {
    case kvr_command_pattern_rgb: draw = KVR_PatternRGB; break;
    case kvr_command_pattern_hsv: draw = KVR_PatternHSV; break;
    case kvr_command_pattern_ycrcb: draw = KVR_PatternYCrCb; break;
    case kvr_command_pattern_yuv: draw = KVR_PatternYuv; break;
    case kvr_command_pattern_yiq: draw = KVR_PatternYIQ; break;
    case kvr_command_pattern_grey: draw = KVR_PatternGrey; break;
    default: return false;
  }
  KVR_Select(slot);
  draw();
  return true;
}

// A 32-bit pixel is its colour; an 8-bit one is an index, whose palette colour the
// TrueType text takes.
void pick_colour(unsigned slot) {
  int x, y;
  if (PickPoint(slot, &x, &y) != 0) return;
  KVR_Select(slot);
  const int value = KVR_Point(x, y);
  kvr_color = static_cast<uint32_t>(value);
  if (kvr_images[slot].bits == 32) {
    kvr_tttc = static_cast<uint32_t>(value);
  } else {
    uint32_t palette[256];
    KVR_GetPalette(palette);
    kvr_tttc = palette[value & 0xFF];
  }
  KVR_SelectBack();
}

// The drawing colour of an 8-bit image is a palette index: the chooser starts from that
// entry's colour, and the entry nearest to the chosen colour becomes the drawing colour.
void change_colour(unsigned slot) {
  const ImageSlot& image = kvr_images[slot];
  uint32_t palette[256];  // a copy: the chooser pumps messages, and the slot may go meanwhile
  std::copy_n(image.mem_dc->surface->palette, 256, palette);
  const bool indexed = image.bits == 8;
  uint32_t colour = indexed ? palette[kvr_color & 0xFF] : kvr_color & 0xFFFFFF;
  platform::choose_colour(image.hwnd, colour, kvr_custom_colours);
  // Whichever way the chooser closed: after Cancel this is the colour it started from.
  kvr_color = indexed ? static_cast<uint32_t>(platform::nearest_palette_index(palette, colour)) : colour;
  kvr_tttc = colour;
  kvr_tc = kvr_color;
}

// The chooser lists the families that cover Japanese, the script of the program's own
// texts and of its default face; its colour is the TrueType text's colour.
void change_font(unsigned slot) {
  platform::FontDescription description = TextFontDescription();
  uint32_t colour = kvr_tttc;
  if (platform::choose_font(kvr_images[slot].hwnd, description, colour, "ja")) kvr_tttc = colour;
  SetTextFont(description);
}

// The commands that draw after a picker; false when the picker gave no points.
bool draw_after_pick(unsigned slot, int command) {
  int x1, y1, x2, y2, r;
  const ImageSlot& image = kvr_images[slot];
  switch (command) {
    case kvr_command_draw_line:
      if (PickLine(slot, &x1, &y1, &x2, &y2) != 0) return false;
      KVR_Line(static_cast<int>(kvr_color), x1, y1, x2, y2);
      return true;
    case kvr_command_draw_row:
      if (PickRow(slot, &x1, &y1) != 0) return false;
      KVR_Line(static_cast<int>(kvr_color), 0, y1, image.width - 1, y1);
      return true;
    case kvr_command_draw_column:
      if (PickColumn(slot, &x1, &y1) != 0) return false;
      KVR_Line(static_cast<int>(kvr_color), x1, 0, x1, image.height - 1);
      return true;
    case kvr_command_box:
    case kvr_command_box_fill:
    case kvr_command_box_fill_xor:
      if (PickBox(slot, &x1, &y1, &x2, &y2) != 0) return false;
      if (command == kvr_command_box) KVR_Box(x1, y1, x2, y2);
      else if (command == kvr_command_box_fill) KVR_BoxFill(x1, y1, x2, y2);
      else KVR_BoxFillXor(x1, y1, x2, y2);
      return true;
    case kvr_command_circle:
    case kvr_command_circle_fill:
    case kvr_command_circle_fill_xor:
      if (PickCircle(slot, &x1, &y1, &r) != 0) return false;
      if (command == kvr_command_circle) KVR_Circle(static_cast<int>(kvr_color), x1, y1, r);
      else if (command == kvr_command_circle_fill) KVR_CircleFill(x1, y1, r);
      else KVR_CircleFillXor(x1, y1, r);
      return true;
    case kvr_command_draw_text: {
      if (PickPoint(slot, &x1, &y1) != 0) return false;
      char line[kLineSize] = "";
      read_text_line(line);
      kvr_text_x = kvr_text_margin = x1;
      kvr_text_y = y1;
      kvr_tc = kvr_color;
      KVR_PutString(line);
      return true;
    }
    case kvr_command_paint:
      if (PickPoint(slot, &x1, &y1) != 0) return false;
      KVR_Fill(x1, y1);
      return true;
    case kvr_command_truetype_draw: {
      if (PickBox(slot, &x1, &y1, &x2, &y2) != 0) return false;
      char line[kLineSize] = "";
      read_text_line(line);
      kvr_text_x = kvr_text_margin = x1;
      kvr_text_y = y2;
      KVR_TTSetSize(x2 - x1 + 1, y2 - y1 + 1);
      KVR_TTPutString(line);
      return true;
    }
    default:
      return false;
  }
}

// The measuring and processing commands; false when the picker gave no points or the
// number is none of them.
bool measure_or_process(unsigned slot, int command) {
  int x1, y1, x2, y2;
  RowProfile profile;
  if (row_profile(command, profile)) {
    if (PickRow(slot, &x1, &y1) != 0) return false;
    MakeRowProfile(slot, profile, y1);
    return true;
  }
  switch (command) {
    case kvr_command_pixel:
      if (PickPoint(slot, &x1, &y1) != 0) return false;
      PrintPixelValues(slot, x1, y1);
      return true;
    case kvr_command_line_crcb:
      if (PickRow(slot, &x1, &y1) != 0) return false;
      MakeRowCrCbDiagram(slot, y1);
      return true;
    case kvr_command_area_crcb:
    case kvr_command_clipping:
      if (PickBox(slot, &x1, &y1, &x2, &y2) != 0) return false;
      if (command == kvr_command_clipping) ClipRectangle(slot, x1, y1, x2, y2);
      else MakeAreaCrCbDiagram(slot, x1, y1, x2, y2);
      return true;
    case kvr_command_invert: InvertImage(slot); return true;
    case kvr_command_horizontal_flip: MirrorImage(slot, Mirror::left_right); return true;
    case kvr_command_vertical_flip: MirrorImage(slot, Mirror::top_bottom); return true;
    case kvr_command_rotate_right: RotateImage(slot, Rotation::clockwise); return true;
    case kvr_command_rotate_left: RotateImage(slot, Rotation::counter_clockwise); return true;
    case kvr_command_size_50: RescaleImage(slot, 500); return true;
    case kvr_command_size_70: RescaleImage(slot, 707); return true;
    case kvr_command_size_141: RescaleImage(slot, 1414); return true;
    case kvr_command_size_200: RescaleImage(slot, 2000); return true;
    default: return false;
  }
}

bool known(int command) {
  switch (command) {
    case kvr_command_destroy_image: case kvr_command_zoom_50: case kvr_command_zoom_100: case kvr_command_zoom_200:
    case kvr_command_pixel: case kvr_command_line_rgb: case kvr_command_line_hsv: case kvr_command_line_ycrcb:
    case kvr_command_clipping: case kvr_command_line_crcb: case kvr_command_area_crcb: case kvr_command_draw_line:
    case kvr_command_draw_row: case kvr_command_draw_column: case kvr_command_box: case kvr_command_box_fill:
    case kvr_command_box_fill_xor: case kvr_command_circle: case kvr_command_circle_fill:
    case kvr_command_circle_fill_xor: case kvr_command_draw_text: case kvr_command_paint:
    case kvr_command_zoom_typed: case kvr_command_resize_typed: case kvr_command_truetype_draw:
    case kvr_command_colour_pick: case kvr_command_colour_change: case kvr_command_font_change:
    case kvr_command_pattern_rgb: case kvr_command_pattern_hsv:
    case kvr_command_pattern_ycrcb: case kvr_command_invert: case kvr_command_horizontal_flip:
    case kvr_command_vertical_flip: case kvr_command_rotate_right: case kvr_command_rotate_left:
    case kvr_command_size_50: case kvr_command_size_70: case kvr_command_size_141: case kvr_command_size_200:
    case kvr_command_pattern_yuv: case kvr_command_pattern_yiq: case kvr_command_line_lumi:
    case kvr_command_pattern_grey:
      return true;
    default:
      return false;
  }
}

// Carries out a known command on the window's slot; false when it stopped without
// drawing (a picker gave no points).
bool run(unsigned slot, int command) {
  switch (command) {
    case kvr_command_destroy_image: KVR_DestroyImage(slot); return true;
    case kvr_command_zoom_50: KVR_Zoom(slot, 50); return true;
    case kvr_command_zoom_100: KVR_Zoom(slot, 100); return true;
    case kvr_command_zoom_200: KVR_Zoom(slot, 200); return true;
    case kvr_command_zoom_typed:
      OpenFirstConsole();
      KVR_Zoom(slot, typed_number("[%d] Zoom(%%)=", slot));
      return true;
    case kvr_command_resize_typed: {
      OpenFirstConsole();
      const int width = typed_number("[%d] New x-size(pixel)=", slot);
      const int height = typed_number("[%d] New y-size(pixel)=", slot);
      const int resized = KVR_ResizeImage(slot, width, height);
      // The image stays as it was; the prompt alone would not say why.
      if (resized == 2 || resized == 3)
        ConsolePrintf("[%d] Size %d x %d refused: %s\n", static_cast<int>(slot), width, height,
                      resized == 2 ? "no window can show it" : "the image cannot be made");
      return true;
    }
    case kvr_command_colour_pick:
      pick_colour(slot);
      return false;  // the window is not redrawn
    case kvr_command_colour_change:
      change_colour(slot);
      return true;
    case kvr_command_font_change:
      change_font(slot);
      return true;
    default:
      break;
  }
  if (pattern(slot, command)) return true;
  return draw_after_pick(slot, command) || measure_or_process(slot, command);
}

}  // namespace

bool RunImageCommand(platform::WindowId window, int command) {
  if (!known(command)) return false;
  const int slot = FindSlotByWindow(window);
  if (slot >= 0 && run(static_cast<unsigned>(slot), command)) invalidate_current();
  return true;
}
