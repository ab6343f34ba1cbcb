// Penalised location-scale regression of censored data with a sparse
// frailty term: S_survreg4 with a built-in error law, S_survreg5 with the
// law from S code (S_surv_callback).  The information is held in the
// sparse-block layout (frailty diagonal first, then nvar dense rows) and
// factored with S_cholesky3; the penalties come from S_cox_callback, set 1
// for the frailties and set 2 for the covariates and log scales together.
// When the information is not positive definite, or ten halvings make no
// progress, the step is taken with the outer product of the gradients.
#include <algorithm>
#include <cmath>
#include <vector>

#include "core/evaluator/errors.h"
#include "stats/survival/argcheck.h"
#include "stats/survival/survreg.h"
#include "stats/survival/survreg_dist.h"
#include "stats/survival/survreg_obs.h"
#include "stats/survival/survreg_trace.h"

using namespace vorel_survreg;

// Fits the model by Newton-Raphson over one coefficient vector ordered frailties, covariates, log
// scales. The two exported entries forward to survreg4_fit, which checks the arguments, lays the
// caller's work arrays out in a Fit4 and runs the iteration. At a trial vector likelihood4 fills
// the score and two matrices, the information and the outer product of the gradients, and returns
// the penalised log likelihood. Factoring overwrites a matrix, so a full likelihood4 call must
// come before the next factorisation. finish4 then turns the last factor of the information into
// the returned matrices, which is why it runs after S_cholesky3 on the exit paths.
void vorel_survreg_check(long n, const double *status, long dist);
long vorel_survcall_length();

