// Storage of the camera close hook, below both the camera module that fills it and the
// runtime that calls it.
#include "base/camera_close_hook.h"

std::atomic<void (*)()> kvr_camera_close_hook{nullptr};
