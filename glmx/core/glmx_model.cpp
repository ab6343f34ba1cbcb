/*
 * glmx_model.cpp — the adaptive model: the design built from the bases in
 * the model, the fit through the family, the check for observations whose
 * likelihood is unbounded, stepwise addition and removal of basis
 * functions by Rao and Wald statistics, the step trace, and the copy of the
 * best model by AIC or BIC.
 */
#include <cmath>
#include <limits>
#include <new>
#include <vector>

#include "glmx/core/glmx.h"
#include "stats/linalg/chol_drivers.h"

namespace {
const double kNaN = std::numeric_limits<double>::quiet_NaN();
}

// Rebuilds the terms from the flat descriptor arrays, in the layout that copyModel writes.
// terms[0] is the intercept and input term i becomes terms[i + 1]. The numeric arrays passed in
// are wrapped as views, so results land in the caller's storage.
glmxModel::glmxModel(glmxFamily *fam, long n, long ncolY, double *Yp, long, long maxD, long d,
                     double *covariates, double *pw, double *off, double *coefp, double *ll,
                     double *gradp, double *infop, long *termSize, long nT, long *termKind,
                     long *termDesc, double *knotValues, double aicPen, long *knotListLen,
                     double *knotLists, long nEx, long *ctrl, double *tracep, glmxBoolean bic,
                     long *obsStatusp, long descCapacity, long knotCapacity)
    : maxDim(maxD), coef(coefp, maxD), prevCoef(maxD + nEx), aicPenalty(aicPen), logLik(ll),
      grad(gradp, maxD), info(infop, maxD, maxD), family(fam),
      X(n, maxD - nEx > 0 ? maxD - nEx : 1), Y(Yp, n, ncolY), priorWeights(pw, n),
      workWeights(n), obsStatus(obsStatusp, n), offset(off, n), raoCross(maxD + nEx),
      useBic(bic), trace(tracep, 2 * maxD, 15), nExtra(nEx), nObs(n) {
  if (n < 1) throw glmxError("the number of observations must be positive");
  if (d < 0 || nT < 0 || nT > d * (d + 1) / 2)
    throw glmxError("the number of terms does not match the number of covariates");
  // The term table holds every pair of covariates and each term a list of
  // the pairs that depend on it: sizes beyond any machine's memory (a wild
  // covariate count) are refused before they are formed.
  const double pairs = static_cast<double>(d) * static_cast<double>(d + 1) / 2;
  if (pairs + 1 > 0x1p28 || pairs * static_cast<double>(nT + 1) > 0x1p31) throw std::bad_alloc();
  // One slot for the intercept plus one for each covariate and each pair: three covariates give 3
  // * 4 / 2 + 1 = 7 slots. Unused slots stay null, which lets the destructor delete the whole
  // range.
  termRoom = d * (d + 1) / 2 + 1;
  terms = new glmxBasis *[termRoom];
  for (long i = 0; i < termRoom; i++) terms[i] = nullptr;
  terms[0] = new glmxInterceptBasis();
  nTerms = 1;
  for (long i = 0; i < 8; i++) control[i] = ctrl[i];
  dim = 1;
  // t walks through termDesc, s through knotValues and list through the candidate knots. Each kind
  // must advance them by exactly what it consumed, or all later terms are read from the wrong
  // place.
  long t = 0, s = 0, m = d * (d - 1) / 2;
  double *list = knotLists;
  for (long i = 0; i < nT; i++) {
    long kind = termKind[i];
    if (termSize[i] < 0 || termSize[i] > maxD)
      throw glmxError("a term size is out of range");
    dim += termSize[i];
    // Kind 0 has no knots but still occupies one descriptor slot, the zero that copyModel writes
    // for it.
    if (kind == 0) {
      if (descCapacity >= 0 && t + 1 > descCapacity)
        throw glmxError("the term descriptors are longer than their storage");
      terms[i + 1] = new glmxSimpleBasis(maxD, m, n, covariates + i * n, termSize[i]);
      nTerms++;
      t += 1;
    } else if (kind > 0) {
      if (descCapacity >= 0 && t + 1 > descCapacity)
        throw glmxError("the term descriptors are longer than their storage");
      // For a positive kind, which is the spline order, the single descriptor is the number of
      // knots. Only these terms take values from the candidate list.
      long nk = termDesc[t];
      if (nk < 0 || (knotCapacity >= 0 && s + nk > knotCapacity))
        throw glmxError("the knots of the terms are longer than their storage");
      long nl = knotListLen != nullptr ? knotListLen[i] : 0;
      terms[i + 1] = new glmxPsBasis(maxD, m, n, covariates + i * n, termSize[i], kind,
                                     maxD + kind - 1, nk, knotValues + s, nl,
                                     list != nullptr && nl > 0 ? list : nullptr, glmxFalse,
                                     priorWeights, Y);
      nTerms++;
      t += 1;
      s += nk;
      if (list != nullptr) list += nl;
    } else if (kind == -1) {
      long nb = termSize[i];
      if (descCapacity >= 0 && t + nb + 1 > descCapacity)
        throw glmxError("the term descriptors are longer than their storage");
      long total = 0;
      // This kind stores one knot count more than it has functions. A term size of 2 with counts
      // 4, 3 and 5 uses three descriptors and 12 knots.
      for (long g = 0; g <= nb; g++) total += termDesc[t + g];
      if (knotCapacity >= 0 && s + total > knotCapacity)
        throw glmxError("the knots of the terms are longer than their storage");
      terms[i + 1] = new glmxDsBasis(maxD, m, n, covariates + i * n, nb, termDesc + t,
                                     knotValues + s, total, total);
      nTerms++;
      t += nb + 1;
      s += total;
    } else if (kind == -2) {
      long nb = termSize[i];
      if (descCapacity >= 0 && t + 2 + 2 * nb > descCapacity)
        throw glmxError("the term descriptors are longer than their storage");
      long a = termDesc[t], b = termDesc[t + 1];
      // Term i is about to go into slot i + 1, so only slots 1 to i hold finished terms. A later
      // or equal position would pass a null parent.
      if (a < 1 || a > i || b < 1 || b > i || a == b)
        throw glmxError("a tensor product must join two earlier terms");
      long total = 0;
      // After the two parent positions come two knot counts per function, one for each side; a
      // term with 2 functions therefore uses 6 descriptors.
      for (long k = 0; k < 2 * nb; k++) total += termDesc[t + 2 + k];
      if (knotCapacity >= 0 && s + total > knotCapacity)
        throw glmxError("the knots of the terms are longer than their storage");
      auto *tp = new glmxTpBasis(maxD, n, nb, termDesc + t + 2, knotValues + s, terms[a],
                                 terms[b], priorWeights, Y);
      terms[i + 1] = tp;
      nTerms++;
      // The parents keep a list of the products built on them, and their removal search consults
      // it so that a knot or linear term still in use is not taken away.
      terms[a]->addDependent(tp);
      terms[b]->addDependent(tp);
      s += total;
      t += 2 + 2 * nb;
    } else {
      throw glmxError("unknown term kind code");
    }
  }
  for (long i = 0; i < n; i++) {
    obsStatus(i) = 1;
    workWeights(i) = priorWeights(i);
  }
  // dim now counts the intercept, the term sizes and the extra parameters; the extras sit behind
  // the design columns in coef.
  dim += nExtra;
  coef.reshape(dim);
}

