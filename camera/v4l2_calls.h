// The kernel calls of the V4L2 backend in one table. The format converter is handed the
// same table as its device operations, so a simulated device can stand in for the kernel
// beneath both streaming and conversion.
#pragma once

#include <poll.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kvr_camera {

struct V4l2Calls {
  std::vector<int> (*video_node_numbers)();  // N of every /dev/videoN, ascending
  int (*open)(const char* path);             // read-write, non-blocking; -1 and errno
  int (*close)(int fd);
  int (*ioctl)(int fd, unsigned long request, void* arg);
  void* (*mmap)(size_t length, int fd, int64_t offset);  // shared read-write; nullptr on failure
  int (*munmap)(void* start, size_t length);
  int (*poll)(pollfd* fds, nfds_t count, int timeout_ms);
};

const V4l2Calls& v4l2_calls();
// Routes the backend to calls (which must outlive its use); nullptr restores the kernel's.
void use_v4l2_calls(const V4l2Calls* calls);

}  // namespace kvr_camera
