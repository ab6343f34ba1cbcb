/*
 * lmder.cpp — Levenberg-Marquardt kernel of the fractional ARIMA fit:
 * lmder1_ (driver), lmpar_ (the Levenberg-Marquardt parameter for a step
 * bound), qrfac_ (Householder QR with column pivoting), qrsolv_ (the QR
 * solve with a diagonal augmentation, by Givens rotations) and enorm_
 * (a Euclidean norm safe from underflow and overflow).
 *
 * The driver passes an extra data array y to every residual call, keeps
 * fnorm, delta and gnorm in the shared tolerance block where the fit reads
 * them, caps residual norms at big (so an overflowing trial point is just a
 * poor step), and tests the step bound absolutely.  Machine constants come
 * from the shared block that fracdf_ fills.
 */
#include <algorithm>
#include <cmath>

#include "stats/fracdiff/fracdiff.h"

namespace {
// Squares of magnitudes between these limits run from about 1.5e-39 to 1.7e38, so they can be
// formed directly; values outside are scaled before squaring.
const double rdwarf = 3.834e-20, rgiant = 1.304e19;
}

double enorm_(f_int *n, double *x) {
  const f_int N = *n;
  double s1 = 0, s2 = 0, s3 = 0, x1max = 0, x3max = 0;
  // Dividing by N keeps the sum of up to N intermediate squares below rgiant squared.
  const double agiant = rgiant / (double)N;
  for (f_int i = 0; i < N; ++i) {
    const double xa = std::fabs(x[i]);
    if (xa > rdwarf && xa < agiant) {
      s2 += xa * xa;  // intermediate components: plain sum of squares
    } else if (xa <= rdwarf) {
      if (xa > x3max) {  // small components, scaled by the largest of them
        // Changing the scale re-expresses the old sum in the new unit. For 3e-21 then 4e-21, s3
        // goes from 1 to 1 + 0.75² = 1.5625, and the result is 4e-21 · 1.25 = 5e-21.
        s3 = 1 + s3 * (x3max / xa) * (x3max / xa);
        x3max = xa;
      } else if (xa != 0) {
        s3 += (xa / x3max) * (xa / x3max);
      }
    } else if (xa > x1max) {  // large components, scaled likewise
      s1 = 1 + s1 * (x1max / xa) * (x1max / xa);
      x1max = xa;
    } else {
      s1 += (xa / x1max) * (xa / x1max);
    }
  }
  // Once a large component exists the small ones are negligible and are dropped. Dividing s2 by
  // x1max twice avoids squaring x1max.
  if (s1 != 0) return x1max * std::sqrt(s1 + (s2 / x1max) / x1max);
  if (s2 != 0) {
    if (s2 >= x3max) return std::sqrt(s2 * (1 + (x3max / s2) * (x3max * s3)));
    return std::sqrt(x3max * ((s2 / x3max) + (x3max * s3)));
  }
  return x3max * std::sqrt(s3);
}

