// Lines, rectangles and circles on real image slots of both depths: the drawing rules'
// own cases, the literal per-pixel walk as the reference over tables of shapes, inverting
// shapes drawn twice, and shapes with any int (far ends, huge radii) that end at once
// with the exact pixels and last point.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <map>
#include <random>
#include <string>

#include "drawing_test.h"
#include "framework/image/shapes.h"
#include "literal_drawing.h"

namespace {

// Checks the drawing calls by reading back two results: the pixels and the last point, which the
// calls keep in the globals last_x and last_y. A test makes an image, draws on it, then compares
// coordinate sets from holding (pixels of one value) or changed (pixels that differ between two
// pictures). Where no expected set is written out, expect_same runs a slow reference walk and the
// real call from one starting state. Picture, last point and kvr_color are shared and outlive a
// single draw, so cases must clear or restore them before the next comparison means anything.
class Shapes : public DrawingTest {
 protected:
  // Draws with `fast` and with `literal` on the same noisy picture; both must leave the
  // same pixels and the same last point.
  static void expect_same(const std::function<void()>& fast, const std::function<void()>& literal,
                          const std::string& what) {
    // The seed is the length of the label, so a failing case gets the same noise again as long as
    // its label keeps its length.
    fill_with_noise(static_cast<uint32_t>(what.size()));
    const std::vector<uint32_t> start = picture();
    // Both runs start from the same last point, so a call that leaves it alone must match a
    // reference that leaves it alone. Without the second reset the fast run would inherit the
    // reference's end point and could pass without setting its own.
    last_x = 11, last_y = 12;
    literal();
    const std::vector<uint32_t> expected = picture();
    const Point expected_last = last_point();
    // The reference has already drawn on the image; without this rewind, inverting shapes would
    // cancel it and plain shapes would hide missing pixels under the reference's own.
    set_picture(start);
    last_x = 11, last_y = 12;
    fast();
    EXPECT_EQ(changed(expected, picture()), Points{}) << what;
    EXPECT_EQ(last_point(), expected_last) << what;
  }
};

// All sign combinations of each offset.
Points mirrored(int cx, int cy, std::initializer_list<Point> offsets) {
  // A set, so an offset with a zero part gives two points and not four: {0, 3} around (20, 20)
  // yields only (20, 17) and (20, 23).
  Points p;
  for (auto [dx, dy] : offsets)
    for (int sx : {-1, 1})
      for (int sy : {-1, 1}) p.insert({cx + sx * dx, cy + sy * dy});
  return p;
}

// Both ends belong to the line, 38 pixels from x = 3 to 40, and the last point is the end passed
// second, not the rightmost one.
TEST_F(Shapes, HorizontalLineRightToLeft) {
  make(32, 64, 32);
  KVR_Line(0x123456, 40, 9, 3, 9);
  Points row;
  for (int x = 3; x <= 40; ++x) row.insert({x, 9});
  EXPECT_EQ(holding(0x123456), row);
  EXPECT_EQ(last_point(), Point(3, 9));
}

TEST_F(Shapes, LineWritesTheSamePixelsBothWays) {
  make(32, 64, 32);
  const struct {
    int x1, y1, x2, y2;
  } cases[] = {{0, 0, 63, 20}, {0, 31, 63, 0}, {5, 0, 9, 31}, {60, 2, 1, 30}, {7, 7, 20, 20}, {3, 28, 0, 1}};
  for (const auto& c : cases) {
    KVR_Line(0xFF, c.x1, c.y1, c.x2, c.y2);
    const Points forward = holding(0xFF);
    // Erases the forward line with its own end points, so the reversed draw must produce the whole
    // set by itself; a pixel only one direction writes makes the sets differ.
    KVR_Line(0, c.x1, c.y1, c.x2, c.y2);
    KVR_Line(0xFF, c.x2, c.y2, c.x1, c.y1);
    EXPECT_EQ(holding(0xFF), forward) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    EXPECT_EQ(last_point(), Point(c.x1, c.y1));
    KVR_Line(0, c.x1, c.y1, c.x2, c.y2);
  }
}

TEST_F(Shapes, LinesMatchTheLiteralWalk) {
  // A fixed seed repeats the same sequence of cases on each run, so a failure can be reproduced
  // from its label.
  std::mt19937 random(15);
  for (int bits : {32, 8}) {
    make(bits, 64, 48);
    // Ends near the image, and far beyond it on every side.
    for (int range : {100, 4000, 200000}) {
      std::uniform_int_distribution<int> coordinate(-range, range);
      for (int n = 0; n < 150; ++n) {
        const int x1 = coordinate(random), y1 = coordinate(random), x2 = coordinate(random), y2 = coordinate(random);
        // Half of the generator's values exceed INT_MAX and become negative here, so colours with
        // the high bits set are covered too.
        const int colour = static_cast<int>(random());
        const std::string what = std::to_string(bits) + ": " + std::to_string(x1) + "," + std::to_string(y1) +
                                 " " + std::to_string(x2) + "," + std::to_string(y2);
        expect_same([&] { KVR_Line(colour, x1, y1, x2, y2); }, [&] { LiteralLine(colour, x1, y1, x2, y2); }, what);
        expect_same([&] { KVR_LineXor(x1, y1, x2, y2); }, [&] { LiteralLineXor(x1, y1, x2, y2); }, "xor " + what);
      }
    }
  }
}

TEST_F(Shapes, LinesWithAnyIntEndAtOnceWithTheirExactPixels) {
  make(32, 40, 30);
  // The lengths here reach 2^32 - 1, more than an int holds, and a walk pixel by pixel from the
  // far end would take billions of steps. "steep back" starts at y = INT_MAX: at y = 0 it has gone
  // 2^31 - 1 steps, just under half, so it is still in column 6 for every visible row. The
  // anti-diagonal's ends sum to INT_MIN + 29 + INT_MAX = 28.
  const struct {
    const char* name;
    int x1, y1, x2, y2;
    std::function<bool(int, int)> on_line;
  } cases[] = {
      {"row", INT_MIN, 3, INT_MAX, 3, [](int, int y) { return y == 3; }},
      {"column", 2, INT_MAX, 2, INT_MIN, [](int x, int) { return x == 2; }},
      {"diagonal", INT_MIN, INT_MIN, INT_MAX, INT_MAX, [](int x, int y) { return x == y; }},
      {"anti-diagonal", INT_MIN + 29, INT_MAX, INT_MAX, INT_MIN + 29, [](int x, int y) { return x + y == 28; }},
      // The side step comes after half the length: at x = 0, onto row 6.
      {"shallow", INT_MIN, 5, INT_MAX, 6, [](int, int y) { return y == 6; }},
      {"steep", 5, INT_MIN, 6, INT_MAX, [](int x, int) { return x == 6; }},
      {"steep back", 6, INT_MAX, 5, INT_MIN, [](int x, int) { return x == 6; }},
  };
  for (const auto& c : cases) {
    KVR_Line(0xABCDEF, c.x1, c.y1, c.x2, c.y2);
    Points expected;
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x)
        if (c.on_line(x, y)) expected.insert({x, y});
    EXPECT_EQ(holding(0xABCDEF), expected) << c.name;
    EXPECT_EQ(last_point(), Point(c.x2, c.y2)) << c.name;
    // Inverting the same line must hit exactly the pixels just drawn: 0xABCDEF turns into
    // 0x543210, and a pixel missed or added by the inverting version changes that set.
    KVR_LineXor(c.x1, c.y1, c.x2, c.y2);
    EXPECT_EQ(holding(0xABCDEF ^ 0xFFFFFF), expected) << c.name;
    KVR_BoxFill(0, 0, 39, 29);
    // Colour 0 makes the second fill blacken the picture, so the next case starts without this
    // one's pixels; white is then put back as the drawing colour.
    kvr_color = 0;
    KVR_BoxFill(0, 0, 39, 29);
    kvr_color = 0xFFFFFF;
  }
}

