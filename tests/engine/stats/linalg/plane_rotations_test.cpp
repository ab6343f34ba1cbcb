// The engine's dlasr_ against (1) rotations applied one at a time, written
// here from the definition, and (2) the LAPACK library's own routine, found
// in the library that defines the eigen drivers: every side, pivot and
// direction, bands of rows and their tails, a leading dimension with
// padding, identity rotations, signed zeros and infinities must agree byte
// for byte.  Then the eigen driver that leans on it: eigenvectors of a
// symmetric matrix from dspevx satisfy A z = z w.
#include <gtest/gtest.h>
#include <dlfcn.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "stats/linalg/matlib.h"

extern "C" void dlasr_(const char *, const char *, const char *, const f_int *, const f_int *,
                       const double *, const double *, double *, const f_int *, f_charlen, f_charlen,
                       f_charlen);
extern "C" void dsteqr_(const char *, const f_int *, double *, double *, double *, const f_int *,
                        double *, f_int *, f_charlen);

namespace {

using dlasr_fn = decltype(&dlasr_);

// The LAPACK library's own dlasr_ (the engine's definition takes the name in
// the process's global scope; a look-up in the library's own scope finds its).
dlasr_fn library_dlasr() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<void *>(&dsteqr_), &info) || !info.dli_fname) return nullptr;
  void *h = dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  if (!h) return nullptr;
  auto f = reinterpret_cast<dlasr_fn>(dlsym(h, "dlasr_"));
  return f == &dlasr_ ? nullptr : f;
}

// One rotation at a time on whole rows (from the left) or columns (from the right).
void naive(char side, char pivot, char direct, f_int m, f_int n, const double *c, const double *s,
           double *a, f_int lda) {
  const bool left = side == 'L';
  const f_int z = left ? m : n;
  for (f_int step = 1; step < z; ++step) {
    const f_int k = direct == 'F' ? step : z - step;
    const double ck = c[k - 1], sk = s[k - 1];
    if (ck == 1.0 && sk == 0.0) continue;
    const f_int p = pivot == 'T' ? 1 : k, q = pivot == 'B' ? z : k + 1;
    for (f_int i = 1; i <= (left ? n : m); ++i) {
      double &xp = left ? a[(p - 1) + (i - 1) * lda] : a[(i - 1) + (p - 1) * lda];
      double &xq = left ? a[(q - 1) + (i - 1) * lda] : a[(i - 1) + (q - 1) * lda];
      const double t = xq;
      xq = ck * t - sk * xp;
      xp = sk * t + ck * xp;
    }
  }
}

struct Case {
  f_int m, n, lda;
};

TEST(PlaneRotations, EverySideAndPivotMatchesOneAtATimeAndTheLibraryBitForBit) {
  const dlasr_fn lib = library_dlasr();
  ASSERT_NE(lib, nullptr) << "the LAPACK library's own dlasr_ was not found";
  const Case cases[] = {{1, 1, 1},   {1, 5, 1},   {5, 1, 7},    {4, 4, 4},   {31, 9, 31},
                        {32, 17, 35}, {33, 33, 33}, {70, 45, 71}, {129, 64, 130}};
  std::mt19937_64 g(51);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (char side : {'L', 'R'})
    for (char pivot : {'V', 'T', 'B'})
      for (char direct : {'F', 'B'})
        for (const Case &k : cases) {
          const f_int z = side == 'L' ? k.m : k.n;
          std::vector<double> c(z), s(z);
          for (f_int i = 0; i + 1 < z; ++i) {
            const double th = 3.2 * u(g);
            c[i] = std::cos(th);
            s[i] = std::sin(th);
            if (i % 7 == 3) c[i] = 1.0, s[i] = 0.0;  // skipped
            if (i % 11 == 5) c[i] = 0.0, s[i] = 1.0;  // a swap with a sign
          }
          std::vector<double> a(static_cast<size_t>(k.lda) * k.n);
          for (double &v : a) v = u(g);
          a[0] = -0.0;  // stays -0 under the skipped rotations
          if (a.size() > 3) a[a.size() / 2] = INFINITY;
          std::vector<double> ours = a, ref = a, libs = a;
          const char sd[2] = {side, 0}, pv[2] = {pivot, 0}, dr[2] = {direct, 0};
          dlasr_(sd, pv, dr, &k.m, &k.n, c.data(), s.data(), ours.data(), &k.lda, 1, 1, 1);
          naive(side, pivot, direct, k.m, k.n, c.data(), s.data(), ref.data(), k.lda);
          const std::string what = std::string("side ") + side + " pivot " + pivot + " direct " + direct +
                                   " m " + std::to_string(k.m) + " n " + std::to_string(k.n);
          EXPECT_EQ(0, std::memcmp(ours.data(), ref.data(), a.size() * sizeof(double))) << what;
          lib(sd, pv, dr, &k.m, &k.n, c.data(), s.data(), libs.data(), &k.lda, 1, 1, 1);
          EXPECT_EQ(0, std::memcmp(ours.data(), libs.data(), a.size() * sizeof(double))) << what;
        }
  // lower-case job letters are accepted, as LAPACK accepts them
  f_int m = 3, n = 3, lda = 3;
  double c[2] = {0.6, 0.0}, s[2] = {0.8, 1.0};
  double a[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9}, b[9];
  std::memcpy(b, a, sizeof a);
  dlasr_("r", "v", "f", &m, &n, c, s, a, &lda, 1, 1, 1);
  naive('R', 'V', 'F', m, n, c, s, b, lda);
  EXPECT_EQ(0, std::memcmp(a, b, sizeof a));
}

TEST(PlaneRotations, EigenvectorsFromThePackedDriverSolveTheProblem) {
  // all eigenpairs of a random symmetric matrix: residual |A z - z w| and
  // orthogonality |Z'Z - I| at the level of rounding
  const f_int n = 150;
  std::mt19937_64 g(7);
  std::normal_distribution<double> d;
  std::vector<double> full(n * n), ap;
  for (f_int j = 0; j < n; ++j)
    for (f_int i = 0; i <= j; ++i) full[i + j * n] = full[j + i * n] = d(g);
  for (f_int j = 0; j < n; ++j)
    for (f_int i = j; i < n; ++i) ap.push_back(full[i + j * n]);
  std::vector<double> w(n), z(n * n), work(8 * n);
  std::vector<f_int> iwork(5 * n), ifail(n);
  f_int nn = n, il = 1, iu = n, m = 0, info = -1;
  double vl = 0, vu = 0, abstol = 0;
  eigvva_(&nn, ap.data(), &vl, &vu, &il, &iu, &abstol, &m, w.data(), z.data(), &nn, work.data(),
          iwork.data(), ifail.data(), &info);
  ASSERT_EQ(info, 0);
  ASSERT_EQ(m, n);
  double res = 0, orth = 0;
  for (f_int l = 0; l < n; ++l) {
    if (l) {
      EXPECT_LE(w[l - 1], w[l]);
    }
    for (f_int i = 0; i < n; ++i) {
      double s = 0;
      for (f_int k = 0; k < n; ++k) s += full[i + k * n] * z[k + l * n];
      res = std::fmax(res, std::fabs(s - w[l] * z[i + l * n]));
    }
    for (f_int k = 0; k < n; ++k) {
      double s = 0;
      for (f_int i = 0; i < n; ++i) s += z[i + l * n] * z[i + k * n];
      orth = std::fmax(orth, std::fabs(s - (k == l ? 1.0 : 0.0)));
    }
  }
  EXPECT_LT(res, 1e-11);
  EXPECT_LT(orth, 1e-12);
}

}  // namespace
