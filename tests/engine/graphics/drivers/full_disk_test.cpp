// The file devices on a small file system that fills up while they write:
// the close reports the file and the reason, and the device is gone.  Needs
// a tmpfs of 64 kB (root); skipped where it cannot be mounted.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

#include "../device/test_devices.h"
#include "graphics/device/graphics.h"

extern "C" {
// Declared by hand with C linkage, which does not check argument types: if a list differs from the
// definition, the program still links and goes wrong only when run.
s_object *S_pdf(char **file, s_int *how, double *width, double *height, double *region, double *paper,
                double *pointsize, s_int *font, s_int *grey, double *colors, s_int *ncolors, s_int *text_map,
                s_int *n_text, s_int *polygon_map, s_int *n_polygon, s_int *line_map, s_int *n_line,
                s_int *image_map, s_int *n_image, s_int *background);
s_object *postscript(char **output, s_int *is_command, s_int *landscape, float *width, float *height,
                     float *region, s_int *rasters, float *pointsize, s_int *font, char **fonts, s_int *nfonts,
                     s_int *single_colors, float *colors, s_int *ncolors, char **prolog, s_int *nprolog);
}

using namespace gr_test;

namespace {

// Arguments go by pointer, even single numbers. The four maps are null with a count of 0, so there
// is nothing to read from them.
void open_pdf(const std::string &f) {
  char *name = const_cast<char *>(f.c_str());
  s_int how = 0, font = 1, grey = 0, nc = 0, zero = 0, bg = 1;
  double w = 0, h = 0, region[4] = {0.25, 0.25, 8.25, 10.75}, paper[2] = {8.5, 11}, ps = 0, colors = 0;
  S_pdf(&name, &how, &w, &h, region, paper, &ps, &font, &grey, &colors, &nc, nullptr, &zero, nullptr, &zero,
        nullptr, &zero, nullptr, &zero, &bg);
}

void open_ps(const std::string &f) {
  char *name = const_cast<char *>(f.c_str());
  char font_name[] = "Helvetica", *fonts[] = {font_name}, *prolog[] = {nullptr};
  s_int no = 0, rasters = 300, font = 1, nfonts = 1, single = 1, nc = 1;
  // The same region as for the PDF, times 72: 0.25 becomes 18, 8.25 becomes 594 and 10.75 becomes
  // 774.
  float w = 0, h = 0, region[4] = {18, 18, 594, 774}, ps = 0, grey = 0;
  postscript(&name, &no, &no, &w, &h, region, &rasters, &ps, &font, fonts, &nfonts, &single, &grey, &nc, prolog,
             &no);
}

/* Forty pages of a 200-point curve: far more than 64 kB. */
void pages() {
  std::vector<float> x(200), y(200);
  // x runs evenly from 0 to 1. The remainder lies between 0 and 10, so y stays between 0.5 and
  // about 0.86; for i = 1 it is 37 % 11 = 4 and y is about 0.645.
  for (int i = 0; i < 200; i++) x[(size_t)i] = (float)i / 199, y[(size_t)i] = 0.5f + 0.4f * (float)((i * 37) % 11) / 11;
  s_int n = 200;
  for (int p = 0; p < 40; p++) {
    zlinsz_c(x.data(), y.data(), &n);
    zejecz_c();
  }
}

}  // namespace

TEST(FullDisk, CloseReportsTheFileAndTheDeviceIsGone) {
  char tmpl[] = "/tmp/vorel-full-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = tmpl;
  // The small file system is mounted over the new directory. If that fails, the directory is
  // removed before the skip, which leaves the test at once.
  if (std::system(("mount -t tmpfs -o size=64k tmpfs " + dir + " > /dev/null 2>&1").c_str()) != 0) {
    rmdir(dir.c_str());
    GTEST_SKIP() << "a small tmpfs cannot be mounted here (mounting needs root)";
  }
  fresh_table();
  // The table is not renewed between the two kinds, so the second round relies on the first close
  // having removed its device. The checks are EXPECTs, so that a failure still reaches the umount
  // below.
  for (int kind = 0; kind < 2; kind++) {
    std::string f = dir + (kind == 0 ? "/a.pdf" : "/a.ps");
    Outcome o = run_captured([&] {
      if (kind == 0) open_pdf(f);
      else open_ps(f);
      pages();
      // Read after the pages are drawn, in the same capture as the close, so that the close's
      // error is the one collected.
      s_int num = cur_device->number;
      S_shutdown_device(&num);
    });
    EXPECT_TRUE(o.raised) << f;
    std::string m = last_message();
    EXPECT_TRUE(has(m, "Cannot write " + f)) << m;
    EXPECT_TRUE(has(m, "No space left on device")) << m;
    EXPECT_TRUE(has(m, "the file is incomplete")) << m;
    EXPECT_EQ(S_n_devices(), 0) << f;
    // Frees the space, so that the PostScript round starts on an empty file system too.
    std::remove(f.c_str());
  }
  // A directory cannot be removed while something is mounted on it, so the umount comes first.
  EXPECT_EQ(std::system(("umount " + dir).c_str()), 0);
  rmdir(dir.c_str());
}
