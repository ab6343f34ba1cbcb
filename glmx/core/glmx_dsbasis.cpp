/*
 * glmx_dsbasis.cpp — the categorical basis of the adaptive model and the
 * subset enumeration its search shares with hazard regression.
 *
 * Observations match a level within 1e-6 (design columns and candidates);
 * the level bookkeeping compares levels exactly.
 */
#include <cmath>

#include "glmx/core/glmx.h"
#include "core/interface/arg_check.h"

namespace {
// Starting minimum in worstBasis and also its result when no group may be removed, so a statistic
// must lie below it to be chosen.
constexpr double kProtected = 2e11;
constexpr double kLevelTolerance = 1e-6;
}  // namespace

// The second argument is one more than the subset size: nCombination(5, 3) goes 1, 5, 10 and
// returns 10, the number of pairs out of 5. Each division is exact because the product so far is a
// multiple of i + 1.
long nCombination(long a, long c) {
  // Builds the product a (a-1) ... (a-c+2) / (c-1)! one exact factor at a
  // time, so the intermediate values stay binomial coefficients.
  long r = 1;
  for (long i = 0; i < c - 1; i++) r = r * (a - i) / (i + 1);
  return r;
}

void nComb(long *a, long *c, long *out) {
  const s_arg_check check("nComb");
  check(a, 1, "a");
  check(c, 1, "c");
  check(out, 1, "out");
  *out = nCombination(*a, *c);
}

// Steps comb to the next k-subset of 0 to n-1, held in descending order. For n = 4 and k = 2 the
// sequence is 1 0, 2 0, 3 0, 2 1, 3 1, 3 2. An ascending neighbour pair returns false and leaves
// comb unchanged.
bool nextCombination(long n, long k, long *comb) {
  for (long i = 0; i + 1 < k; i++)
    if (comb[i] < comb[i + 1]) return false;
  for (long i = 0; i < k; i++) {
    if (comb[i] < n - 1 - i) {
      comb[i] += 1;
      // Once a position advances, the larger entries before it restart at their lowest values:
      // from 3 0, position 1 becomes 1 and position 0 becomes 2.
      for (long j = i - 1; j >= 0; j--) comb[j] = comb[i] + (i - j);
      return true;
    }
  }
  // After the last subset it wraps to the first and still returns true, so callers must count
  // their steps with nCombination.
  for (long i = 0; i < k; i++) comb[i] = k - 1 - i;
  return true;
}

void hPerm(long *n, long *k, long *comb) {
  const s_arg_check check("hPerm");
  check(n, 1, "n");
  check(comb, static_cast<double>(check.size(k, "k")), "comb");
  if (!nextCombination(*n, *k, comb)) glmxRaise("Invalid current combination input.");
}

glmxDsBasis::glmxDsBasis(long maxDim, long depCapacity, long n, double *x, long nb,
                         const long *sizes, const double *levels, long slots, long room)
    : glmxBasis(maxDim, depCapacity, n, x, nb), nGroupSlots(slots), nVec(room) {
  changeGroup = 0;
  nKnotsAdd = 0;
  nLevels = 0;
  // There are nb + 1 sizes: nb groups with a design column, then the baseline group at index nb,
  // which has none.
  for (long g = 0; g <= nb; g++) nLevels += sizes[g];
  if (nVec < nLevels) throw glmxError("nVec is too short");
  if (nVec <= 0) throw glmxError("there must be knots in a categorical basis");
  if (nb < 0 || nb >= nGroupSlots) throw glmxError("the number of basis variables has been misspecified");
  save = new double[nVec]();
  comboLevels = new double[nVec]();
  comboIndex = new long[nVec]();
  groups = new glmxRealVector *[nGroupSlots]();
  for (long g = 0; g < nGroupSlots; g++) {
    // Every slot gets room for all levels, so moving levels between groups later needs only
    // reshape, even if one group ends up with them all.
    groups[g] = new glmxRealVector(nVec);
    groups[g]->reshape(0);
  }
  if (levels != nullptr) {
    long p = 0;
    for (long g = 0; g <= nb; g++) {
      groups[g]->reshape(sizes[g]);
      // The levels arrive packed, group after group, in the order of sizes.
      for (long k = 0; k < sizes[g]; k++) (*groups[g])(k) = levels[p++];
    }
  }
}

glmxDsBasis::~glmxDsBasis() {
  delete[] save;
  delete[] comboLevels;
  delete[] comboIndex;
  if (groups != nullptr)
    for (long g = 0; g < nGroupSlots; g++) delete groups[g];
  delete[] groups;
}

long glmxDsBasis::getNknots(long g, long) {
  if (g < 0 || g > nBasis) throw glmxError("knot index out of bounds");
  return groups[g]->length;
}

double glmxDsBasis::getKnot(long g, long k) {
  if (g < 0 || g > nBasis) throw glmxError("knot index out of bounds");
  return (*groups[g])(k);
}

// Returns 0 when the value is a level of a group that has a column, and 1 otherwise. Baseline
// levels are not searched and so give 1.
int glmxDsBasis::testKnot(double value, double *) {
  for (long g = 0; g < nBasis; g++)
    for (long k = 0; k < groups[g]->length; k++)
      if ((*groups[g])(k) == value) return 0;
  return 1;
}

void glmxDsBasis::getBasis(glmxRealMatrix &X) {
  if (nBasis <= 0) return;
  const long a = X.ncol, n = X.nrow;
  // Appends one indicator column per group after the a existing ones; X must have the capacity, or
  // reshape throws. An observation in the baseline gets zeros in all of them.
  X.reshape(n, a + nBasis);
  for (long g = 0; g < nBasis; g++) {
    const glmxRealVector &lv = *groups[g];
    for (long i = 0; i < n; i++) {
      double v = covariate(i), hit = 0;
      for (long k = 0; k < lv.length && hit == 0; k++)
        if (std::fabs(v - lv(k)) < kLevelTolerance) hit = 1;
      X(i, a + g) = hit;
    }
  }
}

