// The measuring commands of an image window, each on a slot and the coordinates its
// picker gave: the values of one pixel printed to the current text window, row profile
// graphs, Cb-Cr diagrams and the clipping of a rectangle into a new image. New windows
// go to the first free slot (first_free_slot.h), which is then current.
#pragma once

// Makes the slot current and prints "(X,Y)=..." and its colour models (32-bit) or its
// palette index (8-bit). Nothing for a free slot.
void PrintPixelValues(unsigned slot, int x, int y);

// The profiles of row y of the slot (current first): which quantities they plot.
enum class RowProfile { rgb, hsv, ycrcb, luminance };
// Returns the graph's slot, or -1 (free source, or no slot for the graph).
int MakeRowProfile(unsigned slot, RowProfile profile, int y);
int MakeRowCrCbDiagram(unsigned slot, int y);
// (x1, y1) top left, (x2, y2) bottom right, both inside the rectangle.
int MakeAreaCrCbDiagram(unsigned slot, int x1, int y1, int x2, int y2);
int ClipRectangle(unsigned slot, int x1, int y1, int x2, int y2);
