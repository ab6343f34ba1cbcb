/*
 * glmx_tpbasis.cpp — the tensor-product basis of the adaptive model: terms
 * that multiply one function of each of two parent bases.
 *
 * A component is a private basis of one column: the covariate (linear
 * parent, or a spline parent's linear choice), one tail function on
 * order - 1 of a spline parent's knots, or the indicator of one level group
 * of a categorical parent.  The saved change is sized from the parents'
 * level and knot counts.
 */
#include <vector>

#include "glmx/core/glmx.h"

namespace {

// Start value of worstBasis, which it also returns when the basis holds no term or when no term's
// statistic falls below it.
constexpr double kProtected = 2e11;

// The number of values that identify a component: the levels of its single group, or its knots. A
// linear component has none and gives 0.
long componentCount(glmxBasis *c) {
  char t = c->getType();
  if (t == 'D') return c->getNknots(0, 0);
  if (t == 'P') return c->getNknots(0, 0);
  return 0;
}

// The two kinds index getKnot the other way round: a level is (group, k), a knot is (k, 0).
// Callers keep k below componentCount, so a linear component does not get here.
double componentValue(glmxBasis *c, long k) {
  return c->getType() == 'D' ? c->getKnot(0, k) : c->getKnot(k, 0);
}

// Room a component of this parent needs for its knots or levels.
long componentRoom(glmxBasis *parent) {
  if (auto *d = dynamic_cast<glmxDsBasis *>(parent)) return d->nLevels;
  if (auto *p = dynamic_cast<glmxPsBasis *>(parent)) return p->order;
  return 0;
}

// Values are compared exactly and in order, which works because a component's values come
// unchanged from its parent's knots or levels. Two linear choices have count 0 and so are equal,
// while groups {1,2} and {1,3} differ at k = 1.
bool sameComponent(glmxBasis *a, glmxBasis *b) {
  long na = componentCount(a), nb = componentCount(b);
  if (na != nb) return false;
  for (long k = 0; k < na; k++)
    if (componentValue(a, k) != componentValue(b, k)) return false;
  return true;
}

}  // namespace

// Builds one side of a term over the parent's own covariate column. With candidate set it makes a
// reusable component without values, which Side::set fills before each trial; otherwise values
// must hold count numbers.
glmxBasis *glmxTpBasis::makeComponent(glmxBasis *parent, long count, const double *values,
                                      bool candidate) {
  char t = parent->getType();
  double *x = parent->covariate.data;
  if (t == 'S') return new glmxSimpleBasis(1, 0, nObs, x, 1);
  if (t == 'D') {
    auto *d = dynamic_cast<glmxDsBasis *>(parent);
    if (d == nullptr) throw glmxError("invalid cast");
    // A candidate group starts with no levels, but the last constructor argument is the parent's
    // full level count, since set may later put any of the parent's groups into it.
    long sizes[2] = {candidate ? 0 : count, 0};
    return new glmxDsBasis(1, 0, nObs, x, 1, sizes, candidate ? nullptr : values, 2,
                           d->nLevels > 0 ? d->nLevels : 1);
  }
  if (t == 'P') {
    auto *p = dynamic_cast<glmxPsBasis *>(parent);
    if (p == nullptr) throw glmxError("invalid cast");
    // A candidate is made for the knotted choice, so an order of 4 gives it 3 knots; set empties
    // it again for the linear choice.
    long k = candidate ? p->order - 1 : count;
    glmxBoolean knotted = candidate || p->nBasis >= 2 ? glmxTrue : glmxFalse;
    return new glmxPsBasis(1, 0, nObs, x, 1, p->order, k > 0 ? k : 1, k,
                           candidate ? nullptr : const_cast<double *>(values), 0, nullptr,
                           knotted, *priorWeights, *response);
  }
  throw glmxError("a tensor product takes linear, spline and categorical parents only");
}

// counts holds a pair of sizes per term, and values holds the numbers of all terms end to end,
// first side before second. Counts {2,1, 0,1} read values[0..1] and values[2] for the first term,
// then only values[3], for the second side of the second term. The parents, weights and response
// are kept by pointer and must outlive this object.
glmxTpBasis::glmxTpBasis(long maxDim, long n, long nb, const long *counts, const double *values,
                         glmxBasis *p1, glmxBasis *p2, glmxRealVector &weights,
                         glmxRealMatrix &Y)
    : glmxBasis(maxDim, 0, n, nullptr, nb), maxTerms(maxDim), parent1(p1), parent2(p2),
      nObs(n), priorWeights(&weights), response(&Y) {
  if (nb < 0 || nb > maxDim) throw glmxError("the number of basis variables has been misspecified");
  firstComponents = new glmxBasis *[maxTerms > 0 ? maxTerms : 1]();
  secondComponents = new glmxBasis *[maxTerms > 0 ? maxTerms : 1]();
  // One buffer serves both sides of a term: the first side's values, then the second side's
  // directly after them.
  saveRoom = componentRoom(p1) + componentRoom(p2);
  save = new double[saveRoom > 0 ? saveRoom : 1]();
  long o1 = componentRoom(p1) + 1, o2 = componentRoom(p2) + 1;
  positions1 = new long[o1]();
  positions2 = new long[o2]();
  const double *v = values;
  for (long i = 0; i < nb; i++) {
    long c1 = counts[2 * i], c2 = counts[2 * i + 1];
    // The limit on each count also guarantees that worstBasis can copy any term into save.
    if (c1 > componentRoom(p1) || c2 > componentRoom(p2))
      throw glmxError("the number of basis variables has been misspecified");
    firstComponents[i] = makeComponent(p1, c1, v, false);
    v += c1;
    secondComponents[i] = makeComponent(p2, c2, v, false);
    v += c2;
  }
  candidate1 = makeComponent(p1, 0, nullptr, true);
  candidate2 = makeComponent(p2, 0, nullptr, true);
}

