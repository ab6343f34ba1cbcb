/*
 * port_fdhess.cpp — finite-difference Hessians for NL2SOL by reverse
 * communication: from differences of gradients (one displaced gradient
 * per component, rows averaged with their transposes as they arrive) or of
 * function values (for component k: f at x + h_k e_k, at x + h_i e_i +
 * h_k e_k for i < k, and at x - h_k e_k).  The bounded form keeps every
 * displaced point in the box and gives fixed variables zero rows.
 *
 * Each call takes the value asked for last (f in V(10) or the gradient in
 * G, with IV(2) set when it could not be computed) and says in IRT what it
 * wants next: 1 f at X, 2 the gradient at X, 3 done (X restored, V(10) the
 * base value again, IV(74) the location of the Hessian or -2 when a
 * displaced point could not be evaluated).
 *
 * State: IV(35) is the component being differenced (0 when no phase is in
 * progress); V(51), V(52) the saved coordinate and step of that component,
 * V(53) f at the base point; the packed Hessian is built at abs(IV(56)),
 * which is made negative while it is incomplete.  At IV(65), after the P
 * values kept there for the caller, this code keeps: the steps (P), the
 * base gradient or the values f(x + h_j e_j) (P), the base point (P), then
 * the index of the pending cross difference, the first size of the current
 * step and whether the step has been reversed.
 */
#include <algorithm>
#include <cmath>

#include "stats/port/port.h"

#define IV(k) iv[(k) - 1]
#define V(k) v[(k) - 1]

