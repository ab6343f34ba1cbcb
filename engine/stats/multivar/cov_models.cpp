/*
 * cov_models.cpp — covariance models for k groups with group scales.
 *
 * ecm: group j has covariance D_j Sigma D_j, D_j diagonal, D_1 = I (equal
 * correlation matrices).  pcm: group j has rho_j^2 Sigma, rho_1 = 1
 * (proportional matrices).  Both alternate between the group scales for a
 * fixed Sigma (ecm by damped Newton steps solved as a least-squares problem,
 * pcm in closed form) and the pooled Sigma for fixed scales, and watch the
 * Gaussian log-likelihood.  Sigma is inverted through a pivoted Cholesky
 * factor, which also gives its rank and log-determinant.
 *
 * Status bits: 1 not converged, 2 stopped by the likelihood test, 4 no work
 * storage, 8 numerical failure.
 */
#include "stats/multivar/cov_models.h"

#include <cmath>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/interface/arg_check.h"
#include "stats/linalg/linpack_chol.h"
#include "stats/linalg/linpack_qr.h"

namespace {

constexpr double Tiny = 2e-128;  // threshold for a zero total weight, scale or ratio

void check_groups(long p, long k) {
  if (p < 1 || k < 1)
    Recover("the covariance models need at least one group and one variable", nullptr, S_evaluator);
}

void dset(long n, double *x, long stride, double v) {
  for (long i = 0; i < n; ++i) x[i * stride] = v;
}

long isum(long n, const s_int *x, long stride) {
  long s = 0;
  for (long i = 0; i < n; ++i) s += x[i * stride];
  return s;
}

void dhprod(long n, const double *x, long sx, const double *y, long sy, double *z, long sz) {
  for (long i = 0; i < n; ++i) z[i * sz] = x[i * sx] * y[i * sy];
}

// Inverse and log-determinant of A (p by p, factored in place) by pivoted
// Cholesky: X = P R^-1 (may share storage with A), Y = X X'.  Columns of R^-1
// beyond the rank are left 0.  Returns 8 for rank 0.
long dchdcinv(long p, double *A, double *X, double *Y, s_int *rank, double *logdet,
              f_int *pivot, double *work) {
  for (long i = 0; i < p; ++i) pivot[i] = 0;
  f_int lda = p, np = p, job = 10, info = 0;
  dchdc_(A, &lda, &np, work, pivot, &job, &info);
  const long r = info;
  *rank = r;
  if (r == 0) return 8;
  double ld = 0;
  dset(p * p, Y, 1, 0.0);
  for (long i = 0; i < r; ++i) {
    ld += std::log(A[i + i * p]);
    double *y = Y + i * p;
    y[i] = 1;
    f_int nr = r, tjob = 1, tinfo = 0;
    dtrsl_(A, &lda, &nr, y, &tjob, &tinfo);
  }
  *logdet = 2 * ld;
  // X = P R^-1: row pivot(j) of X is row j of Y.
  for (long j = 0; j < p; ++j) {
    const long i = pivot[j] - 1;
    for (long c = 0; c < p; ++c) X[i + c * p] = Y[j + c * p];
  }
  for (long i = 0; i < p; ++i)
    for (long j = i; j < p; ++j) {
      double s = 0;
      for (long c = 0; c < p; ++c) s += X[i + c * p] * X[j + c * p];
      Y[i + j * p] = s;
      Y[j + i * p] = s;
    }
  return 0;
}

// Gaussian log-likelihood of the groups; kind 1 means one scale per group.
double wishart(long p, long k, const double *scales, long kind, const double *Sinv,
               const double *S, double logdet, const s_int *n, double *work) {
  double T = 0, N = 0;
  for (long j = 0; j < k; ++j) {
    double L = 0;
    for (long i = 0; i < p * p; ++i) work[i] = Sinv[i];
    if (kind != 1) {
      for (long i = 0; i < p; ++i) {
        const double d = scales[j + i * k];
        L += std::log(d);
        for (long c = 0; c < p; ++c) {
          work[i + c * p] /= d;
          work[c + i * p] /= d;
        }
      }
    } else {
      const double rho = scales[j];
      L = p * std::log(rho);
      for (long i = 0; i < p * p; ++i) work[i] /= rho * rho;
    }
    double t = 0;
    const double *Sj = S + j * p * p;
    for (long i = 0; i < p * p; ++i) t += work[i] * Sj[i];
    T += n[j] * (2 * L + t);
    N += n[j];
  }
  return -0.5 * (logdet * N + T);
}

}  // namespace

