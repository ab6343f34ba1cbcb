/*
 * glmx_resid.cpp — the nonparametric estimate of a survival distribution
 * from censored observations (`resid`, called through .C).
 *
 * The unknowns are the cumulative hazards x_1 <= ... <= x_n at the n
 * distinct time points (x_0 = 0).  The log-likelihood is maximised by the
 * iterative convex minorant algorithm: each step takes the slopes of the
 * greatest convex minorant of the cumulative sum diagram built from the
 * gradient and the Hessian diagonal, then a line search with a two-sided
 * acceptance test.  Arrays are indexed from their low bound as the
 * allocation routines of this file give them.
 */
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "glmx/core/glmx.h"
#include "core/interface/arg_check.h"

// Estimates cumulative hazards by repeated convex minorant steps, after a group of allocation
// helpers for arrays with arbitrary low bounds. resid checks the time marks, builds a starting
// curve x and hands micmp the likelihood, gradient and Hessian diagonal for the chosen coding. In
// each pass micmp lets cmProf_iterate propose y, shortens the step if the likelihood gains too
// little, and copies y back to x. The observations must be ordered by time point, since the
// likelihood functions find the point index i by counting marks.
double *vectorR(long lo, long hi) {
  double *p = static_cast<double *>(std::malloc(static_cast<size_t>(hi - lo + 2) * sizeof(double)));
  if (p == nullptr) {
    std::puts("\n allocation failure in vector()");
    return nullptr;
  }
  return p + 1 - lo;
}

// Undoes the shift made by vectorR, so lo must be the low bound used at allocation.
void free_vector(double *p, long lo) {
  if (p != nullptr) std::free(p + lo - 1);
}

// All rows share one block with a spare leading element. For rows 1..2 and columns 1..3 it holds 7
// doubles, with m[1][1] at block[1] and m[2][1] at block[4].
double **matrix(long rlo, long rhi, long clo, long chi) {
  long nr = rhi - rlo + 1, nc = chi - clo + 1;
  double **m = static_cast<double **>(std::malloc(static_cast<size_t>(nr + 1) * sizeof(double *)));
  double *block =
      m == nullptr ? nullptr
                   : static_cast<double *>(std::malloc(static_cast<size_t>(nr * nc + 1) * sizeof(double)));
  if (m == nullptr || block == nullptr) {
    std::printf("%s", "allocation failure\n");
    std::free(m);
    return nullptr;
  }
  m = m + 1 - rlo;
  m[rlo] = block + 1 - clo;
  for (long i = rlo + 1; i <= rhi; i++) m[i] = m[i - 1] + nc;
  return m;
}

// Lays row pointers over the caller's array without copying: a[0] becomes m[rlo][clo]. Only the
// pointer table is allocated here, so a must outlive it.
double **convert_matrix(double *a, long rlo, long rhi, long clo, long chi) {
  long nr = rhi - rlo + 1, nc = chi - clo + 1;
  double **m = static_cast<double **>(std::malloc(static_cast<size_t>(nr + 1) * sizeof(double *)));
  if (m == nullptr) {
    std::printf("%s", "allocation failure\n");
    return nullptr;
  }
  m = m + 1 - rlo;
  m[rlo] = a - clo;
  for (long i = rlo + 1; i <= rhi; i++) m[i] = m[i - 1] + nc;
  return m;
}

