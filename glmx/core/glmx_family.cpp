/*
 * glmx_family.cpp — the family base class: log-likelihood, gradient and
 * information with respect to the coefficients, the weighted regression
 * used for starting values, the maximum-likelihood fit by the engine's
 * bounded PORT optimisers (reverse communication) and the case statistics.
 *
 * Coefficients are the p design columns followed by nPar - 1 extra
 * parameters; per-observation derivatives are with respect to (eta, extra).
 */
#include <cmath>
#include <cstring>
#include <vector>

#include "glmx/core/glmx.h"
#include "stats/port/port.h"

// Finds coefficients that maximise a weighted log-likelihood, sharing per-observation state
// between its steps. setPar turns coefficients into eta and mu, logLikelihood has logDensity
// refresh logDens, gradient has deriv refresh score and negHess, and hessian sums negHess without
// recomputing it, so the calls must run in that order at the same coefficients. fitGlmModel
// repeats this cycle whenever the optimiser asks for values, then once more at the final
// estimates. setXnew and caseStat read what the last cycle left behind.
glmxFamily::glmxFamily() {}

// Buffers are sized for mc coefficients, the most a fit may use; fitGlmModel passes the optimiser
// lengths from the same formulas. With mc = 4, iv has 71 cells, v 140 and packedHess 10. grad and
// info are built on the caller's storage.
glmxFamily::glmxFamily(glmxLink &l, long n, long np, long mc, double *gradStorage,
                       double *infoStorage)
    : nPar(np), nObs(n), nCoef(mc), nObsAlloc(n), maxCoef(mc), link(&l), eta(n), mu(n),
      negHess(np, np, n), score(n, np), logDens(n), mu0(n), grad(gradStorage, mc),
      info(infoStorage, mc, mc), pivotWork(mc), realWork(mc), iv(3 * mc + 59),
      v(mc * (mc + 27) / 2 + 78), bounds(2, mc), scale(mc), optGrad(mc),
      packedHess(mc * (mc + 1) / 2) {}

// Copies settings and dimensions but not contents: the work arrays are newly sized, and grad and
// info no longer use the source's storage. The link pointer is shared by both objects.
glmxFamily::glmxFamily(const glmxFamily &o)
    : nPar(o.nPar), nObs(o.nObs), nCoef(o.nCoef), nObsAlloc(o.nObsAlloc), maxCoef(o.maxCoef),
      gradientOnly(o.gradientOnly), logResponse(o.logResponse), link(o.link),
      eta(o.nObsAlloc), mu(o.nObsAlloc), negHess(o.nPar, o.nPar, o.nObsAlloc),
      score(o.nObsAlloc, o.nPar), logDens(o.nObsAlloc), mu0(o.nObsAlloc), grad(o.maxCoef),
      info(o.maxCoef, o.maxCoef), pivotWork(o.maxCoef), realWork(o.maxCoef),
      iv(3 * o.maxCoef + 59), v(o.maxCoef * (o.maxCoef + 27) / 2 + 78), bounds(2, o.maxCoef),
      scale(o.maxCoef), optGrad(o.maxCoef), packedHess(o.maxCoef * (o.maxCoef + 1) / 2) {
  // The source's name is not carried over, and caseStat selects its branch by name, so a copy
  // needs setName first.
  setName("NULL");
}

glmxFamily::~glmxFamily() { delete[] name; }

// The new text is copied before the old buffer is released, so passing the current name works.
void glmxFamily::setName(const char *text) {
  size_t n = std::strlen(text) + 1;
  char *p = new char[n];
  std::memcpy(p, text, n);
  delete[] name;
  name = p;
}

glmxCase glmxRowCase(const glmxRealMatrix &Y, long i, double &lo, double &hi) {
  lo = Y(i, 0);
  hi = lo;
  if (Y.ncol < 2) return glmxExact;
  hi = Y(i, 1);
  // NaN marks a missing bound and must be tested before the comparison, which is false for NaN and
  // would report an interval. (NaN, 4) is left, (3, NaN) right, (3, 3) exact and (2, 5) interval;
  // with both missing, left wins.
  if (std::isnan(lo)) return glmxLeft;
  if (std::isnan(hi)) return glmxRight;
  if (hi <= lo) return glmxExact;
  return glmxInterval;
}

