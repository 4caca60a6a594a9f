// The image store's tables and the calls that act on the current image: selection,
// single pixels, block copies and palettes. Pixel memory and palettes live in the slot's
// platform::Surface; bounds are tested on unsigned values, so negatives are outside.
#include "framework/image/image_extensions.h"
#include "framework/image/image_store.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <utility>

#include "platform/surface.h"
#include "platform/window.h"

ImageSlot kvr_images[KVR_IMAGE_SLOTS];
SlotPixels pixels[KVR_IMAGE_SLOTS];
int kvr_current_image = 0;
int kvr_select_history[8] = {};
int last_x = 0, last_y = 0;

namespace {

struct PendingFillRecord {
  std::function<void()> fill;
  std::bitset<KVR_IMAGE_SLOTS> sources;
};
PendingFillRecord pending_fills[KVR_IMAGE_SLOTS];
// Which slots have a fill, and which are read by one: the pixel calls test these on
// every call, so they must be cheap when no fill is pending.
std::bitset<KVR_IMAGE_SLOTS> filled_later, read_by_fill;
int pending_fill_count = 0;

void forget_fill(unsigned slot) {
  if (!filled_later.test(slot)) return;
  pending_fills[slot] = {};
  filled_later.reset(slot);
  --pending_fill_count;
  read_by_fill.reset();
  for (unsigned s = 0; s < KVR_IMAGE_SLOTS; ++s)
    if (filled_later.test(s)) read_by_fill |= pending_fills[s].sources;
}

void run_fill(unsigned slot) {
  // Forgotten first: a fill that uses the pixel calls on its own slot must not run itself.
  std::function<void()> fill = std::move(pending_fills[slot].fill);
  forget_fill(slot);
  fill();
}

}  // namespace

void SetPendingFill(unsigned slot, std::function<void()> fill, std::initializer_list<unsigned> sources) {
  if (!SlotInUse(slot) || !fill) return;
  PrepareSlotPixels(slot);  // an earlier fill may write pixels the new one leaves alone
  PendingFillRecord& record = pending_fills[slot];
  record.fill = std::move(fill);
  for (unsigned source : sources)
    if (source < KVR_IMAGE_SLOTS) record.sources.set(source);
  filled_later.set(slot);
  read_by_fill |= record.sources;
  ++pending_fill_count;
}

void DropPendingFill(unsigned slot) {
  if (slot < KVR_IMAGE_SLOTS) forget_fill(slot);
}

bool HasPendingFill(unsigned slot) { return slot < KVR_IMAGE_SLOTS && filled_later.test(slot); }

void PrepareSlotPixels(unsigned slot) {
  if (pending_fill_count == 0 || slot >= KVR_IMAGE_SLOTS) return;
  if (filled_later.test(slot)) run_fill(slot);
  if (!read_by_fill.test(slot)) return;
  for (unsigned s = 0; s < KVR_IMAGE_SLOTS; ++s)
    if (filled_later.test(s) && pending_fills[s].sources.test(slot)) run_fill(s);
}

void ClearImageStore() {
  for (ImageSlot& slot : kvr_images) slot.used = 0;
  for (unsigned s = 0; s < KVR_IMAGE_SLOTS; ++s) forget_fill(s);
  std::fill(std::begin(kvr_select_history), std::end(kvr_select_history), 0);
  ClearImageAdditions();
}

bool SlotInUse(unsigned slot) { return slot < KVR_IMAGE_SLOTS && kvr_images[slot].used != 0; }

namespace {

// The current image as the pixel calls see it: a free slot is 0 by 0 pixels.
struct CurrentImage {
  ImageSlot& slot;
  unsigned width, height;
};

CurrentImage current() {
  ImageSlot& slot = kvr_images[kvr_current_image];
  if (slot.used == 0) return {slot, 0, 0};
  PrepareSlotPixels(static_cast<unsigned>(kvr_current_image));
  return {slot, static_cast<unsigned>(slot.width), static_cast<unsigned>(slot.height)};
}

// The element of an inside point; only called after the bounds test.
uint32_t* word_at(int x, int y) {
  return pixels[kvr_current_image].words + static_cast<size_t>(y) * kvr_images[kvr_current_image].width + x;
}
uint8_t* byte_at(int x, int y) {
  return pixels[kvr_current_image].bytes + static_cast<size_t>(y) * SlotRowBytes(8, kvr_images[kvr_current_image].width) + x;
}

bool inside(const CurrentImage& image, int x, int y) {
  return static_cast<unsigned>(x) < image.width && static_cast<unsigned>(y) < image.height;
}

void store(int x, int y, int value) {
  const CurrentImage image = current();
  if (!inside(image, x, y)) return;
  if (image.slot.bits == 32) *word_at(x, y) = static_cast<uint32_t>(value);
  else *byte_at(x, y) = static_cast<uint8_t>(value);
}

int load(const CurrentImage& image, int x, int y) {
  if (image.slot.bits == 32) return static_cast<int>(*word_at(x, y));
  return *byte_at(x, y);
}

void invert(int x, int y) {
  const CurrentImage image = current();
  if (!inside(image, x, y)) return;
  if (image.slot.bits == 32) *word_at(x, y) ^= 0xFFFFFFu;
  else *byte_at(x, y) = static_cast<uint8_t>(~*byte_at(x, y));
}

// The elements i of 0..count-1 for which (start + i), taken as unsigned, lies below
// limit: one run [first, last), empty when first >= last.
struct Run {
  int64_t first, last;
};
Run inside_run(int start, int count, unsigned limit) {
  const int64_t first = std::max<int64_t>(0, -int64_t{start});
  const int64_t last = std::min<int64_t>(count, int64_t{limit} - start);
  return {first, std::max(first, last)};
}

}  // namespace