TEST_F(Shapes, BoxesOfTheDrawingRules) {
  // Corners (3, 4) and (10, 8) span 8 columns and 5 rows: the outline has 2 * 8 + 2 * 3 = 22
  // pixels, the filled box 40. The last points differ because the kinds end on different lines:
  // BoxXor's right side stops one row early at y = 7, and BoxFill ends with its inner row 7 at x =
  // 9.
  const struct {
    const char* name;
    void (*draw)(int, int, int, int);
    size_t pixels;
    Point last;
  } cases[] = {
      {"Box", KVR_Box, 22, {10, 8}},
      {"BoxXor", KVR_BoxXor, 22, {10, 7}},
      {"BoxFill", KVR_BoxFill, 40, {9, 7}},
      {"BoxFillXor", KVR_BoxFillXor, 40, {10, 8}},
  };
  for (int bits : {32, 8}) {
    make(bits, 16, 12);
    for (const auto& c : cases) {
      KVR_ClearImage(1);
      const std::vector<uint32_t> before = picture();
      c.draw(3, 4, 10, 8);
      const Points written = changed(before, picture());
      EXPECT_EQ(written.size(), c.pixels) << c.name << " " << bits;
      EXPECT_EQ(last_point(), c.last) << c.name << " " << bits;
      // All inside the corners, and the outline's corners are part of it.
      for (auto [x, y] : written) EXPECT_TRUE(x >= 3 && x <= 10 && y >= 4 && y <= 8) << c.name;
      for (Point corner : {Point(3, 4), Point(10, 4), Point(3, 8), Point(10, 8)}) EXPECT_TRUE(written.count(corner));
    }
  }
}

