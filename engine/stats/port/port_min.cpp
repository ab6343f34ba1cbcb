/*
 * port_min.cpp — the general PORT minimisers by reverse communication:
 * secant (BFGS on a Cholesky factor, double-dogleg steps) and Hessian
 * (Moré-Hebden steps, optional scale update from the Hessian diagonal),
 * each with and without simple bounds, and the finite-difference gradient
 * wrappers around the secant ones.  One implementation serves all six
 * (and the traced variants): a record says which model and whether bounds
 * apply, and the layout of the work vectors in V follows from it.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/interface/arg_check.h"
#include "stats/port/port.h"
#include "stats/port/port_quad.h"
#include "stats/port/port_steps.h"

#define IV(k) iv[(k) - 1]
#define V(k) v[(k) - 1]

namespace {

using port::tri;

struct Run {
  const double *b = nullptr;  // bounds or null
  double *d, *fx, *g, *h = nullptr;
  f_int *iv;
  f_int liv, lv, n, lh = 0;
  double *v, *x;
  bool hess = false;
  port::TraceHook trace = nullptr;
};

inline double *at(double *v, f_int loc) { return v + loc - 1; }

/* V storage a driver adds to IV(4), and IV storage to IV(3). */
f_int v_needs(const Run &r) {
  f_int n = r.n;
  if (!r.hess) return r.b ? n * (n + 19) / 2 : n * (n + 13) / 2;
  return r.b ? n * (n + 27) / 2 + 7 : n * (n + 21) / 2 + 7;
}

void layout(Run &r) {
  f_int *iv = r.iv, n = r.n, nn = n * (n + 1) / 2;
  f_int L = IV(42);
  if (!r.hess && !r.b) {
    IV(43) = L + nn;
    IV(40) = IV(43) + n;
    IV(41) = IV(40) + n;
    IV(48) = IV(41) + n;
    IV(34) = IV(48) + n;
    IV(37) = IV(34) + n;
    IV(47) = IV(37) + n;
  } else if (!r.hess) {
    IV(43) = L + nn;
    IV(40) = IV(43) + 2 * n;
    IV(41) = IV(40) + 2 * n;
    IV(34) = IV(41) + n;
    IV(37) = IV(34) + 2 * n;
    IV(47) = IV(37) + 2 * n;
  } else if (!r.b) {
    IV(59) = L + nn;
    IV(43) = IV(59) + 2 * n;
    IV(40) = IV(43) + n;
    IV(41) = IV(40) + n;
    IV(37) = IV(41) + n;
    IV(34) = IV(37) + n;
    IV(47) = IV(34) + 4 * n + 7;
  } else {
    IV(59) = L + nn;
    IV(43) = IV(59) + 2 * n;
    IV(40) = IV(43) + 2 * n;
    IV(37) = IV(40) + 3 * n;
    IV(34) = IV(37) + 2 * n;
    IV(47) = IV(34) + 4 * n + 7;
  }
  if (r.b) IV(46) = IV(58) + (r.hess ? 3 * n : n);
}

/* Where the last good point lives, and the work vector of the radius tests. */
double *lastgood(Run &r) {
  f_int *iv = r.iv;
  if (r.hess && r.b) return at(r.v, IV(40) + 2 * r.n);
  return at(r.v, IV(41));
}
double *g0vec(Run &r) {
  f_int *iv = r.iv;
  return r.b ? at(r.v, IV(34) + r.n) : at(r.v, IV(48));
}
f_int *permv(Run &r) {
  f_int *iv = r.iv;
  return iv + IV(58) - 1;
}

/* Model Hessian times STEP, natural order, into out; for the bounded
 * secant model L' STEP (perm order) also into lts when given. */
