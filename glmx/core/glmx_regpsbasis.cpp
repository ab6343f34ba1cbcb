/*
 * glmx_regpsbasis.cpp — the regression-spline basis: a linear spline of one
 * covariate, one design column left of the first knot and one per knot,
 * with its knot search over the distinct covariate values.
 */
#include <algorithm>
#include <numeric>
#include <vector>

#include "glmx/core/glmx.h"

// Grows and shrinks a linear spline in one covariate, one design column at a time. The basis is
// either absent (nBasis 0), the plain covariate (nBasis 1), or K knots with K + 1 columns.
// newBasis rates additions and worstBasis rates removals; both leave their chosen knot in save,
// which addBasis and deleteBasis then act on, so nothing may change save between rating and
// update. The knot search runs over positions in distinct, the row indices of the distinct
// covariate values in ascending order, which the constructor builds.
glmxRegPsBasis::glmxRegPsBasis(long maxDim, long depCapacity, long n, double *x, long nb, long,
                               long nKnots, double *initialKnots, long nCandidates,
                               double *candidateValues)
    : glmxBasis(maxDim, depCapacity, n, x, nb),
      candidates(candidateValues, candidateValues != nullptr ? nCandidates : 0),
      distinct(n),
      knots(maxDim - 1 > 0 ? maxDim - 1 : 1) {
  knots.reshape(nKnots);
  if (initialKnots != nullptr)
    for (long i = 0; i < nKnots; i++) knots(i) = initialKnots[i];
  // With no knots the count is not checked, because nBasis may then be 0 (absent) or 1 (plain
  // covariate).
  if (nKnots > 0 && nb != nKnots + 1)
    throw glmxError("the number of basis variables has been misspecified");
  std::vector<long> idx(n);
  std::iota(idx.begin(), idx.end(), 0L);
  std::stable_sort(idx.begin(), idx.end(), [&](long a, long b) { return x[a] < x[b]; });
  if (n < 1) {
    distinct.reshape(0);
    return;
  }
  // Values this close to the last one kept count as equal: over a range of 100 the tolerance is
  // 1e-8. The smallest value of each group stands for it.
  const double eps = (x[idx[n - 1]] - x[idx[0]]) * 1e-10;
  long D = 1;
  distinct(0) = idx[0];
  for (long j = 1; j < n; j++)
    if (x[idx[j]] > x[distinct(D - 1)] + eps) distinct(D++) = idx[j];
  distinct.reshape(D);
}

int glmxRegPsBasis::testKnot(double value, double *) {
  for (long i = 0; i < knots.length; i++)
    if (knots(i) == value) return 0;
  return 1;
}

void glmxRegPsBasis::getBasis(glmxRealMatrix &X) {
  if (nBasis <= 0) return;
  const long a = X.ncol, n = X.nrow;
  X.reshape(n, a + nBasis);
  for (long i = 0; i < n; i++) {
    const double v = covariate(i);
    if (nBasis == 1) {
      X(i, a) = v;
      continue;
    }
    // With knots 2 and 5, a covariate of 6 gives the columns 0, 4, 1 and a covariate of 1 gives 1,
    // 0, 0.
    X(i, a) = knots(0) > v ? knots(0) - v : 0;
    for (long j = 1; j < nBasis; j++) X(i, a + j) = v > knots(j - 1) ? v - knots(j - 1) : 0;
  }
}

// An absent basis enters as the plain covariate and save is ignored. Otherwise save is inserted so
// that the knots stay ascending, which getBasis and the gap search rely on.
void glmxRegPsBasis::addBasis(glmxModel &model) {
  long K = knots.length;
  if (nBasis <= 0) {
    knots.reshape(0);
    K = 0;
  } else {
    long pos = 0;
    while (pos < K && knots(pos) < save) pos++;
    knots.reshape(K + 1);
    // Runs from the top down, or each move would overwrite the next knot to be shifted.
    for (long i = K; i > pos; i--) knots(i) = knots(i - 1);
    knots(pos) = save;
    K++;
  }
  nBasis = K + 1;
  model.dim += 1;
}

void glmxRegPsBasis::deleteBasis(glmxModel &model) {
  if (nBasis == 1) {
    if (knots.length > 0) throw glmxError("should never have knots when nBasis == 1");
    nBasis = 0;
  } else {
    const long K = knots.length;
    if (K < 1) throw glmxError("should never have knots when nBasis == 1");
    long w = 0;
    bool dropped = false;
    for (long i = 0; i < K; i++) {
      double v = knots(i);
      if (!dropped && v == save) {
        dropped = true;
        continue;
      }
      // The bound keeps at most K - 1 knots even when none equals save; the last knot is then the
      // one lost.
      if (w < K - 1) knots(w++) = v;
    }
    knots.reshape(K - 1);
    nBasis = K;
  }
  model.dim -= 1;
}