// The rectangles as the drawing rules build them from lines, in their literal form.
void literal_box(int x1, int y1, int x2, int y2) {
  // The corners are used as given, not sorted, so the last point is (x2, y2) even when that is the
  // upper left one. Corner pixels are written twice, which does no harm with a plain colour.
  const int c = static_cast<int>(kvr_color);
  LiteralLine(c, x2, y2, x1, y2);
  LiteralLine(c, x1, y2, x1, y1);
  LiteralLine(c, x1, y1, x2, y1);
  LiteralLine(c, x2, y1, x2, y2);
}
void literal_box_xor(int x1, int y1, int x2, int y2) {
  const int xa = std::min(x1, x2), xb = std::max(x1, x2), ya = std::min(y1, y2), yb = std::max(y1, y2);
  LiteralLineXor(xa, ya, xb, ya);
  // A box of one row gets a single line; inverting the same row again would undo it.
  if (yb != ya) LiteralLineXor(xa, yb, xb, yb);
  // The sides leave out the top and bottom rows, since inverting a corner twice would restore it;
  // with two rows there is nothing between them. In a box one column wide both sides fall on the
  // same column and cancel, so (5, 5) to (5, 20) changes only its two end pixels.
  if (yb - ya > 1) {
    LiteralLineXor(xa, ya + 1, xa, yb - 1);
    LiteralLineXor(xb, ya + 1, xb, yb - 1);
  }
}
void literal_box_fill(int x1, int y1, int x2, int y2) {
  const int c = static_cast<int>(kvr_color);
  const int xa = std::min(x1, x2), xb = std::max(x1, x2), ya = std::min(y1, y2), yb = std::max(y1, y2);
  // The outline goes round the sorted corners back to (xa, ya), which stays the last point when
  // there is no interior. Otherwise the inner rows follow and the last point becomes (xb - 1, yb -
  // 1).
  LiteralLine(c, xa, ya, xb, ya);
  LiteralLine(c, xb, ya, xb, yb);
  LiteralLine(c, xb, yb, xa, yb);
  LiteralLine(c, xa, yb, xa, ya);
  if (xb - xa >= 2 && yb - ya >= 2)
    for (int y = ya + 1; y <= yb - 1; ++y) LiteralLine(c, xa + 1, y, xb - 1, y);
}
void literal_box_fill_xor(int x1, int y1, int x2, int y2) {
  const int xa = std::min(x1, x2), xb = std::max(x1, x2), ya = std::min(y1, y2), yb = std::max(y1, y2);
  // One line per row touches each pixel once, as inverting needs, and ends at (xb, yb).
  for (int y = ya; y <= yb; ++y) LiteralLineXor(xa, y, xb, y);
}

