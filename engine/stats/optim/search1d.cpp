/*
 * search1d.cpp — one-dimensional minimisation (Brent's golden section with
 * parabolic interpolation) and root finding (Brent's bisection with secant
 * and inverse quadratic interpolation), both by reverse communication: each
 * call returns the next abscissa to evaluate (status 1) or the answer
 * (status 0), and the S caller evaluates the function in between.
 *
 * The state of a search lives in a record pushed by its starting call and
 * popped when it returns its answer, so a function that itself minimises
 * or solves (a nested search) does not disturb the search that called it.
 */
#include <cmath>
#include <vector>

#include "core/interface/arg_check.h"
#include "core/s_types.h"

S_EXPORT void fmin1d_(double *ctl, s_int *status);
S_EXPORT void root1d_(double *ctl, s_int *status);

namespace {

struct fmin_state {
  double a, b, x, fx, w, fw, v, fv, u, fu, d, e, tol, tol1, tol3, xm, t2, eps;
};
struct root_state {
  double a, fa, b, fb, c, fc, d, e, tol, tol1, xm, eps;
};

std::vector<fmin_state> fmin_stack;
std::vector<root_state> root_stack;

// Steps 3 to 6 of the minimiser: the convergence test, then the next abscissa.
void fmin_next(fmin_state &s, double *ctl, s_int *status) {
  s.xm = (s.a + s.b) / 2;
  s.tol1 = s.eps * std::fabs(s.x) + s.tol3;
  s.t2 = 2 * s.tol1;
  if (std::fabs(s.x - s.xm) <= s.t2 - (s.b - s.a) / 2) {
    ctl[0] = s.x;
    ctl[1] = s.fx;
    ctl[2] = s.a;
    ctl[3] = s.b;
    *status = 0;
    fmin_stack.pop_back();
    return;
  }
  bool golden = true;
  if (std::fabs(s.e) > s.tol1) {  // fit a parabola through x, w and v
    double r = (s.x - s.w) * (s.fx - s.fv);
    double q = (s.x - s.v) * (s.fx - s.fw);
    double p = (s.x - s.v) * q - (s.x - s.w) * r;
    q = 2 * (q - r);
    if (q > 0) p = -p;
    q = std::fabs(q);
    r = s.e;
    s.e = s.d;
    if (std::fabs(p) < std::fabs(q * r / 2) && p > q * (s.a - s.x) && p < q * (s.b - s.x)) {
      s.d = p / q;
      s.u = s.x + s.d;
      if (s.u - s.a < s.t2 || s.b - s.u < s.t2) s.d = s.x >= s.xm ? -s.tol1 : s.tol1;
      golden = false;
    }
  }
  if (golden) {
    s.e = s.x >= s.xm ? s.a - s.x : s.b - s.x;
    s.d = 0.3819660112501051 * s.e;
  }
  if (std::fabs(s.d) >= s.tol1)
    s.u = s.x + s.d;
  else
    s.u = s.d > 0 ? s.x + s.tol1 : s.x - s.tol1;
  ctl[0] = s.u;
  ctl[2] = s.a;
  ctl[3] = s.b;
  *status = 1;
}

// Steps 4 to 8 of the zero finder.
void root_next(root_state &s, double *ctl, s_int *status) {
  if (std::fabs(s.fc) < std::fabs(s.fb)) {
    s.a = s.b;
    s.b = s.c;
    s.c = s.a;
    s.fa = s.fb;
    s.fb = s.fc;
    s.fc = s.fa;
  }
  s.tol1 = 2 * s.eps * std::fabs(s.b) + s.tol / 2;
  s.xm = (s.c - s.b) / 2;
  if (std::fabs(s.xm) <= s.tol1 || s.fb == 0) {
    ctl[0] = s.b;
    ctl[1] = s.fb;
    *status = 0;
    root_stack.pop_back();
    return;
  }
  if (std::fabs(s.e) >= s.tol1 && std::fabs(s.fa) > std::fabs(s.fb)) {
    double p, q, r, ss = s.fb / s.fa;
    if (s.a == s.c) {  // secant
      p = 2 * s.xm * ss;
      q = 1 - ss;
    } else {  // inverse quadratic interpolation
      q = s.fa / s.fc;
      r = s.fb / s.fc;
      p = ss * (2 * s.xm * q * (q - r) - (s.b - s.a) * (r - 1));
      q = (q - 1) * (r - 1) * (ss - 1);
    }
    if (p > 0)
      q = -q;
    else
      p = -p;
    ss = s.e;
    s.e = s.d;
    if (2 * p >= 3 * s.xm * q - std::fabs(s.tol1 * q) || p >= std::fabs(ss * q / 2)) {
      s.d = s.e = s.xm;
    } else {
      s.d = p / q;
    }
  } else {
    s.d = s.e = s.xm;
  }
  s.a = s.b;
  s.fa = s.fb;
  if (std::fabs(s.d) > s.tol1)
    s.b += s.d;
  else
    s.b += s.xm > 0 ? s.tol1 : -s.tol1;
  ctl[0] = s.b;
  *status = 1;
}

}  // namespace