// Frees the components and work arrays this object created. The parents are left alone, as they
// are only borrowed.
glmxTpBasis::~glmxTpBasis() {
  for (long i = 0; i < nBasis && firstComponents != nullptr; i++) {
    delete firstComponents[i];
    delete secondComponents[i];
  }
  delete candidate1;
  delete candidate2;
  delete[] firstComponents;
  delete[] secondComponents;
  delete[] save;
  delete[] positions1;
  delete[] positions2;
}

long glmxTpBasis::getNknots(long i, long side) {
  if (i < 0 || i >= nBasis) throw glmxError("index i is out of bounds in glmxTpBasis::getNknots");
  return componentCount(side == 0 ? firstComponents[i] : secondComponents[i]);
}

// The index packs term and side as 2 * term + side, so i = 5 is the second component of term 2.
double glmxTpBasis::getKnot(long i, long k) {
  long term = i / 2;
  if (term < 0 || term >= nBasis)
    throw glmxError("index i is out of bounds in glmxTpBasis::getNknots");
  return componentValue(i % 2 == 0 ? firstComponents[term] : secondComponents[term], k);
}

// Returns 0 as soon as one component's test gives 0, and 1 otherwise. Each component is tested on
// its own covariate, so the second argument is not used.
int glmxTpBasis::testKnot(double value, double *) {
  for (long i = 0; i < nBasis; i++) {
    glmxBasis *c[2] = {firstComponents[i], secondComponents[i]};
    for (glmxBasis *b : c)
      if (b->covariate.data != nullptr && b->testKnot(value, b->covariate.data) == 0) return 0;
  }
  return 1;
}

void glmxTpBasis::getBasis(glmxRealMatrix &X) {
  if (nBasis <= 0) return;
  const long a = X.ncol, n = X.nrow;
  X.reshape(n, a + nBasis);
  for (long i = 0; i < nBasis; i++) {
    // Each component appends its column to the matrix it is given, so both matrices go back to
    // zero columns first and the new column is found at index 0.
    newBasisMatrix1->reshape(n, 0);
    newBasisMatrix2->reshape(n, 0);
    firstComponents[i]->getBasis(*newBasisMatrix1);
    secondComponents[i]->getBasis(*newBasisMatrix2);
    for (long r = 0; r < n; r++) X(r, a + i) = (*newBasisMatrix1)(r, 0) * (*newBasisMatrix2)(r, 0);
  }
}

namespace {

// The choices one side of a new term offers, in order, and how the side's
// candidate component is set to each.
struct Side {
  glmxBasis *parent;
  glmxBasis *cand;
  long *positions;
  // The number of set calls in one pass. For a spline with at least two functions, the leading 1
  // is the linear choice, which set takes at c = 0.
  long count() const {
    char t = parent->getType();
    if (t == 'S') return 1;
    if (t == 'D') return parent->nBasis > 0 ? parent->nBasis : 0;
    auto *p = dynamic_cast<glmxPsBasis *>(parent);
    if (p->nBasis < 2) return 1;
    return 1 + nCombination(p->knots.length, p->order);
  }
  void start() const {
    // The first knot subset, held in descending order: order 4 gives positions {2,1,0}.
    if (auto *p = dynamic_cast<glmxPsBasis *>(parent))
      for (long j = 0; j < p->order - 1; j++) positions[j] = p->order - 2 - j;
  }
  // For a spline, c only tells linear from knotted; the subset itself comes from positions, which
  // each knotted call moves on. So start must come first, and then c must run upwards from 0 with
  // one call per value.
  void set(long c) const {
    char t = parent->getType();
    if (t == 'D') {
      auto *d = dynamic_cast<glmxDsBasis *>(cand);
      long L = parent->getNknots(c, 0);
      d->groups[0]->reshape(L);
      for (long k = 0; k < L; k++) (*d->groups[0])(k) = parent->getKnot(c, k);
      d->nLevels = L;
    } else if (t == 'P') {
      auto *p = dynamic_cast<glmxPsBasis *>(parent);
      auto *q = dynamic_cast<glmxPsBasis *>(cand);
      if (c == 0) {
        q->knotted = glmxFalse;
        q->knots.reshape(0);
      } else {
        long m = p->order - 1;
        q->knotted = glmxTrue;
        q->knots.reshape(m);
        // Reading positions from the back puts the knots in ascending position: {2,1,0} yields
        // knots 0, 1, 2.
        for (long j = 0; j < m; j++) q->knots(j) = p->knots(positions[m - 1 - j]);
        nextCombination(p->knots.length, m, positions);
      }
    }
  }
};

}  // namespace