// The model owns its terms and the saved copy. Deleting null slots, or a saved model that was
// never made, does nothing.
glmxModel::~glmxModel() {
  if (terms != nullptr)
    for (long i = 0; i < termRoom; i++) delete terms[i];
  delete[] terms;
  delete saved;
}

// Rebuilds the design from scratch, so it must follow each change to a term. firstCoef is read
// from X before the term appends its columns: terms with 1, 3 and 2 columns start at 0, 1 and 4.
// Code that needs the old column count must read it before this call.
void glmxModel::getModelVector() {
  dim = 0;
  X.reshape(nObs, 0);
  for (long j = 0; j < nTerms; j++) {
    dim += terms[j]->nBasis;
    terms[j]->firstCoef = X.ncol;
    if (dim > maxDim) throw glmxError("the specified model has more than maxDim parameters");
    terms[j]->getBasis(X);
  }
  dim += nExtra;
  nParams = dim;
}

void glmxModel::getInitialEta() {
  for (long i = 0; i < coef.capacity && i < maxDim; i++) coef(i) = 0;
  family->getInitialEta(offset, Y, coef);
  double s = 0, sw = 0;
  for (long i = 0; i < nObs; i++) {
    s += priorWeights(i) * family->eta(i);
    sw += priorWeights(i);
  }
  // The starting intercept is the weighted mean of the family's initial eta. It is written last,
  // replacing whatever the family left in coef(0).
  coef(0) = s / sw;
}

