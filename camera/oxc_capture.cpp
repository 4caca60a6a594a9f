// Opening and closing the cameras, and the delivery of their frames into the destination
// buffers. Relies on the capture backends (capture_backend.h) for devices and threads, and
// hands its close to the runtime as an end hook.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "base/end_hooks.h"
#include "camera/capture_backend.h"
#include "camera/oxc_module.h"

std::atomic<int> oxc_opened{0};
std::atomic<int> oxc_count{0};
std::atomic<int32_t> oxc_last_result{0};
oxc_Camera oxc_cameras[oxc_max_cameras];
std::atomic<int> oxc_first_frame_wait_ms{3000};
unsigned oxc_open_serial = 0;

// Members go in reverse order, the device last: stop its capture thread first, so cameras
// still open when the statics go never deliver into a freed buffer or callback.
oxc_Camera::~oxc_Camera() { device.reset(); }

std::mutex& oxc_module_lock() {
  static std::mutex lock;
  return lock;
}

#if defined(__SANITIZE_THREAD__)
// The thread sanitizer's annotations: a pass reads a frame buffer while the next frame
// is copied into it, torn frames being allowed by design (the atomic sample time orders
// the rest). Its writes are left out of race detection rather than reported and then
// suppressed, which costs the sanitizer more with every frame.
extern "C" void AnnotateIgnoreWritesBegin(const char* file, int line);
extern "C" void AnnotateIgnoreWritesEnd(const char* file, int line);
#define OXC_FRAME_WRITES_BEGIN() AnnotateIgnoreWritesBegin(__FILE__, __LINE__)
#define OXC_FRAME_WRITES_END() AnnotateIgnoreWritesEnd(__FILE__, __LINE__)
#else
#define OXC_FRAME_WRITES_BEGIN()
#define OXC_FRAME_WRITES_END()
#endif

int oxc_SampleGrabberCB::BufferCB(double sample_time, const unsigned char* bytes, int length) {
  oxc_Camera& owner = oxc_cameras[camera];
  owner.frame_length.store(length, std::memory_order_relaxed);
  // Rows arrive top-down and are copied in order; a frame longer than a buffer is cut.
  const long row = length / owner.height;
  long offset = 0;
  OXC_FRAME_WRITES_BEGIN();
  for (int r = 0; r < owner.height && offset < oxc_buffer_bytes; ++r, offset += row) {
    unsigned char* target = owner.destination.load(std::memory_order_acquire);
    std::memcpy(target + offset, bytes + offset, std::min<long>(row, oxc_buffer_bytes - offset));
  }
  OXC_FRAME_WRITES_END();
  owner.sample_time.store(sample_time, std::memory_order_release);
  return 0;
}

void oxc_SampleGrabberCB::StreamLost(int error) {
  oxc_last_result = error;
  oxc_cameras[camera].lost_error.store(error != 0 ? error : EIO, std::memory_order_release);
}

void oxc_SampleGrabberCB::SourceRestarted() { oxc_cameras[camera].restarts.fetch_add(1); }

namespace {

// Raised by oxc_Close before it waits for the module lock, so an open that waits for a
// first frame or for a file gives up at once instead of holding the lock through its
// three waits; raised for good when the program ends with the worker given up.
std::atomic<bool> close_waiting{false};

// Last camera first; each device stops its capture thread before its buffer goes.
void release_cameras() {
  for (int i = oxc_max_cameras - 1; i >= 0; --i) {
    oxc_cameras[i].device.reset();
    oxc_cameras[i].own_buffer.reset();
  }
}

void close_at_end(EndKind kind) {
  if (kind == EndKind::orderly) {
    oxc_Close();
    return;
  }
  close_waiting.store(true, std::memory_order_release);
  // An oxc_ call that blocks for good (an open that never returns) keeps what it opened,
  // which the process's end releases.
  std::unique_lock lock(oxc_module_lock(), std::defer_lock);
  if (!LockWithinAbandonedWait(lock) || !oxc_opened) return;
  release_cameras();
  oxc_opened = 0;
}

void prepare_delivery(int index) {
  oxc_Camera& camera = oxc_cameras[index];
  camera.own_buffer = std::make_unique<unsigned char[]>(oxc_buffer_bytes);
  camera.callback.camera = index;
  camera.callback.consumed_time.store(0.0);
  camera.destination.store(camera.own_buffer.get());
  camera.frame_length.store(0);
  camera.sample_time.store(0.0);
  camera.lost_error.store(0);
  camera.depth.store(camera.device->delivers_depth() ? 1 : 0);
  camera.restarts.store(0);
}

// Waits for the sample time, stored after the rows, so camera 0's first frame is whole
// in its buffer when the cameras count as open.
bool first_frame_arrives() {
  using namespace std::chrono;
  const auto deadline = steady_clock::now() + milliseconds(oxc_first_frame_wait_ms.load());
  while (oxc_cameras[0].sample_time.load(std::memory_order_acquire) == 0.0) {
    if (steady_clock::now() > deadline || close_waiting.load(std::memory_order_acquire)) return false;
    std::this_thread::sleep_for(milliseconds(1));
  }
  return true;
}

int open_attempt(double fps) {
  kvr_camera::CameraList found = kvr_camera::find_cameras();
  oxc_last_result = found.result.error;
  oxc_count = static_cast<int>(found.cameras.size());
  if (found.result.code != 0) return found.result.code;

  for (int i = 0; i < oxc_count; ++i) {
    oxc_Camera& camera = oxc_cameras[i];
    camera.device = std::move(found.cameras[i]);
    camera.width = oxc_frame_width;
    camera.height = oxc_frame_height;
    const kvr_camera::StepResult configured = camera.device->configure(fps);
    oxc_last_result = configured.error;
    if (configured.code != 0) return configured.code;
    prepare_delivery(i);
    oxc_gather_available(camera);
  }
  for (int i = 0; i < oxc_count; ++i) {
    const kvr_camera::StepResult started = oxc_cameras[i].device->start(oxc_cameras[i].callback);
    oxc_last_result = started.error;
    if (started.code != 0) return started.code;
  }
  return first_frame_arrives() ? oxc_open_done : oxc_open_no_first_frame;
}

}  // namespace

const std::atomic<bool>& kvr_camera::opening_given_up() { return close_waiting; }

int oxc_Open(double fps) {
  std::lock_guard lock(oxc_module_lock());
  AddEndHook(close_at_end);
  if (oxc_opened) return oxc_open_already_open;

  int code = oxc_open_done;
  for (int attempt = 0; attempt < 3; ++attempt) {
    code = open_attempt(fps);
    if (code == oxc_open_done) {
      oxc_opened = 1;
      ++oxc_open_serial;
      return code;
    }
    release_cameras();
    if (code != oxc_open_stream_refused && code != oxc_open_no_first_frame) break;
    if (close_waiting.load(std::memory_order_acquire)) break;
  }
  return code;
}

int oxc_Close() {
  close_waiting.store(true, std::memory_order_release);
  std::lock_guard lock(oxc_module_lock());
  close_waiting.store(false, std::memory_order_release);
  if (!oxc_opened) return 1;
  release_cameras();
  oxc_opened = 0;
  return 0;
}