// On return each column j holds its Householder vector from row j down and R above the diagonal;
// R's diagonal is only in rdiag. acnorm keeps the original column norms in unpivoted order, and
// ipvt holds 1-based column numbers.
void qrfac_(f_int *m, f_int *n, double *a, f_int *lda, f_int *pivot, f_int *ipvt, f_int *,
            double *rdiag, double *acnorm, double *wa) {
  const f_int M = *m, N = *n, L = *lda;
  const double epsmch = machfd_.epsmax;
  auto A = [&](f_int i, f_int j) -> double & { return a[i + j * L]; };
  for (f_int j = 0; j < N; ++j) {
    acnorm[j] = enorm_(m, &A(0, j));
    rdiag[j] = wa[j] = acnorm[j];
    if (*pivot) ipvt[j] = j + 1;
  }
  const f_int minmn = std::min(M, N);
  for (f_int j = 0; j < minmn; ++j) {
    if (*pivot) {  // bring the remaining column of largest norm into place
      f_int kmax = j;
      for (f_int k = j; k < N; ++k)
        if (rdiag[k] > rdiag[kmax]) kmax = k;
      if (kmax != j) {
        for (f_int i = 0; i < M; ++i) std::swap(A(i, j), A(i, kmax));
        // Column j's norms move to kmax because its data did; slot j needs no swap, as rdiag[j] is
        // overwritten below and wa[j] is not read again.
        rdiag[kmax] = rdiag[j];
        wa[kmax] = wa[j];
        std::swap(ipvt[j], ipvt[kmax]);
      }
    }
    f_int len = M - j;
    double ajnorm = enorm_(&len, &A(j, j));
    if (ajnorm != 0) {
      // Giving ajnorm the sign of the pivot makes the scaled pivot non-negative, so adding 1
      // cannot cancel. For the column (3, 4), ajnorm is 5, the vector becomes (1.6, 0.8) and the
      // reflected column is (-5, 0), hence the minus sign in rdiag.
      if (A(j, j) < 0) ajnorm = -ajnorm;
      for (f_int i = j; i < M; ++i) A(i, j) /= ajnorm;
      A(j, j) += 1;
      for (f_int k = j + 1; k < N; ++k) {  // apply the reflection to the later columns
        double sum = 0;
        for (f_int i = j; i < M; ++i) sum += A(i, j) * A(i, k);
        const double temp = sum / A(j, j);
        for (f_int i = j; i < M; ++i) A(i, k) -= temp * A(i, j);
        if (*pivot && rdiag[k] != 0) {  // downdate the remaining norm
          const double t = A(j, k) / rdiag[k];
          rdiag[k] *= std::sqrt(std::max(0.0, 1 - t * t));
          // Repeated downdating loses digits as the norm shrinks against wa[k], its last directly
          // computed value. When the squared ratio falls to about 20 epsmch, the norm is
          // recomputed from the rows still left.
          if (0.05 * (rdiag[k] / wa[k]) * (rdiag[k] / wa[k]) <= epsmch) {
            f_int len2 = M - j - 1;
            rdiag[k] = enorm_(&len2, &A(j + 1, k));
            wa[k] = rdiag[k];
          }
        }
      }
    }
    rdiag[j] = -ajnorm;
  }
}

// Solves the least-squares system of R stacked on the diagonal matrix, given the first n entries
// of Q'b. The upper triangle of r survives unchanged, while the strict lower triangle receives the
// transpose of the new factor S and sdiag its diagonal, so lmpar_ can call again with another
// diagonal.
void qrsolv_(f_int *n, double *r, f_int *ldr, f_int *ipvt, double *diag, double *qtb, double *x,
             double *sdiag, double *wa) {
  const f_int N = *n, L = *ldr;
  auto R = [&](f_int i, f_int j) -> double & { return r[i + j * L]; };
  for (f_int j = 0; j < N; ++j) {  // keep R's upper triangle; work in the lower one
    for (f_int i = j; i < N; ++i) R(i, j) = R(j, i);
    // x serves as storage for R's diagonal until the elimination of column j is finished; the
    // solution is written into it only at the end.
    x[j] = R(j, j);
    wa[j] = qtb[j];
  }
  for (f_int j = 0; j < N; ++j) {
    const f_int l = ipvt[j] - 1;
    if (diag[l] != 0) {
      for (f_int k = j; k < N; ++k) sdiag[k] = 0;
      sdiag[j] = diag[l];
      // qtbpj is the right-hand side of the added diagonal row, which starts at zero and fills in
      // as the rotations mix it with wa.
      double qtbpj = 0;
      for (f_int k = j; k < N; ++k) {  // Givens rotations eliminate row j of the diagonal
        if (sdiag[k] == 0) continue;
        double c, s;
        // Dividing by the larger of the two keeps the quotient at most 1 in magnitude. With R(k,k)
        // = 3 and sdiag[k] = 4, cotan is 0.75, s is 0.8, c is 0.6 and the new diagonal is 5.
        if (std::fabs(R(k, k)) < std::fabs(sdiag[k])) {
          const double cotan = R(k, k) / sdiag[k];
          s = 0.5 / std::sqrt(0.25 + 0.25 * cotan * cotan);
          c = s * cotan;
        } else {
          const double tan = sdiag[k] / R(k, k);
          c = 0.5 / std::sqrt(0.25 + 0.25 * tan * tan);
          s = c * tan;
        }
        R(k, k) = c * R(k, k) + s * sdiag[k];
        const double temp = c * wa[k] + s * qtbpj;
        qtbpj = -s * wa[k] + c * qtbpj;
        wa[k] = temp;
        for (f_int i = k + 1; i < N; ++i) {
          const double t = c * R(i, k) + s * sdiag[i];
          sdiag[i] = -s * R(i, k) + c * sdiag[i];
          R(i, k) = t;
        }
      }
    }
    sdiag[j] = R(j, j);
    R(j, j) = x[j];
  }
  f_int nsing = N;
  for (f_int j = 0; j < N; ++j) {
    // From the first zero pivot on, the components are set to 0, which gives a least-squares
    // solution without dividing by zero.
    if (sdiag[j] == 0 && nsing == N) nsing = j;
    if (nsing < N) wa[j] = 0;
  }
  for (f_int j = nsing - 1; j >= 0; --j) {  // back-substitution over the non-singular part
    double sum = 0;
    for (f_int i = j + 1; i < nsing; ++i) sum += R(i, j) * wa[i];
    wa[j] = (wa[j] - sum) / sdiag[j];
  }
  for (f_int j = 0; j < N; ++j) x[ipvt[j] - 1] = wa[j];
}

