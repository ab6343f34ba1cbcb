/*
 * lmsreg.cpp — least median of squares regression, generalised to the h-th
 * order statistic of the absolute residuals, for several responses sharing
 * one design.  Elemental subsets of np observations are solved exactly:
 * all of them in lexicographic order, or two fixed ones followed by draws
 * from a private generator restarted from seed 0 on every call, so results
 * never depend on the engine's random state.
 */
#include <cmath>

#include "core/evaluator/errors.h"
#include "core/interface/arg_check.h"
#include "stats/linalg/dqrls.h"
#include "stats/linalg/linpack_qr.h"
#include "stats/robust/genaux.h"
#include "stats/robust/resample.h"

// Fits least median of squares by solving small subsets exactly and keeping, for each response,
// the coefficients with the smallest h-th absolute residual. The driver sublms_ picks a subset,
// solves it by QR, optionally shifts the intercept with rangs_ and lmsloc_, and takes the
// objective from pull_. Random subsets come from ranpn_, which shares its seed and attempt counter
// with the driver. Objectives sit in the row below the coefficients until the end, when they are
// rescaled and turned into a measure of fit against the spread of the response alone.
void ranpn_(f_int *n, f_int *np, f_int *ind, f_int *, f_int *seed, f_int *counter, f_int *limit) {
  ++*counter;
  // The attempt is counted before the test, and one past the limit returns without drawing, so ind
  // keeps its previous content.
  if (*counter > *limit) return;
  for (f_int i = 0; i < *np; ++i) {
    f_int j;
    bool again;
    do {
      *seed = (5761 * *seed + 999) % 65536;
      // The seed lies in 0 to 65535, so the index lies in 1 to n. Starting from seed 0 with n =
      // 20, the first seed is 999 and gives 1; the next is 54606 and gives 17.
      j = static_cast<f_int>((static_cast<double>(*seed) / 65536.0) * static_cast<double>(*n)) + 1;
      again = false;
      // Repeats are redrawn, which needs np at most n to end. The multiplier less one is divisible
      // by 4 and the increment is odd, so the generator runs through all 65536 seeds before
      // repeating.
      for (f_int q = 0; q < i; ++q)
        if (ind[q] == j) again = true;
    } while (again);
    ind[i] = j;
  }
}

// Ascending quicksort: middle pivot, Hoare partition, smaller part first.
void rangs_(double *a, f_int *n) {
  double *v = a - 1;
  // Because the larger part is stacked and the smaller one sorted next, the current range at least
  // halves with each push, so 64 slots are ample.
  f_int stack_l[64], stack_r[64], top = 0;
  f_int l = 1, r = *n;
  for (;;) {
    while (l < r) {
      // The pivot is copied by value since the exchanges may move it. It also stops both scans
      // inside the range, which is why they carry no bounds test.
      const double x = v[(l + r) / 2];
      f_int i = l, j = r;
      do {
        while (v[i] < x) ++i;
        while (x < v[j]) --j;
        if (i <= j) {
          const double t = v[i];
          v[i] = v[j];
          v[j] = t;
          ++i;
          --j;
        }
      } while (i <= j);
      if (j - l < r - i) {  // push the larger right part
        stack_l[top] = i;
        stack_r[top++] = r;
        r = j;
      } else {
        stack_l[top] = l;
        stack_r[top++] = j;
        l = i;
      }
    }
    if (top == 0) return;
    --top;
    l = stack_l[top];
    r = stack_r[top];
  }
}

// Selects the k-th smallest value without a full sort. The source stays intact while target ends
// up partly ordered; k must lie in 1 to n.
double pull_(double *target, double *source, f_int *n, f_int *k) {
  double *v = target - 1;
  for (f_int i = 0; i < *n; ++i) target[i] = source[i];
  const f_int K = *k;
  f_int l = 1, r = *n;
  while (l < r) {
    const double x = v[K];
    f_int i = l, j = r;
    do {
      while (v[i] < x) ++i;
      while (x < v[j]) --j;
      if (i <= j) {
        const double t = v[i];
        v[i] = v[j];
        v[j] = t;
        ++i;
        --j;
      }
    } while (i <= j);
    // Only the part holding position K is searched further. If K falls between j and i, both tests
    // hold, the range becomes empty and v[K] is final.
    if (j < K) l = i;
    if (K < i) r = j;
  }
  return v[K];
}

