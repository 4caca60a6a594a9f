// A straightforward peer of the picture stages, written from their rules on OpenCV
// matrices (pixels as 32-bit 0x00RRGGBB words, the depth as bytes), its rows split with
// cv::parallel_for_. It shares no code with the program's stages.
#pragma once
#include <opencv2/core.hpp>
#include <vector>

namespace peer {

// The views into strip (CV_32S), the base picture (CV_32S) in the middle.
void Views(const cv::Mat& base, const cv::Mat& depth, cv::Mat& strip, int view_num, int shift_max);
// The whole work image from the strip by nearest neighbour.
void Stretch(const cv::Mat& strip, cv::Mat& work);

// Where work pixel (x, y) comes from when the work image is not written: strip pixel
// (columns[x], y * scale_y).
struct ColumnTable {
  std::vector<int> columns;
  double scale_y = 0.0;
  int work_width = 0, work_height = 0;
};
ColumnTable MakeColumnTable(double scale_x, double scale_y, int work_width, int work_height);

struct Sheet {
  double pitch;
  int view_num, width, height;
};
// The display from the work image, or from the strip through the column table.
void Interlace(const cv::Mat& work, cv::Mat& display, const Sheet& sheet);
void Interlace(const cv::Mat& strip, const ColumnTable& table, cv::Mat& display, const Sheet& sheet);

}  // namespace peer
