// The fuzzers show no surface on any X connection, so freeing one has nothing to detach
// (the program's own detaching lives with the presenter, which needs a server).
#include "platform/x11/surface_native.h"

namespace platform {
void release_attachments(SurfaceNative&) {}
}  // namespace platform
