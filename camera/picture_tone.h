// The picture settings the module applies itself to pictures it makes or reads (the
// synthetic rig, stereo files): exposure, gain, white balance, contrast and brightness,
// folded into one table per channel. Relies on nothing but the C++ library.
#pragma once

namespace kvr_camera {

// The settings that leave a picture as it is; the automatic modes settle on them.
inline constexpr int neutral_kelvin = 5200;
inline constexpr int neutral_exposure = 251;

// In the units the module's own picture controls report (picture_controls.h).
struct ToneSettings {
  int brightness = 0;                 // added to every channel
  int contrast = 32;                  // 32 leaves the contrast as it is
  int white_balance = neutral_kelvin;  // above it the picture turns warmer
  int gain = 0;                       // 25 doubles the light
  int exposure = neutral_exposure;    // the light grows with it

  bool operator==(const ToneSettings&) const = default;
};

// Applies the settings to `bytes` bytes of BGR24 pixels in place; the neutral settings
// leave them untouched.
void apply_tone(const ToneSettings& settings, unsigned char* bgr, int bytes);

}  // namespace kvr_camera
