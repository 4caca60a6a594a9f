// The views of the strip ("display") as one picture of tiles, a quilt: columns x rows =
// the view count, as square as the count allows; tile 0 at the bottom left, left to right
// then upwards, tile 0 being the leftmost viewpoint, which is the strip's last view (view 0
// moves near pixels left the most). Saved as NAME_qs<columns>x<rows>a<aspect>.png.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct QuiltLayout {
  int columns = 1, rows = 1;
};

// The most rows that divide the count and are not more than the columns.
QuiltLayout QuiltLayoutFor(int views);
// "NAME_qs3x3a1.3333.png": the aspect is one tile's width / height with up to 4 decimals.
std::string QuiltFileName(const std::string& name, QuiltLayout layout, int tile_width, int tile_height);
// The quilt of `views` views of tile_width x tile_height lying side by side in the strip
// (rows of strip_width words, view a from column a * tile_width).
std::vector<uint32_t> MakeQuilt(const uint32_t* strip, int strip_width, int views, int tile_width,
                                int tile_height, QuiltLayout layout);

// The quilt of the run's current views; false when "display" holds none.
bool CurrentQuilt(std::vector<uint32_t>& words, int& width, int& height, QuiltLayout& layout);
// The current views of the run to NAME_qs...png in the working folder, with a console line.
void SaveQuilt(const std::string& name);
// The edit menu item of "display": a name from the local time.
void SaveQuiltOfSlot(unsigned slot);
