// Edge cases of the ACM filter, its output step, the AR refit and the GM fit,
// with values worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/s_types.h"

extern "C" {
void acmflt_(float *x, f_int *n, float *ar, f_int *p, f_int *ldp, float *chat, float *si2, float *s02, float *a,
             float *b, f_int *psiovw, float *rm, float *za, float *zb, float *zv, float *zw, float *phim,
             float *xhats, float *phat, float *mhat);
void acmfsv_(float *xhats, f_int *p, f_int *n, float *phat, float *mhat, f_int *ldp, float *s02, f_int *bottom,
             f_int *saves1, float *filt, float *st);
void nlsest_(float *y, f_int *n, float *r, f_int *p, float *xmat, double *xd, f_int *ipvt, double *norms,
             double *diag, double *yd, f_int *ierr, float *ar, float *chat, float *si2);
}

namespace {

// One step of the scalar filter (p = 1) from P0 = 1, phi = 0.5, sigma^2 = 1, s0^2 = 0:
// M1 = 0.25 + 1 = 1.25, s = sqrt(1.25), r = x / s.
struct Scalar {
  std::vector<float> xh, ph, mh;
  void run(std::vector<float> x, float a, float b, f_int psiovw) {
    f_int n = (f_int)x.size(), p = 1, ldp = 1;
    float ar = 0.5f, chat = 1, si2 = 1, s02 = 0, rm, za, zb, zv[2], zw[2], phim;
    xh.assign(n, 0), ph.assign(n, 0), mh.assign(n, 0);
    acmflt_(x.data(), &n, &ar, &p, &ldp, &chat, &si2, &s02, &a, &b, &psiovw, &rm, &za, &zb, zv, zw, &phim,
            xh.data(), ph.data(), mh.data());
  }
};

TEST(AcmFilter, PsiRegions) {
  Scalar f;
  const float s = std::sqrt(1.25f);
  // |r| <= a: the Kalman update, P1 = M1 - M1^2/s^2 = 0 (s0 = 0)
  f.run({0.5f}, 2.5f, 5, 1);
  EXPECT_FLOAT_EQ(f.mh[0], 1.25f);
  EXPECT_FLOAT_EQ(f.xh[0], 0.5f);
  EXPECT_NEAR(f.ph[0], 0, 1e-6);
  // r = 0: weight 1 as well
  f.run({0}, 2.5f, 5, 0);
  EXPECT_NEAR(f.ph[0], 0, 1e-6);
  // beyond b: the prediction and P1 = M1
  f.run({6 * s}, 2.5f, 5, 1);
  EXPECT_FLOAT_EQ(f.xh[0], 0);
  EXPECT_FLOAT_EQ(f.ph[0], 1.25f);
  // a < r <= b with psi'(r) = -a/(b - a) = -1: P1 = M1 + M1^2/s^2 = 2.5 > M1
  f.run({3 * s}, 2.5f, 5, 0);
  EXPECT_NEAR(f.ph[0], 2.5f, 1e-5);
  // the same residual weighted by psi(r)/r = (2.5 * 2 / 2.5) / 3 = 2/3: P1 = 1.25 (1 - 2/3)
  f.run({3 * s}, 2.5f, 5, 1);
  EXPECT_NEAR(f.ph[0], 1.25f / 3, 1e-5);
}

TEST(AcmFilter, BottomWithOrderOneIsTheFilteredValue) {
  Scalar f;
  f.run({0.5f, -0.2f, 1.0f, 0.3f}, 2.5f, 5, 1);
  f_int p = 1, n = 4, ldp = 1, yes = 1, no = 0;
  float s02 = 0;
  std::vector<float> f1(4), s1(4), f2(4), s2(4);
  acmfsv_(f.xh.data(), &p, &n, f.ph.data(), f.mh.data(), &ldp, &s02, &yes, &no, f1.data(), s1.data());
  acmfsv_(f.xh.data(), &p, &n, f.ph.data(), f.mh.data(), &ldp, &s02, &no, &no, f2.data(), s2.data());
  EXPECT_EQ(f1, f2);
  EXPECT_EQ(s1, s2);
  // saves1: the prediction scale sqrt(M_t + s0^2)
  acmfsv_(f.xh.data(), &p, &n, f.ph.data(), f.mh.data(), &ldp, &s02, &no, &yes, f2.data(), s2.data());
  EXPECT_FLOAT_EQ(s2[0], std::sqrt(1.25f));
}

TEST(AcmRefit, TooFewEquationsAndZeroSeries) {
  // p = 2: n = 3 leaves 1 equation for 2 coefficients (-1); a zero series has a zero column (1).
  std::vector<float> y = {1, 2, 3, 0, 0, 0}, r(6), xmat(12), ar = {7, 7}, chat = {7, 7, 7, 7};
  std::vector<double> xd(12), norms(2), diag(2), yd(6);
  std::vector<f_int> ipvt(2);
  f_int n = 3, p = 2, ierr = 9;
  float si2 = 7;
  nlsest_(y.data(), &n, r.data(), &p, xmat.data(), xd.data(), ipvt.data(), norms.data(), diag.data(), yd.data(),
          &ierr, ar.data(), chat.data(), &si2);
  EXPECT_EQ(ierr, -1);
  EXPECT_EQ(ar[0], 7);
  n = 5;
  std::vector<float> z(5, 0);
  nlsest_(z.data(), &n, r.data(), &p, xmat.data(), xd.data(), ipvt.data(), norms.data(), diag.data(), yd.data(),
          &ierr, ar.data(), chat.data(), &si2);
  EXPECT_EQ(ierr, 1);
  // p = 1 on (1, 2, 3): ar = (1*2 + 2*3)/(1 + 4) = 1.6, residuals 0.4 and -0.2,
  // si2 = (0.16 + 0.04)/2 = 0.1, chat = (1 + 4 + 9)/3
  n = 3, p = 1;
  nlsest_(y.data(), &n, r.data(), &p, xmat.data(), xd.data(), ipvt.data(), norms.data(), diag.data(), yd.data(),
          &ierr, ar.data(), chat.data(), &si2);
  EXPECT_EQ(ierr, 0);
  EXPECT_NEAR(ar[0], 1.6f, 1e-6);
  EXPECT_NEAR(si2, 0.1f, 1e-6);
  EXPECT_NEAR(chat[0], 14.0f / 3, 1e-6);
}

}  // namespace