// Fits the current design, lets setAdd decide which observations stay, and refits if that changed
// the number dropped. It then completes the trace row, turns info into the form the step
// statistics use, and saves the model if it has the best criterion so far.
void glmxModel::fitGlmModel() {
  auto fitOnce = [&](bool transfer) {
    family->fitGlmModel(Y, X, workWeights, offset, coef, *logLik, control, glmxTrue);
    // The model's and the family's views of the information share one
    // storage and one singular mark.
    (void)transfer;
    // The singular mark is copied from the family after each fit, and copied back further down
    // once genInv has run, so both views agree when the model is judged.
    info.singular = family->info.singular;
    // The closed-form regression leaves its p x p triangular factor (and p
    // gradient entries) in the shared storage; keep that layout.
    long k = family->leastSquares ? X.ncol : dim;
    info.reshape(k, k);
    grad.reshape(k);
  };
  fitOnce(true);
  // The count of dropped observations has to be taken before setAdd, which rewrites obsStatus.
  long dropped = 0;
  for (long i = 0; i < nObs; i++)
    if (obsStatus(i) == 0) dropped++;
  if (setAdd() != dropped) {
    // The second fit starts afresh, because the first coefficients came from a different set of
    // observations. The NaN is written after getInitialEta, so it is what the fit receives in
    // coef(0).
    family->computeNPrimeDrop(priorWeights, workWeights, Y);
    for (long i = 0; i < coef.length; i++) coef(i) = 0;
    family->getInitialEta(offset, Y, coef);
    coef(0) = kNaN;
    fitOnce(false);
  }
  // With L = -100, dim = 5, a penalty of 2 and Np = 200, AIC is 200 + 10 = 210 and BIC is 200 + 5
  // * 5.298 = 226.5.
  double L = *logLik;
  double Np = family->nPrime + family->nPrimeDrop;
  double aic = -2 * L + dim * aicPenalty;
  double bic = -2 * L + dim * std::log(Np);
  long r = traceRows, p = X.ncol;
  // The first row describes the starting model and has no step behind it. For later steps,
  // stepTraceRow has already put the step code, statistic and knots in this same row.
  if (r == 0) {
    for (long c = 7; c <= 14; c++) trace(r, c) = kNaN;
    trace(r, 0) = 1;
    trace(r, 1) = 1;
  } else {
    double prev = trace(r - 1, 2);
    // Records the direction of the step from the column counts: 4 columns after a row with 5 gives
    // -1.
    trace(r, 1) = p > prev ? 1 : (p == prev ? 0 : -1);
  }
  trace(r, 2) = p;
  trace(r, 4) = L;
  trace(r, 5) = aic;
  trace(r, 6) = bic;
  traceRows++;
  if (control[3] == 1) {
    glmxPrintf("\n\n=============== aicHare bicHare ================\n\n");
    glmxPrintf("Model Dimension = %ld\n", dim);
    glmxPrintf("Likelihood = %12.6g \nAdjusted Degrees of freedom = %f\n", L, Np);
    glmxPrintf("aic = %12.6g\n", aic);
    glmxPrintf("Adjusted bic = %12.6g\n", bic);
  }
  // computeRaoStat and the removal statistics read info as an inverse, so it is inverted in place
  // here. The least squares fit keeps its triangular factor instead, which regTestDown solves
  // with.
  if (family->leastSquares == 0)
    info.genInv(nullptr, coef, family->pivotWork, family->realWork, glmxFalse);
  family->info.singular = info.singular;
  // One criterion decides, but both stored values move together, so they describe the same saved
  // model. A tie keeps the earlier model, and a singular fit is never saved.
  bool better = useBic ? bic < bestBic : aic < bestAic;
  if (better && !family->info.singular) {
    copyModel();
    bestAic = aic;
    bestBic = bic;
  }
}

