// The fitting rule of image windows: from an image size, a requested zoom and the window
// limits, the zoom actually used and the client size of the window.
#pragma once

struct WindowLimits {
  int min_width = 1;
  int min_height = 1;
  int max_width = 1;
  int max_height = 1;
};

struct ZoomFit {
  int zoom = 0;
  int client_width = 0;
  int client_height = 0;
};

// width and height are at least 1. Returns false when no zoom gives a window within the
// limits (the creation calls and KVR_Zoom then report 2).
bool FitZoom(int width, int height, int zoom, const WindowLimits& limits, ZoomFit& fit);
