// A CLIPBOARD owner of our own on the test server, on a thread and connection of its
// own: it offers the targets it is given, refuses all others, remembers every target it
// was asked for, and can answer one target by INCR without ever ending (a misbehaving
// program).
#pragma once

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kvt {

class ClipboardOwner {
 public:
  // data: target name -> bytes. endless_target: answered by INCR chunks of chunk_bytes
  // for as long as the requestor keeps deleting the property.
  explicit ClipboardOwner(std::map<std::string, std::vector<unsigned char>> data, std::string endless_target = "",
                          size_t chunk_bytes = 1 << 20);
  ~ClipboardOwner();
  ClipboardOwner(const ClipboardOwner&) = delete;
  ClipboardOwner& operator=(const ClipboardOwner&) = delete;

  // The targets asked for so far, in order.
  std::vector<std::string> requests() const;
  // Bytes sent so far by the endless transfer.
  size_t endless_bytes_sent() const { return endless_sent_; }

 private:
  void run();

  std::map<std::string, std::vector<unsigned char>> data_;
  std::string endless_target_;
  size_t chunk_bytes_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> ready_{false};
  std::atomic<size_t> endless_sent_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace kvt