int KVR_Select(unsigned slot) {
  if (!SlotInUse(slot)) return 1;
  std::copy_backward(kvr_select_history, kvr_select_history + 7, kvr_select_history + 8);
  kvr_select_history[0] = kvr_current_image;
  kvr_current_image = static_cast<int>(slot);
  PrepareSlotPixels(slot);
  return 0;
}

int KVR_SelectBack() {
  const int slot = kvr_select_history[0];
  if (!SlotInUse(static_cast<unsigned>(slot))) return 1;
  kvr_current_image = slot;
  PrepareSlotPixels(static_cast<unsigned>(slot));
  // Entry 7 stays as it was, now held twice.
  std::copy(kvr_select_history + 1, kvr_select_history + 8, kvr_select_history);
  return 0;
}

void KVR_PSet(int x, int y, int value) {
  last_x = x;
  last_y = y;
  store(x, y, value);
}

void KVR_Plot(int x, int y, int value) { store(x, y, value); }

int KVR_Point(int x, int y) {
  const CurrentImage image = current();
  return inside(image, x, y) ? load(image, x, y) : 0;
}

int KVR_Peek(int x, int y) {
  const CurrentImage image = current();
  return inside(image, x, y) ? load(image, x, y) : -1;
}

void KVR_PSetXor(int x, int y) {
  last_x = x;
  last_y = y;
  invert(x, y);
}

void KVR_PlotXor(int x, int y) { invert(x, y); }

void KVR_GetImage(void* destination, int x, int y, int w, int h) {
  const CurrentImage image = current();
  if (image.slot.used == 0 || w <= 0 || h <= 0) return;
  const size_t element = image.slot.bits == 32 ? 4 : 1;
  const size_t source_row = SlotRowBytes(image.slot.bits, image.slot.width);
  const uint8_t* source = pixels[kvr_current_image].bytes;
  uint8_t* out = static_cast<uint8_t*>(destination);
  const Run columns = inside_run(x, w, image.width);
  const Run rows = inside_run(y, h, image.height);
  const size_t out_row = element * w;
  for (int64_t j = 0; j < h; ++j) {
    uint8_t* line = out + j * out_row;
    if (j < rows.first || j >= rows.last || columns.first == columns.last) {
      std::memset(line, 0, out_row);
      continue;
    }
    std::memset(line, 0, element * columns.first);
    const uint8_t* from = source + (y + j) * source_row + (x + columns.first) * element;
    std::memcpy(line + element * columns.first, from, element * (columns.last - columns.first));
    std::memset(line + element * columns.last, 0, element * (w - columns.last));
  }
}

void KVR_PutImage(const void* source, int x, int w, int h) {
  const CurrentImage image = current();
  if (image.slot.used == 0 || w <= 0 || h <= 0) return;
  const size_t element = image.slot.bits == 32 ? 4 : 1;
  const size_t target_row = SlotRowBytes(image.slot.bits, image.slot.width);
  uint8_t* target = pixels[kvr_current_image].bytes;
  const uint8_t* in = static_cast<const uint8_t*>(source);
  const Run columns = inside_run(x, w, image.width);
  const int64_t rows = std::min<int64_t>(h, image.height);
  if (columns.first == columns.last) return;
  for (int64_t j = 0; j < rows; ++j) {
    std::memcpy(target + j * target_row + (x + columns.first) * element,
                in + (j * w + columns.first) * element, element * (columns.last - columns.first));
  }
}

int KVR_SetPalette(const uint32_t* entries, int count) {
  ImageSlot& slot = kvr_images[kvr_current_image];
  if (slot.used == 0) return 1;
  if (slot.bits != 8) return 2;
  std::copy_n(entries, std::clamp(count, 0, 256), slot.dib->palette);
  platform::invalidate(slot.hwnd);
  return 0;
}

int KVR_GetPalette(uint32_t* entries) {
  const ImageSlot& slot = kvr_images[kvr_current_image];
  if (slot.used == 0) return 1;
  if (slot.bits != 8) return 2;
  std::copy_n(slot.dib->palette, 256, entries);
  return 0;
}