namespace {

// State of one fit. The raw pointers refer to the caller's arrays, so results written through u,
// fdiag and the rows of jmat land directly in the arguments; the vectors are the storage the fit
// owns.
struct Fit4 {
  int n, p0, nstrat, nf, nvar, nvar2, dist, ptype, pdiag;
  bool user;
  int debug;
  const double *covar, *time1, *time2, *status, *offset, *wt;
  // Both hold codes that start at 1, so uses as an index subtract 1.
  const s_int *strat, *frail;
  double scale;
  double *u, *fdiag, *jdiag;
  std::vector<double *> jmat, JJ;  // nvar rows of nvar2
  std::vector<double> z, funs, upen, ipen;
  std::vector<s_int> zflag;
  double logpen = 0;
  double x(int k, long i) const { return covar[static_cast<size_t>(k) * n + i]; }
};

// Linear predictor of observation i: offset, plus the coefficient of its one frailty group, plus
// the covariates, whose coefficients start at b[nf].
double eta4(const Fit4 &S, const double *b, long i) {
  double eta = S.offset[i];
  if (S.nf > 0) eta += b[S.frail[i] - 1];
  for (int k = 0; k < S.p0; k++) eta += b[S.nf + k] * S.x(k, i);
  return eta;
}

// The coefficients hold log scales, so sigma stays positive whatever step is taken. With no
// estimated scale the fixed value is used; with a single one strat is not read, since its length
// is checked only for two or more strata.
double sigma4(const Fit4 &S, const double *b, long i) {
  if (S.nstrat == 0) return S.scale;
  if (S.nstrat == 1) return std::exp(b[S.nf + S.p0]);
  return std::exp(b[S.nf + S.p0 + S.strat[i] - 1]);
}

// Stops the fit when the registered penalty expression does not match the number of coefficients
// about to be passed to it.
void check_set4(int which, int count) {
  long len = vorel_coxcall_length(which);
  if (len != count)
    S_error("The penalty expression of set %d was registered for %ld coefficients, the fit has %d",
            which, len, count);
}

// Returns the penalised log likelihood at b. With whichpart 0 it also leaves the score in u, the
// information in fdiag and jmat, and the outer product in jdiag and JJ. With any other value these
// are still cleared and receive penalty terms but no data terms, so they must not be used for a
// step.
double likelihood4(Fit4 &S, double *b, int whichpart) {
  int nf = S.nf, n2 = S.nvar2, p0 = S.p0;
  for (int k = 0; k < nf; k++) S.fdiag[k] = S.jdiag[k] = 0;
  for (int c = 0; c < n2; c++) S.u[c] = 0;
  for (int r = 0; r < S.nvar; r++)
    for (int c = 0; c < n2; c++) S.jmat[r][c] = S.JJ[r][c] = 0;
  auto eta = [&](long i) { return eta4(S, b, i); };
  auto sigma = [&](long i) { return sigma4(S, b, i); };
  // A user law is evaluated once for the whole data set before the loop, which then picks out the
  // values of single observations.
  if (S.user) call_user_law(S, eta, sigma);
  double loglik = 0;
  // Upper interval ends are stored after the n ordinary values, so their position starts at n. It
  // is passed by address to carry over between observations, which ties the loop to data order.
  long k2 = S.n;
  for (long i = 0; i < S.n; i++) {
    double ei = eta(i), si = sigma(i);
    Terms t = obs_at(S, i, ei, si, &k2);
    double w = S.wt[i];
    loglik += w * t.g;
    if (S.debug > 3)
      S_newio_fprintf(S_newio_stderr, "person=%ld, eta=%f%s=%f g=%f, dg=%f, wt=%f\n", i + 1, ei,
                      S.user ? " zz" : " z", (S.time1[i] - ei) / si, t.g, t.dg, w);
    if (whichpart != 0) continue;
    // Zero-based frailty column; the 0 used without frailties is never taken as an index.
    int k = nf > 0 ? static_cast<int>(S.frail[i] - 1) : 0;
    if (nf > 0) {
      S.u[k] += w * t.dg;
      // The information is minus the second derivative, hence the subtraction. An observation
      // belongs to one frailty group, so products between two different groups are zero and a
      // plain diagonal is enough for this block.
      S.fdiag[k] -= w * t.ddg;
      S.jdiag[k] += w * t.dg * t.dg;
    }
    for (int j = 0; j < p0; j++) {
      double xj = S.x(j, i);
      S.u[nf + j] += w * xj * t.dg;
      // Only the lower triangle of the dense block is filled from the data, here and in the scale
      // rows below.
      for (int l = 0; l <= j; l++) {
        double xl = S.x(l, i);
        S.jmat[j][nf + l] -= w * xj * xl * t.ddg;
        S.JJ[j][nf + l] += w * xj * xl * t.dg * t.dg;
      }
      if (nf > 0) {
        S.jmat[j][k] -= w * xj * t.ddg;
        S.JJ[j][k] += w * xj * t.dg * t.dg;
      }
    }
    if (S.nstrat != 0) {
      // Row of this observation's log scale, after the covariate rows. With p0 = 2, three strata
      // and stratum 2, c is 3; with nf = 4 its score is u[7].
      int c = p0 + (S.nstrat > 1 ? static_cast<int>(S.strat[i] - 1) : 0);
      S.u[nf + c] += w * t.dsig;
      for (int j = 0; j < p0; j++) {
        double xj = S.x(j, i);
        S.jmat[c][nf + j] -= w * xj * t.dsg;
        S.JJ[c][nf + j] += w * xj * t.dg * t.dsig;
      }
      // dsig and ddsig are derivatives in log sigma and dsg is the mixed one with eta. Two strata
      // never share an observation, so no cross term between scale rows arises.
      S.jmat[c][nf + c] -= w * t.ddsig;
      S.JJ[c][nf + c] += w * t.dsig * t.dsig;
      if (nf > 0) {
        S.jmat[c][k] -= w * t.dsg;
        S.JJ[c][k] += w * t.dsig * t.dg;
      }
    }
  }
  if (S.debug > 1 && whichpart == 0) {
    trace_values(" U (no penalty)", S.u, n2, "  %f");
    S_newio_fprintf(S_newio_stderr, "\n");
    S_newio_fflush(S_newio_stderr);
  }
  if (nf > 0 && (S.ptype == 1 || S.ptype == 3)) {
    check_set4(1, nf);
    S_cox_callback_room(1, 0);
    S_cox_callback(1, b, S.upen.data(), S.ipen.data(), &S.logpen, S.zflag.data());
    // The first flag switches off the whole frailty term: zero score, unit diagonal and zero cross
    // terms make the solved frailty step 0 and uncouple the other coefficients. The log penalty is
    // then left out of the sum.
    if (S.zflag[0] == 1) {
      for (int k = 0; k < nf; k++) {
        S.u[k] = 0;
        S.fdiag[k] = S.jdiag[k] = 1;
        for (int r = 0; r < S.nvar; r++) S.jmat[r][k] = S.JJ[r][k] = 0;
      }
    } else {
      for (int k = 0; k < nf; k++) {
        S.u[k] += S.upen[k];
        S.fdiag[k] += S.ipen[k];
        // The penalty goes into the outer product as well, so the fallback step is penalised like
        // the Newton step.
        S.jdiag[k] += S.ipen[k];
      }
      loglik += S.logpen;
    }
  }
  if (S.nvar > 0 && (S.ptype == 2 || S.ptype == 3)) {
    check_set4(2, S.nvar);
    S_cox_callback_room(2, S.pdiag != 0);
    S_cox_callback(2, b + nf, S.upen.data(), S.ipen.data(), &S.logpen, S.zflag.data());
    loglik += S.logpen;
    for (int j = 0; j < S.nvar; j++) {
      S.u[nf + j] += S.upen[j];
      // With pdiag 0 the second derivatives are a diagonal of nvar values; otherwise they are a
      // full nvar by nvar matrix stored row by row.
      if (S.pdiag == 0) {
        S.jmat[j][nf + j] += S.ipen[j];
        S.JJ[j][nf + j] += S.ipen[j];
      } else {
        for (int l = 0; l < S.nvar; l++) {
          S.jmat[j][nf + l] += S.ipen[static_cast<size_t>(j) * S.nvar + l];
          S.JJ[j][nf + l] += S.ipen[static_cast<size_t>(j) * S.nvar + l];
        }
      }
    }
    for (int j = 0; j < S.nvar; j++) {
      if (S.zflag[j] != 1) continue;
      S.u[nf + j] = 0;
      for (int l = 0; l < j; l++) S.jmat[j][nf + l] = 0;
      S.jmat[j][nf + j] = 1;
    }
  }
  if (S.debug > 0 && whichpart == 0) {
    trace_values("coef", b, n2, " %f");
    trace_values("\nU   ", S.u, n2, " %f");
    S_newio_fprintf(S_newio_stderr, "\n");
    if (S.debug > 1) {
      trace_rows("Imat\n", S.jmat.data(), S.nvar, n2);
      trace_values("fdiag\n", S.fdiag, nf, "  %f");
      S_newio_fprintf(S_newio_stderr, "\n");
    }
  }
  return loglik;
}

// The step from JJ into u.
// Returns the rank of JJ.
int jj_step(Fit4 &S, double tol) {
  // JJ and jdiag are factored in place and u changes from score to step, so a second call needs a
  // fresh likelihood4 with whichpart 0 first.
  int rank = S_cholesky3(S.JJ.data(), S.nvar2, S.nf, S.jdiag, tol);
  S_chsolve3(S.JJ.data(), S.nvar2, S.nf, S.jdiag, S.u);
  return rank;
}

// The factor of jmat after a decomposition (debug > 2).
void trace_factor(Fit4 &S) {
  if (S.debug > 2) trace_rows("Imat after inverse\n", S.jmat.data(), S.nvar, S.nvar2);
}

// imat gets L, jmat L^-1, fdiag D^-1 of the factored jmat.
void finish4(Fit4 &S, double *imat) {
  int nf = S.nf, n2 = S.nvar2;
  std::vector<double *> ir(S.nvar > 0 ? S.nvar : 1);
  for (int r = 0; r < S.nvar; r++) ir[r] = imat + static_cast<size_t>(r) * n2;
  // L has to be copied before S_chinv3 replaces the contents of jmat.
  for (int r = 0; r < S.nvar; r++)
    for (int c = 0; c < n2; c++) ir[r][c] = S.jmat[r][c];
  S_chinv3(S.jmat.data(), n2, nf, S.fdiag);
  for (int i = nf; i < n2; i++) {
    int r = i - nf;
    // The dense part of the diagonal sits inside jmat until here; it must be moved to fdiag before
    // the unit diagonal overwrites it. Clearing the columns to the right leaves proper lower
    // triangular rows in both matrices.
    S.fdiag[i] = S.jmat[r][i];
    S.jmat[r][i] = ir[r][i] = 1;
    for (int c = i + 1; c < n2; c++) S.jmat[r][c] = ir[r][c] = 0;
  }
}

// Shared body of both entries. On return beta holds the final coefficients (unchanged when maxiter
// is 0), loglik the matching value and flag the result of the last factorisation of the
// information, with 1000 added when the iteration ended without clean convergence.
void survreg4_fit(bool user, s_int *maxiter, s_int *n, s_int *nvar0, double *y, s_int *ny,
                  double *covar, double *wt, double *offset, double *beta, s_int *nstrat,
                  s_int *strat, double *u, double *imat, double *jmat, double *loglik,
                  s_int *flag, double *eps, double *tol_chol, s_int *dist, s_int *ptype,
                  s_int *pdiag, s_int *nfrail, s_int *frail, double *fdiag, s_int *debug) {
  const survival::ArgCheck check(user ? "S_survreg5" : "S_survreg4");
  // Sizes are kept as doubles so that products such as nv * nv2 cannot overflow an integer before
  // they are compared with the argument lengths.
  const double n_ = check.size(n, "n"), p0 = check.size(nvar0, "nvar0");
  const double ns = check.size(nstrat, "nstrat"), nf = check.size(nfrail, "nfrail");
  const double nv = p0 + ns, nv2 = nf + nv;
  check(maxiter, 1, "maxiter");
  check(ny, 1, "ny");
  check(y, (*ny == 2 ? 2 : 3) * n_, "y");
  check(covar, n_ * p0, "covar");
  check(wt, n_, "wt");
  check(offset, n_, "offset");
  // Without estimated scales beta carries one extra last element, the fixed log scale.
  check(beta, ns == 0 ? nv2 + 1 : nv2, "beta");
  if (ns > 1) check(strat, n_, "strat");
  // u packs four pieces: the score or step, the trial coefficients, jdiag, and the rows of JJ.
  // With nf = 10, p0 = 2 and one scale, nv is 3 and nv2 is 13, so they start at 0, 13, 26 and 39
  // and the length is 78.
  check(u, 3 * nv2 + nv * nv2, "u");
  check(imat, nv * nv2, "imat");
  check(jmat, nv * nv2, "jmat");
  check(loglik, 1, "loglik");
  check(flag, 1, "flag");
  check(eps, 1, "eps");
  check(tol_chol, 1, "tol_chol");
  if (!user) check(dist, 1, "dist");
  check(debug, 1, "debug");
  check(ptype, 1, "ptype");
  check(pdiag, 1, "pdiag");
  if (nf > 0) check(frail, n_, "frail");
  check(fdiag, nv2, "fdiag");
  Fit4 S;
  S.user = user;
  S.debug = static_cast<int>(*debug);
  S.n = static_cast<int>(*n);
  S.p0 = static_cast<int>(*nvar0);
  S.nstrat = static_cast<int>(*nstrat);
  S.nf = static_cast<int>(*nfrail);
  if (S.n < 0 || S.p0 < 0 || S.nstrat < 0 || S.nf < 0) S_error("survreg: negative size");
  S.nvar = S.p0 + S.nstrat;
  S.nvar2 = S.nf + S.nvar;
  S.ptype = static_cast<int>(*ptype);
  S.pdiag = static_cast<int>(*pdiag);
  S.time1 = y;
  // y is stored by columns: time and status, or time, upper time and status. Status is the last
  // column in either form.
  S.time2 = *ny == 2 ? nullptr : y + S.n;
  S.status = *ny == 2 ? y + S.n : y + 2L * S.n;
  // A user law has no code, so a constant stands in and dist is not read.
  vorel_survreg_check(S.n, S.status, user ? 1 : *dist);
  S.dist = user ? 0 : static_cast<int>(*dist);
  if (S.nstrat > 1)
    for (long i = 0; i < S.n; i++)
      if (strat[i] < 1 || strat[i] > S.nstrat)
        S_error("Invalid stratum %ld for observation %ld: it must be 1 to %d", (long)strat[i],
                i + 1, S.nstrat);
  // Group codes index the coefficients and fdiag directly later on, so a bad code has to stop the
  // fit here.
  if (S.nf > 0)
    for (long i = 0; i < S.n; i++)
      if (frail[i] < 1 || frail[i] > S.nf)
        S_error("Invalid frailty group %ld for observation %ld: it must be 1 to %d",
                (long)frail[i], i + 1, S.nf);
  S.covar = covar;
  S.offset = offset;
  S.wt = wt;
  S.strat = strat;
  S.frail = frail;
  int n2 = S.nvar2;
  S.u = u;
  double *newbeta = u + n2;
  S.jdiag = u + 2L * n2;
  S.fdiag = fdiag;
  S.jmat.assign(S.nvar > 0 ? S.nvar : 1, nullptr);
  S.JJ.assign(S.nvar > 0 ? S.nvar : 1, nullptr);
  for (int r = 0; r < S.nvar; r++) {
    S.jmat[r] = jmat + static_cast<size_t>(r) * n2;
    S.JJ[r] = u + 3L * n2 + static_cast<size_t>(r) * n2;
  }
  size_t big = std::max<size_t>(S.nf, S.nvar);
  S.upen.assign(std::max<size_t>(big, 1), 0);
  // The buffers serve both penalty sets, so they take the larger need. With nf = 10, nvar = 3 and
  // a full matrix, that is max(10, 9) = 10.
  S.ipen.assign(std::max<size_t>(S.pdiag == 0 ? big
                                              : std::max<size_t>(S.nf, static_cast<size_t>(S.nvar) * S.nvar),
                                 1),
                0);
  S.zflag.assign(std::max<size_t>(big, 2), 0);
  S.scale = S.nstrat == 0 ? std::exp(beta[S.nf + S.p0]) : 1;
  if (user) {
    // Interval observations need the law at a second point. With 100 observations, 8 of them
    // intervals, m is 108 and funs holds five blocks of 108 values.
    long nint = 0;
    for (long i = 0; i < S.n; i++)
      if (static_cast<int>(S.status[i]) == 3) nint++;
    long m = S.n + nint;
    if (vorel_survcall_length() < 0) S_error("No distribution expression was registered");
    if (vorel_survcall_length() != m)
      S_error("The distribution callback was registered for %ld values, the fit needs %ld",
              vorel_survcall_length(), m);
    S.z.assign(m, 0.0);
    S.funs.assign(5 * m, 0.0);
  }
  double tol = *tol_chol;
  if (S.debug > 0) {
    S_newio_fprintf(S_newio_stderr, "\n----------Enter survreg4-----------\n");
    S_newio_fprintf(S_newio_stderr, "nvar=%d, nvar2=%d, nstrat=%d\n", S.nvar, n2, S.nstrat);
    if (S.nstrat == 0) S_newio_fprintf(S_newio_stderr, "  log(scale)=%f\n", std::log(S.scale));
  }
  double lk = likelihood4(S, beta, 0);
  if (S.debug > 0) S_newio_fprintf(S_newio_stderr, "iter=0, loglik=%f\n", lk);
  *flag = S_cholesky3(S.jmat.data(), n2, S.nf, S.fdiag, tol);
  trace_factor(S);
  if (*flag < 0) {
    // The failed factorisation has spoilt jmat but not JJ or the score in u, so the fallback can
    // start at once. flag keeps its negative value.
    int jflag = jj_step(S, tol);
    if (S.debug > 0) S_newio_fprintf(S_newio_stderr, " Alternate step, flag=%d\n", jflag);
  } else {
    S_chsolve3(S.jmat.data(), n2, S.nf, S.fdiag, u);
  }
  if (S.debug > 0) trace_step(*flag, u, n2);
  for (int i = 0; i < n2; i++) newbeta[i] = beta[i] + u[i];
  // No iterations requested: the likelihood and matrices describe the starting beta, and u is left
  // holding the step that would have been taken.
  if (*maxiter == 0) {
    *loglik = lk;
    finish4(S, imat);
    return;
  }
  // halving counts across iterations until a step is accepted or the fallback is taken; alternate
  // records that the current trial came from the outer product.
  int halving = 0, alternate = 0;
  double newlk = likelihood4(S, newbeta, 0);
  int cap0 = S.nf + S.p0;
  for (long iter = 1; iter <= *maxiter; iter++) {
    if (S.debug > 0) S_newio_fprintf(S_newio_stderr, "iter=%ld, loglik=%f\n\n", iter, newlk);
    // Relative change test: lk = -200 and newlk = -199.9 give about 0.0005. A NaN fails the
    // comparison and goes on to step halving. jmat is still unfactored here because the latest
    // call used whichpart 0.
    if (std::fabs(1 - lk / newlk) <= *eps) {
      *loglik = newlk;
      *flag = S_cholesky3(S.jmat.data(), n2, S.nf, S.fdiag, tol);
      trace_factor(S);
      finish4(S, imat);
      for (int i = 0; i < n2; i++) beta[i] = newbeta[i];
      // Converging straight after halvings, with no accepted step in between, is reported through
      // the added 1000.
      if (halving > 0) *flag += 1000;
      *maxiter = iter;
      return;
    }
    // A comparison with NaN is false, so NaN needs its own test to count as a failed step.
    if (lk > newlk || std::isnan(newlk)) {
      for (int h = 0; h < 5 && (lk > newlk || std::isnan(newlk)); h++) {
        halving++;
        // Moves the trial halfway back to the last accepted beta; five rounds leave 1/32 of the
        // step.
        for (int i = 0; i < n2; i++) newbeta[i] = (newbeta[i] + beta[i]) / 2;
        if (halving == 1)
          for (int j = 0; j < S.nstrat; j++) {
            int c = cap0 + j;
            // On the first halving a log scale may fall by at most 1.1, about a factor of 3 in
            // sigma. From 0 with a trial of -6, halving gives -3 and the limit raises it to -1.1.
            // This keeps a collapsing sigma from using up the halvings.
            if (beta[c] - newbeta[c] > 1.1) newbeta[c] = beta[c] - 1.1;
          }
        newlk = likelihood4(S, newbeta, 1);
      }
      if (S.debug > 0) {
        S_newio_fprintf(S_newio_stderr, "   Step half -- %d steps, newlik=%f\n", halving, newlk);
        S_newio_fflush(S_newio_stderr);
      }
    } else {
      halving = alternate = 0;
      lk = newlk;
      *flag = S_cholesky3(S.jmat.data(), n2, S.nf, S.fdiag, tol);
      trace_factor(S);
      if (*flag < 0) {
        int jflag = jj_step(S, tol);
        if (S.debug > 0) S_newio_fprintf(S_newio_stderr, " Alternate step, flag=%d\n", jflag);
        alternate = 1;
      } else {
        S_chsolve3(S.jmat.data(), n2, S.nf, S.fdiag, u);
      }
      if (S.debug > 1) trace_step(*flag, u, n2);
      // u is now the step from the accepted point, so beta takes the old trial before the step is
      // added.
      for (int i = 0; i < n2; i++) {
        beta[i] = newbeta[i];
        newbeta[i] += u[i];
      }
    }
    // Reached after a second failed round of five, as halving carries over from the previous
    // iteration.
    if (halving > 9 && (lk > newlk || std::isnan(newlk))) {
      for (int i = 0; i < n2; i++) newbeta[i] = beta[i];
      // Going back to beta needs a full evaluation: it restores the score and JJ for the fallback,
      // and if the loop breaks it leaves newlk and an unfactored jmat that match newbeta.
      newlk = likelihood4(S, newbeta, 0);
      if (alternate) break;  // the outer-product step stalled as well
      int jflag = jj_step(S, tol);
      if (S.debug > 0)
        S_newio_fprintf(S_newio_stderr, " Alternate step b, flag=%d loglik=%f\n", jflag, newlk);
      for (int i = 0; i < n2; i++) newbeta[i] = beta[i] + u[i];
      halving = 0;
      alternate = 1;
    }
    // Needed after halving too, since those calls gathered no derivatives; the next pass may
    // factor jmat at this point.
    newlk = likelihood4(S, newbeta, 0);
  }
  *loglik = newlk;
  *flag = S_cholesky3(S.jmat.data(), n2, S.nf, S.fdiag, tol);
  // This exit serves both an exhausted iteration count and a stalled fallback. maxiter keeps its
  // input value here, whereas convergence stores the iterations used.
  trace_factor(S);
  finish4(S, imat);
  for (int i = 0; i < n2; i++) beta[i] = newbeta[i];
  *flag += 1000;
}

}  // namespace