void hess_times_step(Run &r, double *out, double *lts = nullptr) {
  f_int *iv = r.iv, n = r.n;
  double *v = r.v, *step = at(v, IV(40));
  struct Work {
    std::vector<double> s, t;
  };
  thread_local Work wk;
  const port::KeptWork<Work> work_kept(wk, n);
  port::zeroed(wk.s, static_cast<size_t>(n));
  port::zeroed(wk.t, static_cast<size_t>(n));
  std::vector<double> &s = wk.s, &t = wk.t;
  if (!r.hess) {
    double *L = at(v, IV(42));
    if (r.b) {
      f_int *pm = permv(r);
      for (f_int i = 0; i < n; i++) s[i] = step[pm[i] - 1];
      dl7tvm_(&n, t.data(), L, s.data());
      dl7vml_(&n, s.data(), L, t.data());
      for (f_int i = 0; i < n; i++) out[pm[i] - 1] = s[i];
      if (lts) std::copy(t.begin(), t.end(), lts);
    } else {
      dl7tvm_(&n, t.data(), L, step);
      dl7vml_(&n, out, L, t.data());
    }
  } else {
    // D (A (D STEP)) + G with A the scaled Hessian in the caller's H.
    if (r.b) {
      f_int *pm = permv(r);
      for (f_int i = 0; i < n; i++) s[i] = r.d[pm[i] - 1] * step[pm[i] - 1];
      ds7lvm_(&n, t.data(), r.h, s.data());
      for (f_int i = 0; i < n; i++) out[pm[i] - 1] = r.d[pm[i] - 1] * t[i] + r.g[pm[i] - 1];
    } else {
      for (f_int i = 0; i < n; i++) s[i] = r.d[i] * step[i];
      ds7lvm_(&n, t.data(), r.h, s.data());
      for (f_int i = 0; i < n; i++) out[i] = r.d[i] * t[i] + r.g[i];
    }
  }
}

/* The bounded secant driver keeps L' STEP from the radius tests of an
 * accepted step for the update that follows, in the work half of the DG
 * area; IV(33) = -2 says it is current (STEP, L and PERM unchanged since). */
constexpr f_int lts_kept = -2;
double *lts_area(Run &r) {
  f_int *iv = r.iv;
  return at(r.v, IV(37) + r.n);
}

/* A variable held at its bound for the iteration: its bounds coincide, or
 * it sits on a bound with the gradient pushing it outward. */
inline __attribute__((always_inline)) bool held(const double *b, const double *x, const double *g, f_int j) {
  return b[2 * j] >= b[2 * j + 1] || (x[j] <= b[2 * j] && g[j] > 0) || (x[j] >= b[2 * j + 1] && g[j] < 0);
}

/* The number of variables free at the start of the iteration (at X0 with
 * the gradient taken there).  The step routine moves the variables its
 * step pins to the end of the free block of PERM and lowers NC, so a step
 * recomputed within the same iteration (smaller radius after a rejected
 * trial, the singular-convergence probe) must start again from this count:
 * starting from the lowered NC would freeze variables that a shorter step
 * never reaches the bounds of, down to a zero step taken for convergence. */
f_int free_at_start(const Run &r, const double *x0) {
  f_int nc = 0;
  for (f_int j = 0; j < r.n; j++)
    if (!held(r.b, x0, r.g, j)) nc++;
  return nc;
}

void stop(Run &r, f_int code) {
  r.iv[0] = code;
  if (r.trace) r.trace(r.d, r.g, r.iv, &r.liv, &r.lv, &r.n, r.v, r.x);
}

