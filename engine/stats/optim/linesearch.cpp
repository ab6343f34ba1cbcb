/*
 * linesearch.cpp — the safeguarded line search of L-BFGS-B (Moré and
 * Thuente): dcsrch looks for a step that satisfies the sufficient-decrease
 * condition f(stp) <= f(0) + ftol stp f'(0) and the curvature condition
 * |f'(stp)| <= gtol |f'(0)|; dcstep computes each trial from cubic and
 * quadratic interpolation and keeps the interval of uncertainty.
 *
 * Both work by reverse communication: the caller evaluates f and its
 * directional derivative at stp and calls again while the status is "FG".
 * The state lives in the caller's save arrays: two integers (brackt, stage)
 * and thirteen doubles.
 */
#include "stats/optim/lbfgsb_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vorel_optim {

namespace {
const double xtrapl = 1.1, xtrapu = 4.0;  // extrapolation limits
}  // namespace

/* One safeguarded step of the search; updates the interval ends and stp. */
void dcstep(double *stx, double *fx, double *dx, double *sty, double *fy, double *dy, double *stp,
            double fp, double dp, bool *brackt, double stpmin, double stpmax) {
  double sgnd = dp * (*dx / std::fabs(*dx));
  double stpf, stpc, stpq, theta, s, gamma, p, q, r;
  if (fp > *fx) {
    // higher value: the minimiser is bracketed between stx and stp
    theta = 3.0 * (*fx - fp) / (*stp - *stx) + *dx + dp;
    s = std::max({std::fabs(theta), std::fabs(*dx), std::fabs(dp)});
    gamma = s * std::sqrt((theta / s) * (theta / s) - (*dx / s) * (dp / s));
    if (*stp < *stx) gamma = -gamma;
    p = (gamma - *dx) + theta;
    q = ((gamma - *dx) + gamma) + dp;
    r = p / q;
    stpc = *stx + r * (*stp - *stx);
    stpq = *stx + ((*dx / ((*fx - fp) / (*stp - *stx) + *dx)) / 2.0) * (*stp - *stx);
    if (std::fabs(stpc - *stx) < std::fabs(stpq - *stx))
      stpf = stpc;
    else
      stpf = stpc + (stpq - stpc) / 2.0;
    *brackt = true;
  } else if (sgnd < 0.0) {
    // the derivatives have opposite signs: bracketed
    theta = 3.0 * (*fx - fp) / (*stp - *stx) + *dx + dp;
    s = std::max({std::fabs(theta), std::fabs(*dx), std::fabs(dp)});
    gamma = s * std::sqrt((theta / s) * (theta / s) - (*dx / s) * (dp / s));
    if (*stp > *stx) gamma = -gamma;
    p = (gamma - dp) + theta;
    q = ((gamma - dp) + gamma) + *dx;
    r = p / q;
    stpc = *stp + r * (*stx - *stp);
    stpq = *stp + (dp / (dp - *dx)) * (*stx - *stp);
    stpf = std::fabs(stpc - *stp) > std::fabs(stpq - *stp) ? stpc : stpq;
    *brackt = true;
  } else if (std::fabs(dp) < std::fabs(*dx)) {
    // lower value, same sign, smaller derivative magnitude
    theta = 3.0 * (*fx - fp) / (*stp - *stx) + *dx + dp;
    s = std::max({std::fabs(theta), std::fabs(*dx), std::fabs(dp)});
    gamma = s * std::sqrt(std::max(0.0, (theta / s) * (theta / s) - (*dx / s) * (dp / s)));
    if (*stp > *stx) gamma = -gamma;
    p = (gamma - dp) + theta;
    q = (gamma + (*dx - dp)) + gamma;
    r = p / q;
    if (r < 0.0 && gamma != 0.0)
      stpc = *stp + r * (*stx - *stp);
    else if (*stp > *stx)
      stpc = stpmax;
    else
      stpc = stpmin;
    stpq = *stp + (dp / (dp - *dx)) * (*stx - *stp);
    if (*brackt) {
      stpf = std::fabs(stpc - *stp) < std::fabs(stpq - *stp) ? stpc : stpq;
      if (*stp > *stx)
        stpf = std::min(*stp + 0.66 * (*sty - *stp), stpf);
      else
        stpf = std::max(*stp + 0.66 * (*sty - *stp), stpf);
    } else {
      stpf = std::fabs(stpc - *stp) > std::fabs(stpq - *stp) ? stpc : stpq;
      stpf = std::min(stpmax, stpf);
      stpf = std::max(stpmin, stpf);
    }
  } else {
    // lower value, same sign, derivative not decreasing in magnitude
    if (*brackt) {
      theta = 3.0 * (fp - *fy) / (*sty - *stp) + *dy + dp;
      s = std::max({std::fabs(theta), std::fabs(*dy), std::fabs(dp)});
      gamma = s * std::sqrt((theta / s) * (theta / s) - (*dy / s) * (dp / s));
      if (*stp > *sty) gamma = -gamma;
      p = (gamma - dp) + theta;
      q = ((gamma - dp) + gamma) + *dy;
      r = p / q;
      stpc = *stp + r * (*sty - *stp);
      stpf = stpc;
    } else if (*stp > *stx) {
      stpf = stpmax;
    } else {
      stpf = stpmin;
    }
  }
  if (fp > *fx) {
    *sty = *stp;
    *fy = fp;
    *dy = dp;
  } else {
    if (sgnd < 0.0) {
      *sty = *stx;
      *fy = *fx;
      *dy = *dx;
    }
    *stx = *stp;
    *fx = fp;
    *dx = dp;
  }
  *stp = stpf;
}

