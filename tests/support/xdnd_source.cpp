// The test's XDND source: client messages to the target, the XdndSelection served from
// the source window.
#include "xdnd_source.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <chrono>
#include <cstdio>

#include "deadline.h"
#include "selection_reply.h"

namespace kvt {

namespace {

// Plays the source side of one XDND drag on its own X connection. start_drag runs run_drag on a
// separate thread, which takes the selection, announces the types and position, and then answers
// events until the target finishes, a leave is sent or the deadline passes. The first status
// triggers the drop or the leave, and selection requests are served from the URI list. send() puts
// the source window in the first slot, where the target finds whom to answer, and flushes so the
// message leaves at once.
void send(Display* d, Window target, Window source, Atom type, long l1, long l2, long l3, long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = target;
  e.xclient.message_type = type;
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(source);
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  XSendEvent(d, target, False, NoEventMask, &e);
  XFlush(d);
}

DropOutcome run_drag(const DropRequest& r) {
  DropOutcome out;
  Display* d = XOpenDisplay(nullptr);
  if (!d) return out;
  auto a = [d](const char* name) { return XInternAtom(d, name, False); };
  // Never mapped; it serves as the owner of the selection and the address for the target's
  // replies.
  const Window source = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
  const Atom selection = a("XdndSelection"), status = a("XdndStatus"), finished = a("XdndFinished");
  XSetSelectionOwner(d, selection, source, CurrentTime);
  std::vector<Atom> types;
  for (const std::string& t : r.types) types.push_back(a(t.c_str()));
  // XdndEnter has room for three types. A longer list goes into this property, which must exist
  // before the message announces it.
  if (types.size() > 3)
    XChangeProperty(d, source, a("XdndTypeList"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(types.data()), static_cast<int>(types.size()));
  auto type_at = [&](size_t i) { return types.size() <= 3 && i < types.size() ? static_cast<long>(types[i]) : 0L; };
  // The top byte holds the protocol version and bit 0 says that the type list is used: four types
  // give 0x05000001 and three empty slots.
  send(d, r.target, source, a("XdndEnter"), 5L << 24 | (types.size() > 3 ? 1 : 0), type_at(0), type_at(1), type_at(2));
  // Both coordinates share one item: x 300 and y 200 give 0x012C00C8, so y has to stay within 0 to
  // 65535.
  send(d, r.target, source, a("XdndPosition"), 0, static_cast<long>(r.root_x) << 16 | r.root_y, CurrentTime,
       static_cast<long>(a("XdndActionCopy")));
  const Deadline deadline;
  bool dropped = false;
  while (!deadline.passed() && !out.finished) {
    // Events already read into Xlib's queue would not wake the poll below, so the queue is emptied
    // first.
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      if (e.type == ClientMessage && e.xclient.message_type == status) {
        out.status_seen = true;
        out.accepted = e.xclient.data.l[1] & 1;
      } else if (e.type == ClientMessage && e.xclient.message_type == finished) {
        out.finished = true;
        out.finished_accepted = e.xclient.data.l[1] & 1;
      } else if (e.type == SelectionRequest) {
        const XSelectionRequestEvent& q = e.xselectionrequest;
        ++out.selection_requests;
        // Other targets are counted too but refused, which a property of None tells the requestor.
        // Accepted data is stored before the answer goes out.
        const bool ours = q.target == a("text/uri-list");
        if (ours)
          XChangeProperty(d, q.requestor, q.property, q.target, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(r.uri_list.data()), static_cast<int>(r.uri_list.size()));
        answer_selection_request(d, q, ours ? q.property : None);
      }
    }
    if (out.status_seen && !dropped) {
      // Later statuses still update accepted, but must not send a second drop.
      dropped = true;
      if (!r.drop) {
        send(d, r.target, source, a("XdndLeave"), 0, 0, 0, 0);
        break;
      }
      send(d, r.target, source, a("XdndDrop"), 0, CurrentTime, 0, 0);
    }
    pollfd fd{ConnectionNumber(d), POLLIN, 0};
    // The 10 ms limit lets the loop check the deadline even when the target stays silent.
    poll(&fd, 1, 10);
  }
  XDestroyWindow(d, source);
  XCloseDisplay(d);
  return out;
}

}  // namespace

std::future<DropOutcome> start_drag(DropRequest request) {
  // The thread owns the moved request. A future from std::async waits in its destructor, so
  // discarding it blocks until the drag ends.
  return std::async(std::launch::async, [r = std::move(request)] { return run_drag(r); });
}

std::string file_uri(const std::string& path) {
  std::string out = "file://";
  for (unsigned char c : path) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
                       c == '-' || c == '_' || c == '.' || c == '~';
    if (plain) {
      out.push_back(static_cast<char>(c));
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out += hex;
    }
  }
  return out;
}

}  // namespace kvt