// Only the first X.ncol entries of beta enter eta; extra parameters may follow them. Offset 0.5,
// row (1, 2) and coefficients (0.1, 0.3) give eta = 1.2.
void glmxFamily::setPar(const glmxRealVector &offset, const glmxRealMatrix &X,
                        const glmxRealVector &beta) {
  // Touching the last elements checks the extents once, because the loop below indexes raw
  // column-major storage.
  if (nObs > 0) {
    offset(nObs - 1);
    eta(nObs - 1);
    if (X.ncol > 0) {
      X(nObs - 1, X.ncol - 1);
      beta(X.ncol - 1);
    }
  }
  for (long i = 0; i < nObs; i++) {
    double s = offset.data[i];
    for (long k = 0; k < X.ncol; k++) s += X.data[i + k * X.nrow] * beta.data[k];
    eta.data[i] = s;
  }
  link->inverse(eta, mu);
}

// Solves the weighted normal equations, with X'Wz built in grad and X'WX in info. Both are
// overwritten and left at size p, so a later fit has to reshape them to nCoef.
void glmxFamily::regress(const glmxRealVector &z, const glmxRealMatrix &X,
                         const glmxRealVector &w, glmxRealVector &beta) {
  long p = X.ncol;
  grad.reshape(p);
  info.reshape(p, p);
  for (long i = 0; i < p; i++) {
    double s = 0;
    for (long j = 0; j < nObs; j++) s += w(j) * z(j) * X(j, i);
    grad(i) = s;
  }
  for (long j = 0; j < p; j++)
    for (long k = 0; k < p; k++) {
      double s = 0;
      for (long l = 0; l < nObs; l++) s += w(l) * X(l, j) * X(l, k);
      info(j, k) = s;
    }
  info.genInv(&grad, beta, pivotWork, realWork, glmxTrue);
  info.singular = 0;
}

double glmxFamily::logLikelihood(const glmxRealMatrix &Y, const glmxRealVector &w,
                                 const glmxRealVector &beta) {
  logDensity(Y, beta, w);
  double s = 0;
  for (long i = 0; i < nObs; i++) s += w(i) * logDens(i);
  return s;
}

// Chain rule: each design column weights the eta scores, while extra parameter k goes straight to
// position p + k - 1. Weights 1 and 2, scores 0.5 and -0.25 and column values 1 and 4 give 0.5 - 2
// = -1.5.
void glmxFamily::gradient(const glmxRealMatrix &Y, const glmxRealMatrix &X,
                          const glmxRealVector &w, const glmxRealVector &beta) {
  for (long i = 0; i < nCoef; i++) grad(i) = 0;
  deriv(Y, beta);
  long p = X.ncol;
  if (nObs > 0 && p > 0) {
    X(nObs - 1, p - 1);
    w(nObs - 1);
    score(nObs - 1, 0);
  }
  for (long i = 0; i < p; i++) {
    const double *xi = X.data + i * X.nrow;
    double s = 0;
    for (long j = 0; j < nObs; j++) s += w.data[j] * score.data[j] * xi[j];
    grad(i) = s;
  }
  for (long k = 1; k < nPar; k++) {
    double s = 0;
    for (long j = 0; j < nObs; j++) s += w(j) * score(j, k);
    grad(p + k - 1) = s;
  }
}

