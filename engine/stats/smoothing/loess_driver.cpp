/*
 * loess_driver.cpp — the loess work arrays and the driver routines.
 *
 * lowesd_ lays out an integer array iv (liv) and a double array v (lv).
 * Header of iv (1-based): 2 d, 3 n, 4 vc = 2^d, 5 nc, 6 nv, 7..10 starts of
 * the cell segments a, c, hi, lo; 11 vertices, 12 cut values, 13 vertex
 * values (in v); 14 nvmax; 15 distance scratch, 16 weighted responses (in
 * v); 17 ncmax (= nvmax); 18 design matrix (in v); 19 nnbr; 20 kernel;
 * 21 (unused flag); 22 pord; 23 vcell; 24 scratch vertex values (in v);
 * 25 vinfl_pt; 26 square-root weights (in v); 27 nord; 28 state code;
 * 29 k; 30 near-singular fits; 32 degree; 33 distance coordinates;
 * 34 vinfl (in v); 41..49 per-coordinate degrees.  Header of v: 1 span,
 * 2 cell size fraction, 3 cell diameter fraction, 4 rcond.
 *
 * The state code orders the calls: 171 laid out, 172 direct fit made, 173
 * surface built.  Whether the vertex influence matrix is kept shows only in
 * the layout: iv(27) differs from iv(25) exactly then.
 */
#include <algorithm>
#include <cmath>

#include "core/evaluator/errors.h"

#include "core/interface/arg_check.h"
#include "stats/smoothing/loess.h"

namespace {
[[noreturn]] void fail(f_int code) { ehg182_(&code); }

/* 1-based views of the two work arrays. */
struct Work {
  f_int *iv;
  double *v;
  f_int &I(f_int pos) const { return iv[pos - 1]; }
  double &D(f_int pos) const { return v[pos - 1]; }
  f_int *iseg(f_int hdr) const { return iv + iv[hdr - 1] - 1; }
  double *dseg(f_int hdr) const { return v + iv[hdr - 1] - 1; }
  bool keeps_influence() const { return I(27) != I(25); }
};

/* The two work arrays a .Fortran caller hands a driver: iv and v hold the
 * liv and lv values their lengths are given as, with room for the headers.
 * Once lowesd_ has laid them out (a state code of its own in iv(28)), the
 * layout must fit them too; where it does not, the arrays come from another
 * fit.  Returns false when iv holds no layout, which the driver refuses in
 * its own words. */
bool check_work(const char *routine, const f_int *iv, const f_int *liv, const f_int *lv,
                const double *v) {
  const s_arg_check check(routine);
  const double li = check.size(liv, "liv"), lw = check.size(lv, "lv");
  check(iv, std::max(li, 49.0), "iv");
  check(v, std::max(lw, 4.0), "v");
  const f_int state = iv[27];
  if (state < 171 || state > 174) return false;
  const double n = (double)iv[2], nf = (double)iv[18];
  const double iend = (double)iv[26] + n - 1, vend = (double)iv[25] + nf - 1;
  if (iv[1] < 0 || iv[2] < 0 || iv[18] < 0 || iend > li || vend > lw)
    S_error("%s: arguments iv and v do not hold the layout of a fit with liv %ld and lv %ld", routine,
            (long)*liv, (long)*lv);
  return true;
}

void need_surface(const Work &w) {
  if (w.I(28) == 172) fail(172);
  if (w.I(28) != 173) fail(173);
}
}  // namespace

