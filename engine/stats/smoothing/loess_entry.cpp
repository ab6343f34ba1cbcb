/*
 * loess_entry.cpp — the loess routines S code calls by name: the fit in its
 * seven surface/statistics modes (loess_raw), direct fits with and without
 * operators (loess_dfit, loess_dfitse), evaluation of a kept surface
 * (loess_ifit) and the operator of an interpolated surface (loess_ise).
 *
 * Each routine sizes and allocates the two work arrays, runs the drivers,
 * copies results out and releases the arrays.  The arrays (and the n × n
 * operators of the exact modes) are owned by guards, so an error that
 * unwinds through a routine releases them too.  A kept surface is five
 * plain vectors (parameters, cut coordinates, cut values, box corners,
 * vertex values); restoring one checks the parameters for consistency
 * before rebuilding the tree from them.
 */
#include <cmath>
#include <cstring>

#include "core/interface/arg_check.h"
#include "core/evaluator/errors.h"
#include "core/memory/heap.h"
#include "core/memory/object.h"
#include "stats/smoothing/loess.h"
#include "stats/smoothing/smoothing.h"

namespace {

/* The work arrays of one entry call; released when the call ends. */
struct Workspace {
  f_int *iv = nullptr;
  double *v = nullptr;
  // Both lengths count elements, not bytes, and must be set before allocate() reads them. tau is
  // the number of coefficients in the local polynomial, which the approximation routines need
  // later.
  f_int liv = 0, lv = 0, tau = 0;
  Workspace() = default;
  Workspace(const Workspace &) = delete;
  Workspace &operator=(const Workspace &) = delete;
  ~Workspace() { release(); }
  // Clearing the pointers makes a second release harmless, so an early call followed by the
  // destructor frees each array once.
  void release() {
    if (v) S_ok_free(v, S_evaluator);
    if (iv) S_ok_free(iv, S_evaluator);
    v = nullptr;
    iv = nullptr;
  }
  // Call this once per Workspace, since it overwrites the pointers without releasing what they
  // held. iv is stored before v is requested, so if the second request unwinds, the destructor
  // still frees the first.
  void allocate() {
    iv = (f_int *)S_ok_calloc((size_t)liv, sizeof(f_int), S_evaluator);
    v = (double *)S_ok_calloc((size_t)lv, sizeof(double), S_evaluator);
  }
};

/* A zero-filled double block owned for the length of a call. */
struct Block {
  double *p = nullptr;
  // A length of zero is raised to one element, so the request is never for an empty block.
  explicit Block(size_t n) { p = (double *)S_ok_calloc(n > 0 ? n : 1, sizeof(double), S_evaluator); }
  Block(const Block &) = delete;
  Block &operator=(const Block &) = delete;
  ~Block() {
    if (p) S_ok_free(p, S_evaluator);
  }
};

/* Sizes and lays out the arrays for a fit, then sets the distance
 * coordinates and the per-coordinate degrees. */
void loess_workspace(Workspace &w, s_int d, s_int n, double span, s_int degree,
                     s_int nonparametric, const s_int *drop_square, s_int sum_drop_sqr,
                     s_int setLf) {
  const f_int nvmax = std::max<f_int>(200, n);
  // The factor just above 1 stops rounding from losing a neighbour. With n = 100 and span = 0.29
  // the plain product is 28.999999999999996, whose floor is 28; scaled, it becomes 29.0000029 and
  // gives 29.
  f_int nf = (f_int)std::floor((double)n * span * 1.0000001);
  // A span above 1 would ask for more neighbours than there are points, so the count is held to
  // 0..n.
  if (nf > n) nf = n;
  if (nf < 0) nf = 0;
  // Counts the terms of the full polynomial. With d = 2 a quadratic has 4 * 3 / 2 = 6 (constant,
  // two slopes, two squares, one product) and a linear fit has 3. Each dropped square then takes
  // one off, so one drop leaves tau = 5.
  const f_int tau0 = degree > 1 ? (f_int)((d + 2) * (d + 1) / 2) : d + 1;
  w.tau = tau0 - sum_drop_sqr;
  const f_int vc = (f_int)std::pow(2.0, (double)d);
  // The sizes use the full tau0, not the reduced tau. For d = 2, n = 300, span = 0.5 and degree 2,
  // nvmax is 300 and nf is 150, so lv = 50 + 2700 + 300 + 1200 = 4250 and liv = 50 + 2400 + 600 =
  // 3050.
  w.lv = 50 + (3 * d + 3) * nvmax + n + (tau0 + 2) * nf;
  w.liv = 50 + (vc + 4) * nvmax + 2 * n;
  if (setLf) {
    // Room for the vertex influences: for each vertex and each of its nf neighbours, d + 1 doubles
    // (value and slopes) and one integer naming the neighbour. In the example above that adds
    // 135000 doubles and 45000 integers.
    w.lv += (d + 1) * nf * nvmax;
    w.liv += nf * nvmax;
  }
  w.allocate();
  const f_int version = 106, lf = setLf != 0;
  lowesd_(&version, w.iv, &w.liv, &w.lv, w.v, &d, &n, &span, &degree, &nvmax, &lf);
  // These entries are written after lowesd_ has laid out iv, so the values given here are the ones
  // in place when a driver runs.
  w.iv[32] = nonparametric;
  // The bound of 9 keeps the copy within the entries iv[40] to iv[48], whatever d is.
  for (s_int i = 0; i < d && i < 9; ++i) w.iv[40 + i] = drop_square[i];
}

/* Copies the surface out as parameters, cuts, box corners and vertex values. */
void loess_prune(const Workspace &w, s_int *parameter, s_int *a, double *xi, double *vert,
                 double *vval) {
  const f_int *iv = w.iv;
  const double *v = w.v;
  const f_int d = iv[1], vc = iv[3], nc = iv[4], nv = iv[5], nvmax = iv[13];
  // The starts kept in iv count from 1, as Fortran subscripts do; subtracting one turns them into
  // C offsets.
  const f_int a1 = iv[6] - 1, v1 = iv[10] - 1, xi1 = iv[11] - 1, vv1 = iv[12] - 1;
  parameter[0] = d;
  parameter[1] = iv[2];
  parameter[2] = vc;
  parameter[3] = nc;
  parameter[4] = nv;
  // These two are the lengths that loess_grow uses to allocate iv and v when the surface is
  // restored, so their order must match its reading of parameter[5] and parameter[6].
  parameter[5] = iv[21] - 1;
  parameter[6] = iv[14] - 1;
  // Two opposite corners are enough to fix the bounding box: vertex 1 and vertex vc. Vertex
  // coordinates are stored by column, nvmax apart, so with d = 2 vert receives both coordinates of
  // vertex 1, then both of vertex 4.
  for (f_int j = 0; j < d; ++j) {
    vert[j] = v[v1 + j * nvmax];
    vert[d + j] = v[v1 + vc - 1 + j * nvmax];
  }
  for (f_int i = 0; i < nc; ++i) {
    a[i] = iv[a1 + i];
    xi[i] = v[xi1 + i];
  }
  // Each vertex carries d + 1 consecutive numbers, the fitted value and then its slopes. Only the
  // nv vertices in use are copied, not the nvmax allowed for.
  for (f_int i = 0; i < (d + 1) * nv; ++i) vval[i] = v[vv1 + i];
}

/* Restores a kept surface for evaluation; a parameter vector that does not
 * describe a consistent surface is refused. */
void loess_grow(Workspace &w, const s_int *parameter, const s_int *a, const double *xi,
                const double *vert, const double *vval) {
  const s_arg_check check("loess_ifit");
  // The length is checked before any element is read, because every later size comes from this
  // vector.
  check(parameter, 7, "parameter");
  const f_int d = parameter[0], n = parameter[1], vc = parameter[2], nc = parameter[3],
              nv = parameter[4], liv = parameter[5], lv = parameter[6];
  // The order matters: d is bounded before it is used as a shift count. nc must be odd because a
  // tree starts with one cell and each cut adds two. The last two tests ask for the room the
  // layout below takes: with d = 2, vc = 4, nc = 3 and nv = 6, liv must reach 70 and lv must reach
  // 82.
  const bool ok = d >= 1 && d <= 8 && n >= 1 && vc == ((f_int)1 << d) && nc >= 1 &&
                  nc % 2 == 1 && nv >= vc && nv <= 1000000000 && nc <= 1000000000 &&
                  liv >= 49 + (vc + 3) * nc && lv >= 49 + (2 * d + 1) * nv + nc;
  if (!ok) vsmooth::fail("loess surface is damaged: its parameters are inconsistent");
  // These lengths are computed from the parameters, so they can be checked only once the
  // parameters have been accepted.
  check(a, nc, "a");
  check(xi, nc, "xi");
  check(vert, 2.0 * d, "vert");
  check(vval, (d + 1.0) * nv, "vval");
  // A cut coordinate selects one of the d variables, counted from 1, or is 0. Anything else is
  // refused before the tree is rebuilt from it.
  for (f_int i = 0; i < nc; ++i)
    if (a[i] < 0 || a[i] > d) vsmooth::fail("loess surface is damaged: cut coordinate %ld", (long)a[i]);
  w.liv = liv;
  w.lv = lv;
  w.allocate();
  f_int *iv = w.iv;
  double *v = w.v;
  iv[1] = d;
  iv[2] = n;
  iv[3] = vc;
  // The restored surface will not grow, so its capacities equal its counts. Vertex columns are
  // therefore nv apart here, not nvmax as in the arrays loess_prune read.
  iv[13] = nv;
  iv[5] = nv;
  iv[16] = nc;
  iv[4] = nc;
  // The pieces are packed one after another, with starts counted from 1. With nc = 3 and vc = 4
  // the integer pieces start at 50, 53, 65 and 68 and end at 70; with d = 2 and nv = 6 the double
  // pieces start at 50, 62 and 80 and end at 82.
  iv[6] = 50;
  iv[7] = 50 + nc;
  iv[8] = iv[7] + vc * nc;
  iv[9] = iv[8] + nc;
  iv[10] = 50;
  iv[12] = 50 + nv * d;
  iv[11] = iv[12] + (d + 1) * nv;
  iv[27] = 173;
  double *vv = v + iv[10] - 1;
  // Only the two kept corners are placed. ehg169_ works out the other vertices from them and the
  // cuts, so both corners and all cuts must be in place before that call.
  for (f_int j = 0; j < d; ++j) {
    vv[j * nv] = vert[j];
    vv[vc - 1 + j * nv] = vert[d + j];
  }
  for (f_int i = 0; i < nc; ++i) {
    iv[iv[6] - 1 + i] = a[i];
    v[iv[11] - 1 + i] = xi[i];
  }
  for (f_int i = 0; i < (d + 1) * nv; ++i) v[iv[12] - 1 + i] = vval[i];
  ehg169_(&d, &vc, &nc, &nc, &nv, &nv, vv, iv + iv[6] - 1, v + iv[11] - 1, iv + iv[7] - 1,
          iv + iv[8] - 1, iv + iv[9] - 1);
}

// Turns an operator's diagonal into its trace; an empty vector gives 0.
double sum(const double *x, s_int n) {
  double t = 0;
  for (s_int i = 0; i < n; ++i) t += x[i];
  return t;
}

}  // namespace

