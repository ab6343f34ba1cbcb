/*
 * minimise.cpp — minimisers over 1-based vectors: golden-ratio bracketing,
 * Brent's one-dimensional minimiser (with and without derivatives), line
 * minimisation along a direction, Polak-Ribiere conjugate gradients, the
 * variable-metric update and Powell's direction set.  Each multi-dimensional
 * routine does a fixed number of iterations per call and keeps its state in
 * the process-wide work vectors, so that one call is one training epoch.
 */
#include "mining/neunet/neunet.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

extern "C" {
// The routines below use these vectors without allocating or checking them, so they must provide
// elements 1 to n before the first call. Their contents carry over between calls, and the methods
// share them: g and h mean one thing to the conjugate gradients and another to powell, so changing
// the method requires a restart.
double *g = nullptr, *h = nullptr, *xi = nullptr, *pcom = nullptr, *xicom = nullptr, *xt = nullptr,
       *df = nullptr, *dg = nullptr;
double** hessin = nullptr;
}

namespace {
// The current line search: dimension, function and derivative.
int s_ncom = 0;
// The one-dimensional minimisers accept a function of a single double, so the line and the
// objective reach F1dim through these statics. Two line searches can therefore not run at the same
// time.
double (*s_func)(double*) = nullptr;
double (*s_dfunc)(double*, double*) = nullptr;
int s_nf1 = 0, s_ndf1 = 0;  // one-dimensional evaluations
int s_cgCount = 0;          // restart counter of the conjugate gradients
int s_dfpCount = 0;         // restart counter of the variable metric

// f(lambda) = func(pcom + lambda * xicom), the point built in xt.
double F1dim(double lambda) {
  for (int j = 1; j <= s_ncom; j++) xt[j] = pcom[j] + lambda * xicom[j];
  s_nf1++;
  return s_func(xt);
}
// Its derivative along the line, the gradient built in df.
double DF1dim(double lambda) {
  for (int j = 1; j <= s_ncom; j++) xt[j] = pcom[j] + lambda * xicom[j];
  s_ndf1++;
  s_dfunc(xt, df);
  double s = 0.0;
  for (int j = 1; j <= s_ncom; j++) s += df[j] * xicom[j];
  return s;
}
// A b of zero counts as negative, so the result is then -|a|.
inline double SignOf(double a, double b) { return b > 0.0 ? std::fabs(a) : -std::fabs(a); }
}  // namespace

