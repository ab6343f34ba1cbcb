/*
 * sumsno.cpp — driver of the unconstrained minimiser: defaults (dfaltu_),
 * parameter check (parcku_), the reverse-communication core (sumitr_), the
 * driver with finite-difference gradients (sumsno_), the report (itsumu_)
 * and the entry for S code (sumsno_c), whose objective is an S function
 * called through call_S.
 *
 * All state lives in the caller's IV and V (subscripts below are this
 * system's own).  V from 68 holds the packed Cholesky factor L of the
 * Hessian approximation, the scale tolerances and their initial values, then
 * the vectors addressed by IV(37) (start of the iteration), IV(35) (step),
 * IV(36) (last good step), IV(26) (previous gradient), IV(32) (Newton
 * step), IV(38) (scaled gradient and curvature estimates), IV(39) (gradient).
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/interface/arg_check.h"
#include "core/interface/call_s.h"
#include "core/interface/fortran/fortran.h"
#include "core/memory/alloc.h"
#include "core/memory/object.h"
#include "stats/unconstrained/unconstrained.h"

#define IV(k) iv[(k) - 1]
#define V(k) v[(k) - 1]

S_EXPORT void sumsno_c(s_object **func, f_int *n, double *d, double *x, f_int *iv, double *v);

f_int stopx_() { return 0; }

void dfaltu_(f_int *iv, double *v) {
  {
    // The defaults fill IV(1..24) and V(19..41).
    const s_arg_check check("dfaltu_");
    check(iv, 24, "iv");
    check(v, 41, "v");
  }
  f_int k3 = 3, k4 = 4, k1 = 1;
  const double eps = rmdcon_(&k3);
  IV(1) = 12;
  IV(14) = 1;
  IV(16) = 0;
  IV(17) = 200;
  IV(18) = 150;
  IV(19) = 1, IV(20) = 1, IV(21) = imdcon_(&k1), IV(22) = 1, IV(23) = 1, IV(24) = 1;
  const double d[23] = {0.1, -0.1, 0.1, 0.5, 2.0, 0.1, 4.0, 0.1, 1e-4, 0.75, 0.5, 0.75,
                        eps > 1e-10 ? eps * eps : 1e-20, std::max(std::pow(eps, 2.0 / 3.0), 1e-10),
                        rmdcon_(&k4), 100 * eps, 1.0, 0.8, 1.0, -1.0, 1e-6, 1000 * eps, 0.6};
  for (int k = 0; k < 23; ++k) V(19 + k) = d[k];
}

namespace {

f_int lay_dtol(f_int n) { return 68 + n * (n + 1) / 2; }
f_int last_printed = 0;  // iteration of the last printed line (one minimisation at a time)

// Writes one line through the Fortran output buffer.
// Fortran unit 6 is the standard output (descriptor 1).
void line(f_int unit, const char *text) {
  f_int len = (f_int)std::strlen(text), no = 0, fd = unit == 6 ? 1 : unit;
  encs00_(text, &len, &no, len);
  prtfil_(&fd);
}

}  // namespace

void parcku_(double *d, f_int *iv, f_int *n, double *v) {
  const f_int N = *n;
  f_int k1 = 1, k3 = 3, k6 = 6;
  const double tiny = rmdcon_(&k1), eps = rmdcon_(&k3), big = rmdcon_(&k6);
  if (IV(1) == 0) dfaltu_(iv, v);
  if (IV(1) == 12) {
    if (N < 1) {
      IV(1) = 16;
      return;
    }
    IV(33) = N;
  } else {
    if (IV(33) != N) {
      IV(1) = 17;
      return;
    }
    if (IV(1) < 1 || IV(1) > 11) {
      IV(1) = 50;
      return;
    }
  }
  static const double lo[23] = {0.001, -0.99, 0.001, 0.01, 1.2, 0.01, 1.2, 0, 0, 0.001, -1, 0,
                                0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  double low[23], high[23];
  for (int k = 0; k < 23; ++k) low[k] = lo[k];
  const double hi[23] = {0.9, -0.001, 10, 0.8, 100, 0.8, 100, 0.5, 0.5, 1, 1, big,
                         big, 0.1, 1, 1, big, 1, big, big, big, 1, 1};
  for (int k = 0; k < 23; ++k) high[k] = hi[k];
  low[30 - 19] = eps;   // V(30)
  low[31 - 19] = tiny;  // V(31)
  low[32 - 19] = eps;   // V(32)
  low[35 - 19] = tiny;  // V(35)
  low[38 - 19] = -big;  // V(38)
  low[40 - 19] = eps;   // V(40)
  f_int bad = 0;
  for (f_int k = 19; k <= 41; ++k) {
    if (k == 31) continue;  // never reported
    const double x = V(k);
    if (!(x >= low[k - 19] && x <= high[k - 19])) bad = k;
  }
  if (bad) {
    IV(1) = bad;
    return;
  }
  if (!(IV(1) == 12 && (IV(16) > 0 || V(38) > 0)))
    for (f_int i = 0; i < N; ++i)
      if (!(d[i] > 0)) {
        IV(1) = 18;
        return;
      }
  if (!(IV(1) == 12 && V(39) > 0))
    for (f_int i = 0; i < N; ++i)
      if (!(V(lay_dtol(N) + i) > 0)) {
        IV(1) = 51;
        return;
      }
  if (IV(21) != 0 && IV(20) != 0) {
    IV(15) = IV(16);
    for (f_int k = 19; k <= 41; ++k) V(k + 26) = V(k);
  }
}

void itsumu_(double *d, double *g, f_int *iv, f_int *n, double *v, double *x) {
  const f_int unit = IV(21), N = *n, code = IV(1);
  if (unit == 0) return;
  char buf[256];
  auto sp = [](double a) { return (double)(float)a; };  // reals in single precision
  if (code < 2 || code > 15) {
    std::snprintf(buf, sizeof buf, "***** iv(1) =%5ld *****", (long)code);
    line(unit, buf);
    return;
  }
  const bool start = code == 12, before = IV(31) == 0;
  if ((start || code == 13 || (code == 15 && before)) && IV(24) != 0) {
    std::snprintf(buf, sizeof buf, "     i    initial x(i)        d(i)");
    line(unit, buf);
    for (f_int i = 0; i < N; ++i) {
      std::snprintf(buf, sizeof buf, "%6ld %15.6e %11.3e", (long)(i + 1), sp(x[i]), sp(d[i]));
      line(unit, buf);
    }
  }
  auto heading = [&]() {
    if (IV(19) > 0)
      line(unit, "   it    nf      f        reldf      preldf     reldx     stppar     d*step     npreldf");
    else
      line(unit, "   it    nf      f        reldf      preldf     reldx");
  };
  auto iter_line = [&]() {
    const double m = std::max(std::fabs(V(13)), std::fabs(V(10)));
    const double reldf = m > 0 ? V(11) / m : 0, preldf = m > 0 ? V(7) / m : 1,
                 npreldf = m > 0 ? V(6) / m : 1;
    if (IV(19) > 0)
      std::snprintf(buf, sizeof buf, "%5ld %5ld %11.3e %10.3e %10.3e %10.3e %10.3e %10.3e %10.3e",
                    (long)IV(31), (long)IV(6), sp(V(10)), sp(reldf), sp(preldf), sp(V(17)),
                    sp(V(5)), sp(V(2)), sp(npreldf));
    else
      std::snprintf(buf, sizeof buf, "%5ld %5ld %11.3e %10.3e %10.3e %10.3e", (long)IV(31),
                    (long)IV(6), sp(V(10)), sp(reldf), sp(preldf), sp(V(17)));
    line(unit, buf);
  };
  if (start) {
    if (IV(19) != 0) {
      heading();
      std::snprintf(buf, sizeof buf, "%5d %5d %11.3e", 0, 1, sp(V(10)));
      line(unit, buf);
      IV(29) = 0;
    }
    IV(34) = 0;
    last_printed = 0;
    return;
  }
  if (code == 13 || code == 14 || code == 15) {
    static const char *msg[3] = {"***** bad starting point *****",
                                 "***** bad parameters to assess *****",
                                 "***** g could not be computed *****"};
    line(unit, msg[code - 13]);
    if (code != 15 || before) return;
  }
  if (code <= 11 && IV(19) != 0) {
    const bool stop = code >= 3;
    if (!stop) IV(34) += 1;
    const f_int every = std::labs(IV(19));
    // every |IV(19)| iterations, and at a stop unless this iteration's line is out
    if ((stop && IV(31) != last_printed) || (!stop && IV(34) >= every)) {
      last_printed = IV(31);
      if (IV(29) != 0) heading();
      IV(29) = 0;
      iter_line();
      IV(34) = 0;
    }
  }
  if (code == 2) return;
  if (code >= 3 && code <= 11) {
    static const char *stop[9] = {"***** x-convergence *****",
                                  " ***** relative function convergence ***** ",
                                  " ***** x- and relative function convergence *****",
                                  "***** absolute function convergence *****",
                                  "***** singular convergence *****",
                                  "***** false convergence *****",
                                  "***** function evaluation limit *****",
                                  "***** iteration limit *****",
                                  "***** stopx *****"};
    line(unit, stop[code - 3]);
    if (IV(23) != 0) {
      const double m = std::max(std::fabs(V(13)), std::fabs(V(10)));
      std::snprintf(buf, sizeof buf, " function %17.6e   reldx %17.3e", sp(V(10)), sp(V(17)));
      line(unit, buf);
      std::snprintf(buf, sizeof buf, " function evaluations: %5ld   gradient evaluations: %5ld",
                    (long)IV(6), (long)IV(30));
      line(unit, buf);
      std::snprintf(buf, sizeof buf, " preldf %17.3e   npreldf %17.3e", sp(m > 0 ? V(7) / m : 1),
                    sp(m > 0 ? V(6) / m : 1));
      line(unit, buf);
    }
  }
  if (IV(22) != 0) {
    line(unit, "     i     final x(i)        d(i)        g(i)");
    for (f_int i = 0; i < N; ++i) {
      std::snprintf(buf, sizeof buf, "%6ld %15.6e %11.3e %11.3e", (long)(i + 1), sp(x[i]),
                    sp(d[i]), sp(g[i]));
      line(unit, buf);
    }
  }
  IV(29) = 1;  // a heading before the next line
}

void sumitr_(double *d, double *f, double *g, f_int *iv, f_int *n, double *v, double *x) {
  const f_int N = *n;
  auto vec = [&](f_int k) { return &V(IV(k)); };
  double *L = &V(68);
  switch (IV(1)) {
    case 1: goto assess;
    case 2:
      if (IV(7) == 0) {
        IV(1) = 15;
        itsumu_(d, g, iv, n, v, x);
        return;
      }
      goto gradient;
    default: break;
  }
  parcku_(d, iv, n, v);
  if (IV(1) > 12) return;
  if (IV(1) == 12) {  // start a run: counters, storage layout, scales
    IV(31) = 0;
    IV(6) = IV(30) = IV(7) = 1;
    IV(28) = -1;
    IV(5) = IV(11) = 1;
    IV(2) = IV(25) = IV(8) = 0;
    IV(29) = 1;
    IV(34) = 0;
    const f_int ldt = lay_dtol(N);
    IV(37) = ldt + 2 * N;
    IV(35) = IV(37) + N;
    IV(36) = IV(35) + N;
    IV(26) = IV(36) + N;
    IV(32) = IV(26) + N;
    IV(38) = IV(32) + N;
    IV(39) = IV(38) + N;
    for (f_int i = 0; i < N; ++i) {
      if (V(39) > 0) V(ldt + i) = V(39);
      if (V(37) > 0) V(ldt + N + i) = V(37);
      if (V(38) >= 0) d[i] = V(38);
    }
    V(9) = 0;
    if (IV(14) == 1) {
      for (f_int k = 0; k < N * (N + 1) / 2; ++k) L[k] = 0;
      for (f_int i = 1; i <= N; ++i) L[i * (i + 1) / 2 - 1] = d[i - 1] > 0 ? d[i - 1] : 1;
    }
    V(10) = *f;
    if (IV(2) != 0) {
      IV(1) = 13;
      itsumu_(d, g, iv, n, v, x);
      return;
    }
    IV(1) = 2;
    return;
  }
  goto start_iteration;  // continuing a stopped run with new limits

gradient: {
  double *dig = vec(38);
  if (IV(16) > 0) {
    for (f_int i = 1; i <= N; ++i) {  // diagonal of L·L'
      double s = 0;
      for (f_int j = 1; j <= i; ++j) s += L[i * (i - 1) / 2 + j - 1] * L[i * (i - 1) / 2 + j - 1];
      dig[i - 1] = s;
    }
    dupdtu_(d, dig, iv, n, v);
  }
  for (f_int i = 0; i < N; ++i) dig[i] = g[i] / d[i];
  V(1) = v2norm_(n, dig);
  if (IV(25) != 0) {
    IV(1) = IV(25);
    IV(25) = 0;
    itsumu_(d, g, iv, n, v, x);
    return;
  }
  if (IV(28) < 0) {  // the first gradient
    V(16) = V(35);
    V(2) = 1;
    IV(28) = 0;
    IV(1) = 12;  // the initial report
    itsumu_(d, g, iv, n, v, x);
    goto start_iteration;
  }
  double *y = vec(26), *step = vec(35), *hs = vec(36);
  for (f_int i = 0; i < N; ++i) y[i] = g[i] - y[i];
  if (IV(3) == 3) {  // radius increase by the gradient tests
    std::vector<double> t(N);
    for (f_int i = 0; i < N; ++i) t[i] = (hs[i] - y[i]) / d[i];
    if (v2norm_(n, t.data()) <= V(1) * V(29) || dotprd_(n, g, step) < V(4) * V(30)) V(16) = V(23);
  }
  std::vector<double> w(N), z(N), beta(N), gamma(N), lambda(N);
  wzbfgs_(L, n, step, w.data(), y, z.data());
  lupdat_(beta.data(), gamma.data(), L, lambda.data(), L, n, w.data(), z.data());
  IV(1) = 2;
  itsumu_(d, g, iv, n, v, x);
}
start_iteration:
  if (IV(31) >= IV(18)) {
    IV(1) = 10;
    itsumu_(d, g, iv, n, v, x);
    return;
  }
  IV(31) += 1;
  V(8) = V(16) * V(2);
  V(13) = V(10);
  IV(3) = 4;
  IV(27) = -1;
  for (f_int i = 0; i < N; ++i) vec(37)[i] = x[i], vec(26)[i] = g[i];
new_step:
  if (stopx_()) IV(1) = 11;
  if (IV(6) >= IV(17) || stopx_()) {
    const f_int code = stopx_() ? 11 : 9;
    if (V(10) < V(13)) {  // report after the gradient at the better point
      IV(25) = code;
      IV(1) = 2;
      return;
    }
    IV(1) = code;
    itsumu_(d, g, iv, n, v, x);
    return;
  }
compute_step: {
  double *nwt = vec(32), *dig = vec(38), *step = vec(35), *x0 = vec(37);
  if (IV(27) < 0) {  // Newton step H⁻¹g = L'⁻¹ L⁻¹ g
    std::vector<double> w(N);
    livmul_(n, w.data(), L, g);
    litvmu_(n, nwt, L, w.data());
    for (f_int i = 0; i < N; ++i) w[i] = d[i] * nwt[i];
    V(3) = v2norm_(n, w.data());
    for (f_int i = 0; i < N; ++i) dig[i] = g[i] / (d[i] * d[i]);
    ltvmul_(n, w.data(), L, dig);
    V(42) = v2norm_(n, w.data());
    IV(27) = 0;
  }
  dbldog_(dig, g, n, nwt, step, v);
  if (IV(3) == 6) goto assess_only;  // a step of radius V(35) for the singular-convergence test
  for (f_int i = 0; i < N; ++i) x[i] = x0[i] + step[i];
  IV(6) += 1;
  IV(2) = 0;
  IV(1) = 1;
  return;
}
assess:
  V(10) = *f;
assess_only:
  assess_(d, iv, n, vec(35), vec(36), v, x, vec(37));
  switch (IV(3)) {
    case 1:
    case 5:  // a new trial step
      V(8) = V(16) * V(2);
      goto new_step;
    case 6:
      V(8) = V(35);
      goto compute_step;
    case 2:
    case 3:
    case 4:
      if (IV(3) == 3) {  // H·step for the radius tests after the gradient
        std::vector<double> w(N);
        ltvmul_(n, w.data(), L, vec(35));
        lvmul_(n, vec(36), L, w.data());
      }
      IV(1) = 2;
      return;
    case 13:
      IV(1) = 14;
      itsumu_(d, g, iv, n, v, x);
      return;
    default: {  // 7..12: convergence
      const f_int code = IV(3) - 4;
      if (V(10) < V(13)) {
        IV(25) = code;
        IV(1) = 2;
        return;
      }
      IV(1) = code;
      itsumu_(d, g, iv, n, v, x);
      return;
    }
  }
}

void sumsno_(f_int *n, double *d, double *x, u_calcf calcf, f_int *iv, double *v, f_int *ui,
             double *ur, void *uf) {
  const f_int N = *n;
  IV(39) = N * (N + 17) / 2 + 68;
  double *g = &V(IV(39)), *alpha = g - N;
  double fx = 0;
  bool alpha_from_d = false;
  if (IV(1) == 0 || IV(1) == 12) {
    if (IV(1) == 0) dfaltu_(iv, v);
    const f_int save = IV(20);
    IV(20) = 0;
    parcku_(d, iv, n, v);
    IV(20) = save;
    if (IV(1) != 12) {
      itsumu_(d, g, iv, n, v, x);
      return;
    }
    f_int nf = 1;
    calcf(n, x, &nf, &fx, ui, ur, uf);
    if (nf <= 0) {
      IV(1) = 13;
      itsumu_(d, g, iv, n, v, x);
      return;
    }
    for (f_int i = 0; i < N; ++i) g[i] = 0;
    if (V(38) >= 0)
      for (f_int i = 0; i < N; ++i) d[i] = V(38);
    if (IV(16) > 0 || V(38) >= 0)
      for (f_int i = 0; i < N; ++i)
        if (d[i] <= 0) d[i] = 1;
    if (IV(14) == 1) {
      for (f_int i = 0; i < N; ++i) alpha[i] = d[i];
      alpha_from_d = true;
    }
  } else {
    fx = V(10);
  }
  for (;;) {
    sumitr_(d, &fx, g, iv, n, v, x);
    if (IV(1) == 1) {
      f_int nf = IV(6);
      calcf(n, x, &nf, &fx, ui, ur, uf);
      if (nf <= 0) IV(2) = 1;
      continue;
    }
    if (IV(1) != 2) return;
    // finite-difference gradient at x (curvatures from the diagonal of L·L')
    if (!alpha_from_d) {
      const double *L = &V(68);
      for (f_int i = 1; i <= N; ++i) {
        double s = 0;
        for (f_int j = 1; j <= i; ++j) s += L[i * (i - 1) / 2 + j - 1] * L[i * (i - 1) / 2 + j - 1];
        alpha[i - 1] = s;
      }
    }
    alpha_from_d = false;
    double w[6] = {0, 0, 0, 0, 0, 0}, f0 = V(10);
    f_int irc = 0, counter = IV(30);
    fx = f0;
    for (;;) {
      sgrad2_(alpha, d, &V(40), &fx, g, &irc, n, w, x);
      if (irc == 0) break;
      ++counter;
      f_int nf = counter;
      calcf(n, x, &nf, &fx, ui, ur, uf);
      if (nf <= 0) {
        IV(1) = 15;
        IV(30) = counter;
        itsumu_(d, g, iv, n, v, x);
        return;
      }
    }
    IV(30) = counter;
    fx = f0;
  }
}

namespace {

s_object *zfun_function = nullptr;  // the S function of the current minimisation

// f(x) through the S function, which returns f and a flag (nonzero: not computable).
void zfun(f_int *n, double *x, f_int *nf, double *f, f_int *, double *, void *) {
  s_evaluator *ev = S_evaluator;
  // The argument comes from the storage frame, so an error in the S function
  // leaves nothing to release.
  double *arg = static_cast<double *>(S_alloc(*n, sizeof(double), ev));
  std::memcpy(arg, x, (size_t)*n * sizeof(double));
  void *data[1] = {arg};
  char mode[] = "double";
  char *modes[1] = {mode};
  s_int lengths[1] = {*n};
  char *names[1] = {nullptr};
  void *res[2] = {nullptr, nullptr};
  s_object *r = call_S(zfun_function, 1, data, modes, lengths, names, 2, res);
  // the value's modes decide how its two elements are read
  auto mode_of = [&](int k) -> long {
    if (!r) return 0;
    if (s_is_atomic_mode(r->mode)) return k == 0 ? r->mode : 0;
    return k < r->length && r->value.tree[k] ? r->value.tree[k]->mode : 0;
  };
  const long m0 = mode_of(0), m1 = mode_of(1);
  if (res[0] && m0 == S_MODE_NUMERIC) *f = *static_cast<double *>(res[0]);
  else if (res[0] && (m0 == S_MODE_INTEGER || m0 == S_MODE_LOGICAL)) *f = (double)*static_cast<long *>(res[0]);
  else *f = NAN;
  long flag = 0;
  if (res[1] && (m1 == S_MODE_INTEGER || m1 == S_MODE_LOGICAL)) flag = *static_cast<long *>(res[1]);
  else if (res[1] && m1 == S_MODE_NUMERIC) flag = *static_cast<double *>(res[1]) != 0;
  if (flag != 0 || !std::isfinite(*f)) *nf = 0;
  cleanup_call_S(r);
}

}  // namespace

void sumsno_c(s_object **func, f_int *n, double *d, double *x, f_int *iv, double *v) {
  {
    // IV holds at least 39 integers and V at least N(N+19)/2 + 67 doubles;
    // N below 1 is answered with a code of its own (16).
    const s_arg_check check("sumsno_c");
    check(func, 1, "func");
    const double N = std::max<double>(double(check.count(n, "n")), 0);
    if (*n == S_INT_NA) S_error("sumsno_c: argument n is NA, it must be a size");
    check(d, N, "d");
    check(x, N, "x");
    check(iv, 39, "iv");
    check(v, N * (N + 19) / 2 + 67, "v");
  }
  zfun_function = func[0];
  sumsno_(n, d, x, zfun, iv, v, nullptr, nullptr, nullptr);
}
