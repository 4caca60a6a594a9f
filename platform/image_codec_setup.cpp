// Start and end of the image codecs: GraphicsMagick started once, with our WMF font
// table (codec_config/type.mgk) found first, one thread per decode, and limits that make
// headers claiming huge pictures fail instead of allocating.
#include <Magick++.h>

#include <cstdlib>
#include <mutex>

#include "image_codec.h"

namespace platform {

namespace {
std::once_flag started;
bool running = false;
}  // namespace

void start_image_codecs() {
  std::call_once(started, [] {
    // Read by the codecs' start: the WMF reader's font table names fonts that exist here.
    setenv("MAGICK_CONFIGURE_PATH", KVR_CODEC_CONFIG_DIR, 1);
    // Without signal handlers of its own: the library's would catch crashes, aborts and
    // ends asked for by signal (taking the sanitizers' reports with them) and run its
    // clean-up inside them.
    MagickLib::ExceptionInfo exception;
    MagickLib::GetExceptionInfo(&exception);
    MagickLib::InitializeMagickEx(nullptr, MAGICK_OPT_NO_SIGNAL_HANDER, &exception);
    MagickLib::DestroyExceptionInfo(&exception);
    using namespace MagickLib;
    SetMagickResourceLimit(ThreadsResource, 1);
    SetMagickResourceLimit(WidthResource, max_decoded_side);
    SetMagickResourceLimit(HeightResource, max_decoded_side);
    SetMagickResourceLimit(PixelsResource, max_decoded_pixels);
    // Pixels stay in memory: no temporary files for pictures beyond the memory limit.
    SetMagickResourceLimit(DiskResource, 0);
    running = true;
  });
}

void stop_image_codecs() {
  if (!running) return;
  running = false;
  MagickLib::DestroyMagick();
}

}  // namespace platform