namespace {

// The number of variables fitted nonparametrically, and of those whose
// squares are dropped, lie in 0..d, and each variable's degree is 0 to 2.
void check_terms(const char *routine, double d, long nonparametric, const s_int *drop_square,
                 long sum_drop_sqr) {
  if (nonparametric < 0 || nonparametric > d)
    S_error("%s: %ld variables are nonparametric, not 0 to %.0f", routine, nonparametric, d);
  if (sum_drop_sqr < 0 || sum_drop_sqr > d)
    S_error("%s: %ld squares are dropped, not 0 to %.0f", routine, sum_drop_sqr, d);
  // The degree decides which columns a variable contributes to the local fit: 0 gives none, 1
  // gives the linear and product terms, 2 adds the square. Variables are numbered from 1 in the
  // message.
  for (long j = 0; j < (long)d; ++j)
    if (drop_square[j] < 0 || drop_square[j] > 2)
      S_error("%s: the degree of variable %ld is %ld, not 0 to 2", routine, j + 1, (long)drop_square[j]);
}

}  // namespace

// The mode string decides which outputs are written. The fitted values always are; the five
// vectors of the kept surface are filled only by the interpolate modes, and the two deltas are
// left alone by the two "none" modes. The diagonal is filled by every mode except those two and
// "interpolate/2.approx".
void loess_raw(double *y, double *x, double *weights, double *robust, s_int *d_, s_int *n_,
               double *span, s_int *degree, s_int *nonparametric, s_int *drop_square,
               s_int *sum_drop_sqr, double *cell, char **surf_stat, double *surface,
               s_int *parameter, s_int *a, double *xi, double *vert, double *vval,
               double *diagonal, double *trL, double *one_delta, double *two_delta,
               s_int *setLf) {
  {
    const s_arg_check check("loess_raw");
    const double d = check.size(d_, "d"), n = check.size(n_, "n");
    // The same bound loess_workspace uses. The number of cells and vertices is unknown until the
    // tree is built, so the caller's a, xi and vval must be sized for the limit. Sizes are held as
    // doubles, so products such as n * d do not overflow an integer.
    const double nvmax = n > 200 ? n : 200;
    check(y, n, "y");
    check(x, n * d, "x");
    check(weights, n, "weights");
    check(robust, n, "robust");
    check(span, 1, "span");
    check(degree, 1, "degree");
    check(nonparametric, 1, "nonparametric");
    check(drop_square, d, "drop.square");
    check(sum_drop_sqr, 1, "sum.drop.sqr");
    check(cell, 1, "cell");
    check(surf_stat, 1, "surf.stat");
    check(surface, n, "fitted");
    check(parameter, 7, "parameter");
    check(a, nvmax, "a");
    check(xi, nvmax, "xi");
    check(vert, 2 * d, "vert");
    check(vval, (d + 1) * nvmax, "vval");
    check(diagonal, n, "diagonal");
    check(trL, 1, "trace");
    check(one_delta, 1, "one.delta");
    check(two_delta, 1, "two.delta");
    check(setLf, 1, "setLf");
    check_terms("loess_raw", d, *nonparametric, drop_square, *sum_drop_sqr);
  }
  const s_int d = *d_, n = *n_;
  const char *mode = *surf_stat;
  *trL = 0;
  static const char *const modes[] = {"interpolate/none",     "direct/none",
                                      "interpolate/1.approx", "interpolate/2.approx",
                                      "direct/approximate",   "interpolate/exact",
                                      "direct/exact"};
  // The position in modes is the case number of the switch below, so the two must be kept in the
  // same order. An unknown name stops here, before anything is allocated.
  int which = -1;
  for (int i = 0; i < 7; ++i)
    if (std::strcmp(mode, modes[i]) == 0) which = i;
  if (which < 0) vsmooth::fail("loess_raw: unknown surface/statistics mode \"%s\"", mode);
  Workspace w;
  loess_workspace(w, d, n, *span, *degree, *nonparametric, drop_square, *sum_drop_sqr, *setLf);
  w.v[1] = *cell;
  const f_int zero = 0, one = 1, two = 2;
  double dummy = 0;
  const f_int nn = n;
  // Modes 0, 1 and 3 fit with the robust weights; the others, which need the operator itself, fit
  // with weights. The flag passed to lowesf_ asks for no operator (0), its diagonal (1) or all its
  // rows (2), and dummy stands in where nothing is returned.
  switch (which) {
    case 0:  // interpolate/none
      lowesb_(x, y, robust, &dummy, &zero, w.iv, &w.liv, &w.lv, w.v);
      lowese_(w.iv, &w.liv, &w.lv, w.v, &nn, x, surface);
      loess_prune(w, parameter, a, xi, vert, vval);
      break;
    case 1:  // direct/none
      lowesf_(x, y, robust, w.iv, &w.liv, &w.lv, w.v, &nn, x, &dummy, &zero, surface);
      break;
    case 2:  // interpolate/1.approx
      // The flag of one makes the build also accumulate the operator's diagonal, whose sum is the
      // trace that lowesa_ needs to approximate the two deltas.
      lowesb_(x, y, weights, diagonal, &one, w.iv, &w.liv, &w.lv, w.v);
      lowese_(w.iv, &w.liv, &w.lv, w.v, &nn, x, surface);
      *trL = sum(diagonal, n);
      lowesa_(trL, &nn, &d, &w.tau, &w.iv[29], one_delta, two_delta);
      loess_prune(w, parameter, a, xi, vert, vval);
      break;
    case 3:  // interpolate/2.approx
      lowesb_(x, y, robust, &dummy, &zero, w.iv, &w.liv, &w.lv, w.v);
      lowese_(w.iv, &w.liv, &w.lv, w.v, &nn, x, surface);
      // The trace is itself approximated here, from tau, d and the span, which spares the work of
      // computing a diagonal. It must precede lowesa_, which takes the trace as input.
      ehg196_(&w.tau, &d, span, trL);
      lowesa_(trL, &nn, &d, &w.tau, &w.iv[29], one_delta, two_delta);
      loess_prune(w, parameter, a, xi, vert, vval);
      break;
    case 4:  // direct/approximate
      lowesf_(x, y, weights, w.iv, &w.liv, &w.lv, w.v, &nn, x, diagonal, &one, surface);
      *trL = sum(diagonal, n);
      lowesa_(trL, &nn, &d, &w.tau, &w.iv[29], one_delta, two_delta);
      break;
    case 5: {  // interpolate/exact
      lowesb_(x, y, weights, diagonal, &one, w.iv, &w.liv, &w.lv, w.v);
      // Memory grows with the square of n: for n = 1000 each block holds a million doubles, about
      // 8 MB. The cast comes first so that the product is formed in size_t. L is the operator and
      // LL is work space for lowesc_.
      Block L((size_t)n * n), LL((size_t)n * n);
      lowesl_(w.iv, &w.liv, &w.lv, w.v, &nn, x, L.p);
      lowesc_(&nn, L.p, LL.p, trL, one_delta, two_delta);
      lowese_(w.iv, &w.liv, &w.lv, w.v, &nn, x, surface);
      loess_prune(w, parameter, a, xi, vert, vval);
      break;
    }
    case 6: {  // direct/exact
      Block L((size_t)n * n), LL((size_t)n * n);
      lowesf_(x, y, weights, w.iv, &w.liv, &w.lv, w.v, &nn, x, L.p, &two, surface);
      lowesc_(&nn, L.p, LL.p, trL, one_delta, two_delta);
      // L is stored by column, so its diagonal elements lie n + 1 apart: offsets 0, 4 and 8 when n
      // = 3.
      for (s_int i = 0; i < n; ++i) diagonal[i] = L.p[i + i * n];
      break;
    }
  }
}