// LMS location of the sorted a(1..m): midpoint of the shortest h-window.
void lmsloc_(double *a, f_int *m, f_int *h, double *loc, double *scale, double *tol,
             double *work, double *f) {
  const f_int M = *m, H = *h;
  double *v = a - 1;
  f_int t = 1;
  work[0] = (v[H] + v[1]) / 2;
  *loc = work[0];
  double best = v[H] - v[1];
  *scale = best / 2;
  if (M == 2) return;
  // For the sorted values 1, 2, 3, 10, 11 and h = 3 the windows have widths 2, 8 and 8, so the
  // location is 2 and the half width 1, before the factor f.
  for (f_int i = 2; i <= M - H + 1; ++i) {
    const double d = v[i + H - 1] - v[i];
    // Windows within tol of the best width count as ties and their midpoints are collected; best
    // itself is not moved by a tie.
    if (std::fabs(d - best) <= *tol) {
      work[t++] = (v[i + H - 1] + v[i]) / 2;
    } else if (d < best) {
      t = 1;
      work[0] = (v[i + H - 1] + v[i]) / 2;
      best = d;
      *scale = d / 2;
    }
  }
  // Midpoints were collected in ascending order, so this takes the middle one, or the lower of
  // two: 3 ties give the 2nd, 4 ties also give the 2nd.
  const f_int pick = static_cast<f_int>(0.5f * static_cast<float>(t) + 0.5f);
  *loc = work[pick - 1];
  *scale *= *f;
}