void mnbrak(double* ax, double* bx, double* cx, double* fa, double* fb, double* fc, double (*f)(double)) {
  const double GOLD = 1.618034, GLIMIT = 3.0, TINY = 1e-20;
  *fa = f(*ax);
  *fb = f(*bx);
  // After this swap the function does not rise from a to b, so stepping on past b goes downhill.
  // Starting from 0 and 1, the first c is 1 + 1.618034 = 2.618034.
  if (*fb > *fa) {
    std::swap(*ax, *bx);
    std::swap(*fa, *fb);
  }
  *cx = *bx + GOLD * (*bx - *ax);
  *fc = f(*cx);
  // The loop ends once b is no higher than c, which together with fb <= fa encloses a minimum.
  // Until then the three points move on downhill.
  while (*fb > *fc) {
    const double r = (*bx - *ax) * (*fb - *fc);
    const double q = (*bx - *cx) * (*fb - *fa);
    const double qr = q - r;
    // u is the vertex of the parabola through a, b and c. TINY keeps the divisor away from zero
    // when the points lie on a straight line. For (x - 3)^2 with points 0, 1 and 2.618, r is 3.854
    // and q is 8.090, which gives u = 3, the exact minimum.
    const double den = 2.0 * std::max(std::fabs(qr), TINY) * (qr > 0.0 ? 1.0 : -1.0);
    double u = *bx - ((*bx - *cx) * q - (*bx - *ax) * r) / den;
    const double ulim = *bx + GLIMIT * (*cx - *bx);
    double fu;
    if ((*bx - u) * (u - *cx) > 0.0) {  // parabolic point between b and c
      fu = f(u);
      // A value below fc means the minimum lies between b and c, and a value above fb means it
      // lies between a and u; both finish the search. Otherwise the parabola was no help and a
      // golden step past c is taken.
      if (fu < *fc) {
        *ax = *bx;
        *bx = u;
        *fa = *fb;
        *fb = fu;
        return;
      }
      if (fu > *fb) {
        *cx = u;
        *fc = fu;
        return;
      }
      u = *cx + GOLD * (*cx - *bx);
      fu = f(u);
    } else if ((*cx - u) * (u - ulim) > 0.0) {  // between c and the limit
      fu = f(u);
      // Still falling at u, so the points shift once here and again at the end of the loop. In the
      // example above u = 3 lies between c and the limit 5.854; the next trial is 3.618 and the
      // final triple is 2.618, 3, 3.618.
      if (fu < *fc) {
        *bx = *cx;
        *cx = u;
        u = *cx + GOLD * (*cx - *bx);
        *fb = *fc;
        *fc = fu;
        fu = f(u);
      }
    } else if ((u - ulim) * (ulim - *cx) >= 0.0) {  // beyond the limit
      // The step is cut to GLIMIT times the distance from b to c, so a nearly flat parabola cannot
      // throw the search far away.
      u = ulim;
      fu = f(u);
    } else {
      u = *cx + GOLD * (*cx - *bx);
      fu = f(u);
    }
    *ax = *bx;
    *bx = *cx;
    *cx = u;
    *fa = *fb;
    *fb = *fc;
    *fc = fu;
  }
}

// fbx must be f(bx), which saves one evaluation, and bx has to lie between ax and cx with a value
// no higher than theirs. After 100 rounds the best point so far is returned without any sign that
// the tolerance was missed.
double brent(double ax, double bx, double fbx, double cx, double (*f)(double), double tol, double* xmin) {
  const double CGOLD = 0.381966, ZEPS = 1e-10;
  double a = std::min(ax, cx), b = std::max(ax, cx);
  // x is the best point so far, w the second best and v the previous w. The minimum is kept
  // between a and b.
  double x = bx, w = bx, v = bx, fx = fbx, fw = fbx, fv = fbx;
  double d = 0.0, e = 0.0;
  for (int iter = 0; iter < 100; iter++) {
    const double xm = 0.5 * (a + b);
    const double tol1 = tol * std::fabs(x) + ZEPS, tol2 = 2.0 * tol1;
    if (std::fabs(x - xm) <= tol2 - 0.5 * (b - a)) break;
    bool golden = true;
    if (std::fabs(e) > tol1) {  // try the parabola through x, w, v
      double r = (x - w) * (fx - fv);
      double q = (x - v) * (fx - fw);
      double p = (x - v) * q - (x - w) * r;
      q = 2.0 * (q - r);
      if (q > 0.0) p = -p;
      q = std::fabs(q);
      const double eold = e;
      e = d;
      // The parabolic step is taken if it is less than half the step before last and lands inside
      // (a, b). The first condition forces the steps to shrink; without it the parabola could jump
      // back and forth without converging.
      if (!(std::fabs(p) >= std::fabs(0.5 * q * eold) || p <= q * (a - x) || p >= q * (b - x))) {
        golden = false;
        d = p / q;
        const double u = x + d;
        if (u - a < tol2 || b - u < tol2) d = SignOf(tol1, xm - x);
      }
    }
    if (golden) {
      // The golden step goes into the larger part of the bracket. With a = 0, b = 1 and x = 0.3, e
      // is 0.7 and d is 0.267, so the next trial is near 0.567.
      e = x >= xm ? a - x : b - x;
      d = CGOLD * e;
    }
    // Points closer than tol1 to x would differ from it by little more than rounding error, so the
    // step is at least tol1 long.
    const double u = std::fabs(d) >= tol1 ? x + d : x + SignOf(tol1, d);
    const double fu = f(u);
    if (fu <= fx) {
      if (u >= x) a = x; else b = x;
      v = w; fv = fw;
      w = x; fw = fx;
      x = u; fx = fu;
    } else {
      if (u < x) a = u; else b = u;
      if (fu <= fw || w == x) {
        v = w; fv = fw;
        w = u; fw = fu;
      } else if (fu <= fv || v == x || v == w) {
        v = u; fv = fu;
      }
    }
  }
  *xmin = x;
  return fx;
}

