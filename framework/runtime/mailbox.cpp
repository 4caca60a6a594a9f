// Requester and server sides of the request mailbox. The kinds of request belong to the
// image and text windows, which set their handlers here at start-up.
#include "framework/runtime/mailbox.h"

#include <array>

#include "framework/runtime/pumps.h"
#include "framework/runtime/run_state.h"
#include "framework/runtime/table_full.h"

RequestMailboxSlot RequestMailbox;

namespace {

bool exiting() { return kvr_exit.load(std::memory_order_acquire) != 0; }

struct HandlerEntry {
  std::atomic<int> code{0};
  std::atomic<RequestHandler> handler{nullptr};
};
std::array<HandlerEntry, kvr_request_handler_limit> handlers;

int test_call(const RequestParams& p) { return p.call(p.call_arg); }

RequestHandler handler_of(int code) {
  if (code == kvr_request_test_call) return test_call;
  for (const HandlerEntry& entry : handlers) {
    if (entry.code.load(std::memory_order_acquire) == code) return entry.handler.load(std::memory_order_acquire);
  }
  return nullptr;
}

}  // namespace

void SetRequestHandler(int code, RequestHandler handler) {
  for (HandlerEntry& entry : handlers) {
    const int current = entry.code.load(std::memory_order_acquire);
    if (current == code || current == 0) {
      entry.handler.store(handler, std::memory_order_release);
      entry.code.store(code, std::memory_order_release);
      return;
    }
  }
  RegistrationTableFull("request handler", kvr_request_handler_limit);
}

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
  const RequestHandler handler = handler_of(RequestMailbox.code.load(std::memory_order_acquire));
  *RequestMailbox.result = handler ? handler(RequestMailbox.params) : 0;
  RequestMailbox.done.store(1, std::memory_order_release);
  RequestMailbox.code.store(0, std::memory_order_release);
}

int RequestTestCall(int (*call)(void*), void* arg) {
  return MakeRequest(kvr_request_test_call, {.call = call, .call_arg = arg});
}
