/*
 * faces.cpp — face plots (zfaces_ with faces_, face_ and faceec_): one
 * cartoon face per row of a matrix, up to 15 features each driven by one
 * column mapped linearly onto the feature's range, many faces to a page on
 * one common scale; and the outline map of the states (zusa_).
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/interface/fortran_util.h"
#include "graphics/plot/frame.h"

extern "C" {
S_EXPORT f_int zfaces_(f_int *w);
S_EXPORT f_int zusa_(f_int *w);
S_EXPORT void faces_(const float *x, const f_int *n, const f_int *p, const f_int *which, const f_int *nwhich,
                     const f_int *labels, const f_int *head, const f_int *max, f_int *nrow, f_int *ncol,
                     const f_int *fill, const f_int *scale, const f_int *byrow);
S_EXPORT void face_(const float *row, const f_int *map, const float *lo, const float *hi, const f_int *fill,
                    float *w1, float *w2, float *w3, float *w4, const float *ranges);
S_EXPORT void faceec_(const float *x, const f_int *n, const f_int *p, const float *lo, const float *hi,
                      const f_int *map, const float *ranges, float *rx, float *ry);
S_EXPORT void runhd_(const char *title, const f_int *page, f_charlen len);
}

using plot::W;

namespace {

plot::Saved faces_state, usa_state;

/* Output ranges of the 15 features, low and high. */
const float kRanges[30] = {0.6f, 1.4f, -1, 1,    0.1f, 0.7f, 0.2f, 0.9f, -1,   1,    0.1f, 1.0f, 0.0f, 0.8f, 0.3f,
                           0.7f, -1,   1,  0.0f, 2.5f, 0.1f, 0.55f, -0.5f, 0.5f, 0.2f, 0.8f, -1,   1,    0.1f, 0.6f};

constexpr float kPi = 3.14159265f;

/* Feature k (0-based) of a row: its value and whether it is present. */
float feature(const float *row, const f_int *map, const float *lo, const float *hi, bool fill, const float *ranges,
              long k, bool *present) {
  // The midpoint stands in whenever no value can be computed, so geometry that depends on an
  // absent feature still has a usable number.
  float a = ranges[2 * k], b = ranges[2 * k + 1], mid = (a + b) / 2;
  long c = map[k];
  if (c < 0) {  // a column x does not have: the middle value, present
    *present = true;
    return mid;
  }
  // Column 0 means no column drives this feature. It takes the middle value and counts as present
  // only when fill is on.
  if (c == 0) {
    *present = fill;
    return mid;
  }
  float v = row[c - 1];
  if (grz::missing(v)) {
    *present = false;
    return mid;
  }
  *present = true;
  // A constant column has no width to divide by, so its feature takes the middle value. Written as
  // a negation, the test also catches limits that are not comparable numbers.
  if (!(hi[c - 1] > lo[c - 1])) return mid;
  // With limits 10 and 30, a value of 15 on the range 0.2 to 0.9 gives 0.2 + 0.25 * 0.7 = 0.375.
  // Nothing clamps the result, so a value outside lo and hi lands outside the range.
  return a + (v - lo[c - 1]) / (hi[c - 1] - lo[c - 1]) * (b - a);
}

void shape(float v1, float v2, float *rx, float *ry) {
  float s = 1 + std::fabs(v2);
  if (v2 < 0) s = 1 / s;
  *ry = std::sqrt(v1 / s);
  *rx = s * *ry;
}

void poly(const std::vector<float> &x, const std::vector<float> &y) {
  f_int n = (f_int)x.size();
  linesz_(x.data(), y.data(), &n);
}

}  // namespace

