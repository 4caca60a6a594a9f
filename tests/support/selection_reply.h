// The SelectionNotify that answers a selection request, for the test's own clipboard
// owner and drag source: the property the data was put in, or None to refuse.
#pragma once
#include <X11/Xlib.h>

namespace kvt {

inline void answer_selection_request(Display* d, const XSelectionRequestEvent& r, Atom property) {
  XEvent reply{};
  reply.xselection.type = SelectionNotify;
  reply.xselection.requestor = r.requestor;
  reply.xselection.selection = r.selection;
  reply.xselection.target = r.target;
  reply.xselection.time = r.time;
  reply.xselection.property = property;
  XSendEvent(d, r.requestor, False, NoEventMask, &reply);
  XFlush(d);
}

}  // namespace kvt