/* Brent's minimiser, one abscissa per call. */
void fmin1d_(double *ctl, s_int *status) {
  {
    const s_arg_check check("fmin1d");
    check(ctl, 6, "ctl");
    check(status, 1, "status");
  }
  if (*status <= 0) {
    fmin_state s{};
    s.a = ctl[0];
    s.b = ctl[1];
    s.x = ctl[2];
    s.fx = ctl[3];
    s.tol = ctl[4];
    s.eps = ctl[5];
    s.v = s.w = s.x;
    s.fv = s.fw = s.fx;
    s.e = 0;
    s.d = 0;
    s.tol3 = s.tol / 3;
    fmin_stack.push_back(s);
    fmin_next(fmin_stack.back(), ctl, status);
    return;
  }
  if (fmin_stack.empty()) {  // no search in progress: nothing to continue
    *status = 0;
    return;
  }
  fmin_state &s = fmin_stack.back();
  s.fu = ctl[1];
  if (s.fu >= s.fx) {
    if (s.u < s.x)
      s.a = s.u;
    else
      s.b = s.u;
  }
  if (s.fu <= s.fx) {
    if (s.u >= s.x)
      s.a = s.x;
    else
      s.b = s.x;
    s.v = s.w;
    s.fv = s.fw;
    s.w = s.x;
    s.fw = s.fx;
    s.x = s.u;
    s.fx = s.fu;
  }
  if (s.fu > s.fx) {
    if (s.fu <= s.fw || s.w == s.x) {
      s.v = s.w;
      s.fv = s.fw;
      s.w = s.u;
      s.fw = s.fu;
    } else if (s.fu <= s.fv || s.v == s.x || s.v == s.w) {
      s.v = s.u;
      s.fv = s.fu;
    }
  }
  fmin_next(s, ctl, status);
}

/* Brent's zero finder, one abscissa per call. */
void root1d_(double *ctl, s_int *status) {
  {
    const s_arg_check check("root1d");
    check(ctl, 6, "ctl");
    check(status, 1, "status");
  }
  if (*status <= 0) {
    root_state s{};
    s.a = ctl[0];
    s.fa = ctl[1];
    s.b = ctl[2];
    s.fb = ctl[3];
    s.tol = ctl[4];
    s.eps = ctl[5];
    s.c = s.a;
    s.fc = s.fa;
    s.d = s.e = s.b - s.a;
    root_stack.push_back(s);
    root_next(root_stack.back(), ctl, status);
    return;
  }
  if (root_stack.empty()) {
    *status = 0;
    return;
  }
  root_state &s = root_stack.back();
  s.fb = ctl[1];
  if (s.fb * (s.fc / std::fabs(s.fc)) > 0) {  // b and c no longer bracket the root
    s.c = s.a;
    s.fc = s.fa;
    s.d = s.e = s.b - s.a;
  }
  root_next(s, ctl, status);
}
