// The triangle kernels and the factored update work several rows (or two
// columns) at a time, yet each sum must keep its order of additions: the
// minimisers' iterates depend on every last bit.  Here they are checked
// bit for bit against the plain loops (one sum at a time, in order) on
// random triangles of sizes around the blocking widths, in place and not,
// and the update against the factor identity
// LPLUS LPLUS' = L (I + Z W') (I + W Z') L'.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "stats/port/port.h"
#include "stats/port/port_steps.h"

namespace {

long tri(long i) { return i * (i - 1) / 2; }

// Plain loops: the definitions, each sum in increasing index.
void plain_ivm(long n, double *x, const double *l, const double *y) {
  long k = 1;
  for (; k <= n && y[k - 1] == 0; k++) x[k - 1] = 0;
  for (long i = k; i <= n; i++) {
    double t = y[i - 1];
    for (long j = k; j < i; j++) t -= l[tri(i) + j - 1] * x[j - 1];
    x[i - 1] = t / l[tri(i) + i - 1];
  }
}
void plain_itv(long n, double *x, const double *l, const double *y) {
  if (x != y)
    for (long i = 0; i < n; i++) x[i] = y[i];
  for (long i = n; i >= 1; i--) {
    double xi = x[i - 1] / l[tri(i) + i - 1];
    x[i - 1] = xi;
    if (xi == 0) continue;
    for (long j = 1; j < i; j++) x[j - 1] -= xi * l[tri(i) + j - 1];
  }
}
void plain_tvm(long n, double *x, const double *l, const double *y) {
  std::vector<double> out(n);
  for (long i = 1; i <= n; i++) {
    double t = 0;
    for (long k = i; k <= n; k++) t += l[tri(k) + i - 1] * y[k - 1];
    out[i - 1] = t;
  }
  for (long i = 0; i < n; i++) x[i] = out[i];
}
void plain_vml(long n, double *x, const double *l, const double *y) {
  std::vector<double> out(n);
  for (long i = 1; i <= n; i++) {
    double t = 0;
    for (long j = 1; j <= i; j++) t += l[tri(i) + j - 1] * y[j - 1];
    out[i - 1] = t;
  }
  for (long i = 0; i < n; i++) x[i] = out[i];
}
// The update by rotations on a dense copy of R = L', one column at a time.
void plain_upd(long n, const double *l, double *lplus, const double *w, const double *z) {
  std::vector<double> u(n), ww(w, w + n), r(n * n, 0.0);
  plain_vml(n, u.data(), l, z);
  auto R = [&](long i, long j) -> double & { return r[i * n + j]; };
  for (long i = 0; i < n; i++)
    for (long j = i; j < n; j++) R(i, j) = l[tri(j + 1) + i];
  auto rot = [&](long a, long b, double c, double s, long from) {
    for (long j = from; j < n; j++) {
      double x = R(a, j), y = R(b, j);
      R(a, j) = c * x + s * y;
      R(b, j) = -s * x + c * y;
    }
  };
  for (long k = n - 2; k >= 0; k--) {
    double x = ww[k], y = ww[k + 1];
    if (y == 0) continue;
    double h = std::hypot(x, y);
    ww[k] = h;
    ww[k + 1] = 0;
    rot(k, k + 1, x / h, y / h, k);
  }
  for (long j = 0; j < n; j++) R(0, j) += ww[0] * u[j];
  for (long k = 0; k + 1 < n; k++) {
    double x = R(k, k), y = R(k + 1, k);
    if (y == 0) continue;
    double h = std::hypot(x, y);
    rot(k, k + 1, x / h, y / h, k);
    R(k + 1, k) = 0;
  }
  for (long i = 0; i < n; i++) {
    double sg = R(i, i) < 0 ? -1.0 : 1.0;
    for (long j = i; j < n; j++) lplus[tri(j + 1) + i] = sg * R(i, j);
  }
}

// The Householder factorisation of dq7rad_ into an empty triangle, one
// pass at a time: column j's largest magnitude, its scaled norm, the column
// divided by the norm and raised by 1 at the diagonal, then each later
// column (and Q'y) reflected with a product summed over the rows in order.
void plain_rad(long rows, long ld, long np, double *qtr, bool qtrset, double *rmat, double *w, const double *y) {
  auto W = [&](long i, long j) -> double & { return w[(i - 1) + (j - 1) * ld]; };
  auto R = [&](long i, long j) -> double & { return rmat[tri(j) + i - 1]; };
  std::vector<double> yy(y, y + rows);
  const f_int one = 1;
  const double tiny = dr7mdc_(&one);
  const long m = std::min(rows, np);
  for (long j = 1; j <= m; j++) {
    double nrm = 0, sc = 0;
    for (long i = j; i <= rows; i++) sc = std::max(sc, std::fabs(W(i, j)));
    if (sc > 0) {
      for (long i = j; i <= rows; i++) nrm += (W(i, j) / sc) * (W(i, j) / sc);
      nrm = sc * std::sqrt(nrm);
    }
    if (nrm < tiny) {
      R(j, j) = 0;
      for (long i = j; i <= rows; i++) W(i, j) = 0;
      for (long k = j + 1; k <= np; k++) R(j, k) = W(j, k);
      continue;
    }
    if (W(j, j) < 0) nrm = -nrm;
    for (long i = j; i <= rows; i++) W(i, j) /= nrm;
    W(j, j) += 1.0;
    for (long k = j + 1; k <= np; k++) {
      double t = 0;
      for (long i = j; i <= rows; i++) t -= W(i, j) * W(i, k);
      t /= W(j, j);
      for (long i = j; i <= rows; i++) W(i, k) += t * W(i, j);
    }
    if (qtrset) {
      double t = 0;
      for (long i = j; i <= rows; i++) t -= W(i, j) * yy[i - 1];
      t /= W(j, j);
      for (long i = j; i <= rows; i++) yy[i - 1] += t * W(i, j);
    }
    R(j, j) = -nrm;
    for (long k = j + 1; k <= np; k++) R(j, k) = W(j, k);
  }
  if (qtrset)
    for (long j = 1; j <= np; j++) qtr[j - 1] = j <= m ? yy[j - 1] : 0;
}

void expect_bits(const std::vector<double> &got, const std::vector<double> &want, const char *what, long n) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); i++)
    EXPECT_EQ(std::memcmp(&got[i], &want[i], sizeof(double)), 0)
        << what << ", n = " << n << ", element " << i << ": " << got[i] << " against " << want[i];
}

