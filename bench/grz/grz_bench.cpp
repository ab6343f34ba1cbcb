// bench/grz — contour tracing and polygon hatching of the GR-Z layer.
//
// S_contour on a 1000 x 1000 grid at 10 levels, drawing into a stand-in
// for the device entry points that only counts points, against
// skimage.measure.find_contours on the same grid and levels; hatch_ of a
// 1000-vertex star with lines 0.01 inch apart, against shapely clipping the
// same family of lines with the same polygon.  Both comparisons run in the
// same process run (Debian's Python), and the ratios are printed.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/evaluator/startup.h"
#include "graphics/grz/grz.h"

extern "C" void S_contour(const float *x, const float *y, const float *z, const f_int *nx, const f_int *ny,
                          const float *levels, const f_int *nlev, const f_int *draw, const f_int *labels,
                          const f_int *triangles);

namespace {
long points = 0, polylines = 0;
double seconds_since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}
void open_device() {
  std::memset(bgrp_, 0, sizeof bgrp_);
  AM(G_KIND) = 1;
  AM(G_CHW) = 10, AM(G_CHH) = 16;
  AM(G_DX2) = 1000, AM(G_DY2) = 800;
  AM(G_CFX) = AM(G_CFY) = 0.5f;
  AM(G_RASX) = AM(G_RASY) = 0.01f;
  defltz_();
}
double python(const std::string &code) {
  std::string path = "/tmp/grzbenchXXXXXX";
  std::vector<char> t(path.begin(), path.end());
  t.push_back(0);
  int fd = mkstemp(t.data());
  if (fd < 0) return -1;
  FILE *f = fdopen(fd, "w");
  std::fputs(code.c_str(), f);
  std::fclose(f);
  std::string cmd = std::string("/usr/bin/python3 ") + t.data();
  FILE *p = popen(cmd.c_str(), "r");
  double s = -1;
  if (p) {
    if (std::fscanf(p, "%lf", &s) != 1) s = -1;
    pclose(p);
  }
  std::remove(t.data());
  return s;
}
}  // namespace

// The device entry points the layer draws through: counted, not drawn.
extern "C" {
void zlinsz_(float *, float *, s_int *n) { points += *n, polylines++; }
void zflshz_(void) {}
}

int main() {
  S_init(0, nullptr);
  open_device();
  char dir[] = "/tmp/grzbenchdirXXXXXX";
  if (!mkdtemp(dir)) return 1;

  // Contours.
  const int n = 1000;
  std::vector<float> x(n), y(n), z((size_t)n * n);
  for (int i = 0; i < n; i++) x[i] = (float)i / (n - 1), y[i] = (float)i / (n - 1);
  for (int j = 0; j < n; j++)
    for (int i = 0; i < n; i++)
      z[(size_t)i + (size_t)j * n] = std::sin(9 * x[i]) * std::cos(7 * y[j]) + 0.5f * x[i] * y[j];
  float levels[10];
  for (int k = 0; k < 10; k++) levels[k] = -0.9f + 0.2f * (float)k + 0.013f;
  grz::set_usr(0, 1, 0, 1);
  f_int nx = n, ny = n, nl = 10, yes = 1, no = 0;
  double best = 1e9;
  for (int r = 0; r < 3; r++) {
    points = polylines = 0;
    auto t0 = std::chrono::steady_clock::now();
    S_contour(x.data(), y.data(), z.data(), &nx, &ny, levels, &nl, &yes, &no, &no);
    best = std::min(best, seconds_since(t0));
  }
  std::string zf = std::string(dir) + "/z.f32";
  FILE *f = std::fopen(zf.c_str(), "wb");
  std::fwrite(z.data(), sizeof(float), z.size(), f);
  std::fclose(f);
  std::string lv;
  for (float v : levels) lv += std::to_string(v) + ",";
  double sk = python("import time, numpy as np\nfrom skimage import measure\n"
                     "z = np.fromfile('" + zf + "', dtype=np.float32).reshape((" + std::to_string(n) + ", " +
                     std::to_string(n) + ")).T.astype(np.float64)\n"
                     "best = 1e9\nfor r in range(3):\n  t = time.perf_counter()\n"
                     "  for L in [" + lv + "]: measure.find_contours(z, L)\n"
                     "  best = min(best, time.perf_counter() - t)\nprint(best)\n");
  std::printf("contours 1000x1000, 10 levels: S_contour %.3f s (%ld polylines, %ld points); "
              "skimage %.3f s; ratio %.2f (goal <= 3)\n",
              best, polylines, points, sk, sk > 0 ? best / sk : 0.0);

  // Hatching: a star of 1000 vertices in the plot, lines 0.01 inch apart at 45 degrees.
  const int nv = 1000;
  float pw = AM(G_PIN), ph = AM(G_PIN + 1);
  grz::set_usr(0, pw, 0, ph);  // user units are inches
  std::vector<float> sx(nv), sy(nv);
  std::string pts;
  for (int k = 0; k < nv; k++) {
    double a = 2 * M_PI * k / nv, r = (k % 2 ? 0.5 : 1.0) * std::min(pw, ph) / 2 * 0.95;
    sx[k] = (float)(pw / 2 + r * std::cos(a)), sy[k] = (float)(ph / 2 + r * std::sin(a));
    pts += "(" + std::to_string(sx[k]) + "," + std::to_string(sy[k]) + "),";
  }
  f_int m = nv;
  float sp = 0.01f, ang = 45;
  double hb = 1e9;
  long hl = 0;
  for (int r = 0; r < 3; r++) {
    polylines = points = 0;
    auto t0 = std::chrono::steady_clock::now();
    hatch_(sx.data(), sy.data(), &m, &sp, &ang);
    hb = std::min(hb, seconds_since(t0));
    hl = polylines;
  }
  double sh = python("import time, numpy as np, shapely\nfrom shapely.geometry import Polygon, LineString\n"
                     "P = Polygon([" + pts + "])\nx0, y0, x1, y1 = P.bounds\nd = 0.01 * np.sqrt(2)\n"
                     "cs = np.arange(y0 - x1, y1 - x0 + d, d)\n"
                     "lines = [LineString([(x0 - 1, c + x0 - 1), (x1 + 1, c + x1 + 1)]) for c in cs]\n"
                     "best = 1e9\nfor r in range(3):\n  t = time.perf_counter()\n"
                     "  pieces = [P.intersection(l) for l in lines]\n"
                     "  best = min(best, time.perf_counter() - t)\nprint(best)\n");
  std::printf("hatching a 1000-vertex star at 0.01 inch: hatch_ %.3f s (%ld pieces); shapely %.3f s; "
              "ratio %.2f (goal <= 2)\n",
              hb, hl, sh, sh > 0 ? hb / sh : 0.0);
  std::string rm = std::string("rm -rf ") + dir;
  (void)std::system(rm.c_str());
  return 0;
}