// Builds the information, the negated second derivatives, in three blocks: design by design,
// design by extra, extra by extra. Y and beta are unused, since negHess already reflects them.
void glmxFamily::hessian(const glmxRealMatrix &, const glmxRealMatrix &X,
                         const glmxRealVector &w, const glmxRealVector &) {
  info.reshape(nCoef, nCoef);
  for (long k = 0; k < nCoef * nCoef; k++) info(k) = 0;
  long p = X.ncol;
  // The observation loops run over raw storage, checked once up front.
  if (nObs > 0 && p > 0) {
    X(nObs - 1, p - 1);
    w(nObs - 1);
    negHess(0, 0, nObs - 1);
  }
  // The weight times the eta-eta element of each nPar by nPar slab is common to every column pair,
  // so it is formed once.
  std::vector<double> wh(static_cast<size_t>(nObs));
  for (long k = 0; k < nObs; k++) wh[k] = w.data[k] * negHess.data[nPar * nPar * k];
  for (long i = 0; i < p; i++) {
    const double *xi = X.data + i * X.nrow;
    for (long j = 0; j <= i; j++) {
      const double *xj = X.data + j * X.nrow;
      double s = 0;
      for (long k = 0; k < nObs; k++) s += wh[k] * xi[k] * xj[k];
      info(i, j) = s;
      info(j, i) = s;
    }
  }
  for (long i = 0; i < p; i++)
    for (long k = 1; k < nPar; k++) {
      double s = 0;
      for (long j = 0; j < nObs; j++) s += w(j) * negHess(0, k, j) * X(j, i);
      info(i, p + k - 1) = s;
      info(p + k - 1, i) = s;
    }
  for (long i = 1; i < nPar; i++)
    for (long j = 1; j < nPar; j++) {
      double s = 0;
      for (long k = 0; k < nObs; k++) s += w(k) * negHess(i, j, k);
      info(p + i - 1, p + j - 1) = s;
    }
}

// Minimises the negative log-likelihood starting from the incoming beta. The first attempt
// supplies exact second derivatives; if it fails, one restart uses gradients only. On return grad,
// info and the per-observation arrays belong to the final beta.
void glmxFamily::fitGlmModel(const glmxRealMatrix &Y, glmxRealMatrix &X, const glmxRealVector &w,
                             const glmxRealVector &offset, glmxRealVector &beta, double &logLik,
                             const long *control, glmxBoolean) {
  long p = X.ncol;
  gradientOnly = 0;
  nCoef = nPar + p - 1;
  grad.reshape(nCoef);
  info.reshape(nCoef, nCoef);
  beta.reshape(nCoef);
  f_int N = nCoef, liv = 3 * N + 59, lv = N * (N + 27) / 2 + 78, lh = N * (N + 1) / 2;
  bool restarted = false;
  for (;;) {
    f_int alg = 2;
    // Cleared first so that no cell the optimiser reads is left undefined.
    for (long j = 0; j < iv.capacity; j++) iv(j) = 0;
    for (long j = 0; j < v.capacity; j++) v(j) = 0;
    divset_(&alg, iv.data, &liv, &lv, v.data);
    if (iv(0) != 12) throw glmxError("abnormal return from divset.");
    // These overrides must follow divset, which fills iv and v with defaults. Indices here start
    // at zero, so v(30) to v(32) are PORT's V(31) to V(33): the absolute, relative and step
    // convergence tolerances.
    iv(15) = 1;
    v(30) = 1e-5;
    v(31) = 1e-5;
    v(32) = 1e-4;
    // Limits this wide leave the bounded optimiser effectively unconstrained.
    for (long j = 0; j < N; j++) {
      scale(j) = 1;
      bounds(0, j) = -1e20;
      bounds(1, j) = 1e20;
    }
    double f = 1e20;
    long nEval = 0, nIter = 0;
    // Reverse communication: the optimiser returns to ask for work, with iv(0) = 1 for the
    // function value at beta, 2 for derivatives and 3 or more when it has stopped.
    do {
      if (gradientOnly == 0)
        drmnhb_(bounds.data, scale.data, &f, optGrad.data, packedHess.data, iv.data, &lh, &liv,
                &lv, &N, v.data, beta.data);
      else
        drmngb_(bounds.data, scale.data, &f, optGrad.data, iv.data, &liv, &lv, &N, v.data,
                beta.data);
      double fPrev = f;
      if (iv(0) <= 1) {
        nEval++;
        setPar(offset, X, beta);
        double L = logLikelihood(Y, w, beta);
        if (!std::isfinite(L))
          iv(1) = 1;
        else
          f = -L;
      } else if (iv(0) == 2) {
        // Everything is recomputed because eta, mu and logDens may still belong to a different
        // trial point.
        setPar(offset, X, beta);
        double L = logLikelihood(Y, w, beta);
        gradient(Y, X, w, beta);
        if (gradientOnly == 0) hessian(Y, X, w, beta);
        bool bad = false;
        if (!std::isfinite(L)) {
          f = fPrev;
          bad = true;
        } else {
          f = -L;
          for (long j = 0; j < N && !bad; j++) bad = !std::isfinite(grad(j));
          if (gradientOnly == 0)
            for (long j = 0; j < N * N && !bad; j++) bad = !std::isfinite(info(j));
        }
        if (bad) {
          iv(1) = 1;
        } else {
          nIter++;
          // The objective is -L, so the gradient changes sign. info needs no such change, being
          // already the second derivative of -L.
          for (long j = 0; j < N; j++) optGrad(j) = -grad(j);
          if (control != nullptr && control[2] == 1) {
            glmxPrintf("%3ld %3ld  %9.6g ", nIter, nEval, f);
            for (long j = 0; j < N; j++) glmxPrintf("%8.4g ", optGrad(j));
            glmxPrintf("\n                   ");
            for (long j = 0; j < N; j++) glmxPrintf("%8.4g ", beta(j));
            glmxPrintf("\n");
          }
          nEval = 0;
          // The lower triangle is packed row by row: (0,0), (1,0), (1,1), (2,0) and so on, so
          // info(2,1) lands in cell 4.
          if (gradientOnly == 0) {
            long k = 0;
            for (long i = 0; i < N; i++)
              for (long j = 0; j <= i; j++) packedHess(k++) = info(i, j);
          }
        }
      }
    } while (iv(0) < 3);
    // PORT codes 3 to 7 are accepted as convergence, including 7, singular convergence.
    if (iv(0) < 8) break;
    // A second failure only warns; the estimates reached are still evaluated and returned.
    if (restarted) {
      glmxWarning("convergence problems in fitting algorithm: Status is: %ld.  Model likelihood "
                  "and estimates for this model with %ld coefficients may not be accurtate.",
                  iv(0), beta.length);
      break;
    }
    // The restart drops the failed design coefficients and puts the mean initial eta in the first
    // one: etas 1, 2 and 6 give 3. That suits a design whose first column is the intercept.
    for (long j = 0; j < p; j++) beta(j) = 0;
    getInitialEta(offset, Y, beta);
    double s = 0;
    for (long i = 0; i < nObs; i++) s += eta(i);
    beta(0) = s / nObs;
    restarted = true;
    gradientOnly = 1;
  }
  if (control != nullptr && control[2] != 0) printMessage(iv(0) - 2);
  // The last trial point need not be the accepted one, so all state is rebuilt at the final beta.
  setPar(offset, X, beta);
  logLik = logLikelihood(Y, w, beta);
  gradient(Y, X, w, beta);
  info.singular = 0;
  hessian(Y, X, w, beta);
}

