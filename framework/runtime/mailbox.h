// The one-slot request mailbox through which the interface thread has the worker thread
// create and change framework windows. The requester waits for the slot, stores the
// parameters, then publishes the code (release); the worker serves it in its idle loop
// and sets done (release) after the work's effects, then empties the slot.
#pragma once

#include <atomic>

namespace platform {
struct Surface;
}

// Request codes, served on the worker thread by the handler their subsystem set.
constexpr int kvr_request_create_image = 9001;
constexpr int kvr_request_update_image = 9002;
constexpr int kvr_request_load_image = 9003;  // RequestLoadImage
constexpr int kvr_request_blit_bitmap = 9004;
constexpr int kvr_request_open_text_window = 9005;
constexpr int kvr_request_open_input_box = 9006;
constexpr int kvr_request_open_button_box = 9007;

// Runs a function on the worker thread in its idle loop; for tests of any part of the
// framework.
constexpr int kvr_request_test_call = 9900;

// What a requester gets back when Exit ended the worker's service before its request
// was carried out.
constexpr int kvr_request_abandoned = -1;

struct RequestParams {
  int index = 0;                       // slot, text window number or item count
  const char* title = nullptr;         // the requester's buffer, valid until done
  int x = 0, y = 0;
  int width = 0, height = 0;
  int zoom = 0;
  int bits = 0;
  platform::Surface* bitmap = nullptr; // the request takes ownership
  bool* bitmap_taken = nullptr;        // set when the request took the bitmap
  const char* path = nullptr;
  int (*call)(void*) = nullptr;        // kvr_request_test_call
  void* call_arg = nullptr;
};

struct RequestMailboxSlot {
  std::atomic<int> code{0};  // 0 empty, else the pending request
  std::atomic<int> done{0};
  RequestParams params;
  // The requester's own result word. Kept with the requester rather than in the slot,
  // so that a request nested in the wait of another cannot overwrite its result.
  int* result = nullptr;
};
extern RequestMailboxSlot RequestMailbox;

// Interface thread. Waits for the slot (pumping), publishes the request, pumps until it
// is done and returns its result. Returns kvr_request_abandoned at once when Exit has
// begun or begins meanwhile, or when the quit message arrives while it waits.
int MakeRequest(int code, const RequestParams& params);

// Worker thread, idle loop only: carries out the pending request.
void ServeRequest();

// Carries out one kind of request on the worker thread and gives its result.
using RequestHandler = int (*)(const RequestParams& params);
// Before the worker thread starts: the subsystem that owns a kind of request names its
// handler, so the mailbox knows none of the subsystems. A request whose code has no
// handler does nothing and gives 0. A code named again takes the new handler; a code
// beyond the limit aborts the start with a line on stderr.
constexpr int kvr_request_handler_limit = 16;  // every code the framework has, and some to spare
void SetRequestHandler(int code, RequestHandler handler);

// Interface thread: runs call(arg) on the worker thread and returns its result.
int RequestTestCall(int (*call)(void*), void* arg);
