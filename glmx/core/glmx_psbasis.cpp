/*
 * glmx_psbasis.cpp — the truncated-power spline basis of the adaptive model:
 * its distinct covariate values, design columns, the application of knot
 * changes, the removal statistic and the knot search.
 *
 * The basis functions are those of the shared spline helpers: piece 4
 * (linear left tail) first, then pieces 0, a piece 1 and a piece 2, so that
 * the fitted function is linear beyond the outer knots.  Candidate knots are
 * searched over the distinct covariate values by repeated halving of each
 * stretch between neighbouring knots, keeping a minimum weight of
 * observations between a new knot and its neighbours.
 */
#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "glmx/hare/hare_records.h"
#include "stats/linalg/lapack.h"

namespace {

// Must equal the starting value in glmxModel::doStepDown, whose strict comparison then passes over
// protected terms.
constexpr double kProtected = 2e11;

// A one-covariate term record over the basis's own arrays, so the shared
// helpers compute its coefficients and region polynomials.
struct Record {
  HareDataVector cov{};
  HareDataVector *vec[1];
  HareBasisFun fun{};
  // Only pointers are handed over, so the helpers write directly into the basis's arrays and
  // nothing here is freed. vec points at this record's own cov, so a Record must be used where it
  // was built and not copied. The sizes are taken at construction, so each helper call makes a
  // fresh one.
  Record(glmxPsBasis &b) {
    cov.order = b.order;
    cov.tail = 0;
    cov.nKnots = b.knots.length;
    cov.knots = b.knots.data;
    vec[0] = &cov;
    fun.nVector = 1;
    fun.vectors = vec;
    fun.nBasis = b.nBasis;
    fun.knotAt = b.knotAt;
    fun.tailKind = b.tailKind;
    fun.tpCoef = b.tpCoef.data;
    fun.regionMap = b.regionMap;
    fun.polyCoef = b.polyCoef;
  }
};

}  // namespace

glmxPsBasis::glmxPsBasis(long maxDim, long depCapacity, long n, double *x, long nb, long ord,
                         long f, long nKnots, double *initialKnots, long nCandidates,
                         double *candidateValues, glmxBoolean knottedMode,
                         glmxRealVector &weights, glmxRealMatrix &Y)
    : glmxBasis(maxDim, depCapacity, n, x, nb),
      order(ord),
      nKnotsAdd(0),
      candidates(candidateValues, candidateValues != nullptr ? nCandidates : 0),
      distinct(n),
      distinctWeight(n),
      powerCoef(f + 2),
      powerMap(f + 2, maxDim),
      tpCoef(maxDim * (ord > 0 ? ord : 1)),
      knots(maxDim + ord + knottedMode - 3 > 0 ? maxDim + ord + knottedMode - 3 : 1),
      knotted(knottedMode) {
  // The candidate and saved knot areas hold one function of order 4 at most,
  // and the search builds candidates only for orders 2 and 4.
  if (ord != 2 && ord != 4) throw glmxError("spline bases are available for orders 2 and 4 only");
  knotRoom = f;
  regionMap = new long[(f + 1) * ord]();
  polyCoef = new double[(f + 1) * ord * ord]();
  knotAt = new double *[f > 0 ? f : 1]();
  tailKind = new int[f > 0 ? f : 1]();
  knots.reshape(nKnots);
  if (initialKnots != nullptr)
    for (long i = 0; i < nKnots; i++) knots(i) = initialKnots[i];
  // Apart from the knotted mode, nBasis equals knots - order + 3: three knots give 2 functions at
  // order 4, and one knot gives 2 at order 2. addBasis and deleteBasis keep the same relation.
  if (nKnots > 0 && nb != nKnots - ord - knottedMode + 3)
    throw glmxError("the number of basis variables has been misspecified");
  // The distinct values serve only the knot search, so a knotted basis does not build them.
  if (knotted) return;
  // Distinct values in increasing order, each with the index of its first
  // observation; censored observations count half.
  std::vector<long> idx(n);
  std::iota(idx.begin(), idx.end(), 0L);
  std::stable_sort(idx.begin(), idx.end(), [&](long a, long b) { return x[a] < x[b]; });
  if (n < 1) {
    distinct.reshape(0);
    return;
  }
  // Values closer than this share of the range are merged. With data from 0 to 100 the limit is
  // 1e-8, measured from the last accepted value, so a long run of tiny gaps cannot merge without
  // end.
  const double eps = (x[idx[n - 1]] - x[idx[0]]) * 1e-10;
  long D = 0;
  distinct(0) = idx[0];
  distinctWeight(0) = weights(idx[0]);
  D = 1;
  for (long j = 1; j < n; j++) {
    long i = idx[j];
    if (x[i] > x[distinct(D - 1)] + eps) {
      // distinct holds observation numbers, not values; distinctValue does the lookup in the
      // covariate.
      distinct(D) = i;
      distinctWeight(D) = 0;
      D++;
    }
    bool half = std::isnan(Y(i, 0)) ||
                (Y.ncol == 2 && (std::isnan(Y(i, 1)) || Y(i, 1) > Y(i, 0)));
    distinctWeight(D - 1) += half ? 0.5 * weights(i) : weights(i);
  }
  distinct.reshape(D);
}