/* The largest half-width and half-height over all faces. */
void faceec_(const float *x, const f_int *n, const f_int *p, const float *lo, const float *hi, const f_int *map,
             const float *ranges, float *rx, float *ry) {
  *rx = *ry = 0;
  std::vector<float> row((size_t)*p);
  for (long i = 0; i < *n; i++) {
    // x is stored by columns, so row i is gathered with a stride of n.
    for (long j = 0; j < *p; j++) row[(size_t)j] = x[i + j * *n];
    bool pr;
    // Only the values matter here, not the presence flags: a row whose head will not be drawn
    // still counts, with middle values, towards the common size.
    float v1 = feature(row.data(), map, lo, hi, true, ranges, 0, &pr), v2 = feature(row.data(), map, lo, hi, true, ranges, 1, &pr);
    float a, b;
    shape(v1, v2, &a, &b);
    *rx = std::max(*rx, a), *ry = std::max(*ry, b);
  }
}

/* One face centred at (0, 0). */
void face_(const float *row, const f_int *map, const float *lo, const float *hi, const f_int *fill, float *, float *,
           float *, float *, const float *ranges) {
  float v[15];
  bool pr[15];
  // All values are computed before anything is drawn, because later features are placed relative
  // to earlier ones even where those are absent.
  for (long k = 0; k < 15; k++) v[k] = feature(row, map, lo, hi, *fill != 0, ranges, k, &pr[k]);
  // Takes 1-based feature numbers, both ends included, whereas v and pr are indexed from 0. A part
  // of the face is drawn only if every feature that shapes it is present.
  auto all = [&](long a, long b) {
    for (long k = a; k <= b; k++)
      if (!pr[k - 1]) return false;
    return true;
  };
  float rx, ry;
  shape(v[0], v[1], &rx, &ry);
  std::vector<float> X, Y;
  if (all(1, 2)) {
    // Dividing by 19 puts the twentieth point back on the first, which closes the outline.
    for (long k = 0; k < 20; k++) X.push_back(rx * std::cos(2 * kPi * (float)k / 19)), Y.push_back(ry * std::sin(2 * kPi * (float)k / 19));
    poly(X, Y);
  }
  // Half the length of the vertical centre stroke. It also bounds the mouth from above and the
  // eyes from below.
  float h = 0.5f * ry * v[2];
  if (all(3, 3)) poly({0, 0}, {h, -h});
  if (all(4, 6)) {
    // The mouth is a parabola of half-width w. Its middle lies the fraction v[3] of the way from
    // the chin at -ry up to the stroke's lower end at -h, and a positive c lifts its ends.
    float w = 0.5f * rx * v[5], c = v[4];
    X.clear(), Y.clear();
    for (long k = 1; k <= 10; k++) {
      // Runs from -1 at k = 1 to 1 at k = 10, so the curve is symmetric about the centre line.
      float g = -1 + (float)(k - 1) * 2 / 9;
      X.push_back(w * g), Y.push_back(c * w * g * g - ry + (ry - h) * v[3]);
    }
    poly(X, Y);
  }
  // Eye height as a fraction of the way from the top of the centre stroke to the top of the head.
  float e = h + (ry - h) * v[6];
  // a is half the eye's width and t its ratio of width to height, formed as in shape: v[9] = 1
  // gives t = 2 and a half-height of a / 2.
  float a = 0.5f * rx * v[10], t = 1 + std::fabs(v[9]);
  if (v[9] < 0) t = 1 / t;
  float rot = v[8] * kPi / 4, cr = std::cos(rot), sr = std::sin(rot);
  std::vector<float> ex, ey, px, py;
  for (long k = 0; k < 20; k++) {
    // A point on the upright ellipse, turned by rot and then raised to e. The sideways offset is
    // added later, in moved.
    float u = a * std::cos(2 * kPi * (float)k / 19), w = a / t * std::sin(2 * kPi * (float)k / 19);
    ex.push_back(u * cr - w * sr), ey.push_back(u * sr + w * cr + e);
  }
  for (long k = 0; k < 8; k++) {
    // The pupil is a small circle whose radius of 0.02 does not grow with the head. It is shifted
    // along the eye's own axis before turning, so it follows the eye's slant.
    float u = 0.02f * std::cos(2 * kPi * (float)k / 7) - a * v[11], w = 0.02f * std::sin(2 * kPi * (float)k / 7);
    px.push_back(u * cr - w * sr), py.push_back(u * sr + w * cr + e);
  }
  // The brow's middle lies b above the eye's centre, between the top of the unturned eye and the
  // top of the head. f is half its length and q its slant.
  float f = 0.5f * rx * v[14], q = v[13] * kPi / 4, b = a / t + (ry - e - a / t) * v[12];
  std::vector<float> bx = {-f * std::cos(q), f * std::cos(q)}, by = {b - f * std::sin(q) + e, b + f * std::sin(q) + e};
  // The first pass draws the side at positive x and the second its mirror image.
  for (int side = 1; side >= -1; side -= 2) {
    float off = rx * v[7];
    auto moved = [&](const std::vector<float> &xs) {
      std::vector<float> r(xs.size());
      // The offset is added before the sign is applied, so slant and pupil shift are mirrored
      // along with the position.
      for (size_t i = 0; i < xs.size(); i++) r[i] = (float)side * (xs[i] + off);
      return r;
    };
    // Outline and pupil depend on the same six features, so one missing value removes both eyes
    // entirely. The brows are tested separately and can appear without them.
    if (all(7, 12)) {
      poly(moved(ex), ey);
      poly(moved(px), py);
    }
    if (all(13, 15)) poly(moved(bx), by);
  }
}