void loess_dfit(double *y, double *x, double *x_evaluate, double *weights, double *span,
                s_int *degree, s_int *nonparametric, s_int *drop_square, s_int *sum_drop_sqr,
                s_int *d, s_int *n, s_int *m, double *fit) {
  {
    const s_arg_check check("loess_dfit");
    const double dd = check.size(d, "d"), nn = check.size(n, "n"), mm = check.size(m, "m");
    check(y, nn, "y");
    check(x, nn * dd, "x");
    check(x_evaluate, mm * dd, "x.evaluate");
    check(weights, nn, "weights");
    check(span, 1, "span");
    check(degree, 1, "degree");
    check(nonparametric, 1, "nonparametric");
    check(drop_square, dd, "drop.square");
    check(sum_drop_sqr, 1, "sum.drop.sqr");
    check(fit, mm, "fit");
    check_terms("loess_dfit", dd, *nonparametric, drop_square, *sum_drop_sqr);
  }
  Workspace w;
  // No tree is built for a direct fit, so no room is asked for vertex influences.
  loess_workspace(w, *d, *n, *span, *degree, *nonparametric, drop_square, *sum_drop_sqr, 0);
  const f_int zero = 0;
  double dummy = 0;
  lowesf_(x, y, weights, w.iv, &w.liv, &w.lv, w.v, m, x_evaluate, &dummy, &zero, fit);
}