namespace {

inline long tri(long i) { return i * (i - 1) / 2; }

struct Layout {
  double *h, *saved, *base, *h_packed;
  double &sub, &first, &reversed;
};

Layout layout(f_int *iv, double *v, long p) {
  double *w = v + IV(65) - 1 + p;
  return Layout{w, w + p, w + 2 * p, v + std::labs(IV(56)) - 1, w[3 * p], w[3 * p + 1], w[3 * p + 2]};
}

double &hess(const Layout &L, long i, long j) {  // 1-based, i >= j
  return L.h_packed[tri(i) + j - 1];
}

bool fixed(const double *b, long k) { return b && b[2 * (k - 1)] >= b[2 * (k - 1) + 1]; }
bool inside(const double *b, long k, double x) {
  return !b || (x >= b[2 * (k - 1)] && x <= b[2 * (k - 1) + 1]);
}

// The phase is over: X back at the base point, V(10) the base value.
void finish(f_int *iv, double *v, long p, double *x, const Layout &L, f_int *irt, bool failed) {
  for (long i = 0; i < p; i++) x[i] = L.base[i];
  V(10) = V(53);
  IV(74) = failed ? -2 : std::labs(IV(56));
  if (!failed) IV(56) = std::labs(IV(56));
  IV(35) = 0;
  *irt = 3;
}

/* Sets up component k's step (the sign rule, then the box); false when no
 * displaced point fits. */
bool start_component(const double *b, const double *d, long k, const double *x, double factor, const Layout &L) {
  double xk = x[k - 1];
  double h = std::max(std::fabs(xk), 1.0 / d[k - 1]) * factor;
  if (xk < 0) h = -h;
  if (!inside(b, k, xk + h)) {
    h = -h;
    if (!inside(b, k, xk + h)) return false;
  }
  L.h[k - 1] = h;
  L.first = std::fabs(h);
  L.reversed = 0;
  L.sub = 0;
  return true;
}

// Puts X at the point of the current request of component k.
void place(long p, long k, double *x, const Layout &L, const double *b) {
  for (long i = 0; i < p; i++) x[i] = L.base[i];
  long sub = static_cast<long>(L.sub);
  double hk = L.h[k - 1];
  if (sub == 0) {
    x[k - 1] += hk;
  } else if (sub < k) {
    x[sub - 1] += L.h[sub - 1];
    x[k - 1] += hk;
  } else {  // the second diagonal point: x - h, or x + 2h when only one side fits
    x[k - 1] = inside(b, k, L.base[k - 1] - hk) ? L.base[k - 1] - hk : L.base[k - 1] + 2 * hk;
  }
}

// Puts X at the point of the current request and says what is wanted.
void request(long p, long k, double *x, const Layout &L, const double *b, bool by_f, f_int *irt) {
  place(p, k, x, L, b);
  *irt = by_f ? 1 : 2;
}

// Moves on to the first component after k that is not fixed.
void advance(const double *b, const double *d, long k, f_int *iv, double *v, long p, double *x, const Layout &L,
             double factor, bool by_f, f_int *irt) {
  k++;
  while (k <= p && fixed(b, k)) k++;
  if (k > p) {
    finish(iv, v, p, x, L, irt, false);
    return;
  }
  IV(35) = k;
  if (!start_component(b, d, k, L.base, factor, L)) {
    finish(iv, v, p, x, L, irt, true);
    return;
  }
  V(51) = L.base[k - 1];
  V(52) = L.h[k - 1];
  request(p, k, x, L, b, by_f, irt);
}

// After the point of cross difference i (or the first point when i is 0)
// of component k: the next cross difference, or the second diagonal point.
void next_cross(const double *b, long i, long k, f_int *iv, double *v, long p, double *x, const Layout &L,
                f_int *irt) {
  i++;
  while (i < k && fixed(b, i)) i++;
  L.sub = static_cast<double>(i);
  if (i == k && !inside(b, k, L.base[k - 1] - L.h[k - 1]) && !inside(b, k, L.base[k - 1] + 2 * L.h[k - 1])) {
    finish(iv, v, p, x, L, irt, true);  // no room for the diagonal's second point
    return;
  }
  request(p, k, x, L, b, true, irt);
}

void fd_hessian(const double *b, const double *d, double *g, f_int *irt, f_int *iv, const f_int *pp, double *v,
                double *x) {
  const long p = *pp;
  const bool by_f = IV(15) < 0;
  const double factor = by_f ? V(42) : V(44);
  if (IV(35) < 1) {  // a new phase at the current X, with f in V(10) and g in G
    IV(56) = -std::labs(IV(56));
    IV(74) = 0;
    IV(33) = -1;
    V(53) = V(10);
    Layout L = layout(iv, v, p);
    for (long i = 0; i < p; i++) L.base[i] = x[i];
    if (!by_f)
      for (long i = 0; i < p; i++) L.saved[i] = g[i];
    for (long i = 0; i < p * (p + 1) / 2; i++) L.h_packed[i] = 0;
    advance(b, d, 0, iv, v, p, x, L, factor, by_f, irt);
    return;
  }
  Layout L = layout(iv, v, p);
  const long k = IV(35);
  const double hk = L.h[k - 1];
  if (IV(2) != 0) {  // the point asked for could not be evaluated
    IV(2) = 0;
    // unbounded: reverse and halve the step once; bounded: halve it while
    // it stays above a tenth of its first size
    bool again = b ? std::fabs(hk) / 2 > 0.1 * L.first : L.reversed == 0;
    if (!again) {
      finish(iv, v, p, x, L, irt, true);
      return;
    }
    L.h[k - 1] = b ? hk / 2 : -hk / 2;
    L.reversed = 1;
    L.sub = 0;
    V(52) = L.h[k - 1];
    request(p, k, x, L, b, by_f, irt);
    return;
  }
  if (!by_f) {
    // row k from the gradient at x + h_k e_k; the entries (k, i < k) are
    // averaged with the values row i left there
    for (long i = 1; i <= p; i++) {
      if (fixed(b, i)) continue;
      double dk = (g[i - 1] - L.saved[i - 1]) / hk;
      if (i < k)
        hess(L, k, i) = 0.5 * (hess(L, k, i) + dk);
      else if (i == k)
        hess(L, k, k) = dk;
      else
        hess(L, i, k) = dk;
    }
    advance(b, d, k, iv, v, p, x, L, factor, by_f, irt);
    return;
  }
  const long sub = static_cast<long>(L.sub);
  const double f = V(10), f0 = V(53);
  if (sub == 0) {
    L.saved[k - 1] = f;
    next_cross(b, 0, k, iv, v, p, x, L, irt);
  } else if (sub < k) {
    hess(L, k, sub) = (f - L.saved[sub - 1] - L.saved[k - 1] + f0) / (L.h[sub - 1] * hk);
    next_cross(b, sub, k, iv, v, p, x, L, irt);
  } else {
    if (inside(b, k, L.base[k - 1] - hk))
      hess(L, k, k) = (L.saved[k - 1] - 2 * f0 + f) / (hk * hk);
    else  // one-sided: f(x + 2h) - 2 f(x + h) + f(x)
      hess(L, k, k) = (f - 2 * L.saved[k - 1] + f0) / (hk * hk);
    advance(b, d, k, iv, v, p, x, L, factor, by_f, irt);
  }
}

}  // namespace

void df7hes_(const double *d, double *g, f_int *irt, f_int *iv, const f_int *liv, const f_int *lv, const f_int *p,
             double *v, double *x) {
  (void)liv, (void)lv;
  fd_hessian(nullptr, d, g, irt, iv, p, v, x);
}

void df7dhb_(const double *b, const double *d, double *g, f_int *irt, f_int *iv, const f_int *liv, const f_int *lv,
             const f_int *p, double *v, double *x) {
  (void)liv, (void)lv;
  fd_hessian(b, d, g, irt, iv, p, v, x);
}