struct Case {
  long n;
  std::vector<double> l, y;
};

Case random_case(long n, unsigned seed, long leading_zeros) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  Case c{n, std::vector<double>(n * (n + 1) / 2), std::vector<double>(n)};
  for (long i = 1; i <= n; i++)
    for (long j = 1; j <= i; j++) c.l[tri(i) + j - 1] = j == i ? 0.5 + std::fabs(u(gen)) : u(gen);
  for (long i = 0; i < n; i++) c.y[i] = i < leading_zeros ? 0.0 : u(gen);
  return c;
}

// Each triangle kernel beside the plain loop it must match bit for bit.
using Kernel = void (*)(const f_int *, double *, const double *, const double *);
using Plain = void (*)(long, double *, const double *, const double *);
const struct {
  const char *name;
  Kernel fast;
  Plain plain;
} kernels[] = {{"dl7ivm_", dl7ivm_, plain_ivm},
               {"dl7itv_", dl7itv_, plain_itv},
               {"dl7tvm_", dl7tvm_, plain_tvm},
               {"dl7vml_", dl7vml_, plain_vml}};

}  // namespace

TEST(PortKernelOrder, TriangleKernelsMatchThePlainLoopsBitForBit) {
  unsigned seed = 1;
  for (long n :
       {1L, 2L, 3L, 4L, 5L, 6L, 7L, 8L, 9L, 12L, 13L, 15L, 16L, 17L, 23L, 24L, 25L, 31L, 32L, 33L, 47L, 64L, 101L, 200L})
    for (long zeros : {0L, 1L, 3L}) {
      if (zeros >= n) continue;
      Case c = random_case(n, seed++, zeros);
      const f_int fn = n;
      for (auto &k : kernels) {
        std::vector<double> got(n), want(n);
        k.fast(&fn, got.data(), c.l.data(), c.y.data());
        k.plain(n, want.data(), c.l.data(), c.y.data());
        expect_bits(got, want, k.name, n);
        // In place: X and Y the same vector.
        std::vector<double> same = c.y, same_want = c.y;
        k.fast(&fn, same.data(), c.l.data(), same.data());
        k.plain(n, same_want.data(), c.l.data(), same_want.data());
        expect_bits(same, same_want, k.name, n);
        expect_bits(same, want, k.name, n);
      }
      // The solve and the product L' TY in one pass give what the two
      // kernels give, whichever of Y's leading entries are zero.
      Case t = random_case(n, seed++, 0);
      std::vector<double> x(n, 7.0), tx(n, -7.0), want_x(n), want_tx(n);  // no output read before written
      port::ivm_and_tvm(&fn, x.data(), c.l.data(), c.y.data(), tx.data(), t.y.data());
      plain_ivm(n, want_x.data(), c.l.data(), c.y.data());
      plain_tvm(n, want_tx.data(), c.l.data(), t.y.data());
      expect_bits(x, want_x, "ivm_and_tvm solve", n);
      expect_bits(tx, want_tx, "ivm_and_tvm product", n);
    }
}