/* One call of a general minimiser. */
void minimise(Run &r) {
  f_int *iv = r.iv;
  double *v = r.v, *x = r.x, *d = r.d;
  const f_int n = r.n;
  const f_int nn = n * (n + 1) / 2;
  int rstrst = 3;
  f_int i = IV(1);
  double *step, *x0, *dg;

  if (i == 1) {
    V(10) = *r.fx;
    if (IV(35) < 0) {
      if (IV(2) != 0) return stop(r, 63);
      IV(1) = 2;
      return;
    }
    rstrst = 3;
    goto assess;
  }
  if (i == 2) {
    if (IV(2) != 0) return stop(r, 65);
    if (r.hess && IV(16) > 0) {
      dg = at(v, IV(37));
      for (f_int k = 1; k <= n; k++) dg[k - 1] = r.h[tri(k) + k - 1];
      dd7dup_(d, dg, iv, &r.liv, &r.lv, &n, v);
    }
    if (r.b) {
      // Rebuild the free set.  No step of the bounded dogleg kept from
      // before is current any more; L' STEP stays so if PERM and L do.
      const bool lts = IV(33) == lts_kept;
      IV(33) = -1;
      f_int *pm = permv(r);
      f_int ncold = IV(48), nc = n;
      if (!r.hess) {
        double *L = at(v, IV(42));
        thread_local std::vector<double> w;
        const port::KeptWork<std::vector<double>> work_kept(w, n);
        port::zeroed(w, static_cast<size_t>(n));
        bool moved = false;
        for (f_int k = n; k >= 1; k--) {
          f_int j = pm[k - 1] - 1;
          if (held(r.b, x, r.g, j)) {
            if (k < nc) {
              i7shft_(&nc, &k, pm);
              const f_int no = 0;
              dq7rsh_(&k, &nc, &no, nullptr, L, w.data());
              moved = true;
            }
            nc--;
          } else if (k > ncold) {
            IV(55) = 0;
          }
        }
        if (lts && !moved) IV(33) = lts_kept;
      } else {
        std::vector<f_int> inv(n), np(n);
        i7pnvr_(&n, inv.data(), pm);
        f_int front = 0, back = n;
        for (f_int j = 0; j < n; j++) {
          if (held(r.b, x, r.g, j)) {
            np[--back] = j + 1;
          } else {
            np[front++] = j + 1;
            if (inv[j] > ncold) IV(55) = 0;
          }
        }
        nc = front;
        for (f_int k = 0; k < n; k++) pm[k] = np[k];
      }
      IV(48) = nc;
      dg = at(v, IV(37));
      {
        // G / D in PERM order: both gathered, then divided four at a time.
        thread_local std::vector<double> dp;
        const port::KeptWork<std::vector<double>> work_kept(dp, n);
        port::zeroed(dp, static_cast<size_t>(n));
        for (f_int k = 0; k < n; k++) {
          dg[k] = r.g[pm[k] - 1];
          dp[k] = d[pm[k] - 1];
        }
        port_quad::quotients(n, dg, dg, dp.data());
      }
      V(1) = nc > 0 ? dv2nrm_(&nc, dg) : 0.0;
      if (r.hess) {
        const f_int m1 = -1;
        ds7dmp_(&n, r.h, r.h, d, &m1);
        ds7ipr_(&n, pm, r.h);
      }
    } else {
      dg = at(v, IV(37));
      port_quad::quotients(n, dg, r.g, d);
      V(1) = dv2nrm_(&n, dg);
      if (r.hess) {
        const f_int m1 = -1;
        ds7dmp_(&n, r.h, r.h, d, &m1);
      }
    }
    if (IV(55) != 0) {
      f_int c = IV(55);
      IV(55) = 0;
      return stop(r, c);
    }
    if (IV(35) == 0) goto update;
    V(8) = r.hess ? V(35) / (1 + V(21)) : V(35);
    IV(35) = 0;
    goto newiter;
  }
  // Fresh start, storage-only call or restart.
  if (i == 0) {
    const f_int two = 2;
    divset_(&two, iv, &r.liv, &r.lv, v);
  }
  i = IV(1);
  if (i == 12 || i == 13) {
    IV(4) += v_needs(r);
    if (r.b) IV(3) += r.hess ? 3 * n : n;
  }
  {
    const f_int two = 2;
    dparck_(&two, d, iv, &r.liv, &r.lv, &n, v);
  }
  i = IV(1);
  if (i > 14) return;
  if (r.hess && (i >= 12 && i <= 14) && r.lh < nn) {
    IV(1) = r.b ? 81 : 66;
    return;
  }
  if (r.hess && i < 12 && r.lh < nn) {
    IV(1) = r.b ? 81 : 66;
    return;
  }
  if (i >= 3 && i <= 8) {
    rstrst = 3;
    goto assess;
  }
  if (i == 9 || i == 11) goto restart6b;
  if (i == 10) goto newiter;
  if (i == 12 || i == 13) {
    layout(r);
    if (i == 13) {
      IV(1) = 14;
      return;
    }
  }
  // Initialise (12, 14).
  IV(31) = 0;
  IV(6) = 1;
  IV(30) = 1;
  IV(7) = 1;
  IV(35) = -1;
  IV(5) = 1;
  IV(11) = 1;
  IV(2) = 0;
  IV(55) = 0;
  IV(8) = 0;
  V(9) = 0;
  if (r.b) {
    f_int *pm = permv(r);
    IV(48) = n;
    for (f_int k = 0; k < n; k++) pm[k] = k + 1;
    for (f_int k = 0; k < n; k++)
      if (r.b[2 * k] > r.b[2 * k + 1]) {
        IV(1) = 82;
        return;
      }
    if (r.hess) {
      f_int *inv = pm + n;
      for (f_int k = 0; k < 2 * n; k++) inv[k] = 0;
    }
  }
  if (V(38) >= 0)
    for (f_int k = 0; k < n; k++) d[k] = V(38);
  if (!r.hess) {
    if (IV(25) == 1) {
      double *L = at(v, IV(42));
      for (f_int k = 0; k < nn; k++) L[k] = 0;
      for (f_int k = 1; k <= n; k++) L[tri(k) + k - 1] = d[k - 1] > 0 ? d[k - 1] : 1.0;
    }
  } else {
    V(5) = 0;
    double *dtol = at(v, IV(59));
    if (V(39) > 0)
      for (f_int k = 0; k < n; k++) dtol[k] = V(39);
    if (V(40) > 0)
      for (f_int k = 0; k < n; k++) dtol[n + k] = V(40);
  }
  IV(1) = 1;
  if (r.b) port::project(n, r.b, x);
  return;

newiter:
  if (r.trace) r.trace(d, r.g, iv, &r.liv, &r.lv, &n, v, x);
  if (IV(31) >= IV(18)) return stop(r, 10);
newiter_nolimit:
  IV(31)++;
  if (IV(31) > 1) {
    double t;
    if (r.hess) {
      step = at(v, IV(40));
      double s = 0;
      for (f_int k = 0; k < n; k++) s += (d[k] * step[k]) * (d[k] * step[k]);
      t = V(16) * std::sqrt(s);
    } else {
      t = V(16) * V(2);
    }
    if (!r.b || V(16) < 1 || t > V(8)) V(8) = t;
  }
  V(13) = V(10);
  IV(29) = 4;
  IV(33) = -1;
  x0 = at(v, IV(43));
  for (f_int k = 0; k < n; k++) x0[k] = x[k];
  if (!r.hess) {
    double *g0 = g0vec(r);
    for (f_int k = 0; k < n; k++) g0[k] = r.g[k];
  }
evallimit:
  if (IV(6) >= IV(17)) {
    IV(1) = 9;
    if (V(10) >= V(13)) return stop(r, 9);
    IV(55) = 9;
    goto gradreq;
  }
  goto stepcomp;
restart6b:
  if (V(10) < V(13)) {
    V(16) = 1;
    if (!r.hess) {
      // The gradient at X is current: the next iteration starts from it.
    }
    goto newiter_nolimit;
  }
  goto evallimit;

stepcomp:
  step = at(v, IV(40));
  x0 = at(v, IV(43));
  dg = at(v, IV(37));
  if (!r.b) {
    if (!r.hess) {
      double *L = at(v, IV(42)), *nwt = at(v, IV(34));
      if (IV(33) < 0) {
        dl7ivm_(&n, nwt, L, r.g);
        V(6) = 0.5 * dd7tpr_(&n, nwt, nwt);
        dl7itv_(&n, nwt, L, nwt);
        for (f_int k = 0; k < n; k++) step[k] = d[k] * nwt[k];
        V(3) = dv2nrm_(&n, step);
        port_quad::quotients(n, dg, dg, d);
        dl7tvm_(&n, step, L, dg);
        V(44) = dv2nrm_(&n, step);
        IV(33) = 0;
      }
      dd7dog_(dg, &r.lv, &n, nwt, step, v);
    } else {
      f_int ka = IV(33);
      dg7qts_(d, dg, r.h, &ka, at(v, IV(42)), &n, step, v, at(v, IV(34)));
      IV(33) = ka;
    }
  } else {
    port::BoundBox box{r.b, x0, d};
    long nc = free_at_start(r, x0);
    if (!r.hess) {
      // A step recomputed within the iteration (a smaller radius after a
      // rejected trial) finds the Newton step it needs where the previous
      // one left it: the first halves of the Newton-step area and the step
      // routine's halves of the X0 and STEP areas.  They serve only the
      // gradient the iteration started from (saved as G0), so a gradient
      // changed since is never paired with them.
      double *g0 = g0vec(r);
      if (IV(33) < 0 || std::memcmp(g0, r.g, sizeof(double) * static_cast<size_t>(n)) != 0) IV(33) = 0;
      port::NewtonKept kept{&IV(33), at(v, IV(43) + n), at(v, IV(34)), at(v, IV(40) + n)};
      port::dogleg_bounded(n, nc, permv(r), at(v, IV(42)), r.g, box, v, step, &kept);
    } else {
      port::mh_bounded(n, nc, permv(r), r.h, r.g, box, v, step);
      IV(33) = 0;
    }
    IV(48) = nc;
  }
  if (IV(29) == 6) {
    rstrst = IV(9) == 2 ? 2 : 3;
    goto assess;
  }
  IV(2) = 0;
  if (V(2) <= 0) {
    rstrst = 3;
    goto assess;
  }
  if (IV(29) == 5 && V(16) > 1 && V(7) <= 1.2 * V(11)) {
    rstrst = IV(9) == 2 ? 0 : 3;
    goto assess;
  }
  for (f_int k = 0; k < n; k++) x[k] = x0[k] + step[k];
  if (r.b) port::project(n, r.b, x);
  IV(6)++;
  IV(1) = 1;
  return;

assess: {
  step = at(v, IV(40));
  x0 = at(v, IV(43));
  V(17) = drldst_(&n, d, x, x0);
  da7sst_(iv, &r.liv, &r.lv, v);
  double *lg = lastgood(r);
  switch (IV(9)) {
    case 1:
      for (f_int k = 0; k < n; k++) x[k] = x0[k];
      break;
    case 2:
      for (f_int k = 0; k < n; k++) lg[k] = x[k];
      break;
    case 3:
      for (f_int k = 0; k < n; k++) {
        x[k] = lg[k];
        step[k] = x[k] - x0[k];
      }
      if (IV(33) == lts_kept && r.b && !r.hess) IV(33) = -1;
      V(17) = drldst_(&n, d, x, x0);
      IV(9) = rstrst;
      break;
    default: break;
  }
  switch (IV(29)) {
    case 1:
    case 5:
      V(8) = V(16) * V(2);
      goto evallimit;
    case 2:
    case 3:
    case 4: goto accept;
    case 6:
      V(8) = V(36);
      goto stepcomp;
    case 13: return stop(r, 64);
    case 14:
      IV(29) = 4;
      goto update;
    default:
      if (IV(29) >= 7 && IV(29) <= 12) {
        IV(55) = IV(29) - 4;
        if (V(10) >= V(13) || IV(13) == 14) {
          f_int c = IV(55);
          IV(55) = 0;
          return stop(r, c);
        }
        IV(13) = 14;
        goto accept;
      }
      // Codes 0 and others: shrink and retry.
      V(8) = V(16) * V(2);
      goto evallimit;
  }
}

accept:
  step = at(v, IV(40));
  x0 = at(v, IV(43));
  if (r.b)
    for (f_int k = 0; k < n; k++) step[k] = x[k] - x0[k];
  if (r.b && !r.hess) IV(33) = -1;
  if (IV(29) == 3) {
    double *w = r.hess && r.b ? at(v, IV(40) + 2 * n) : at(v, IV(41));
    if (!r.hess) {
      if (r.b) {
        hess_times_step(r, w, lts_area(r));
        IV(33) = lts_kept;
      } else {
        hess_times_step(r, w);
      }
    } else {
      hess_times_step(r, w);  // model gradient at the new point (needs the current G)
    }
  }
  if (!r.hess && r.b) {
    double *g0 = g0vec(r);
    for (f_int k = 0; k < n; k++) g0[k] = r.g[k];
  }
gradreq:
  IV(30)++;
  IV(2) = 0;
  IV(1) = 2;
  return;

update: {
  const bool lts = r.b && !r.hess && IV(33) == lts_kept;
  if (r.b && !r.hess) IV(33) = -1;  // L changes below
  step = at(v, IV(40));
  if (!r.hess) {
    double *y = g0vec(r);
    for (f_int k = 0; k < n; k++) y[k] = r.g[k] - y[k];
    struct Work {
      std::vector<double> t, s, yy, w, z;
    };
    thread_local Work wk;
    const port::KeptWork<Work> work_kept(wk, n);
    if (IV(29) == 3) {
      double *w = at(v, IV(41));
      std::vector<double> &t = wk.t;
      port::zeroed(t, static_cast<size_t>(n));
      for (f_int k = 0; k < n; k++) t[k] = w[k] - y[k];
      port_quad::quotients(n, t.data(), t.data(), d);
      if (dv2nrm_(&n, t.data()) <= V(1) * V(29) || dd7tpr_(&n, r.g, step) < V(4) * V(30)) V(16) = V(23);
    }
    double *L = at(v, IV(42));
    for (std::vector<double> *a : {&wk.s, &wk.yy, &wk.w, &wk.z}) port::zeroed(*a, static_cast<size_t>(n));
    std::vector<double> &s = wk.s, &yy = wk.yy, &w = wk.w, &z = wk.z;
    if (r.b) {
      f_int *pm = permv(r);
      for (f_int k = 0; k < n; k++) {
        s[k] = step[pm[k] - 1];
        yy[k] = y[pm[k] - 1];
      }
    } else {
      for (f_int k = 0; k < n; k++) {
        s[k] = step[k];
        yy[k] = y[k];
      }
    }
    // W = L' S (kept from the radius tests when current), Z, then L
    // updated in place: dw7zbf_ and dl7upd_.
    if (lts) {
      const double *t = lts_area(r);
      std::copy(t, t + n, w.begin());
    } else {
      dl7tvm_(&n, w.data(), L, s.data());
    }
    port::zbf_and_update(L, &n, s.data(), w.data(), yy.data(), z.data());
  } else if (IV(29) == 3) {
    double *w = r.b ? at(v, IV(40) + 2 * n) : at(v, IV(41));
    std::vector<double> t(n);
    for (f_int k = 0; k < n; k++) t[k] = w[k] - r.g[k];
    port_quad::quotients(n, t.data(), t.data(), d);
    if (dv2nrm_(&n, t.data()) <= V(1) * V(29) || dd7tpr_(&n, r.g, step) < V(4) * V(30)) V(16) = V(23);
  }
  goto newiter;
}
}