// Decides which candidate observations the fit can keep and returns how many are dropped. The
// Hessian is evaluated with full prior weights, factored, and its deficient directions are handed
// to lpCheckInt. Statuses written here are -1 for kept and 0 for dropped, with workWeights set to
// match.
long glmxModel::setAdd() {
  long p = X.ncol, n = nObs;
  glmxRealVector w(n);
  for (long i = 0; i < n; i++) w(i) = priorWeights(i);
  glmxRealMatrix A(p > 0 ? p : 1, n);
  glmxIntVector index(n);
  family->setXnew(X, A, Y, index, w, obsStatus);
  long m = index.length;
  // Without candidates there is nothing to test, and workWeights stays as it was.
  if (m == 0) return 0;
  family->hessian(Y, X, w, coef);
  glmxRealMatrix M(p, p);
  // Averaging the two triangles gives chol_ an exactly symmetric matrix, free of rounding
  // differences between mirrored entries.
  for (long i = 0; i < p; i++)
    for (long j = 0; j < p; j++)
      M(i, j) = (family->info(i + j * family->info.nrow) + family->info(j + i * family->info.nrow)) / 2;
  std::vector<double> work(static_cast<size_t>(p));
  std::vector<long> piv(static_cast<size_t>(p), 0);
  f_int pp = p, job = 0, rank = 0;
  chol_(M.data, &pp, work.data(), piv.data(), &job, &rank);
  if (rank >= 0)
    for (long i = 0; i < p; i++) {
      double c = 0;
      for (long j = 0; j < n; j++) c += priorWeights(j) * X(j, i) * X(j, i);
      // A pivot also counts as zero when its square is tiny against the weighted sum of squares of
      // its column; for a sum of 100 the limit is 1e-7. Setting the diagonal to exactly 0 is how
      // lpCheckInt recognises the direction, and rank falls below p so that the full-rank exit is
      // not taken.
      if (c * 1e-9 > M(i, i) * M(i, i)) {
        M(i, i) = 0;
        if (rank == p) rank = i;
      }
    }
  // At full rank no direction is unbounded, so every observation gets its prior weight back.
  if (rank == p) {
    for (long i = 0; i < n; i++) {
      obsStatus(i) = -1;
      workWeights(i) = priorWeights(i);
    }
    return 0;
  }
  if (rank < 0) throw glmxError("Hessian matrix is not symmetric");
  glmxIntVector keep(m), order(m);
  glmxRealVector x(m);
  lpCheckInt(A, M, keep, order, x);
  long count = 0;
  // keep is indexed by candidate, not by observation; index translates between the two.
  for (long j = 0; j < m; j++) {
    long o = index(j);
    if (keep(j)) {
      obsStatus(o) = -1;
      workWeights(o) = priorWeights(o);
    } else {
      obsStatus(o) = 0;
      workWeights(o) = 0;
      count++;
    }
  }
  // The family's information was computed with full weights, so it is evaluated again with the
  // dropped observations at weight zero.
  family->hessian(Y, X, workWeights, coef);
  return count;
}

// The search begins at slot 1, so the intercept is reported as -1, like a term that is not in the
// model.
long glmxModel::findEntry(glmxBasis *b) const {
  for (long i = 1; i < nTerms; i++)
    if (terms[i] == b) return i;
  return -1;
}

// Describes the chosen step in the row that the next fitGlmModel will complete. It must run after
// the search has left its choice in the term and before that fit advances traceRows. Column 0
// becomes 4 for a product, 3 for knots and 2 for a linear term.
void glmxModel::stepTraceRow(long entry, double stat, bool adding) {
  long r = traceRows;
  for (long c = 9; c <= 14; c++) trace(r, c) = kNaN;
  trace(r, 3) = stat;
  glmxBasis *b = terms[entry];
  bool tr = adding ? control[4] == 1 : control[5] == 1;
  long nk = b->getNknotsAdd();
  if (b->getType() == 'T') {
    trace(r, 0) = 4;
    if (tr)
      glmxPrintf(adding ? "Add a cross-product basis term.\n"
                        : "Remove terms from a cross product basis.\n");
    // Six columns, 9 to 14, are available for knots; further ones are not recorded.
    for (long k = 0; k < nk && 9 + k <= 14; k++) trace(r, 9 + k) = b->getSave(k);
    return;
  }
  trace(r, 7) = entry;
  trace(r, 8) = kNaN;
  if (nk == 1) {
    trace(r, 0) = 3;
    if (tr)
      glmxPrintf(adding ? "Add knot %f to the basis.\n" : "Remove knot %f from the basis.\n",
                 b->getSave(0));
    trace(r, 9) = b->getSave(0);
  } else if (nk > 1) {
    trace(r, 0) = 3;
    if (tr) glmxPrintf(adding ? "Add knots: " : "Remove all knots from the basis\n");
    for (long k = 0; k < nk && 9 + k <= 14; k++) {
      if (tr && adding) glmxPrintf("%f ", b->getSave(k));
      trace(r, 9 + k) = b->getSave(k);
    }
    if (tr && adding) glmxPrintf("\n");
  } else {
    trace(r, 0) = 2;
    if (tr) glmxPrintf(adding ? "Add a linear term\n" : "Remove Linear term from the basis.\n");
  }
}

