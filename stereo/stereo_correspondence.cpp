// cvFindStereoCorrespondence: checks the call, converts the parameters, takes the census
// codes of both pictures, matches the rows on the worker set by the codes of each row and
// its two neighbours, runs the three column stages and the smoothing within surfaces,
// holds still parts steady when asked, and writes the 8-bit disparity image.
// Relies on OpenCV's C interface (cvGetMat) to read CvArr headers.
#include "stereo/stereo_correspondence.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "stereo/census.h"
#include "stereo/column_filter.h"
#include "stereo/line_aligned.h"
#include "stereo/scanline_match.h"
#include "stereo/steady_depth.h"
#include "stereo/surface_filter.h"
#include "base/worker_set.h"

namespace stereo {
namespace {

constexpr int kMaxThreads = 64;
constexpr int kMaxCost = 65535;  // bound on the doubled penalty and reward
// Work shares of the column stages and the smoothing: wide enough that two threads seldom
// write one cache line, many enough that the threads stay evenly loaded.
constexpr int kVectorsPerItem = 2;
constexpr int kRowsPerItem = 8;
// Rows matched in turn by one worker.
constexpr int kRowsPerBlock = 12;
// A match costs the census bits of its own row and of the rows above and below: on plain
// and slanted surfaces one row's codes say too little.
constexpr int kCostRows = 3;

// Scratch shared by all calls; one call at a time uses it.
struct Engine {
  std::mutex call;
  base::WorkerSet workers;
  VectorIsa isa = chosen_vector_isa();
  std::vector<std::unique_ptr<ScanlineMatcher>> matchers;  // one per worker, for isa
  int width = 0, height = 0, stride = 0;  // of the planes below
  LinePlane<uint16_t> disparity, filtered, edges;
  std::vector<ColumnScratch> columns;  // one per worker
  SurfaceFrame surfaces;
  std::vector<uint8_t> scale;
  std::vector<uint16_t> left_codes, right_codes;
  // Per worker: the cost rows of the rows around the one it matches, in turn, and the
  // last row made among them, so that a block right after the worker's previous one
  // starts from the rows that one made. A cache line each, as the workers write them.
  struct alignas(64) CostScratch {
    std::vector<uint8_t> rows;
    std::vector<uint8_t> reversed;
    int made = -1;
  };
  std::vector<CostScratch> cost_scratch;
  bool steady = false;  // whether disparities are held where the picture is still
  SteadyDepth history;
  std::vector<uint16_t> result;

  Engine() { workers.resize(base::DefaultWorkerThreads()); }
};

Engine& engine() {
  static Engine instance;
  return instance;
}

void report(const char* reason) {
  std::fprintf(stderr, "cvFindStereoCorrespondence: %s\n", reason);
}

// The matrix header of an image or matrix (its region of interest, if set), or nullptr
// when OpenCV rejects it, for example an image header without pixels.
CvMat* matrix_of(const CvArr* array, CvMat* header) {
  try {
    return cvGetMat(array, header, nullptr, 0);
  } catch (const std::exception&) {
    return nullptr;
  }
}

// Penalty and reward in the half grey levels of the dissimilarity.
int doubled(double grey_levels, int low) {
  return static_cast<int>(std::lround(std::clamp(2.0 * grey_levels, double(low), double(kMaxCost))));
}

// "Reliability at least size" in whole pixels; sizes above the height find no run.
int region_pixels(double size, int height) {
  return static_cast<int>(std::clamp(std::ceil(size), 1.0, double(height + 1)));
}

}  // namespace
}  // namespace stereo

