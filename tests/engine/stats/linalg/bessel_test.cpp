// Tests of the complex Bessel library: SciPy values (black box,
// bessel_fixtures.inc), Wronskians, closed forms and the return codes.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "stats/linalg/bessel_lib.h"

namespace {
#include "bessel_fixtures.inc"

using cplx = std::complex<double>;

// Checks the Bessel, Hankel and Airy routines against tabulated values, identities and closed
// forms, then their return codes. Most Bessel checks go through call, which wraps the four entry
// points for a single order; longer sequences and the Hankel and Airy routines are called
// directly. Results come back as a complex value with nz, the count of terms set to zero by
// underflow, and ierr, where 0 means success. kode 1 asks for plain values, 2 for exponentially
// scaled ones.
struct Result {
  cplx v;
  f_int nz, ierr;
};

Result call(char kind, double nu, cplx z, f_int kode) {
  double zr = z.real(), zi = z.imag(), re = 0, im = 0, wr, wi;
  // nz and ierr start at -1, which no test expects, so a routine that does not set them is
  // noticed.
  f_int n = 1, nz = -1, ierr = -1;
  switch (kind) {
    case 'I': tovanamoszbesi_(&zr, &zi, &nu, &kode, &n, &re, &im, &nz, &ierr); break;
    case 'J': tovanamoszbesj_(&zr, &zi, &nu, &kode, &n, &re, &im, &nz, &ierr); break;
    case 'K': tovanamoszbesk_(&zr, &zi, &nu, &kode, &n, &re, &im, &nz, &ierr); break;
    // The Y routine needs a complex work array as well; for a single order one pair of doubles is
    // enough.
    case 'Y': tovanamoszbesy_(&zr, &zi, &nu, &kode, &n, &re, &im, &nz, &wr, &wi, &ierr); break;
  }
  return {cplx(re, im), nz, ierr};
}

TEST(BesselLib, AgreesWithScipy) {
  int checked = 0;
  for (const auto &c : kBesselCases) {
    const cplx want(c.re, c.im);
    Result r = call(c.kind, c.nu, cplx(c.zr, c.zi), c.kode);
    SCOPED_TRACE(testing::Message() << c.kind << " kode " << c.kode << " nu " << c.nu << " z ("
                                    << c.zr << ", " << c.zi << ")");
    // An infinite reference stands for overflow, which the library reports as code 2, so there is
    // no value to compare.
    if (std::isinf(c.re)) {
      EXPECT_EQ(r.ierr, 2);
      continue;
    }
    ASSERT_EQ(r.ierr, 0);
    // A relative bound is zero when the reference is zero, so these cases ask for an exact zero
    // instead and are not counted in checked.
    if (want == 0.0) {
      EXPECT_EQ(r.v, 0.0);
      continue;
    }
    EXPECT_LE(std::abs(r.v - want), 1e-13 * std::abs(want)) << r.v << " vs " << want;
    ++checked;
  }
  // Guards against a fixture table that shrinks or is skipped: only cases compared by value are
  // counted.
  EXPECT_GT(checked, 900);
}

TEST(BesselLib, WronskiansAndClosedForms) {
  // W{J, Y}(x) = 2/(pi x) and W{I, K}(z) = -1/z at complex z.
  for (double nu : {0.0, 0.7, 3.0, 12.5})
    for (cplx z : {cplx(0.8, 0), cplx(5, 0), cplx(30, 0), cplx(2, 3), cplx(-1.5, 0.7)}) {
      cplx j0 = call('J', nu, z, 1).v, j1 = call('J', nu + 1, z, 1).v;
      cplx y0 = call('Y', nu, z, 1).v, y1 = call('Y', nu + 1, z, 1).v;
      // J_{nu+1} Y_nu - J_nu Y_{nu+1} = 2/(pi z)
      cplx w = j1 * y0 - j0 * y1;
      // The bound is relative to the exact Wronskian because its size varies with z: about 0.8 at
      // z = 0.8 but only 0.02 at z = 30.
      EXPECT_LE(std::abs(w - 2.0 / (M_PI * z)), 1e-12 * std::abs(2.0 / (M_PI * z)));
      if (z.real() > 0) {
        cplx i0 = call('I', nu, z, 1).v, i1 = call('I', nu + 1, z, 1).v;
        cplx k0 = call('K', nu, z, 1).v, k1 = call('K', nu + 1, z, 1).v;
        cplx wik = i0 * k1 + i1 * k0;  // = 1/z
        EXPECT_LE(std::abs(wik - 1.0 / z), 1e-12 * std::abs(1.0 / z));
      }
    }
  // Half-integer orders in closed form: J_1/2(x) = sqrt(2/(pi x)) sin x, K_1/2 = sqrt(pi/(2x)) e^-x.
  for (double x : {0.1, 2.0, 17.0, 80.0}) {
    // The tolerance follows the amplitude sqrt(2/(πx)), not the value, because sin x may be small
    // and a relative bound would then be too strict.
    EXPECT_NEAR(call('J', 0.5, x, 1).v.real(), std::sqrt(2 / (M_PI * x)) * std::sin(x),
                1e-14 * std::sqrt(2 / (M_PI * x)));
    // The ratio is compared with 1 because K_1/2(80) is near 1e-36, far below any absolute
    // tolerance of ordinary size.
    EXPECT_NEAR(call('K', 0.5, x, 1).v.real() / (std::sqrt(M_PI / (2 * x)) * std::exp(-x)), 1.0,
                1e-14);
  }
  // I of half-integer order at large arguments (the asymptotic sums, both
  // exponentials): I_1/2(x) = sqrt(2/(pi x)) sinh x,
  // I_3/2(x) = sqrt(2/(pi x)) (cosh x - sinh x / x); real, imaginary part 0.
  for (double x : {25.0, 40.0}) {
    const double f = std::sqrt(2 / (M_PI * x));
    const cplx a = call('I', 0.5, x, 1).v, b = call('I', 1.5, x, 1).v;
    EXPECT_NEAR(a.real() / (f * std::sinh(x)), 1.0, 1e-14);
    EXPECT_NEAR(b.real() / (f * (std::cosh(x) - std::sinh(x) / x)), 1.0, 1e-14);
    EXPECT_EQ(a.imag(), 0.0);
    EXPECT_EQ(b.imag(), 0.0);
  }
  // Scaled I_0(1000) = 0.0126172...; unscaled overflows.
  Result s = call('I', 0, 1000.0, 2);
  EXPECT_EQ(s.ierr, 0);
  EXPECT_NEAR(s.v.real(), 0.012617240455891257, 1e-15);
  // The same argument without scaling is about e^1000 in size and must report overflow.
  EXPECT_EQ(call('I', 0, 1000.0, 1).ierr, 2);
}

TEST(BesselLib, ReturnCodes) {
  // K, Y, H at z = 0: code 1; I and J at 0.
  EXPECT_EQ(call('K', 0, 0.0, 1).ierr, 1);
  EXPECT_EQ(call('Y', 0, 0.0, 1).ierr, 1);
  Result i0 = call('I', 0, 0.0, 1), i1 = call('I', 1, 0.0, 1), j0 = call('J', 0, 0.0, 1);
  EXPECT_EQ(i0.ierr, 0);
  EXPECT_EQ(i0.v, 1.0);
  EXPECT_EQ(i1.v, 0.0);
  EXPECT_EQ(j0.v, 1.0);
  // m selects the Hankel function and may be 1 or 2, so 3 is an invalid argument.
  double zr = 1, zi = 0, nu = 0, re, im;
  f_int kode = 1, n = 1, nz, ierr, m = 3;
  tovanamoszbesh_(&zr, &zi, &nu, &kode, &m, &n, &re, &im, &nz, &ierr);
  EXPECT_EQ(ierr, 1);
  nu = -1;
  EXPECT_EQ(call('I', -1, 1.0, 1).ierr, 1);
  EXPECT_EQ(call('J', 0, 1.0, 3).ierr, 1);
  n = 0;
  // The order goes back to a valid 0, so the sequence length n = 0 is the only bad argument in the
  // next call.
  nu = 0;
  tovanamoszbesj_(&zr, &zi, &nu, &kode, &n, &re, &im, &nz, &ierr);
  EXPECT_EQ(ierr, 1);
  // The Airy routine takes id 0 for the function and 1 for its derivative; 2 is refused.
  f_int id = 2;
  tovanamoszairy_(&zr, &zi, &id, &kode, &re, &im, &nz, &ierr);
  EXPECT_EQ(ierr, 1);
  // Range: |z| = 40000 computes with reduced accuracy; beyond 2^30 nothing.
  Result big = call('J', 0, 40000.0, 1);
  // Code 3 is a warning that comes with a usable value, while code 4, just past 2^30, comes
  // without one.
  EXPECT_EQ(big.ierr, 3);
  EXPECT_NEAR(big.v.real(), 0.0035801470361111086, 1e-11 * 0.0036);  // SciPy j0(40000)
  Result huge = call('J', 0, 1073741825.0, 1);
  EXPECT_EQ(huge.ierr, 4);
  EXPECT_EQ(huge.nz, 0);
  // K below the small-argument bound overflows.
  EXPECT_EQ(call('K', 0, 1e-310, 1).ierr, 2);
  EXPECT_EQ(call('Y', 0, 1e-310, 1).ierr, 2);
}

TEST(BesselLib, SequencesUnderflowAtTheEnd) {
  // A call returns n consecutive orders, here 100 to 105. For small z the value is about (z/2)^ν /
  // ν!, so order 105 is near 1e-231 and nothing underflows.
  double zr = 0.5, zi = 0, nu = 100, re[6], im[6];
  f_int kode = 1, n = 6, nz = -1, ierr = -1;
  tovanamoszbesi_(&zr, &zi, &nu, &kode, &n, re, im, &nz, &ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(nz, 0);
  double nu2 = 160;  // I_160(0.5) ~ 1e-332 underflows
  tovanamoszbesi_(&zr, &zi, &nu2, &kode, &n, re, im, &nz, &ierr);
  EXPECT_EQ(ierr, 0);
  EXPECT_EQ(nz, 6);
  // Orders 130 to 135 straddle the limit: the first is about 1e-298, the last about 1e-312, below
  // the smallest normal double. Part of the sequence is therefore set to zero.
  double nu3 = 130;
  tovanamoszbesi_(&zr, &zi, &nu3, &kode, &n, re, im, &nz, &ierr);
  EXPECT_GT(nz, 0);
  EXPECT_LT(nz, 6);
  // Values shrink as the order grows, so the nz zeros fill the end of the array: with nz = 2 they
  // would be re[4] and re[5].
  for (int k = 6 - static_cast<int>(nz); k < 6; ++k) EXPECT_EQ(re[k], 0.0);
  EXPECT_GT(re[0], 0.0);
}

TEST(BesselLib, AiryAndHankel) {
  // A table row holds the two parts of z, then the two parts of the expected value.
  for (const auto &a : kAiry) {
    double zr = a[0], zi = a[1], re, im;
    f_int id = 0, kode = 1, nz, ierr;
    tovanamoszairy_(&zr, &zi, &id, &kode, &re, &im, &nz, &ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_LE(std::abs(cplx(re, im) - cplx(a[2], a[3])), 1e-13 * std::abs(cplx(a[2], a[3])))
        << zr << "," << zi;
  }
  for (const auto &a : kAiryPrime) {
    double zr = a[0], zi = a[1], re, im;
    f_int id = 1, kode = 1, nz, ierr;
    tovanamoszairy_(&zr, &zi, &id, &kode, &re, &im, &nz, &ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_LE(std::abs(cplx(re, im) - cplx(a[2], a[3])), 1e-13 * std::abs(cplx(a[2], a[3])))
        << zr << "," << zi;
  }
  for (const auto &h : kHankel1) {
    // Rows here begin with the order, so z is in columns 1 and 2 and the reference in 3 and 4.
    double nu = h[0], zr = h[1], zi = h[2], re, im;
    f_int kode = 1, m = 1, n = 1, nz, ierr;
    tovanamoszbesh_(&zr, &zi, &nu, &kode, &m, &n, &re, &im, &nz, &ierr);
    EXPECT_EQ(ierr, 0);
    EXPECT_LE(std::abs(cplx(re, im) - cplx(h[3], h[4])), 1e-13 * std::abs(cplx(h[3], h[4])))
        << nu << " " << zr << "," << zi;
  }
}

}  // namespace
