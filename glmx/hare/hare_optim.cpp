// Fitting the coefficients of a hazard-regression design: the PORT
// optimiser in reverse communication with the exact score and Hessian,
// falling back once to the gradient-only form; after convergence the
// criteria and the best model, and the covariance as the generalised
// inverse of the information matrix.
#include <cmath>
#include <cstring>
#include <vector>

#include "glmx/hare/hare_fit.h"
#include "core/memory/object.h"
#include "stats/linalg/eispack.h"
#include "stats/port/port.h"

namespace {

// Wraps std::isfinite, so both NaN and the infinities count as not finite.
bool isFiniteValue(double x) { return std::isfinite(x); }

// The first value of an element of the control list, by the element's mode.
bool firstValue(s_object *e, double *d) {
  // A null, empty or other-mode element returns false and leaves *d as it was. Integer and logical
  // values are both read through value.Long.
  if (e == nullptr || e->length < 1) return false;
  if (e->mode == S_MODE_NUMERIC) *d = e->value.Double[0];
  else if (e->mode == S_MODE_INTEGER || e->mode == S_MODE_LOGICAL)
    *d = static_cast<double>(e->value.Long[0]);
  else return false;
  return true;
}

void printColumn(const char *title, long p, const double *values) {
  // The caller's array is viewed as a p by 1 matrix without copying; the cast is there because the
  // struct holds a non-const pointer.
  hareMatrix m{p, 1, const_cast<double *>(values)};
  printDoubleMatrix(title, &m);
}

}  // namespace

// Overlays the user's options on the PORT settings, so it must run after divset has filled iv and
// v and after the scales have been set to 1. A null or zero-length control changes nothing, and
// when an option occurs twice the later one wins.
void setOptimControl(s_object *control, HareModel *model) {
  if (control == nullptr || control->length == 0) return;
  s_object *list = control;
  s_object *names = nullptr;
  if (control->mode == S_MODE_STRUCTURE) {
    list = control->value.tree[0];
    names = control->length > 1 ? control->value.tree[1] : nullptr;
  }
  if (list == nullptr || list->mode != S_MODE_LIST)
    throw glmxError("optimControl object must be a list.");
  static const char *intNames[3] = {"scale.upd", "eval.max", "iter.max"};
  static const char *realNames[11] = {"abs.tol", "rel.tol",   "x.tol",     "step.min",
                                      "step.max", "sing.step", "sing.tol",  "scale.tol",
                                      "scale.mod", "scale.fac", "rel.err"};
  // These are 1-based PORT positions in the order of realNames, with 38 skipped: rel.tol, at index
  // 1, has slot 32 and is written to v[31].
  static const int realSlots[11] = {31, 32, 33, 34, 35, 36, 37, 39, 40, 41, 42};
  for (long i = 0; i < list->length; i++) {
    // The separate names vector takes precedence. An element's own name is used when that vector
    // is absent, is not character, or is shorter than the list.
    const char *name = nullptr;
    if (names != nullptr && names->mode == S_MODE_CHARACTER && i < names->length)
      name = names->value.Char[i];
    else if (list->value.tree[i] != nullptr)
      name = list->value.tree[i]->name;
    if (name == nullptr) throw glmxError("optimControl option not found.");
    double d = 0;
    if (!firstValue(list->value.tree[i], &d))
      throw glmxError(hareMessage("attribute %s is not of the correct type.", name));
    bool found = false;
    for (int k = 0; k < 3 && !found; k++)
      if (!std::strcmp(name, intNames[k])) {
        // The cast drops any fraction, so eval.max = 200.7 stores 200 in iv[16].
        model->iv[15 + k] = static_cast<long>(d);
        found = true;
      }
    for (int k = 0; k < 11 && !found; k++)
      if (!std::strcmp(name, realNames[k])) {
        model->v[realSlots[k] - 1] = d;
        found = true;
      }
    if (!found && !std::strcmp(name, "scale.init")) {
      // A value at or below the smallest normal double leaves the scales unchanged, yet the option
      // still counts as found.
      if (d > 2.2250738585072014e-308)
        for (long j = 0; j < model->dim; j++) model->scale[j] = d;
      found = true;
    }
    if (!found) throw glmxError("optimControl option not found.");
  }
}