/* Every face, one per figure, several figures a page with a running head. */
void faces_(const float *x, const f_int *n, const f_int *p, const f_int *which, const f_int *nwhich,
            const f_int *labels, const f_int *head, const f_int *max, f_int *nrow, f_int *ncol, const f_int *fill,
            const f_int *scale, const f_int *byrow) {
  const long N = *n, P = *p;
  std::vector<float> lo((size_t)P), hi((size_t)P);
  for (long j = 0; j < P; j++) {
    if (*scale) {
      f_int nn = N;
      narang_(x + j * N, &nn, &lo[(size_t)j], &hi[(size_t)j]);
    } else {
      // Without scaling the columns are taken to run from 0 to 1 already.
      lo[(size_t)j] = 0, hi[(size_t)j] = 1;
    }
  }
  f_int map[15];
  // By default feature k takes column k + 1. Once which is given, the features it does not reach
  // get 0 and are left to fill.
  for (long k = 0; k < 15; k++) map[k] = *nwhich > 0 ? 0 : (f_int)(k + 1);
  for (long k = 0; k < std::min<long>(*nwhich, 15); k++) {
    // 0 is a legal choice and leaves that feature without a column.
    if (which[k] < 0 || which[k] > P) {
      const char msg[] = "Error: Selected variables must be in range 0 to NCOL(x)";
      const f_int unit = 2, len = (f_int)sizeof msg - 1;
      ptline_(&unit, msg, &len, len);
      zzabt_();
    }
    map[k] = which[k];
  }
  // Features beyond the columns of x sit at their middle value.
  for (long k = 0; k < 15; k++)
    if (map[k] > P) map[k] = -1;
  float rx, ry;
  faceec_(x, n, p, lo.data(), hi.data(), map, kRanges, &rx, &ry);
  // A margin of 5 percent around the largest head.
  rx *= 1.05f, ry *= 1.05f;
  float xpd = AM(G_XPD);
  float aspect = rx / ry;
  // nrow and ncol are read back right after this call, and their product is the number of faces
  // per page.
  setmf_(n, &aspect, max, nrow, ncol, byrow);
  const long per = *nrow * *ncol;
  const char *ttl = fort_char(*head);
  std::vector<float> row((size_t)P), w((size_t)52);
  long page = 0;
  // The inner loop advances i; the outer one only starts pages.
  for (long i = 0; i < N;) {
    // The page number stays 0 when all faces fit on one page.
    if (N > per) page++;
    beginz_();
    f_int pg = page;
    runhd_(ttl, &pg, (f_charlen)std::strlen(ttl));
    for (long k = 0; k < per && i < N; k++, i++) {
      beginz_();
      grz::set_xpd(1);
      // The same limits for every figure, so sizes can be compared between faces and pages.
      grz::set_usr(-rx, rx, -ry, ry);
      for (long j = 0; j < P; j++) row[(size_t)j] = x[i + j * N];
      // face_ ignores its four work arrays, so one buffer can stand for all of them.
      face_(row.data(), map, lo.data(), hi.data(), fill, w.data(), w.data(), w.data(), w.data(), kRanges);
      const char *lab = fort_char(labels[i]);
      const f_int side = 1;
      const float line = 0.5f, at = 0;
      gtextz_(&side, &line, &at, lab, (f_charlen)std::strlen(lab));
    }
  }
  rsetmf_();
  grz::set_xpd(xpd > 0.5f ? 1 : 0);
}