namespace {
using LikFn = double (*)(const double *x, long nobs, const long *status, char **tie, long n);
using VecFn = void (*)(const double *x, long nobs, const long *status, char **tie, long n,
                       double *out);

// A mark starting with F opens the next time point; a null or other mark keeps the observation at
// the current one.
inline bool newPoint(char **tie, long j) { return tie[j] != nullptr && tie[j][0] == 'F'; }

// ----------------------------------------------------------- coding 1
int valid_iterProf(const double *x, long nobs, const long *status, char **tie) {
  if (x[1] == 0) return 0;
  long i = 0;
  for (long j = 0; j < nobs; j++) {
    if (newPoint(tie, j)) i++;
    if (x[i - 1] > x[i]) return 0;
    if (x[i - 1] == x[i] && status[j] == 1) return 0;
  }
  return 1;
}
double elnI1(const double *x, long nobs, const long *status, char **tie, long) {
  // The lowest finite value, rather than an error, makes the line search back away from an
  // inadmissible curve.
  if (!valid_iterProf(x, nobs, status, tie)) return -DBL_MAX;
  double s = 0;
  long i = 0;
  for (long j = 0; j < nobs; j++) {
    if (newPoint(tie, j)) i++;
    double Si = std::exp(-x[i]), Sp = std::exp(-x[i - 1]);
    // Status 1 is an event between points i - 1 and i, 2 is survival past i, and 3 is an event by
    // i. With hazards 0.5 and 1, status 1 adds log(0.6065 - 0.3679), about -1.433.
    if (status[j] == 1) s += std::log(Sp - Si);
    else if (status[j] == 2) s += -x[i];
    else if (status[j] == 3) s += std::log(1 - Si);
  }
  return s;
}
void elnI1_p(const double *x, long nobs, const long *status, char **tie, long, double *g) {
  long i = 0;
  for (long j = 0; j < nobs; j++) {
    // Clearing on entry is enough, because later terms touch only this point or the one before it,
    // which is already cleared.
    if (newPoint(tie, j)) g[++i] = 0;
    double Si = std::exp(-x[i]), Sp = std::exp(-x[i - 1]);
    if (status[j] == 1) {
      g[i] += Si / (Sp - Si);
      // x[0] is fixed at 0 and has no derivative, so the first point skips this term.
      if (i > 1) g[i - 1] -= Sp / (Sp - Si);
    } else if (status[j] == 2) {
      g[i] -= 1;
    } else if (status[j] == 3) {
      g[i] += Si / (1 - Si);
    }
  }
}
// Gives only the diagonal of the Hessian. Status 2 is linear in x and adds nothing, so a point
// with only such observations keeps a zero entry.
void elnI1_pp(const double *x, long nobs, const long *status, char **tie, long, double *h) {
  long i = 0;
  for (long j = 0; j < nobs; j++) {
    if (newPoint(tie, j)) h[++i] = 0;
    double Si = std::exp(-x[i]), Sp = std::exp(-x[i - 1]);
    if (status[j] == 1) {
      double D = Sp - Si, t = std::exp(-x[i] - x[i - 1]) / (D * D);
      h[i] -= t;
      if (i > 1) h[i - 1] -= t;
    } else if (status[j] == 3) {
      h[i] -= Si / ((1 - Si) * (1 - Si));
    }
  }
}

// ----------------------------------------------------------- coding 2
// An interval code k reaches from point k to the observation's point i;
// only 1 <= k < i describes an interval (the others contribute nothing
// and never index x).
inline bool intervalCode(long k, long i) { return k >= 1 && k < i; }

int valid_profI2(const double *x, long nobs, const long *code, char **tie, long n) {
  long i = 0;
  for (long j = 0; j < nobs; j++) {
    if (newPoint(tie, j)) i++;
    long k = code[j];
    if (k == 0 && x[i] <= 0) return 0;
    if (k > i && k <= n && x[i] >= x[k]) return 0;
  }
  return 1;
}
double elnI2(const double *x, long nobs, const long *code, char **tie, long n) {
  if (!valid_profI2(x, nobs, code, tie, n)) return -DBL_MAX;
  double s = 0;
  long i = 0;
  for (long j = 0; j < nobs; j++) {
    if (newPoint(tie, j)) i++;
    long k = code[j];
    double Si = std::exp(-x[i]);
    // Code 0 is an event by point i, nobs + 1 is survival past i, and an interval code k is an
    // event between points k and i.
    if (k == 0) s += std::log(1 - Si);
    else if (k == nobs + 1) s += -x[i];
    else if (intervalCode(k, i)) s += std::log(std::exp(-x[k]) - Si);
  }
  return s;
}
void elnI2_p(const double *x, long nobs, const long *code, char **tie, long, double *g) {
  long i = 0;
  for (long j = 0; j < nobs; j++) {
    if (newPoint(tie, j)) g[++i] = 0;
    long k = code[j];
    double Si = std::exp(-x[i]);
    if (k == 0) g[i] += Si / (1 - Si);
    else if (k == nobs + 1) g[i] -= 1;
    else if (intervalCode(k, i)) {
      // Both ends of the interval carry the derivative, so that the
      // iteration reaches the maximum of the likelihood.
      double Sk = std::exp(-x[k]);
      g[i] += Si / (Sk - Si);
      // k lies below i, so g[k] was cleared when its own point opened.
      g[k] -= Sk / (Sk - Si);
    }
  }
}
void elnI2_pp(const double *x, long nobs, const long *code, char **tie, long, double *h) {
  long i = 0;
  for (long j = 0; j < nobs; j++) {
    if (newPoint(tie, j)) h[++i] = 0;
    long k = code[j];
    double Si = std::exp(-x[i]);
    if (k == 0) {
      h[i] -= Si / ((1 - Si) * (1 - Si));
    } else if (intervalCode(k, i)) {
      double D = std::exp(-x[k]) - Si;
      double t = std::exp(-(x[i] + x[k])) / (D * D);
      h[i] -= t;
      h[k] -= t;
    }
  }
}

// The slope of the log-likelihood along the move from x to y, which is the gain the line search
// expects to first order. Index 0 is fixed and left out.
double innprod(const double *g, const double *y, const double *x, long n) {
  double s = 0;
  for (long k = 1; k <= n; k++) s += (y[k] - x[k]) * g[k];
  return s;
}

// One convex-minorant step from x into y[1..n]; false on allocation failure.
bool cmProf_iterate(const double *x, double *y, const double *g, const double *h, long n) {
  std::vector<double> W, G;
  try {
    W.resize(static_cast<size_t>(n + 1));
    G.resize(static_cast<size_t>(n + 1));
  } catch (std::bad_alloc &) {
    std::puts("Allocation failure for CUM Diagram.");
    return false;
  }
  W[0] = G[0] = 0;
  for (long k = 1; k <= n; k++) {
    // The weights are the negated Hessian entries, so the slope of a single segment is x[k] - g[k]
    // / h[k], the Newton step for that point alone.
    W[k] = W[k - 1] - h[k];
    G[k] = G[k - 1] - h[k] * x[k] + g[k];
  }
  long a = 0;
  while (a < n) {
    double best = DBL_MAX;
    long e = -1;
    for (long j = a + 1; j <= n; j++) {
      double s = (G[j] - G[a]) / (W[j] - W[a]);
      // Taking the lowest slope from a, and the farthest point on ties, pools points that would
      // break the order. With x = (1, 2), g = (2, -1) and both h at -1, the single targets 3 and 1
      // become 2 and 2.
      if (s <= best) {
        best = s;
        e = j;
      }
    }
    if (e < 0) {
      // No slope is defined from this point: keep the next value and move on.
      y[a + 1] = x[a + 1];
      a++;
      continue;
    }
    // A hazard cannot be negative, so such slopes become 0.
    double v = best <= 0 ? 0 : (best >= DBL_MAX ? DBL_MAX : best);
    for (long k = a + 1; k <= e; k++) y[k] = v;
    a = e;
  }
  return true;
}

// The iteration; returns false when an allocation failed.
bool micmp(double *x, double *y, double *result, const long *status, char **tie, long nobs,
           long n, LikFn f, VecFn gf, VecFn hf) {
  std::vector<double> gv(static_cast<size_t>(n + 1)), hv(static_cast<size_t>(n + 1)),
      zv(static_cast<size_t>(n + 1));
  double *g = gv.data(), *h = hv.data(), *z = zv.data();
  for (long pass = 0; pass < 100000; pass++) {
    double fx = f(x, nobs, status, tie, n);
    gf(x, nobs, status, tie, n, g);
    hf(x, nobs, status, tie, n, h);
    if (!cmProf_iterate(x, y, g, h, n)) return false;
    double fy = f(y, nobs, status, tie, n);
    double d = innprod(g, y, x, n);
    double c1 = fy - (0.17 * d + fx);
    // A full step is kept if it gains at least 0.17 of the predicted rise; the search below runs
    // only when it does not.
    if (c1 < 0) {
      double alpha = 1, step = 0.5;
      for (long k = 0; k <= n; k++) z[k] = y[k];
      double c2 = fy - (0.83 * d + fx);
      do {
        // A gain above 0.83 of the prediction lengthens the step and one below 0.17 shortens it.
        // alpha goes from 1 to 0.5, then to 0.809 or 0.191, as each change is 0.618 of the last.
        if (c2 > 0) alpha += step;
        if (c1 < 0) alpha -= step;
        for (long k = 0; k <= n; k++) z[k] = x[k] + alpha * (y[k] - x[k]);
        fy = f(z, nobs, status, tie, n);
        // Bounds the search when no alpha passes both tests; the last z tried is then used.
        if (step < 1e-8) break;
        step *= 0.618;
        d = innprod(g, z, x, n);
        c2 = fy - (0.83 * d + fx);
        c1 = fy - (0.17 * d + fx);
      } while (c2 > 0 || c1 < 0);
      for (long k = 0; k <= n; k++) y[k] = z[k];
    }
    if (std::fabs(fy - fx) <= 1e-8) {
      *result = f(y, nobs, status, tie, n);
      return true;
    }
    for (long k = 0; k <= n; k++) x[k] = y[k];
  }
  return true;
}

}  // namespace