double glmxDsBasis::newBasis(glmxRealMatrix &, glmxRealMatrix &X, glmxRealVector &w,
                             glmxRealVector &, glmxModel &model) {
  double best = 0;
  // Borrows existing matrix storage as workspace, so whatever newBasisMatrix1 held may be
  // overwritten.
  glmxRealVector scratch(newBasisMatrix1->data, w.length);
  glmxRealVector &col = *newBasisVector;
  for (long g = 0; g <= nBasis; g++) {
    const glmxRealVector &lv = *groups[g];
    long L = lv.length;
    if (L < 2) continue;
    // A subset and its complement split the group the same way, so larger sizes add nothing. Four
    // levels give 4 single and 6 paired candidates.
    for (long s = 1; s <= L / 2; s++) {
      // Begins with the descending order nextCombination expects, for example 2 1 0 for s = 3.
      for (long k = 0; k < s; k++) comboIndex[k] = s - 1 - k;
      long count = nCombination(L, s + 1);
      for (long c = 0; c < count; c++) {
        for (long k = 0; k < s; k++) comboLevels[k] = lv(comboIndex[k]);
        for (long i = 0; i < covariate.length; i++) {
          double v = covariate(i), hit = 0;
          for (long k = 0; k < s && hit == 0; k++)
            if (std::fabs(v - comboLevels[k]) < kLevelTolerance) hit = 1;
          col(i) = hit;
        }
        double stat = model.computeRaoStat(X, col, scratch);
        // Ties keep the earlier candidate. If no statistic is positive the method returns 0 and
        // the recorded choice stays as it was, so addBasis should follow only a positive result.
        if (stat > best) {
          changeGroup = g;
          best = stat;
          for (long k = 0; k < s; k++) save[k] = comboLevels[k];
          nKnotsAdd = s;
        }
        nextCombination(L, s, comboIndex);
      }
    }
  }
  return best;
}

void glmxDsBasis::addBasis(glmxModel &model) {
  if (changeGroup < 0 || changeGroup > nBasis)
    throw glmxError("the chosen group of a categorical basis does not exist");
  if (nBasis + 1 >= nGroupSlots) throw glmxError("no free group slot in the categorical basis");
  glmxRealVector &from = *groups[changeGroup];
  long keep = 0;
  for (long k = 0; k < from.length; k++) {
    double v = from(k);
    bool moved = false;
    // Exact comparison works here because save holds copies of these same level values.
    for (long s = 0; s < nKnotsAdd && !moved; s++) moved = v == save[s];
    // Compacts in place; keep never passes k, so no unread level is overwritten.
    if (!moved) from(keep++) = v;
  }
  from.reshape(keep);
  // The baseline moves up one slot and the spare vector takes its place as the new group. With
  // nBasis = 2, the new group lands at index 2 and the baseline at 3, keeping the baseline last
  // once nBasis grows.
  glmxRealVector *spare = groups[nBasis + 1];
  groups[nBasis + 1] = groups[nBasis];
  groups[nBasis] = spare;
  spare->reshape(nKnotsAdd);
  for (long s = 0; s < nKnotsAdd; s++) (*spare)(s) = save[s];
  nBasis += 1;
  model.dim += 1;
}

double glmxDsBasis::worstBasis(glmxRealMatrix &y, glmxRealMatrix &X, glmxRealVector &w,
                               glmxRealVector &, glmxModel &model) {
  double best = kProtected;
  for (long g = 0; g < nBasis; g++) {
    const glmxRealVector &lv = *groups[g];
    bool used = false;
    // A group is skipped when a dependent basis reports one of its levels as used, since removing
    // it would leave that basis without its parent.
    for (long k = 0; k < lv.length && !used; k++)
      for (long d = 0; d < nDependent && !used; d++)
        used = dependent[d]->testKnot(lv(k), covariate.data) == 0;
    if (used) continue;
    double a = singleColumnStat(firstCoef + g, y, X, w, model, false);
    if (a < best) {
      best = a;
      changeGroup = g;
      nKnotsAdd = lv.length;
      for (long k = 0; k < lv.length; k++) save[k] = lv(k);
    }
  }
  return best;
}

// Merges the group chosen by worstBasis into the baseline, and is thus the counterpart of
// addBasis.
void glmxDsBasis::deleteBasis(glmxModel &model) {
  if (changeGroup < 0 || changeGroup > nBasis)
    throw glmxError("The current deletion value for a categorical basis is not possible.");
  if (nBasis == 0) throw glmxError("Basis is already removed from the model.");
  // The baseline itself has no column to remove.
  if (changeGroup == nBasis)
    throw glmxError("The current deletion value for a categorical basis is not possible.");
  glmxRealVector &base = *groups[nBasis];
  glmxRealVector *gone = groups[changeGroup];
  for (long k = 0; k < gone->length; k++) {
    double v = (*gone)(k);
    bool held = false;
    for (long j = 0; j < base.length && !held; j++) held = base(j) == v;
    if (!held) {
      base.reshape(base.length + 1);
      base(base.length - 1) = v;
    }
  }
  gone->reshape(0);
  // Closes the gap by moving pointers. With nBasis = 3 and group 1 removed, old group 2 moves to
  // index 1 and the baseline to 2; the emptied vector goes to index 3, where a later addBasis
  // finds it as its spare.
  for (long g = changeGroup; g < nBasis; g++) groups[g] = groups[g + 1];
  groups[nBasis] = gone;
  nBasis -= 1;
  model.dim -= 1;
}
