// Exposure, gain, white balance, contrast and brightness as one lookup table per channel.
#include "camera/picture_tone.h"

#include <algorithm>
#include <cmath>

namespace kvr_camera {

void apply_tone(const ToneSettings& settings, unsigned char* bgr, int bytes) {
  // Their table maps every value to itself: the pass over the pixels is saved.
  if (settings == ToneSettings{}) return;
  const double light = settings.exposure / static_cast<double>(neutral_exposure) *
                       (1.0 + settings.gain / 25.0);
  const double warmth =
      (settings.white_balance - neutral_kelvin) / static_cast<double>(neutral_kelvin);
  const double channel_light[3] = {light * (1.0 - 1.2 * warmth), light,
                                   light * (1.0 + 1.2 * warmth)};
  const double slope = settings.contrast / 32.0;
  unsigned char table[3][256];
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; ++v) {
      const double out = (v * channel_light[c] - 128.0) * slope + 128.0 + settings.brightness;
      table[c][v] = static_cast<unsigned char>(std::clamp(std::lround(out), 0L, 255L));
    }
  for (int i = 0; i + 2 < bytes; i += 3) {
    bgr[i] = table[0][bgr[i]];
    bgr[i + 1] = table[1][bgr[i + 1]];
    bgr[i + 2] = table[2][bgr[i + 2]];
  }
}

}  // namespace kvr_camera