/* The finite-difference gradient wrapper around a secant driver. */
using Inner = void (*)(Run &);

void fd_minimise(Run &r) {
  f_int *iv = r.iv;
  double *v = r.v;
  const f_int n = r.n;
  f_int i = IV(1);
  auto call = [&](f_int gloc) {
    r.g = at(v, gloc);
    minimise(r);
  };
  if (i == 1) {
    call(IV(28));
  } else if (i == 2) {
    if (IV(2) != 0) {
      call(IV(28));
    } else {
      goto diff;
    }
  } else {
    if (i == 0) {
      const f_int two = 2;
      divset_(&two, iv, &r.liv, &r.lv, v);
      i = IV(1);
    }
    bool storage_only = i == 13;
    if (i == 12 || i == 13) {
      IV(4) += 2 * n + 6;
      IV(1) = 13;
      call(1);
      if (IV(1) != 14) return;
      IV(28) = IV(47) + n + 6;
      IV(47) = IV(28) + n;
      if (storage_only) return;
      call(IV(28));
    } else {
      call(IV(28));
    }
  }
  for (;;) {
    if (IV(1) != 2) return;
    {
      // A gradient is wanted: start the differences.
      double *g = at(v, IV(28)), *alpha = g - n, *w = alpha - 6;
      if (IV(31) == 0)
        for (f_int k = 0; k < n; k++) g[k] = 0;
      double *L = at(v, IV(42));
      std::vector<double> a(n);
      for (f_int k = 1; k <= n; k++) {
        double s = 0;
        for (f_int m = 1; m <= k; m++) s += L[tri(k) + m - 1] * L[tri(k) + m - 1];
        a[k - 1] = s;
      }
      if (r.b) {
        f_int *pm = permv(r);
        for (f_int k = 0; k < n; k++) alpha[pm[k] - 1] = a[k];
      } else {
        for (f_int k = 0; k < n; k++) alpha[k] = a[k];
      }
      (void)w;
      IV(30)--;
      IV(57) = 0;
      *r.fx = V(10);
    }
  diff: {
    double *g = at(v, IV(28)), *alpha = g - n, *w = alpha - 6;
    f_int irc = IV(57);
    if (r.b)
      ds3grd_(alpha, r.b, r.d, &V(42), r.fx, g, &irc, &n, w, r.x);
    else
      ds7grd_(alpha, r.d, &V(42), r.fx, g, &irc, &n, w, r.x);
    IV(57) = irc;
    if (irc == 0) {
      IV(1) = 2;
      call(IV(28));
      continue;
    }
    if (r.b && irc > n) {
      IV(2) = 1;
      IV(1) = 2;
      call(IV(28));
      continue;
    }
    IV(30)++;
    IV(1) = 2;
    return;
  }
  }
}