void sublms_(f_int *ny, f_int *np, f_int *n, f_int *iint, f_int *ldc, double *tol, double *x,
             double *y, double *cen, double *scl, f_int *iwt, char *meth, f_int *h, f_int *nsamp,
             double *coef, f_int *ibest, double *res, double *rmax, double *rsq, f_int *iflag,
             f_int *nsing, f_int *ntry, double *a, double *b, double *cf, f_int *ind, double *t,
             double *u, f_int *jpvt, double *qraux, double *qrwork, double *sraw, double *slms,
             double *f, f_charlen methlen) {
  {
    const s_arg_check check("sublms");
    const double nyd = check.size(ny, "ny"), pp = check.size(np, "np"), nn = check.size(n, "n");
    check(iint, 1, "iint");
    const double lc = check.size(ldc, "ldc");
    check(tol, 1, "tol");
    check(x, pp * nn, "x");
    check(y, nn * nyd, "y");
    check(cen, pp + nyd, "cen");
    check(scl, pp + nyd, "scl");
    check(iwt, 1, "iwt");
    check.size(h, "h");
    const double ns = check.size(nsamp, "nsamp");
    // All subsets: the stages walk through them in order and must not go
    // past the last one.
    if (methlen > 0 && meth[0] == 'A' && *np >= 1 && *np <= *n) {
      // The count is built in floating point to avoid integer overflow: for 20 observations taken
      // 3 at a time it goes 20, 190, 1140.
      double subsets = 1;
      for (long i = 0; i < *np; ++i) subsets = subsets * double(*n - i) / double(i + 1);
      if (ns > std::floor(subsets + 0.5))
        S_error("sublms: argument nsamp is %ld, more than the %.0f subsets of %ld of the %ld observations",
                (long)*nsamp, std::floor(subsets + 0.5), (long)*np, (long)*n);
    }
    check(coef, lc * nyd, "coef");
    check(ibest, pp * nyd, "ibest");
    check(res, nn, "res");
    check(rmax, nn * nyd, "rmax");
    check(rsq, nyd, "rsq");
    check(iflag, nyd, "iflag");
    check(nsing, 1, "nsing");
    check(ntry, 1, "ntry");
    check(a, pp * pp, "a");
    check(b, pp * nyd, "b");
    check(cf, pp * nyd, "cf");
    check(ind, pp, "ind");
    check(t, nn, "t");
    check(u, nn, "u");
    check(jpvt, pp, "jpvt");
    check(qraux, pp, "qraux");
    check(qrwork, 2 * pp, "qrwork");
    check(sraw, nyd, "sraw");
    check(slms, nyd, "slms");
    check(f, 1, "f");
  }
  const f_int NY = *ny, P = *np, N = *n;
  if (P < 1 || NY < 1) S_error("sublms_: need np and ny of at least 1");
  // Equality is refused too, because n - np is a divisor in the final correction.
  if (P >= N) S_error("sublms_: np (%ld) must be smaller than the number of observations (%ld)", P, N);
  if (*ldc < P + 1) S_error("sublms_: ldc (%ld) is smaller than np + 1 (%ld)", *ldc, P + 1);
  if (*h < 1 || *h > N) S_error("sublms_: h (%ld) must lie between 1 and n (%ld)", *h, N);
  const f_int LDC = *ldc;
  const bool all = methlen > 0 && meth[0] == 'A';
  const bool redraw = methlen > 0 && meth[0] == 'R';
  auto C = [&](f_int i, f_int j) -> double & { return coef[(i - 1) + (j - 1) * LDC]; };
  *ntry = 0;
  *nsing = 0;
  f_int seed = 0;
  // A flag of 1 marks a response still being searched; it drops to 0 once an objective falls below
  // tol.
  for (f_int j = 0; j < NY; ++j) iflag[j] = 1;
  *ldc = P + 1;
  const f_int limit = 3 * *nsamp;
  bool first = true;
  for (f_int s = 1; s <= *nsamp; ++s) {
    bool singular;
    bool leave = false;
    do {
      // the subset of this stage
      if (all) {
        if (s == 1) {
          // The generator is advanced before the solve even at the first stage, so the start is
          // set one short in the last place: 1, 2, 2 for np = 3.
          for (f_int i = 0; i < P - 1; ++i) ind[i] = i + 1;
          ind[P - 1] = P - 1;
        }
        tovangenpn_(n, np, ind);
        ++*ntry;
      } else if (s == 1) {
        for (f_int i = 0; i < P; ++i) ind[i] = i + 1;
        ++*ntry;
      } else if (s == 2) {
        for (f_int i = 0; i < P; ++i) ind[i] = N - i;
        ++*ntry;
      } else {
        if (*ntry > limit) {
          leave = true;
          break;
        }
        f_int u0 = 0;
        ranpn_(n, np, ind, &u0, &seed, ntry, const_cast<f_int *>(&limit));
      }
      for (f_int i = 0; i < P; ++i) {
        // Observations are the columns of x but must be the rows of the system, so the copy
        // transposes. It also protects x, as the QR step overwrites a.
        for (f_int k = 0; k < P; ++k) a[i + k * P] = x[k + (ind[i] - 1) * P];
        for (f_int j = 0; j < NY; ++j) b[i + j * P] = y[j + (ind[i] - 1) * NY];
      }
      singular = false;
      if (P == 1) {
        if (a[0] == 0)
          singular = true;
        else
          for (f_int j = 0; j < NY; ++j) cf[j] = b[j] / a[0];
      } else {
        for (f_int k = 0; k < P; ++k) jpvt[k] = k + 1;
        double qtol = 1e-7;
        f_int rank = 0;
        dqrdca_(a, np, np, np, qraux, jpvt, qrwork, &rank, &qtol);
        if (rank < P) {
          singular = true;
        } else {
          for (f_int j = 0; j < NY; ++j) {
            f_int job = 100, info = 0;
            // Job 100 asks for the coefficients, and b is overwritten on the way. They are read in
            // the original column order without consulting jpvt, which relies on pivoting moving a
            // column only when it is found deficient.
            dqrsl_(a, np, np, np, qraux, b + j * P, nullptr, b + j * P, cf + j * P, nullptr,
                   nullptr, &job, &info);
          }
        }
      }
      // Outside redraw mode, or in its first two stages, a singular subset uses up its stage; in
      // later redraw stages another subset is drawn for the same stage.
      if (singular) ++*nsing;
    } while (singular && redraw && s >= 3);
    if (leave) break;
    if (singular) continue;
    for (f_int j = 1; j <= NY; ++j) {
      if (iflag[j - 1] != 1) continue;
      double *cfj = cf + (j - 1) * P;
      for (f_int i = 0; i < N; ++i) {
        double sm = 0;
        for (f_int k = 0; k < P; ++k) sm += cfj[k] * x[k + i * P];
        res[i] = y[(j - 1) + i * NY] - sm;
      }
      if (*iint == 1) {
        // Sorting works on a copy because the residuals must stay matched to their observations.
        // The shift is added to the first coefficient, so the constant must be the first variable
        // of the design.
        for (f_int i = 0; i < N; ++i) t[i] = res[i];
        rangs_(t, n);
        double loc, sc;
        lmsloc_(t, n, h, &loc, &sc, tol, u, f);
        cfj[0] += loc;
        for (f_int i = 0; i < N; ++i) res[i] -= loc;
      }
      for (f_int i = 0; i < N; ++i) u[i] = std::fabs(res[i]);
      const double S = pull_(t, u, n, h);
      double *rm = rmax + (j - 1) * N;
      auto store = [&] {
        for (f_int k = 1; k <= P; ++k) C(k, j) = cfj[k - 1];
        C(P + 1, j) = S;
        for (f_int k = 0; k < P; ++k) ibest[k + (j - 1) * P] = ind[k];
      };
      // The first solvable subset is stored without comparison, since the objective row of coef
      // holds nothing valid before it.
      if (first) {
        store();
        if (*tol > S) iflag[j - 1] = 0;
        if (*iwt != 0 && iflag[j - 1] == 1)
          for (f_int i = 0; i < N; ++i) rm[i] = std::fabs(res[i]) / S;
      } else {
        if (*tol > S) iflag[j - 1] = 0;
        if (*iwt == 1) {
          if (iflag[j - 1] == 1) {
            for (f_int i = 0; i < N; ++i) {
              const double r = std::fabs(res[i]) / S;
              if (r > rm[i]) rm[i] = r;
            }
          } else {
            for (f_int i = 0; i < N; ++i) rm[i] = 0;
          }
        }
        // Strict comparison keeps the earlier subset when objectives tie.
        if (S < C(P + 1, j)) store();
      }
    }
    first = false;
    // The search ends early only when even the worst response fits within tol; that return
    // bypasses the scaling below.
    double worst = C(P + 1, 1);
    for (f_int j = 2; j <= NY; ++j)
      if (C(P + 1, j) > worst) worst = C(P + 1, j);
    if (worst <= *tol) return;
  }
  const double nd = static_cast<double>(N - P);
  // Small-sample inflation that shrinks to 1 as h approaches n. With n = 20, np = 2 and h = 11 it
  // is 1 + (10/18) * 0.45 = 1.25.
  const double c = 1 + 10 / nd - (10 / nd) * (static_cast<double>(*h) / static_cast<double>(N));
  for (f_int j = 1; j <= NY; ++j) {
    if (iflag[j - 1] != 1) continue;
    sraw[j - 1] = C(P + 1, j);
    slms[j - 1] = sraw[j - 1] * *f * c;
    C(P + 1, j) = slms[j - 1];
    rsq[j - 1] = slms[j - 1];
    for (f_int i = 0; i < N; ++i) t[i] = y[(j - 1) + i * NY];
    double q;
    if (*iint != 0) {
      rangs_(t, n);
      double loc;
      lmsloc_(t, n, h, &loc, &q, tol, u, f);
    } else {
      // Without an intercept the spread is measured from zero, so the response is first returned
      // to its original units, and the scale estimate is multiplied likewise to stay comparable.
      for (f_int i = 0; i < N; ++i) {
        t[i] = t[i] * scl[P + j - 1] + cen[P + j - 1];
        u[i] = std::fabs(t[i]);
      }
      rsq[j - 1] *= scl[P + j - 1];
      double *w = res;
      q = pull_(w, u, n, h) * *f;
    }
    // c is in both scales and cancels. A residual scale half that of the response gives 1 - 0.25 =
    // 0.75; a fit worse than none is clamped to 0.
    double r = 1 - std::pow(rsq[j - 1] / (q * c), 2);
    if (r < 0) r = 0;
    if (r > 1) r = 1;
    rsq[j - 1] = r;
  }
}
