// The scene the synthetic stereo rig looks at: a far textured background plane and four
// textured objects at different depths moving slowly, rendered for the right and the left
// camera with the horizontal disparity of each depth, then through the camera's picture
// settings. Pure functions of the scene time: the same time gives the same pictures.
#pragma once

#include <array>

#include "camera/picture_tone.h"

namespace kvr_camera::synthetic {

// Camera 0 of the rig is the right camera, camera 1 the left one.
enum class Eye { right, left };

inline constexpr int background_disparity = 2;
inline constexpr int object_count = 4;

// What the rig's automatic focus settles on.
inline constexpr int sharp_focus = 100;

// In the units the synthetic cameras report (see synthetic_camera.cpp for the ranges).
struct PictureSettings : ToneSettings {
  int focus = sharp_focus;  // farther from it, the picture blurs
};

// Where an object is in the right camera's picture; the left camera sees it `disparity`
// pixels further right. Objects are listed far to near.
struct ObjectPlacement {
  int x = 0, y = 0;  // top-left corner
  int width = 0, height = 0;
  int disparity = 0;
  bool round = false;  // a disc inscribed in the rectangle
};

std::array<ObjectPlacement, object_count> object_placements(double scene_seconds);

// One 320 x 240 BGR24 picture, top row first, into bgr (230,400 bytes).
void render_view(double scene_seconds, Eye eye, const PictureSettings& settings,
                 unsigned char* bgr);

}  // namespace kvr_camera::synthetic
