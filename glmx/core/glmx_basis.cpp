/*
 * glmx_basis.cpp — the basis interface of the adaptive model and its two
 * simplest members: the intercept and the linear term of one covariate.
 *
 * The scratch column and matrices are class-wide, sized for the n of the
 * latest construction and freed with the last basis.
 */
#include <cmath>

#include "glmx/core/glmx.h"

// Counts live bases so that the scratch storage below can be shared: either constructor raises it,
// and the destructor that brings it back to 0 frees the storage. Both constructors must therefore
// count, even though the default one allocates no scratch.
unsigned long glmxBasis::ncount = 0;
glmxRealVector *glmxBasis::newBasisVector = nullptr;
glmxRealMatrix *glmxBasis::newBasisMatrix1 = nullptr;
glmxRealMatrix *glmxBasis::newBasisMatrix2 = nullptr;

glmxBasis::glmxBasis() { ncount++; }

glmxBasis::glmxBasis(long, long depCapacity, long n, double *x, long nb)
    : covariate(x, n), nBasis(nb) {
  if (depCapacity > 0) {
    dependent = new glmxBasis *[depCapacity];
    for (long i = 0; i < depCapacity; i++) dependent[i] = nullptr;
  }
  ncount++;
  // The vector's capacity stands for all three objects, since they are created and deleted
  // together. A basis built with the same n reuses them; a different n replaces them.
  if (newBasisVector != nullptr && newBasisVector->capacity != n) {
    delete newBasisVector;
    delete newBasisMatrix1;
    delete newBasisMatrix2;
    newBasisVector = nullptr;
    newBasisMatrix1 = newBasisMatrix2 = nullptr;
  }
  if (newBasisVector == nullptr) newBasisVector = new glmxRealVector(n);
  if (newBasisMatrix1 == nullptr) newBasisMatrix1 = new glmxRealMatrix(n, 1);
  if (newBasisMatrix2 == nullptr) newBasisMatrix2 = new glmxRealMatrix(n, 1);
}

glmxBasis::~glmxBasis() {
  // Only the pointer array is owned here; the dependent bases themselves are not deleted.
  delete[] dependent;
  dependent = nullptr;
  if (--ncount == 0) {
    delete newBasisVector;
    delete newBasisMatrix1;
    delete newBasisMatrix2;
    newBasisVector = nullptr;
    newBasisMatrix1 = newBasisMatrix2 = nullptr;
  }
}

// These defaults describe a term with no columns and no knots, so a derived basis overrides only
// what applies to it.
void glmxBasis::getBasis(glmxRealMatrix &) {}
void glmxBasis::addBasis(glmxModel &) {}
void glmxBasis::deleteBasis(glmxModel &) {}
double glmxBasis::worstBasis(glmxRealMatrix &, glmxRealMatrix &, glmxRealVector &,
                             glmxRealVector &, glmxModel &) {
  return 0;
}
double glmxBasis::newBasis(glmxRealMatrix &, glmxRealMatrix &, glmxRealVector &,
                           glmxRealVector &, glmxModel &) {
  return 0;
}
int glmxBasis::testKnot(double, double *) { return 1; }
char glmxBasis::getType() { return '0'; }
long glmxBasis::getNknots(long, long) { return 0; }
long glmxBasis::getNknotsAdd() { return 0; }
double glmxBasis::getSave(long) { return 0; }
double glmxBasis::getKnot(long, long) { return 0; }
long glmxBasis::getNknotList(long) { return 0; }

// The array never grows, so at most depCapacity calls are valid for a basis.
void glmxBasis::addDependent(glmxBasis *tp) { dependent[nDependent++] = tp; }

