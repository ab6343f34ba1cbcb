/*
 * psfile.cpp — the device module of psfiledev: plots go to PostScript
 * files.
 *
 * Nothing is drawn while the commands arrive; the drawing entries only note
 * that the page has something on it.  At a new page and at the close the
 * page's display list is printed through to_printer, which replays it
 * through the PostScript writer.  A file the user names holds the first
 * page; unless every page goes to one file, later pages go to numbered
 * files beside it (claim_page_file).
 */
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "../framework/framework.h"

namespace {
int drawn_on = 0;
std::string user_file;  // the file the user named, or empty
long pages_named = 0;   // pages printed since user_file was named

/* The file of the next page when the user named one and pages go one to a
 * file: the name for the first page, numbered names for the others, so no
 * page replaces another. */
void name_next_page() {
  print_params &p = *CurrentPrinterParameters;
  bool one = p.onefile > 0 || (p.onefile == -1 && ps_par.onefile);
  if (user_file.empty() || one || ps_par.append) return;
  PrSetOutputFilename(claim_page_file(user_file, ++pages_named, false).c_str());
}

/* An option as an integer: truncated, beyond +-2e9 held there, NaN as -1
 * (unset); a float out of the range of int cannot be converted. */
int whole(float x) {
  if (!(x == x)) return -1;
  return x >= 2e9f ? 2000000000 : x <= -2e9f ? -2000000000 : (int)x;
}

/* A text sent as a length and one float per character code, from index i (advanced). */
std::string option_text(const float *v, f_int n, f_int &i) {
  std::string s;
  if (i >= n) return s;
  long len = (long)v[i++];
  for (long k = 0; k < len && i < n; k++) s += (char)(int)v[i++];
  return s;
}
}  // namespace

void ps_close_pending();

extern "C" {

void zparmz_(float *v, f_int *np) {
  f_int n = *np;
  auto opt = [&](f_int i, float d) { return i < n ? v[i] : d; };
  print_params &p = *CurrentPrinterParameters;
  PrSetMethod("postscript");
  float w = opt(0, 0), h = opt(1, 0);
  p.width = w > 0 ? w : -1;
  p.height = h > 0 ? h : -1;
  int land = whole(opt(2, -1));
  p.landscape = land == -1 ? 1 : land;
  p.printfiles = whole(opt(3, -1));
  f_int i = 9;
  std::string paper = option_text(v, n, i), output = option_text(v, n, i);
  if (paper.empty()) paper = "letter";
  std::snprintf(p.paper_name, sizeof p.paper_name, "%s", paper.c_str());
  PrSetOutputFilename(output.c_str());
  user_file = output, pages_named = 0;
  p.maximize = 0;
  p.eject = 0;
  std::memset(bgrp_, 0, 39 * sizeof(float));
  float pw, ph;
  if (opt(5, -1) >= -0.5f && n > 8) {
    for (int k = 0; k < 4; k++) ps_par.region[k] = v[5 + k];
    pw = (v[7] - v[5]) / 72, ph = (v[8] - v[6]) / 72;
  } else if (!paper_to_inches(paper.c_str(), &pw, &ph)) {
    paper_to_inches("letter", &pw, &ph);
  }
  if (p.landscape) std::swap(pw, ph);
  float width = w > 0 && w <= pw ? w : pw, height = h > 0 && h <= ph ? h : ph;
  if (width > 0.99f * pw) width = 0.99f * pw;
  if (height > 0.99f * ph) height = 0.99f * ph;
  float ps = opt(4, 0);
  if (ps < 0.1f) ps = std::max(5.0f, 0.75f * height + 5.75f);
  AM(1) = 1;
  AM(20) = 6.5f * ps, AM(21) = 12 * ps;
  AM(22) = 0, AM(23) = 720 * width, AM(24) = 0, AM(25) = 720 * height;
  AM(26) = AM(27) = 0.5f;
  AM(28) = AM(29) = 1.0f / 720;
  AM(30) = -423;
  AM(31) = 1;
}

void zseekz_(f_int *, f_int *) {}
void zflshz_(void) {}
void zlinez_(f_int *, f_int *) { drawn_on = 1; }
void zptchz_(char *, float *, f_charlen) { drawn_on = 1; }
void ztextz_(float *, float *, char *, f_int *, float *, f_charlen) { drawn_on = 1; }
void zpolyz_(float *, float *, f_int *) { drawn_on = 1; }
void zimazz_(float *, float *, float *, f_int *, f_int *, f_int *, float *, float *, float *, f_int *, int64_t *,
             int64_t *, int64_t *, int64_t *) {
  drawn_on = 1;
}

void zejecz_(void) {
  PrSetEjectOp(1);
  PrSetPrintgraphFlag(0);
  if (drawn_on) {
    name_next_page();
    to_printer(nullptr);
    PrSetOutputFilename(user_file.c_str());
  }
  PrSetEjectOp(0);
  PrSetPrintgraphFlag(1);
  drawn_on = 0;
}

void zwrapz_(void) {
  PrSetEjectOp(0);
  PrSetPrintgraphFlag(0);
  if (drawn_on) {
    name_next_page();
    to_printer(nullptr);
    PrSetOutputFilename(user_file.c_str());
  } else {
    ps_close_pending();
  }
  drawn_on = 0;
  PrSetPrintgraphFlag(1);
}

void zsavez_(char *options, f_int *, f_charlen) { to_printer(options); }
}