void loess_dfitse(double *y, double *x, double *x_evaluate, double *weights, double *robust,
                  s_int *family, double *span, s_int *degree, s_int *nonparametric,
                  s_int *drop_square, s_int *sum_drop_sqr, s_int *d, s_int *n, s_int *m,
                  double *fit, double *L) {
  {
    const s_arg_check check("loess_dfitse");
    const double dd = check.size(d, "d"), nn = check.size(n, "n"), mm = check.size(m, "m");
    check(y, nn, "y");
    check(x, nn * dd, "x");
    check(x_evaluate, mm * dd, "x.evaluate");
    check(weights, nn, "weights");
    check(robust, nn, "robust");
    check(family, 1, "family");
    check(span, 1, "span");
    check(degree, 1, "degree");
    check(nonparametric, 1, "nonparametric");
    check(drop_square, dd, "drop.square");
    check(sum_drop_sqr, 1, "sum.drop.sqr");
    check(fit, mm, "fit");
    check(L, mm * nn, "L");
    check_terms("loess_dfitse", dd, *nonparametric, drop_square, *sum_drop_sqr);
  }
  Workspace w;
  loess_workspace(w, *d, *n, *span, *degree, *nonparametric, drop_square, *sum_drop_sqr, 0);
  const f_int zero = 0, two = 2;
  double dummy = 0;
  // For family 1 one fit gives both the operator and the values. For family 0 the operator still
  // comes from the prior weights, but the values must reflect the robust ones, so a second fit
  // overwrites fit and leaves L as it was. The order of the two calls therefore matters.
  if (*family == 1) {
    lowesf_(x, y, weights, w.iv, &w.liv, &w.lv, w.v, m, x_evaluate, L, &two, fit);
  } else if (*family == 0) {
    lowesf_(x, y, weights, w.iv, &w.liv, &w.lv, w.v, m, x_evaluate, L, &two, fit);
    lowesf_(x, y, robust, w.iv, &w.liv, &w.lv, w.v, m, x_evaluate, &dummy, &zero, fit);
  }
}

