// A drag source of our own (XDND version 5) on a connection and thread of its own: it
// enters a target window with the given types, moves over it, waits for the target's
// status, then drops (or leaves) and serves text/uri-list until the target has finished.
#pragma once

#include <future>
#include <string>
#include <vector>

namespace kvt {

struct DropOutcome {
  bool status_seen = false;
  bool accepted = false;       // the last status accepted the drop
  bool finished = false;
  bool finished_accepted = false;
  int selection_requests = 0;  // how often the target asked for the data
};

struct DropRequest {
  unsigned long target = 0;  // the target's top-level X window
  int root_x = 0, root_y = 0;
  std::string uri_list;
  std::vector<std::string> types{"text/uri-list"};
  bool drop = true;  // false: leave after the status
};

// Runs the drag; the future is ready when the target finished or 5 seconds passed.
std::future<DropOutcome> start_drag(DropRequest request);

// file:// URI of a local path, percent-encoding everything but unreserved characters
// and '/'.
std::string file_uri(const std::string& path);

}  // namespace kvt