// Overwrites the symmetric p by p matrix M with its inverse: scale by the root of the diagonal,
// decompose, rebuild from reciprocal eigenvalues, unscale. For M = diag(4, 9) the scales are 2 and
// 3, the scaled matrix is the identity, and the result is diag(1/4, 1/9). The caller supplies p *
// p doubles for eigenvectors and p for every other work array.
long getGenInverse(long p, double *M, double *eigenvalues, double *eigenvectors, double *w1,
                   double *w2, double *scale) {
  if (p < 1) return 0;
  for (long i = 0; i < p; i++) {
    if (M[i * p + i] < 0) glmxWarning("Hessian matrix has a diagonal element less than zero");
    scale[i] = std::sqrt(std::fabs(M[i * p + i]));
  }
  // A column that is zero wherever the data count has a zero diagonal: it
  // contributes nothing to the inverse.
  for (long i = 0; i < p; i++)
    for (long j = 0; j < p; j++) {
      const double d = scale[i] * scale[j];
      M[i * p + j] = d > 0 ? M[i * p + j] / d : 0;
    }
  f_int n = p, matz = 1, ierr = 0;
  // rs_ returns the eigenvalues in ascending order, hence emax at p - 1. Its column-major layout
  // does not matter for the symmetric M, but it is why component i of eigenvector k is read at i +
  // p * k.
  rs_(&n, &n, M, eigenvalues, &matz, eigenvectors, w1, w2, &ierr);
  const double emax = eigenvalues[p - 1];
  if (emax == 0 || std::fabs(eigenvalues[0] / emax) < 1e-9)
    glmxWarning(
        "hessian matrix is poorly conditioned, Rao statistics may be poor. Similar scaling of all "
        "input variables may help.");
  for (long i = 0; i < p; i++)
    for (long j = 0; j < p; j++) {
      double s = 0;
      // Directions with an eigenvalue at or below 1e-12 of the largest are left out, because their
      // reciprocals would swamp the sum; this is what makes the inverse a generalised one.
      for (long k = 0; k < p; k++)
        if (eigenvalues[k] > 1e-12 * emax)
          s += eigenvectors[i + p * k] * eigenvectors[j + p * k] / eigenvalues[k];
      const double d = scale[i] * scale[j];
      M[i * p + j] = d > 0 ? s / d : 0;
    }
  return 0;
}

