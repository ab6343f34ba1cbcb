/*
 * port_setup.cpp — defaults and checks of the PORT work arrays.  IV and V
 * have a fixed part whose size depends on the algorithm kind (regression
 * or general minimisation) and a dynamic part the drivers lay out from
 * IV(42) (V) and IV(58) (IV).  dparck_ runs on every fresh start and
 * restart: storage check, N check, tunable-parameter ranges and scales.
 */
#include <cfloat>
#include <cmath>

#include "core/interface/arg_check.h"
#include "stats/port/port.h"

namespace {

const f_int kMiniv[5] = {0, 82, 59, 103, 103};
const f_int kMinv[5] = {0, 98, 71, 101, 85};

#define IV(k) iv[(k) - 1]
#define V(k) v[(k) - 1]

/* Range of tunable parameter V(k) for the given kind (1 regression, 2 general). */
void range_of(long k, int kind, double machep, double big, double tiny, double rlimit, double &lo, double &hi) {
  switch (k) {
    case 19: lo = 0.001; hi = 0.9; break;
    case 20: lo = -0.99; hi = -0.001; break;
    case 21: lo = 0.001; hi = 10; break;
    case 22: lo = 0.01; hi = 0.8; break;
    case 23: lo = 1.2; hi = 100; break;
    case 24: lo = 0.01; hi = 0.8; break;
    case 25: lo = 1.2; hi = 100; break;
    case 26: lo = 0; hi = 0.5; break;
    case 27: lo = 0; hi = 0.5; break;
    case 28: lo = 0.001; hi = 1; break;
    case 29: lo = -1; hi = 1; break;
    case 30: lo = machep; hi = big; break;
    case 31: lo = 0; hi = big; break;
    case 32: lo = machep; hi = 0.1; break;
    case 33: lo = 0; hi = 1; break;
    case 34: lo = 0; hi = 1; break;
    case 35: lo = tiny; hi = big; break;
    case 36: lo = tiny; hi = big; break;
    case 37: lo = 0; hi = 1; break;
    case 38: lo = -10; hi = big; break;
    case 39: lo = 0; hi = big; break;
    case 40: lo = 0; hi = big; break;
    case 41: lo = 0; hi = 1; break;
    case 42: lo = machep; hi = 1; break;
    case 43: lo = kind == 2 ? 0 : machep; hi = 1; break;
    case 44: lo = machep; hi = 1; break;
    case 45: lo = 1.01; hi = 1e10; break;
    case 46: lo = 1e10; hi = rlimit; break;
    case 47: lo = machep; hi = 1; break;
    case 48: lo = 0; hi = big; break;
    case 49: lo = 0; hi = 1; break;
    default: lo = machep; hi = 1; break;  // 50
  }
}

}  // namespace

/* Stores the V defaults of kind ALG1 into V(19) onward. */
void dv7dfl_(const f_int *alg1, const f_int *lv, double *v) {
  (void)lv;
  const f_int k3 = 3, k4 = 4, k5 = 5;
  double machep = dr7mdc_(&k3), sqteps = dr7mdc_(&k4);
  double mepcrt = std::pow(machep, 0.3333333333333333);
  V(31) = 1e-20;
  if (machep > 1e-10) V(31) = machep * machep;
  V(19) = 0.1;
  V(20) = -0.1;
  V(21) = 0.1;
  V(22) = 0.5;
  V(23) = 2.0;
  V(24) = 0.1;
  V(25) = 4.0;
  V(26) = 0.1;
  V(27) = 1e-4;
  V(28) = 0.75;
  V(29) = 0.5;
  V(30) = 0.75;
  V(32) = std::fmax(1e-10, mepcrt * mepcrt);
  V(33) = sqteps;
  V(34) = 100 * machep;
  V(35) = 1.0;
  V(36) = 1.0;
  V(37) = V(32);
  V(39) = 1e-6;
  V(40) = 1.0;
  V(41) = 0.6;
  V(44) = sqteps;
  if (*alg1 >= 2) {
    V(43) = 0.8;
    V(38) = -1.0;
    V(42) = 1000 * machep;
  } else {
    V(47) = std::fmax(1e-6, 100 * machep);
    V(38) = 0.0;
    V(42) = mepcrt;
    V(43) = sqteps;
    V(45) = 1.5;
    V(48) = 0.7;
    V(46) = dr7mdc_(&k5);
    V(49) = 1e-3;
    V(50) = 1e-4;
  }
}

