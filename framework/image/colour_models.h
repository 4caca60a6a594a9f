// Integer colour models of pixel words 0x00RRGGBB: HSV with S = max - min and V = max,
// and the 16.16 fixed-point luminance / colour-difference formulas with their inverses.
// Header only: the colour tools, test patterns and the interlacer call these per pixel.
#pragma once
#include <algorithm>

inline int KVR_RedOf(int rgb) { return (rgb >> 16) & 0xFF; }
inline int KVR_GreenOf(int rgb) { return (rgb >> 8) & 0xFF; }
inline int KVR_BlueOf(int rgb) { return rgb & 0xFF; }

inline void KVR_RGBtoHSV(int rgb, int* h, int* s, int* v) {
  const int r = KVR_RedOf(rgb), g = KVR_GreenOf(rgb), b = KVR_BlueOf(rgb);
  const int max = std::max({r, g, b});
  const int min = std::min({r, g, b});
  const int d = max - min;
  *v = max;
  *s = d;
  if (d == 0) {
    *h = 0;
    return;
  }
  // The order of the cases settles ties between two equal channels.
  if (max == r && min == b) *h = 60 * (g - b) / d;
  else if (max == g && min == b) *h = 60 * (g - r) / d + 60;
  else if (max == g && min == r) *h = 60 * (b - r) / d + 120;
  else if (max == b && min == r) *h = 60 * (b - g) / d + 180;
  else if (max == b && min == g) *h = 60 * (r - g) / d + 240;
  else *h = 60 * (r - b) / d + 300;  // max == r, min == g
}

inline int KVR_GetH(int rgb) {
  int h, s, v;
  KVR_RGBtoHSV(rgb, &h, &s, &v);
  return h;
}
inline int KVR_GetS(int rgb) {
  int h, s, v;
  KVR_RGBtoHSV(rgb, &h, &s, &v);
  return s;
}
inline int KVR_GetV(int rgb) {
  int h, s, v;
  KVR_RGBtoHSV(rgb, &h, &s, &v);
  return v;
}

inline int KVR_ClampChannel(int c) { return std::clamp(c, 0, 255); }

// Packs three channels; values outside 0..255 are clamped so the word stays a colour.
inline int KVR_PackRGB(int r, int g, int b) {
  return (KVR_ClampChannel(r) << 16) + (KVR_ClampChannel(g) << 8) + KVR_ClampChannel(b);
}

// Exact for 0 <= h <= 359 and 0 <= s, v <= 255. Outside that range the sectors still
// apply (h below 60 in the first, 300 and above in the last) and the channels are
// clamped to 0..255.
inline int KVR_HSVtoRGB(int h, int s, int v) {
  const int m = std::max(v - s, 0);
  const int k = v - m;
  if (h < 60) return KVR_PackRGB(v, m + k * h / 60, m);
  if (h < 120) return KVR_PackRGB(m + k * (120 - h) / 60, v, m);
  if (h < 180) return KVR_PackRGB(m, v, m + k * (h - 120) / 60);
  if (h < 240) return KVR_PackRGB(m, m + k * (240 - h) / 60, v);
  if (h < 300) return KVR_PackRGB(m + k * (h - 240) / 60, m, v);
  return KVR_PackRGB(v, m, m + k * (360 - h) / 60);
}

// Luminance and colour differences of channels 0..255, 16 fractional bits, rounded by
// +32768 and truncated toward zero (so negative results round toward zero).
inline int KVR_LumaY(int r, int g, int b) { return (19595 * r + 38470 * g + 7471 * b + 32768) / 65536; }
inline int KVR_ChromaCr(int r, int g, int b) { return (32768 * r - 27460 * g - 5308 * b + 32768) / 65536; }
inline int KVR_ChromaCb(int r, int g, int b) { return (32768 * b - 11076 * r - 21692 * g + 32768) / 65536; }
inline int KVR_ChromaU(int r, int g, int b) { return (28574 * b - 9634 * r - 18940 * g + 32768) / 65536; }
inline int KVR_ChromaV(int r, int g, int b) { return (40305 * r - 33751 * g - 6554 * b + 32768) / 65536; }
inline int KVR_ChromaI(int r, int g, int b) { return (39053 * r - 18022 * g - 21037 * b + 32768) / 65536; }
inline int KVR_ChromaQ(int r, int g, int b) { return (13533 * r - 32565 * g + 19032 * b + 32768) / 65536; }

// One channel of an inverse transform: fixed-point factor terms plus Y, clamped.
inline int KVR_InverseChannel(int y, int factor_terms) {
  return KVR_ClampChannel((factor_terms + y * 65536 + 32768) / 65536);
}

// Colour-plane patterns: luminance y and the two plane coordinates p, q (signed) to a
// pixel word.
inline int KVR_CbCrPlaneToRGB(int y, int p, int q) {
  return (KVR_InverseChannel(y, -91881 * p) << 16) +
         (KVR_InverseChannel(y, 46793 * p - 22544 * q) << 8) +
         KVR_InverseChannel(y, 116130 * q);
}
inline int KVR_UVPlaneToRGB(int y, int p, int q) {
  return (KVR_InverseChannel(y, -74711 * p) << 16) +
         (KVR_InverseChannel(y, 38076 * p - 25952 * q) << 8) +
         KVR_InverseChannel(y, 132973 * q);
}
inline int KVR_IQPlaneToRGB(int y, int p, int q) {
  return (KVR_InverseChannel(y, 42998 * q - 62187 * p) << 16) +
         (KVR_InverseChannel(y, 17334 * p - 44872 * q) << 8) +
         KVR_InverseChannel(y, 118292 * q + 73859 * p);
}