TEST(PortKernelOrder, FactoredUpdateMatchesRotationsAndTheFactorIdentity) {
  unsigned seed = 100;
  for (long n : {1L, 2L, 3L, 4L, 5L, 7L, 8L, 9L, 15L, 16L, 17L, 23L, 24L, 25L, 31L, 32L, 33L, 40L, 47L, 70L, 131L,
                 200L}) {
    Case c = random_case(n, seed++, 0);
    Case wz = random_case(n, seed++, 0);
    std::vector<double> w = wz.y, z(n);
    std::mt19937_64 gen(seed++);
    std::uniform_real_distribution<double> u(-0.3, 0.3);
    for (long i = 0; i < n; i++) z[i] = u(gen);
    if (n > 3) w[n - 1] = 0;  // a zero at the bottom skips a rotation
    const f_int fn = n;
    std::vector<double> beta(n), gamma(n), lambda(n), ww = w, got(c.l.size()), want(c.l.size());
    dl7upd_(beta.data(), gamma.data(), c.l.data(), lambda.data(), got.data(), &fn, ww.data(), z.data());
    plain_upd(n, c.l.data(), want.data(), w.data(), z.data());
    expect_bits(got, want, "dl7upd_", n);
    // In place (LPLUS the same array as L) gives the same factor.
    std::vector<double> inplace = c.l;
    ww = w;
    dl7upd_(beta.data(), gamma.data(), inplace.data(), lambda.data(), inplace.data(), &fn, ww.data(), z.data());
    expect_bits(inplace, want, "dl7upd_ in place", n);
    // B = L (I + Z W'); LPLUS LPLUS' must equal B B'.
    std::vector<double> b(n * n, 0.0);
    for (long i = 0; i < n; i++)
      for (long j = 0; j < n; j++) {
        double s = 0;
        for (long k = 0; k <= i; k++) s += c.l[tri(i + 1) + k] * ((k == j ? 1.0 : 0.0) + z[k] * w[j]);
        b[i * n + j] = s;
      }
    for (long i = 0; i < n; i++)
      for (long j = 0; j <= i; j++) {
        double bb = 0, pp = 0;
        for (long k = 0; k < n; k++) bb += b[i * n + k] * b[j * n + k];
        for (long k = 0; k <= j; k++) pp += got[tri(i + 1) + k] * got[tri(j + 1) + k];
        EXPECT_NEAR(pp, bb, 1e-12 * (1 + std::fabs(bb))) << "n = " << n << ", (" << i << ", " << j << ")";
      }
  }
}

