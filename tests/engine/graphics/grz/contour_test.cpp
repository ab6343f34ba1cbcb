// Contour tracing: the saddle cell worked by hand, the contour files and
// their failures, and a grid checked against scikit-image (black box).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "core/evaluator/startup.h"
#include "recorder.h"
#include "../../core/interface/fortran_test_util.h"

extern "C" {
// Contour lines are traced over small grids and checked from two sides: the polylines the
// recording device received, and the coordinates written to one text file per level. Files are
// registered with S_savecont_init, filled by S_contour and read back after S_savecont_done. The
// registration outlasts the call that made it, so the fixture ends it after each test.
void S_contour(const float *x, const float *y, const float *z, const f_int *nx, const f_int *ny,
               const float *levels, const f_int *nlev, const f_int *draw, const f_int *labels,
               const f_int *triangles);
void S_savecont_init(const float *levels, char **files, const f_int *n);
void S_savecont_done(void);
void cont2z_(const float *x, const f_int *nx, const float *y, const f_int *ny, const float *z, const f_int *ldz,
             const float *levels, const f_int *nlevels, const float *labcex);
}

namespace {

std::string slurp(const std::string &path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

class Contour : public testing::Test {
 protected:
  std::string dir;
  void SetUp() override {
    S_init(0, nullptr);
    open_device();
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/grzcontXXXXXX";
    dir = mkdtemp(tmpl);
  }
  void TearDown() override {
    // Needed even though some tests have already made this call: others end with levels still
    // registered, and those would carry over into the next test.
    S_savecont_done();
    std::string cmd = "rm -rf " + dir;
    (void)std::system(cmd.c_str());
  }
};

// All four edges are crossed at 0.5, so the crossings could be paired in two ways, and the mean of
// the corners is 0.5 as well, which does not decide it. The expected pairing cuts off the zero
// corners (0,0) and (1,1) and leaves the two ones connected through the middle.
TEST_F(Contour, SaddleCellPairsP1P4AndP2P3) {
  float x[2] = {0, 1}, y[2] = {0, 1}, z[4] = {0, 1, 1, 0};  // c0 = 0, c1 = 1, c2 = 0, c3 = 1 by columns
  // z by columns: z(1,1)=c0, z(2,1)=c1, z(1,2)=c3, z(2,2)=c2
  z[0] = 0, z[1] = 1, z[2] = 1, z[3] = 0;
  float L = 0.5f;
  f_int nx = 2, ny = 2, one = 1, yes = 1, no = 0;
  grz::set_usr(0, 1, 0, 1);
  std::string f = dir + "/half.txt";
  char *files[1] = {const_cast<char *>(f.c_str())};
  S_savecont_init(&L, files, &one);
  S_contour(x, y, z, &nx, &ny, &L, &one, &yes, &no, &no);
  S_savecont_done();
  // edges 0..3 crossed at (0.5,0) (1,0.5) (0.5,1) (0,0.5): P1->P4 and P2->P3
  EXPECT_EQ(slurp(f), "0.500000 0.000000\n0.000000 0.500000\nNA NA\n1.000000 0.500000\n0.500000 1.000000\nNA NA\n");
  // The two segments share no end point, so they stay separate polylines.
  auto l = of("lines");
  ASSERT_EQ(l.size(), 2u);
}

TEST_F(Contour, LevelWithoutFileFails) {
  // The grid runs from 0 to 4, so level 3 does cross the cell, but files are registered for levels
  // 1 and 2 alone. Drawing is switched off in the call, which leaves saving as the source of the
  // error.
  float lv[2] = {1, 2}, x[2] = {0, 1}, y[2] = {0, 1}, z[4] = {0, 4, 0, 4}, L = 3;
  f_int two = 2, one = 1, nx = 2, ny = 2, no = 0;
  std::string a = dir + "/a", b = dir + "/b";
  char *files[2] = {const_cast<char *>(a.c_str()), const_cast<char *>(b.c_str())};
  S_savecont_init(lv, files, &two);
  Outcome o = run_captured([&] { S_contour(x, y, z, &nx, &ny, &L, &one, &no, &no, &no); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), "savecont got bad contour level");
}

TEST_F(Contour, FailedRegistrationKeepsNothingOpen) {
  float lv[2] = {1, 2}, x[2] = {0, 1}, y[2] = {0, 1}, z[4] = {0, 4, 0, 4}, L = 3;
  f_int two = 2, one = 1, nx = 2, ny = 2, no = 0;
  // The first file can be opened, the second cannot because its directory does not exist.
  // Registration is expected to be all or nothing: level 3, an error in the test above while
  // levels were registered, must pass once this one has failed.
  std::string a = dir + "/a", b = dir + "/no/such/dir/b";
  char *files[2] = {const_cast<char *>(a.c_str()), const_cast<char *>(b.c_str())};
  Outcome o = run_captured([&] { S_savecont_init(lv, files, &two); });
  EXPECT_TRUE(o.raised);
  EXPECT_EQ(last_message(), "Cannot open files for contour data");
  // nothing registered: tracing any level saves nothing and raises nothing
  o = run_captured([&] { S_contour(x, y, z, &nx, &ny, &L, &one, &no, &no, &no); });
  EXPECT_FALSE(o.raised);
}

TEST_F(Contour, SegmentsLeftOfThePlotAreKept) {
  // the plot shows x from 0.5 on; the line of the first column starts left of it
  float x[3] = {0, 1, 2}, y[2] = {0, 1}, z[6] = {0, 1, 2, 0, 1, 2}, L = 0.25f;
  f_int nx = 3, ny = 2, one = 1, yes = 1, no = 0;
  grz::set_usr(0.5f, 2, 0, 1);
  std::string f = dir + "/left.txt";
  char *files[1] = {const_cast<char *>(f.c_str())};
  S_savecont_init(&L, files, &one);
  S_contour(x, y, z, &nx, &ny, &L, &one, &yes, &no, &no);
  S_savecont_done();
  EXPECT_EQ(slurp(f), "0.250000 0.000000\n0.250000 1.000000\nNA NA\n");
}

TEST_F(Contour, JoinedWithinATenthOfARaster) {
  // two cells in a row give two segments meeting at x = 1: one polyline of three points
  float x[3] = {0, 1, 2}, y[2] = {0, 1}, z[6] = {0, 0, 0, 1, 1, 1}, L = 0.5f;
  f_int nx = 3, ny = 2, one = 1, yes = 1, no = 0;
  grz::set_usr(0, 2, 0, 1);
  S_contour(x, y, z, &nx, &ny, &L, &one, &yes, &no, &no);
  auto l = of("lines");
  ASSERT_EQ(l.size(), 1u);
  // The segments (0,0.5)-(1,0.5) and (1,0.5)-(2,0.5) have four ends. The shared one is stored
  // once, and it is kept although it lies on a straight line.
  EXPECT_EQ(l[0].x.size(), 3u);
}

TEST_F(Contour, GridAgreesWithScikitImage) {
  const int nx = 23, ny = 17;
  std::vector<float> x(nx), y(ny), z(nx * ny);
  for (int i = 0; i < nx; i++) x[i] = -2 + 4.0f * i / (nx - 1);
  // The j * j term makes the rows unevenly spaced, so a tracer that assumed a constant step in y
  // would disagree with the reference.
  for (int j = 0; j < ny; j++) y[j] = -1.5f + 3.0f * j / (ny - 1) + 0.01f * j * j;
  for (int j = 0; j < ny; j++)
    for (int i = 0; i < nx; i++)
      z[i + j * nx] = std::sin(1.3f * x[i]) * std::cos(1.7f * y[j]) + 0.3f * x[i] * y[j];
  float levels[4] = {-0.61f, -0.17f, 0.23f, 0.71f};
  f_int NX = nx, NY = ny, nl = 4, yes = 1, no = 0;
  grz::set_usr(-2, 2, -1.5f, 4.0f);
  std::vector<std::string> names;
  std::vector<char *> files;
  for (int k = 0; k < 4; k++) names.push_back(dir + "/level_" + std::to_string(k) + ".txt");
  for (auto &s : names) files.push_back(const_cast<char *>(s.c_str()));
  S_savecont_init(levels, files.data(), &nl);
  S_contour(x.data(), y.data(), z.data(), &NX, &NY, levels, &nl, &yes, &no, &no);
  S_savecont_done();
  {
    // The braces around these lines matter: the destructors flush and close both streams before
    // the script reads the files.
    std::ofstream g(dir + "/grid.txt");
    // Nine significant digits are enough to read a float back unchanged, so both tracers work on
    // the same numbers.
    g.precision(9);
    g << nx << " " << ny << "\n";
    for (float v : x) g << v << "\n";
    for (float v : y) g << v << "\n";
    for (int j = 0; j < ny; j++)
      for (int i = 0; i < nx; i++) g << z[i + j * nx] << "\n";  // rows of constant y
    std::ofstream lv(dir + "/levels.txt");
    lv.precision(9);
    for (float v : levels) lv << v << "\n";
  }
  // VOREL_TEST_DIR has to expand to a string literal, since it is joined to its neighbours at
  // compile time.
  std::string cmd = "/usr/bin/python3 " VOREL_TEST_DIR "/check_contours.py " + dir;
  EXPECT_EQ(std::system(cmd.c_str()), 0);
}

TEST_F(Contour, MarchingSquaresVerticesOnEdges) {
  // z is x + y at each node. Linear interpolation along an edge is exact for a plane, so each
  // vertex must satisfy x + y = 1.5 up to float rounding.
  float x[3] = {0, 1, 2}, y[3] = {0, 1, 2}, z[9] = {0, 1, 2, 1, 2, 3, 2, 3, 4}, L = 1.5f, lab = 0;
  f_int n = 3, ld = 3, one = 1;
  grz::set_usr(0, 2, 0, 2);
  cont2z_(x, &n, y, &n, z, &ld, &L, &one, &lab);
  auto l = of("lines");
  ASSERT_EQ(l.size(), 1u);  // one line x + y = 1.5 across three cells
  for (size_t i = 0; i < l[0].x.size(); i++) EXPECT_NEAR(l[0].x[i] + l[0].y[i], 1.5, 1e-6);
  EXPECT_EQ(AM(G_XPD), 0);
}

}  // namespace
