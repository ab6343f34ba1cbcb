// A recording stand-in for the device primitives: replaces the engine's own
// by name, so the GR-Z layer draws into `rec`.
#include "recorder.h"

#include <cstring>

// Keeps what the graphics layer draws as a list of Prim entries in call order, so a test can run a
// plot and then look at what reached the device. A test calls open_device to put the parameter
// block in a known state; after that the extern "C" primitives append to rec through record, and
// of picks out one kind. Both lists are shared globals. open_device empties rec but leaves
// locator_buttons alone, so button codes a test did not use up stay queued.
std::vector<Prim> rec;
std::vector<long> locator_buttons;

void open_device(float xmax, float ymax, float ras, float cw, float ch) {
  std::memset(bgrp_, 0, sizeof bgrp_);
  AM(G_KIND) = 1;
  AM(G_CHW) = cw, AM(G_CHH) = ch;
  AM(G_DX1) = 0, AM(G_DX2) = xmax, AM(G_DY1) = 0, AM(G_DY2) = ymax;
  AM(G_CFX) = 0.5f, AM(G_CFY) = 0.5f;
  AM(G_RASX) = ras, AM(G_RASY) = ras;
  AM(G_DEVCODE) = 99;
  // Runs after the device slots are filled because the defaults are derived from them: 1000
  // rasters at 0.01 inch become a width of 10 inches.
  defltz_();
  // Comes last, so nothing recorded while the defaults were set can reach a test.
  rec.clear();
}

// Compares the whole name, so "image" does not also bring in the "image values" entries. The
// result is a copy and outlives rec.clear().
std::vector<Prim> of(const std::string &op) {
  std::vector<Prim> r;
  for (auto &p : rec)
    if (p.op == op) r.push_back(p);
  return r;
}

namespace {
// The colour is read from the block at this moment, replacing whatever the caller left in col.
void record(Prim p) {
  p.col = AM(G_COL);
  rec.push_back(p);
}
Prim pts(const char *op, const float *x, const float *y, long n) {
  Prim p;
  p.op = op;
  p.x.assign(x, x + n);
  p.y.assign(y, y + n);
  return p;
}
}  // namespace

extern "C" {
void zseekz_(f_int *x, f_int *y) {
  Prim p;
  p.op = "seek";
  p.x = {(float)*x};
  p.y = {(float)*y};
  record(p);
}
void zlinez_(f_int *x, f_int *y) {
  Prim p;
  p.op = "line";
  p.x = {(float)*x};
  p.y = {(float)*y};
  record(p);
}
void zptchz_(char *ch, float *, f_charlen) {
  Prim p;
  p.op = "char";
  p.text = std::string(1, *ch);
  record(p);
}
void zquxyz_(f_int *x, f_int *y, f_int *button) {
  *x = 100, *y = 100;
  *button = 1;
  // The point is the same on each call; only the button follows the queue. With {1, 2} queued,
  // three calls give 1, 2 and then the default 1.
  if (!locator_buttons.empty()) {
    *button = locator_buttons.front();
    locator_buttons.erase(locator_buttons.begin());
  }
}
void zflshz_(void) {}
void zlinsz_(float *x, float *y, f_int *n) { record(pts("lines", x, y, *n)); }
void zpntsz_(float *x, float *y, f_int *n) {
  Prim p = pts("points", x, y, *n);
  p.text = std::string(1, (char)(int)AM(G_PCH));
  record(p);
}
void zsegsz_(float *x0, float *y0, float *x1, float *y1, f_int *n) {
  // One entry per segment, so the number of "segs" entries is the number of segments.
  for (long i = 0; i < *n; i++) {
    Prim p;
    p.op = "segs";
    p.x = {x0[i], x1[i]};
    p.y = {y0[i], y1[i]};
    record(p);
  }
}
void zpolyz_(float *x, float *y, f_int *n) { record(pts("poly", x, y, *n)); }
void ztextz_(float *x, float *y, char *text, f_int *n, float *adj, f_charlen) {
  Prim p = pts("text", x, y, 1);
  p.text.assign(text, (size_t)*n);
  p.adj = *adj;
  record(p);
}
void zinitz_(void) {}
void zejecz_(void) { record(Prim{"eject", {}, {}, "", 0, 0}); }
s_int devvaxisz_(s_int *, float *, float *, float *, float *, s_int *, s_int *, s_int *, s_int *) {
  return 0;
}
void devvaxiszdone_(s_int *) {}
void beginz_(void) {}
void zerrpz_(const char *routine, const char *message, f_charlen lr, f_charlen lm) {
  Prim p;
  p.op = "report";
  // The strings come with lengths and may lack a terminating NUL, so reading stops at whichever
  // comes first.
  p.text = std::string(message, strnlen(message, (size_t)lm)) + " (in " +
           std::string(routine, strnlen(routine, (size_t)lr)).substr(0, 6) + ")";
  record(p);
}
}

extern "C" {
void zimagz_(float *x, float *y, float *z, s_int *nx, s_int *ny, s_int *nz, float *zlow, float *zhigh,
             float *zmissing) {
  Prim p;
  p.op = "image";
  p.x.assign(x, x + *nx);
  p.y.assign(y, y + *ny);
  p.text = std::to_string(*nz);
  p.adj = *zmissing;
  record(p);
  Prim v;
  v.op = "image values";
  v.x.assign(z, z + *nz);
  v.y = {*zlow, *zhigh};
  record(v);
}
void zbrshz_(float *data, s_int *nrow, s_int *ncol, s_int *, s_int *, s_int *col_pos, char *col_text, s_int *row_pos,
             char *row_text, s_int *, s_int *chosen, s_int *nchosen) {
  Prim p;
  p.op = "brush";
  p.x.assign(data, data + *nrow * *ncol);
  // the labels as the device reads them: label i at the text plus pos[i] - pos[0]
  for (s_int i = 0; i < *ncol; i++) p.text += std::string(col_text + (col_pos[i] - col_pos[0])) + ",";
  // Each label must end in a NUL. Columns end in a comma and rows in a semicolon: columns a, b and
  // row p give "a,b,p;".
  for (s_int i = 0; i < *nrow; i++) p.text += std::string(row_text + (row_pos[i] - row_pos[0])) + ";";
  record(p);
  chosen[0] = 2, chosen[1] = 5;
  *nchosen = 2;
}
}