glmxPsBasis::~glmxPsBasis() {
  delete[] regionMap;
  delete[] polyCoef;
  delete[] knotAt;
  delete[] tailKind;
}

// ------------------------------------------------------ coefficient work
void glmxPsBasis::getCoef() {
  Record r(*this);
  ::getCoef(&r.fun);
}

void glmxPsBasis::getPolyCoefSpline() {
  Record r(*this);
  ::getPolyCoefSpline(&r.fun);
}

// Rewrites the fitted spline in truncated powers. Two entries come before the knots, so knot j is
// found at j + 2 in powerCoef and in the rows of powerMap.
void glmxPsBasis::getPowerBasis(const double *beta) {
  const long P = knots.length + 2;
  powerCoef.reshape(P);
  powerMap.reshape(P, nBasis);
  Record r(*this);
  ::getPowerBasis(&r.fun, beta, powerCoef.data, powerMap.data);
}

// Finds the weights of the later knots so that the higher powers cancel beyond the last one. At
// order 4 with knots 0, 1 and 3 they are -1.5 and 0.5. Two equal later knots make the matrix
// singular and throw, so callers skip trial values that fall on an outer knot.
void glmxPsBasis::getPSCoefs(const double *t, double *c) {
  if (order <= 2) {
    c[0] = -1;
    return;
  }
  long m = order - 2;
  double A[64] = {}, b[8];
  for (long i = 0; i < m; i++) {
    double p = 1, p0 = 1;
    for (long r = 0; r < m; r++) {
      A[i * m + r] = p;
      b[r] = -p0;
      p *= t[i + 1];
      p0 *= t[0];
    }
  }
  long ipiv[8], info = 0, one = 1, trans = 1;
  dgetrf_(&m, &m, A, &m, ipiv, &info);
  if (info != 0) throw glmxError("could not factor spline coefficient matrix.");
  dgetrs2_(&trans, &m, &one, A, &m, ipiv, b, &m, &info);
  if (info != 0) throw glmxError("could not use linear solver for spline coefficient matrix.");
  for (long i = 0; i < m; i++) c[i] = b[i];
}

// Evaluates one function at every observation into the shared newBasisVector, which the next call
// overwrites. At order 2 it is the plain hinge, so c is not read.
void glmxPsBasis::getPSVector(const double *c, const double *t) {
  glmxRealVector &out = *newBasisVector;
  const double e = static_cast<double>(order - 1);
  for (long i = 0; i < covariate.length; i++) {
    const double v = covariate(i);
    double s = 0;
    if (order == 2) {
      s = v > t[0] ? v - t[0] : 0;
    } else {
      if (v > t[0]) s = std::pow(v - t[0], e);
      for (long k = 1; k <= order - 2; k++)
        if (v > t[k]) s += c[k - 1] * std::pow(v - t[k], e);
    }
    out(i) = s;
  }
}

