// Storage of the camera close hook, in an object file of its own so that the camera
// module can set it without pulling in the rest of the runtime.
#include "framework/runtime/camera_close_hook.h"

std::atomic<void (*)()> kvr_camera_close_hook{nullptr};