/* Fills IV and V with the defaults of algorithm kind ALG. */
void divset_(const f_int *alg, f_int *iv, const f_int *liv, const f_int *lv, double *v) {
  {
    s_arg_check need("divset");
    need.count(alg, "ALG");
    double nliv = need.count(liv, "LIV"), nlv = need.count(lv, "LV");
    need(iv, nliv < 1 ? 1 : nliv, "IV");
    need(v, nlv, "V");
  }
  f_int a = *alg;
  if (*liv > 50) IV(51) = a;
  if (a < 1 || a > 4) {
    IV(1) = 67;
    return;
  }
  f_int alg1 = (a - 1) % 2 + 1;
  f_int miv = kMiniv[a], mv = kMinv[a];
  if (*liv < miv) {
    IV(1) = 15;
    return;
  }
  if (*lv < mv) {
    IV(1) = 16;
    return;
  }
  dv7dfl_(&alg1, lv, v);
  IV(1) = 12;
  if (a > 2) IV(101) = 1;
  IV(3) = 0;
  IV(4) = 0;
  IV(17) = 200;
  IV(18) = 150;
  IV(19) = 1;
  IV(20) = 1;
  IV(22) = 1;
  IV(23) = 1;
  IV(24) = 1;
  IV(42) = mv + 1;
  IV(44) = miv;
  IV(45) = mv;
  IV(58) = miv + 1;
  if (alg1 == 2) {
    IV(16) = 0;
    IV(25) = 1;
    IV(49) = a > 2 ? 61 : 47;
    IV(50) = 25;
    IV(52) = 0;
    IV(53) = 0;
  } else {
    IV(14) = 3;
    IV(15) = 1;
    IV(16) = 1;
    IV(25) = 0;
    IV(50) = 32;
    IV(57) = 3;
    IV(60) = a > 2 ? 61 : 58;
    IV(49) = IV(60) + 9;
    IV(71) = 0;
    IV(75) = 0;
    IV(76) = 0;
    IV(78) = 0;
    IV(80) = 1;
  }
}

/* Checks IV, V, D and the lengths on a fresh start or restart. */
void dparck_(const f_int *alg, const double *d, f_int *iv, const f_int *liv, const f_int *lv, const f_int *n,
             double *v) {
  const f_int L = *liv;
  f_int pu = L > 20 ? IV(21) : 0;
  f_int a = *alg;
  if (L > 50 && IV(51) != a) {
    IV(1) = 67;
    return;
  }
  if (a < 1 || a > 4) {
    IV(1) = 67;
    return;
  }
  f_int miv1 = kMiniv[a];
  f_int alg1 = (a - 1) % 2 + 1;
  if (IV(1) == 15) {
    if (L > 43) IV(44) = miv1;
    if (L > 44) IV(45) = 0;
    return;
  }
  if (IV(1) == 0) divset_(alg, iv, liv, lv, v);
  f_int iv1 = IV(1);
  bool too_small = false;
  if (iv1 == 12 || iv1 == 13) {
    if (L > 57) miv1 = std::max(miv1, IV(58) - 1);
    f_int miv2 = miv1 + std::max<f_int>(IV(3), 0);
    if (L > 43) IV(44) = miv2;
    if (L < miv1) {
      too_small = true;
    } else {
      IV(3) = 0;
      IV(45) = std::max<f_int>(IV(4), 0) + IV(42) - 1;
      IV(4) = 0;
      if (L < miv2) {
        too_small = true;
      } else if (*lv < IV(45)) {
        IV(1) = 16;
        return;
      }
    }
    if (too_small) {
      IV(1) = 15;
      if (pu != 0 && L >= miv1 && *lv < IV(45)) IV(1) = 16;
      return;
    }
  }
  const f_int ndef = alg1 == 1 ? 32 : 25;
  if (iv1 >= 12 && iv1 <= 14) {
    if (*n < 1) {
      IV(1) = 81;
      return;
    }
    if (iv1 != 14) {
      IV(46) = IV(58);
      IV(47) = IV(42);
      if (iv1 == 13) return;
    }
    if (IV(49) >= 1 && IV(49) + ndef - 1 <= *lv) {
      double tmp[60] = {0};
      dv7dfl_(&alg1, lv, tmp);
      for (f_int k = 0; k < ndef; k++) v[IV(49) - 1 + k] = tmp[18 + k];
    }
    IV(54) = 2 - alg1;
    IV(38) = *n;
  } else {
    if (*n != IV(38)) {
      IV(1) = 17;
      return;
    }
    if (iv1 < 1 || iv1 > 11) {
      IV(1) = 80;
      return;
    }
  }
  if (iv1 == 14) iv1 = 12;
  const f_int k3 = 3, k6 = 6, k1 = 1, k5 = 5;
  double machep = dr7mdc_(&k3), big = dr7mdc_(&k6), tiny = dr7mdc_(&k1), rlimit = dr7mdc_(&k5);
  f_int marked = 0;
  for (long k = 19; k < 19 + ndef; k++) {
    double lo, hi;
    range_of(k, alg1, machep, big, tiny, rlimit, lo, hi);
    double x = V(k);
    if (!(x >= lo) || !(x <= hi)) marked = k;
  }
  if (IV(50) != ndef) {
    IV(1) = 51;
    return;
  }
  if (!((IV(16) > 0 || V(38) > 0) && iv1 == 12)) {
    for (f_int i = 0; i < *n; i++)
      if (!(d[i] > 0)) {
        marked = 18;
        break;
      }
  }
  if (marked) {
    IV(1) = marked;
    return;
  }
  if (pu != 0 && IV(20) != 0) {
    IV(54) = IV(16);
    if (IV(49) >= 1 && IV(49) + IV(50) - 1 <= *lv)
      for (f_int k = 0; k < IV(50); k++) v[IV(49) - 1 + k] = V(19 + k);
  }
}