long glmxPsBasis::findRegion(double v) const {
  return ::findRegion(knots.length, knots.data, v);
}

// Returns 0 when the value is already a knot and 1 when it is free. The comparison is exact, which
// works because knots are copied from stored values and not recomputed.
int glmxPsBasis::testKnot(double value, double *) {
  for (long i = 0; i < knots.length; i++)
    if (knots(i) == value) return 0;
  return 1;
}

// ------------------------------------------------------------ the design
void glmxPsBasis::getBasis(glmxRealMatrix &X) {
  if (nBasis <= 0) return;
  const long a = X.ncol, n = X.nrow;
  X.reshape(n, a + nBasis);
  if (nBasis == 1 && (!knotted || knots.length == 0)) {
    for (long i = 0; i < n; i++) X(i, a) = covariate(i);
    return;
  }
  if (nBasis == 1) {
    for (long k = 0; k < order - 1; k++) tmpKnots[k] = knots(k);
    getPSCoefs(tmpKnots, tmpCoef);
    getPSVector(tmpCoef, tmpKnots);
    for (long i = 0; i < n; i++) X(i, a) = (*newBasisVector)(i);
    return;
  }
  getPolyCoefSpline();
  for (long j = 0; j < nBasis; j++)
    for (long i = 0; i < n; i++) X(i, a + j) = 0;
  for (long i = 0; i < n; i++) {
    const double v = covariate(i);
    const long g = findRegion(v) + 1;
    for (long s = 0; s < order; s++) {
      // The map holds column numbers starting at 1, with 0 for an unused slot. At order 4, region
      // 2 and slot 1 use map entry 9 and the four coefficients from position 36, highest power
      // first.
      long m = regionMap[g * order + s];
      if (m == 0) continue;
      const double *p = polyCoef + (g * order + s) * order;
      double h = p[0];
      for (long j = 1; j < order; j++) h = h * v + p[j];
      X(i, a + m - 1) = h;
    }
  }
}

// ------------------------------------------------------ applying changes
void glmxPsBasis::addBasis(glmxModel &model) {
  long K = knots.length;
  // The first knots arrive as a set of order - 1, enough for exactly one function beside the
  // linear one: three at order 4, one at order 2.
  if (nBasis == 1 && nKnotsAdd > 0) {
    if (order - 1 > knots.capacity) throw glmxError("Indexing realVector");
    for (long k = 0; k < order - 1; k++) knots(k) = save[k];
    K = order - 1;
  } else {
    for (long s = 0; s < nKnotsAdd; s++) {
      double v = save[s];
      // Knots must stay in increasing order for the region lookup, so each new one is inserted by
      // moving the larger ones up.
      long pos = 0;
      while (pos < K && knots(pos) < v) pos++;
      knots.reshape(K + 1);
      for (long i = K; i > pos; i--) knots(i) = knots(i - 1);
      knots(pos) = v;
      K++;
    }
  }
  if (nKnotsAdd == -1) {
    knots.reshape(0);
    nBasis = 1;
  } else {
    knots.reshape(K);
    nBasis = K - order + 3;
  }
  model.dim += 1;
}

// Removes the knots in save, whether worstBasis chose them or doStepUp is undoing an addition.
// When no knot remains the term falls back to its linear column, and a further call removes that
// too.
void glmxPsBasis::deleteBasis(glmxModel &model) {
  if (nBasis == 1) {
    if (knots.length > 0) throw glmxError("should never have knots when nBasis == 1");
    nBasis = 0;
  } else {
    if (nKnotsAdd < 1 || nKnotsAdd > knots.length)
      throw glmxError("no knot of the spline basis was chosen for removal");
    const long K = knots.length, left = K - nKnotsAdd;
    if (left > 0) {
      long w = 0;
      for (long i = 0; i < K; i++) {
        double v = knots(i);
        bool drop = false;
        // Exact equality is enough, since save was copied from these knots.
        for (long s = 0; s < nKnotsAdd; s++) drop = drop || v == save[s];
        if (!drop && w < left) knots(w++) = v;
      }
    }
    knots.reshape(left);
    // At order 4, taking one of five knots leaves 4 knots and 3 functions.
    nBasis = left > 0 ? left - order + 3 : 1;
  }
  model.dim -= 1;
}