// Each term searches for its best addition and remembers it; the term with the largest positive
// statistic above fEnter is then changed. Returns that statistic, a value not above fEnter when
// nothing was added, or 0 when the enlarged fit was singular and has been undone.
double glmxModel::doStepUp() {
  // These coefficients are needed if the larger model turns out singular and the step is taken
  // back.
  prevCoef.reshape(coef.length);
  for (long i = 0; i < coef.length; i++) prevCoef(i) = coef(i);
  bool tr = control[4] == 1;
  if (tr) {
    glmxPrintf("\n\n========= Model Selection: Adding Basis Funs ========\n\n");
    glmxPrintf("F to enter statistics\nBasis Basis Name F(approx)\n");
  }
  long best = -1;
  double bestStat = 0;
  for (long i = 0; i < nTerms; i++) {
    double s = terms[i]->newBasis(Y, X, workWeights, offset, *this);
    if (tr && !(terms[i]->getType() == 'T' && s <= 0 && terms[i]->nBasis <= 0))
      glmxPrintf("%4ld %10.6g\n", i, s);
    if (s > 0 && (best < 0 || s > bestStat)) {
      best = i;
      bestStat = s;
    }
  }
  if (tr) glmxPrintf("\n\nMaximum Test = %10.6g for basis %4ld\n\n", bestStat, best);
  if (best < 0 || bestStat <= fEnter) return bestStat;
  stepTraceRow(best, bestStat, true);
  terms[best]->addBasis(*this);
  // addBasis changes the term but not X, so p0 is still the old column count and setPar pairs the
  // old design with the old coefficients.
  long p0 = X.ncol;
  family->setPar(offset, X, coef);
  getModelVector();
  long p1 = X.ncol;
  coef.reshape(p1 + nExtra);
  // The extra parameters move up behind the new columns, last one first because the ranges can
  // overlap. With p0 = 4, p1 = 5 and two extras, coef(5) goes to 6 before coef(4) goes to 5; the
  // other order would lose a value.
  for (long k = nExtra - 1; k >= 0; k--) coef(p1 + k) = coef(p0 + k);
  // Regressing the old eta on the new columns gives the iterative fit a start close to the
  // previous solution, although the columns may have changed meaning.
  if (!family->leastSquares) {
    glmxRealVector etaCopy(family->eta);
    family->regress(etaCopy, X, workWeights, coef);
    coef.reshape(p1 + nExtra);
  }
  fitGlmModel();
  // deleteBasis still finds the choice made by newBasis in the term, so it removes exactly what
  // was added. The refit writes a trace row of its own, so an undone step leaves two rows.
  if (family->info.singular) {
    terms[best]->deleteBasis(*this);
    getModelVector();
    coef.reshape(prevCoef.length);
    for (long i = 0; i < prevCoef.length; i++) coef(i) = prevCoef(i);
    family->setPar(offset, X, coef);
    fitGlmModel();
    info.singular = 0;
    family->info.singular = 0;
    return 0;
  }
  return bestStat;
}

// Takes out the term or knot with the smallest removal statistic if it lies below fRemove. A
// result of at least fRemove means the model was left alone.
double glmxModel::doStepDown() {
  // With a single column there is nothing to remove; the huge value reads as a statistic that no
  // usual threshold exceeds.
  if (X.ncol == 1) return 1e20;
  bool tr = control[5] == 1;
  if (tr) {
    glmxPrintf("\n\n======== Model Selection: Remove Basis Funs ========\n\n");
    glmxPrintf("F to remove statistics\nBasis Basis Name F(approx)\n");
  }
  long best = -1;
  // Starting at the value that terms return for a protected basis, with a strict comparison, means
  // such a term is never chosen.
  double bestStat = 2e11;
  for (long i = 1; i < nTerms; i++) {
    double s = terms[i]->nBasis == 0 ? 2e11
                                     : terms[i]->worstBasis(Y, X, workWeights, offset, *this);
    if (tr && s < 2e11) glmxPrintf("%4ld %6.4f\n", i, s);
    if (s < bestStat) {
      best = i;
      bestStat = s;
    }
  }
  if (tr) glmxPrintf("\n\nMinimum Test = %f for basis %ld\n\n", bestStat, best);
  if (best < 0 || bestStat >= fRemove) return bestStat;
  stepTraceRow(best, bestStat, false);
  terms[best]->deleteBasis(*this);
  long p0 = X.ncol;
  family->setPar(offset, X, coef);
  // The extra parameters are set aside because coef is refilled for the smaller design; they go
  // back behind its p1 columns before the fit.
  glmxRealVector extra(nExtra > 0 ? nExtra : 1);
  for (long k = 0; k < nExtra; k++) extra(k) = coef(p0 + k);
  getModelVector();
  long p1 = X.ncol;
  if (!family->leastSquares) {
    glmxRealVector etaCopy(family->eta);
    family->regress(etaCopy, X, workWeights, coef);
  }
  coef.reshape(p1 + nExtra);
  for (long k = 0; k < nExtra; k++) coef(p1 + k) = extra(k);
  fitGlmModel();
  return bestStat;
}