// Finds par so that the scaled step length is within 10% of delta, keeping it bracketed by parl
// and paru. x solves for the positive residual, so the caller must negate it to get the step. par
// is also an input: its old value is the first guess.
void lmpar_(f_int *n, double *r, f_int *ldr, f_int *ipvt, double *diag, double *qtb,
            double *delta, double *par, double *x, double *sdiag, double *wa1, double *wa2) {
  const f_int N = *n, L = *ldr;
  const double dwarf = machfd_.flmin, D = *delta;
  auto R = [&](f_int i, f_int j) -> double & { return r[i + j * L]; };
  // Gauss-Newton direction; components past the first zero pivot are 0.
  f_int nsing = N;
  for (f_int j = 0; j < N; ++j) {
    wa1[j] = qtb[j];
    if (R(j, j) == 0 && nsing == N) nsing = j;
    if (nsing < N) wa1[j] = 0;
  }
  for (f_int j = nsing - 1; j >= 0; --j) {
    wa1[j] /= R(j, j);
    const double temp = wa1[j];
    for (f_int i = 0; i < j; ++i) wa1[i] -= R(i, j) * temp;
  }
  for (f_int j = 0; j < N; ++j) x[ipvt[j] - 1] = wa1[j];
  int iter = 0;
  for (f_int j = 0; j < N; ++j) wa2[j] = diag[j] * x[j];
  double dxnorm = enorm_(n, wa2);
  double fp = dxnorm - D;
  // The Gauss-Newton step already fits: with D = 2, any scaled length up to 2.2 is taken with par
  // = 0.
  if (fp <= 0.1 * D) {
    *par = 0;
    return;
  }
  double parl = 0;  // lower bound from the Newton step, when R is non-singular
  if (nsing >= N) {
    for (f_int j = 0; j < N; ++j) {
      const f_int l = ipvt[j] - 1;
      wa1[j] = diag[l] * (wa2[l] / dxnorm);
    }
    // Forward substitution with R', giving the derivative of the step length at par = 0. A zero
    // pivot would make this division impossible, so parl then stays 0.
    for (f_int j = 0; j < N; ++j) {
      double sum = 0;
      for (f_int i = 0; i < j; ++i) sum += R(i, j) * wa1[i];
      wa1[j] = (wa1[j] - sum) / R(j, j);
    }
    const double temp = enorm_(n, wa1);
    parl = ((fp / D) / temp) / temp;
  }
  for (f_int j = 0; j < N; ++j) {  // upper bound from the scaled gradient
    double sum = 0;
    for (f_int i = 0; i <= j; ++i) sum += R(i, j) * qtb[i];
    wa1[j] = sum / diag[ipvt[j] - 1];
  }
  const double gnorm = enorm_(n, wa1);
  double paru = gnorm / D;
  if (paru == 0) paru = dwarf / std::min(D, 0.1);
  *par = std::max(*par, parl);
  *par = std::min(*par, paru);
  if (*par == 0) *par = gnorm / dxnorm;
  for (;;) {
    ++iter;
    if (*par == 0) *par = std::max(dwarf, 0.001 * paru);
    const double sp = std::sqrt(*par);
    for (f_int j = 0; j < N; ++j) wa1[j] = sp * diag[j];
    qrsolv_(n, r, ldr, ipvt, wa1, qtb, x, sdiag, wa2);
    for (f_int j = 0; j < N; ++j) wa2[j] = diag[j] * x[j];
    dxnorm = enorm_(n, wa2);
    const double fpold = fp;
    fp = dxnorm - D;
    // The middle test applies only when no positive lower bound is known: the step is already too
    // short and still shrinking. The cap of 10 accepts the last par even outside the 10% band.
    if (std::fabs(fp) <= 0.1 * D || (parl == 0 && fp <= fpold && fpold < 0) || iter == 10) break;
    for (f_int j = 0; j < N; ++j) {  // Newton correction of par
      const f_int l = ipvt[j] - 1;
      wa1[j] = diag[l] * (wa2[l] / dxnorm);
    }
    for (f_int j = 0; j < N; ++j) {
      wa1[j] /= sdiag[j];
      const double temp = wa1[j];
      // Here i > j, so this reads the lower triangle, where qrsolv_ has just left S; the R in the
      // upper triangle is not involved.
      for (f_int i = j + 1; i < N; ++i) wa1[i] -= R(i, j) * temp;
    }
    const double temp = enorm_(n, wa1);
    const double parc = ((fp / D) / temp) / temp;
    // A step that is too long means par is too small, so par becomes a lower bound; a step that is
    // too short makes it an upper bound.
    if (fp > 0) parl = std::max(parl, *par);
    if (fp < 0) paru = std::min(paru, *par);
    *par = std::max(parl, *par + parc);
  }
}