// --------------------------------------------------- removal statistics
double glmxPsBasis::worstBasis(glmxRealMatrix &y, glmxRealMatrix &X, glmxRealVector &w,
                               glmxRealVector &, glmxModel &model) {
  nKnotsAdd = -1;
  if (nBasis <= 0) return kProtected;
  if (nBasis == 1) {
    // A linear term cannot go while a product built on it still has functions.
    for (long d = 0; d < nDependent; d++)
      if (dependent[d]->nBasis > 0) return kProtected;
    return singleColumnStat(firstCoef, y, X, w, model, true);
  }
  // Removing a knot is a test on one truncated-power coefficient, so the fit is first rewritten in
  // that form.
  getPowerBasis(model.coef.data + firstCoef);
  double best = kProtected;
  const long K = knots.length;
  auto *rf = model.family->leastSquares == 1 ? dynamic_cast<regressFamily *>(model.family)
                                             : nullptr;
  for (long j = 0; j < K; j++) {
    bool used = false;
    // testKnot returns 0 for a knot that a product uses, which keeps that knot out of the removal.
    for (long d = 0; d < nDependent; d++)
      used = used || dependent[d]->testKnot(knots(j), covariate.data) == 0;
    if (used) continue;
    double a;
    if (rf != nullptr) {
      // regTestDown overwrites this vector, so it is built anew for each knot.
      glmxRealVector v(model.coef.length);
      for (long l = 0; l < v.length; l++) v(l) = 0;
      for (long l = 0; l < nBasis; l++) v(firstCoef + l) = powerMap(j + 2, l);
      a = model.regTestDown(firstCoef, powerCoef(j + 2), v, rf->variance);
    } else {
      double q = 0;
      // q is the variance of the power coefficient, a quadratic form in the inverse information
      // that fitGlmModel leaves in info.
      for (long l = 0; l < nBasis; l++)
        for (long m = 0; m < nBasis; m++)
          q += model.info(firstCoef + m, firstCoef + l) * powerMap(j + 2, m) *
               powerMap(j + 2, l);
      a = powerCoef(j + 2) * powerCoef(j + 2) / q;
    }
    if (a < best) {
      // With two functions the knots form a single set, and no smaller set supports a spline
      // function, so they are all marked to leave together.
      if (nBasis == 2) {
        for (long k = 0; k < K && k < 3; k++) save[k] = knots(k);
        nKnotsAdd = K;
      } else {
        nKnotsAdd = 1;
        save[0] = knots(j);
      }
      best = a;
    }
  }
  return best;
}

// ----------------------------------------------------------- knot search
double glmxPsBasis::raoStat(glmxModel &model, glmxRealMatrix &X, glmxRealVector &column) {
  glmxRealVector scratch(newBasisMatrix1->data, X.nrow);
  return model.computeRaoStat(X, column, scratch);
}

// Searches the half-open range from start to end by exact comparison and gives -1 when the value
// is absent.
long glmxPsBasis::findLoc(double v, long start, long end) const {
  for (long p = start; p < end; p++)
    if (distinctValue(p) == v) return p;
  return -1;
}

// Position of a knot among the distinct values; a knot that is not a
// covariate value starts at the nearest position beyond it (D when none).
long glmxPsBasis::startAt(double knot) const {
  const long D = distinct.length;
  long p = findLoc(knot, 0, D);
  if (p >= 0) return p;
  for (p = 0; p < D; p++)
    if (distinctValue(p) > knot) return p;
  return D;
}

