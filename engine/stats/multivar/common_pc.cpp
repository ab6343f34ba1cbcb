/*
 * common_pc.cpp — one orthogonal matrix B that makes k symmetric matrices as
 * nearly diagonal as possible together (common principal components), by the
 * F-G algorithm of Flury and Gautschi.
 *
 * The outer sweeps (F) rotate every pair of columns of B in its plane.  The
 * angle of a pair comes either from the inner G iteration, which repeatedly
 * takes the eigenvectors of a weighted sum of the k 2 by 2 matrices the pair
 * induces, or from a closed-form angle.  2 by 2 matrices are four doubles in
 * column order (t11, t21, t12, t22); a rotation is (c, s, -s, c).
 */
#include "core/interface/arg_check.h"
#include "stats/multivar/common_pc.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"

namespace {

constexpr double Pi = 3.141592653589793;

// W (m by p) = H' A, then T (m by m) = W H, filled from its lower triangle.
void mult(const double *A, const double *H, long p, long m, double *W, double *T) {
  for (long i = 0; i < m; ++i)
    for (long j = 0; j < p; ++j) {
      double s = 0;
      for (long r = 0; r < p; ++r) s += H[r + i * p] * A[r + j * p];
      W[i + j * m] = s;
    }
  for (long i = 0; i < m; ++i)
    for (long j = 0; j <= i; ++j) {
      double s = 0;
      for (long r = 0; r < p; ++r) s += W[i + r * m] * H[r + j * p];
      T[i + j * m] = s;
      T[j + i * m] = s;
    }
}

// Rotation from the eigenvectors of a symmetric 2 by 2 matrix, first column
// that of the larger eigenvalue.
void eigvec(const double *M, double *Q) {
  const double m11 = M[0], m12 = M[2], m22 = M[3];
  const double half = (m11 - m22) / 2;
  const double lambda = (m11 + m22) / 2 + std::sqrt(half * half + m12 * m12);
  const double r = std::sqrt((lambda - m11) * (lambda - m11) + m12 * m12);
  if (r < 0.0000000001) {
    Q[0] = 1;
    Q[1] = 0;
  } else {
    Q[0] = m12 / r;
    Q[1] = (lambda - m11) / r;
  }
  Q[2] = -Q[1];
  Q[3] = Q[0];
}

// G iteration for one pair; leaves Q alone and sets ierr 2 when a rotated
// diagonal element is not positive.
void galg(const double *T, double *Q, const double *n, long k, double *w, double epsG,
          long *ierr) {
  double c = 1, s = 0;
  const long limit = k != 1 ? 10 : 1;
  for (long it = 0; it < limit; ++it) {
    const double sprev = s;
    for (long l = 0; l < k; ++l) {
      const double *t = T + 4 * l;
      const double d1 = c * c * t[0] + s * s * t[3] + 2 * c * s * t[2];
      const double d2 = c * c * t[3] + s * s * t[0] - 2 * c * s * t[1];
      if (!(d1 > 0) || !(d2 > 0)) {
        *ierr = 2;
        return;
      }
      w[l] = (d1 - d2) * n[l] / (d1 * d2);
    }
    // Equal rotated diagonals in every matrix make all weights 0: the current
    // rotation is then a stationary point that need not be the best one (the
    // identity on a matrix with equal diagonal elements).  The weights carry no
    // direction, so the step takes the rotation of the weighted sum itself.
    if (std::all_of(w, w + k, [](double v) { return v == 0; }))
      for (long l = 0; l < k; ++l) w[l] = n[l];
    double M[4] = {0, 0, 0, 0}, E[4];
    for (long l = 0; l < k; ++l)
      for (int e = 0; e < 4; ++e) M[e] += w[l] * T[4 * l + e];
    eigvec(M, E);
    const double *col = std::fabs(E[2]) > std::fabs(E[0]) ? E + 2 : E;
    c = std::fabs(col[0]);
    s = col[0] < 0 ? -col[1] : col[1];
    Q[0] = c;
    Q[1] = s;
    Q[2] = -s;
    Q[3] = c;
    if (epsG > std::fabs(s - sprev)) break;
  }
}

// Closed-form angle for one pair.
void galg2(const double *T, double *Q, const double *n, long k, double eps) {
  double A = 0, B = 0;
  for (long l = 0; l < k; ++l) {
    const double *t = T + 4 * l;
    const double a = t[2], b = (t[3] - t[0]) / 2;
    A += n[l] * (b * b - a * a);
    B += n[l] * b * a;
  }
  double theta;
  if (eps > std::fabs(B) || eps > std::fabs(A)) {
    theta = 0;
    if (-eps >= A) theta = Pi * -0.25;
    if (B >= eps) theta = Pi * -0.125;
    if (-eps >= B) theta = Pi * 0.125;
  } else {
    theta = std::atan(-2 * B / A) / 4;
    if (B > 0 && A < 0) theta -= Pi * 0.25;
    if (B < 0 && A < 0) theta += Pi * 0.25;
  }
  Q[0] = std::cos(theta);
  Q[1] = std::sin(theta);
  Q[2] = -Q[1];
  Q[3] = Q[0];
}

}  // namespace

S_EXPORT void falg(double *A, double *n, double *B, double *epsF, double *epsG, s_int *useG,
                   s_int *p_, s_int *k_, s_int *limit, s_int *ierr) {
  {
    const s_arg_check check("falg");
    const double p = check.size(p_, "p"), k = check.size(k_, "k");
    check(A, p * p * k, "A");
    check(n, k, "n");
    check(B, p * p, "B");
    check(epsF, 1, "epsF");
    check(epsG, 1, "epsG");
    check(useG, 1, "useG");
    check(limit, 1, "limit");
    check(ierr, 1, "ierr");
  }
  const long p = *p_, k = *k_, pp = p * p;
  if (p < 1 || k < 1)
    Recover("falg needs at least one matrix of at least one row", nullptr, S_evaluator);
  std::vector<double> Bold(pp), W(2 * p), T(4 * k), w(k), H(2 * p), Wp(pp), Ac(pp);
  double Q[4] = {1, 0, 0, 1};  // the last rotation completed in this call
  long err = 0, count = 0;
  double change = 0;
  for (;;) {
    std::copy(B, B + pp, Bold.begin());
    for (long i = 0; i < p - 1; ++i)
      for (long j = i + 1; j < p; ++j) {
        double *bi = B + i * p, *bj = B + j * p;
        std::copy(bi, bi + p, H.begin());
        std::copy(bj, bj + p, H.begin() + p);
        for (long l = 0; l < k; ++l) mult(A + l * pp, H.data(), p, 2, W.data(), T.data() + 4 * l);
        if (*useG)
          galg(T.data(), Q, n, k, w.data(), *epsG, &err);
        else
          galg2(T.data(), Q, n, k, *epsG);
        for (long r = 0; r < p; ++r) {
          const double x = H[r], y = H[r + p];
          bi[r] = Q[0] * x + Q[1] * y;
          bj[r] = Q[2] * x + Q[3] * y;
        }
      }
    change = 0;
    for (long e = 0; e < pp; ++e) change = std::max(change, std::fabs(B[e] - Bold[e]));
    if (change < *epsF) break;
    const long before = count++;
    if (before >= *limit || err != 0) {
      if (err == 0) err = 1;
      break;
    }
  }
  for (long l = 0; l < k; ++l) {
    std::copy(A + l * pp, A + (l + 1) * pp, Ac.begin());
    mult(Ac.data(), B, p, p, Wp.data(), A + l * pp);
  }
  *epsF = change;
  *limit = count;
  *ierr = err;
}
