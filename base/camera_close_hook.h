// The one place the framework reaches the cameras: a function pointer the camera module
// sets when it opens (to its close-all), so the framework never depends on camera/.
// nullptr means nothing is open and nothing needs closing.
#pragma once

#include <atomic>

extern std::atomic<void (*)()> kvr_camera_close_hook;
