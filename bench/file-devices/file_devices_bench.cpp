/*
 * file_devices_bench.cpp — costs of the PDF and PostScript file devices.
 *
 *  1. A polyline of 10^6 points and 10^5 marks written to PDF and to
 *     PostScript by an engine session, against Debian's gnuplot writing the
 *     same picture with its pdfcairo and postscript terminals in the same run
 *     (goal: no slower than gnuplot).  Session start-up is measured apart and
 *     taken off.
 *  2. A 1000 x 1000 image to PDF: the inline ASCII85 path, and the rectangle
 *     path forced by one missing cell (goal: ASCII85 at 100 MB/s or more of
 *     encoded output).
 *  3. The S-variable sink: a 100 MB document against a 10 MB one (goal: at
 *     most 12 times the time; the buffer grows geometrically).
 *  4. A 10^6-point line and 10^6 points (open circles) to PDF and to
 *     PostScript, against matplotlib (Agg, saving PDF, the line with and
 *     without path simplification) in the same run (goals: the PDF line
 *     within 1.2 times the PostScript line and at most matplotlib's
 *     unsimplified line; PDF points at most 0.2 times matplotlib's).
 */
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../common/bench_support.h"
#include "graphics/device/device.h"

extern "C" s_object *S_pdf(char **file, s_int *how, double *width, double *height, double *region,
                           double *paper, double *pointsize, s_int *font, s_int *grey, double *colors,
                           s_int *ncolors, s_int *text_map, s_int *n_text, s_int *polygon_map,
                           s_int *n_polygon, s_int *line_map, s_int *n_line, s_int *image_map,
                           s_int *n_image, s_int *background);

namespace {

std::string scratch() { return bench::scratch_dir("vorel-file-devices-"); }

double session(const std::string &dir, const std::string &s) {
  double best = INFINITY;
  for (int r = 0; r < 3; r++) best = std::fmin(best, bench::run_vorel(dir, s));
  return best;
}

double timed_shell(const std::string &cmd) {
  double best = INFINITY;
  for (int r = 0; r < 3; r++) {
    auto t0 = std::chrono::steady_clock::now();
    int rc = std::system(cmd.c_str());
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    if (rc != 0) return NAN;
    best = std::fmin(best, t);
  }
  return best;
}

long file_size(const std::string &f) {
  struct stat st {};
  return stat(f.c_str(), &st) == 0 ? (long)st.st_size : -1;
}

const char *picture =
    "n <- 1000000\n"
    "x <- seq(0, 1, length = n)\n"
    "y <- 0.5 + 0.4 * sin(x * 60)\n"
    "m <- 100000\n"
    "u <- seq(0, 1, length = m)\n"
    ".Lines(x, y)\n"
    ".Marks(u, 1 - u, 79)\n"
    "dev.off()\n";

/* Seconds of one 1000 x 1000 image call on an open PDF device, in this process
 * (the device's own work: levels, colours, encoding and writing). */
double image_in_process(const std::string &file, bool one_missing, double *mbytes) {
  char *f = const_cast<char *>(file.c_str());
  s_int how = 0, font = 1, grey = 0, nc = 0, zero = 0, bg = 1;
  double w = 0, h = 0, region[4] = {0, 0, 8.5, 11}, paper[2] = {8.5, 11}, ps = 0, colors = 0;
  S_pdf(&f, &how, &w, &h, region, paper, &ps, &font, &grey, &colors, &nc, nullptr, &zero, nullptr, &zero,
        nullptr, &zero, nullptr, &zero, &bg);
  const s_int k = 1001;
  std::vector<float> b(k), z((size_t)(k - 1) * (k - 1));
  for (s_int i = 0; i < k; i++) b[(size_t)i] = (float)i / (k - 1);
  for (size_t i = 0; i < z.size(); i++) z[i] = (float)(i % 7);
  if (one_missing) z[500500] = -1;
  s_int nx = k, ny = k, nz = (s_int)z.size();
  float lo = 0, hi = 6, miss = -1;
  long before = file_size(file);
  auto t0 = std::chrono::steady_clock::now();
  cur_device->ops.image(b.data(), b.data(), z.data(), &nx, &ny, &nz, &lo, &hi, &miss);
  cur_device->ops.flush();
  double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  *mbytes = (double)(file_size(file) - before) / 1e6;
  s_int num = cur_device->number;
  S_shutdown_device(&num);
  return t;
}

}  // namespace