// Empty defaults: a family that is fitted must override getInitialEta, logDensity and deriv,
// because the callers read the arrays these should fill directly afterwards.
void glmxFamily::getInitialEta(const glmxRealVector &, const glmxRealMatrix &, glmxRealVector &) {}
void glmxFamily::logDensity(const glmxRealMatrix &, const glmxRealVector &,
                            const glmxRealVector &) {}
void glmxFamily::deriv(const glmxRealMatrix &, const glmxRealVector &) {}
void glmxFamily::hessian(const glmxRealMatrix &, const glmxRealVector &) {}
// With this default, caseStat's -log of the survival value is infinite.
double glmxFamily::survProb(double, double, double, double *) { return 0; }
double glmxFamily::density(double, double, double, double *) { return 0; }
double glmxFamily::hazard(double, double, double, double *) { return 0; }
double glmxFamily::quantile(double, double, double, double *) { return 0; }
void glmxFamily::computeNPrimeDrop(const glmxRealVector &, const glmxRealVector &,
                                   const glmxRealMatrix &) {}

// Moves one-sided censored rows out of the fit when their log density is above -0.005 (probability
// about 0.995) at positive weight, or when their status is 0. Needs logDens from an earlier
// evaluation; exact and interval rows stay.
void glmxFamily::setXnew(const glmxRealMatrix &X, glmxRealMatrix &Xnew, const glmxRealMatrix &Y,
                         glmxIntVector &index, glmxRealVector &w, const glmxIntVector &status) {
  long p = X.ncol, added = 0;
  if (Y.ncol == 2) {
    for (long j = 0; j < X.nrow; j++) {
      if (!((logDens(j) > -0.005 && w(j) > 0) || status(j) == 0)) continue;
      double sign;
      if (std::isnan(Y(j, 0)))
        sign = 1;
      else if (std::isnan(Y(j, 1)))
        sign = -1;
      else
        continue;
      // Each chosen row becomes a column of p cells, so with p = 3 the third fills cells 6 to 8.
      // Left-censored rows keep their sign and right-censored ones are negated.
      for (long k = 0; k < p; k++) Xnew(k + added * p) = sign * X(j, k);
      index(added) = j;
      w(j) = 0;
      added++;
    }
  }
  Xnew.reshape(p, added);
  index.reshape(added);
}

