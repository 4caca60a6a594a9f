// The image windows' mailbox requests (create, update, load a file into a slot, paste a
// bitmap into the current slot) and their walk of the snap table, set in the runtime at
// start-up.
#include "framework/image/image_requests.h"

#include "framework/image/image_extensions.h"
#include "framework/image/image_files.h"
#include "framework/image/image_store.h"
#include "framework/image/image_window.h"
#include "framework/image/image_window_class.h"
#include "framework/runtime/framework_parts.h"
#include "framework/runtime/mailbox.h"
#include "framework/runtime/snapping.h"
#include "platform/surface.h"

namespace {

int create_image(const RequestParams& p) {
  return CreateImageSlot(static_cast<unsigned>(p.index), p.title, p.x, p.y, p.width, p.height, p.zoom, p.bits, 1);
}

int update_image(const RequestParams& p) {
  KVR_Update(static_cast<unsigned>(p.index));
  return 0;
}

// A slot that cannot be selected gets nothing: the load would go to another image.
int load_image(const RequestParams& p) {
  if (KVR_Select(static_cast<unsigned>(p.index)) != 0) return 2;
  const int result = KVR_LoadImage(p.path, p.x, p.y);
  KVR_SelectBack();
  return result;
}

int blit_bitmap(const RequestParams& p) {
  if (p.bitmap_taken) *p.bitmap_taken = true;
  BlitToCurrent(p.bitmap);
  return 0;
}

constexpr int default_zoom = 100;

// Image windows by slot number.
void add_image_windows(SnapTable& table) {
  for (const ImageSlot& slot : kvr_images) {
    if (slot.used.load(std::memory_order_acquire) == 1) AddSnapWindow(table, slot.hwnd);
  }
}

}  // namespace

void RegisterImageWindows() {
  SetRequestHandler(kvr_request_create_image, create_image);
  SetRequestHandler(kvr_request_update_image, update_image);
  SetRequestHandler(kvr_request_load_image, load_image);
  SetRequestHandler(kvr_request_blit_bitmap, blit_bitmap);
  AddSnapSource(add_image_windows);
  AddFrameworkPart({.clear_tables =
                       [] {
                         ClearImageStore();
                         ClearImageCaptionTails();
                         ClearImageAdditions();
                       },
                   .register_classes = RegisterImageWindowClass});
}

int RequestCreateImage(int slot, const char* title, int width, int height, int bits) {
  return MakeRequest(kvr_request_create_image, {.index = slot,
                                                .title = title,
                                                .x = -1,
                                                .y = -1,
                                                .width = width,
                                                .height = height,
                                                .zoom = default_zoom,
                                                .bits = bits});
}

int RequestUpdateImage(int slot) { return MakeRequest(kvr_request_update_image, {.index = slot}); }

int RequestLoadImage(int slot, const char* path) {
  return MakeRequest(kvr_request_load_image, {.index = slot, .x = 0, .y = 0, .path = path});
}

// Once MakeRequest has returned, the worker no longer looks at the request: it was served
// or never will be.
int RequestBlitBitmap(platform::Surface* bitmap) {
  bool taken = false;
  const int result = MakeRequest(kvr_request_blit_bitmap, {.bitmap = bitmap, .bitmap_taken = &taken});
  if (!taken) platform::destroy_surface(bitmap);
  return result;
}