// Brent's minimiser steered by the derivative: secant steps on the slope
// inside the bracket, bisection toward the downhill side otherwise.
static int DBrent(double ax, double bx, double cx, double tol, double* xmin, double* fmin) {
  const double ZEPS = 1e-10;
  double a = std::min(ax, cx), b = std::max(ax, cx);
  double x = bx, w = bx, fx = F1dim(x), dx = DF1dim(x), dw = dx;
  for (int iter = 0; iter < 100; iter++) {
    const double xm = 0.5 * (a + b);
    const double tol1 = tol * std::fabs(x) + ZEPS, tol2 = 2.0 * tol1;
    if (std::fabs(x - xm) <= tol2 - 0.5 * (b - a)) {
      *xmin = x;
      *fmin = fx;
      return 1;
    }
    double d;
    bool ok = false;
    // On the first round w equals x and the slopes are equal, so the search bisects. For (x - 2)^2
    // with w = 0 and x = 1 the slopes are -4 and -2, which gives d = 1 and lands on the minimum at
    // 2.
    if (dw != dx) {  // secant on the slope through x and w
      d = -dx * (x - w) / (dx - dw);
      const double u = x + d;
      // The secant step is accepted if it stays strictly inside the bracket and does not go
      // uphill. A negative slope otherwise sends the bisection toward b, and any other slope
      // toward a.
      ok = (a - u) * (u - b) > 0.0 && dx * d <= 0.0;
    }
    if (!ok) d = 0.5 * (dx >= 0.0 ? a - x : b - x);
    if (std::fabs(d) < tol1) d = SignOf(tol1, d);
    const double u = x + d, fu = F1dim(u), du = DF1dim(u);
    if (fu <= fx) {
      if (u >= x) a = x; else b = x;
      w = x; dw = dx;
      x = u; fx = fu; dx = du;
    } else {
      if (u < x) a = u; else b = u;
      w = u; dw = du;
    }
  }
  *xmin = x;
  *fmin = fx;
  return 0;
}

void linmin(double* p, double* dir, int n, double* fret, double (*func)(double*)) {
  s_ncom = n;
  s_func = func;
  double big = 1.0;
  for (int j = 1; j <= n; j++) {
    pcom[j] = p[j];
    xicom[j] = dir[j];
    big = std::max(big, std::fabs(dir[j]));
  }
  // The first trial moves no coordinate by more than 1: if the largest component of dir is 50, ax
  // is -0.02. The bracket may open to either side of zero, so the minimum can also lie against the
  // given direction.
  double ax = -1.0 / big, xx = 0.0, bx, fa, fx, fb, xmin;
  mnbrak(&ax, &xx, &bx, &fa, &fx, &fb, F1dim);
  *fret = brent(ax, xx, fx, bx, F1dim, 2e-4, &xmin);
  // On return dir holds the displacement really made, not the direction passed in. dfpmin needs
  // this as its step, and powell stores it as a new direction.
  for (int j = 1; j <= n; j++) {
    dir[j] *= xmin;
    p[j] += dir[j];
  }
}