// Tries the middle of the range as a knot and returns its Rao statistic; positions 3 and 8 give 5.
// A range of one position returns 0 and leaves value unset, though mid is still valid. The trial
// stays in tmpKnots, where the search can copy it.
double glmxPsBasis::getNewKnot(long lo, long hi, double &value, long &mid, glmxModel &model,
                               glmxRealMatrix &X) {
  mid = (lo + hi) / 2;
  if (lo == hi) return 0;
  value = distinctValue(mid);
  if (order == 4) {
    // Order 4 varies only the middle knot; the caller must have put the outer two in tmpKnots
    // first.
    tmpKnots[1] = value;
    if (value == tmpKnots[0] || value == tmpKnots[2]) return 0;
  } else {
    tmpKnots[0] = value;
  }
  getPSCoefs(tmpKnots, tmpCoef);
  getPSVector(tmpCoef, tmpKnots);
  return raoStat(model, X, *newBasisVector);
}

// Finds the best single addition: the linear column if the term is empty, otherwise a knot from
// the given candidates or from a search over the distinct values. The choice is left in nKnotsAdd
// and save; a result of 0 means no improvement was found.
double glmxPsBasis::newBasis(glmxRealMatrix &, glmxRealMatrix &X, glmxRealVector &,
                             glmxRealVector &, glmxModel &model) {
  nKnotsAdd = -1;
  double best = 0;
  if (nBasis <= 0) {
    double s = raoStat(model, X, covariate);
    return s > 0 ? s : 0;
  }
  const long K = knots.length, D = distinct.length;
  if (D < 1) return 0;
  const double smallest = distinctValue(0), largest = distinctValue(D - 1);
  if (candidates.length > 0) {
    if (order == 4) {
      if (nBasis == 1) {
        // The first cubic function spans the whole data range, so its outer knots are fixed at the
        // extremes and only the middle one is chosen.
        save[0] = tmpKnots[0] = smallest;
        save[2] = tmpKnots[2] = largest;
      } else {
        tmpKnots[0] = knots(0);
        tmpKnots[2] = knots(K - 1);
      }
    }
    if (candidates.length == K) return 0;
    // The preset choice matters only if no candidate scores above zero; best is then 0 and
    // doStepUp does not apply it.
    double chosen = candidates(0);
    for (long c = 0; c < candidates.length; c++) {
      const double v = candidates(c);
      if (testKnot(v, nullptr) == 0) continue;
      if (order == 4) {
        // A candidate on an outer knot of its function has no function.
        if (v == tmpKnots[0] || v == tmpKnots[2]) continue;
        tmpKnots[1] = v;
      } else {
        tmpKnots[0] = v;
      }
      getPSCoefs(tmpKnots, tmpCoef);
      getPSVector(tmpCoef, tmpKnots);
      double s = raoStat(model, X, *newBasisVector);
      if (s > best) {
        best = s;
        chosen = v;
      }
    }
    if (order == 4 && nBasis == 1) {
      save[1] = chosen;
      nKnotsAdd = 3;
    } else {
      save[0] = chosen;
      nKnotsAdd = 1;
    }
    return best;
  }

  const bool trace = model.control[6] == 1;
  if (trace) glmxPrintf("\n\n========== Knot Selection: Optimizing ==========\n\n");
  const double span = model.minSpan;
  auto W = [&](long p) { return distinctWeight(p); };
  // Must run right after the getNewKnot call that produced the value, because the next trial
  // overwrites tmpKnots. The first cubic function needs all three knots saved; later additions
  // save one.
  auto record = [&](double value, double stat) {
    if (order == 4 && K == 0) {
      for (int k = 0; k < 3; k++) save[k] = tmpKnots[k];
      nKnotsAdd = 3;
    } else {
      nKnotsAdd = 1;
      save[0] = value;
    }
    if (trace) glmxPrintf("The new best knot is: %f with rao = %f\n", value, stat);
  };
  // Walks from position t one step at a time until the weight passed
  // reaches the span; -1 when it leaves [bound, D - 1] first.
  auto walkRight = [&](long t) -> long {
    double sum = 0;
    for (long p = t + 1; p < D; p++) {
      if (p >= 1) sum += (W(p) + W(p - 1)) / 2;
      if (sum >= span) return p;
    }
    return -1;
  };
  auto walkLeft = [&](long u, long bound) -> long {
    double sum = 0;
    for (long p = u - 1; p >= bound; p--) {
      if (p + 1 < D) sum += (W(p) + W(p + 1)) / 2;
      if (sum >= span) return p;
    }
    return -1;
  };
  // Cubic knots go only between existing ones, so K knots leave K - 1 stretches.
  const long stretches = K == 0 ? 1 : order == 4 ? K - 1 : K;
  for (long h = 0; h < stretches; h++) {
    long lo, hi;
    if (K == 0) {
      lo = 0;
      hi = D - 1;
      if (order == 4) {
        lo = 1;
        tmpKnots[0] = smallest;
        tmpKnots[2] = largest;
      }
    } else if (order == 4) {
      long t = startAt(knots(h));
      if (t >= D) continue;
      // Both ends are pulled in by the minimum weight, and the stretch is skipped if nothing
      // remains. The trial functions take these narrowed ends as their outer knots.
      lo = walkRight(t);
      if (lo < 0) continue;
      long u = startAt(knots(h + 1));
      if (u > D - 1) u = D - 1;
      hi = walkLeft(u, lo);
      if (hi < 0) continue;
      tmpKnots[0] = distinctValue(lo);
      tmpKnots[2] = distinctValue(hi);
    } else {
      long t = startAt(knots(h));
      if (h == 0 && t > 0) {
        double sum = 0;
        bool reached = false;
        // To the left of the first knot there must be at least one span of weight; otherwise no
        // new knot fits and the stretch is skipped.
        for (long p = 0; p < t && !reached; p++) {
          sum += (W(p) + W(p + 1)) / 2;
          reached = sum >= span;
        }
        if (!reached) continue;
        lo = 0;
        hi = walkLeft(t, 0);
        if (hi < 0) continue;
      } else {
        if (t >= D) continue;
        lo = walkRight(t);
        if (lo < 0) continue;
        if (h == K - 1) {
          // Nothing lies beyond the last knot, so the stretch runs to the largest value.
          hi = D - 1;
        } else {
          long u = startAt(knots(h + 1));
          if (u > D - 1) u = D - 1;
          hi = walkLeft(u, 0);
          if (hi < 0) continue;
        }
      }
    }
    if (hi < lo) continue;
    double v0 = 0, vL = 0, vR = 0;
    long mid, midL, midR;
    double s0 = getNewKnot(lo, hi, v0, mid, model, X);
    if (s0 > best) {
      record(v0, s0);
      best = s0;
    }
    // Tests the middle of each half against the current middle and moves towards the better side.
    // From 0 to 16 the trials are 8, 4 and 12; if 12 wins, the next pass covers 9 to 16 around 12
    // and tries 10 and 14.
    for (;;) {
      bool raised = false;
      double sL = getNewKnot(lo, mid, vL, midL, model, X);
      if (sL > best) {
        record(vL, sL);
        best = sL;
        raised = true;
      }
      double sR = getNewKnot(mid, hi, vR, midR, model, X);
      if (sR > best) {
        record(vR, sR);
        best = sR;
        raised = true;
      }
      if (sR > sL && sR > s0) {
        lo = mid + 1;
        mid = midR;
        s0 = sR;
      } else if (sR > sL) {
        // The current middle is still the best of the three, so it stays and the range shrinks to
        // the two trial positions, 4 to 12 in the same example.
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
      // best is shared by all stretches, so a stretch ends as soon as a pass fails to beat the
      // best knot found anywhere. Every further pass needs a strict gain over a finite set of
      // positions, so the loop ends.
      if (!raised) break;
    }
  }
  return best;
}
