// Shapes drawn into the current image's pixel memory: lines, rectangles, circles, each in
// a colour and inverting (drawing the same inverted shape twice restores the picture), and
// the flood fill. Coordinates may be any int; pixels outside the image are skipped one by
// one. Each call leaves the last point where its final point or line left it.
#pragma once

// Line from (x1, y1) to (x2, y2), both ends included; the last point is (x2, y2).
void KVR_Line(int color, int x1, int y1, int x2, int y2);
void KVR_LineXor(int x1, int y1, int x2, int y2);

// Rectangles with corners (x1, y1) and (x2, y2), in kvr_color or inverting.
void KVR_Box(int x1, int y1, int x2, int y2);
void KVR_BoxXor(int x1, int y1, int x2, int y2);
void KVR_BoxFill(int x1, int y1, int x2, int y2);
void KVR_BoxFillXor(int x1, int y1, int x2, int y2);

// Circles of radius r around (cx, cy): the outline in a colour or inverting, filled in
// kvr_color or inverting.
void KVR_Circle(int color, int cx, int cy, int r);
void KVR_CircleXor(int cx, int cy, int r);
void KVR_CircleFill(int cx, int cy, int r);
void KVR_CircleFillXor(int cx, int cy, int r);

// Four-way flood fill in kvr_color of the region of (x, y)'s value, with a stack of at
// most 4000 seeds (a very ragged region may stay partly unfilled).
void KVR_Fill(int x, int y);
