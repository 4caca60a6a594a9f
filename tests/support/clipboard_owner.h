// A CLIPBOARD owner of our own on the test server, on a thread and connection of its
// own: it offers the targets it is given, refuses all others, remembers every target it
// was asked for, and can answer one target by INCR without ever ending or slowly (a
// misbehaving program).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kvt {

// How the INCR target is sent: a pause before each chunk, and the number of chunks
// before the zero-length one that ends the transfer (no end by default).
struct IncrPace {
  std::chrono::milliseconds pause{0};
  size_t chunks = SIZE_MAX;
};

class ClipboardOwner {
 public:
  // data: target name -> bytes. endless_target: answered by INCR chunks of chunk_bytes
  // for as long as the requestor keeps deleting the property, at the pace given.
  explicit ClipboardOwner(std::map<std::string, std::vector<unsigned char>> data, std::string endless_target = "",
                          size_t chunk_bytes = 1 << 20, IncrPace pace = {});
  ~ClipboardOwner();
  ClipboardOwner(const ClipboardOwner&) = delete;
  ClipboardOwner& operator=(const ClipboardOwner&) = delete;

  // The targets asked for so far, in order.
  std::vector<std::string> requests() const;
  // Bytes sent so far by the endless transfer.
  size_t endless_bytes_sent() const { return endless_sent_; }
  // The INCR transfer has sent its last, zero-length chunk.
  bool transfer_ended() const { return transfer_ended_; }

 private:
  void run();

  std::map<std::string, std::vector<unsigned char>> data_;
  std::string endless_target_;
  size_t chunk_bytes_;
  IncrPace pace_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> transfer_ended_{false};
  std::atomic<bool> ready_{false};
  std::atomic<size_t> endless_sent_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> requests_;
  std::thread thread_;
};

}  // namespace kvt
