/*
 * pclfile.cpp — the device module of pclfiledev: plots go to HP LaserJet
 * (PCL) files.
 *
 * Like the PostScript-file module it draws nothing while the commands
 * arrive; at a new page and at the close the page's display list is
 * printed through the LaserJet writer.  A file the user names (the start
 * option after the template) holds the pages: all of them with one file,
 * else the first, later pages going to numbered files beside it.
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

/* The file of the next page when the user named one: with one file, every
 * page goes on into it (emptied at the first, as the writer appends);
 * otherwise the first page has the name and later pages numbered names,
 * so no page replaces or joins another. */
void name_next_page() {
  if (user_file.empty()) return;
  print_params &p = *CurrentPrinterParameters;
  ++pages_named;
  if (p.onefile > 0) {
    if (pages_named == 1) claim_page_file(user_file, 1, true);
    PrSetOutputFilename(user_file.c_str());
    return;
  }
  PrSetOutputFilename(claim_page_file(user_file, pages_named, true).c_str());
}

/* An option as an integer: truncated, beyond +-2e9 held there, NaN as -1
 * (unset); a float out of the range of int cannot be converted. */
int whole(float x) {
  if (!(x == x)) return -1;
  return x >= 2e9f ? 2000000000 : x <= -2e9f ? -2000000000 : (int)x;
}

std::string option_text(const float *v, f_int n, f_int &i) {
  std::string s;
  if (i >= n) return s;
  long len = (long)v[i++];
  for (long k = 0; k < len && i < n; k++) s += (char)(int)v[i++];
  return s;
}

/* The printable area's right and bottom edges in dots. */
void printable(int code, bool landscape, int &right, int &bottom) {
  struct area { int code, pr, pb, lr, lb; };
  static const area t[] = {{26, 2338, 3449, 3389, 2388}, {3, 2400, 4140, 4080, 2450}, {1, 2025, 3090, 3030, 2115},
                           {81, 1087, 2790, 2730, 1137}, {80, 1012, 2190, 2130, 1062}, {91, 1771, 2644, 2586, 1813},
                           {90, 1157, 2538, 2480, 1199}};
  right = landscape ? 3180 : 2400, bottom = landscape ? 2450 : 3240;
  for (const area &a : t)
    if (a.code == code) right = landscape ? a.lr : a.pr, bottom = landscape ? a.lb : a.pb;
}
}  // namespace

extern "C" {

void zparmz_(float *v, f_int *np) {
  f_int n = *np;
  auto opt = [&](f_int i, float d) { return i < n ? v[i] : d; };
  auto flag = [&](f_int i) {
    int x = whole(opt(i, -1));
    return x == -1 ? 1 : x;
  };
  print_params &p = *CurrentPrinterParameters;
  PrSetMethod("laserjet");
  p.landscape = flag(2);
  p.onefile = flag(3);
  p.printfiles = flag(4);
  f_int i = 8;
  std::string paper = n > 8 ? option_text(v, n, i) : "", templ = option_text(v, n, i);
  user_file = option_text(v, n, i), pages_named = 0;
  int code = whole(opt(5, -1));
  if (code == -1 && !paper_to_ljcode(paper.c_str(), &code)) code = 2;
  p.paper_code = code;
  int r = whole(opt(6, -1));
  if (r == -1) r = 75;
  p.rasters = r >= 300 ? 300 : r >= 150 ? 150 : r >= 100 ? 100 : 75;
  int font = whole(opt(7, -1));
  p.font = font == -1 ? 4 : font;
  std::snprintf(p.paper_name, sizeof p.paper_name, "%s", paper.c_str());
  PrSetOutputTempfilename(templ.c_str());
  PrSetOutputFilename("");
  p.maximize = 0;
  p.eject = 0;
  double rf = p.rasters / 300.0;
  int left = 0, top = p.landscape ? 50 : 60, right, bottom;
  printable(p.paper_code, p.landscape != 0, right, bottom);
  double w = opt(0, 0), h = opt(1, 0);
  // in double, so that a size beyond the page is limited to it, not wrapped round
  double wdots = w > 0 ? w * 300 : right - left, hdots = h > 0 ? h * 300 : bottom - top;
  int wd = wdots > right - left ? right - left : (int)wdots;
  int hd = hdots > bottom - top ? bottom - top : (int)hdots;
  right = left + wd, bottom = top + hd;
  std::memset(bgrp_, 0, 39 * sizeof(float));
  AM(1) = 1;
  AM(20) = (float)(int)(45 * rf + 0.5);
  AM(21) = 1.2f * AM(20);
  AM(22) = (float)(int)(left * rf + 0.5), AM(23) = (float)(int)(right * rf + 0.5);
  AM(24) = (float)(int)(top * rf + 0.5), AM(25) = (float)(int)(bottom * rf + 0.5);
  AM(26) = AM(27) = 0.5f;
  AM(28) = AM(29) = 1.0f / (float)p.rasters;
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

void zsavez_(char *options, f_int *, f_charlen) {
  PrSetPrintgraphFlag(0);
  to_printer(options);
}

void zejecz_(void) {
  PrSetEjectOp(1);
  if (drawn_on) {
    name_next_page();
    zsavez_(nullptr, nullptr, 0);
    PrSetOutputFilename("");
  }
  PrSetEjectOp(0);
  drawn_on = 0;
}

void zwrapz_(void) {
  PrSetEjectOp(0);
  if (drawn_on) {
    name_next_page();
    zsavez_(nullptr, nullptr, 0);
    PrSetOutputFilename("");
  }
  drawn_on = 0;
}
}
