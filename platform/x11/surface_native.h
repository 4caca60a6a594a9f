// Inside the platform only: what lies behind a surface's pixels. surface.cpp allocates
// them (a SysV shared-memory segment for 32-bit surfaces, plain memory otherwise);
// present.cpp attaches segments to X connections and drops those attachments again.
#pragma once
#include <vector>

#include "platform/surface.h"

namespace platform {

struct ShmAttachment;  // one segment attached on one X connection (present.cpp)

struct SurfaceNative {
  int shm_id = -1;  // -1: the pixels are plain memory
  std::vector<ShmAttachment*> attachments;  // guarded by the presenter's registry lock
};

// KOVRAL_NO_SHM=1 in the environment (read once): no shared memory, XPutImage only.
bool shared_memory_disabled();

// Detaches the surface's segment from every X connection it was shown on (present.cpp).
void release_attachments(SurfaceNative& native);

}  // namespace platform
