// Start and end of the image codecs: GraphicsMagick started once, with our WMF font
// table (codec_config/type.mgk) found first, one thread per decode, and limits that make
// headers claiming huge pictures fail instead of allocating.
#include <Magick++.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "image_codec.h"

namespace platform {

namespace {
std::once_flag started;
bool running = false;

// Where the codec configuration lies below an installation prefix; the build folder
// has the same layout.
constexpr const char* codec_config_below_prefix = "share/kovral/codec_config";

// The codec configuration of the running program: in the nearest folder, from the
// program's own folder upwards, that holds share/kovral/codec_config. That is
// <prefix>/share/... for <prefix>/bin/program, and <build>/share/... for every program
// of a build folder, wherever the prefix or the build folder has been moved.
std::filesystem::path find_codec_config() {
  std::error_code error;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  for (std::filesystem::path folder = program.parent_path(); !folder.empty(); folder = folder.parent_path()) {
    const std::filesystem::path config = folder / codec_config_below_prefix;
    if (std::filesystem::is_regular_file(config / "type.mgk", error)) return config;
    if (folder == folder.parent_path()) break;
  }
  return {};
}
}  // namespace

void start_image_codecs() {
  std::call_once(started, [] {
    // Read by the codecs' start: the WMF reader's font table names fonts that exist here.
    const std::filesystem::path config = find_codec_config();
    if (config.empty()) {
      std::fprintf(stderr, "KOVRAL: no codec configuration (%s) beside the program: WMF pictures with text cannot be read\n",
                   codec_config_below_prefix);
    } else {
      setenv("MAGICK_CONFIGURE_PATH", config.c_str(), 1);
    }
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