TEST_F(Shapes, BoxesMatchTheirLiteralLines) {
  const struct {
    const char* name;
    void (*fast)(int, int, int, int);
    void (*literal)(int, int, int, int);
  } kinds[] = {{"Box", KVR_Box, literal_box},
               {"BoxXor", KVR_BoxXor, literal_box_xor},
               {"BoxFill", KVR_BoxFill, literal_box_fill},
               {"BoxFillXor", KVR_BoxFillXor, literal_box_fill_xor}};
  std::mt19937 random(1515);
  std::uniform_int_distribution<int> coordinate(-30, 60);
  for (int bits : {32, 8}) {
    make(bits, 40, 30);
    kvr_color = 0x1A2B3C;
    for (int n = 0; n < 120; ++n) {
      int x1 = coordinate(random), y1 = coordinate(random), x2 = coordinate(random), y2 = coordinate(random);
      // Random corners seldom give these thin shapes, where the line rules change, so half of the
      // cases force one; the other half stay free.
      if (n % 6 == 0) x2 = x1;      // one column
      if (n % 6 == 1) y2 = y1;      // one row
      if (n % 6 == 2) y2 = y1 + 1;  // two rows, no sides
      for (const auto& k : kinds) {
        const std::string what = std::string(k.name) + " " + std::to_string(x1) + "," + std::to_string(y1) + " " +
                                 std::to_string(x2) + "," + std::to_string(y2);
        expect_same([&] { k.fast(x1, y1, x2, y2); }, [&] { k.literal(x1, y1, x2, y2); }, what);
      }
    }
  }
}

TEST_F(Shapes, FilledBoxOfAnyIntCoversTheImage) {
  make(32, 20, 10);
  kvr_color = 0x445566;
  KVR_BoxFill(INT_MIN, INT_MIN, INT_MAX, INT_MAX);
  EXPECT_EQ(holding(0x445566).size(), 200u);
  // The last point comes from the box's true corners and not from the part inside the image, so
  // clipping must not alter it: the inner rows end one short of INT_MAX both ways.
  EXPECT_EQ(last_point(), Point(INT_MAX - 1, INT_MAX - 1));
  KVR_BoxFillXor(INT_MAX, INT_MAX, INT_MIN, INT_MIN);
  EXPECT_EQ(holding(0x445566 ^ 0xFFFFFF).size(), 200u);
  EXPECT_EQ(last_point(), Point(INT_MAX, INT_MAX));
  KVR_BoxXor(INT_MIN, INT_MIN, INT_MAX, INT_MAX);  // the outline lies outside
  EXPECT_EQ(holding(0x445566 ^ 0xFFFFFF).size(), 200u);
  EXPECT_EQ(last_point(), Point(INT_MAX, INT_MAX - 1));
}

TEST_F(Shapes, CirclesOfTheDrawingRules) {
  // Offsets are listed for one quadrant and mirrored. The outlines run flat near the axes: r = 3
  // has 16 pixels, r = 5 has 28.
  const struct {
    int r;
    Points expected;
  } cases[] = {
      {0, {{20, 20}}},
      {3, mirrored(20, 20, {{0, 3}, {3, 0}, {1, 3}, {3, 1}, {2, 2}})},
      {5, mirrored(20, 20, {{5, 0}, {5, 1}, {5, 2}, {4, 3}, {3, 4}, {0, 5}, {1, 5}, {2, 5}})},
  };
  for (int bits : {32, 8}) {
    make(bits, 41, 41);
    for (const auto& c : cases) {
      KVR_ClearImage(1);
      KVR_Circle(0x7F, 20, 20, c.r);
      EXPECT_EQ(holding(0x7F), c.expected) << "r = " << c.r;
      // The first check sees only pixels of the circle's colour; counting all changes from black
      // also catches stray pixels of another value.
      EXPECT_EQ(changed(std::vector<uint32_t>(41 * 41, 0), picture()).size(), c.expected.size());
    }
  }
}