/* Faces of the rows of a matrix. */
f_int zfaces_(f_int *w) {
  if (*w == 1 || *w == 2) return plot::reentry(*w, faces_state);
  plot::Frame f(*w, faces_state,
                {"x", "which", "labels", "head", "max", "nrow", "ncol", "fill", "scale", "byrow"});
  long ex = f.find("x", true);
  if (!ex) return f.error("missing argument x ");
  f_int p0 = ex, d, dim, mode = 3, naok = 1;
  coemas_(&p0, &d, &dim, &mode, &naok);
  plot::Vec dv{d}, mv{dim};
  std::vector<float> x(dv.r(), dv.r() + dv.n());
  long n = mv.n() >= 2 ? mv.w()[0] : dv.n(), p = mv.n() >= 2 ? mv.w()[1] : 1;
  long e_which = f.find("which", true);
  plot::Vec wv = f.vec(e_which, 2, false);
  long e_labels = f.find("labels", true);
  plot::Vec lv = f.vec(e_labels, 5, false);
  long e_head = f.find("head", true);
  // Without a head argument the title is the label of x itself.
  std::string head = e_head ? f.str_first(e_head, "") : f.label(ex);
  if (head.compare(0, 2, "..") == 0) head.clear();  // an element of "..." has no label of its own
  f_int max = f.int_first(f.find("max", true), 2, p);
  f_int nrow = f.int_first(f.find("nrow", true), 2, 0), ncol = f.int_first(f.find("ncol", true), 2, 0);
  f_int fill = f.int_first(f.find("fill", true), 1, 1) != 0, scale = f.int_first(f.find("scale", true), 1, 1) != 0;
  f_int byrow = f.int_first(f.find("byrow", true), 1, 0) != 0;
  if (f.check_unused()) return 3;
  if (p > 15) return f.error("At most 15 variables (columns) allowed");
  if (e_labels && lv.n() != n) return f.error("No. of labels must equal no. of rows");
  if (n < 1) return f.error("x has no rows");
  std::vector<f_int> labels((size_t)n);
  // Labels are held as string references, as faces_ reads them through fort_char. Without labels
  // the rows are numbered from "1".
  for (long i = 0; i < n; i++) labels[(size_t)i] = e_labels ? lv.w()[i] : plot::stack(std::to_string(i + 1));
  std::vector<f_int> which(wv.w() ? wv.w() : nullptr, wv.w() ? wv.w() + wv.n() : nullptr);
  f_int N = n, P = p, nw = e_which ? (f_int)which.size() : 0, hd = plot::stack(head);
  beginz_();
  faces_(x.data(), &N, &P, which.data(), &nw, labels.data(), &hd, &max, &nrow, &ncol, &fill, &scale, &byrow);
  return f.finish();
}