TEST(PortKernelOrder, HouseholderRowsMatchTheOnePassLoopsBitForBit) {
  // the reflections of dq7rad_ run several later columns in one pass; each
  // product must still sum its terms in the order of the rows
  std::mt19937_64 gen(7);
  std::normal_distribution<double> nd;
  for (f_int p : {1L, 2L, 3L, 4L, 5L, 6L, 9L})
    for (f_int n : {1L, 2L, 5L, 17L, 300L})
      for (f_int qs : {0L, 1L})
        for (int shape = 0; shape < 3; shape++) {
          const f_int nn = n + 2;  // a leading dimension above the rows
          std::vector<double> w(nn * p), y(n), rmat(p * (p + 1) / 2, 0.0), qtr(p, 0.0);
          for (double &v : w) v = shape == 2 ? 0.0 : nd(gen);
          if (shape == 1)
            for (long i = 0; i < n; i++) w[i] = 0;  // a zero first column
          for (double &v : y) v = nd(gen);
          std::vector<double> w2 = w, r2 = rmat, q2 = qtr;
          dq7rad_(&n, &nn, &p, qtr.data(), &qs, rmat.data(), w.data(), y.data());
          plain_rad(n, nn, p, q2.data(), qs != 0, r2.data(), w2.data(), y.data());
          expect_bits(w, w2, "dq7rad_ reflections", n);
          expect_bits(rmat, r2, "dq7rad_ triangle", n);
          expect_bits(qtr, q2, "dq7rad_ Q'y", n);
        }
}

namespace {

// A triangle and vector with zeros of both signs scattered through them
// (and negative diagonals), so that a kernel that drops, reorders or
// merges a term gives a different sign of zero or a different last bit.
Case signed_zero_case(long n, unsigned seed, long leading_zeros) {
  std::mt19937_64 gen(seed);
  std::uniform_real_distribution<double> u(-1, 1);
  std::uniform_int_distribution<int> pick(0, 9);
  auto entry = [&]() {
    const int p = pick(gen);
    return p == 0 ? 0.0 : p == 1 ? -0.0 : u(gen);
  };
  Case c{n, std::vector<double>(n * (n + 1) / 2), std::vector<double>(n)};
  for (long i = 1; i <= n; i++)
    for (long j = 1; j <= i; j++) {
      double d = 0.5 + std::fabs(u(gen));
      c.l[tri(i) + j - 1] = j == i ? (pick(gen) < 3 ? -d : d) : entry();
    }
  for (long i = 0; i < n; i++) c.y[i] = i < leading_zeros ? (i % 2 ? -0.0 : 0.0) : entry();
  return c;
}

}  // namespace

TEST(PortKernelOrder, TwoGroupsOfRowsKeepEveryRowsOrderWithSignedZeros) {
  // The forward solve and L Y take sixteen rows at a time as two groups of
  // eight sharing the columns both can use; every size around those widths,
  // with leading zeros that move where the groups start.
  struct {
    const char *name;
    Kernel fast;
    Plain plain;
  } kernels[] = {{"dl7ivm_", dl7ivm_, plain_ivm}, {"dl7vml_", dl7vml_, plain_vml}, {"dl7itv_", dl7itv_, plain_itv},
                 {"dl7tvm_", dl7tvm_, plain_tvm}};
  unsigned seed = 500;
  for (long n : {1L, 2L, 3L, 7L, 15L, 16L, 17L, 18L, 23L, 24L, 31L, 32L, 33L, 39L, 40L, 41L, 47L, 48L, 49L, 55L, 63L,
                 64L, 65L, 97L, 200L, 201L})
    for (long zeros : {0L, 1L, 2L, 7L, 8L, 9L, 16L, 17L}) {
      if (zeros >= n && zeros > 0) continue;
      Case c = signed_zero_case(n, seed++, zeros);
      const f_int fn = n;
      for (auto &k : kernels) {
        std::vector<double> got(n), want(n);
        k.fast(&fn, got.data(), c.l.data(), c.y.data());
        k.plain(n, want.data(), c.l.data(), c.y.data());
        expect_bits(got, want, k.name, n);
        std::vector<double> same = c.y;
        k.fast(&fn, same.data(), c.l.data(), same.data());
        expect_bits(same, want, k.name, n);
      }
    }
}