// Tries every pair of choices from the two parents and keeps the values of the one with the
// largest Rao statistic in save, leaving the terms as they are. A result of 0 means that no pair
// was kept and save may hold older values, so addBasis must not follow it.
double glmxTpBasis::newBasis(glmxRealMatrix &, glmxRealMatrix &X, glmxRealVector &w,
                             glmxRealVector &, glmxModel &model) {
  double best = 0;
  if (nBasis == 0 && (parent1->nBasis <= 0 || parent2->nBasis <= 0)) return 0;
  if (nBasis >= maxTerms) return 0;
  // This is the slot addBasis will fill, so a deleteBasis straight after it removes the new term
  // again.
  changeTerm = nBasis;
  Side s1{parent1, candidate1, positions1}, s2{parent2, candidate2, positions2};
  const long n1 = s1.count(), n2 = s2.count(), n = w.length;
  glmxRealVector scratch(newBasisMatrix1->data, n);
  s1.start();
  for (long c1 = 0; c1 < n1; c1++) {
    s1.set(c1);
    // The inner pass has used up positions2, so it restarts for each choice of the first side.
    s2.start();
    for (long c2 = 0; c2 < n2; c2++) {
      s2.set(c2);
      // A pair already in the model is not offered again.
      bool present = false;
      for (long i = 0; i < nBasis && !present; i++)
        present = sameComponent(firstComponents[i], candidate1) &&
                  sameComponent(secondComponents[i], candidate2);
      // Skipping after both set calls keeps the subset sequence in step with the counters.
      if (present) continue;
      newBasisMatrix1->reshape(n, 0);
      newBasisMatrix2->reshape(n, 0);
      candidate1->getBasis(*newBasisMatrix1);
      candidate2->getBasis(*newBasisMatrix2);
      glmxRealVector &col = *newBasisVector;
      for (long r = 0; r < n; r++) col(r) = (*newBasisMatrix1)(r, 0) * (*newBasisMatrix2)(r, 0);
      double stat = model.computeRaoStat(X, col, scratch);
      // The strict comparison keeps the earlier of two equal pairs and refuses a NaN statistic.
      if (stat > best) {
        best = stat;
        nSave1 = componentCount(candidate1);
        nSave2 = componentCount(candidate2);
        for (long k = 0; k < nSave1; k++) save[k] = componentValue(candidate1, k);
        for (long k = 0; k < nSave2; k++) save[nSave1 + k] = componentValue(candidate2, k);
      }
    }
  }
  return best;
}

// Builds the term from save, so no worstBasis may run between newBasis and this call. After
// worstBasis and deleteBasis, by contrast, it puts the dropped term back, at the end of the list.
void glmxTpBasis::addBasis(glmxModel &model) {
  if (nBasis >= maxTerms) throw glmxError("the tensor product has no room for another term");
  firstComponents[nBasis] = makeComponent(parent1, nSave1, save, false);
  secondComponents[nBasis] = makeComponent(parent2, nSave2, save + nSave1, false);
  nBasis += 1;
  model.dim += 1;
}

// Finds the term with the smallest statistic and records its index for deleteBasis and its values
// in save. Term i owns coefficient firstCoef + i, because each term is one column.
double glmxTpBasis::worstBasis(glmxRealMatrix &y, glmxRealMatrix &X, glmxRealVector &w,
                               glmxRealVector &, glmxModel &model) {
  double best = kProtected;
  for (long i = 0; i < nBasis; i++) {
    double a = singleColumnStat(firstCoef + i, y, X, w, model, true);
    if (a < best) {
      best = a;
      changeTerm = i;
      nSave1 = componentCount(firstComponents[i]);
      nSave2 = componentCount(secondComponents[i]);
      for (long k = 0; k < nSave1; k++) save[k] = componentValue(firstComponents[i], k);
      for (long k = 0; k < nSave2; k++)
        save[nSave1 + k] = componentValue(secondComponents[i], k);
    }
  }
  return best;
}

void glmxTpBasis::deleteBasis(glmxModel &model) {
  if (changeTerm < 0 || changeTerm >= nBasis)
    throw glmxError("index i is out of bounds in glmxTpBasis::getNknots");
  delete firstComponents[changeTerm];
  delete secondComponents[changeTerm];
  // Closes the gap so that terms stay in column order: dropping term 0 of 3 moves 1 to 0 and 2 to
  // 1.
  for (long i = changeTerm; i + 1 < nBasis; i++) {
    firstComponents[i] = firstComponents[i + 1];
    secondComponents[i] = secondComponents[i + 1];
  }
  // The last slot still points to components that now belong to the slot before it, or that were
  // just freed.
  firstComponents[nBasis - 1] = secondComponents[nBasis - 1] = nullptr;
  nBasis -= 1;
  model.dim -= 1;
}
