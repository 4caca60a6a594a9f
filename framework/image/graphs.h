// Analysis graphs drawn into the current image: one colour channel of a row of pixels
// as a graph 128 pixels high, and scatter plots of pixel words in the Cr-Cb plane on a
// 256 x 256 image; and the row reader that feeds them.
#pragma once
#include <cstdint>

// Copies n pixels of row y into dst (32-bit words, or bytes of an 8-bit image); pixels
// beyond the image give 0. Nothing is written when the current slot is free.
void KVR_GetRow(void* dst, unsigned y, int n);

// The channel bits of KVR_GraphChannel (a caller sets one; the first set one counts).
constexpr int KVR_GRAPH_R = 0x0001, KVR_GRAPH_G = 0x0002, KVR_GRAPH_B = 0x0004;
constexpr int KVR_GRAPH_H = 0x0008, KVR_GRAPH_S = 0x0010, KVR_GRAPH_V = 0x0020;
constexpr int KVR_GRAPH_Y = 0x0100, KVR_GRAPH_CR = 0x0200, KVR_GRAPH_CB = 0x0400;
constexpr int KVR_GRAPH_BYTES = 0x1000;  // data holds bytes (an 8-bit row), not words
// The drawing bits: dots, or else a polyline.
constexpr int KVR_GRAPH_DOTS = 0x0040, KVR_GRAPH_LINES = 0x0080;

// Sample i of data at (x0 + i, 127 - value * 127 / scale), in color. With no channel
// bit or no drawing bit nothing is drawn.
void KVR_GraphChannel(const void* data, int x0, int n, int flags, int color);

// Axes through (128, 128), the labels "Cr" and "Cb", then each pixel word at
// (128 + Cb, 128 - Cr). The line joins the words in order, its segments alternately
// magenta and white; the area joins each of its rows of cols words in white.
void KVR_PlotCrCbLine(const int* data, int n);
void KVR_PlotCrCbArea(int rows, const int* data, int cols);