// Rates a column by its squared coefficient over its diagonal entry in info; the smallest value
// marks the column that matters least. The huge returns 2e11 and 1e40 mean that nothing can be
// removed, and save is then left unchanged.
double glmxRegPsBasis::worstBasis(glmxRealMatrix &, glmxRealMatrix &, glmxRealVector &,
                                  glmxRealVector &, glmxModel &model) {
  const long c = firstCoef;
  if (nBasis <= 0) return 2e11;
  if (nBasis == 1) {
    for (long d = 0; d < nDependent; d++)
      if (dependent[d]->nBasis > 0) return 2e11;
    return model.coef(c) * model.coef(c) / model.info(c, c);
  }
  double best = 1e40;
  for (long j = 0; j < knots.length; j++) {
    bool used = false;
    // A knot that a dependent basis also uses has to stay.
    for (long d = 0; d < nDependent; d++)
      used = used || dependent[d]->testKnot(knots(j), covariate.data) == 0;
    if (used) continue;
    // firstCoef itself belongs to the column left of the first knot, hence the extra 1.
    long k = c + 1 + j;
    double a = model.coef(k) * model.coef(k) / model.info(k, k);
    if (a < best) {
      save = knots(j);
      best = a;
    }
  }
  return best;
}

long glmxRegPsBasis::findLoc(double v, long start, long end) const {
  for (long p = start; p < end; p++)
    if (covariate(distinct(p)) == v) return p;
  return -1;
}

// Position of a knot among the distinct values; a knot that is not a
// covariate value starts at the nearest position beyond it (D when none).
long glmxRegPsBasis::startAt(double knot) const {
  const long D = distinct.length;
  long p = findLoc(knot, 0, D);
  if (p >= 0) return p;
  for (p = 0; p < D; p++)
    if (covariate(distinct(p)) > knot) return p;
  return D;
}

// Rates a knot at t through its column max(v - t, 0). Each call overwrites newBasisVector and uses
// the storage of newBasisMatrix1 as scratch.
double glmxRegPsBasis::stat(glmxModel &model, glmxRealMatrix &X, double t) {
  glmxRealVector &col = *newBasisVector;
  for (long i = 0; i < covariate.length; i++) {
    double v = covariate(i);
    col(i) = v > t ? v - t : 0;
  }
  glmxRealVector scratch(newBasisMatrix1->data, X.nrow);
  return model.computeRaoStat(X, col, scratch);
}

double glmxRegPsBasis::newBasis(glmxRealMatrix &, glmxRealMatrix &X, glmxRealVector &,
                                glmxRealVector &, glmxModel &model) {
  double best = 0;
  if (nBasis <= 0) {
    glmxRealVector scratch(newBasisMatrix1->data, X.nrow);
    double s = model.computeRaoStat(X, covariate, scratch);
    return s > 0 ? s : 0;
  }
  const long K = knots.length, D = distinct.length;
  if (candidates.length > 0) {
    if (candidates.length == K) return 0;
    double chosen = candidates(0);
    for (long c = 0; c < candidates.length; c++) {
      double v = candidates(c);
      if (testKnot(v, nullptr) == 0) continue;
      double s = stat(model, X, v);
      if (s > best) {
        best = s;
        chosen = v;
      }
    }
    save = chosen;
    return best;
  }
  const bool trace = model.control[6] == 1;
  if (trace) glmxPrintf("\n\n========== Knot Selection: Optimizing ==========\n\n");
  auto value = [&](long p) { return covariate(distinct(p)); };
  auto consider = [&](long p, double &s) {
    s = stat(model, X, value(p));
    if (s > best) {
      best = s;
      save = value(p);
      if (trace) glmxPrintf("The new best knot is: %f with rao = %f\n", save, s);
      return true;
    }
    return false;
  };
  const long stretches = K == 0 ? 1 : K - 1;
  for (long h = 0; h < stretches; h++) {
    long lo, hi;
    if (K == 0) {
      // Position 0 is left out: a knot at the smallest value only shifts the covariate by a
      // constant.
      lo = 1;
      hi = D - 1;
    } else {
      long t = startAt(knots(h)), u = startAt(knots(h + 1));
      lo = t + 1;
      hi = u < D ? u : D - 1;
    }
    if (hi < lo) continue;
    // Midpoints round down, so the initial hi is a bound that is never rated itself. From lo 1 and
    // hi 9 the first probes are 5, then 3 and 7.
    long mid = (lo + hi) / 2;
    double s0 = 0, sL = 0, sR = 0;
    if (lo != hi) consider(mid, s0);
    for (;;) {
      bool raised = false;
      long midL = (lo + mid) / 2, midR = (mid + hi) / 2;
      if (lo != mid) raised = consider(midL, sL) || raised;
      // The call stands before the || so that sR is computed even when the left probe already
      // raised best.
      if (mid != hi) raised = consider(midR, sR) || raised;
      if (sR > sL && sR > s0) {
        lo = mid + 1;
        mid = midR;
        s0 = sR;
      } else if (sR > sL) {
        lo = midL;
        hi = midR;
      } else if (sL > s0) {
        hi = mid;
        mid = midL;
        s0 = sL;
      } else {
        lo = midL;
        hi = midR;
      }
      // best carries over between stretches, so a later stretch ends after one round unless a side
      // probe beats everything found so far.
      if (!raised) break;
    }
  }
  return best;
}
