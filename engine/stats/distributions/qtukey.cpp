/*
 * qtukey.cpp — quantiles of the studentised range of r means with nu
 * degrees of freedom.  P(range <= q) = r/sqrt(pi) 2^-(r-1) times the
 * integral of exp(-z^2) (erf(z) - erf(z - q s / sqrt 2))^(r-1), averaged
 * over the chi density of s; the inner integral runs over [-L, L] with
 * L = sqrt(10 ln 10) by the second copy of the 64-point rule, since the
 * first is busy with the outer integral.
 */
#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "core/evaluator/hooks.h"
#include "stats/distributions/fortran_dist.h"
#include "stats/distributions/quadrature.h"
#include "stats/optim/gauss_kronrod.h"

namespace {
constexpr double kSqrt2 = 1.4142135623730951;
constexpr double root10log10 = 4.798525912188081;

struct {
  double q, s, rm1, nu;
} qtukeyvars;

void set_q(double q) { qtukeyvars.q = q; }
}  // namespace

double tovanf1tuk_(double *z) {
  const auto &t = qtukeyvars;
  double shifted = *z - t.q * t.s / kSqrt2;
  const double d = tovanerf_(z) - tovanerf_(&shifted);
  return std::pow(d, t.rm1) * std::exp(-*z * *z);
}

double tovanftuk_(double *s) {
  qtukeyvars.s = *s;
  double lo = -root10log10, hi = root10log10, inner;
  tovandq64a_(&lo, &hi, tovanf1tuk_, &inner);
  return vdist::chi_density(*s, qtukeyvars.nu, std::log(2.0)) * inner;
}

void tovanqtukey_(double *r, double *nu, double *alpha, double *a, double *b, double *v, double *res) {
  qtukeyvars.rm1 = *r - 1;
  qtukeyvars.nu = *nu;
  const double C = std::exp(std::log(*r) - 0.9189385332046727) * std::pow(0.5, *r - 1) * kSqrt2;
  *res = vdist::quantile_search(v, 100, 1 - *alpha, C, 1e-7, *a, *b, set_q, tovanftuk_, true);
}