// Computes the statistic for dropping column c. Least-squares families test a contrast that is 1
// at c and 0 elsewhere. Others use the squared coefficient over info(c, c), so 0.6 and 0.04 give
// 0.36 / 0.04 = 9. If the weighted sum of squares of the column fails the check, that ratio is
// bypassed and the reduced design goes to computeTestDown.
double glmxBasis::singleColumnStat(long c, glmxRealMatrix &y, glmxRealMatrix &X,
                                   glmxRealVector &w, glmxModel &model, bool strictPositive) {
  glmxFamily *fam = model.family;
  if (fam->leastSquares == 1) {
    // A family with leastSquares equal to 1 must be a regressFamily, because the cast result is
    // dereferenced directly.
    auto *rf = dynamic_cast<regressFamily *>(fam);
    glmxRealVector v(model.coef.length);
    for (long i = 0; i < v.length; i++) v(i) = 0;
    v(c) = 1;
    return model.regTestDown(c, model.coef(c), v, rf->variance);
  }
  double s = 0;
  for (long i = 0; i < X.nrow; i++) s += w(i) * X(i, c) * X(i, c);
  // The two modes differ for a negative sum, which passes only when strictPositive is false.
  bool go = strictPositive ? s > 0 : s != 0;
  if (go) return model.coef(c) * model.coef(c) / model.info(c, c);
  // Allocates at least one column even when X has just one; the reshape then sets the true width,
  // which may be 0.
  glmxRealMatrix Xr(X.nrow, X.ncol - 1 > 0 ? X.ncol - 1 : 1);
  Xr.reshape(X.nrow, X.ncol - 1);
  // k trails j by one after the skipped column: with four columns and c = 1, columns 0, 2, 3 land
  // in 0, 1, 2.
  for (long j = 0, k = 0; j < X.ncol; j++) {
    if (j == c) continue;
    for (long i = 0; i < X.nrow; i++) Xr(i, k) = X(i, j);
    k++;
  }
  glmxIntVector idx(y.nrow);
  if (model.getAddIndices(Xr, idx) >= 1) return model.computeTestDown(idx, Xr, c);
  glmxWarning("Singular matrix, but no infinite observations found");
  return 0;
}

// ------------------------------------------------------------ intercept
glmxInterceptBasis::glmxInterceptBasis() {
  nBasis = 1;
  firstCoef = 0;
}
void glmxInterceptBasis::getBasis(glmxRealMatrix &X) {
  // The old width must be read before reshape changes it, as it is the index of the appended
  // column. Earlier columns have to survive the reshape.
  long c = X.ncol;
  X.reshape(X.nrow, c + 1);
  for (long i = 0; i < X.nrow; i++) X(i, c) = 1.0;
}
// nBasis doubles as the in-model flag and must move together with model.nParams; the throw comes
// before either changes.
void glmxInterceptBasis::addBasis(glmxModel &model) {
  if (nBasis == 1) throw glmxError("Intercept basis is already in the model.");
  nBasis = 1;
  model.nParams++;
}
void glmxInterceptBasis::deleteBasis(glmxModel &model) {
  if (nBasis == 0) throw glmxError("Basis is already removed from the model.");
  nBasis = 0;
  model.nParams--;
}
double glmxInterceptBasis::worstBasis(glmxRealMatrix &, glmxRealMatrix &, glmxRealVector &,
                                      glmxRealVector &, glmxModel &) {
  // A value this large keeps the intercept from being picked by a search for the smallest
  // statistic.
  return 2e11;
}
double glmxInterceptBasis::newBasis(glmxRealMatrix &, glmxRealMatrix &, glmxRealVector &,
                                    glmxRealVector &, glmxModel &) {
  if (nBasis == 1) return 0;
  throw glmxError("Intercept cannot be removed from the model.");
}

// --------------------------------------------------------------- linear
glmxSimpleBasis::glmxSimpleBasis(long maxDim, long depCapacity, long n, double *x, long nb)
    : glmxBasis(maxDim, depCapacity, n, x, nb) {}

void glmxSimpleBasis::getBasis(glmxRealMatrix &X) {
  if (nBasis > 1) throw glmxError("only one basis variable allowed for a simple basis.");
  // A term outside the model leaves X untouched, so later terms' columns follow directly.
  if (nBasis <= 0) return;
  long c = X.ncol;
  X.reshape(X.nrow, c + 1);
  for (long i = 0; i < X.nrow; i++) X(i, c) = covariate(i);
}
void glmxSimpleBasis::addBasis(glmxModel &model) {
  if (nBasis == 1) throw glmxError("the simple basis is already in the model.");
  nBasis = 1;
  model.nParams++;
}
void glmxSimpleBasis::deleteBasis(glmxModel &model) {
  if (nBasis == 0) throw glmxError("Basis is already removed from the model.");
  nBasis = 0;
  model.nParams--;
}
double glmxSimpleBasis::worstBasis(glmxRealMatrix &y, glmxRealMatrix &X, glmxRealVector &w,
                                   glmxRealVector &, glmxModel &model) {
  if (nBasis != 1) return 2e11;
  // A linear term cannot be dropped while a basis that depends on it is still in the model.
  for (long i = 0; i < nDependent; i++)
    if (dependent[i]->nBasis > 0) return 2e11;
  // firstCoef must match this term's column in both X and model.coef.
  return singleColumnStat(firstCoef, y, X, w, model, false);
}
double glmxSimpleBasis::newBasis(glmxRealMatrix &, glmxRealMatrix &X, glmxRealVector &,
                                 glmxRealVector &, glmxModel &model) {
  if (nBasis == 1) return 0;
  // Scores the raw covariate against the current design, lending the shared vector to the call, so
  // its contents do not last between candidates.
  return model.computeRaoStat(X, covariate, *newBasisVector);
}
