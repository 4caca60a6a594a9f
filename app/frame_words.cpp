// Camera frames and the disparity picture as slot words: blue-green-red bytes to
// 0x00RRGGBB, grey bytes to grey words.
#include "app/lenti_state.h"
#include "app/pixel_stages.h"

void BgrToWords(const uint8_t* source, uint32_t* destination) {
  for (int i = 0; i < kFrameWidth * kFrameHeight; ++i, source += 3)
    destination[i] = (uint32_t{source[2]} << 16) | (uint32_t{source[1]} << 8) | source[0];
}

void GreyToWords(const uint8_t* source, uint32_t* destination) {
  for (int i = 0; i < kFrameWidth * kFrameHeight; ++i) destination[i] = source[i] * 0x010101u;
}
