// Hatching: the unit square worked by hand, and polygons of several shapes
// checked against shapely (black box) by check_hatch.py.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/evaluator/startup.h"
#include "recorder.h"

namespace {

// Fixture that gives each test a freshly opened device and an empty recording, so the lines read
// back come from that test's own hatch_ calls.
class Hatch : public testing::Test {
 protected:
  void SetUp() override {
    S_init(0, nullptr);
    open_device();
    // Set after open_device, with the limits taken from G_PIN. One unit then measures the same in
    // x and y, so spacings and angles can be checked directly in user coordinates.
    grz::set_usr(0, AM(G_PIN), 0, AM(G_PIN + 1));  // user units are inches
    rec.clear();
  }
};

TEST_F(Hatch, UnitSquareHorizontal) {
  float x[4] = {1, 2, 2, 1}, y[4] = {1, 1, 2, 2}, sp = 0.25f, ang = 0;
  f_int n = 4;
  hatch_(x, y, &n, &sp, &ang);
  auto l = of("lines");
  // The first line lies half a spacing above the bottom edge: 1 + 0.25 / 2 = 1.125.
  ASSERT_EQ(l.size(), 4u);  // lines at 1.125, 1.375, 1.625, 1.875
  for (size_t i = 0; i < 4; i++) {
    EXPECT_NEAR(l[i].y[0], 1.125 + 0.25 * (double)i, 1e-5);
    EXPECT_NEAR(l[i].y[1], l[i].y[0], 1e-6);
    EXPECT_NEAR(std::fabs(l[i].x[1] - l[i].x[0]), 1, 1e-5);
  }
  EXPECT_LT(l[0].x[0], l[0].x[1]);  // the pen sweeps back and forth
  EXPECT_GT(l[1].x[0], l[1].x[1]);
}

TEST_F(Hatch, SameForOppositeAngles) {
  float x[5] = {1, 3, 3.5f, 2, 1}, y[5] = {1, 1, 2.5f, 3, 2.2f}, sp = 0.2f, a1 = 45, a2 = 225;
  f_int n = 5;
  hatch_(x, y, &n, &sp, &a1);
  auto first = of("lines");
  rec.clear();
  hatch_(x, y, &n, &sp, &a2);
  auto second = of("lines");
  ASSERT_EQ(first.size(), second.size());
  // Exact float equality, in order: turning by 180 degrees must change neither the order of the
  // pieces nor their direction.
  for (size_t i = 0; i < first.size(); i++) EXPECT_EQ(first[i].x, second[i].x);
}

TEST_F(Hatch, AgreesWithShapely) {
  struct Shape { std::vector<float> x, y; };
  std::vector<Shape> shapes;
  shapes.push_back({{1, 3, 3, 1}, {1, 1, 3, 3}});
  // At height 3 a horizontal line is cut into two pieces, x from 1 to 1.75 and from 3.25 to 4.
  shapes.push_back({{1, 4, 4, 2.5f, 1}, {1, 1, 4, 2, 4}});               // concave, a notch from the top
  shapes.push_back({{2, 3, 2.5f, 3.2f, 1.2f, 1.6f}, {1, 1.5f, 2, 3.2f, 2.6f, 1.8f}});
  Shape star;
  for (int k = 0; k < 14; k++) {
    double a = 2 * M_PI * k / 14, r = k % 2 ? 0.6 : 1.5;
    star.x.push_back((float)(3 + r * std::cos(a)));
    star.y.push_back((float)(3 + r * std::sin(a)));
  }
  shapes.push_back(star);
  // With spacing 0.1 the horizontal lines start at 1.05 + 0.05 = 1.10, so the tenth runs through
  // the corners at height 2, where two edges meet.
  shapes.push_back({{1, 2, 3, 2}, {2, 1.05f, 2, 3.05f}});  // a diamond whose side corners lie on lines
  // mkdtemp overwrites the X's in place, so this must be a writable array.
  char tmpl[] = "/tmp/grzhatchXXXXXX";
  std::string dir = mkdtemp(tmpl), file = dir + "/hatch.txt";
  std::ofstream out(file);
  // Nine significant digits are enough to carry a float through text unchanged.
  out.precision(9);
  float angles[5] = {0, 30, 45, 90, 135}, sp = 0.1f;
  for (auto &s : shapes)
    for (float a : angles) {
      rec.clear();
      f_int n = (f_int)s.x.size();
      hatch_(s.x.data(), s.y.data(), &n, &sp, &a);
      auto l = of("lines");
      ASSERT_FALSE(l.empty());
      out << "polygon " << n << " " << sp << " " << a << "\n";
      for (size_t i = 0; i < s.x.size(); i++) out << s.x[i] << " " << s.y[i] << "\n";
      out << "pieces " << l.size() << "\n";
      for (auto &p : l) out << p.x[0] << " " << p.y[0] << " " << p.x[1] << " " << p.y[1] << "\n";
    }
  // Closing flushes the buffered text before the script reads the file.
  out.close();
  std::string cmd = "/usr/bin/python3 " VOREL_TEST_DIR "/check_hatch.py " + file;
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::string rm = "rm -rf " + dir;
  (void)std::system(rm.c_str());
}

}  // namespace
