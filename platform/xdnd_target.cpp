// Taking file drops (XDND version 5): every position is answered with a status that
// accepts text/uri-list while the window takes drops now, and a drop reads the source's
// XdndSelection (with a time-out), hands the files to the window as a drop_files
// message and tells the source it has finished. Runs on the window's owner thread.
#include <X11/Xatom.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string>
#include <unordered_map>

#include "uri_list.h"
#include "window.h"
#include "platform/x11/window_record.h"
#include "platform/x11/x11_native.h"

namespace platform {

namespace {

constexpr long xdnd_version = 5;
constexpr int selection_timeout_ms = 2000;

// One drag over one of this thread's top-level windows.
struct Drag {
  ::Window source = 0;
  bool offers_uri_list = false;
  bool accepted = false;  // in the last status we sent
};
thread_local std::unordered_map<::Window, Drag> drags;

// The answer to a drop's selection request.
struct SelectionAnswer {
  ::Window requestor = 0;
  bool arrived = false;
  Atom property = None;
};
thread_local SelectionAnswer selection_answer;

Atom atom(Display* d, const char* name) { return static_cast<Atom>(native::atom(d, name)); }

void send_to_source(Display* d, ::Window source, ::Window target, const char* type, long l1, long l2, long l3,
                    long l4) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.display = d;
  e.xclient.window = source;
  e.xclient.message_type = atom(d, type);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(target);
  e.xclient.data.l[1] = l1;
  e.xclient.data.l[2] = l2;
  e.xclient.data.l[3] = l3;
  e.xclient.data.l[4] = l4;
  native::ErrorTrap trap(d);  // the source may be gone
  XSendEvent(d, source, False, NoEventMask, &e);
  XFlush(d);
  trap.error_code();
}

bool source_offers_uri_list(Display* d, const XClientMessageEvent& enter) {
  const Atom uri_list = atom(d, "text/uri-list");
  if (!(enter.data.l[1] & 1))
    return std::any_of(enter.data.l + 2, enter.data.l + 5, [&](long t) { return static_cast<Atom>(t) == uri_list; });
  // More than three types: the source's XdndTypeList holds them.
  native::ErrorTrap trap(d);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool read = XGetWindowProperty(d, static_cast<::Window>(enter.data.l[0]), atom(d, "XdndTypeList"), 0, 1024,
                                       False, XA_ATOM, &type, &format, &count, &after, &data) == Success;
  bool found = false;
  if (read && data && format == 32) {
    const auto* atoms = reinterpret_cast<const unsigned long*>(data);
    found = std::find(atoms, atoms + count, uri_list) != atoms + count;
  }
  if (data) XFree(data);
  trap.error_code();
  return found;
}

std::string host_name() {
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0) return {};
  return name;
}

// The dropped list, or empty when the source does not answer in time.
std::vector<std::string> read_dropped_files(ThreadState& t, ::Window top, Time time) {
  Display* d = t.display;
  const Atom property = atom(d, "KOVRAL_DROP");
  XDeleteProperty(d, top, property);
  selection_answer = {top, false, None};
  XConvertSelection(d, atom(d, "XdndSelection"), atom(d, "text/uri-list"), property, top, time);
  XFlush(d);
  const bool answered = pump_x_until(t, [] { return selection_answer.arrived; }, selection_timeout_ms);
  selection_answer.requestor = 0;
  if (!answered || selection_answer.property == None) return {};
  native::ErrorTrap trap(d);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  std::vector<std::string> files;
  if (XGetWindowProperty(d, top, property, 0, LONG_MAX / 4, True, AnyPropertyType, &type, &format, &count, &after,
                         &data) == Success &&
      data && format == 8 && type != atom(d, "INCR"))
    files = files_from_uri_list({reinterpret_cast<const char*>(data), count}, host_name());
  if (data) XFree(data);
  trap.error_code();
  return files;
}

void position(ThreadState& t, WindowRecord* w, const XClientMessageEvent& e) {
  Drag& drag = drags[w->top];
  drag.source = static_cast<::Window>(e.data.l[0]);
  drag.accepted = drag.offers_uri_list && accepts_drops(w->id);
  // Bit 1: send every position, our answer may change.
  send_to_source(t.display, drag.source, w->top, "XdndStatus", (drag.accepted ? 1 : 0) | 2, 0, 0,
                 drag.accepted ? static_cast<long>(atom(t.display, "XdndActionCopy")) : None);
}

void drop(ThreadState& t, WindowRecord* w, const XClientMessageEvent& e) {
  const ::Window source = static_cast<::Window>(e.data.l[0]);
  auto it = drags.find(w->top);
  const bool accepted = it != drags.end() && it->second.accepted && accepts_drops(w->id);
  if (it != drags.end()) drags.erase(it);
  std::vector<std::string> files;
  if (accepted) files = read_dropped_files(t, w->top, static_cast<Time>(e.data.l[2]));
  const bool taken = !files.empty();
  if (taken) {
    Message m;
    m.type = MessageType::drop_files;
    m.window = w->id;
    m.files = std::move(files);
    t.input.push_back(std::move(m));
  }
  send_to_source(t.display, source, w->top, "XdndFinished", taken ? 1 : 0,
                 taken ? static_cast<long>(atom(t.display, "XdndActionCopy")) : None, 0, 0);
}

}  // namespace

bool handle_drop_client_message(ThreadState& t, XClientMessageEvent& e) {
  Display* d = t.display;
  const Atom type = e.message_type;
  if (type != atom(d, "XdndEnter") && type != atom(d, "XdndPosition") && type != atom(d, "XdndLeave") &&
      type != atom(d, "XdndDrop"))
    return false;
  WindowRecord* w = record_for_xid(t, e.window);
  if (!w || !w->is_top_level()) return true;
  if (type == atom(d, "XdndEnter")) {
    // Sources of versions 3 to 5 speak what we need.
    const long version = static_cast<unsigned long>(e.data.l[1]) >> 24;
    drags[w->top] = {static_cast<::Window>(e.data.l[0]), version >= 3 && version <= xdnd_version &&
                                                              source_offers_uri_list(d, e), false};
  } else if (type == atom(d, "XdndPosition")) {
    position(t, w, e);
  } else if (type == atom(d, "XdndLeave")) {
    drags.erase(w->top);
  } else {
    drop(t, w, e);
  }
  return true;
}

void handle_drop_selection(ThreadState&, XSelectionEvent& e) {
  if (e.requestor != selection_answer.requestor || selection_answer.requestor == 0) return;
  selection_answer.arrived = true;
  selection_answer.property = e.property;
}

}  // namespace platform
