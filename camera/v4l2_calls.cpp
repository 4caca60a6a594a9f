// The kernel's side of the V4L2 call table: libv4l2 with its own conversion switched off
// (its plugins still apply), since conversion happens above the table.
#include "camera/v4l2_calls.h"

#include <dirent.h>
#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace kvr_camera {

namespace {

std::vector<int> kernel_video_node_numbers() {
  std::vector<int> numbers;
  DIR* dev = opendir("/dev");
  if (!dev) return numbers;
  while (const dirent* entry = readdir(dev)) {
    const char* digits = entry->d_name + 5;
    if (std::strncmp(entry->d_name, "video", 5) != 0 || *digits == '\0') continue;
    if (!std::all_of(digits, digits + std::strlen(digits),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
      continue;
    numbers.push_back(std::atoi(digits));
  }
  closedir(dev);
  std::sort(numbers.begin(), numbers.end());
  return numbers;
}

int kernel_open(const char* path) {
  const int fd = ::open(path, O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return fd;
  // Devices libv4l2 does not take on stay plain descriptors, which its calls pass straight
  // to the kernel. A node that is no V4L2 device is not handed to it at all: it would
  // print its own complaints about it.
  v4l2_capability capability{};
  if (::ioctl(fd, VIDIOC_QUERYCAP, &capability) != 0) return fd;
  const int wrapped = v4l2_fd_open(fd, V4L2_DISABLE_CONVERSION);
  return wrapped >= 0 ? wrapped : fd;
}

int kernel_ioctl(int fd, unsigned long request, void* arg) { return v4l2_ioctl(fd, request, arg); }

void* kernel_mmap(size_t length, int fd, int64_t offset) {
  void* start = v4l2_mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
  return start == MAP_FAILED ? nullptr : start;
}

constexpr V4l2Calls kernel_calls = {
    kernel_video_node_numbers, kernel_open, v4l2_close, kernel_ioctl,
    kernel_mmap,               v4l2_munmap, ::poll,
};

std::atomic<const V4l2Calls*> current_calls{&kernel_calls};

}  // namespace

const V4l2Calls& v4l2_calls() { return *current_calls.load(); }

void use_v4l2_calls(const V4l2Calls* calls) { current_calls.store(calls ? calls : &kernel_calls); }

}  // namespace kvr_camera