/* Checks the caller's vectors against the sizes a driver uses: B (2N,
 * bounded drivers), D, G and X (N), FX (1), H (LH), IV (LIV, at least 1)
 * and V (LV). */
void check_args(const char *name, const double *b, const double *d, const double *fx, const double *g,
                const double *h, const f_int *iv, const f_int *lh, const f_int *liv, const f_int *lv,
                const f_int *n, const double *v, const double *x) {
  s_arg_check need(name);
  double nn = need.count(n, "N"), nliv = need.count(liv, "LIV"), nlv = need.count(lv, "LV");
  if (b) need(b, 2 * nn, "B");
  need(d, nn, "D");
  need(fx, 1, "FX");
  if (g) need(g, nn, "G");
  if (h) need(h, need.count(lh, "LH"), "H");
  need(iv, nliv < 1 ? 1 : nliv, "IV");
  need(v, nlv, "V");
  need(x, nn, "X");
}

}  // namespace

void drmng_(double *d, double *fx, double *g, f_int *iv, const f_int *liv, const f_int *lv, const f_int *n,
            double *v, double *x) {
  check_args("drmng", nullptr, d, fx, g, nullptr, iv, nullptr, liv, lv, n, v, x);
  Run r{nullptr, d, fx, g, nullptr, iv, *liv, *lv, *n, 0, v, x, false, nullptr};
  minimise(r);
}