TEST_F(Shapes, CirclesMatchTheLiteralWalk) {
  for (int bits : {32, 8}) {
    make(bits, 48, 40);
    // Negative radii are included, and must give whatever the reference walk gives for them. The
    // centres lie inside the image, left of it, just past its lower right corner and above it.
    for (int r = -6; r <= 90; ++r) {
      for (Point centre : {Point(24, 20), Point(-3, 7), Point(50, 41), Point(10, -30)}) {
        auto [cx, cy] = centre;
        const std::string what = std::to_string(bits) + " r " + std::to_string(r) + " at " + std::to_string(cx) +
                                 "," + std::to_string(cy);
        expect_same([&] { KVR_Circle(0x5A5A5A, cx, cy, r); }, [&] { LiteralCircle(0x5A5A5A, cx, cy, r); }, what);
        expect_same([&] { KVR_CircleXor(cx, cy, r); }, [&] { LiteralCircleXor(cx, cy, r); }, "xor " + what);
      }
    }
  }
}

TEST_F(Shapes, LargeCirclesMatchTheLiteralWalkWhereTheyCrossTheImage) {
  make(32, 48, 40);
  // 46341 is the smallest int whose square, 2147488281, no longer fits in an int, so larger radii
  // need wider arithmetic.
  for (int r : {1000, 46341, 777777, 3000001}) {
    const int diagonal = static_cast<int>(r / std::sqrt(2.0));
    // Each centre is placed so that a different stretch of the outline crosses the image: the
    // right edge at x = 30, the top edge at y = 30, then the lower right and upper left diagonal
    // points, where the walk changes octant.
    const Point centres[] = {{30 - r, 20}, {20, 30 + r}, {24 - diagonal, 20 - diagonal}, {10 + diagonal, 35 + diagonal}};
    for (auto [cx, cy] : centres) {
      const std::string what = "r " + std::to_string(r) + " at " + std::to_string(cx) + "," + std::to_string(cy);
      expect_same([&] { KVR_Circle(0xC0FFEE, cx, cy, r); }, [&] { LiteralCircle(0xC0FFEE, cx, cy, r); }, what);
    }
  }
}

TEST_F(Shapes, CircleOfTheLargestRadiusEndsAtOnce) {
  make(32, 48, 40);
  // Its right edge passes (32, 24); near it, a stays r for every row of the image.
  KVR_Circle(0x00FF00, 32 - INT_MAX, 24, INT_MAX);
  Points column;
  for (int y = 0; y < 40; ++y) column.insert({32, y});
  EXPECT_EQ(holding(0x00FF00), column);
  // Around the image's centre: nothing falls inside; the walk ends near the diagonal.
  KVR_ClearImage(1);
  KVR_Circle(0x00FF00, 24, 20, INT_MAX);
  EXPECT_EQ(holding(0x00FF00), Points{});
  // Distances from the centre to the last point, each about INT_MAX / sqrt(2), or 1518500249.
  // Nearly equal distances whose hypotenuse is the radius put the walk's end on the diagonal.
  const double a = 24.0 - last_x, b = 20.0 - last_y;
  EXPECT_NEAR(a, b, 1.0);
  EXPECT_NEAR(std::hypot(a, b), double(INT_MAX), 2.0);
}

// Filled circles by their definition: each outline row from its leftmost to its
// rightmost pixel.
Points filled_disc(int cx, int cy, int r) {
  std::map<int64_t, std::pair<int64_t, int64_t>> rows;
  for (auto [x, y] : LiteralCirclePoints(r)) {
    // An existing row is left as it is by try_emplace, so the first point opens the span and later
    // ones widen it. The spans are offsets from the centre; the result is not clipped, which is
    // left to the caller.
    auto [it, fresh] = rows.try_emplace(y, x, x);
    it->second.first = std::min(it->second.first, x);
    it->second.second = std::max(it->second.second, x);
  }
  Points p;
  for (auto [y, span] : rows)
    for (int64_t x = span.first; x <= span.second; ++x) p.insert({cx + static_cast<int>(x), cy + static_cast<int>(y)});
  return p;
}