/* The search proper; `status` is "START" on the first call of a search. */
void dcsrch(double f, double g, double *stp, double ftol, double gtol, double xtol, double stpmin,
            double stpmax, char *status, s_int *isave, double *dsave) {
  if (std::strncmp(status, "START", 5) == 0) {
    if (*stp < stpmin) std::strcpy(status, "ERROR: STP .LT. STPMIN");
    if (*stp > stpmax) std::strcpy(status, "ERROR: STP .GT. STPMAX");
    if (g >= 0.0) std::strcpy(status, "ERROR: INITIAL G .GE. ZERO");
    if (ftol < 0.0) std::strcpy(status, "ERROR: FTOL .LT. ZERO");
    if (gtol < 0.0) std::strcpy(status, "ERROR: GTOL .LT. ZERO");
    if (xtol < 0.0) std::strcpy(status, "ERROR: XTOL .LT. ZERO");
    if (stpmin < 0.0) std::strcpy(status, "ERROR: STPMIN .LT. ZERO");
    if (stpmax < stpmin) std::strcpy(status, "ERROR: STPMAX .LT. STPMIN");
    if (std::strncmp(status, "ERROR", 5) == 0) return;
    isave[0] = 0;  // brackt
    isave[1] = 1;  // stage
    double finit = f, ginit = g, gtest = ftol * ginit, width = stpmax - stpmin;
    double vals[13] = {ginit, gtest, ginit, ginit, finit, finit, finit, 0.0, 0.0,
                       0.0,   *stp + xtrapu * *stp, width, 2.0 * width};
    for (int i = 0; i < 13; i++) dsave[i] = vals[i];
    std::strcpy(status, "FG");
    return;
  }
  bool brackt = isave[0] != 0;
  s_int stage = isave[1];
  double ginit = dsave[0], gtest = dsave[1], gx = dsave[2], gy = dsave[3], finit = dsave[4],
         fx = dsave[5], fy = dsave[6], stx = dsave[7], sty = dsave[8], stmin = dsave[9],
         stmax = dsave[10], width = dsave[11], width1 = dsave[12];
  double ftest = finit + *stp * gtest;
  if (stage == 1 && f <= ftest && g >= 0.0) stage = 2;
  if (brackt && (*stp <= stmin || *stp >= stmax))
    std::strcpy(status, "WARNING: ROUNDING ERRORS PREVENT PROGRESS");
  if (brackt && stmax - stmin <= xtol * stmax) std::strcpy(status, "WARNING: XTOL TEST SATISFIED");
  if (*stp == stpmax && f <= ftest && g <= gtest) std::strcpy(status, "WARNING: STP = STPMAX");
  if (*stp == stpmin && (f > ftest || g >= gtest)) std::strcpy(status, "WARNING: STP = STPMIN");
  if (f <= ftest && std::fabs(g) <= gtol * (-ginit)) std::strcpy(status, "CONVERGENCE");
  if (std::strncmp(status, "WARN", 4) != 0 && std::strncmp(status, "CONV", 4) != 0) {
    if (stage == 1 && f <= fx && f > ftest) {
      // the modified function f(stp) - stp gtest, until decrease is seen
      double fm = f - *stp * gtest, fxm = fx - stx * gtest, fym = fy - sty * gtest;
      double gm = g - gtest, gxm = gx - gtest, gym = gy - gtest;
      dcstep(&stx, &fxm, &gxm, &sty, &fym, &gym, stp, fm, gm, &brackt, stmin, stmax);
      fx = fxm + stx * gtest;
      fy = fym + sty * gtest;
      gx = gxm + gtest;
      gy = gym + gtest;
    } else {
      dcstep(&stx, &fx, &gx, &sty, &fy, &gy, stp, f, g, &brackt, stmin, stmax);
    }
    if (brackt) {
      if (std::fabs(sty - stx) >= 0.66 * width1) *stp = stx + 0.5 * (sty - stx);
      width1 = width;
      width = std::fabs(sty - stx);
    }
    if (brackt) {
      stmin = std::min(stx, sty);
      stmax = std::max(stx, sty);
    } else {
      stmin = *stp + xtrapl * (*stp - stx);
      stmax = *stp + xtrapu * (*stp - stx);
    }
    *stp = std::max(*stp, stpmin);
    *stp = std::min(*stp, stpmax);
    if ((brackt && (*stp <= stmin || *stp >= stmax)) || (brackt && stmax - stmin <= xtol * stmax))
      *stp = stx;
    std::strcpy(status, "FG");
  }
  isave[0] = brackt ? 1 : 0;
  isave[1] = stage;
  double vals[13] = {ginit, gtest, gx, gy, finit, fx, fy, stx, sty, stmin, stmax, width, width1};
  for (int i = 0; i < 13; i++) dsave[i] = vals[i];
}

}  // namespace vorel_optim