TEST(PortKernelOrder, FactoredUpdateWithRotationsSkippedAndSignedZeros) {
  // Zeros of both signs in W skip rotations of the first sweep in the
  // middle of a group of columns (a lane then passes its row on unrotated);
  // zeros in Z and L as above.
  unsigned seed = 900;
  for (long n : {2L, 3L, 5L, 8L, 9L, 15L, 16L, 17L, 18L, 24L, 31L, 32L, 33L, 47L, 48L, 49L, 64L, 65L, 200L}) {
    Case c = signed_zero_case(n, seed++, 0);
    for (long i = 1; i <= n; i++) c.l[tri(i) + i - 1] = std::fabs(c.l[tri(i) + i - 1]);
    std::mt19937_64 gen(seed++);
    std::uniform_real_distribution<double> u(-0.3, 0.3);
    std::uniform_int_distribution<int> pick(0, 5);
    std::vector<double> w(n), z(n);
    for (long i = 0; i < n; i++) {
      const int p = pick(gen);
      w[i] = p == 0 ? 0.0 : p == 1 ? -0.0 : 3 * u(gen);
      z[i] = pick(gen) == 0 ? -0.0 : u(gen);
    }
    if (n > 2) w[1] = -0.0;
    const f_int fn = n;
    std::vector<double> beta(n), gamma(n), lambda(n), ww = w, got(c.l.size()), want(c.l.size());
    dl7upd_(beta.data(), gamma.data(), c.l.data(), lambda.data(), got.data(), &fn, ww.data(), z.data());
    plain_upd(n, c.l.data(), want.data(), w.data(), z.data());
    expect_bits(got, want, "dl7upd_", n);
  }
}

namespace {

// The scaled norm in one pass, element by element.
double plain_v2nrm(long n, const double *x) {
  const f_int two = 2;
  const double sq = dr7mdc_(&two);  // ratios at or below it are dropped
  double scale = 0, sum = 1;
  for (long i = 0; i < n; i++) {
    double xi = std::fabs(x[i]);
    if (xi == 0) continue;
    if (scale == 0) {
      scale = xi;
      sum = 1;
    } else if (xi > scale) {
      double r = scale / xi;
      if (r <= sq) r = 0;
      sum = 1 + sum * r * r;
      scale = xi;
    } else {
      double r = xi / scale;
      if (r > sq) sum += r * r;
    }
  }
  return scale == 0 ? 0 : scale * std::sqrt(sum);
}

}  // namespace

TEST(PortKernelOrder, ScaledNormMatchesTheOnePassLoopBitForBit) {
  // Growing, shrinking and mixed magnitudes, zeros of both signs, tiny
  // ratios dropped, subnormals, infinities and NaN, at lengths around the
  // blocks of 32 and of 4.
  std::mt19937_64 gen(77);
  std::uniform_real_distribution<double> u(-1, 1);
  std::uniform_int_distribution<int> pick(0, 19), expo(-40, 40);
  const double specials[] = {0.0, -0.0, INFINITY, -INFINITY, NAN, 4.9e-324, -2.2e-308, 1e-200, 1e300, 1.0};
  for (long n : {0L, 1L, 2L, 3L, 4L, 5L, 7L, 17L, 31L, 32L, 33L, 63L, 64L, 65L, 100L, 200L, 201L})
    for (int shape = 0; shape < 8; shape++) {
      std::vector<double> x(n);
      for (long i = 0; i < n; i++) {
        switch (shape) {
          case 0: x[i] = u(gen); break;
          case 1: x[i] = (i + 1) * 0.5; break;                         // every element grows the scale
          case 2: x[i] = 1.0 / (i + 1); break;                         // every element within it
          case 3: x[i] = std::ldexp(u(gen), expo(gen)); break;         // ratios far apart
          case 4: x[i] = pick(gen) < 6 ? (pick(gen) < 10 ? 0.0 : -0.0) : u(gen); break;
          case 5: x[i] = specials[pick(gen) % 10]; break;
          case 6: x[i] = pick(gen) == 0 ? specials[pick(gen) % 10] : std::ldexp(u(gen), expo(gen)); break;
          default: x[i] = i % 3 == 1 ? 1e-300 * u(gen) : 1e-100 * u(gen); break;  // ratios dropped
        }
      }
      const f_int fn = n;
      const double got = dv2nrm_(&fn, x.data()), want = plain_v2nrm(n, x.data());
      EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0) << "n = " << n << ", shape " << shape << ": " << got
                                                          << " against " << want;
    }
}