TEST_F(Shapes, FilledCirclesFillEveryOutlineRow) {
  for (int bits : {32, 8}) {
    make(bits, 60, 50);
    kvr_color = 0x99;
    for (int r = -4; r <= 40; ++r) {
      for (Point centre : {Point(30, 25), Point(2, 47), Point(61, 10)}) {
        auto [cx, cy] = centre;
        Points expected;
        for (auto [x, y] : filled_disc(cx, cy, r))
          if (x >= 0 && x < 60 && y >= 0 && y < 50) expected.insert({x, y});
        KVR_ClearImage(1);
        last_x = last_y = 0;
        // Drawn only for its last point, which the filled circle must share; the picture is
        // cleared again before the fill.
        LiteralCircle(0x99, cx, cy, r);
        const Point outline_last = last_point();
        KVR_ClearImage(1);
        KVR_CircleFill(cx, cy, r);
        EXPECT_EQ(holding(0x99), expected) << "r " << r << " at " << cx << "," << cy;
        EXPECT_EQ(last_point(), outline_last) << "r " << r;
        // An inverting fill of radius 0 changes nothing, unlike the plain fill, so the expected
        // set would not hold; the next test covers it.
        if (r == 0) continue;
        KVR_ClearImage(1);
        KVR_CircleFillXor(cx, cy, r);
        // Inverting black gives all bits of the pixel: 0xFFFFFF at 32 bits, 0xFF at 8.
        EXPECT_EQ(holding(bits == 32 ? 0xFFFFFF : 0xFF), expected) << "xor r " << r;
      }
    }
  }
}

TEST_F(Shapes, FilledCircleXorOfRadiusZeroChangesNothing) {
  make(32, 10, 10);
  fill_with_noise(3);
  const std::vector<uint32_t> before = picture();
  KVR_CircleFillXor(5, 5, 0);
  EXPECT_EQ(picture(), before);
  // The last point still moves to the centre, although no pixel changes.
  EXPECT_EQ(last_point(), Point(5, 5));
}

TEST_F(Shapes, FilledCircleOfTheLargestRadiusCoversTheImage) {
  make(32, 48, 40);
  kvr_color = 0x010203;
  KVR_CircleFill(24, 20, INT_MAX);
  // The farthest image corner is about 31 pixels from the centre, far inside the radius, so all
  // 1920 pixels are filled.
  EXPECT_EQ(holding(0x010203).size(), 48u * 40u);
  KVR_CircleFillXor(24, 20, INT_MAX);
  EXPECT_EQ(holding(0x010203 ^ 0xFFFFFF).size(), 48u * 40u);
}

TEST_F(Shapes, EveryInvertingShapeDrawnTwiceRestoresThePicture) {
  const struct {
    const char* name;
    std::function<void()> draw;
  } cases[] = {
      {"line", [] { KVR_LineXor(-5, 3, 50, 27); }},
      {"steep line", [] { KVR_LineXor(7, -10, 2, 60); }},
      {"point line", [] { KVR_LineXor(4, 4, 4, 4); }},
      {"box", [] { KVR_BoxXor(35, 25, 2, 1); }},
      {"thin box", [] { KVR_BoxXor(5, 5, 5, 20); }},
      {"flat box", [] { KVR_BoxXor(3, 9, 30, 10); }},
      {"filled box", [] { KVR_BoxFillXor(-4, -4, 12, 8); }},
      {"circle", [] { KVR_CircleXor(20, 15, 9); }},
      {"circle r 0", [] { KVR_CircleXor(20, 15, 0); }},
      {"circle over the edge", [] { KVR_CircleXor(0, 0, 13); }},
      {"filled circle", [] { KVR_CircleFillXor(18, 12, 11); }},
      {"filled circle r 1", [] { KVR_CircleFillXor(3, 3, 1); }},
  };
  for (int bits : {32, 8}) {
    make(bits, 40, 30);
    for (const auto& c : cases) {
      fill_with_noise(7);
      const std::vector<uint32_t> before = picture();
      c.draw();
      // The first draw must change something, or a call that draws nothing would pass the restore
      // check below. Only the circle of radius 0 leaves the picture as it was; the single-point
      // line does invert its pixel.
      const bool marks = c.name != std::string("circle r 0");
      EXPECT_EQ(picture() != before, marks) << c.name << " " << bits;
      c.draw();
      EXPECT_EQ(picture(), before) << c.name << " " << bits;
    }
  }
}

}  // namespace