void loess_ifit(s_int *parameter, s_int *a, double *xi, double *vert, double *vval, s_int *m,
                double *x_evaluate, double *fit) {
  {
    const s_arg_check check("loess_ifit");
    // parameter is checked first because its first element gives the number of columns of
    // x_evaluate. A negative dimension counts as 0 here and is refused later by loess_grow.
    check(parameter, 7, "parameter");
    const double mm = check.size(m, "m");
    check(x_evaluate, mm * (parameter[0] > 0 ? parameter[0] : 0), "x.evaluate");
    check(fit, mm, "fit");
  }
  Workspace w;
  loess_grow(w, parameter, a, xi, vert, vval);
  lowese_(w.iv, &w.liv, &w.lv, w.v, m, x_evaluate, fit);
}

void loess_ise(double *y, double *x, double *x_evaluate, double *weights, double *span,
               s_int *degree, s_int *nonparametric, s_int *drop_square, s_int *sum_drop_sqr,
               double *cell, s_int *d, s_int *n, s_int *m, double * /*fit*/, double *L) {
  {
    const s_arg_check check("loess_ise");
    const double dd = check.size(d, "d"), nn = check.size(n, "n"), mm = check.size(m, "m");
    check(y, nn, "y");
    check(x, nn * dd, "x");
    check(x_evaluate, mm * dd, "x.evaluate");
    check(weights, nn, "weights");
    check(span, 1, "span");
    check(degree, 1, "degree");
    check(nonparametric, 1, "nonparametric");
    check(drop_square, dd, "drop.square");
    check(sum_drop_sqr, 1, "sum.drop.sqr");
    check(cell, 1, "cell");
    check(L, mm * nn, "L");
    check_terms("loess_ise", dd, *nonparametric, drop_square, *sum_drop_sqr);
  }
  Workspace w;
  // The final 1 reserves the vertex influences, from which lowesl_ forms the operator at the new
  // points. L receives one row for each of the m points and one column for each of the n
  // observations; the fit argument is not touched.
  loess_workspace(w, *d, *n, *span, *degree, *nonparametric, drop_square, *sum_drop_sqr, 1);
  w.v[1] = *cell;
  const f_int zero = 0;
  double dummy = 0;
  lowesb_(x, y, weights, &dummy, &zero, w.iv, &w.liv, &w.lv, w.v);
  lowesl_(w.iv, &w.liv, &w.lv, w.v, m, x_evaluate, L);
}