void dlinmin(double* p, double* dir, int n, double* fret, double (*func)(double*),
             double (*dfunc)(double*, double*)) {
  s_ncom = n;
  s_func = func;
  s_dfunc = dfunc;
  // dir must not be df, because DF1dim overwrites df during the search and dir is still needed
  // afterwards.
  for (int j = 1; j <= n; j++) {
    pcom[j] = p[j];
    xicom[j] = dir[j];
  }
  double ax = 0.0, xx = 1.0, bx, fa, fx, fb, xmin;
  mnbrak(&ax, &xx, &bx, &fa, &fx, &fb, F1dim);
  DBrent(ax, xx, bx, 2e-4, &xmin, fret);
  for (int j = 1; j <= n; j++) {
    dir[j] *= xmin;
    p[j] += dir[j];
  }
}

int ConjugateGradientMinimization(double* p, double, double, int* iter, double* fret, double (*func)(double*),
                                  double (*dfunc)(double*, double*), int itmax, int, int n, int restart) {
  s_nf1 = s_ndf1 = 0;
  // Without restart the call continues from the g, h and xi of the previous call, so these must be
  // untouched in between and n must be the same.
  if (restart) {
    s_cgCount = 0;  // a fresh start begins a fresh restart cycle
    dfunc(p, xi);
    for (int j = 1; j <= n; j++) {
      g[j] = -xi[j];
      h[j] = xi[j] = g[j];
    }
  }
  for (int its = 1; its <= itmax; its++) {
    // The count passes n in the fifth iteration when n is 3, and in every fifth one after that.
    // Clearing h does not alter the line search just below; it makes the update at the end of this
    // iteration yield the plain negative gradient.
    if (s_cgCount++ > n) {  // periodic restart with the plain gradient direction
      for (int j = 1; j <= n; j++) h[j] = 0.0;
      s_cgCount = 0;
    }
    *iter = its;
    linmin(p, xi, n, fret, func);
    dfunc(p, xi);
    double gg = 0.0, dgg = 0.0;
    for (int j = 1; j <= n; j++) {
      gg += g[j] * g[j];
      // g still holds the old negative gradient, so xi + g is the change of the gradient. Going
      // from gradient (2, 0) to (0, 1) gives gg = 4, dgg = 1 and gam = 0.25; with h = (-2, 0) the
      // next direction is (-0.5, -1).
      dgg += (xi[j] + g[j]) * xi[j];
    }
    // A zero gradient at the previous point means there was nothing left to descend; returning
    // here also avoids 0 / 0.
    if (gg == 0.0) return 1;
    const double gam = dgg / gg;
    for (int j = 1; j <= n; j++) {
      g[j] = -xi[j];
      h[j] = xi[j] = g[j] + gam * h[j];
    }
  }
  return 0;
}