void lowesd_(const f_int *version, f_int *iv, const f_int *liv, const f_int *lv, double *v,
             const f_int *d_, const f_int *n_, const double *f, const f_int *ideg_,
             const f_int *nvmax_, const f_int *setlf) {
  {
    const s_arg_check check("lowesd");
    check(version, 1, "version");
    const double li = check.size(liv, "liv"), lw = check.size(lv, "lv");
    check(iv, std::max(li, 49.0), "iv");
    check(v, std::max(lw, 4.0), "v");
    check.size(d_, "d");
    check.size(n_, "n");
    check(f, 1, "f");
    check(ideg_, 1, "ideg");
    check.size(nvmax_, "nvmax");
    check(setlf, 1, "setlf");
  }
  const Work w{iv, v};
  const f_int d = *d_, n = *n_, ideg = *ideg_, nvmax = *nvmax_;
  w.I(28) = 171;
  w.I(2) = d;
  w.I(3) = n;
  const f_int vc = (d >= 0 && d < 62) ? (f_int)1 << d : 0;
  w.I(4) = vc;
  if (*version != 106) fail(100);
  if (!(*f > 0)) fail(120);
  const double nfd = (double)n * *f;
  const f_int nf = std::min<f_int>(n, ifloor_(&nfd));
  w.I(19) = nf;
  w.I(20) = 1;
  w.I(21) = 1;
  if (ideg < 0 || ideg > 2) fail(195);
  w.I(29) = ideg == 0 ? 1 : ideg == 1 ? d + 1 : (f_int)((double)((d + 2) * (d + 1)) * 0.5);
  w.I(30) = 0;
  w.I(32) = ideg;
  w.I(33) = d;
  for (f_int j = 41; j <= 40 + d && j <= 49; ++j) w.I(j) = ideg;
  w.I(14) = nvmax;
  const f_int ncmax = nvmax;
  w.I(17) = ncmax;
  w.I(7) = 50;
  w.I(8) = w.I(7) + ncmax;
  w.I(9) = w.I(8) + vc * ncmax;
  w.I(10) = w.I(9) + ncmax;
  w.I(22) = w.I(10) + ncmax;
  w.I(23) = w.I(22) + n;
  w.I(25) = w.I(23) + nvmax;
  w.I(27) = *setlf ? w.I(25) + nf * nvmax : w.I(25);
  if (!(*liv >= w.I(27) + n - 1)) fail(102);
  for (f_int i = 1; i <= n; ++i) w.iseg(22)[i - 1] = i;
  const f_int k = w.I(29);
  w.I(11) = 50;
  w.I(13) = 50 + d * nvmax;
  w.I(12) = w.I(13) + (d + 1) * nvmax;
  w.I(15) = w.I(12) + ncmax;
  w.I(16) = w.I(15) + n;
  w.I(18) = w.I(16) + nf;
  w.I(24) = w.I(18) + nf * k;
  w.I(34) = w.I(24) + (d + 1) * nvmax;
  w.I(26) = *setlf ? w.I(34) + (d + 1) * nvmax * nf : w.I(34);
  if (!(*lv >= w.I(26) + nf - 1)) fail(103);
  w.D(1) = *f;
  w.D(2) = 0.05;
  w.D(3) = 0;
  w.D(4) = 1;
}

void lowesb_(const double *xx, const double *yy, const double *ww, double *diagl,
             const f_int *infl, f_int *iv, const f_int *liv, const f_int *lv,
             double *wv) {
  {
    const s_arg_check check("lowesb");
    check(infl, 1, "infl");
    if (check_work("lowesb", iv, liv, lv, wv)) {
      const double n = (double)iv[2], d = (double)iv[1];
      check(xx, n * d, "xx");
      check(yy, n, "yy");
      check(ww, n, "ww");
      if (*infl) check(diagl, n, "diagl");
    }
  }
  const Work w{iv, wv};
  if (w.I(28) == 173) fail(174);
  if (w.I(28) != 171 && w.I(28) != 172) fail(171);
  const f_int setlf = w.keeps_influence() ? 1 : 0;
  double trl = *infl ? 1 : 0;
  const double cells = (double)w.I(3) * w.D(2);
  const f_int leaf_pts = ifloor_(&cells);
  ehg131_(xx, yy, ww, &trl, diagl, &w.I(20), &w.I(29), &w.I(3), &w.I(2), &w.I(5), &w.I(17),
          &w.I(4), &w.I(6), &w.I(14), &w.I(19), &w.D(1), w.iseg(7), w.iseg(8), w.iseg(9),
          w.iseg(10), w.iseg(22), w.iseg(27), w.dseg(11), w.iseg(23), w.dseg(13), w.dseg(12),
          w.dseg(15), w.dseg(16), w.dseg(18), &leaf_pts, &w.D(3), w.dseg(26), w.dseg(24),
          &w.D(4), &w.I(30), &w.I(33), &w.I(32), &w.I(41), w.iseg(25), w.dseg(34), &setlf);
  w.I(28) = 173;
}