// Stores the current model in the descriptor layout that the constructor reads. The first pass
// only counts descriptors and knots, the second fills them, so a change to either pass needs the
// same change in the other. Only one saved model exists at a time.
void glmxModel::copyModel() {
  delete saved;
  saved = nullptr;
  long nt = nTerms - 1, nd = 0, nk = 0;
  for (long i = 1; i < nTerms; i++) {
    char t = terms[i]->getType();
    if (t == 'S') nd += 1;
    else if (t == 'P') {
      nd += 1;
      nk += terms[i]->getNknots(0, 0);
    } else if (t == 'D') {
      for (long g = 0; g <= terms[i]->nBasis; g++) {
        nd += 1;
        nk += terms[i]->getNknots(g, 0);
      }
    } else if (t == 'T') {
      nd += 2;
      for (long f = 0; f < terms[i]->nBasis; f++) {
        nd += 2;
        nk += terms[i]->getNknots(f, 0) + terms[i]->getNknots(f, 1);
      }
    }
  }
  glmxIntVector sizes(nt > 0 ? nt : 0), desc(nd), ob(obsStatus);
  glmxRealVector knots(nk);
  long t = 0, s = 0;
  for (long i = 1; i < nTerms; i++) {
    sizes(i - 1) = terms[i]->nBasis;
    char ty = terms[i]->getType();
    if (ty == 'S') {
      desc(t++) = 0;
    } else if (ty == 'P') {
      long k = terms[i]->getNknots(0, 0);
      desc(t++) = k;
      for (long m = 0; m < k; m++) knots(s++) = terms[i]->getKnot(m, 0);
    } else if (ty == 'D') {
      for (long g = 0; g <= terms[i]->nBasis; g++) {
        long k = terms[i]->getNknots(g, 0);
        desc(t++) = k;
        // The argument order of getKnot depends on the type: a 'P' term takes the knot first,
        // while a 'D' term takes the group first.
        for (long q = 0; q < k; q++) knots(s++) = terms[i]->getKnot(g, q);
      }
    } else if (ty == 'T') {
      auto *tp = dynamic_cast<glmxTpBasis *>(terms[i]);
      // Parents are stored as positions in terms, found by comparing pointers, because a pointer
      // would mean nothing to a model built later from the descriptors.
      for (glmxBasis *p : {tp->parent1, tp->parent2}) {
        long pos = 0;
        for (long j = 1; j < nTerms; j++)
          if (terms[j] == p) pos = j;
        desc(t++) = pos;
      }
      for (long f = 0; f < tp->nBasis; f++)
        for (long side = 0; side < 2; side++) {
          long k = tp->getNknots(f, side);
          desc(t++) = k;
          // The two sides of a function are numbered in sequence: function 1, side 1 is list 3.
          for (long q = 0; q < k; q++) knots(s++) = tp->getKnot(2 * f + side, q);
        }
    }
  }
  glmxRealVector c(coef), g(grad);
  glmxRealMatrix inf(info);
  saved = new glmxSaveModel(c, *logLik, g, inf, family->iv(0), sizes, desc, knots, ob);
}

void glmxModel::saveModel(long *ncoef, double *coefOut, double *logLikOut, double *gradOut,
                          double *infoOut, long *statusOut, long *termSizeOut, long descCapacity,
                          long *descOut, long knotCapacity, double *knotsOut, long *) {
  if (saved == nullptr) throw glmxError("no model has been saved");
  *ncoef = saved->coef.length;
  for (long i = 0; i < saved->coef.length; i++) coefOut[i] = saved->coef(i);
  // The length of the gradient sets the size of the information, not the number of coefficients: a
  // least squares fit stores only the design columns. infoOut is filled column by column as a g by
  // g matrix.
  long g = saved->grad.length;
  for (long i = 0; i < g; i++) gradOut[i] = saved->grad(i);
  for (long i = 0; i < g; i++)
    for (long j = 0; j < g; j++) infoOut[i + g * j] = saved->info(i, j);
  *logLikOut = saved->logLik;
  *statusOut = saved->status;
  for (long i = 0; i < saved->termSizes.length; i++) termSizeOut[i] = saved->termSizes(i);
  // Only the descriptors and knots come with a capacity; the other outputs must have room for the
  // saved lengths.
  glmxIntVector d(descOut, descCapacity);
  for (long i = 0; i < saved->termDesc.length; i++) d(i) = saved->termDesc(i);
  glmxRealVector k(knotsOut, knotCapacity);
  for (long i = 0; i < saved->knots.length; i++) k(i) = saved->knots(i);
}