extern "C" void cvFindStereoCorrespondence(const CvArr* leftImage, const CvArr* rightImage,
                                           int mode, CvArr* depthImage, int maxDisparity,
                                           double param1, double param2, double param3,
                                           double param4, double param5) {
  using namespace stereo;
  if (!leftImage || !rightImage || !depthImage) return report("null image");
  if (mode != CV_DISPARITY_BIRCHFIELD) return report("unknown mode");
  if (maxDisparity < 1) return report("maxDisparity must be at least 1");
  for (double p : {param1, param2, param3, param4, param5})
    if (!std::isfinite(p)) return report("parameters must be finite");
  CvMat left_header, right_header, depth_header;
  const CvMat* left = matrix_of(leftImage, &left_header);
  const CvMat* right = matrix_of(rightImage, &right_header);
  CvMat* depth = matrix_of(depthImage, &depth_header);
  if (!left || !right || !depth) return report("unsupported image");
  for (const CvMat* m : {left, right, static_cast<const CvMat*>(depth)})
    if (CV_MAT_TYPE(m->type) != CV_8UC1) return report("images must be 8-bit, 1 channel");
  if (left->cols != right->cols || left->rows != right->rows || left->cols != depth->cols ||
      left->rows != depth->rows)
    return report("images differ in size");
  if (left->rows > kMaxColumnHeight) return report("images taller than 65535 rows");

  const int width = left->cols, height = left->rows;
  if (width == 0 || height == 0) return;
  Engine& e = engine();
  std::lock_guard lock(e.call);
  if (const VectorIsa isa = chosen_vector_isa(); isa != e.isa) {
    e.isa = isa;
    e.matchers.clear();
  }
  while (static_cast<int>(e.matchers.size()) < e.workers.size())
    e.matchers.push_back(std::make_unique<ScanlineMatcher>(e.isa));
  if (static_cast<int>(e.columns.size()) < e.workers.size()) e.columns.resize(e.workers.size());
  if (static_cast<int>(e.cost_scratch.size()) < e.workers.size()) e.cost_scratch.resize(e.workers.size());
  if (width != e.width || height != e.height) {
    // Rows padded to whole column vectors; the padding stays 0 in every stage.
    e.width = width;
    e.height = height;
    e.stride = (width + kColumnLanes - 1) / kColumnLanes * kColumnLanes;
    const size_t plane = static_cast<size_t>(e.stride) * height;
    e.disparity.assign(plane, 0);
    e.filtered.assign(plane, 0);
    e.edges.assign(plane, 0);
  }

  // Output pixels are written only after every read of the inputs, so the output may be
  // one of them.
  // A match costs the census bits of its row and of the rows above and below: penalty and
  // reward count once per row.
  const ScanlineCosts costs{std::min(maxDisparity, width - 1), doubled(param1, 1) * kCostRows,
                            doubled(param2, -kMaxCost) * kCostRows};
  const size_t pixels = static_cast<size_t>(width) * height;
  e.left_codes.resize(pixels);
  e.right_codes.resize(pixels);
  // Each stage goes by the workers' shares (base::WorkerSet): a worker meets again the
  // rows it made in the stage before, in its own cache. The codes of a row, and its grey
  // levels for the smoothing.
  e.surfaces.take_size(width, height, e.stride);
  e.workers.run(height, [&](int, int y) {
    const size_t row = static_cast<size_t>(y) * width;
    census_row(left->data.ptr, left->step, width, height, y, e.left_codes.data() + row, e.isa);
    census_row(right->data.ptr, right->step, width, height, y, e.right_codes.data() + row, e.isa);
    e.surfaces.take_picture(left->data.ptr, left->step, y, y + 1);
  });
  // Rows in blocks, so that each cost row is made once for the three rows that use it.
  const ptrdiff_t stride = cost_row_stride(costs.max_disparity);
  const size_t row_bytes = static_cast<size_t>(width) * stride;
  for (Engine::CostScratch& scratch : e.cost_scratch) scratch.made = -1;
  e.workers.run((height + kRowsPerBlock - 1) / kRowsPerBlock, [&](int worker, int block) {
    Engine::CostScratch& scratch = e.cost_scratch[worker];
    scratch.rows.resize(kCostRows * row_bytes);
    auto clamped = [&](int y) { return std::clamp(y, 0, height - 1); };
    auto slot = [&](int y) { return scratch.rows.data() + (y % kCostRows) * row_bytes; };
    const int first = block * kRowsPerBlock, last = std::min(height, first + kRowsPerBlock);
    // Cost rows made up to this one; the slots hold the worker's last three.
    int made = scratch.made == first ? first : clamped(first - 1) - 1;
    for (int y = first; y < last; ++y) {
      for (int r = std::max(made + 1, clamped(y - 1)); r <= clamped(y + 1); made = r++) {
        const size_t at = static_cast<size_t>(r) * width;
        census_cost_row(e.left_codes.data() + at, e.right_codes.data() + at, width,
                        costs.max_disparity, stride, scratch.reversed, slot(r), e.isa);
      }
      // At most kCostRows x 16 x kCensusBitCost: a byte holds the sum.
      const GivenCosts given{slot(y), stride, slot(clamped(y - 1)), slot(clamped(y + 1))};
      e.matchers[worker]->match(left->data.ptr + static_cast<size_t>(y) * left->step,
                                right->data.ptr + static_cast<size_t>(y) * right->step, width,
                                costs, e.disparity.data() + static_cast<size_t>(y) * e.stride,
                                &given);
    }
    scratch.made = made;
  });

  const ColumnFrame frame{e.edges.data(), height, e.stride};
  // A column's stages read that column alone, so each worker takes its columns from their
  // edges through all three stages into the smoothing's plane; the planes swap roles from
  // stage to stage.
  const int sizes[] = {region_pixels(param3, height), region_pixels(param4, height),
                       region_pixels(param5, height)};
  const int vectors = e.stride / kColumnLanes;
  e.workers.run((vectors + kVectorsPerItem - 1) / kVectorsPerItem, [&](int worker, int item) {
    const int first = item * kVectorsPerItem, last = std::min(vectors, first + kVectorsPerItem);
    find_column_edges(left->data.ptr, left->step, width, height, e.stride, first * kColumnLanes,
                      last * kColumnLanes, e.edges.data());
    uint16_t* from = e.disparity.data();
    uint16_t* to = e.filtered.data();
    for (int size : sizes) {
      propagate_reliable_runs(frame, from, to, size, first, last, e.columns[worker], e.isa);
      std::swap(from, to);
    }
    e.surfaces.take_disparities(from, e.stride, first * kColumnLanes, last * kColumnLanes);
  });

  // The smoothing passes over rows, each a pass over the whole frame before the next; the
  // last one writes its rows to the output, unless the steady depth has to see the whole
  // frame first.
  e.scale.resize(costs.max_disparity + 1);
  for (int d = 0; d <= costs.max_disparity; ++d)
    e.scale[d] = static_cast<uint8_t>(d * 255 / maxDisparity);
  auto write_depth = [&](const uint16_t* disparity, int y) {
    uint8_t* target = depth->data.ptr + static_cast<size_t>(y) * depth->step;
    for (int x = 0; x < width; ++x) target[x] = e.scale[disparity[x]];
  };
  if (e.steady) e.result.resize(pixels);
  uint16_t* from = e.surfaces.first.data();
  uint16_t* to = e.surfaces.second.data();
  for (int pass = 0; pass < kSurfacePasses; ++pass) {
    const bool final_pass = pass == kSurfacePasses - 1;
    e.workers.run((height + kRowsPerItem - 1) / kRowsPerItem, [&](int, int item) {
      const int first = item * kRowsPerItem, last = std::min(height, first + kRowsPerItem);
      smooth_surface_rows(e.surfaces, from, to, first, last, e.isa);
      if (!final_pass) return;
      for (int y = first; y < last; ++y) {
        const uint16_t* row = to + e.surfaces.at(0, y);
        if (e.steady)
          std::copy_n(row, width, e.result.data() + static_cast<size_t>(y) * width);
        else
          write_depth(row, y);
      }
    });
    std::swap(from, to);
  }
  if (e.steady) {
    e.history.hold(left->data.ptr, left->step, width, height, costs.max_disparity, e.result.data(), e.workers);
    e.workers.run((height + kRowsPerItem - 1) / kRowsPerItem, [&](int, int item) {
      for (int y = item * kRowsPerItem; y < std::min(height, (item + 1) * kRowsPerItem); ++y)
        write_depth(e.result.data() + static_cast<size_t>(y) * width, y);
    });
  }
}

extern "C" void stereo_SetSteadyDepth(int on) {
  using namespace stereo;
  Engine& e = engine();
  std::lock_guard lock(e.call);
  e.steady = on != 0;
  e.history.forget();
}

extern "C" void stereo_ForgetHistory(void) {
  using namespace stereo;
  Engine& e = engine();
  std::lock_guard lock(e.call);
  e.history.forget();
}

extern "C" int stereo_SetThreadCount(int count) {
  using namespace stereo;
  if (count < 1 || count > kMaxThreads) return 1;
  Engine& e = engine();
  std::lock_guard lock(e.call);
  e.workers.resize(count);
  return 0;
}