void dfpmin(double* p, int n, double, int* iter, double* fret, double (*func)(double*),
            double (*dfunc)(double*, double*), int restart) {
  if (restart) {
    s_dfpCount = 0;
    dfunc(p, g);
    for (int i = 1; i <= n; i++) {
      for (int j = 1; j <= n; j++) hessin[i][j] = 0.0;
      // With the identity as the inverse Hessian, the first step is plain steepest descent.
      hessin[i][i] = 1.0;
      xi[i] = -g[i];
    }
  }
  if (s_dfpCount++ > n) {
    for (int j = 1; j <= n; j++) h[j] = 0.0;
    s_dfpCount = 0;
  }
  *iter = 1;
  linmin(p, xi, n, fret, func);
  // The old gradient has to be saved before dfunc overwrites g; the next loop turns dg into the
  // change of the gradient.
  for (int i = 1; i <= n; i++) dg[i] = g[i];
  dfunc(p, g);
  for (int i = 1; i <= n; i++) dg[i] = g[i] - dg[i];
  for (int i = 1; i <= n; i++) {
    double s = 0.0;
    for (int j = 1; j <= n; j++) s += hessin[i][j] * dg[j];
    h[i] = s;  // hessin . dg
  }
  double fac = 0.0, fae = 0.0, sumdg = 0.0, sumxi = 0.0;
  for (int i = 1; i <= n; i++) {
    fac += dg[i] * xi[i];
    fae += dg[i] * h[i];
    sumdg += dg[i] * dg[i];
    sumxi += xi[i] * xi[i];
  }
  // The update is made if step and gradient change clearly point the same way, which keeps hessin
  // positive definite. It also avoids dividing by zero when the line search did not move.
  if (fac > std::sqrt(3e-8 * sumdg * sumxi)) {
    fac = 1.0 / fac;
    const double fad = 1.0 / fae;
    for (int i = 1; i <= n; i++) dg[i] = fac * xi[i] - fad * h[i];
    for (int i = 1; i <= n; i++)
      for (int j = i; j <= n; j++) {
        // In one dimension, with hessin 1, step 0.5 and gradient change 2, fac is 1, fad 0.25 and
        // the new dg 0, so hessin becomes 1 + 0.25 - 1 = 0.25, which is the step divided by the
        // gradient change.
        hessin[i][j] += fac * xi[i] * xi[j] - fad * h[i] * h[j] + fae * dg[i] * dg[j];
        hessin[j][i] = hessin[i][j];
      }
  }
  // The next direction is left in xi for the following call, so xi must survive until then.
  for (int i = 1; i <= n; i++) {
    double s = 0.0;
    for (int j = 1; j <= n; j++) s -= hessin[i][j] * g[j];
    xi[i] = s;
  }
}

void powell(double* p, double** dirs, int n, double, int*, double* fret, double (*func)(double*), int restart) {
  double* pt = g;
  double* ptt = h;
  // df can serve as scratch space because linmin works without derivatives and so never writes it.
  double* xit = df;
  if (restart) {
    for (int i = 1; i <= n; i++) {
      for (int j = 1; j <= n; j++) dirs[i][j] = 0.0;
      dirs[i][i] = 1.0;
    }
    *fret = func(p);
    for (int j = 1; j <= n; j++) pt[j] = p[j];
  }
  // Without restart, *fret must still hold the value at p from the previous call, and g the point
  // that call saved.
  const double fp = *fret;
  int ibig = 0;
  double del = 0.0;
  for (int i = 1; i <= n; i++) {
    for (int j = 1; j <= n; j++) xit[j] = dirs[j][i];
    const double fptt = *fret;
    linmin(p, xit, n, fret, func);
    if (fptt - *fret > del) {
      del = fptt - *fret;
      ibig = i;
    }
  }
  for (int j = 1; j <= n; j++) {
    // The extrapolated point goes as far beyond p as this round moved. If the function is lower
    // there than at the start, the overall displacement may be worth keeping as a direction.
    ptt[j] = 2.0 * p[j] - pt[j];
    xit[j] = p[j] - pt[j];
    pt[j] = p[j];
  }
  const double fptt = func(ptt);
  if (fptt < fp) {
    const double a = fp - *fret - del, b = fp - fptt;
    // With fp = 10, *fret = 6, del = 1 and fptt = 2, t is 2 * 0 * 9 - 64 = -64, so the new
    // direction is tried. It then replaces the one with the largest decrease, which keeps the set
    // from becoming nearly dependent.
    const double t = 2.0 * (fp - 2.0 * *fret + fptt) * a * a - del * b * b;
    if (t < 0.0) {
      linmin(p, xit, n, fret, func);
      if (ibig > 0)
        for (int j = 1; j <= n; j++) {
          dirs[j][ibig] = dirs[j][n];
          dirs[j][n] = xit[j];
        }
    }
  }
}

