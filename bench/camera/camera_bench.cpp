// Cost per frame of delivering a 320 x 240 frame into its buffer, and of rendering one
// frame pair of the synthetic rig. Two cameras at 30 frames per second take 60 times the
// delivery time, and 30 times the pair time, of each second of one core.
#include <benchmark/benchmark.h>

#include <vector>

#include "camera/oxc.h"
#include "camera/synthetic_scene.h"
#include "machine_report.h"

namespace {

using kvr_camera::synthetic::Eye;
using kvr_camera::synthetic::PictureSettings;

void FrameDelivery(benchmark::State& state) {
  std::vector<unsigned char> frame(oxc_frame_bytes, 0x42), buffer(oxc_buffer_bytes);
  oxc_Camera& camera = oxc_cameras[0];
  camera.height = oxc_frame_height;
  camera.destination = buffer.data();
  double sample_time = 1.0;
  for (auto _ : state) {
    camera.callback.BufferCB(sample_time, frame.data(), oxc_frame_bytes);
    sample_time += 1.0 / 30;
    benchmark::DoNotOptimize(buffer.data());
  }
  camera.destination = nullptr;
}
BENCHMARK(FrameDelivery);

void SyntheticFramePair(benchmark::State& state, PictureSettings settings) {
  std::vector<unsigned char> right(oxc_frame_bytes), left(oxc_frame_bytes);
  double seconds = 0.0;
  for (auto _ : state) {
    render_view(seconds, Eye::right, settings, right.data());
    render_view(seconds, Eye::left, settings, left.data());
    seconds += 1.0 / 30;
    benchmark::DoNotOptimize(left.data());
  }
}
BENCHMARK_CAPTURE(SyntheticFramePair, in_focus, PictureSettings{});
BENCHMARK_CAPTURE(SyntheticFramePair, out_of_focus, PictureSettings{.focus = 240});

}  // namespace

int main(int argc, char** argv) {
  const kvb::MachineLines machine;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
