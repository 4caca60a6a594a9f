// Start values of the application's state; the set-up gives the rest theirs.
#include "app/lenti_state.h"

int disp_width = 0;
int disp_height = 0;
double pitch = 0.0;
int view_num = 0;
int pic_num = 0;
int shift_max = 0;
int swap_lr = 1;
int aiaaiouea_mode = 1;
int resize_pending = 0;

int view_width = 0;
int strip_height = 0;
double scale_x = 0.0;
double scale_y = 0.0;

alignas(64) uint8_t frame_buf0[kFrameBufferBytes];
alignas(64) uint8_t frame_buf1[kFrameBufferBytes];