void drmnh_(double *d, double *fx, double *g, double *h, f_int *iv, const f_int *lh, const f_int *liv,
            const f_int *lv, const f_int *n, double *v, double *x) {
  check_args("drmnh", nullptr, d, fx, g, h, iv, lh, liv, lv, n, v, x);
  Run r{nullptr, d, fx, g, h, iv, *liv, *lv, *n, *lh, v, x, true, nullptr};
  minimise(r);
}

void drmnf_(double *d, double *fx, f_int *iv, const f_int *liv, const f_int *lv, const f_int *n, double *v,
            double *x) {
  check_args("drmnf", nullptr, d, fx, nullptr, nullptr, iv, nullptr, liv, lv, n, v, x);
  Run r{nullptr, d, fx, nullptr, nullptr, iv, *liv, *lv, *n, 0, v, x, false, nullptr};
  fd_minimise(r);
}

void drmngb_(const double *b, double *d, double *fx, double *g, f_int *iv, const f_int *liv, const f_int *lv,
             const f_int *n, double *v, double *x) {
  check_args("drmngb", b, d, fx, g, nullptr, iv, nullptr, liv, lv, n, v, x);
  Run r{b, d, fx, g, nullptr, iv, *liv, *lv, *n, 0, v, x, false, nullptr};
  minimise(r);
}

