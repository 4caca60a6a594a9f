// The image window's command numbers (its menus and keys) other than the file and
// clipboard ones of image_exchange_commands.h, and the handler that carries them out.
#pragma once
#include <cstdint>

#include "platform/window_id.h"

enum ImageCommand : int {
  kvr_command_destroy_image = 1005,
  kvr_command_zoom_50 = 1007,
  kvr_command_zoom_100 = 1008,
  kvr_command_zoom_200 = 1009,
  kvr_command_pixel = 1015,
  kvr_command_line_rgb = 1016,
  kvr_command_line_hsv = 1017,
  kvr_command_line_ycrcb = 1018,
  kvr_command_clipping = 1019,
  kvr_command_line_crcb = 1021,
  kvr_command_area_crcb = 1022,
  kvr_command_colour_change = 1031,
  kvr_command_draw_line = 1032,
  kvr_command_draw_row = 1034,
  kvr_command_draw_column = 1035,
  kvr_command_box = 1036,
  kvr_command_box_fill = 1037,
  kvr_command_box_fill_xor = 1038,
  kvr_command_circle = 1039,
  kvr_command_circle_fill = 1040,
  kvr_command_circle_fill_xor = 1041,
  kvr_command_draw_text = 1042,
  kvr_command_paint = 1043,
  kvr_command_zoom_typed = 1046,
  kvr_command_resize_typed = 1047,
  kvr_command_truetype_draw = 1048,
  kvr_command_font_change = 1049,
  kvr_command_colour_pick = 1052,
  kvr_command_pattern_rgb = 1053,
  kvr_command_pattern_hsv = 1054,
  kvr_command_pattern_ycrcb = 1055,
  kvr_command_invert = 1058,
  kvr_command_horizontal_flip = 1059,
  kvr_command_vertical_flip = 1060,
  kvr_command_rotate_right = 1061,
  kvr_command_rotate_left = 1062,
  kvr_command_size_50 = 1063,
  kvr_command_size_70 = 1064,
  kvr_command_size_141 = 1065,
  kvr_command_size_200 = 1066,
  kvr_command_pattern_yuv = 1067,
  kvr_command_pattern_yiq = 1068,
  kvr_command_line_lumi = 1070,
  kvr_command_pattern_grey = 1071,
};

// The colour chooser's custom colours, kept for the life of the program (black at start).
extern uint32_t kvr_custom_colours[16];

// Carries out the command for the window; false for a number that is not one of these.
bool RunImageCommand(platform::WindowId window, int command);