void lnsrch(int n, double* xold, double fold, double* grad, double* p, double* x, double* f, double stpmax,
            int* check, double (*func)(double*)) {
  const double ALF = 1e-4, TOLX = 1e-7;
  *check = 0;
  double sum = 0.0;
  for (int i = 1; i <= n; i++) sum += p[i] * p[i];
  sum = std::sqrt(sum);
  // A step longer than stpmax is shortened in place, so the caller's p changes as well.
  if (sum > stpmax)
    for (int i = 1; i <= n; i++) p[i] *= stpmax / sum;
  // p should be a descent direction, that is slope < 0; the acceptance test and the step models
  // below build on that.
  double slope = 0.0;
  for (int i = 1; i <= n; i++) slope += grad[i] * p[i];
  double test = 0.0;
  for (int i = 1; i <= n; i++) test = std::max(test, std::fabs(p[i]) / std::max(std::fabs(xold[i]), 1.0));
  // Below alamin the relative change of x is under TOLX in every coordinate. The search then gives
  // up, puts xold back into x and sets *check to 1.
  const double alamin = test > 0.0 ? TOLX / test : 0.0;
  double alam = 1.0, alam2 = 0.0, f2 = 0.0;
  for (;;) {
    for (int i = 1; i <= n; i++) x[i] = xold[i] + alam * p[i];
    *f = func(x);
    if (alam < alamin) {
      for (int i = 1; i <= n; i++) x[i] = xold[i];
      *check = 1;
      return;
    }
    if (*f <= fold + ALF * alam * slope) return;
    double tmplam;
    if (alam == 1.0) {  // quadratic model of f along the step
      // With fold = 1, slope = -2 and a full-step value of 2, the model's minimum is at 2 / (2 *
      // 3) = 1/3.
      tmplam = -slope / (2.0 * (*f - fold - slope));
    } else {  // cubic through the last two trials
      const double r1 = *f - fold - alam * slope, r2 = f2 - fold - alam2 * slope;
      const double a = (r1 / (alam * alam) - r2 / (alam2 * alam2)) / (alam - alam2);
      const double b = (-alam2 * r1 / (alam * alam) + alam * r2 / (alam2 * alam2)) / (alam - alam2);
      if (a == 0.0) {
        tmplam = -slope / (2.0 * b);
      } else {
        const double disc = b * b - 3.0 * a * slope;
        if (disc < 0.0) tmplam = 0.5 * alam;
        else if (b <= 0.0) tmplam = (-b + std::sqrt(disc)) / (3.0 * a);
        else tmplam = -slope / (b + std::sqrt(disc));
      }
      tmplam = std::min(tmplam, 0.5 * alam);
    }
    alam2 = alam;
    f2 = *f;
    // The step shrinks to no less than a tenth per round, so a poor model cannot make it collapse
    // at once.
    alam = std::max(tmplam, 0.1 * alam);
  }
}

double** dmatrix(long nrl, long nrh, long ncl, long nch) {
  const long nrow = nrh - nrl + 1, ncol = nch - ncl + 1;
  double** rows = static_cast<double**>(std::calloc(static_cast<size_t>(nrow + 1), sizeof(double*)));
  double* block = static_cast<double*>(std::calloc(static_cast<size_t>(nrow * ncol + 1), sizeof(double)));
  if (!rows || !block) {
    std::free(rows);
    std::free(block);
    return nullptr;
  }
  // rows[0] keeps the block; row r is reached at index r - nrl + 1.
  rows[0] = block;
  // For rows 1 to 3 and columns 1 to 2 the block has 7 elements: m[1][1] is block[1] and m[3][2]
  // is block[6]. Both allocations are zeroed, and block[0] stays unused.
  for (long r = 0; r < nrow; r++) rows[r + 1] = block + 1 + r * ncol - ncl;
  return rows + 1 - nrl;
}

void free_dmatrix(double** m, long nrl, long, long, long) {
  if (!m) return;
  // This undoes the offset dmatrix applied, so nrl must be the value the matrix was created with.
  double** rows = m + nrl - 1;
  std::free(rows[0]);
  std::free(rows);
}
