// Planes that begin on a cache line: when threads share a frame out by columns of whole
// cache lines, no line of a row then belongs to two of them.
#pragma once
#include <cstddef>
#include <new>
#include <vector>

namespace stereo {

constexpr std::size_t kCacheLine = 64;

template <typename T>
struct LineAllocator {
  using value_type = T;
  LineAllocator() = default;
  template <typename U>
  LineAllocator(const LineAllocator<U>&) {}
  T* allocate(std::size_t n) {
    return static_cast<T*>(::operator new(n * sizeof(T), std::align_val_t(kCacheLine)));
  }
  void deallocate(T* p, std::size_t) { ::operator delete(p, std::align_val_t(kCacheLine)); }
  friend bool operator==(const LineAllocator&, const LineAllocator&) { return true; }
};

template <typename T>
using LinePlane = std::vector<T, LineAllocator<T>>;

}  // namespace stereo
