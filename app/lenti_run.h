// State of one run of the main loop, shared with the button commands.
#pragma once
#include <cstdint>

// Items of the input box.
constexpr int kInputWidth = 0, kInputHeight = 1, kInputPitch = 4;

struct LentiRun {
  int wait_ms = 100;
  int wait_sync = 0;
  int show_work = 0;
  int halted = 0;
  double exposure = 0.0;  // percent, applied to both cameras
  double gain = 0.0;
  uint8_t* left_buf = nullptr;
  uint8_t* right_buf = nullptr;  // the depth frame when depth_given
  int depth_given = 0;            // 1: the source gives colour and depth, no stereo stage
  unsigned lost_told = 0;  // bit i: the loss of camera i has been printed
  int restarts_seen = 0;   // of both cameras' sources (a video looping), by the last pass
};

// Carries out the command of button k (0 to 54) once.
// The view count as "view_num-" and "view_num+" set it: the strip and the work image
// re-created, or a console line saying why not.
void ChangeViewCount(long long views);
void RunButtonCommand(int k, LentiRun& run);
// Labels of buttons 0 to 52; 53 and 54 keep the box's own numbers.
constexpr int kLabelledButtons = 53;
extern const char* const kButtonLabels[kLabelledButtons];

// The largest view count and shift the loop accepts: the work image must fit the
// memory budget and the widest image there can be, and a shift of more than a view's
// width moves every pixel out of it.
constexpr long long kWorkImageBudgetBytes = 512LL << 20;
constexpr int kMaxShift = 320;
bool WorkImageFits(long long width, long long height, long long views);
// Columns of the work image, 3 x width x views, for any ints: held within int (the
// creation takes what is below 1 as 1, and refuses what is too wide).
int WorkImageColumns(int width, int views);
// After a re-creation of the image `title` for a value of an item: true when it failed
// for want of a window (code 2) or of memory (3), and the console says so in one line;
// false for success or a free slot (1).
bool RefusedForImage(int code, const char* item, long long typed, const char* title);