S_EXPORT void ecm(double *S, s_int *p_, s_int *k_, s_int *n, s_int *limit, double *tol,
                  double *Sinv, double *D, double *logdet, double *Sigma, double *work11,
                  s_int *rank, double *loglik, s_int *status) {
  {
    // k p by p matrices and a scale per group and variable
    const s_arg_check check("ecm");
    const double p = static_cast<double>(check.known(p_, "p")), k = static_cast<double>(check.known(k_, "k"));
    if (p >= 1 && k >= 1) {  // fewer groups or variables: refused below in its own words
      check(S, k * p * p, "S");
      check(n, k, "n");
      check(limit, 1, "limit");
      check(tol, 1, "tol");
      check(Sinv, p * p, "Sinv");
      check(D, k * p, "D");
      check(logdet, 1, "logdet");
      check(Sigma, p * p, "Sigma");
      check(work11, p * p, "work11");
      check(rank, 1, "rank");
      check(loglik, 1, "loglik");
      check(status, 1, "status");
    }
  }
  const long p = *p_, k = *k_, pp = p * p;
  check_groups(p, k);
  *status = 1;
  const double N = (double)isum(k, n, 1);
  if (std::fabs(N) < Tiny) {
    *status = 8;
    return;
  }
  std::vector<double> H(2 * pp), g(2 * p), b(p), qty(2 * p), W(pp), Sacc(pp), wk(2 * p),
      lw(pp);
  std::vector<f_int> jpvt(p);
  dset(k * p, D, 1, 1.0);
  const long lim = *limit;
  long t = 0;
  bool converged = false;
  double lprev = 0;
  while (t < lim) {
    for (long e = 0; e < pp; ++e) Sacc[e] = n[0] * S[e];
    converged = true;
    for (long j = 1; j < k; ++j) {
      const double *Sj = S + j * pp;
      for (long step = 0; step < 20; ++step) {
        // H = [H0; 0] with H0 = Sinv * S_j elementwise, g = 0.
        dset(2 * pp, H.data(), 1, 0.0);
        dset(2 * p, g.data(), 1, 0.0);
        for (long c = 0; c < p; ++c) dhprod(p, Sinv + c * p, 1, Sj + c * p, 1, H.data() + c * 2 * p, 1);
        for (long i = 0; i < p; ++i) {
          const double d = D[j + i * k];
          g[i] += d;
          if (!(d > Tiny)) {
            *status = 8;
            return;
          }
          for (long l = 0; l < p; ++l) H[i + l * 2 * p] *= -1 / d;
          for (long l = 0; l < p; ++l) g[l] += H[i + l * 2 * p];
          for (long l = 0; l < p; ++l) H[i + l * 2 * p] *= 1 / d;
          H[i + i * 2 * p] -= 1;
        }
        double lam = 0;
        for (long i = 0; i < p; ++i) {
          double s = 0;
          for (long l = 0; l < p; ++l) s += H[l + i * 2 * p] * H[l + i * 2 * p];
          lam += std::sqrt(std::sqrt(s));
        }
        lam /= (double)p;
        for (long i = 0; i < p; ++i) H[p + i + i * 2 * p] = lam;
        // Least squares H delta = g with column pivoting.
        f_int ldx = 2 * p, nr = 2 * p, nc = p, qjob = 1, sjob = 100, info = 0;
        for (long i = 0; i < p; ++i) jpvt[i] = 0;
        dqrdc_(H.data(), &ldx, &nr, &nc, work11, jpvt.data(), wk.data(), &qjob);
        dqrsl_(H.data(), &ldx, &nr, &nc, work11, g.data(), nullptr, qty.data(), b.data(),
               nullptr, nullptr, &sjob, &info);
        std::vector<double> delta(p);
        for (long i = 0; i < p; ++i) delta[jpvt[i] - 1] = b[i];
        long istar = 0;
        for (long i = 1; i < p; ++i)
          if (std::fabs(delta[i]) > std::fabs(delta[istar])) istar = i;
        const double ref = std::fabs(D[j + istar * k]);
        for (long i = 0; i < p; ++i) D[j + i * k] += delta[i];
        if (std::fabs(delta[istar]) < *tol * ref) {
          if (step != 0) converged = false;
          break;
        }
        // Twenty steps without meeting the test: the scales are still moving.
        if (step == 19) converged = false;
      }
      for (long e = 0; e < pp; ++e) W[e] = Sj[e];
      for (long i = 0; i < p; ++i) {
        const double d = D[j + i * k];
        if (std::fabs(d) <= Tiny) {
          *status = 8;
          return;
        }
        for (long c = 0; c < p; ++c) {
          W[i + c * p] /= d;
          W[c + i * p] /= d;
        }
      }
      for (long e = 0; e < pp; ++e) Sacc[e] += n[j] * W[e];
    }
    for (long e = 0; e < pp; ++e) Sigma[e] = Sacc[e] / N;
    for (long e = 0; e < pp; ++e) W[e] = Sigma[e];
    *status |= dchdcinv(p, W.data(), work11, Sinv, rank, logdet, jpvt.data(), wk.data());
    if (*status & 8) return;
    if (converged || t % 5 == 0) {
      const double l = wishart(p, k, D, p, Sinv, S, *logdet, n, lw.data());
      *loglik = l;
      if (t > 0 && l - lprev < 0.0000000001 * lprev) {
        *status |= 2;
        converged = true;
      }
      if (converged) break;
      lprev = l;
    }
    ++t;
  }
  *limit = t;
  if (t < lim) *status &= ~1L;
}