// ---------------------------------------------------------------------------
// The quantile as users ask for it.  The routine above keeps its fixed rules
// and its absolute tolerance on the probability, which cannot reach the tails:
// a probability of 1e-8 is inside that tolerance of 0, the inner interval and
// the caller's outer interval miss the mass of heavy tails, and a quantile above
// the bracket is never found.  Here the probability is integrated adaptively,
// lower tail or upper tail (whichever is smaller) each computed directly so
// that it keeps its relative accuracy, and the search runs on log q.
//
//   W(w) = r int phi(z) D(z)^(r-1) dz, D = Phi(z) - Phi(z - w)   (range <= w)
//   1 - W(w) = r int phi(z) [Phi(z)^(r-1) - D(z)^(r-1)] dz
//   P(q) = int W(q e^t) g(t) dt, g(t) = chi density of s = e^t, times e^t.
namespace {

constexpr double kInvSqrt2Pi = 0.3989422804014327;

// Gauss-Kronrod 7-15 nodes and weights on [-1, 1] (positive half, 0 last).
constexpr const double (&kXk)[8] = gauss_kronrod::x15;
constexpr const double (&kWk)[8] = gauss_kronrod::w15;
constexpr const double (&kWg)[4] = gauss_kronrod::w7;

// One Kronrod panel: the 15-point value, and its distance from the 7-point one.
template <class F>
double gk15(const F &f, double a, double b, double *err) {
  const double c = (a + b) / 2, h = (b - a) / 2;
  const double f0 = f(c);
  double k = kWk[7] * f0, g = kWg[3] * f0;
  for (int i = 0; i < 7; i++) {
    const double s = f(c + h * kXk[i]) + f(c - h * kXk[i]);
    k += kWk[i] * s;
    if (i % 2 == 1) g += kWg[i / 2] * s;
  }
  *err = std::fabs((k - g) * h);
  return k * h;
}

// Adaptive integral over the panels between consecutive breakpoints: panels
// are halved until each one's error estimate is within rel of the running
// total (the integrands are positive, so the total bounds every part).
template <class F>
double adapt(const F &f, const double *brk, int nbrk, double rel) {
  struct Panel { double a, b, v, e; int depth; };
  Panel stack[200];
  int top = 0;
  double total = 0;
  for (int i = 0; i + 1 < nbrk; i++) {
    if (!(brk[i + 1] > brk[i])) continue;
    double e;
    const double v = gk15(f, brk[i], brk[i + 1], &e);
    total += v;
    if (top < 200) stack[top++] = {brk[i], brk[i + 1], v, e, 0};
  }
  double done = 0;
  while (top > 0) {
    // a look for a pending interrupt each panel: with a huge number of
    // means the nested integrals take minutes
    if (SignalPending) process_signal();
    Panel p = stack[--top];
    if (p.e <= rel * std::fabs(total) || p.depth >= 40 || top > 196) {
      done += p.v;
      continue;
    }
    const double m = (p.a + p.b) / 2;
    double e1, e2;
    const double v1 = gk15(f, p.a, m, &e1), v2 = gk15(f, m, p.b, &e2);
    total += v1 + v2 - p.v;
    stack[top++] = {p.a, m, v1, e1, p.depth + 1};
    stack[top++] = {m, p.b, v2, e2, p.depth + 1};
  }
  return done;
}

double lower_phi(double x) { return 0.5 * std::erfc(-x / kSqrt2); }
double upper_phi(double x) { return 0.5 * std::erfc(x / kSqrt2); }
// log Phi(x), from the upper tail where Phi(x) is near 1 (a huge power of it
// needs the small part that rounding to 1 would lose)
double log_lower_phi(double x) { return x > 0 ? std::log1p(-upper_phi(x)) : std::log(lower_phi(x)); }

// Phi(z) - Phi(z - w) without cancellation: from the nearer tail, or for a
// narrow interval by an 8-point Gauss rule on the normal density.
double normal_mass(double z, double w) {
  if (w < 0.5) {
    static const double x[4] = {0.960289856497536, 0.796666477413627, 0.525532409916329,
                                0.183434642495650};
    static const double wt[4] = {0.101228536290376, 0.222381034453374, 0.313706645877887,
                                 0.362683783378362};
    const double c = z - w / 2, h = w / 2;
    double s = 0;
    for (int i = 0; i < 4; i++)
      s += wt[i] * (std::exp(-0.5 * (c + h * x[i]) * (c + h * x[i])) +
                    std::exp(-0.5 * (c - h * x[i]) * (c - h * x[i])));
    return s * h * kInvSqrt2Pi;
  }
  if (z - w >= 0) return upper_phi(z - w) - upper_phi(z);
  if (z <= 0) return lower_phi(z) - lower_phi(z - w);
  return 1 - upper_phi(z) - lower_phi(z - w);
}

// The probability that the range of r standard normals is at most w (upper
// false) or above w (upper true).
double range_prob(double w, double r, bool upper) {
  if (w <= 0) return upper ? 1 : 0;
  const double m = r - 1;
  auto lower_f = [&](double z) {
    const double d = normal_mass(z, w);
    if (d <= 0) return 0.0;
    // log D from the two tails it leaves out when they are small
    const double out = z - w < 0 && z > 0 ? upper_phi(z) + lower_phi(z - w) : 1;
    const double ld = out < 0.5 ? std::log1p(-out) : std::log(d);
    return std::exp(m * ld - z * z / 2) * kInvSqrt2Pi;
  };
  auto upper_f = [&](double z) {
    const double a = lower_phi(z), b = lower_phi(z - w);
    if (a <= 0) return 0.0;
    const double ratio = b / a;
    // log(D / A), from whichever of B and D is the smaller part of A
    const double l = ratio < 0.5 ? std::log1p(-ratio) : std::log(normal_mass(z, w) / a);
    return -std::expm1(m * l) * std::exp(m * log_lower_phi(z) - z * z / 2) * kInvSqrt2Pi;
  };
  const double h = w / 2;
  double brk[24] = {-9, -6, -4, -2.5, -1.25, 0, 1.25, 2.5, 4, 6, 9};
  int n = 11;
  // The largest of r normals lies near sqrt(2 log r), beyond 9 and its mass
  // with it when r is huge (2^53 means): the panels reach past its place.
  const double top = std::sqrt(2 * std::log(r));
  if (top > 5)
    for (double t : {top - 1, top, top + 1, top + 6}) brk[n++] = t;
  const double end = top > 5 ? top + 6 : 9;
  if (upper && h < end) {  // the upper integrand peaks near w/2
    brk[n++] = h;
    if (h - 0.75 > -9) brk[n++] = h - 0.75;
    if (h + 0.75 < end) brk[n++] = h + 0.75;
  }
  std::sort(brk, brk + n);
  const double v = r * (upper ? adapt(upper_f, brk, n, 1e-13) : adapt(lower_f, brk, n, 1e-13));
  return std::min(1.0, v);
}

// log of the chi density of s = e^t times e^t, for nu degrees of freedom:
// nu (t - (e^2t - 1)/2) + (a log a - a - lgamma(a)) + log 2 with a = nu/2,
// the bracket taken from Stirling's series for large a, where it is the
// difference of nearly equal terms.
double log_chi_t(double t, double nu) {
  const double a = nu / 2;
  double c;
  if (a >= 10) {
    const double a2 = a * a;
    const double corr = (1.0 / 12 - (1.0 / 360 - (1.0 / 1260 - 1.0 / (1680 * a2)) / a2) / a2) / a;
    c = 0.5 * std::log(a) - 0.9189385332046727 - corr;
  } else {
    c = a * std::log(a) - a - std::lgamma(a);
  }
  return nu * (t - std::expm1(2 * t) / 2) + c + 0.6931471805599453;
}

// P(studentised range <= q) (upper false) or > q (upper true).
double tukey_prob(double q, double r, double nu, bool upper) {
  if (std::isinf(nu)) return range_prob(q, r, upper);
  const double m = r - 1;
  const double sd = 1 / std::sqrt(2 * nu);  // spread of t about 0
  const double lq = std::log(q);
  // Beyond the ends the integrand is below e^-60 of the total (the upper
  // tail takes its mass from s < 1/q, the lower from the density times s^m).
  const double tlo = -std::max(0.0, lq) - 60 / nu - 1;
  const double thi = std::log(std::sqrt((nu + m + 1) / nu) + 12 / std::sqrt(nu)) + 0.5;
  double brk[32];
  int n = 0;
  brk[n++] = tlo;
  static const double k[] = {-40, -20, -10, -5, -2, -1, 0, 1, 2, 5, 10, 20, 40};
  for (double kk : k) {
    const double t = kk * sd;
    if (t > tlo && t < thi) brk[n++] = t;
  }
  // where the upper tail's integrand falls off (s near 1/q) and the lower
  // tail's peak (s^2 near (nu + m)/nu)
  for (double t : {-lq - 2, -lq, -lq + 2, 0.5 * std::log1p(m / nu)})
    if (t > tlo && t < thi) brk[n++] = t;
  brk[n++] = thi;
  std::sort(brk, brk + n);
  auto f = [&](double t) {
    const double lg = log_chi_t(t, nu);
    if (lg < -745) return 0.0;
    return std::exp(lg) * range_prob(q * std::exp(t), r, upper);
  };
  return std::min(1.0, adapt(f, brk, n, 1e-12));
}

// The same probability for the quantile search, from work shared between
// calls.  With u = t + log q the integral is P = int g(u - log q) W(e^u) du:
// the range probabilities W no longer depend on q.  So u is cut into fixed
// panels [k h, (k + 1) h] of the whole line, each integrated by the
// 15-point Kronrod rule, and the W at their nodes are kept, for one number
// of means and tail at a time: the search for a quantile and the quantiles
// of a vector evaluate P at many q over the same few panels, and each P is
// then a sum of chi densities.  The panels are narrower than the chi
// density's spread in t (1 / sqrt(2 nu)), than the range's spread in log w
// (about 0.3 / log r for many means) and than 1/4; the sum covers the
// integral's range [tlo, thi] in t, within the part where the density is
// above e^-745 (below it the integrand above is 0).  The value does not
// depend on what was kept before, so a quantile is the same alone or in a
// vector.  Where more than kMaxPanels panels would be needed (a huge
// number of means with few degrees of freedom) the adaptive integral
// serves as before.
class TukeyGrid {
 public:
  static constexpr int kMaxPanels = 6000;

