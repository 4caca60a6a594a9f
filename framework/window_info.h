// The window-information report: the position and size of every framework window,
// printed in a text window, and source lines that re-create the layout, put on the
// clipboard as text.
#pragma once

// Makes text window n current and prints the report there; 1 when n is above 255 or
// the window is not open, else 0.
int KVR_WindowInfo(unsigned n);