S_EXPORT void pcm(double *S, s_int *p_, s_int *k_, s_int *n, s_int *limit, double *tol,
                  double *Sinv, double *rho, double *logdet, double *Sigma, double *work11,
                  s_int *rank, double *loglik, s_int *status) {
  {
    // k covariance matrices of p by p, one sample size and one scale each.
    const s_arg_check check("pcm");
    const double pd = check.size(p_, "p"), kd = check.size(k_, "k"), pp = pd * pd;
    check(S, pp * kd, "S");
    check(n, kd, "n");
    check(limit, 1, "limit");
    check(tol, 1, "tol");
    check(Sinv, pp, "Sinv");
    check(rho, kd, "rho");
    check(logdet, 1, "logdet");
    check(Sigma, pp, "Sigma");
    check(work11, pp, "work11");
    check(rank, 1, "rank");
    check(loglik, 1, "loglik");
    check(status, 1, "status");
  }
  const long p = *p_, k = *k_, pp = p * p;
  check_groups(p, k);
  const double N = (double)isum(k, n, 1);
  if (std::fabs(N) < Tiny) {
    *status = 8;
    return;
  }
  std::vector<double> rprev(k, 1.0), Sacc(pp), wk(p), lw(pp);
  std::vector<f_int> piv(p);
  dset(k, rho, 1, 1.0);
  const long lim = *limit;
  long t = 0;
  bool converged = false;
  double lprev = 0;
  while (t < lim) {
    for (long e = 0; e < pp; ++e) Sacc[e] = n[0] * S[e];
    double big = 0;
    long jbig = 0;
    for (long j = 1; j < k; ++j) {
      const double *Sj = S + j * pp;
      double c = 0;
      for (long e = 0; e < pp; ++e) c += Sinv[e] * Sj[e];
      c /= (double)p;
      if (!(c > Tiny)) {
        *status = 8;
        return;
      }
      for (long e = 0; e < pp; ++e) Sacc[e] += (n[j] / c) * Sj[e];
      rho[j] = std::sqrt(c);
      if (std::fabs(rho[j] - rprev[j]) > big) {
        big = std::fabs(rho[j] - rprev[j]);
        jbig = j;
      }
    }
    for (long e = 0; e < pp; ++e) Sigma[e] = Sacc[e] / N;
    for (long e = 0; e < pp; ++e) work11[e] = Sigma[e];
    *status |= dchdcinv(p, work11, work11, Sinv, rank, logdet, piv.data(), wk.data());
    if (*status & 8) return;
    converged = *tol * rprev[jbig] > big;
    if (converged || t % 5 == 0) {
      const double l = wishart(p, k, rho, 1, Sinv, S, *logdet, n, lw.data());
      *loglik = l;
      if (t > 0 && l - lprev < 0.0000000001 * lprev) {
        *status |= 2;
        converged = true;
      }
      if (converged) break;
      lprev = l;
    }
    for (long j = 0; j < k; ++j) rprev[j] = rho[j];
    ++t;
  }
  *limit = t;
  if (t < lim) *status &= ~1L;
}