void lowese_(f_int *iv, const f_int *liv, const f_int *lv, double *wv, const f_int *m,
             const double *z, double *s) {
  {
    const s_arg_check check("lowese");
    const double mm = check.size(m, "m");
    if (check_work("lowese", iv, liv, lv, wv)) {
      check(z, mm * (double)iv[1], "z");
      check(s, mm, "s");
    }
  }
  const Work w{iv, wv};
  need_surface(w);
  ehg133_(&w.I(3), &w.I(2), &w.I(4), &w.I(14), &w.I(5), &w.I(17), w.iseg(7), w.iseg(8),
          w.iseg(9), w.iseg(10), w.dseg(11), w.dseg(13), w.dseg(12), m, z, s);
}

void lowesf_(const double *xx, const double *yy, const double *ww, f_int *iv,
             const f_int *liv, const f_int *lv, double *wv, const f_int *m,
             const double *z, double *L, const f_int *ihat, double *s) {
  {
    const s_arg_check check("lowesf");
    const double mm = check.size(m, "m");
    check(ihat, 1, "ihat");
    if (check_work("lowesf", iv, liv, lv, wv)) {
      const double n = (double)iv[2], d = (double)iv[1];
      check(xx, n * d, "xx");
      check(yy, n, "yy");
      check(ww, n, "ww");
      check(z, mm * d, "z");
      // the operator's diagonal (ihat 1) or the whole m by n operator (2)
      if (*ihat == 1) check(L, mm, "L");
      if (*ihat == 2) check(L, mm * n, "L");
      check(s, mm, "s");
    }
  }
  const Work w{iv, wv};
  if (!(171 <= w.I(28) && w.I(28) <= 174)) fail(171);
  w.I(28) = 172;
  if (w.I(14) < w.I(19)) fail(186);
  const f_int od = 0;
  ehg136_(z, m, m, &w.I(3), &w.I(2), &w.I(19), &w.D(1), xx, w.iseg(22), yy, ww, &w.I(20),
          &w.I(29), w.dseg(15), w.dseg(16), w.dseg(18), &od, L, ihat, w.dseg(26), &w.D(4),
          &w.I(30), &w.I(33), &w.I(32), &w.I(41), s);
}

void lowesl_(f_int *iv, const f_int *liv, const f_int *lv, double *wv, const f_int *m,
             const double *z, double *L) {
  {
    const s_arg_check check("lowesl");
    const double mm = check.size(m, "m");
    if (check_work("lowesl", iv, liv, lv, wv)) {
      check(z, mm * (double)iv[1], "z");
      check(L, mm * (double)iv[2], "L");
    }
  }
  const Work w{iv, wv};
  need_surface(w);
  if (!w.keeps_influence()) fail(175);
  ehg191_(m, z, L, &w.I(2), &w.I(3), &w.I(19), &w.I(6), &w.I(17), &w.I(4), w.iseg(7), w.dseg(12),
          w.iseg(10), w.iseg(9), w.iseg(8), w.dseg(11), &w.I(14), w.dseg(24), w.dseg(34),
          w.iseg(25));
}

/* New vertex values from the stored influences; a layout that does not
 * keep them has nothing to refit from. */
void lowesr_(const double *yy, f_int *iv, const f_int *liv, const f_int *lv,
             double *wv) {
  {
    const s_arg_check check("lowesr");
    if (check_work("lowesr", iv, liv, lv, wv)) check(yy, (double)iv[2], "yy");
  }
  const Work w{iv, wv};
  need_surface(w);
  if (!w.keeps_influence()) fail(175);
  ehg192_(yy, &w.I(2), &w.I(3), &w.I(19), &w.I(6), &w.I(14), w.dseg(13), w.dseg(34), w.iseg(25));
}

void ehg140_(f_int *iv, const f_int *i, const f_int *value) { iv[*i - 1] = *value; }
