// The stereo stage of a pass: the camera frames of the pair to grey, their disparity,
// and "basepic" and "depth" filled and shown; or, for a colour-plus-depth source, the
// depth as it comes.
#pragma once
#include <cstdint>

// The five images of a run: created when it starts, released when it ends. Within a run
// the depth is steady (held where the picture is still); each start and end forgets it.
void CreateStereoImages();
void ReleaseStereoImages();
// The next pass takes its depth afresh: the pair changed (views swapped, a camera lost).
void ForgetStereoHistory();

void RunStereoStage(const uint8_t* left_buf, const uint8_t* right_buf);
// In its place for a source that gives its depth: the colour frame to "basepic", the depth
// frame's grey to "depth".
void RunGivenDepthStage(const uint8_t* colour_buf, const uint8_t* depth_buf);