void S_survreg4(s_int *maxiter, s_int *n, s_int *nvar0, double *y, s_int *ny, double *covar,
                double *wt, double *offset, double *beta, s_int *nstrat, s_int *strat, double *u,
                double *imat, double *jmat, double *loglik, s_int *flag, double *eps,
                double *tol_chol, s_int *dist, s_int *debug, s_int *ptype, s_int *pdiag,
                s_int *nfrail, s_int *frail, double *fdiag) {
  survreg4_fit(false, maxiter, n, nvar0, y, ny, covar, wt, offset, beta, nstrat, strat, u, imat,
               jmat, loglik, flag, eps, tol_chol, dist, ptype, pdiag, nfrail, frail, fdiag, debug);
}

// dist is accepted to keep the argument list the same as S_survreg4, but its value is not read.
void S_survreg5(s_int *maxiter, s_int *n, s_int *nvar0, double *y, s_int *ny, double *covar,
                double *wt, double *offset, double *beta, s_int *nstrat, s_int *strat, double *u,
                double *imat, double *jmat, double *loglik, s_int *flag, double *eps,
                double *tol_chol, s_int *dist, s_int *debug, s_int *ptype, s_int *pdiag,
                s_int *nfrail, s_int *frail, double *fdiag) {
  survreg4_fit(true, maxiter, n, nvar0, y, ny, covar, wt, offset, beta, nstrat, strat, u, imat,
               jmat, loglik, flag, eps, tol_chol, dist, ptype, pdiag, nfrail, frail, fdiag, debug);
}
