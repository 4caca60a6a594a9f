// Requester and server sides of the request mailbox. Requests of other windows' kinds
// are served in ServeRequest's switch, one case per request code.
#include "framework/runtime/mailbox.h"

#include "framework/image/image_window.h"
#include "framework/runtime/pumps.h"
#include "framework/runtime/run_state.h"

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
    default:
      break;
  }
  *RequestMailbox.result = result;
  RequestMailbox.done.store(1, std::memory_order_release);
  RequestMailbox.code.store(0, std::memory_order_release);
}

int RequestTestCall(int (*call)(void*), void* arg) {
  return MakeRequest(kvr_request_test_call, {.call = call, .call_arg = arg});
}