/* The outline map of the states, in degrees with a degree of longitude 0.8 of one of latitude. */
f_int zusa_(f_int *w) {
  if (*w == 1 || *w == 2) return plot::reentry(*w, usa_state);
  plot::Frame f(*w, usa_state, {"states", "coast", "add", "xlim", "ylim", "fifty", "PAR"});
  bool states = f.int_first(f.find("states", true), 1, 1) != 0, coast = f.int_first(f.find("coast", true), 1, 1) != 0;
  bool add = f.int_first(f.find("add", true), 1, 0) != 0;
  long e_xlim = f.find("xlim", true), e_ylim = f.find("ylim", true);
  plot::Vec xl = f.vec(e_xlim, 3, false), yl = f.vec(e_ylim, 3, false);
  bool fifty = f.int_first(f.find("fifty", true), 1, 0) != 0;
  f.start_par();
  if (f.check_unused()) return 3;
  float x1 = -130, x2 = -65, y1 = 24, y2 = 50;
  // When adding, the window is that of the existing plot, and it is not changed below.
  if (add) x1 = AM(G_USR), x2 = AM(G_USR + 1), y1 = AM(G_USR + 2), y2 = AM(G_USR + 3);
  if (e_xlim) {
    if (xl.n() != 2) return f.error("Bad Xlim");
    // Signs and order do not matter: 65 and 125, or -125 and -65, both give the window -125 to
    // -65.
    float a = std::fabs(xl.r()[0]), b = std::fabs(xl.r()[1]);
    x1 = -std::max(a, b), x2 = -std::min(a, b);
  }
  if (e_ylim) {
    if (yl.n() != 2) return f.error("Bad Ylim");
    float a = std::fabs(yl.r()[0]), b = std::fabs(yl.r()[1]);
    y1 = std::min(a, b), y2 = std::max(a, b);
  }
  if (!add) {
    beginz_();
    float pw = AM(G_PIN), ph = AM(G_PIN + 1), dx = (x2 - x1) * 0.8f, dy = y2 - y1;
    // Inches per degree of latitude, the smaller of the two fits, so that the whole window shows
    // at the right proportions.
    float s = std::min(pw / dx, ph / dy);
    // The spare room is split evenly between both sides, and dividing by 0.8 turns it back into
    // degrees of longitude. On a 6.5 by 6.5 inch plot the default window has s = 0.125, wx = 0 and
    // wy = 13, so latitudes run from 11 to 63.
    float wx = (pw / s - dx) * 0.5f / 0.8f, wy = (ph / s - dy) * 0.5f;
    x1 -= wx, x2 += wx, y1 -= wy, y2 += wy;
    grz::set_usr(x1, x2, y1, y2);
  }
  // Pieces 0 to 23 belong to coast and those from 24 on to states; fifty extends the states from
  // 72 to 74. With both off, first is 24 and last 23, so nothing is drawn.
  f_int first = coast ? 0 : 24, last = states ? (fifty ? 74 : 72) : 23;
  float err = AM(G_ERR);
  // Changed for the drawing loop only. Nothing between here and the line that puts it back may
  // return early.
  AM(G_ERR) = -1;
  std::vector<float> X(2000), Y(2000);
  for (f_int k = first; k <= last; k++) {
    f_int count = 0, index = k;
    usabdy_(X.data(), Y.data(), &count, &index);
    if (count < 1) continue;
    // Looks at the first count elements only; the rest of the buffer may hold points of an earlier
    // piece.
    auto all = [&](const std::vector<float> &v, auto pred) {
      for (f_int i = 0; i < count; i++)
        if (!pred(v[(size_t)i])) return false;
      return true;
    };
    // A piece is skipped only when all its points lie beyond the same edge. One that crosses an
    // edge is passed on whole.
    if (e_xlim && (all(X, [&](float v) { return v < x1; }) || all(X, [&](float v) { return v > x2; }))) continue;
    if (e_ylim && (all(Y, [&](float v) { return v < y1; }) || all(Y, [&](float v) { return v > y2; }))) continue;
    linesz_(X.data(), Y.data(), &count);
  }
  AM(G_ERR) = (float)(long)err;
  return f.finish();
}