void glmxModel::caseStat(glmxRealMatrix &out) { family->caseStat(out, X, Y, coef); }

// ------------------------------------------------------ statistics
double glmxModel::computeRaoStat(glmxRealMatrix &Xd, glmxRealVector &x, glmxRealVector &) {
  raoScore = raoVar = 0;
  long p = Xd.ncol, N = family->nPar + p - 1, n = nObs;
  for (long j = 0; j < N; j++) raoCross(j) = 0;
  if (family->leastSquares == 1) {
    auto *rf = dynamic_cast<regressFamily *>(family);
    double P = 0, xr = 0, xx = 0;
    for (long j = 0; j < p; j++) {
      double s = 0;
      for (long i = 0; i < n; i++) s += priorWeights(i) * x(i) * Xd(i, j);
      // P is the part of x already explained by the design. Summing squared products this way
      // requires the columns of Xd to be orthonormal under the prior weights.
      P += s * s;
    }
    for (long i = 0; i < n; i++) {
      xr += priorWeights(i) * x(i) * family->eta(i);
      xx += priorWeights(i) * x(i) * x(i);
    }
    // A candidate with less than a millionth of its square outside the design is treated as
    // collinear; the division below would magnify rounding error.
    if ((xx - P) / xx < 1e-6) return 0;
    double Np = family->nPrime + family->nPrimeDrop;
    double rss = rf->variance * Np;
    // With rss = 50, xr = 6, xx = 10 and P = 1 the drop is 36 / 9 = 4, D is 46, and Np = 100 gives
    // 4 * 100 / 46 = 8.7.
    double D = rss - xr * xr / (xx - P);
    return (rss - D) * Np / D;
  }
  double U = 0, V = 0;
  for (long i = 0; i < n; i++) {
    double w = workWeights(i), h = family->negHess(0, 0, i);
    U += w * family->score(i, 0) * x(i);
    V += w * h * x(i) * x(i);
    for (long j = 0; j < p; j++) raoCross(j) += w * h * x(i) * Xd(i, j);
    // Extra parameters follow the p columns in raoCross, the same order as in info.
    for (long k = 1; k < family->nPar; k++)
      raoCross(p + k - 1) += w * x(i) * family->negHess(0, k, i);
  }
  // Both values are stored before the early exits, so they describe the last candidate even when 0
  // is returned. raoVar is the variance before the adjustment for the present columns.
  raoScore = U;
  raoVar = V;
  if (V < 1e-12) return 0;
  double S = 0;
  glmxRealMatrix C(info.data, N, N);
  C.capacity = info.capacity;
  // info must already hold the inverse made by fitGlmModel; S is then the information in x that
  // the present parameters account for.
  for (long i = 0; i < N; i++)
    for (long j = 0; j < N; j++) S += C(i, j) * raoCross(j) * raoCross(i);
  if (std::fabs(V - S) / V < 1e-8) return 0;
  // U = 6, V = 10 and S = 1 give 36 / 9 = 4. Values above 1e4 are rejected as numerical trouble,
  // and a NaN also fails the comparison and gives 0.
  double T = U * U / std::fabs(V - S);
  return T <= 1e4 ? T : 0;
}

// Wald statistic of a linear combination z of the regression coefficients. Forward substitution
// with the transposed factor gives S, the squared length of the solution, so no inverse is formed.
// Entries of z before k must be zero, since the loop starts at k, and z is overwritten.
double glmxModel::regTestDown(long k, double betaK, glmxRealVector &z, double sigma2) {
  // R is the p x p factor of the regression fit: the coefficients only.
  const glmxRealMatrix &R = family->info;
  long p = R.nrow;
  double S = 0;
  for (long a = k; a < p; a++) {
    z(a) = z(a) / R(a, a);
    for (long i = a + 1; i < p; i++) z(i) -= R(a, i) * z(a);
    S += z(a) * z(a);
  }
  return betaK * betaK / S / sigma2;
}

