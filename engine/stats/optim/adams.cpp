/*
 * adams.cpp — the Adams integrator of initial-value problems y' = f(t, y):
 * the variable-order (1 to 12), variable-step Adams predictor-corrector
 * method in modified divided-difference form of Shampine and Gordon, with
 * local extrapolation, per-component error control, a starting-step
 * estimate, interpolation to output points and a test for stiffness.
 *
 * The derivative is an S function, so ivpab_ works by reverse
 * communication: when it needs f at (t, y) it returns flag 0 with the point
 * in tout and yexch; the caller evaluates f into yexch and calls again with
 * flag 0, and the integration resumes where it stopped (inside the driver,
 * the stepper or the starting-step routine, by the request state).
 *
 * Everything a call needs between its requests (the constants, the budget,
 * the request state, the stepper's and the starting-step routine's scalars)
 * lives in a record pushed when a call starts and popped when it returns
 * its result, so a derivative function that itself integrates does not
 * disturb the integration that called it.  What a problem needs between
 * calls lives in the caller's rwork and iwork.  Indices below are 1-based
 * as the layout of rwork and iwork is.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/s_types.h"
#include "core/interface/arg_check.h"

S_EXPORT void ivpab_(s_int *neq, double *t, double *y, double *rtol, double *atol, s_int *flag,
                     double *rwork, s_int *iwork, double *tout, double *yexch);
extern "C" f_int dblepr_(const char *label, const f_int *nchar, const double *data, const f_int *n,
                         f_charlen len);
extern "C" f_int intpr_(const char *label, const f_int *nchar, const f_int *data, const f_int *n,
                        f_charlen len);

namespace {

const double gstr[14] = {0,      0.5,    0.0833, 0.0417,  0.0264,  0.0188,  0.0143,
                         0.0114, 0.00936, 0.00789, 0.00679, 0.00592, 0.00524, 0.00468};
const double two[14] = {0, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192};

// rwork positions
const s_int ih = 3, ieps = 4, ix = 5, itstar = 6, ihold = 7, itold = 8, idelsn = 9, ialpha = 10,
            ibeta = 22, ipsi = 34, iv = 46, iwv = 58, isig = 70, ig = 83, iyp = 96;

struct record {
  // constants and the request protocol of the call
  double u, twou, fouru, big, treq, tout, tstop;
  s_int state, budget, nevals;
  s_int lwork[9];  // flags 1..8 of iwork as 0/1
  double absdel;
  // the stepper's scalars
  double p5eps, round, xold, absh, erk, erkm1, erkm2, err;
  s_int ifail, knew, km1, km2, kp1, kp2, nsp1;
  bool crash;
  // the starting step's scalars
  double dx, absdx, relper, da, delf, dfdxb, fbnd, dely, dfdub;
  s_int lk, hk;
  s_int idid;
};

std::vector<record> stack;
s_int inflop = 0;  // calls in a row that did not move t

void message(const char *text) {
  f_int len = (f_int)std::strlen(text), none = 0, nothing = 0;
  intpr_(text, &len, &nothing, &none, len);
}
void message_vector(const char *text, const double *v, s_int n) {
  f_int len = (f_int)std::strlen(text), nn = n;
  dblepr_(text, &len, v, &nn, len);
}

inline double sign(double a, double b) { return b >= 0 ? std::fabs(a) : -std::fabs(a); }

double vnrmab_(const double *v, s_int n) {
  double m = 0.0;
  for (s_int i = 0; i < n; i++) m = std::max(m, std::fabs(v[i]));
  return m;
}

// Views of the problem: rwork and iwork with 1-based accessors.
struct problem {
  s_int neq;
  double *rw;
  s_int *iw;
  double *yexch;
  double &R(s_int i) { return rw[i - 1]; }
  double *yp() { return rw + iyp - 1; }
  double *yy() { return rw + iyp - 1 + neq; }
  double *wt() { return rw + iyp - 1 + 2 * neq; }
  double *p() { return rw + iyp - 1 + 3 * neq; }
  double *phi(s_int col) { return rw + iyp - 1 + 4 * neq + (col - 1) * neq; }
  double &alpha(s_int i) { return rw[ialpha - 2 + i]; }
  double &beta(s_int i) { return rw[ibeta - 2 + i]; }
  double &psi(s_int i) { return rw[ipsi - 2 + i]; }
  double &v(s_int i) { return rw[iv - 2 + i]; }
  double &w(s_int i) { return rw[iwv - 2 + i]; }
  double &sig(s_int i) { return rw[isig - 2 + i]; }
  double &g(s_int i) { return rw[ig - 2 + i]; }
};

// Asks the caller for f at (t, yv).
void request(record &r, problem &P, s_int state, double t, const double *yv) {
  r.state = state;
  r.treq = t;
  for (s_int i = 0; i < P.neq; i++) P.yexch[i] = yv[i];
}

// The interpolating polynomial of the last step and its derivative at xout.
void intpab_(problem &P, double x, const double *y, double xout, double *yout, double *ypout,
            s_int kold) {
  double g[14], rho[14], w[14];
  g[1] = rho[1] = 1.0;
  double hi = xout - x;
  s_int ki = kold + 1;
  for (s_int i = 1; i <= ki; i++) w[i] = 1.0 / i;
  double term = 0.0;
  for (s_int j = 2; j <= ki; j++) {
    double psijm1 = P.psi(j - 1);
    double gamma = (hi + term) / psijm1, eta = hi / psijm1;
    for (s_int i = 1; i <= ki + 1 - j; i++) w[i] = gamma * w[i] - eta * w[i + 1];
    g[j] = w[1];
    rho[j] = gamma * rho[j - 1];
    term = psijm1;
  }
  for (s_int l = 0; l < P.neq; l++) yout[l] = ypout[l] = 0.0;
  for (s_int j = 1; j <= ki; j++) {
    s_int i = ki + 1 - j;
    const double *ph = P.phi(i);
    for (s_int l = 0; l < P.neq; l++) {
      yout[l] += g[i] * ph[l];
      ypout[l] += rho[i] * ph[l];
    }
  }
  for (s_int l = 0; l < P.neq; l++) yout[l] = y[l] + hi * yout[l];
}

// The starting step from a towards b; returns true while a request is pending.
bool hstrab_(record &r, problem &P, double a, double b, const double *y, const double *yprime,
            const double *etol, s_int morder, double *sgn, double *pv, double *yp, double *sf,
            double *h) {
  const s_int neq = P.neq;
  if (r.state == 6) goto got_sf;
  if (r.state == 7 || r.state == 8) goto got_probe;
  r.dx = b - a;
  r.absdx = std::fabs(r.dx);
  r.relper = std::pow(r.u, 0.375);
  r.da = sign(std::max(std::min(r.relper * std::fabs(a), r.absdx), 100.0 * r.u * std::fabs(a)), r.dx);
  if (r.da == 0.0) r.da = r.relper * r.dx;
  request(r, P, 6, a + r.da, y);
  return true;
got_sf:
  for (s_int j = 0; j < neq; j++) {
    sf[j] = P.yexch[j];
    yp[j] = sf[j] - yprime[j];
  }
  r.delf = vnrmab_(yp, neq);
  r.dfdxb = r.big;
  if (r.delf < r.big * std::fabs(r.da)) r.dfdxb = r.delf / std::fabs(r.da);
  r.fbnd = vnrmab_(sf, neq);
  r.dely = r.relper * vnrmab_(y, neq);
  if (r.dely == 0.0) r.dely = r.relper;
  r.dely = sign(r.dely, r.dx);
  r.delf = vnrmab_(yprime, neq);
  r.fbnd = std::max(r.fbnd, r.delf);
  if (r.delf != 0.0) {
    for (s_int j = 0; j < neq; j++) sgn[j] = yp[j] = yprime[j];
  } else {
    for (s_int j = 0; j < neq; j++) {
      sgn[j] = 0.0;
      yp[j] = 1.0;
    }
    r.delf = vnrmab_(yp, neq);
  }
  r.dfdub = 0.0;
  r.lk = std::min(neq + 1, (s_int)3);
  r.hk = 1;
probe:
  for (s_int j = 0; j < neq; j++) pv[j] = y[j] + r.dely * (yp[j] / r.delf);
  if (r.hk != 2)
    request(r, P, 7, a, pv);
  else
    request(r, P, 8, a + r.da, pv);
  return true;
got_probe:
  for (s_int j = 0; j < neq; j++) {
    yp[j] = P.yexch[j];
    pv[j] = r.hk != 2 ? yp[j] - yprime[j] : yp[j] - sf[j];
  }
  r.fbnd = std::max(r.fbnd, vnrmab_(yp, neq));
  r.delf = vnrmab_(pv, neq);
  if (r.delf >= r.big * std::fabs(r.dely)) {
    r.dfdub = r.big;
  } else {
    r.dfdub = std::max(r.dfdub, r.delf / std::fabs(r.dely));
    if (r.hk != r.lk) {  // the next perturbation
      if (r.delf == 0.0) r.delf = 1.0;
      for (s_int j = 0; j < neq; j++) {
        double dy;
        if (r.hk != 2) {
          dy = std::fabs(pv[j]);
          if (dy == 0.0) dy = r.delf;
        } else {
          dy = y[j];
          if (dy == 0.0) dy = r.dely / r.relper;
        }
        if (sgn[j] == 0.0) sgn[j] = yp[j];
        if (sgn[j] != 0.0) dy = sign(dy, sgn[j]);
        yp[j] = dy;
      }
      r.delf = vnrmab_(yp, neq);
      r.hk++;
      goto probe;
    }
  }
  r.state = 0;
  {
    double ydpb = r.dfdxb + r.dfdub * r.fbnd;
    double tolmin = r.big, tolsum = 0.0;
    for (s_int j = 0; j < neq; j++) {
      double tolexp = std::log10(etol[j]);
      tolmin = std::min(tolmin, tolexp);
      tolsum += tolexp;
    }
    float bracket = 0.5f * ((float)tolsum / (float)neq + (float)tolmin);  // in single precision
    double tolp = std::pow(10.0, (double)bracket / (double)(morder + 1));
    *h = r.absdx;
    if (ydpb == 0.0 && r.fbnd == 0.0) {
      if (tolp < 1.0) *h = r.absdx * tolp;
    } else if (ydpb == 0.0) {
      if (tolp < r.fbnd * r.absdx) *h = tolp / r.fbnd;
    } else {
      double srydpb = std::sqrt(0.5 * ydpb);
      if (tolp < srydpb * r.absdx) *h = tolp / srydpb;
    }
    if (*h * r.dfdub > 1.0) *h = 1.0 / r.dfdub;
    *h = std::max(*h, 100.0 * r.u * std::fabs(a));
    if (*h == 0.0) *h = r.u * std::fabs(b);
    *h = sign(*h, r.dx);
  }
  return false;
}

// One step from x; returns true while a request is pending.  Without a
// pending request either the step was taken or crash is set.
bool stepab_(record &r, problem &P, double *y) {
  const s_int neq = P.neq;
  double &x = P.R(ix), &h = P.R(ih), &eps = P.R(ieps), &hold = P.R(ihold);
  s_int &k = P.iw[12 - 1], &kold = P.iw[13 - 1], &ns = P.iw[11 - 1], &ksteps = P.iw[10 - 1];
  s_int &start = r.lwork[4], &phase1 = r.lwork[5], &nornd = r.lwork[6];
  double *yp = P.yp(), *wt = P.wt(), *p = P.p();
  switch (r.state) {
    case 3: goto got_start;
    case 4: goto got_prediction;
    case 5: goto got_correction;
    case 6:
    case 7:
    case 8: goto in_hstrab;
    default: break;
  }
  r.crash = true;
  if (std::fabs(h) < r.twou * std::fabs(x)) {
    h = sign(r.twou * std::fabs(x), h);
    return false;
  }
  r.p5eps = 0.5 * eps;
  {
    double s = 0.0;
    for (s_int l = 0; l < neq; l++) s += (y[l] / wt[l]) * (y[l] / wt[l]);
    r.round = r.fouru * std::sqrt(s);
  }
  if (r.p5eps < r.round) {
    eps = 2.0 * r.round * (1.0 + r.twou);
    return false;
  }
  r.crash = false;
  P.g(1) = 1.0;
  P.g(2) = 0.5;
  P.sig(1) = 1.0;
  if (!start) {
    r.ifail = 0;
    goto block1;
  }
  request(r, P, 3, x, y);
  return true;
got_start:
  r.state = 0;
  r.nevals++;
  for (s_int l = 0; l < neq; l++) {
    yp[l] = P.yexch[l];
    P.phi(1)[l] = yp[l];
    P.phi(2)[l] = 0.0;
  }
in_hstrab:
  if (r.state != 6 && r.state != 7 && r.state != 8) r.state = 0;
  else r.nevals++;
  if (hstrab_(r, P, x, x + h, y, yp, wt, 1, P.phi(3), P.phi(4), P.phi(5), P.phi(6), &h)) return true;
  hold = 0.0;
  k = 1;
  kold = 0;
  start = 0;
  phase1 = 1;
  nornd = 1;
  if (r.p5eps <= 100.0 * r.round) {
    nornd = 0;
    for (s_int l = 0; l < neq; l++) P.phi(15)[l] = 0.0;
  }
  r.ifail = 0;
block1:
  // the coefficients of the current step
  r.kp1 = k + 1;
  r.kp2 = k + 2;
  r.km1 = k - 1;
  r.km2 = k - 2;
  if (h != hold) ns = 0;
  if (ns <= kold) ns++;
  r.nsp1 = ns + 1;
  if (k >= ns) {
    P.beta(ns) = 1.0;
    P.alpha(ns) = 1.0 / ns;
    double temp1 = h * ns;
    P.sig(r.nsp1) = 1.0;
    for (s_int i = r.nsp1; i <= k; i++) {
      double temp2 = P.psi(i - 1);
      P.psi(i - 1) = temp1;
      P.beta(i) = P.beta(i - 1) * P.psi(i - 1) / temp2;
      temp1 = temp2 + h;
      P.alpha(i) = h / temp1;
      P.sig(i + 1) = i * P.alpha(i) * P.sig(i);
    }
    P.psi(k) = temp1;
    if (ns <= 1) {  // v and w afresh
      for (s_int iq = 1; iq <= k; iq++) {
        P.v(iq) = 1.0 / (iq * (iq + 1.0));
        P.w(iq) = P.v(iq);
      }
    } else {
      if (k > kold) {  // the new v(k), reduced by the alphas since the last change
        P.v(k) = 1.0 / (k * (k + 1.0));
        for (s_int j = 1; j <= ns - 2; j++) {
          s_int i = k - j;
          P.v(i) = P.v(i) - P.alpha(j + 1) * P.v(i + 1);
        }
      }
      double temp5 = P.alpha(ns);
      for (s_int iq = 1; iq <= r.kp1 - ns; iq++) {
        P.v(iq) = P.v(iq) - temp5 * P.v(iq + 1);
        P.w(iq) = P.v(iq);
      }
      P.g(r.nsp1) = P.w(1);
    }
    for (s_int i = ns + 2; i <= r.kp1; i++) {
      double temp6 = P.alpha(i - 1);
      for (s_int iq = 1; iq <= r.kp2 - i; iq++) P.w(iq) = P.w(iq) - temp6 * P.w(iq + 1);
      P.g(i) = P.w(1);
    }
  }
  // predict
  ksteps++;
  for (s_int i = r.nsp1; i <= k; i++) {
    double b = P.beta(i);
    double *ph = P.phi(i);
    for (s_int l = 0; l < neq; l++) ph[l] *= b;
  }
  for (s_int l = 0; l < neq; l++) {
    P.phi(r.kp2)[l] = P.phi(r.kp1)[l];
    P.phi(r.kp1)[l] = 0.0;
    p[l] = 0.0;
  }
  for (s_int j = 1; j <= k; j++) {
    s_int i = r.kp1 - j;
    double gi = P.g(i);
    double *ph = P.phi(i), *ph1 = P.phi(i + 1);
    for (s_int l = 0; l < neq; l++) {
      p[l] += gi * ph[l];
      ph[l] += ph1[l];
    }
  }
  if (nornd) {
    for (s_int l = 0; l < neq; l++) p[l] = y[l] + h * p[l];
  } else {
    for (s_int l = 0; l < neq; l++) {
      double tau = h * p[l] - P.phi(15)[l];
      p[l] = y[l] + tau;
      P.phi(16)[l] = (p[l] - y[l]) - tau;
    }
  }
  r.xold = x;
  x += h;
  r.absh = std::fabs(h);
  request(r, P, 4, x, p);
  return true;
got_prediction:
  r.state = 0;
  r.nevals++;
  for (s_int l = 0; l < neq; l++) yp[l] = P.yexch[l];
  // the local errors at orders k-2, k-1, k and the error of the step
  r.erkm2 = r.erkm1 = r.erk = 0.0;
  for (s_int l = 0; l < neq; l++) {
    double temp3 = 1.0 / wt[l], temp4 = yp[l] - P.phi(1)[l];
    if (r.km2 > 0) r.erkm2 += ((P.phi(r.km1)[l] + temp4) * temp3) * ((P.phi(r.km1)[l] + temp4) * temp3);
    if (r.km2 >= 0) r.erkm1 += ((P.phi(k)[l] + temp4) * temp3) * ((P.phi(k)[l] + temp4) * temp3);
    r.erk += (temp4 * temp3) * (temp4 * temp3);
  }
  if (r.km2 > 0) r.erkm2 = r.absh * P.sig(r.km1) * gstr[r.km2] * std::sqrt(r.erkm2);
  if (r.km2 >= 0) r.erkm1 = r.absh * P.sig(k) * gstr[r.km1] * std::sqrt(r.erkm1);
  {
    double temp5 = r.absh * std::sqrt(r.erk);
    r.err = temp5 * (P.g(k) - P.g(r.kp1));
    r.erk = temp5 * P.sig(r.kp1) * gstr[k];
  }
  r.knew = k;
  if (r.km2 > 0) {
    if (std::max(r.erkm1, r.erkm2) <= r.erk) r.knew = r.km1;
  } else if (r.km2 == 0) {
    if (r.erkm1 <= 0.5 * r.erk) r.knew = r.km1;
  }
  if (r.err <= eps) {  // success: correct, then evaluate again
    kold = k;
    hold = h;
    double temp1 = h * P.g(r.kp1);
    if (nornd) {
      for (s_int l = 0; l < neq; l++) y[l] = p[l] + temp1 * (yp[l] - P.phi(1)[l]);
    } else {
      for (s_int l = 0; l < neq; l++) {
        double rho = temp1 * (yp[l] - P.phi(1)[l]) - P.phi(16)[l];
        y[l] = p[l] + rho;
        P.phi(15)[l] = (y[l] - p[l]) - rho;
      }
    }
    request(r, P, 5, x, y);
    return true;
  }
  // failure: restore x, phi and psi, then try again with a smaller step
  phase1 = 0;
  x = r.xold;
  for (s_int i = 1; i <= k; i++) {
    double temp1 = 1.0 / P.beta(i);
    double *ph = P.phi(i), *ph1 = P.phi(i + 1);
    for (s_int l = 0; l < neq; l++) ph[l] = temp1 * (ph[l] - ph1[l]);
  }
  for (s_int i = 2; i <= k; i++) P.psi(i - 1) = P.psi(i) - h;
  r.ifail++;
  {
    double temp2 = 0.5;
    if (r.ifail > 3 && r.p5eps < 0.25 * r.erk) temp2 = std::sqrt(r.p5eps / r.erk);
    if (r.ifail >= 3) r.knew = 1;
    h = temp2 * h;
    k = r.knew;
  }
  if (std::fabs(h) >= r.twou * std::fabs(x)) goto block1;
  r.crash = true;
  h = sign(r.twou * std::fabs(x), h);
  eps += eps;
  return false;
got_correction:
  r.state = 0;
  r.nevals++;
  for (s_int l = 0; l < neq; l++) {
    yp[l] = P.yexch[l];
    P.phi(r.kp1)[l] = yp[l] - P.phi(1)[l];
    P.phi(r.kp2)[l] = P.phi(r.kp1)[l] - P.phi(r.kp2)[l];
  }
  for (s_int i = 1; i <= k; i++) {
    double *ph = P.phi(i), *phk = P.phi(r.kp1);
    for (s_int l = 0; l < neq; l++) ph[l] += phk[l];
  }
  {
    // the order of the next step
    double erkp1 = 0.0;
    bool lower = false, raise = false;
    if (r.knew == r.km1 || k == 12) phase1 = 0;
    if (phase1) {
      raise = true;
    } else if (r.knew == r.km1) {
      lower = true;
    } else if (r.kp1 <= ns) {
      for (s_int l = 0; l < neq; l++) erkp1 += (P.phi(r.kp2)[l] / wt[l]) * (P.phi(r.kp2)[l] / wt[l]);
      erkp1 = r.absh * gstr[r.kp1] * std::sqrt(erkp1);
      if (k > 1) {
        if (r.erkm1 <= std::min(r.erk, erkp1))
          lower = true;
        else if (!(erkp1 >= r.erk || k == 12))
          raise = true;
      } else if (!(erkp1 >= 0.5 * r.erk)) {
        raise = true;
      }
    }
    if (lower) {
      k = r.km1;
      r.erk = r.erkm1;
    } else if (raise) {
      k = r.kp1;
      r.erk = erkp1;
    }
    // the step size of the next step
    double hnew = h + h;
    if (!phase1 && !(r.p5eps >= r.erk * two[k + 1])) {
      hnew = h;
      if (!(r.p5eps >= r.erk)) {
        double rr = std::pow(r.p5eps / r.erk, 1.0 / (k + 1.0));
        hnew = r.absh * std::max(0.5, std::min(0.9, rr));
        hnew = sign(std::max(hnew, r.twou * std::fabs(x)), h);
      }
    }
    h = hnew;
  }
  return false;
}

// Finishes a call at x: y = yy and yexch = yp.
void return_at_x(record &r, problem &P, double *t, double *y, s_int idid) {
  r.idid = idid;
  for (s_int l = 0; l < P.neq; l++) {
    y[l] = P.yy()[l];
    P.yexch[l] = P.yp()[l];
  }
  *t = P.R(itold) = P.R(ix);
  r.lwork[8] = 0;
}

// The driver: input checks, the first derivative, then steps until tout.
void drivab_(record &r, problem &P, double *t, double *y, double *rtol, double *atol) {
  const s_int neq = P.neq;
  s_int &iquit = P.iw[16 - 1], &init = P.iw[14 - 1], &kle4 = P.iw[15 - 1], &ksteps = P.iw[10 - 1];
  s_int &start = r.lwork[4], &phase1 = r.lwork[5], &nornd = r.lwork[6], &stiff = r.lwork[7],
        &intout = r.lwork[8];
  double &x = P.R(ix), &h = P.R(ih), &told = P.R(itold), &delsgn = P.R(idelsn);
  switch (r.state) {
    case 1: goto got_first;
    case 2: goto got_extrapolated;
    case 0: break;
    default: goto in_step;
  }
  if (P.iw[3 - 1] == 0) {  // a new problem
    r.twou = 2.0 * r.u;
    r.fouru = 4.0 * r.u;
    iquit = init = ksteps = 0;
    intout = stiff = kle4 = 0;
    start = phase1 = nornd = 1;
  }
  r.idid = 0;
  if (neq <= 0) {
    message("improper setting for neq");
    r.idid = -5;
  }
  for (s_int i = 0; i < neq; i++)
    if (rtol[i] < 0.0) {
      message_vector("negative relative error tolerance", rtol, neq);
      r.idid = -5;
      break;
    }
  for (s_int i = 0; i < neq; i++)
    if (atol[i] < 0.0) {
      message_vector("negative absolute error tolerance", atol, neq);
      r.idid = -5;
      break;
    }
  if (init != 0) {
    if (*t == r.tout || *t != told) {
      message("improper start for continuation");
      r.idid = -5;
    }
    if (init == 2 && (r.tout - *t) * delsgn < 0.0) {
      message("changed direction of integration");
      r.idid = -5;
    }
  }
  if (r.idid == -5) {
    if (iquit == -5)
      message("invalid input");
    else
      iquit = -5;
    return;
  }
  for (s_int i = 0; i < neq; i++)
    if (!(rtol[i] + atol[i] > 0.0)) {
      rtol[i] = r.fouru;
      r.idid = -2;
    }
  if (r.idid == -2) return;
  if (init == 0) {
    init = 1;
    request(r, P, 1, *t, y);
    return;
  }
  goto init_one;
got_first:
  r.state = 0;
  r.nevals++;
  for (s_int l = 0; l < neq; l++) P.yp()[l] = P.yexch[l];
  if (*t == r.tout) {
    r.idid = 2;
    told = *t;
    return;
  }
init_one:
  if (init == 1) {
    init = 2;
    x = *t;
    for (s_int l = 0; l < neq; l++) P.yy()[l] = y[l];
    delsgn = r.tout - *t >= 0.0 ? 1.0 : -1.0;
    h = sign(std::max(r.fouru * std::fabs(x), std::fabs(r.tout - x)), r.tout - x);
  }
  r.absdel = std::fabs(r.tout - *t);
  for (;;) {
    if (std::fabs(x - *t) >= r.absdel) {  // x has reached or passed tout
      intpab_(P, x, P.yy(), r.tout, y, P.yexch, P.iw[13 - 1]);
      r.idid = 3;
      if (x == r.tout) {
        r.idid = 2;
        intout = 0;
      }
      *t = told = r.tout;
      return;
    }
    if (P.iw[2 - 1] == 0 && std::fabs(r.tstop - x) < r.fouru * std::fabs(x)) {
      // a tiny gap to tstop: extrapolate over it
      for (s_int l = 0; l < neq; l++) y[l] = P.yy()[l] + (r.tout - x) * P.yp()[l];
      request(r, P, 2, r.tout, y);
      return;
    }
    if (P.iw[1 - 1] != 0 && intout) {
      return_at_x(r, P, t, y, 1);
      return;
    }
    if (r.nevals >= r.budget) {
      s_int code = -1;
      ksteps = 0;
      if (stiff) {
        code = -4;
        stiff = 0;
        kle4 = 0;
      }
      return_at_x(r, P, t, y, code);
      return;
    }
    if (P.iw[2 - 1] == 0 && std::fabs(h) > std::fabs(r.tstop - x)) h = sign(std::fabs(r.tstop - x), h);
    P.R(ieps) = 1.0;
    {
      bool bad = false;
      for (s_int l = 0; l < neq; l++) {
        P.wt()[l] = rtol[l] * std::fabs(P.yy()[l]) + atol[l];
        if (P.wt()[l] <= 0.0) bad = true;
      }
      if (bad) {
        return_at_x(r, P, t, y, -3);
        return;
      }
    }
  in_step:
    if (stepab_(r, P, P.yy())) return;
    if (r.crash) {  // tolerances too small: raised by the stepper's factor
      double e = P.R(ieps);
      for (s_int l = 0; l < neq; l++) {
        rtol[l] *= e;
        atol[l] *= e;
      }
      return_at_x(r, P, t, y, -2);
      return;
    }
    kle4++;
    if (P.iw[13 - 1] > 4)
      kle4 = 0;
    else if (kle4 >= 50)
      stiff = 1;
    intout = 1;
  }
got_extrapolated:
  r.state = 0;
  r.nevals++;
  r.idid = 3;
  *t = told = r.tout;
}

}  // namespace

/* The integrator's entry, one request or one result per call. */
void ivpab_(s_int *neq, double *t, double *y, double *rtol, double *atol, s_int *flag,
            double *rwork, s_int *iwork, double *tout, double *yexch) {
  {
    // rwork: 95 scalars and coefficients, then 20 vectors of neq values
    const s_arg_check check("ivpab");
    const double n = check.size(neq, "neq");
    check(t, 1, "t");
    check(y, n, "y");
    check(rtol, n, "rtol");
    check(atol, n, "atol");
    check(flag, 1, "flag");
    check(rwork, 95 + 20 * n, "rwork");
    check(iwork, 16, "iwork");
    check(tout, 1, "tout");
    check(yexch, n, "yexch");
  }
  problem P{*neq, rwork, iwork, yexch};
  if (*flag != 0) {  // a new call
    // the count guards a caller that keeps continuing one problem without
    // progress: a new problem starts it afresh
    if (iwork[2] == 0) inflop = 0;
    if (inflop > 4 && *t == rwork[itstar - 1]) {
      message("infinite loop detected");
      *flag = -5;  // a result code, not the caller's budget
      return;
    }
    record r{};
    r.u = rwork[0];
    r.big = std::sqrt(rwork[1]);
    r.tout = *tout;
    r.tstop = iwork[1] == 0 ? *tout : 0.0;
    r.twou = 2.0 * r.u;
    r.fouru = 4.0 * r.u;
    r.budget = *flag;
    r.state = 0;
    r.nevals = 0;
    for (int i = 1; i <= 8; i++) r.lwork[i] = iwork[i - 1] != 0;
    stack.push_back(r);
    *flag = 0;
    rwork[itstar - 1] = *t;
  } else if (stack.empty() || stack.back().state == 0) {
    *flag = -5;  // nothing to continue
    return;
  }
  record &r = stack.back();
  drivab_(r, P, t, y, rtol, atol);
  if (r.state != 0) {  // a derivative is wanted at (tout, yexch)
    *tout = r.treq;
    *flag = 0;
    return;
  }
  if (r.idid != -2) inflop++;
  if (*t != rwork[itstar - 1]) inflop = 0;
  for (int i = 1; i <= 8; i++) iwork[i - 1] = r.lwork[i];
  iwork[8] = r.nevals;
  *flag = r.idid;
  stack.pop_back();
}