// Each outer pass factors a new Jacobian, and inner passes try steps from it until one is
// accepted. fcn is called with iflag 1 for residuals and 2 for the Jacobian; a negative iflag
// stops the fit and is returned in info. Invalid arguments return with info 0 before any call.
void lmder1_(fd_resfun fcn, f_int *m, f_int *n, double *x, double *fvec, double *fjac,
             f_int *ldfjac, double *ftol, double *xtol, double *gtol, f_int *maxfev,
             double *diag, f_int *mode, double *factor, f_int *info, f_int *nfev, f_int *njev,
             f_int *ipvt, double *qtf, double *wa1, double *wa2, double *wa3, double *wa4,
             double *y) {
  const f_int M = *m, N = *n, L = *ldfjac;
  const double epsmch = machfd_.epsmax, big = mauxfd_.bignum;
  auto J = [&](f_int i, f_int j) -> double & { return fjac[i + j * L]; };
  *info = 0;
  *nfev = *njev = 0;
  if (N <= 0 || M < N || L < M || *ftol < 0 || *xtol < 0 || *gtol < 0 || *maxfev <= 0 ||
      *factor <= 0)
    return;
  if (*mode == 2)
    for (f_int j = 0; j < N; ++j)
      if (diag[j] <= 0) return;
  f_int iflag = 1;
  fcn(x, fvec, fjac, ldfjac, &iflag, y);
  *nfev = 1;
  if (iflag < 0) {
    *info = iflag;
    return;
  }
  double &fnorm = tolsfd_.fnorm, &delta = tolsfd_.delta, &gnorm = tolsfd_.gnorm;
  fnorm = std::min(enorm_(m, fvec), big);
  double par = 0;
  f_int iter = 1;
  f_int one = 1;
  for (;;) {  // outer iteration: a new Jacobian
    iflag = 2;
    fcn(x, fvec, fjac, ldfjac, &iflag, y);
    ++*njev;
    if (iflag < 0) {
      *info = iflag;
      return;
    }
    qrfac_(m, n, fjac, ldfjac, &one, ipvt, n, wa1, wa2, wa3);
    if (iter == 1) {
      // Unless mode is 2, variables are scaled by their column norms, with 1 for a zero column so
      // that later divisions by diag stay defined.
      if (*mode != 2)
        for (f_int j = 0; j < N; ++j) diag[j] = wa2[j] == 0 ? 1 : wa2[j];
      for (f_int j = 0; j < N; ++j) wa3[j] = diag[j] * x[j];
      delta = *factor * enorm_(n, wa3);
      if (delta == 0) delta = *factor;
    }
    for (f_int i = 0; i < M; ++i) wa4[i] = fvec[i];
    // This must precede lmpar_, which overwrites the lower triangle holding the Householder
    // vectors. Each diagonal entry is replaced by R's only after its reflection has been applied.
    for (f_int j = 0; j < N; ++j) {  // Q'fvec, and R's diagonal back in place
      if (J(j, j) != 0) {
        double sum = 0;
        for (f_int i = j; i < M; ++i) sum += J(i, j) * wa4[i];
        const double temp = -sum / J(j, j);
        for (f_int i = j; i < M; ++i) wa4[i] += J(i, j) * temp;
      }
      J(j, j) = wa1[j];
      qtf[j] = wa4[j];
    }
    // gnorm is the largest absolute cosine between the residual vector and a Jacobian column. A
    // zero fnorm leaves it 0, so the test below returns before anything divides by fnorm.
    gnorm = 0;
    if (fnorm != 0) {
      for (f_int j = 0; j < N; ++j) {
        const f_int l = ipvt[j] - 1;
        if (wa2[l] != 0) {
          double sum = 0;
          for (f_int i = 0; i <= j; ++i) sum += J(i, j) * (qtf[i] / fnorm);
          gnorm = std::max(gnorm, std::fabs(sum / wa2[l]));
        }
      }
    }
    if (gnorm <= *gtol) {
      *info = 4;
      return;
    }
    // The scale factors can only grow, so a column whose norm drops does not suddenly loosen the
    // bound on its variable.
    if (*mode != 2)
      for (f_int j = 0; j < N; ++j) diag[j] = std::max(diag[j], wa2[j]);
    for (;;) {  // inner iteration: steps until one is accepted
      lmpar_(n, fjac, ldfjac, ipvt, diag, qtf, &delta, &par, wa1, wa2, wa3, wa4);
      for (f_int j = 0; j < N; ++j) {
        wa1[j] = -wa1[j];
        wa2[j] = x[j] + wa1[j];
        wa3[j] = diag[j] * wa1[j];
      }
      const double pnorm = enorm_(n, wa3);
      if (iter == 1) delta = std::min(delta, pnorm);
      iflag = 1;
      // The trial residuals go to wa4, leaving x and fvec intact if the step is rejected. fjac
      // still holds R, needed below and by further inner passes.
      fcn(wa2, wa4, fjac, ldfjac, &iflag, y);
      ++*nfev;
      if (iflag < 0) {
        *info = iflag;
        return;
      }
      const double fnorm1 = std::min(enorm_(m, wa4), big);
      double actred = -1;
      // With fnorm 10 and fnorm1 8, actred is 1 - 0.64 = 0.36. A norm at least ten times larger
      // stays at -1, avoiding the square of a huge ratio.
      if (0.1 * fnorm1 < fnorm) actred = 1 - (fnorm1 / fnorm) * (fnorm1 / fnorm);
      for (f_int j = 0; j < N; ++j) {  // R times the permuted step
        wa3[j] = 0;
        const double temp = wa1[ipvt[j] - 1];
        for (f_int i = 0; i <= j; ++i) wa3[i] += J(i, j) * temp;
      }
      const double temp1 = enorm_(n, wa3) / fnorm;
      const double temp2 = std::sqrt(par) * pnorm / fnorm;
      const double prered = temp1 * temp1 + temp2 * temp2 / 0.5;
      const double dirder = -(temp1 * temp1 + temp2 * temp2);
      const double ratio = prered != 0 ? actred / prered : 0;
      if (ratio <= 0.25) {  // shrink the step bound
        // The factor stays between 0.1 and 0.5. With actred = -1 and dirder = -0.5 it is 0.5 ·
        // -0.5 / (-0.5 - 0.5) = 0.25.
        double temp = actred >= 0 ? 0.5 : 0.5 * dirder / (dirder + 0.5 * actred);
        if (0.1 * fnorm1 >= fnorm || temp < 0.1) temp = 0.1;
        delta = temp * std::min(delta, pnorm / 0.1);
        par /= temp;
      } else if (par == 0 || ratio >= 0.75) {
        delta = pnorm / 0.5;
        par *= 0.5;
      }
      // Acceptance is separate from the bound update: a ratio of 0.1 shrinks delta yet still moves
      // x.
      if (ratio >= 1e-4) {  // accept the step
        for (f_int j = 0; j < N; ++j) x[j] = wa2[j];
        for (f_int i = 0; i < M; ++i) fvec[i] = wa4[i];
        fnorm = fnorm1;
        ++iter;
      }
      const bool ftest = std::fabs(actred) <= *ftol && prered <= *ftol && 0.5 * ratio <= 1;
      if (ftest) *info = 1;
      if (fnorm <= *ftol) *info = 1;
      if (delta <= *xtol) *info = 2;
      if (ftest && *info == 2) *info = 3;
      // Convergence codes return first, so the evaluation limit and the precision codes below
      // cannot replace them; among codes 5 to 8 the last that holds wins.
      if (*info != 0) return;
      if (*nfev >= *maxfev) *info = 5;
      if (std::fabs(actred) <= epsmch && prered <= epsmch && 0.5 * ratio <= 1) *info = 6;
      if (delta <= epsmch) *info = 7;
      if (gnorm <= epsmch) *info = 8;
      if (*info != 0) return;
      if (ratio >= 1e-4) break;
    }
  }
}