TEST(PortKernelOrder, SecantUpdateWithTheSweepBesideTheSolveMatchesTheTwoSteps) {
  // The secant drivers' update runs the factored update's first sweep
  // beside the forward solve for Z: the same Z and the same new factor as
  // the plain solve, Z's scaling, then the rotations, for every size around
  // the blocks, with zeros of both signs in W (rotations skipped), in Y
  // (leading rows the solve never reads) and in L.
  unsigned seed = 1700;
  for (long n : {1L, 2L, 3L, 5L, 8L, 9L, 15L, 16L, 17L, 24L, 31L, 32L, 33L, 47L, 48L, 49L, 64L, 65L, 131L, 200L})
    for (long zeros : {0L, 1L, 9L, 17L}) {
      if (zeros >= n && zeros > 0) continue;
      Case c = signed_zero_case(n, seed++, zeros);
      for (long i = 1; i <= n; i++) c.l[tri(i) + i - 1] = std::fabs(c.l[tri(i) + i - 1]);
      std::mt19937_64 gen(seed++);
      std::uniform_real_distribution<double> u(-1, 1);
      std::uniform_int_distribution<int> pick(0, 7);
      std::vector<double> s(n), w(n);
      for (long i = 0; i < n; i++) {
        s[i] = pick(gen) == 0 ? -0.0 : u(gen);
        const int p = pick(gen);
        w[i] = p == 0 ? 0.0 : p == 1 ? -0.0 : u(gen);
      }
      const f_int fn = n;
      // The two steps: Z by the plain solve and the damped scaling, then
      // the rotations.
      std::vector<double> zs(n), want = c.l;
      {
        const double eps = 0.1, epsrt = 0.31622776601683794;
        double shs = dd7tpr_(&fn, w.data(), w.data()), ys = dd7tpr_(&fn, c.y.data(), s.data()), cy, cs;
        if (ys >= eps * shs) {
          cy = 1.0 / (std::sqrt(ys) * std::sqrt(shs));
          cs = 1.0 / shs;
        } else {
          double theta = (1.0 - eps) * shs / (shs - ys);
          cy = theta / (shs * epsrt);
          cs = (1.0 + (theta - 1.0) / epsrt) / shs;
        }
        plain_ivm(n, zs.data(), c.l.data(), c.y.data());
        for (long i = 0; i < n; i++) zs[i] = cy * zs[i] - cs * w[i];
        plain_upd(n, c.l.data(), want.data(), w.data(), zs.data());
      }
      std::vector<double> l = c.l, z(n), ww = w;
      port::zbf_and_update(l.data(), &fn, s.data(), ww.data(), c.y.data(), z.data());
      expect_bits(z, zs, "zbf_and_update Z", n);
      expect_bits(l, want, "zbf_and_update factor", n);
      expect_bits(ww, w, "zbf_and_update W unchanged", n);
    }
}

