// Requester and server sides of the request mailbox. Requests of other windows' kinds
// are served in ServeRequest's switch, one case per request code.
#include "framework/runtime/mailbox.h"

#include "framework/image/image_window.h"
#include "framework/runtime/pumps.h"
#include "framework/runtime/run_state.h"
#include "framework/text/button_box.h"
#include "framework/text/input_box.h"
#include "framework/text/text_window.h"
#include "platform/window.h"

RequestMailboxSlot RequestMailbox;

namespace {

bool exiting() { return kvr_exit.load(std::memory_order_acquire) != 0; }

}  // namespace

int MakeRequest(int code, const RequestParams& params) {
  int result = 0;
  while (RequestMailbox.code.load(std::memory_order_acquire) != 0) {
    if (exiting() || !PumpInterfaceMessages()) return kvr_request_abandoned;
  }
  if (exiting()) return kvr_request_abandoned;
  RequestMailbox.params = params;
  RequestMailbox.result = &result;
  RequestMailbox.done.store(0, std::memory_order_relaxed);
  RequestMailbox.code.store(code, std::memory_order_release);
  // A later done = 1 can only follow the serving of this request: a request nested in
  // this wait publishes only after this one has emptied the slot. The quit message
  // comes only after the worker has ended, so nothing writes `result` after a return.
  while (RequestMailbox.done.load(std::memory_order_acquire) != 1) {
    if (exiting() || !PumpInterfaceMessages()) return kvr_request_abandoned;
  }
  return result;
}

void ServeRequest() {
  const RequestParams& p = RequestMailbox.params;
  int result = 0;
  switch (RequestMailbox.code.load(std::memory_order_acquire)) {
    case kvr_request_test_call:
      result = p.call(p.call_arg);
      break;
    case kvr_request_create_image:
      result = CreateImageSlot(static_cast<unsigned>(p.index), p.title, p.x, p.y, p.width, p.height, p.zoom,
                               p.bits, 1);
      break;
    case kvr_request_update_image:
      KVR_Update(static_cast<unsigned>(p.index));
      break;
    case kvr_request_blit_bitmap:
      BlitToCurrent(p.bitmap);
      break;
    case kvr_request_open_text_window:
      if (p.index >= 0 && p.index < KVR_TEXT_WINDOWS) KVR_OpenTextWindow(p.index, p.x, p.y, p.width, p.height);
      break;
    case kvr_request_open_input_box:
      KVR_DestroyInputBox();
      KVR_OpenInputBox(p.x, p.y, p.index);
      break;
    case kvr_request_open_button_box:
      KVR_DestroyButtonBox();
      KVR_OpenButtonBox(p.x, p.y, p.width, p.height);
      break;
    default:
      break;
  }
  *RequestMailbox.result = result;
  RequestMailbox.done.store(1, std::memory_order_release);
  RequestMailbox.code.store(0, std::memory_order_release);
}

void RequestOpenTextWindow(int n) {
  if (n >= 0 && n < KVR_TEXT_WINDOWS && kvr_text_windows[n].open.load(std::memory_order_acquire) == 1) {
    platform::bring_to_foreground(kvr_text_windows[n].window);
    return;
  }
  MakeRequest(kvr_request_open_text_window, {.index = n, .x = -1, .y = -1, .width = -1, .height = -1});
}

void RequestOpenInputBox(int items) { MakeRequest(kvr_request_open_input_box, {.index = items, .x = 0, .y = 0}); }

void RequestOpenButtonBox(int nx, int ny) {
  MakeRequest(kvr_request_open_button_box, {.x = 0, .y = 0, .width = nx, .height = ny});
}

int RequestTestCall(int (*call)(void*), void* arg) {
  return MakeRequest(kvr_request_test_call, {.call = call, .call_arg = arg});
}
