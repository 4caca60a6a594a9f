// Scripted user program for the image requests of the mailbox: once set-up is over, the
// interface thread creates images through 9001 (with every result code), fills one and
// shows it through 9002, and pastes a surface through 9001, 9004 and 9002, as the main
// window's commands do. Each step is reported; the harness reads the windows back.
#include "framework/kovral.h"
#include "framework/runtime/main_window.h"
#include "platform/clock.h"
#include "platform/surface.h"
#include "script_support.h"

namespace {

RequestParams creation(int slot, const char* title, int width, int height, int bits) {
  return {.index = slot, .title = title, .x = -1, .y = -1, .width = width, .height = height, .zoom = 100, .bits = bits};
}

// On the worker: a grey ramp across the 8-bit image, indices 0 to 199.
int fill_ramp(void*) {
  for (int y = 0; y < kvr_images[4].height; ++y)
    for (int x = 0; x < kvr_images[4].width; ++x) KVR_PSet(x, y, x);
  return kvr_current_image;
}

void make_requests() {
  ScriptReport("create 8-bit %d", MakeRequest(kvr_request_create_image, creation(4, "requested", 200, 60, 8)));
  ScriptReport("create in use %d", MakeRequest(kvr_request_create_image, creation(4, "again", 200, 60, 8)));
  ScriptReport("create 16-bit %d", MakeRequest(kvr_request_create_image, creation(6, "sixteen", 200, 60, 16)));
  ScriptReport("create slot 256 %d", MakeRequest(kvr_request_create_image, creation(256, "beyond", 200, 60, 32)));
  ScriptReport("filled slot %d", RequestTestCall(fill_ramp, nullptr));
  MakeRequest(kvr_request_update_image, {.index = 4});
  ScriptReport("shown");
  // The harness reads the window back before the next one may cover it.
  while (!ScriptToldTo("paste")) {
    PumpInterfaceMessages();
    platform::sleep_ms(5);
  }

  platform::Surface* bitmap = platform::create_surface(150, 40, 32);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 150; ++x) bitmap->row32(y)[x] = static_cast<uint32_t>(x * 0x010203 + y * 0x030100) & 0xFFFFFF;
  ScriptReport("create 32-bit %d", MakeRequest(kvr_request_create_image, creation(5, "pasted", 150, 40, 32)));
  MakeRequest(kvr_request_blit_bitmap, {.bitmap = bitmap});
  MakeRequest(kvr_request_update_image, {.index = 5});
  ScriptReport("pasted current=%d owned=%d", kvr_current_image,
               platform::owner_of(kvr_images[5].hwnd) == kvr_main_window ? 1 : 0);
}

}  // namespace

void KVR_Ready() { RunOnInterfaceThread(make_requests); }

void KVR_Main() {}