namespace {

// Bits equal, or both NaN (which NaN a sum of two NaNs passes on depends on
// the order the compiler gives the operands, in the plain loops as well).
bool same_bits_or_nan(double a, double b) {
  return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

void expect_same(const std::vector<double> &got, const std::vector<double> &want, const std::string &what) {
  ASSERT_EQ(got.size(), want.size()) << what;
  long bad = 0;
  for (size_t i = 0; i < got.size(); i++)
    if (!same_bits_or_nan(got[i], want[i]) && bad++ < 5)
      ADD_FAILURE() << what << ", element " << i << ": " << got[i] << " against " << want[i];
  EXPECT_EQ(bad, 0) << what;
}

// Entries drawn with zeros of both signs, subnormals, infinities and NaN
// mixed in: none (shape 0 gives zeros and subnormals only), a few (shape 1)
// or many (shape 2).
struct SpecialDraw {
  std::mt19937_64 gen;
  std::uniform_real_distribution<double> u{-1, 1};
  std::uniform_int_distribution<int> pick{0, 99};
  int shape;
  SpecialDraw(unsigned seed, int s) : gen(seed), shape(s) {}
  double operator()() {
    const int p = pick(gen);
    const int specials = shape == 0 ? 0 : shape == 1 ? 2 : 20;
    if (p < 10) return p % 2 ? -0.0 : 0.0;
    if (p < 16) {
      const double sub[] = {4.9e-324, -4.9e-324, 2.2e-310, -1.5e-315, 1e-300, -3e-308};
      return sub[p - 10];
    }
    if (p < 16 + specials) {
      const double inf[] = {INFINITY, -INFINITY, NAN, -NAN};
      return inf[p % 4];
    }
    return u(gen);
  }
};

Case special_case(long n, unsigned seed, int shape) {
  SpecialDraw draw(seed, shape);
  Case c{n, std::vector<double>(n * (n + 1) / 2), std::vector<double>(n)};
  for (long i = 1; i <= n; i++)
    for (long j = 1; j <= i; j++) {
      double v = draw();
      if (j == i && shape == 0 && std::fabs(v) < 0.5) v = v < 0 || std::signbit(v) ? -0.75 : 0.75;
      c.l[tri(i) + j - 1] = v;
    }
  for (long i = 0; i < n; i++) c.y[i] = draw();
  return c;
}

// The inner product with underflowing terms dropped, one term at a time.
double plain_tpr(long n, const double *x, const double *y) {
  const f_int two = 2;
  const double sq = dr7mdc_(&two);
  double t = 0;
  for (long i = 0; i < n; i++) {
    const double ax = std::fabs(x[i]), ay = std::fabs(y[i]), m = std::max(ax, ay);
    if (m > 1.0 || (m >= sq && (ax / sq) * ay >= sq)) t += x[i] * y[i];
  }
  return t;
}

const char *set_name(port::KernelSet s) {
  return s == port::KernelSet::avx512 ? "AVX-512"
         : s == port::KernelSet::avx2 ? "AVX2"
         : s == port::KernelSet::avx  ? "AVX"
                                      : "baseline";
}

// Restores the processor's own versions at the end of a test.
struct KernelLimit {
  explicit KernelLimit(port::KernelSet s) { port::limit_kernels(s); }
  ~KernelLimit() { port::limit_kernels(port::KernelSet::avx512); }
};

}  // namespace

TEST(PortKernelOrder, EachVersionMatchesThePlainLoopsWithSpecialValues) {
  // The processor's version and each narrower one it can run (the baseline
  // always): the triangle kernels, the factored update and the secant
  // update against the plain loops, and against each other, with zeros of
  // both signs, subnormals, infinities and NaN in L, Y, W and Z.
  const port::KernelSet own = port::kernel_set();
  std::vector<port::KernelSet> sets{own};
  if (own == port::KernelSet::avx512) sets.push_back(port::KernelSet::avx2);
  if (own >= port::KernelSet::avx2) sets.push_back(port::KernelSet::avx);
  if (own != port::KernelSet::baseline) sets.push_back(port::KernelSet::baseline);
  std::vector<std::vector<double>> first;  // every output of the first version, in order
  for (size_t v = 0; v < sets.size(); v++) {
    KernelLimit limit(sets[v]);
    ASSERT_EQ(port::kernel_set(), sets[v]);
    size_t out = 0;
    auto keep = [&](const std::vector<double> &r, const std::string &what) {
      if (v == 0) {
        first.push_back(r);
      } else {
        // The versions are the same code for different registers: the same
        // bits (where two NaNs meet, which one a sum passes on follows the
        // registers the compiler gave the operands).
        ASSERT_LT(out, first.size());
        expect_same(r, first[out], what + " against the " + std::string(set_name(sets[0])) + " version");
      }
      out++;
    };
    unsigned seed = 3000;
    for (long n : {1L, 2L, 3L, 4L, 5L, 7L, 8L, 9L, 17L, 200L, 201L})
      for (int shape = 0; shape < 3; shape++) {
        const std::string where =
            std::string(set_name(sets[v])) + ", n = " + std::to_string(n) + ", shape " + std::to_string(shape);
        Case c = special_case(n, seed++, shape);
        const f_int fn = n;
        for (auto &k : kernels) {
          std::vector<double> got(n), want(n);
          k.fast(&fn, got.data(), c.l.data(), c.y.data());
          k.plain(n, want.data(), c.l.data(), c.y.data());
          expect_same(got, want, std::string(k.name) + ", " + where);
          keep(got, std::string(k.name) + ", " + where);
          std::vector<double> same = c.y;
          k.fast(&fn, same.data(), c.l.data(), same.data());
          expect_same(same, want, std::string(k.name) + " in place, " + where);
        }
        // The solve and the product in one pass, with special values in
        // both right-hand sides.
        {
          SpecialDraw dt(seed++, shape);
          std::vector<double> ty(n), x(n, NAN), tx(n, NAN), want_x(n), want_tx(n);
          for (auto &e : ty) e = dt();
          port::ivm_and_tvm(&fn, x.data(), c.l.data(), c.y.data(), tx.data(), ty.data());
          plain_ivm(n, want_x.data(), c.l.data(), c.y.data());
          plain_tvm(n, want_tx.data(), c.l.data(), ty.data());
          expect_same(x, want_x, "ivm_and_tvm solve, " + where);
          expect_same(tx, want_tx, "ivm_and_tvm product, " + where);
          keep(x, "ivm_and_tvm solve, " + where);
          keep(tx, "ivm_and_tvm product, " + where);
        }
        // The inner product and the scaled norm, on vectors with the
        // special values and on ones whose magnitudes grow, shrink (blocks
        // within the scale) or lie far apart (terms and ratios dropped).
        {
          SpecialDraw dv(seed++, shape);
          std::mt19937_64 gen(seed++);
          std::uniform_real_distribution<double> u(-1, 1);
          std::uniform_int_distribution<int> expo(-200, 200);
          for (int form = 0; form < 4; form++) {
            std::vector<double> a(n), b(n);
            for (long i = 0; i < n; i++) {
              a[i] = form == 0   ? dv()
                     : form == 1 ? (i + 1) * 0.25
                     : form == 2 ? (i == 0 ? 4.0 : u(gen))
                                 : std::ldexp(u(gen), expo(gen));
              b[i] = form == 3 ? std::ldexp(u(gen), expo(gen)) : dv();
            }
            if (form == 2 && n > 5) a[5] = dv();
            const double tg = dd7tpr_(&fn, a.data(), b.data()), tw = plain_tpr(n, a.data(), b.data());
            const double ng = dv2nrm_(&fn, a.data()), nw = plain_v2nrm(n, a.data());
            const std::string f = where + ", form " + std::to_string(form);
            EXPECT_TRUE(same_bits_or_nan(tg, tw)) << "dd7tpr_, " << f << ": " << tg << " against " << tw;
            EXPECT_TRUE(same_bits_or_nan(ng, nw)) << "dv2nrm_, " << f << ": " << ng << " against " << nw;
            keep({tg, ng}, "dd7tpr_ and dv2nrm_, " + f);
          }
        }
        // The factored update and the secant update (its first sweep beside
        // the solve for Z).
        SpecialDraw draw(seed++, shape);
        std::vector<double> w(n), z(n), s(n);
        for (long i = 0; i < n; i++) {
          w[i] = draw();
          z[i] = draw();
          s[i] = draw();
        }
        std::vector<double> beta(n), gamma(n), lambda(n), ww = w, got(c.l.size()), want(c.l.size());
        dl7upd_(beta.data(), gamma.data(), c.l.data(), lambda.data(), got.data(), &fn, ww.data(), z.data());
        plain_upd(n, c.l.data(), want.data(), w.data(), z.data());
        expect_same(got, want, "dl7upd_, " + where);
        keep(got, "dl7upd_, " + where);
        std::vector<double> l1 = c.l, z1(n), l2 = c.l, z2(n), w2 = w;
        dl7ivm_(&fn, z1.data(), c.l.data(), c.y.data());
        port::zbf_from_lts(c.l.data(), &fn, s.data(), w.data(), c.y.data(), z1.data());
        std::vector<double> bb(n), gg(n), la(n), w1 = w;
        dl7upd_(bb.data(), gg.data(), c.l.data(), la.data(), l1.data(), &fn, w1.data(), z1.data());
        port::zbf_and_update(l2.data(), &fn, s.data(), w2.data(), c.y.data(), z2.data());
        expect_same(z2, z1, "zbf_and_update Z, " + where);
        expect_same(l2, l1, "zbf_and_update factor, " + where);
        keep(l2, "zbf_and_update, " + where);
      }
  }
}