int main(int argc, char **argv) {
  std::string dir = scratch();
  std::printf("file devices benchmark in %s\n", dir.c_str());
  // "lines" as the argument runs part 4 alone.
  bool only4 = argc > 1 && std::string(argv[1]) == "lines";
  if (!only4) {
    const std::string data_setup =
        "n <- 1000000\nx <- seq(0, 1, length = n)\ny <- 0.5 + 0.4 * sin(x * 60)\n"
        "m <- 100000\nu <- seq(0, 1, length = m)\n";
    double base = session(dir, data_setup);

    // 1. the polyline and the marks
    double pdf = session(dir, std::string("pdf.graph(\"b.pdf\")\n") + picture) - base;
    double ps = session(dir, std::string("postscript(\"b.ps\")\n") + picture) - base;
    // gnuplot draws the same picture from a data file it is handed
    std::string gp = dir + "/gp";
    {
      FILE *f = std::fopen((gp + ".lines").c_str(), "w");
      for (long i = 0; i < 1000000; i++) {
        double x = (double)i / 999999;
        std::fprintf(f, "%.7g %.7g\n", x, 0.5 + 0.4 * std::sin(x * 60));
      }
      std::fclose(f);
      f = std::fopen((gp + ".marks").c_str(), "w");
      for (long i = 0; i < 100000; i++) {
        double u = (double)i / 99999;
        std::fprintf(f, "%.7g %.7g\n", u, 1 - u);
      }
      std::fclose(f);
    }
    auto gnuplot = [&](const char *term, const char *out) {
      std::string cmd = "gnuplot -e \"set terminal " + std::string(term) + "; set output '" + dir + "/" + out +
                        "'; unset key; plot '" + gp + ".lines' with lines, '" + gp +
                        ".marks' with points pt 6\" > /dev/null 2>&1";
      return timed_shell(cmd);
    };
    double g_pdf = gnuplot("pdfcairo", "g.pdf");
    double g_ps = gnuplot("postscript eps", "g.ps");
    std::printf("polyline 1e6 + marks 1e5  PDF  %.3f s  gnuplot pdfcairo   %.3f s  ratio %.2f (goal <= 1)\n", pdf,
                g_pdf, pdf / g_pdf);
    std::printf("polyline 1e6 + marks 1e5  PS   %.3f s  gnuplot postscript %.3f s  ratio %.2f (goal <= 1)\n", ps,
                g_ps, ps / g_ps);

    // 2. a 1000 x 1000 image
    const std::string img =
        "k <- 1001\nbx <- seq(0, 1, length = k)\nz <- as.double(1:(1000 * 1000) %% 7)\n";
    double ibase = session(dir, img + "pdf.graph(\"i0.pdf\")\ndev.off()\n");
    double fast = session(dir, img + "pdf.graph(\"i1.pdf\")\n.Image(bx, bx, z, 0, 6, -1)\ndev.off()\n") - ibase;
    double slow =
        session(dir, img + "z[500500] <- -1\npdf.graph(\"i2.pdf\")\n.Image(bx, bx, z, 0, 6, -1)\ndev.off()\n") - ibase;
    double mb = (double)(file_size(dir + "/i1.pdf") - file_size(dir + "/i0.pdf")) / 1e6;
    std::printf("image 1000x1000 inline, whole S call   %.3f s  %.1f MB\n", fast, mb);
    std::printf("image 1000x1000 one missing cell (rectangles), whole S call  %.3f s\n", slow);
    S_init(0, nullptr);
    device_init(S_evaluator);
    double mb1 = 0, mb2 = 0;
    double t1 = image_in_process(dir + "/p1.pdf", false, &mb1);
    double t2 = image_in_process(dir + "/p2.pdf", true, &mb2);
    std::printf("image 1000x1000 inline, device alone   %.3f s  %.1f MB  %.0f MB/s (goal >= 100)\n", t1, mb1,
                mb1 / t1);
    std::printf("image 1000x1000 one missing cell, device alone  %.3f s  %.1f MB\n", t2, mb2);

    // 3. the S-variable sink
    auto sink = [&](long points) {
      std::string s = "x <- seq(0, 1, length = " + std::to_string(points) +
                      ")\ny <- 0.5 + 0.4 * sin(x * 60)\npdf.graph(variable = \"doc\")\n.Lines(x, y)\ndev.off()\n";
      std::string b = "x <- seq(0, 1, length = " + std::to_string(points) + ")\ny <- 0.5 + 0.4 * sin(x * 60)\n";
      return session(dir, s) - session(dir, b);
    };
    double s10 = sink(400000), s100 = sink(4000000);
    std::printf("S-variable sink  ~10 MB %.3f s  ~100 MB %.3f s  ratio %.2f (goal <= 12)\n", s10, s100, s100 / s10);

  }

  // 4. a line and points of 10^6 against matplotlib
  const std::string million = "n <- 1000000\nx <- seq(0, 1, length = n)\ny <- 0.5 + 0.4 * sin(x * 60)\n";
  auto best5 = [&](const std::string &s) {
    double b = INFINITY;
    for (int r = 0; r < 5; r++) b = std::fmin(b, bench::run_vorel(dir, s));
    return b;
  };
  double mbase = best5(million);
  double l_pdf = best5(million + "pdf.graph(\"l.pdf\")\n.Lines(x, y)\ndev.off()\n") - mbase;
  double l_ps = best5(million + "postscript(\"l.ps\")\n.Lines(x, y)\ndev.off()\n") - mbase;
  double p_pdf = best5(million + "pdf.graph(\"p.pdf\")\n.Marks(x, y, 1)\ndev.off()\n") - mbase;
  double p_ps = best5(million + "postscript(\"p.ps\")\n.Marks(x, y, 1)\ndev.off()\n") - mbase;
  auto mpl = bench::reference_timings(__FILE__, "matplotlib_timings.py");
  double m_s = mpl.count("mpl_line_simplified") ? mpl["mpl_line_simplified"] : NAN;
  double m_u = mpl.count("mpl_line_unsimplified") ? mpl["mpl_line_unsimplified"] : NAN;
  double m_p = mpl.count("mpl_points") ? mpl["mpl_points"] : NAN;
  std::printf("line 1e6    PDF %.3f s  PS %.3f s  PDF/PS %.2f (goal <= 1.2)\n", l_pdf, l_ps, l_pdf / l_ps);
  std::printf("line 1e6    PDF / matplotlib unsimplified %.3f s  %.2f (goal <= 1)  simplified %.3f s  %.2f\n", m_u,
              l_pdf / m_u, m_s, l_pdf / m_s);
  std::printf("line 1e6    PS / matplotlib unsimplified %.2f  simplified %.2f\n", l_ps / m_u, l_ps / m_s);
  std::printf("points 1e6  PDF %.3f s  PS %.3f s  matplotlib %.3f s  PDF %.2f (goal <= 0.2)  PS %.2f\n", p_pdf, p_ps,
              m_p, p_pdf / m_p, p_ps / m_p);
  std::string rm = "rm -rf " + dir;
  return std::system(rm.c_str()) == 0 ? 0 : 1;
}