  // P(q = e^x) of the nearer tail, or NaN where the grid does not serve.
  double prob(double x, double r, double nu, bool upper) {
    const double h = panel_width(r, nu);
    if (r != r_ || nu != nu_ || upper != upper_) {
      if (r != r_ || upper != upper_ || h != h_) cache_.clear();
      r_ = r, nu_ = nu, upper_ = upper, h_ = h;
      density_reach(nu, &g_lo_, &g_hi_);
    }
    const double m = r - 1;
    const double tlo = std::max(-std::max(0.0, x) - 60 / nu - 1, g_lo_);
    const double thi = std::min(std::log(std::sqrt((nu + m + 1) / nu) + 12 / std::sqrt(nu)) + 0.5, g_hi_);
    if (!(thi > tlo)) return 0;
    const double k0 = std::floor((x + tlo) / h), k1 = std::floor((x + thi) / h);
    if (!(k1 - k0 < kMaxPanels)) return NAN;
    if (cache_.size() > 4 * kMaxPanels) cache_.clear();
    double total = 0;
    for (double k = k0; k <= k1; k++) {
      const Nodes &w = nodes(static_cast<long>(k));
      const double c = (k + 0.5) * h, hw = h / 2;
      double sum = 0;
      for (int i = 0; i < 15; i++) {
        if (w.v[i] == 0) continue;
        const double lg = log_chi_t(c + hw * offset(i) - x, nu);
        if (lg < -745) continue;
        sum += weight(i) * std::exp(lg) * w.v[i];
      }
      total += sum * hw;
    }
    return std::min(1.0, total);
  }