// Lists the observations now dropped that could stay under the smaller design Xc, using the same
// test as setAdd but leaving workWeights alone. out needs room for every dropped observation and
// is shortened to the number found.
long glmxModel::getAddIndices(glmxRealMatrix &Xc, glmxIntVector &out) {
  long n = nObs, k = Xc.ncol;
  glmxRealVector w(n);
  for (long i = 0; i < n; i++) w(i) = priorWeights(i);
  glmxRealMatrix A(k > 0 ? k : 1, n);
  glmxIntVector index(n);
  family->setXnew(Xc, A, Y, index, w, obsStatus);
  long m = index.length;
  auto dropped = [&]() {
    long c = 0;
    for (long i = 0; i < n; i++)
      if (obsStatus(i) == 0) out(c++) = i;
    out.reshape(c);
    return c;
  };
  // Without candidates, or at full rank further down, Xc has no unbounded direction and every
  // dropped observation can return.
  if (m == 0) return dropped();
  family->hessian(Y, Xc, w, coef);
  glmxRealMatrix M(k, k);
  glmxRealMatrix I(family->info.data, k, k);
  I.capacity = family->info.capacity;
  for (long i = 0; i < k; i++)
    for (long j = 0; j < k; j++) M(i, j) = (I(i, j) + I(j, i)) / 2;
  std::vector<double> work(static_cast<size_t>(k));
  std::vector<long> piv(static_cast<size_t>(k), 0);
  f_int kk = k, job = 0, rank = 0;
  chol_(M.data, &kk, work.data(), piv.data(), &job, &rank);
  if (rank >= 0)
    for (long i = 0; i < k; i++) {
      double c = 0;
      for (long j = 0; j < n; j++) c += priorWeights(j) * Xc(j, i) * Xc(j, i);
      if (c * 1e-9 > M(i, i) * M(i, i)) {
        M(i, i) = 0;
        if (rank == k) rank = i;
      }
    }
  if (rank == k) return dropped();
  if (rank < 0) throw glmxError("Hessian matrix is not symmetric");
  glmxIntVector keep(m), order(m);
  glmxRealVector x(m);
  lpCheckInt(A, M, keep, order, x);
  long c = 0;
  for (long j = 0; j < m; j++)
    if (keep(j) && obsStatus(index(j)) == 0) out(c++) = index(j);
  out.reshape(c);
  family->hessian(Y, X, workWeights, coef);
  return c;
}

// Score statistic for the design with coefficient drop left out, while the observations in idx
// count again. idx must name observations whose work weight is zero, because that is the value
// they are given back at the end.
double glmxModel::computeTestDown(glmxIntVector &idx, glmxRealMatrix &Xc, long drop) {
  for (long i = 0; i < idx.length; i++) workWeights(idx(i)) = priorWeights(idx(i));
  glmxRealVector b(coef.length - 1 > 0 ? coef.length - 1 : 1);
  b.reshape(coef.length - 1);
  for (long i = 0, j = 0; i < coef.length; i++)
    if (i != drop) b(j++) = coef(i);
  family->hessian(Y, Xc, workWeights, b);
  family->gradient(Y, Xc, workWeights, b);
  long k = Xc.ncol;
  // The information of the k columns of Xc, extra parameters left out.
  glmxRealMatrix Ik(k, k);
  // The family's matrix can be larger than k, so its own row count is the stride between columns.
  long nr = family->info.nrow;
  for (long i = 0; i < k; i++)
    for (long j = 0; j < k; j++) Ik(i, j) = family->info(i + j * nr);
  glmxRealVector g(k), v(k);
  for (long i = 0; i < k; i++) g(i) = family->grad(i);
  Ik.genInv(&g, v, family->pivotWork, family->realWork, glmxFalse);
  double stat = 0;
  for (long j = 0; j < k; j++) stat += v(j) * v(j);
  for (long i = 0; i < idx.length; i++) workWeights(idx(i)) = 0;
  // The trial overwrote the family's gradient and information, whose storage the model shares.
  // Both are computed again for the full design, after the weights are restored, and info is
  // inverted once more for the statistics that follow.
  family->hessian(Y, X, workWeights, coef);
  family->gradient(Y, X, workWeights, coef);
  info.reshape(dim, dim);
  info.genInv(nullptr, coef, family->pivotWork, family->realWork, glmxFalse);
  return stat;
}