// y has n + 1 elements and receives the estimate in y[1..n]. y[0] is read but never initialised
// here, so it has to come in as 0, the hazard before the first point. A coding other than 1 or 2
// returns with y untouched.
void resid(long *status, char **tie, long *nobs, long *n, long *coding, double *y) {
  const s_arg_check check("resid");
  const long m0 = check.size(nobs, "nobs"), n0 = check.size(n, "n");
  check(coding, 1, "coding");
  check(status, m0, "status");
  check(tie, m0, "tie");
  check(y, n0 + 1.0, "y");
  if (*coding != 1 && *coding != 2) return;
  long N = *n, m = *nobs;
  if (N < 1 || m < 1) glmxRaise("resid needs at least one observation and one time point");
  long points = 0;
  for (long j = 0; j < m; j++)
    if (newPoint(tie, j)) points++;
  // These two conditions keep the counted index within 1..N in the likelihood functions, which do
  // not check it themselves.
  if (!newPoint(tie, 0) || points != N)
    glmxRaise("the time marks must start a new point at the first observation and number n");
  double *x = vectorR(0, N);
  if (x == nullptr) glmxRaise("allocation failure in resid");
  // Starts with survival falling in equal steps: for N = 3 it is 0.75, 0.5, 0.25. Dividing by N +
  // 1 keeps the last logarithm finite.
  for (long i = 0; i <= N; i++) x[i] = -std::log(1 - static_cast<double>(i) / (N + 1));
  double result = 0;
  bool ok = false;
  try {
    if (*coding == 1)
      ok = micmp(x, y, &result, status, tie, m, N, elnI1, elnI1_p, elnI1_pp);
    else
      ok = micmp(x, y, &result, status, tie, m, N, elnI2, elnI2_p, elnI2_pp);
  } catch (std::bad_alloc &) {
    ok = false;
  }
  // Freed before the failure is raised, so x is released on both outcomes.
  free_vector(x, 0);
  if (!ok) glmxRaise("allocation failure in resid");
}