 private:
  struct Nodes { double v[15]; };

  static double offset(int i) { return i < 7 ? -kXk[i] : i == 7 ? 0 : kXk[14 - i]; }
  static double weight(int i) { return i < 7 ? kWk[i] : i == 7 ? kWk[7] : kWk[14 - i]; }

  static double panel_width(double r, double nu) {
    double h = std::min(0.25, 1 / std::sqrt(2 * nu));
    const double lr = std::log(r);
    if (lr > 1.2) h = std::min(h, 0.3 / lr);
    // a power of 2, so the panels' ends are exact multiples
    return std::ldexp(1.0, static_cast<int>(std::floor(std::log2(h))));
  }

  // Where log_chi_t, concave with its peak at t = 0, falls to -745.
  static void density_reach(double nu, double *lo, double *hi) {
    const auto below = [&](double t) { return log_chi_t(t, nu) < -745; };
    double a = 0, b = -1;
    while (!below(b) && b > -1e4) a = b, b *= 2;
    for (int i = 0; i < 60; i++) {
      const double c = (a + b) / 2;
      (below(c) ? b : a) = c;
    }
    *lo = b;
    a = 0, b = 1;
    while (!below(b) && b < 1e4) a = b, b *= 2;
    for (int i = 0; i < 60; i++) {
      const double c = (a + b) / 2;
      (below(c) ? b : a) = c;
    }
    *hi = b;
  }

  const Nodes &nodes(long k) {
    auto it = cache_.find(k);
    if (it != cache_.end()) return it->second;
    Nodes n;
    const double c = (k + 0.5) * h_, hw = h_ / 2;
    for (int i = 0; i < 15; i++) n.v[i] = range_prob(std::exp(c + hw * offset(i)), r_, upper_);
    return cache_.emplace(k, n).first->second;
  }

  double r_ = NAN, nu_ = NAN, h_ = NAN, g_lo_ = 0, g_hi_ = 0;
  bool upper_ = false;
  std::unordered_map<long, Nodes> cache_;
};

// The quantile: the probability of the nearer tail equals p (or 1 - p),
// solved for x = log q on the log of that probability, which is close to
// linear in x in both tails, by the Illinois variant of regula falsi.
double tukey_quantile(double p, double r, double nu) {
  const bool upper = p > 0.5;
  const double target = std::log(upper ? 1 - p : p);
  static TukeyGrid grid[2];  // lower and upper tails
  auto F = [&](double x) {
    double pr = std::isinf(nu) ? NAN : grid[upper].prob(x, r, nu, upper);
    if (std::isnan(pr)) pr = tukey_prob(std::exp(x), r, nu, upper);
    const double v = (pr > 0 ? std::log(pr) : -1e300) - target;
    return upper ? -v : v;  // increasing in x either way
  };
  double a = 0, fa = F(a), b, fb;
  double step = fa < 0 ? 1 : -1;
  for (;;) {  // bracket on the log scale, doubling the step
    b = a + step;
    fb = F(b);
    if ((fa < 0) != (fb < 0) || fb == 0) break;
    a = b;
    fa = fb;
    step *= 2;
    if (std::fabs(b) > 200) return NAN;
  }
  int side = 0;
  for (int it = 0; it < 200; it++) {
    double c = (a * fb - b * fa) / (fb - fa);
    if (!(c > std::min(a, b) && c < std::max(a, b))) c = (a + b) / 2;
    const double fc = F(c);
    if (fc == 0 || std::fabs(b - a) < 1e-12 * std::max(1.0, std::fabs(c))) return std::exp(c);
    if ((fc < 0) == (fb < 0)) {
      b = c;
      fb = fc;
      if (side == -1) fa /= 2;
      side = -1;
    } else {
      a = c;
      fa = fc;
      if (side == 1) fb /= 2;
      side = 1;
    }
    if (std::fabs(b - a) < 1e-12 * std::max(1.0, std::fabs(c))) return std::exp((a + b) / 2);
  }
  return std::exp((a + b) / 2);
}

}  // namespace

// S passes no infinite value through .C: infinite degrees of freedom come as
// a flag.
void S_qtukey(double *p, double *r, double *nu, s_int *infinite, double *res) {
  *res = tukey_quantile(*p, *r, *infinite ? INFINITY : *nu);
}

void S_ptukey(double *q, double *r, double *nu, s_int *infinite, s_int *upper, double *res) {
  *res = tukey_prob(*q, *r, *infinite ? INFINITY : *nu, *upper != 0);
}