// After success model->hessian holds the covariance estimate. After failure model->failed is 1,
// beta is back at its starting values, and best and improved have not been used, so callers should
// test failed before reading the results.
void fitHareModel(HareData *data, HareModel *model, HareBestModel *best, int *improved,
                  HareDesign *design) {
  const long p = model->dim;
  model->failed = 0;
  std::vector<double> start(model->beta, model->beta + p);
  const long *pl = model->printLevel;
  if (pl[2] == 1) {
    glmxPrintf("\n\n=========== Fitting Model ============\n\n");
    glmxPrintf("\n\niter step Likelihood Gradient\n");
  }
  // liv and lv follow maxDim rather than p, and both arrays are zeroed over these lengths, so iv
  // and v must be allocated for maxDim. lh is the size of a packed triangle: p = 3 gives 6.
  f_int N = p, liv = 3 * model->maxDim + 59,
        lv = model->maxDim * (model->maxDim + 27) / 2 + 78, lh = p * (p + 1) / 2;
  for (long j = 0; j < p; j++) {
    // Bounds this wide leave the coefficients practically free although the bounded PORT routines
    // are used.
    model->bounds[2 * j] = -1e20;
    model->bounds[2 * j + 1] = 1e20;
  }
  bool gradientOnly = false;
  long code = 0;
  for (;;) {
    f_int alg = 2;
    for (long j = 0; j < liv; j++) model->iv[j] = 0;
    for (long j = 0; j < lv; j++) model->v[j] = 0;
    divset_(&alg, model->iv, &liv, &lv, model->v);
    if (model->iv[0] != 12) throw glmxError("abnormal return from divset.");
    // This has to follow divset, which would overwrite it, and precede setOptimControl, where
    // scale.upd may replace it.
    model->iv[15] = 1;
    for (long j = 0; j < p; j++) model->scale[j] = 1;
    setOptimControl(data->optimControl, model);
    hareActiveLists(model);
    double f = 1e20;
    long nIter = 0, nEval = 0;
    for (;;) {
      if (!gradientOnly)
        drmnhb_(model->bounds, model->scale, &f, model->optGrad, model->packedHessian, model->iv,
                &lh, &liv, &lv, &N, model->v, model->beta);
      else
        drmngb_(model->bounds, model->scale, &f, model->optGrad, model->iv, &liv, &lv, &N,
                model->v, model->beta);
      // The code is PORT's request: 1 asks for the function value at beta, 2 for the derivatives,
      // and 3 or more means the run has ended.
      code = model->iv[0];
      if (code <= 1) {
        nEval++;
        computeLogLik(data, model, design);
        // Setting iv[1] tells PORT that the point could not be evaluated, and f keeps its previous
        // value. PORT minimises, hence the sign change on logLik.
        if (!isFiniteValue(model->logLik)) model->iv[1] = 1;
        else f = -model->logLik;
      } else if (code == 2) {
        computeLogLikDerivs(data, model, design);
        bool bad = !isFiniteValue(model->logLik);
        for (long j = 0; j < p && !bad; j++) bad = !isFiniteValue(model->score[j]);
        for (long j = 0; j < p * p && !bad; j++) bad = !isFiniteValue(model->hessian[j]);
        if (bad) {
          model->iv[1] = 1;
          continue;
        }
        nIter++;
        if (pl[2] == 1) {
          glmxPrintf("%3ld %3ld  %10.6g", nIter, nEval, model->logLik);
          for (long j = 0; j < p; j++) glmxPrintf("%10.4g ", model->score[j]);
          glmxPrintf("\n                   ");
          for (long j = 0; j < p; j++) glmxPrintf("%10.4g ", model->beta[j]);
          glmxPrintf("\n");
        }
        nEval = 0;
        for (long j = 0; j < p; j++) model->optGrad[j] = -model->score[j];
        long k = 0;
        // The lower triangle is packed row by row: (0,0), (1,0), (1,1), (2,0) and so on.
        for (long i = 0; i < p; i++)
          for (long j = 0; j <= i; j++) model->packedHessian[k++] = -model->hessian[i * p + j];
      } else if (code >= 3 && code <= 7) {
        break;
      } else {
        break;
      }
    }
    // Codes from 8 up include PORT's evaluation and iteration limits, so a small eval.max also
    // leads here. The top of the outer loop then rebuilds iv, v, the scales and the user's options
    // for the second run.
    if (code >= 8 && !gradientOnly) {
      for (long j = 0; j < p; j++) model->beta[j] = start[j];
      gradientOnly = true;
      continue;
    }
    break;
  }
  // The last point evaluated may be a rejected trial step, so logLik is recomputed at the beta
  // PORT settled on.
  computeLogLik(data, model, design);
  if (code > 7) {
    glmxWarning("convergence failure - will try to recover");
    model->failed = 1;
    if (pl[2] == 1) glmxPrintf("convergence failure - will try to recover\n\n");
  }
  if (model->failed) {
    for (long j = 0; j < p; j++) model->beta[j] = start[j];
    computeLogLikDerivs(data, model, design);
    return;
  }
  computeLogLikDerivs(data, model, design);
  if (pl[2] == 1) {
    glmxPrintf("\n\n========== Model Fitting Complete: Convergence =========\n\n");
    printMessage(code - 2);
  }
  // The criteria are taken while the Hessian still holds the second derivatives; below it is
  // negated and then replaced by its inverse.
  hareCriteria(model, best, improved);
  if (pl[3] == 1) {
    glmxPrintf("\n\n=============== aicHare bicHare ================\n\n");
    glmxPrintf("Model Dimension = %ld\n", model->dim);
    glmxPrintf("Likelihood = %10.6g \nAdjusted Degrees of freedom = %10.6g\n", model->logLik,
               model->adjustedDf);
    glmxPrintf("aicHare = %10.6g\n", model->aicHare);
    glmxPrintf("Adjusted bicHare = %10.6g\n", model->bicHare);
  }
  if (pl[1] == 1) {
    glmxPrintf("\n\n============== Fitted Model ==================\n\n");
    printColumn("\nCoefficients", p, model->beta);
    printColumn("Gradient", p, model->score);
  }
  for (long i = 0; i < p * p; i++) model->hessian[i] = -model->hessian[i];
  std::vector<double> e(static_cast<size_t>(p)), z(static_cast<size_t>(p * p)),
      w1(static_cast<size_t>(p)), w2(static_cast<size_t>(p)), sc(static_cast<size_t>(p));
  getGenInverse(p, model->hessian, e.data(), z.data(), w1.data(), w2.data(), sc.data());
  if (pl[1] == 1) {
    hareMatrix m{p, p, model->hessian};
    printDoubleMatrix("Estimated Covariances", &m);
  }
}
