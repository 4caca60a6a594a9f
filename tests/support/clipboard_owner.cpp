// The test's own CLIPBOARD owner: serves SelectionRequest events from its thread, and
// for the endless target writes a new chunk a pause after every PropertyDelete.
#include "clipboard_owner.h"

#include "x_driver.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "selection_reply.h"

namespace kvt {

ClipboardOwner::ClipboardOwner(std::map<std::string, std::vector<unsigned char>> data, std::string endless_target,
                               size_t chunk_bytes, IncrPace pace)
    : data_(std::move(data)), endless_target_(std::move(endless_target)), chunk_bytes_(chunk_bytes), pace_(pace) {
  // The thread starts in the constructor's body, when all members it uses are initialised.
  thread_ = std::thread([this] { run(); });
  wait_until([this] { return ready_.load(); });  // an owner that never started shows in the reads
}

ClipboardOwner::~ClipboardOwner() {
  // The loop tests stop_ between polls of at most 10 ms, so the join is short.
  stop_ = true;
  thread_.join();
}

std::vector<std::string> ClipboardOwner::requests() const {
  // The thread appends to the list while the test reads it, so the copy is made under the lock.
  std::lock_guard lock(mutex_);
  return requests_;
}

// Everything on this display connection happens in this thread. Each round sends a chunk that is
// due, handles all pending events and then sleeps until the next chunk or new input.
void ClipboardOwner::run() {
  Display* d = XOpenDisplay(nullptr);
  const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  const Atom clipboard = XInternAtom(d, "CLIPBOARD", False);
  const Atom targets = XInternAtom(d, "TARGETS", False);
  const Atom incr = XInternAtom(d, "INCR", False);
  XSetSelectionOwner(d, clipboard, w, CurrentTime);
  // The server must have handled the ownership request before ready_ lets the constructor return,
  // or a test could ask while the clipboard has no owner.
  XSync(d, False);
  ready_ = true;
  Window endless_requestor = 0;
  Atom endless_property = None, endless_type = None;
  const std::vector<unsigned char> chunk(chunk_bytes_, 0x5A);
  using Clock = std::chrono::steady_clock;
  // Empty while the requestor has not yet deleted the last piece; a chunk written then would
  // replace data still unread.
  std::optional<Clock::time_point> chunk_due;  // the requestor has deleted the property
  size_t chunks_sent = 0;
  while (!stop_) {
    if (chunk_due && Clock::now() >= *chunk_due) {
      chunk_due.reset();
      // With chunks = 2 two full chunks go out, and the third write, with chunks_sent at 2, has
      // length zero and ends the transfer.
      const bool last = chunks_sent == pace_.chunks;
      XChangeProperty(d, endless_requestor, endless_property, endless_type, 8, PropModeReplace, chunk.data(),
                      last ? 0 : static_cast<int>(chunk.size()));
      XFlush(d);
      if (last) {
        transfer_ended_ = true;
        // The requestor deletes the final empty property too; forgetting the window keeps that
        // deletion from scheduling another chunk.
        endless_requestor = 0;
      } else {
        ++chunks_sent;
        endless_sent_ += chunk.size();
      }
    }
    // Events may already sit in Xlib's queue, where poll on the socket cannot see them, so the
    // queue is emptied before sleeping.
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      // The deletion of the INCR announcement arrives here as well and starts the first chunk.
      if (e.type == PropertyNotify && e.xproperty.state == PropertyDelete && e.xproperty.window == endless_requestor &&
          e.xproperty.atom == endless_property) {
        chunk_due = Clock::now() + pace_.pause;
        continue;
      }
      if (e.type != SelectionRequest) continue;
      const XSelectionRequestEvent& r = e.xselectionrequest;
      char* name = XGetAtomName(d, r.target);
      const std::string target = name ? name : "";
      if (name) XFree(name);
      {
        std::lock_guard lock(mutex_);
        // Recorded before the target is looked at, so refused requests and TARGETS are in the list
        // too.
        requests_.push_back(target);
      }
      Atom answer = r.property;
      if (r.target == targets) {
        std::vector<Atom> list{targets};
        for (const auto& [t, bytes] : data_) list.push_back(XInternAtom(d, t.c_str(), False));
        if (!endless_target_.empty()) list.push_back(XInternAtom(d, endless_target_.c_str(), False));
        // Xlib takes format 32 data as an array of longs, which is the size of Atom, so the list
        // can be passed as it is.
        XChangeProperty(d, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(list.data()), static_cast<int>(list.size()));
      } else if (target == endless_target_) {
        // Must come before the property is written, or a quick requestor could delete it unseen
        // and the transfer would never start.
        XSelectInput(d, r.requestor, PropertyChangeMask);
        long size = 1;  // a hint only, and a false one
        XChangeProperty(d, r.requestor, r.property, incr, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&size), 1);
        endless_requestor = r.requestor;
        endless_property = r.property;
        endless_type = r.target;
        chunks_sent = 0;
      } else if (auto it = data_.find(target); it != data_.end()) {
        XChangeProperty(d, r.requestor, r.property, r.target, 8, PropModeReplace, it->second.data(),
                        static_cast<int>(it->second.size()));
      } else {
        answer = None;
      }
      // The notification goes out after the property is written, because it tells the requestor to
      // read it.
      answer_selection_request(d, r, answer);
    }
    int wait_ms = 10;
    // Rounding up turns 0.4 ms left into a wait of 1 ms; rounded down it would be 0 and the loop
    // would spin. A time already past is clamped to 0.
    if (chunk_due)
      wait_ms = static_cast<int>(std::clamp<long long>(
          std::chrono::ceil<std::chrono::milliseconds>(*chunk_due - Clock::now()).count(), 0, 10));
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    poll(&fd, 1, wait_ms);
  }
  XDestroyWindow(d, w);
  XCloseDisplay(d);
}

}  // namespace kvt