void drmnhb_(const double *b, double *d, double *fx, double *g, double *h, f_int *iv, const f_int *lh,
             const f_int *liv, const f_int *lv, const f_int *n, double *v, double *x) {
  check_args("drmnhb", b, d, fx, g, h, iv, lh, liv, lv, n, v, x);
  Run r{b, d, fx, g, h, iv, *liv, *lv, *n, *lh, v, x, true, nullptr};
  minimise(r);
}

void drmnfb_(const double *b, double *d, double *fx, f_int *iv, const f_int *liv, const f_int *lv, const f_int *n,
             double *v, double *x) {
  check_args("drmnfb", b, d, fx, nullptr, nullptr, iv, nullptr, liv, lv, n, v, x);
  Run r{b, d, fx, nullptr, nullptr, iv, *liv, *lv, *n, 0, v, x, false, nullptr};
  fd_minimise(r);
}

/* Traced twins: the trace hook is called at each iteration summary and at
 * the exit with a stopping code. */
void msrmng_(double *d, double *fx, double *g, f_int *iv, const f_int *liv, const f_int *lv, const f_int *n,
             double *v, double *x) {
  check_args("msrmng", nullptr, d, fx, g, nullptr, iv, nullptr, liv, lv, n, v, x);
  Run r{nullptr, d, fx, g, nullptr, iv, *liv, *lv, *n, 0, v, x, false, mstrac_};
  minimise(r);
}

void msrmnh_(double *d, double *fx, double *g, double *h, f_int *iv, const f_int *lh, const f_int *liv,
             const f_int *lv, const f_int *n, double *v, double *x) {
  check_args("msrmnh", nullptr, d, fx, g, h, iv, lh, liv, lv, n, v, x);
  Run r{nullptr, d, fx, g, h, iv, *liv, *lv, *n, *lh, v, x, true, mstrac_};
  minimise(r);
}

void msrmnf_(double *d, double *fx, f_int *iv, const f_int *liv, const f_int *lv, const f_int *n, double *v,
             double *x) {
  check_args("msrmnf", nullptr, d, fx, nullptr, nullptr, iv, nullptr, liv, lv, n, v, x);
  Run r{nullptr, d, fx, nullptr, nullptr, iv, *liv, *lv, *n, 0, v, x, false, mstrac_};
  fd_minimise(r);
}
