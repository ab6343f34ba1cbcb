// Perspective and contour plots against gnuplot: persp of 100 x 100 and
// 400 x 400 grids and contour of a 500 x 500 grid at 20 levels, written to
// the PDF device; gnuplot draws the same surfaces (hidden3d) and contours
// with its pdfcairo terminal in the same run.  Each engine time is a whole
// session minus a session that makes the same grid and opens and closes the
// device without drawing; each gnuplot time is less one that draws nothing.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "../common/bench_support.h"

namespace {

double best(int rounds, const std::string &dir, const std::string &text) {
  double t = 1e300;
  for (int r = 0; r < rounds; r++) t = std::min(t, bench::run_vorel(dir, text));
  return t;
}

double gnuplot(int rounds, const std::string &dir, const std::string &script) {
  std::string file = dir + "/g.gp";
  FILE *f = std::fopen(file.c_str(), "w");
  if (!f) return NAN;
  std::fputs(script.c_str(), f);
  std::fclose(f);
  std::string cmd = "cd " + dir + " && gnuplot g.gp > /dev/null 2>&1";
  double t = 1e300;
  for (int r = 0; r < rounds; r++) {
    auto t0 = std::chrono::steady_clock::now();
    int rc = std::system(cmd.c_str());
    double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (rc != 0) return NAN;
    t = std::min(t, s);
  }
  return t;
}

// The surface sin(3u) cos(2v) over [-1, 1]^2 on an n x n grid, for the engine.
std::string grid(int n) {
  char b[256];
  std::snprintf(b, sizeof b,
                "u <- seq(-1, 1, length = %d)\n"
                "z <- matrix(sin(3 * rep(u, %d)) * cos(2 * rep(u, rep(%d, %d))), %d, %d)\n",
                n, n, n, n, n, n);
  return b;
}

// The same surface as gnuplot's matrix data file.
void write_grid(const std::string &path, int n) {
  FILE *f = std::fopen(path.c_str(), "w");
  for (int j = 0; j < n; j++) {
    for (int i = 0; i < n; i++) {
      double u = -1 + 2.0 * i / (n - 1), v = -1 + 2.0 * j / (n - 1);
      std::fprintf(f, "%s%.6g", i ? " " : "", std::sin(3 * u) * std::cos(2 * v));
    }
    std::fputc('\n', f);
  }
  std::fclose(f);
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/figures_bench_XXXXXX";
  if (!mkdtemp(tmpl)) return 1;
  std::string dir = tmpl;
  const int rounds = 3;
  const std::string open = "pdf.graph(\"out.pdf\")\n";
  struct Case {
    const char *name;
    int n;
    std::string draw, gp;
  } cases[] = {
      {"persp 100 x 100", 100, "persp(z)\n", "set hidden3d\nsplot 'g100.dat' matrix with lines notitle\n"},
      {"persp 400 x 400", 400, "persp(z)\n", "set hidden3d\nsplot 'g400.dat' matrix with lines notitle\n"},
      {"contour 500 x 500, 20 levels", 500,
       "contour(u, u, z, v = seq(-0.95, 0.95, length = 20), labex = 0)\n",
       "set contour base\nunset surface\nset view map\nset cntrparam levels incremental -0.95,0.1,0.95\n"
       "splot 'g500.dat' matrix with lines notitle\n"},
  };
  for (int n : {100, 400, 500}) write_grid(dir + "/g" + std::to_string(n) + ".dat", n);
  const std::string term = "set terminal pdfcairo\nset output 'g.pdf'\n";
  double g0 = gnuplot(rounds, dir, term + "plot 0 notitle\n");
  std::printf("%-30s %12s %12s %8s\n", "case", "Vorel s", "gnuplot s", "ratio");
  for (auto &c : cases) {
    std::string g = grid(c.n);
    double base = best(rounds, dir, g + open + "dev.off()\n");
    double tv = best(rounds, dir, g + open + c.draw + "dev.off()\n") - base;
    double tg = gnuplot(rounds, dir, term + c.gp) - g0;
    std::printf("%-30s %12.4f %12.4f %8.2f\n", c.name, tv, tg, tv / tg);
  }
  std::string rm = "rm -rf " + dir;
  if (std::system(rm.c_str()) != 0) return 1;
  return 0;
}
