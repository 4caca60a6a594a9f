// Surfaces: zero-filled pixel blocks. 32-bit pixels live in a SysV shared-memory segment
// so the presenter can hand them to the X server without a copy (surface_native.h);
// 8-bit pixels and every surface without shared memory use plain memory.
#include "surface.h"

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "platform/x11/surface_native.h"

namespace platform {
namespace {

constexpr size_t max_bytes = size_t{1} << 31;

// The segment is marked for removal at once: Linux still lets the X server attach it,
// and it disappears with the last attachment even if the program dies.
uint8_t* allocate_shared(size_t bytes, int& shm_id) {
  int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  if (id < 0) return nullptr;
  void* address = shmat(id, nullptr, 0);
  shmctl(id, IPC_RMID, nullptr);
  if (address == reinterpret_cast<void*>(-1)) return nullptr;
  shm_id = id;
  return static_cast<uint8_t*>(address);  // new segments are zero-filled
}

}  // namespace

bool shared_memory_disabled() {
  static const bool disabled = [] {
    const char* value = std::getenv("KOVRAL_NO_SHM");
    return value && *value && std::strcmp(value, "0") != 0;
  }();
  return disabled;
}

Surface* create_surface(int width, int height, int bits) {
  if (width < 1 || height < 1 || width > max_surface_side || height > max_surface_side) return nullptr;
  if (bits != 32 && bits != 8) return nullptr;
  int stride = bits == 32 ? width * 4 : (width + 3) & ~3;
  size_t bytes = static_cast<size_t>(stride) * height;
  if (bytes > max_bytes) return nullptr;

  auto* surface = new (std::nothrow) Surface;
  auto* native = new (std::nothrow) SurfaceNative;
  if (!surface || !native) {
    delete surface;
    delete native;
    return nullptr;
  }
  uint8_t* pixels = nullptr;
  if (bits == 32 && !shared_memory_disabled()) pixels = allocate_shared(bytes, native->shm_id);
  if (!pixels) pixels = static_cast<uint8_t*>(std::calloc(bytes, 1));
  if (!pixels) {
    delete surface;
    delete native;
    return nullptr;
  }
  surface->width = width;
  surface->height = height;
  surface->bits = bits;
  surface->stride = stride;
  surface->pixels = pixels;
  surface->native = native;
  for (uint32_t i = 0; i < 256; ++i) surface->palette[i] = 0x010101u * i;
  return surface;
}

void destroy_surface(Surface* surface) {
  if (!surface) return;
  SurfaceNative* native = surface->native;
  release_attachments(*native);
  if (native->shm_id >= 0)
    shmdt(surface->pixels);
  else
    std::free(surface->pixels);
  delete native;
  delete surface;
}

}  // namespace platform
