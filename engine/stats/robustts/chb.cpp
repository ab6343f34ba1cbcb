/*
 * chb.cpp — Huber and bisquare tuning constants chosen by their asymptotic
 * efficiency at the normal distribution.
 *
 * chb_ works from a 34-row table of published constants (efficiency, Huber
 * constant and consistency, bisquare constant and consistency) and refines
 * between two rows by bisection, each step computing the consistency
 * constant E psi(Z)^2 and the efficiency (E psi'(Z))^2 / E psi(Z)^2 by a
 * power series (small constants) or a 1000-point sum (large ones).
 * pnorms_ and pnormt_ are its normal distribution function and upper tail.
 * zchb_ is the old-S interface routine that makes chb_ reachable from S.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "core/interface/fortran/fortran.h"
#include "core/interface/olds.h"
#include "stats/robustts/olds_pattern.h"
#include "stats/robustts/robustts.h"

namespace {

const int kRows = 34;
const float efftab[kRows] = {1,     0.9995f, 0.999f, 0.9985f, 0.998f, 0.9975f, 0.997f, 0.9965f, 0.996f,
                             0.9955f, 0.995f, 0.994f, 0.993f,  0.992f, 0.991f,  0.99f,  0.985f,  0.98f,
                             0.97f,  0.96f,   0.95f,  0.94f,   0.93f,  0.92f,   0.91f,  0.9f,    0.89f,
                             0.88f,  0.87f,   0.86f,  0.85f,   0.8f,   0.75f,   0.7f};
const float chtab[kRows] = {4,      3,      2.8f,   2.675f, 2.585f, 2.51f,  2.45f,  2.397f, 2.35f,
                            2.313f, 2.275f, 2.212f, 2.157f, 2.11f,  2.066f, 2.026f, 1.872f, 1.757f,
                            1.585f, 1.45f,  1.345f, 1.256f, 1.177f, 1.106f, 1.042f, 0.982f, 0.926f,
                            0.874f, 0.824f, 0.777f, 0.732f, 0.53f,  0.353f, 0.192f};
const float bhtab[kRows] = {1,     0.995f, 0.991f, 0.987f, 0.983f, 0.978f, 0.975f, 0.971f, 0.967f,
                            0.963f, 0.96f, 0.953f, 0.946f, 0.939f, 0.932f, 0.926f, 0.895f, 0.866f,
                            0.811f, 0.758f, 0.71f, 0.665f, 0.622f, 0.581f, 0.542f, 0.505f, 0.468f,
                            0.434f, 0.4f,  0.368f, 0.338f, 0.204f, 0.101f, 0.033f};
const float cbtab[kRows] = {30,    15,    12.5f,  11.3f,  10.5f,  9.9f,   9.5f,   9.15f,  8.85f,
                            8.6f,  8.35f, 8,      7.7f,   7.45f,  7.23f,  7.04f,  6.36f,  5.92f,
                            5.344f, 4.964f, 4.685f, 4.465f, 4.285f, 4.132f, 4,    3.883f, 3.778f,
                            3.684f, 3.597f, 3.518f, 3.444f, 3.137f, 2.897f, 2.698f};
const float bbtab[kRows] = {0.987f, 0.948f, 0.927f, 0.911f, 0.898f, 0.886f, 0.878f, 0.869f, 0.861f,
                            0.853f, 0.845f, 0.833f, 0.821f, 0.811f, 0.801f, 0.791f, 0.752f, 0.722f,
                            0.674f, 0.636f, 0.604f, 0.577f, 0.554f, 0.533f, 0.513f, 0.496f, 0.479f,
                            0.464f, 0.45f,  0.437f, 0.424f, 0.369f, 0.324f, 0.286f};

const float kTol = 0.0003f;
const double kRoot2OverPi = (double)0.7978845f;  // sqrt(2/pi) in single precision

// Coefficients of the six degree-9 pieces of erf(a)/2, highest power first.
const float kPoly[6][10] = {
    {0.000679824036f, 0.005102864f, -0.00601608632f, -0.0227256119f, 0.0335557722f, 0.0727033094f,
     -0.140938953f, -0.154689133f, 0.515630484f, 0.164313376f},
    {-0.00127097534f, -0.00148226495f, 0.00877189636f, -0.00202004146f, -0.0346816741f, 0.0476424024f,
     0.0568502918f, -0.221806154f, 0.239790425f, 0.404588372f},
    {0.00067964528f, -0.00034589885f, -0.00308834016f, 0.00721410848f, -0.00106770394f, -0.0248597506f,
     0.0574203171f, -0.0653837025f, 0.0402361304f, 0.489221871f},
    {-8.85003174e-05f, 0.00056826073f, -0.000450155319f, -0.00138723897f, 0.00554221869f, -0.0102211293f,
     0.0118501959f, -0.0088864034f, 0.00399388839f, 0.499174178f},
    {1.47915543e-07f, -6.19650164e-05f, 0.000222667106f, -0.000443900179f, 0.000629787508f, -0.0006638263f,
     0.000512656756f, -0.000276571634f, 9.37514124e-05f, 0.49998489f},
    {5.48790752e-07f, -8.66561265e-07f, 6.68777716e-07f, -6.40846565e-07f, 6.24717813e-07f, -4.21050032e-07f,
     2.07421337e-07f, -7.68560398e-08f, 1.87220213e-08f, 0.5f}};
const float kUpper[6] = {0.625f, 1.25f, 2.0f, 2.45f, 3.5f, 4.62f};
const float kCentre[6] = {0.3f, 0.925f, 1.625f, 2.225f, 2.95f, 4.15f};

}  // namespace

// Upper tail 1 - Phi(x): a power series near the centre, the asymptotic series beyond.
float pnormt_(float *xp) {
  const double x = *xp;
  const double c = x * x / 2;
  const double f = 0.3989422804014327 * std::exp(-c);
  double sum;
  if (c + 0.5 < 20.5) {
    const double e = c + 0.5;
    long n1 = (long)std::trunc((float)(e * 8.308 + 3.134));
    long n2 = (long)std::trunc((float)(e * 3.774 + 9.321));
    long n3 = (long)std::trunc((float)(e * 2.953 + 13.769));
    long N = std::min(n1, std::min(n2, n3));
    const double tol = (double)(float)(N / 1e38) / c;
    double term = -x * f;
    sum = 0.5 + term;
    for (long k = 1; k <= N; k++) {
      if (tol >= std::fabs(term)) break;
      term = term * c / (double)((float)k + 0.5f);
      sum += term;
    }
  } else {
    long M = (long)std::trunc((float)(c + 0.5));
    if (M > 26) M = 26;
    double term = f / x;
    sum = term;
    for (long k = 1; k <= M; k++) {
      if (c / 1e38 >= std::fabs(term)) break;
      term = term * (-1 / c) * (double)((float)k - 0.5f);
      sum += term;
    }
    if (x < 0) sum += 1;
  }
  return (float)sum;
}

// Phi(x) from six polynomial pieces of erf; the far lower tail through pnormt_.
float pnorms_(float *xp) {
  float x = *xp;
  if (x < -2.3f) {
    float y = -x;
    return pnormt_(&y);
  }
  if (x == 0) return 0.5f;
  float a = x * 0.70710677f, s = 1;
  if (a < 0) {
    s = -1;
    a = -a;
  }
  int i = 0;
  while (i < 6 && kUpper[i] < a) i++;
  if (i == 6) return 0.5f * s + 0.5f;
  const float t = a - kCentre[i];
  float P = kPoly[i][0];
  for (int k = 1; k < 10; k++) P = P * t + kPoly[i][k];
  return P * s + 0.5f;
}

namespace robustts {

// Consistency constant and efficiency of the Huber psi with constant k.
void huber_values(float k, float *bh, float *eh) {
  const double k2 = (double)(k * k);
  if (k > 1.5f) {
    // Beyond 1000 the normal density is 0 in double: the sum runs over
    // [0, 1000] (its steps of k/1000 would otherwise leap over the whole
    // bell, giving bh 0), and a tail of probability 0 adds nothing (k^2
    // may be infinite in single precision).
    const float h = (k > 1000 ? 1000.0f : k) / 1000;
    double S = 0;
    for (int j = 1; j <= 1000; j++) {
      const double x = ((double)j * h) * ((double)j * h);
      S += x * std::exp(-x / 2);
    }
    float kk = k;
    const double tail = (double)pnormt_(&kk);
    *bh = (float)(h * S * kRoot2OverPi + (tail > 0 ? 2 * k2 * tail : 0.0));
    const float d = pnorms_(&kk) - pnormt_(&kk);
    *eh = d * d / *bh;
    return;
  }
  double B = k, A = (double)(k * k * k / 3);
  double tB = k, tA = A;
  const double u = -k2 / 2;
  double g = 3;
  for (long j = 1;; j++) {
    tB = (g - 2) * (tB * (u / j)) / g;
    B += tB;
    g += 2;
    tA = (g - 2) * (tA * (u / j)) / g;
    A += tA;
    if ((std::fabs(tA / A) <= (double)1e-9f && std::fabs(tB / B) <= (double)1e-9f) || j == 1000) break;
  }
  const double P = B * kRoot2OverPi;
  *bh = (float)(A * kRoot2OverPi + (1 - P) * k2);
  *eh = (float)(P * P) / *bh;
  if (!(*bh >= 1e-30f)) {
    // a constant so small that bh (about k^2) underflows single precision:
    // the efficiency from the double-precision values (2/pi in the limit)
    const double kd = k;
    *eh = (float)(P * P / (kd * kd * kd / 3 * kRoot2OverPi + (1 - P) * kd * kd));
  }
}

// Consistency constant and efficiency of the bisquare psi with constant k.
void bisquare_values(float k, float *bb, float *eb) {
  const double k2 = (double)(k * k);
  if (k > 7) {
    const float h = (k > 1000 ? 1000.0f : k) / 1000;  // as for huber_values
    double S1 = 0, S2 = 0;
    for (int j = 1; j <= 1000; j++) {
      const double x = ((double)j * h) * ((double)j * h);
      const double w = (1 - x / k2) * (1 - x / k2);
      const double e = std::exp(-x / 2) * w * x;
      S1 += w * e;
      S2 += e;
    }
    const double g = h * kRoot2OverPi;
    *bb = (float)(S1 * g);
    const float m = (float)(g * S2);
    *eb = m * m / *bb;
    return;
  }
  double T[5] = {2.0f / 3, 2.0f / 5, 2.0f / 7, 2.0f / 9, 2.0f / 11};
  double t[5] = {T[0], T[1], T[2], T[3], T[4]};
  const double v = -k2 / 2;
  double m = 5;
  for (long j = 1;; j++) {
    const double r = v / j;
    t[0] = t[0] * (m - 2) * r / m;
    t[1] = t[1] * m * r / (m + 2);
    t[2] = t[2] * (m + 2) * r / (m + 4);
    t[3] = t[3] * (m + 4) * r / (m + 6);
    t[4] = t[4] * (m + 6) * r / (m + 8);
    for (int q = 0; q < 5; q++) T[q] += t[q];
    if ((std::fabs(t[0] / T[0]) <= (double)1e-9f && std::fabs(t[4] / T[4]) <= (double)1e-9f) || j == 1000) break;
    m += 2;
  }
  const double K = (double)(k * k * k) * kRoot2OverPi / 2;
  *bb = (float)((-4 * T[1] + T[0] + 6 * T[2] - 4 * T[3] + T[4]) * K);
  const float e = (float)((T[0] - 2 * T[1] + T[2]) * K);
  *eb = e * e / *bb;
  if (!(*bb >= 1e-30f)) {
    // bb (about k^3) underflows single precision: the efficiency from the
    // double-precision values (it tends to 0 with k)
    const double kd = k, Kd = kd * kd * kd * kRoot2OverPi / 2;
    const double ed = (T[0] - 2 * T[1] + T[2]) * Kd;
    *eb = (float)(ed * ed / ((-4 * T[1] + T[0] + 6 * T[2] - 4 * T[3] + T[4]) * Kd));
  }
}

}  // namespace robustts

// Constants for a target efficiency, efficiencies for given constants, or the table.
void chb_(float *eff, float *ch, float *bh, float *eh, float *cb, float *bb, float *eb, float *ier, float *tab,
          f_int *ntab) {
  *ier = 0.7f;
  const float target = *eff;
  float remch = 0, remcb = 0;
  if (target > 0) {
    for (int i = 0; i < kRows; i++) {
      *ch = chtab[i];
      *bh = bhtab[i];
      *cb = cbtab[i];
      *bb = bbtab[i];
      *eh = *eb = efftab[i];
      if (std::fabs(efftab[i] - target) < kTol) {
        *ier = 0;
        break;
      }
      if (target > efftab[i]) break;
      remch = chtab[i];
      remcb = cbtab[i];
    }
    if (target < *ier || target > 1 || *ier == 0) return;
  } else {
    if (*ch <= 0 || *cb <= 0) {
      const long rows = *ntab;
      for (long i = 0; i < rows; i++) {
        const int r = i < kRows ? (int)i : kRows - 1;
        tab[i] = efftab[r];
        tab[i + rows] = chtab[r];
        tab[i + 2 * rows] = bhtab[r];
        tab[i + 3 * rows] = cbtab[r];
        tab[i + 4 * rows] = bbtab[r];
      }
      *ier = 0;
      return;
    }
    remch = *ch;
    remcb = *cb;
  }
  *ier = 0;
  // Bisection on the Huber constant, then on the bisquare constant.
  float step = (remch - *ch) / 2;
  *ch += step;
  for (int it = 0; it < 20; it++) {
    robustts::huber_values(*ch, bh, eh);
    const float d = *eh - target;
    if (std::fabs(d) < kTol || target <= 0) break;
    step /= 2;
    *ch = d >= 0 ? *ch - step : *ch + step;
  }
  step = (remcb - *cb) / 2;
  *cb += step;
  for (int it = 0; it < 20; it++) {
    robustts::bisquare_values(*cb, bb, eb);
    const float d = *eb - target;
    if (std::fabs(d) < kTol || target <= 0) break;
    step /= 2;
    *cb = d >= 0 ? *cb - step : *cb + step;
  }
  if (target > 0 && (std::fabs(*eb - target) >= kTol || std::fabs(*eh - target) >= kTol)) *ier = -1;
}

namespace {

const robustts::ArgSpec kChbArgs[] = {
    {"eff", 3, robustts::Form::Vector, robustts::Need::Default, 0},
    {"ch", 3, robustts::Form::Vector, robustts::Need::Default, 0},
    {"cb", 3, robustts::Form::Vector, robustts::Need::Default, 0},
};

f_int chb_body(f_int dir, robustts::SavedName &saved) {
  using robustts::OldsCall;
  OldsCall c(dir, saved, kChbArgs, 3);
  if (!c.parse()) return 3;
  f_int hbh = OldsCall::real_vector(1), heh = OldsCall::real_vector(1), hbb = OldsCall::real_vector(1),
        heb = OldsCall::real_vector(1), htab = OldsCall::real_matrix(kRows, 5);
  float eff = c.reals(0)[0], ch = c.reals(1)[0], cb = c.reals(2)[0], ier = 0;
  float *bh = OldsCall::reals_of(hbh), *eh = OldsCall::reals_of(heh), *bb = OldsCall::reals_of(hbb),
        *eb = OldsCall::reals_of(heb);
  f_int ntab = kRows;
  chb_(&eff, &ch, bh, eh, &cb, bb, eb, &ier, OldsCall::reals_of(htab), &ntab);
  if (ier > 0) {
    fort_encode_clear();
    const char *a = "Must have eff between", *b = " and 1 or supply ch and cb";
    const f_int la = (f_int)std::strlen(a), lb = (f_int)std::strlen(b), q = 0, unit = 2, fr = F_OMITTED;
    encs00_(a, &la, &q, la);
    encr00_(&ier, &fr, &fr, &fr);
    encs00_(b, &lb, &q, lb);
    prtfil_(&unit);
    return c.fail("Illegal value for eff");
  }
  if (ier < 0) c.warn("failed to achieve desired efficiency");
  if (!(ch > 0)) {
    c.append("efftab", htab);
    return c.finish();
  }
  if (!(eff > 0) && !(cb > 0)) {
    // Table mode computed nothing: the Huber values for ch, NA for the bisquare ones.
    robustts::huber_values(ch, bh, eh);
    *bb = *eb = robustts::single_na();
  }
  const f_int one = 1, three = 3;
  c.append("ch", alcvesr_(&three, &one, &ch, &one));
  c.append("bh", hbh);
  c.append("eh", heh);
  c.append("cb", alcvesr_(&three, &one, &cb, &one));
  c.append("bb", hbb);
  c.append("eb", heb);
  return c.finish();
}

robustts::SavedName chb_name;

}  // namespace

// Old-S interface routine of chb_.
f_int zchb_(f_int *arg) { return robustts::olds_run(arg, chb_name, chb_body); }
