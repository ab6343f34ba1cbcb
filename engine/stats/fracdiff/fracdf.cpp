/*
 * fracdf.cpp — estimation of an ARFIMA(p, d, q) model (fracdf_).
 *
 * The approximate Gaussian log-likelihood is maximised over d by Brent's
 * minimisation without derivatives (dopt_).  For each trial d the series is
 * filtered into fractional-noise innovations (fdfilt_: the exact
 * Durbin-Levinson recursion for the first M lags, the truncated AR(∞)
 * weights with a tail correction beyond), and when p + q > 0 the ARMA part
 * is fitted to the filtered series by conditional least squares with the
 * Levenberg-Marquardt kernel (lmder1_), started from the estimates of the
 * previous trial.  Sizes, tolerances, counters, results and the workspace
 * layout live in the shared blocks, so that the covariance routines can run
 * afterwards on the same workspace.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/evaluator/errors.h"
#include "stats/fracdiff/fracdiff.h"
#include "stats/timeseries/ts_args.h"

// Takes the label length twice: once by pointer as nchar, and once by value at the end, as Fortran
// compilers pass string lengths. say_i fills both from the same strlen.
S_EXPORT f_int intpr_(const char *label, const f_int *nchar, const f_int *data, const f_int *n,
                      f_charlen len);

#define FD_BLOCK __attribute__((visibility("default")))
extern "C" {
FD_BLOCK fd_mach machfd_ = {0, 0, 0, 0};
FD_BLOCK fd_maux mauxfd_ = {0, 0, 0, 0, 0};
FD_BLOCK fd_tols tolsfd_ = {0, 0, 0, 0, 0, 0, 0};
// The zero n matters: fdhpq_ and fdcov_ take n < 2 to mean that no fit has been made and stop with
// an error.
FD_BLOCK fd_dims dimsfd_ = {0, 0, 0, 0, 0, 0, 0, 0, 0};
FD_BLOCK fd_cntr cntrfd_ = {0, 0, 0, 0, 0, 0, 0, 0};
FD_BLOCK fd_filt filtfd_ = {0, 0, 0};
FD_BLOCK fd_codes mnpkfd_ = {0, 0};
FD_BLOCK fd_work workfd_ = {0, 0};
FD_BLOCK fd_wfil wfilfd_ = {0, 0, 0, 0, 0, 0};
FD_BLOCK fd_wopt woptfd_ = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
FD_BLOCK fd_hess hessfd_ = {0, 0};
}

namespace {

void say_i(const char *msg, const f_int *v, f_int n) {
  f_int len = (f_int)std::strlen(msg);
  intpr_(msg, &len, v, &n, len);
}

// Collects the stop codes of the gamma functions and of the least-squares step. Both are cleared
// at the start of fracdf_ and not between trials, so one fatal trial ends the whole search.
bool fatal_set() { return sfracdiffgammcommon_.fatal != 0 || mnpkfd_.fatal != 0; }

}  // namespace

// Every tolerance derives from epsmin, not epsmax. With epmax = 2^-52 and epdiv = 2, epsmin is
// 2^-53, epspt5 about 1.05e-8 and bignum 2^53. epdiv must not be 0.
void fd_set_machine(double epmax, double flmin, double flmax, f_int epdiv) {
  machfd_.flmin = flmin;
  machfd_.flmax = flmax;
  machfd_.epsmax = epmax;
  machfd_.epsmin = epmax / (double)epdiv;
  const double e = machfd_.epsmin;
  mauxfd_.epsp25 = std::sqrt(std::sqrt(e));
  mauxfd_.epspt3 = std::pow(e, 0.30000001192092896);
  mauxfd_.epspt5 = std::sqrt(e);
  mauxfd_.epsp75 = std::pow(e, 0.75);
  mauxfd_.bignum = 1 / e;
}

// Offsets count from 1, and areas overlap on purpose: y with amk, a with ak, phi with pi, and the
// Jacobian with phi, pi and vk. Filtering therefore destroys the last Jacobian, but the
// coefficients in words 1 to pq survive. For n = 100, M = 20, p = q = 1: ly = 3, la = 103, lajac =
// 202, lphi = 203, lvk = 223, lipvt = 400, lwa4 = 413.
f_int fd_set_offsets() {
  const f_int n = dimsfd_.n, M = dimsfd_.M, p = dimsfd_.np, q = dimsfd_.nq, pq = dimsfd_.npq;
  const f_int minpq = std::min(p, q), nm = dimsfd_.nm;
  woptfd_.lqp = 1;
  wfilfd_.ly = wfilfd_.lamk = pq + 1;
  wfilfd_.lak = woptfd_.la = pq + 1 + n;
  wfilfd_.lphi = wfilfd_.lpi = pq + 1 + 2 * n;
  wfilfd_.lvk = pq + 1 + 2 * n + M;
  woptfd_.lajac = pq + 1 + 2 * n - minpq;
  const f_int lenajac = std::max({p * (n - p), q * (n - q), nm * pq});
  woptfd_.lipvt = woptfd_.lajac + lenajac;
  woptfd_.ldiag = woptfd_.lipvt + pq + 1;
  woptfd_.lqtf = woptfd_.ldiag + pq;
  woptfd_.lwa1 = woptfd_.lqtf + pq;
  woptfd_.lwa2 = woptfd_.lwa1 + pq;
  woptfd_.lwa3 = woptfd_.lwa2 + pq;
  woptfd_.lwa4 = woptfd_.lwa3 + pq;
  // The result is one past the last word used, so callers subtract 1. In the example above it is
  // max(243, 512) = 512, for 511 words.
  return std::max(pq + 1 + 2 * n + 2 * M, woptfd_.lwa4 + n - minpq);
}

// Filters x at d: y (innovations), slogvk = Σ ln vk over the exact lags.
void fdfilt_(float *x, double *d, double *y, double *slogvk, double *amk, double *ak, double *vk,
             double *phi, double *pi) {
  const f_int n = dimsfd_.n, M = dimsfd_.M, mcap = std::min(M, n);
  const double D = *d;
  // Each one-step prediction is kept as amk + mu * ak, because the mean mu is not known until all
  // terms exist. The first value has no past, hence 0 and 1.
  amk[0] = 0;
  ak[0] = 1;
  const double r = D / (1 - D);
  amk[1] = x[0] * r;
  ak[1] = 1 - r;
  phi[0] = r;
  // Both arguments must stay positive, so d has to be below 0.5. On a gamma failure the function
  // returns with slogvk unset and y holding only partial predictions; callers must test the fatal
  // code before using either.
  double a = 1 - 2 * D, b = 1 - D;
  const double g12 = sfracdiffdgamma_(&a);
  if (sfracdiffgammcommon_.fatal != 0) return;
  const double gr = sfracdiffdgamr_(&b);
  if (sfracdiffgammcommon_.fatal != 0) return;
  vk[0] = g12 * gr * gr;  // variance of fractional noise with unit innovations
  vk[1] = vk[0] * (1 - r * r);
  for (f_int k = 3; k <= mcap; ++k) {  // Durbin-Levinson recursion
    const double k1 = (double)(k - 1);
    // Rescales the weights of the previous order in place. For d = 0.25, order 1 has 1/3; at k = 3
    // it is multiplied by 1.5/1.75 to give 0.2857, and the new last weight is 0.25/1.75 = 0.1429.
    for (f_int j = 1; j <= k - 2; ++j)
      phi[j - 1] *= (k1 - (double)j - D) * k1 / ((k1 - (double)j) * (k1 - D));
    phi[k - 2] = D / (k1 - D);
    vk[k - 1] = (1 - phi[k - 2] * phi[k - 2]) * vk[k - 2];
    double s = 0, t = 0;
    for (f_int j = 1; j <= k - 1; ++j) {
      s += phi[j - 1] * (double)x[k - j - 1];
      t += phi[j - 1];
    }
    amk[k - 1] = s;
    ak[k - 1] = 1 - t;
  }
  if (M < n) {  // truncated AR(∞) weights beyond the exact lags, with a tail correction
    // pi may occupy the storage of phi, so this can start only once the recursion above is
    // finished. For d = 0.25 the weights run 0.25, 0.09375, 0.0546875.
    pi[0] = D;
    for (f_int j = 2; j <= mcap; ++j) pi[j - 1] = pi[j - 2] * ((double)j - 1 - D) / (double)j;
    double s = 0;
    for (f_int j = 0; j < mcap; ++j) s += pi[j];
    const double c = pi[mcap - 1];
    double sx = 0;
    for (f_int i = 1; i <= n - mcap; ++i) {
      const f_int k = mcap + i;
      // sx sums the i - 1 oldest values, which lie outside the window of mcap lags. With mcap =
      // 100 and i = 3, the window is x[2] to x[101] and sx is x[0] + x[1].
      if (i > 1) sx += x[i - 2];
      double t = 0;
      for (f_int j = 1; j <= mcap; ++j) t += pi[j - 1] * (double)x[k - j - 1];
      // At i = 1 nothing lies outside the window and sx is 0, which also keeps the division by i -
      // 1 from being reached.
      if (sx != 0) {
        // At d = 0 every weight is 0 and so is the correction (its limit).
        const double g =
            D == 0 ? 0
                   : (double)mcap * c * (1 - std::pow((double)mcap / (double)k, D)) / D;
        amk[k - 1] = t + sx * g / (double)(i - 1);
        ak[k - 1] = 1 - s - g;
      } else {
        amk[k - 1] = t;
        ak[k - 1] = 1 - s;
      }
    }
  }
  double num = 0, den = 0;
  for (f_int t = 1; t <= n; ++t) {  // generalised least-squares mean
    // Beyond the exact lags the prediction variance is taken as 1, the innovation variance, so
    // those terms add nothing to the sum of logs below either.
    const double v = t <= mcap ? vk[t - 1] : 1;
    num += ((double)x[t - 1] - amk[t - 1]) * ak[t - 1] / v;
    den += ak[t - 1] * ak[t - 1] / v;
  }
  const double mu = num / den;
  filtfd_.mu = mu;
  double sl = 0;
  for (f_int t = 0; t < mcap; ++t) sl += std::log(vk[t]);
  *slogvk = sl;
  // Each pass reads amk[t-1] before writing the same slot as y[t-1], so the predictions are gone
  // afterwards. Anything that needs amk, such as the mean, must come before this loop.
  for (f_int t = 1; t <= n; ++t) {  // y shares its storage with amk
    const double v = t <= mcap ? vk[t - 1] : 1;
    y[t - 1] = ((double)x[t - 1] - amk[t - 1] - mu * ak[t - 1]) / std::sqrt(v);
  }
  if (dimsfd_.npq > 0) {  // centre the innovations for the ARMA fit, which has no mean term
    double m = 0;
    for (f_int t = 0; t < n; ++t) m += y[t];
    m /= (double)n;
    for (f_int t = 0; t < n; ++t) y[t] -= m;
  }
}

namespace {

// Stores v, or ±big when its magnitude exceeds big.
inline double capped(double v) {
  // A NaN fails the comparison and passes through unchanged.
  const double big = mauxfd_.bignum;
  return std::fabs(v) > big ? std::copysign(big, v) : v;
}

void arma_resid(double *qp, double *a, double *ajac, f_int *lajac, f_int *iflag, double *y,
                bool cap) {
  const f_int n = dimsfd_.n, p = dimsfd_.np, q = dimsfd_.nq, pq = dimsfd_.npq;
  const f_int maxpq = dimsfd_.maxpq, L = *lajac;
  const double *theta = qp, *phi = qp + q;
  auto st = [&](double v) { return cap ? capped(v) : v; };
  if (*iflag == 1) {
    for (f_int k = maxpq + 1; k <= n; ++k) {
      const f_int km = k - maxpq;
      double s = y[k - 1];
      for (f_int j = 1; j <= p; ++j) s -= phi[j - 1] * y[k - j - 1];
      for (f_int l = 1; l <= std::min(q, km - 1); ++l) s += theta[l - 1] * a[km - l - 1];
      a[km - 1] = st(s);
    }
    if (cap) ++cntrfd_.nfun;
  } else if (*iflag == 2) {
    for (f_int i = 1; i <= pq; ++i) {
      double *col = ajac + (i - 1) * L;
      for (f_int k = maxpq + 1; k <= n; ++k) {
        const f_int km = k - maxpq;
        double s = 0;
        for (f_int l = 1; l <= std::min(q, km - 1); ++l) s += theta[l - 1] * col[km - l - 1];
        // Differentiating the residual recursion gives the lagged residual for an MA coefficient
        // and minus the lagged y for an AR one; the theta sum above carries the earlier
        // derivatives forward.
        if (i <= q && i < km) s += a[km - i - 1];
        if (i > q) s -= y[k - (i - q) - 1];
        col[km - 1] = st(s);
      }
    }
    if (cap) ++cntrfd_.ngrd;
  }
}

// Negative log-likelihood at d (the ARMA part fitted when p + q > 0).
double pqopt_(float *x, double d, double *w) {
  double *W = w - 1;  // word offsets count from 1
  double slogvk = 0;
  fdfilt_(x, &d, W + wfilfd_.ly, &slogvk, W + wfilfd_.lamk, W + wfilfd_.lak, W + wfilfd_.lvk,
          W + wfilfd_.lphi, W + wfilfd_.lpi);
  const f_int n = dimsfd_.n;
  // The huge value makes this trial the worst possible for the minimiser, which then stops on the
  // fatal code.
  if (sfracdiffgammcommon_.fatal != 0) {
    filtfd_.wnv = machfd_.flmax;
    filtfd_.hood = -machfd_.flmax;
    return machfd_.flmax;
  }
  if (dimsfd_.npq == 0) {
    double s = 0;
    for (f_int t = 0; t < n; ++t) s += W[wfilfd_.ly + t] * W[wfilfd_.ly + t];
    filtfd_.wnv = s / (double)n;
    cntrfd_.ifun = cntrfd_.igrd = 0;
    // Marks that no least-squares fit was run, as there are no ARMA coefficients.
    cntrfd_.info = -1;
  } else {
    f_int nm = dimsfd_.nm, pq = dimsfd_.npq, mode = 1, info = 0, nfev = 0, njev = 0;
    double factor = 100;
    lmder1_(ajqp_, &nm, &pq, W + woptfd_.lqp, W + woptfd_.la, W + woptfd_.lajac, &nm,
            &tolsfd_.tolf, &tolsfd_.tolx, &tolsfd_.tolg, &cntrfd_.maxfun, W + woptfd_.ldiag,
            &mode, &factor, &info, &nfev, &njev,
            reinterpret_cast<f_int *>(W + woptfd_.lipvt), W + woptfd_.lqtf, W + woptfd_.lwa1,
            W + woptfd_.lwa2, W + woptfd_.lwa3, W + woptfd_.lwa4, W + wfilfd_.ly);
    cntrfd_.ifun = nfev;
    cntrfd_.igrd = njev;
    cntrfd_.info = info;
    if (info == 0) {
      say_i("MINPACK : improper input parameters", nullptr, 0);
      mnpkfd_.fatal = 10;
      filtfd_.wnv = machfd_.flmax;
      filtfd_.hood = -machfd_.flmax;
      return machfd_.flmax;
    }
    // Codes 5 to 8 mean the kernel stopped at its evaluation limit or could not meet a tolerance.
    // The search goes on, and the warning stays set even if later trials converge.
    if (info >= 5 && info <= 8) mnpkfd_.warn = info;
    filtfd_.wnv = tolsfd_.fnorm * tolsfd_.fnorm / (double)(nm - 1);
  }
  // 2.8378 is 1 + ln(2π), the constant left in the Gaussian log-likelihood once the variance is
  // replaced by its estimate. loglik_at uses the same number, and the two must agree.
  const double res = ((std::log(filtfd_.wnv) + 2.8378) * (double)n + slogvk) * 0.5;
  filtfd_.hood = -res;
  return res;
}

// Brent's minimisation of pqopt_ over drange; returns d.
double dopt_(float *x, double dinit, double *drange, double *hood, double *delta, double *w) {
  const double c = 0.38196601125011, tol = tolsfd_.told, eps = std::sqrt(machfd_.epsmax);
  double a = drange[0], b = drange[1];
  // A start at or too near an end of the range is replaced by the golden-section point: for the
  // range 0 to 0.5 that is about 0.191.
  double x0 = (dinit <= a + tol || dinit >= b - tol) ? a + c * (b - a) : dinit;
  // xx is the best point so far, xw the second best and xv the previous xw; fx, fw and fv are
  // their values and must move with them.
  double xv = x0, xw = x0, xx = x0;
  double fx = pqopt_(x, xx, w), fv = fx, fw = fx;
  double e = 0, step = 0;
  cntrfd_.nopt = 1;
  for (;;) {
    if (fatal_set()) {
      *hood = machfd_.flmax;
      return xx;
    }
    const double xm = (a + b) / 2, tol1 = (std::fabs(xx) + 1) * eps + std::max(tol, 0.0) / 3;
    const double tol2 = 2 * tol1;
    *delta = std::fabs(xx - xm) + (b - a) / 2;
    // nopt counts the first evaluation too, so pqopt_ runs at most maxopt times.
    if (*delta <= tol2 || cntrfd_.nopt >= cntrfd_.maxopt) break;
    bool golden = true;
    // e holds the step before last. It starts at 0, so the first move is a golden section, since
    // three distinct points do not exist yet.
    if (std::fabs(e) > tol1) {  // parabola through x, w, v
      const double r = (xx - xw) * (fx - fv), s = (xx - xv) * (fx - fw);
      double P = (xx - xv) * s - (xx - xw) * r, Q = 2 * (s - r);
      if (Q > 0) P = -P;
      else Q = -Q;
      // Q is non-negative here. The parabola is refused unless its step is under half the step
      // before last and lands inside the bracket. Q = 0 fails the first test, so P / Q never
      // divides by zero.
      if (!(std::fabs(P) >= std::fabs(0.5 * Q * e) || P <= Q * (a - xx) || P >= Q * (b - xx))) {
        e = step;
        step = P / Q;
        const double u = xx + step;
        if (u - a < tol2 || b - u < tol2) step = xx < xm ? tol1 : -tol1;
        golden = false;
      }
    }
    if (golden) {
      // Steps into the longer side of the bracket.
      e = xx >= xm ? a - xx : b - xx;
      step = c * e;
    }
    // Moves at least tol1 away from xx, since closer points would differ in value mostly by
    // rounding.
    const double u =
        std::fabs(step) >= tol1 ? xx + step : (step > 0 ? xx + tol1 : xx - tol1);
    ++cntrfd_.nopt;
    const double fu = pqopt_(x, u, w);
    // A tie counts as an improvement. The old best point then becomes one end of the bracket;
    // otherwise the trial point does.
    if (fu <= fx) {
      if (u >= xx) a = xx;
      else b = xx;
      xv = xw;
      fv = fw;
      xw = xx;
      fw = fx;
      xx = u;
      fx = fu;
    } else {
      if (u < xx) a = u;
      else b = u;
      if (fu <= fw || xw == xx) {
        xv = xw;
        fv = fw;
        xw = u;
        fw = fu;
      } else if (fu <= fv || xv == xx || xv == xw) {
        xv = u;
        fv = fu;
      }
    }
  }
  *hood = -fx;
  // The last trial need not be the best one, so the shared value that pqopt_ overwrites on each
  // call is set back to the one at xx.
  filtfd_.hood = -fx;
  return xx;
}

}  // namespace

// The form handed to lmder1_: values are limited to ±bignum so that a wild trial cannot overflow
// the kernel, and calls are counted in nfun and ngrd.
void ajqp_(double *qp, double *a, double *ajac, f_int *lajac, f_int *iflag, double *y) {
  arma_resid(qp, a, ajac, lajac, iflag, y, true);
}

// Same recursion without the limit, leaving the counters alone.
void ajq_(double *qp, double *a, double *ajac, f_int *lajac, f_int *iflag, double *y) {
  arma_resid(qp, a, ajac, lajac, iflag, y, false);
}

// Pure AR case. The residuals are linear in phi, so the Jacobian depends on y alone and needs no
// earlier call with iflag 1.
void ajp_(double *phi, double *a, double *ajac, f_int *lajac, f_int *iflag, double *y) {
  const f_int n = dimsfd_.n, p = dimsfd_.np, L = *lajac;
  if (p == 0) return;
  if (*iflag == 1) {
    for (f_int k = p + 1; k <= n; ++k) {
      double s = y[k - 1];
      for (f_int j = 1; j <= p; ++j) s -= phi[j - 1] * y[k - j - 1];
      a[k - p - 1] = s;
    }
  } else if (*iflag == 2) {
    for (f_int j = 1; j <= p; ++j)
      for (f_int k = p + 1; k <= n; ++k) ajac[(k - p - 1) + (j - 1) * L] = -y[k - j - 1];
  }
}

void fracdf_(float *x, f_int *n, f_int *M, f_int *p, f_int *q, double *dtol, double *drange,
             double *hood, double *d, double *ar, double *ma, double *w, f_int *lenw,
             double *epmax, double *flmin, double *flmax, f_int *epdiv, f_int *info) {
  static const char routine[] = "fracdf";
  const long N = ts_args::count(routine, n, "n"), P = ts_args::count(routine, p, "p");
  const long Q = ts_args::count(routine, q, "q");
  // The recursion writes its first two terms unconditionally.
  if (N < 2) ts_args::bad(routine, "the length of the series n", N, "must be at least 2");
  if (*M == 1) ts_args::bad(routine, "the number of exact lags M", 1, "must be at least 2 (or below 1 for 100)");
  if (P < 0) ts_args::bad(routine, "the AR order p", P, "must not be negative");
  if (Q < 0) ts_args::bad(routine, "the MA order q", Q, "must not be negative");
  if (*epdiv < 1) ts_args::bad(routine, "the precision divisor epdiv", *epdiv, "must be at least 1");
  ts_args::need(routine, x, N, "x");
  ts_args::need(routine, drange, 2, "drange");
  ts_args::need(routine, ar, P, "ar");
  ts_args::need(routine, ma, Q, "ma");
  fd_set_machine(*epmax, *flmin, *flmax, *epdiv);
  *info = 0;
  sfracdiffgammcommon_.fatal = sfracdiffgammcommon_.warn = 0;
  mnpkfd_.fatal = mnpkfd_.warn = 0;
  // The default is written back to the caller's M. M may exceed n; fdfilt_ then uses n lags.
  if (*M < 1) *M = 100;
  const f_int pq = P + Q;
  dimsfd_ = {*n, *M, P, Q, pq, pq + 1, std::max(P, Q), std::max(P, Q) + 1, *n - std::max(P, Q)};
  cntrfd_.maxopt = cntrfd_.maxfun = 100;
  // dtol is replaced by the tolerance really used. A given 0.01 yields told = tolx = 0.01 and tolf
  // = tolg = 0.001, with floors from epsmin so that rounding cannot keep the tests from being met.
  if (*dtol <= 0) {
    tolsfd_.told = mauxfd_.epsp25;
    tolsfd_.tolf = mauxfd_.epspt3;
    tolsfd_.tolx = mauxfd_.epsp25;
    tolsfd_.tolg = mauxfd_.epspt3;
  } else {
    *dtol = std::min(*dtol, 0.1);
    tolsfd_.told = std::max(*dtol, mauxfd_.epspt5);
    tolsfd_.tolf = tolsfd_.tolg = std::max(*dtol / 10, mauxfd_.epsp75);
    tolsfd_.tolx = tolsfd_.told;
  }
  *dtol = tolsfd_.told;
  const f_int needed = fd_set_offsets();
  workfd_.lenw = *lenw;
  workfd_.lwork = needed;
  // needed is one past the last word, so lenw = needed - 1 is enough. This return comes before w
  // or d is touched.
  if (*lenw + 1 < needed) {
    const f_int shortfall = needed - *lenw;
    say_i("increase workspace length by at least", &shortfall, 1);
    *info = 1;
    return;
  }
  ts_args::need(routine, w, needed - 1, "w");  // the words the fit uses, whatever lenw says
  // MA first, then AR: arma_resid, gradpq_ and hesspq_ index the vector in this order. The
  // caller's ar and ma are thus the starting values.
  for (f_int j = 0; j < Q; ++j) w[j] = ma[j];
  for (f_int j = 0; j < P; ++j) w[Q + j] = ar[j];
  cntrfd_.nopt = cntrfd_.nfun = cntrfd_.ngrd = 0;
  double delta = 0;
  *d = dopt_(x, *d, drange, hood, &delta, w);
  if (cntrfd_.nopt >= cntrfd_.maxopt) *info = 6;
  // After a fatal stop d, hood and all the coefficients are set to flmax, so no partial estimate
  // reaches the caller.
  if (fatal_set()) {
    *d = *hood = *flmax;
    for (f_int j = 0; j < P; ++j) ar[j] = *flmax;
    for (f_int j = 0; j < Q; ++j) ma[j] = *flmax;
  } else {
    for (f_int j = 0; j < Q; ++j) ma[j] = w[j];
    for (f_int j = 0; j < P; ++j) ar[j] = w[Q + j];
  }
  // Later tests overwrite earlier ones, so info reports one condition only: a run that reached the
  // evaluation limit and also drew a least-squares warning returns 5, not 6.
  if (sfracdiffgammcommon_.fatal != 0) *info = 2;
  if (mnpkfd_.fatal != 0) *info = 3;
  if (sfracdiffgammcommon_.warn != 0) *info = 4;
  if (mnpkfd_.warn != 0) *info = 5;
}
