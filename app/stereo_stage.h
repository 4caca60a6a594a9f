// The stereo stage of a pass: the camera frames of the pair to grey, their disparity,
// and "basepic" and "depth" filled and shown.
#pragma once
#include <cstdint>

// The five images of a run: created when it starts, released when it ends.
void CreateStereoImages();
void ReleaseStereoImages();

void RunStereoStage(const uint8_t* left_buf, const uint8_t* right_buf);