void glmxFamily::initial(const glmxRealMatrix &Y, const glmxRealMatrix &X,
                         const glmxRealVector &w, const glmxRealVector &offset,
                         glmxRealVector &beta) {
  getInitialEta(offset, Y, beta);
  regress(eta, X, w, beta);
}

void glmxFamily::caseStat(glmxRealMatrix &out, const glmxRealMatrix &X, const glmxRealMatrix &Y,
                          const glmxRealVector &beta) {
  long p = X.ncol;
  if (std::strcmp(name, "regression") == 0) {
    auto *rf = dynamic_cast<regressFamily *>(this);
    double sigma = std::sqrt(rf->variance);
    for (long i = 0; i < Y.nrow; i++) {
      // The scratch vector lies over the start of out, so columns 0 and 1 are filled only in the
      // second loop.
      glmxRealVector v(out.data, p);
      for (long k = 0; k < p; k++) v(k) = X(i, k);
      regressFamily::backSolve(info, v);
      double s = 0;
      for (long k = 0; k < p; k++) s += v(k) * v(k);
      out(i, 2) = s;
    }
    for (long i = 0; i < Y.nrow; i++) {
      double c = 0;
      out(i, 0) = out(i, 1) = mu(i);
      // Score scaled by the root of the curvature: 3 with curvature 4 gives 1.5. The absolute
      // value keeps negative curvature from yielding NaN.
      out(i, 3) = score(i, 0) / std::sqrt(std::fabs(negHess(0, 0, i)));
      out(i, 4) = -std::log(survProb(Y(i, 0), mu(i), sigma, &c));
      out(i, 5) = std::exp(logDens(i));
    }
    return;
  }
  double b = nPar > 1 ? beta(p) : 0;
  double c = nPar > 2 ? beta(p + 1) : 0;
  if (std::strcmp(name, "binomial") == 0) b = 1;
  glmxRealMatrix M(info.data, nCoef, nCoef);
  M.capacity = info.capacity;
  glmxRealVector g(nCoef);
  for (long i = 0; i < Y.nrow; i++) {
    for (long k = 0; k < p; k++) g(k) = X(i, k) * score(i, 0);
    for (long k = 1; k < nPar; k++) g(p + k - 1) = score(i, k);
    // Quadratic form of this case's unweighted gradient in whatever matrix info holds at the call.
    double q = 0;
    for (long a = 0; a < nCoef; a++)
      for (long e = 0; e < nCoef; e++) q += g(a) * M(a, e) * g(e);
    out(i, 0) = eta(i);
    out(i, 1) = mu(i);
    out(i, 2) = q;
    out(i, 3) = score(i, 0) / std::sqrt(std::fabs(negHess(0, 0, i)));
    // The upper bound is used when present, otherwise the lower: (2, 5) gives 5 and (3, NaN) gives
    // 3.
    double y = Y.ncol == 1 ? Y(i, 0) : (std::isnan(Y(i, 1)) ? Y(i, 0) : Y(i, 1));
    if (logResponse) y = std::exp(y);
    // survProb takes a pointer to non-const, so each row gets a fresh copy of c.
    double cc = c;
    out(i, 4) = -std::log(survProb(y, mu(i), b, &cc));
    out(i, 5) = std::exp(logDens(i));
  }
}
