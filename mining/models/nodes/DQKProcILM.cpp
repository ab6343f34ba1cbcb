/*
 * DQKProcILM.cpp — the incremental linear-model node and its statistics:
 * the sums-of-squares table, standard errors, the predictor-parameter
 * matrix, large coefficient correlations and a Wald statistic per term.
 */
#include "DQKProcILM.h"

#include "dqkexception.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <vector>

DQK_FACTORY(DQKProcILM) { *out = new DQKProcILM(); }

// Until the properties are set, only coefficient correlations of 0.5 or more in absolute value are
// reported, and those with the intercept are left out.
DQKProcILM::DQKProcILM() : hasIntercept(1), absCorrThreshold(0.5), corrWithIntercept(false) {}

DQKProcILM::~DQKProcILM() {
  fit.erase(false);
  leastSquares.erase();
}

// Takes a specification that has already been parsed and checked, either from setProperty here or
// from the GLM node once it has added its family. Success clears the stored refusal, so init()
// will not repeat a reason that belonged to an earlier specification.
void DQKProcILM::setModel(const GLMModel& spec) {
  try {
    fit.erase(false);
    fit.setModel(spec);
    specRefusal.clear();
  } catch (const DQKException& e) {
    refuseSpecification(e.error ? e.error : "");
  }
}

// The reason is kept as well as reported because init() clears the messages: without the copy, the
// cause would be gone when init() finds no valid model.
void DQKProcILM::refuseSpecification(const char* reason) {
  specRefusal = reason ? reason : "";
  addError(specRefusal.c_str());
}

// Each failure to parse or accept a specification ends in refuseSpecification, so no exception
// from it leaves this method and the reason is still at hand in init().
void DQKProcILM::setProperty(DQKPropertyInfo* info) {
  if (info->isPropName("model.krml")) {
    try {
      GLMModel spec(info->getPropAsString());
      if (!spec.valid(false))
        refuseSpecification("invalid model specification");
      else
        setModel(spec);
    } catch (const DQKException& e) {
      refuseSpecification(e.error ? e.error : "");
    } catch (...) {
      refuseSpecification("internal error when setting model specification");
    }
  } else if (info->isPropName("corr.with.int")) {
    // Only a logical value of exactly 1 turns this on; every other value turns it off.
    corrWithIntercept = info->getPropAsLogical() == 1;
  } else if (info->isPropName("abs.corr.threshold")) {
    absCorrThreshold = info->getPropAsDouble();
  } else {
    DQKProc::setProperty(info);
  }
}

// Moves the triangular factor and the projected responses into the fit, adds the extra items
// through the virtual getters (the GLM node supplies five name and value pairs) and renders the
// whole as text. On false, an error has been added and text is left untouched.
bool DQKProcILM::document(std::string& text) {
  try {
    fit.R = leastSquares.getR(true);
    fit.QTY = leastSquares.getQTY(true);
    fit.extraCount = getNumModelExtras();
    fit.extraInfo = getModelExtraInfo();
  } catch (const DQKException& e) {
    addError(e.error ? e.error : "");
    return false;
  } catch (...) {
    addError("no fitted model to write");
    return false;
  }
  // Rendered whole before it is handed out: a document that fails half way
  // is reported, never passed off as complete.
  try {
    std::ostringstream os;
    fit.getXML(os);
    if (!os.good()) throw DQKException("failed to write the fitted model document");
    text = os.str();
    return true;
  } catch (const DQKException& e) {
    addError(e.error && *e.error ? e.error : "failed to write the fitted model document");
  } catch (...) {
    addError("failed to write the fitted model document");
  }
  return false;
}

void DQKProcILM::getProperty(DQKPropertyInfo* info) {
  if (info->isPropName("fitted.model.pmml")) {
    std::string text;
    // When the document fails, the property is left unset and the errors added by document() tell
    // why.
    if (document(text)) info->setPropAsString(text.c_str());
  } else {
    DQKProc::getProperty(info);
  }
}

// A response counts as categorical only if it has levels, whereas a name listed among the factors
// counts even with none.
bool DQKProcILM::isCategorical(const String& name) const {
  for (const FactorInfo& r : fit.responses)
    if (r.name == name && !r.levels.empty()) return true;
  for (const FactorInfo& f : fit.factors)
    if (f.name == name) return true;
  return false;
}

// Factors are searched before responses, so a name found in both takes the factor's count. A
// numeric response gives 0, which callers that divide by the result must rule out first; they do
// so with isCategorical or isFactor.
long DQKProcILM::levelCount(const String& name) const {
  if (name.empty()) DQK_ThrowException("Bad categorical variable name");
  for (const FactorInfo& f : fit.factors)
    if (f.name == name) return (long)f.levels.size();
  for (const FactorInfo& r : fit.responses)
    if (r.name == name) return (long)r.levels.size();
  DQK_ThrowException("Nonexistant categorical variable %s", name.c_str());
}

// Resets the sums and earlier results, then needs a valid specification before the base class sets
// up the model matrix. The later steps read modelMatrix.designColumns, so they must follow
// DQKProcModel::init().
void DQKProcILM::init() {
  leastSquares.resize(0, 0, 0);
  fit.erase(true);
  clearMessages();
  if (!fit.valid(true)) {
    addError("failed to initialize linear model object");
    // Say why: the refused specification, or none at all.
    if (!specRefusal.empty())
      addError(("the model specification (model.krml) was refused: " + specRefusal).c_str());
    else
      addError("no model specification (model.krml) has been set");
    return;
  }
  DQKProcModel::init();
  if (hasError() || getNumMessagesAtLevel(4) > 0) return;
  char info[200];
  // Eight bytes per double and 1048576 bytes per Mb: 100000 rows by 10 columns are 8000000 bytes,
  // shown as 7.63 Mb.
  const double mb = (double)getInputBuf(0)->getNumRows() * (double)modelMatrix.designColumns * 8 / 1048576;
  std::snprintf(info, sizeof info, "specified model will generate %d coefficients requiring %.2f Mb per chunk for the model matrix",
                (int)modelMatrix.designColumns, mb);
  addInformation(info);
  hasIntercept = fit.intercept ? 1 : 0;
  const strVector& vars = fit.termMatrix.rowNames();
  const strVector& termNames = fit.termMatrix.colNames();
  // A variable gets 1 when the model has an intercept and the variable is categorical with a term
  // of its own. applyRestrictions() then constrains its levels to sum to zero, and
  // computeModelStats() takes one degree of freedom off for it, so both rely on the same flags.
  mainEffectFactors.assign(vars.size(), 0);
  if (hasIntercept == 1 && !fit.factors.empty())
    for (size_t v = 0; v < vars.size(); ++v) {
      if (vars[v].empty()) DQK_ThrowException("Bad variable name");
      if (isCategorical(vars[v]) && std::find(termNames.begin(), termNames.end(), vars[v]) != termNames.end())
        mainEffectFactors[v] = 1;
    }
}

// getDataChunk() is virtual: the GLM node's version replaces the response and weights by working
// ones, and the same least squares then serve both nodes. An empty chunk adds nothing to the sums.
long DQKProcILM::processChunk() {
  long rows = getDataChunk();
  if (rows > 0) leastSquares.rowBind(modelMatrix, responseMatrix, weightMatrix, fit.intercept ? 1 : 0);
  return rows;
}

void DQKProcILM::execute() {
  long n = executeRequestRows();
  if (n < 0) {
    // Not ready yet: the rows come in a later call.  Only a broken buffer
    // ends the fit here; the end of the input is seen when rows are
    // released.
    if (hasError()) setDone(1);
    return;
  }
  // Releasing the rows may mark the node done, which is why the test for the end comes after it.
  // The solution and the statistics are computed once, from the sums of all chunks.
  try {
    processChunk();
    executeReleaseRows(n, 0);
    if (isDone()) {
      if (rowsUsed <= 0 || rowsWeighted <= 0) {  // rows of weight 0 only are no data either
        if (modelMatrix.nMissing() != 0) {
          char info[120];
          std::snprintf(info, sizeof info, "Data set has %d rows with one or more missing values",
                        (int)modelMatrix.nMissing());
          addInformation(info);
        }
        DQK_ThrowException("there is no valid data to fit the regression model");
      }
      // The order matters: computeModelStats() reads the coefficients and the restrictions that
      // backSolve() sets.
      backSolve();
      computeModelStats();
    }
  } catch (const DQKException& e) {
    addError(e.error ? e.error : "");
    setDone(1);
  } catch (...) {
    setDone(1);
    addError("internal error in linear regression proceedure during estimation");
  }
  // The chunk matrices are dropped after success and failure alike, but not before the end, since
  // backSolve() takes the coefficient names from the model matrix.
  if (isDone()) {
    modelMatrix.erase(false);
    modelMatrix.TMatrix<double>::resize(0UL, 0UL);
    responseMatrix = DoubleMatrix();
    weightMatrix = DoubleMatrix();
  }
}

// Solves the accumulated least squares for the coefficients. The restrictions go in first, because
// an intercept together with a full set of level columns has no unique solution. The GLM node
// calls this at the end of each pass, before it sets the row count back to 0; with a count of 0
// nothing is solved.
void DQKProcILM::backSolve() {
  if (getRowsDone() <= 0) return;
  applyRestrictions();
  strVector responseNames = fit.responses.names();
  strVector coefNames = modelMatrix.colNames();
  if (coefNames.empty()) DQK_ThrowException("missing coefficient names");
  DoubleMatrix b = leastSquares.coef(1e-13, true);
  b.setRowNames(coefNames);
  b.setColNames(responseNames);
  fit.coefficients = b;
}

// Adds sum-to-zero restrictions on factor levels, so that a model with an intercept and one column
// per level has a unique solution. Nothing is done without an intercept, factors or terms, or when
// restrictions are already present.
void DQKProcILM::applyRestrictions() {
  if (getRowsDone() <= 0 || hasIntercept != 1 || !leastSquares.getRestrictionRows().empty()) return;
  if (!leastSquares.isValid()) DQK_ThrowException("invalid linear least squares fit");
  const long p = leastSquares.getNRCol(), q = leastSquares.getNQTYCol();
  if (p < 1) DQK_ThrowException("no coefficients");
  if (q < 1) DQK_ThrowException("no dependent variables");
  const TermMatrix& tm = fit.termMatrix;
  if (!fit.intercept || tm.ncol() == 0 || fit.factors.empty()) return;
  if (termColumns.empty()) DQK_ThrowException("invalid terms indices");
  const strVector& vars = tm.rowNames();
  const strVector& termNames = tm.colNames();
  std::vector<bool> categorical(vars.size());
  for (size_t v = 0; v < vars.size(); ++v) {
    if (vars[v].empty()) DQK_ThrowException("Bad variable name");
    categorical[v] = isCategorical(vars[v]);
  }
  // H is one row of the restriction, with an entry per coefficient, and G its right-hand side,
  // with an entry per response. G stays zero, so each restriction says that the marked
  // coefficients sum to 0.
  dVector H, G;
  H.assign((size_t)p, 0.0);
  G.assign((size_t)q, 0.0);
  // Column 0 is the intercept, so the first term starts at 1. start moves on by the width of each
  // term, restricted or not; a wrong width would shift the restrictions of every later term.
  long start = 1;
  leastSquares.beginRestrictions();
  for (unsigned long t = 0; t < tm.ncol(); ++t) {
    std::vector<long> L;
    long width = 1;
    for (size_t v = 0; v < vars.size(); ++v) {
      if (!categorical[v] || tm(v, t) <= 0) continue;
      // An entry of 2 or more for a categorical variable leaves the whole term unrestricted, even
      // if earlier variables were already listed.
      if (tm(v, t) >= 2) {
        L.clear();
        break;
      }
      if (mainEffectFactors[v] != 1) continue;
      auto at = std::find(termNames.begin(), termNames.end(), vars[v]);
      if (at == termNames.end()) continue;
      long u = (long)(at - termNames.begin());
      // L holds the main-effect terms of the factors in this term, and width becomes the product
      // of their level counts: 3 levels and 2 levels make 6 columns.
      L.push_back(u);
      width *= (long)termColumns[(size_t)u + 1] - (long)termColumns[(size_t)u];
    }
    if (L.empty()) {
      width = (long)termColumns[t + 1] - (long)termColumns[t];
    } else {
      // The last factor varies fastest, so the factors are taken from the back with a growing
      // stride. For a 3-level A and a 2-level B whose interaction starts at column 6, B gives the
      // sums 6+7 and 8+9 with stride 1, then A gives 6+8+10 and 7+9+11 with stride 2. Four
      // restrictions on six columns leave (3-1)(2-1) = 2 free coefficients.
      long stride = 1, span = 1;
      for (size_t k = L.size(); k-- > 0;) {
        const long u = L[k];
        const long a = (long)termColumns[(size_t)u], b = (long)termColumns[(size_t)u + 1] - 1;
        if (b < a) DQK_ThrowException("Bad range [%d,%d]", (int)a, (int)b);
        const long levels = b - a + 1;
        span *= levels;
        // One sum fewer than there are groups is enough, as the last follows from the other
        // factors' sums. In the 3 by 2 example B has 6/2 = 3 groups and target 2, so 10+11 is not
        // added. The minimum of 1 covers a main effect, where width / levels - 1 is 0.
        const long target = std::max(1L, width / levels - 1);
        long count = 0;
        for (long pos = 0; pos < width;) {
          for (long r = 0; r < stride; ++r) {
            std::fill(H.begin(), H.end(), 0.0);
            std::fill(G.begin(), G.end(), 0.0);
            for (long i = 0; i < levels; ++i) {
              const long at = start + pos + r + stride * i;
              if (at >= 0 && at < p) H[(size_t)at] = 1.0;
            }
            // Only restrictions that addRestriction() accepts count towards the target.
            if (leastSquares.addRestriction(H, G)) ++count;
          }
          pos += span;
          if (count >= target) break;
        }
        stride *= levels;
      }
    }
    start += width;
  }
  leastSquares.endRestrictions();
}

// Builds the sums-of-squares table, degrees of freedom and standard errors of the linear model,
// then calls the three helpers that the GLM node's own version shares. It needs the coefficients
// from backSolve().
void DQKProcILM::computeModelStats() {
  const strVector responseNames = fit.responses.names();
  DoubleMatrix E = leastSquares.SCPE(true);
  TMatrix<double> R = leastSquares.getRegSS();
  TMatrix<double> D = leastSquares.getD();
  const unsigned long p = fit.coefficients.nrow(), q = responseNames.size();
  const TermMatrix& tm = fit.termMatrix;
  const unsigned long T = tm.ncol();
  std::vector<double> s(p);
  for (unsigned long i = 0; i < p; ++i) s[i] = std::sqrt(D(i));

  strVector sources{String("Regression")};
  for (unsigned long j = 0; j < T; ++j) sources.push_back(tm.colNames()[j]);
  sources.push_back(String("Error"));
  sources.push_back(String("Total"));
  // Row 0 is the regression, rows 1 to T are the terms, then come error and total: two terms give
  // five rows, with error in row 3 and total in row 4.
  const unsigned long nsrc = sources.size(), errRow = T + 1, totRow = T + 2;
  TMatrix<double> SS(nsrc, q, sources, responseNames);
  SS.set(0.0);
  TMatrix<long> DF(nsrc, q, sources, responseNames);
  DF.set(0);
  TMatrix<double> SE(p, q, fit.coefficients.rowNames(), responseNames);
  SE.set(0.0);
  std::vector<double> sigma(q, 1.0);

  const long rank = leastSquares.rank(1e-13, true);
  const long fitRank = leastSquares.fitRank();
  const lVector& pivot = leastSquares.getPivot(true);
  // Pivot entries count from 1 and those past the rank name the columns that could not be
  // estimated, so 1 is taken off to get coefficient indices.
  std::vector<long> aliased;
  for (long i = rank; i < (long)p && (size_t)i < pivot.size(); ++i) aliased.push_back(pivot[(size_t)i] - 1);

  // With an intercept, 100 observations and a fitted rank of 4 give 3 degrees for the regression,
  // 99 in total and 96 for the error. They do not depend on the response, so only column 0 of DF
  // is filled.
  const long dfReg = fitRank - (fit.intercept ? 1 : 0);
  const long dfTot = (long)leastSquares.getN(true) - 1;
  const long dfErr = dfTot - dfReg;
  DF(0, 0) = dfReg;
  DF(totRow, 0) = dfTot;
  DF(errRow, 0) = dfErr;
  for (unsigned long k = 0; k < q; ++k) {
    SS(errRow, k) = E(k, k);
    if (T > 0) {
      double reg = 0;
      // The intercept's share, at index 0, is not part of the regression sum of squares.
      for (unsigned long i = fit.intercept ? 1 : 0; i < p; ++i) reg += R(i, k);
      SS(0, k) = reg;
    }
    SS(totRow, k) = SS(errRow, k) + SS(0, k);
    // Without error degrees of freedom sigma stays at 1, which avoids a division by zero and
    // leaves the standard errors unscaled.
    if (dfErr > 0) sigma[k] = std::sqrt(SS(errRow, k) / (double)dfErr);
    for (unsigned long i = 0; i < p; ++i) SE(i, k) = s[i] * sigma[k];
  }
  // An aliased coefficient has no standard error of its own; NaN marks it as not estimated.
  for (long a : aliased)
    if (a >= 0 && (unsigned long)a < p)
      for (unsigned long k = 0; k < q; ++k) SE((unsigned long)a, k) = DQKObj::getDoubleNaN();
  const strVector& vars = tm.rowNames();
  for (unsigned long j = 0; j < T; ++j) {
    if (j + 1 >= termColumns.size()) DQK_ThrowException("invalid terms indices");
    const long c0 = (long)termColumns[j], c1 = (long)termColumns[j + 1];
    if (c1 - 1 < c0) DQK_ThrowException("Bad range [%d,%d]", (int)c0, (int)(c1 - 1));
    for (unsigned long k = 0; k < q; ++k) {
      double ss = 0;
      for (long c = c0; c < c1; ++c) ss += R((unsigned long)c, k);
      SS(j + 1, k) = ss;
    }
    // The term's degrees are the product of its factors' level counts, each less one if the factor
    // has a main effect. A with 3 levels and B with 2 give 2 * 1 = 2 when both have one, but 2 * 2
    // = 4 when only A does. A purely numeric term has 1. Aliased columns inside the term are then
    // taken off.
    long d = 1;
    for (size_t v = 0; v < vars.size(); ++v)
      if (tm(v, j) > 0 && fit.isFactor(vars[v])) d *= levelCount(vars[v]) - mainEffectFactors[v];
    for (long a : aliased)
      if (a >= c0 && a < c1) --d;
    DF(j + 1, 0) = d;
  }
  if (SE.length()) fit.standardErrors = SE;
  if (SS.length()) fit.deviance = SS;
  if (DF.length()) fit.df = DF;
  // computeCoefTable() must come before computeCorrelations(), which reads the table to skip pairs
  // that share a predictor.
  computeCoefTable();
  computeCorrelations();
  computeImportance();
}

// Fills one row per coefficient and one column per variable: 0 if the variable is not in the
// coefficient's term, the level number counted from 1 if it is categorical, otherwise its entry in
// the term matrix.
void DQKProcILM::computeCoefTable() {
  const TermMatrix& tm = fit.termMatrix;
  if (tm.ncol() == 0) return;
  const unsigned long p = fit.coefficients.nrow(), V = tm.nrow();
  const strVector& vars = tm.rowNames();
  TMatrix<long> PP(p, V, fit.coefficients.rowNames(), vars);
  PP.set(0);
  for (unsigned long j = 0; j < tm.ncol() && j + 1 < termColumns.size(); ++j) {
    const long first = (long)termColumns[j], end = (long)termColumns[j + 1];
    for (unsigned long v = 0; v < V; ++v) {
      const long e = tm(v, j);
      if (e == 0) continue;
      if (vars[v].empty()) DQK_ThrowException("Bad variable name");
      if (isCategorical(vars[v])) {
        const long Lv = levelCount(vars[v]);
        for (long c = first; c < end && (unsigned long)c < p; ++c) {
          // Dividing by the level counts of the later factors and taking the remainder undoes the
          // column order, last factor fastest. With A of 3 levels and B of 2, offset 3 gives B
          // level 3 % 2 + 1 = 2 and A level (3 / 2) % 3 + 1 = 2. The order must match the strides
          // in applyRestrictions().
          long o = c - first;
          for (unsigned long u = V - 1; u > v; --u)
            if (tm(u, j) > 0 && isCategorical(vars[u])) o /= levelCount(vars[u]);
          PP((unsigned long)c, v) = Lv > 0 ? o % Lv + 1 : 0;
        }
      } else {
        for (long c = first; c < end && (unsigned long)c < p; ++c) PP((unsigned long)c, v) = e;
      }
    }
  }
  if (PP.length()) fit.paramPredictor = PP;
}

// Lists the pairs of coefficients whose estimates are strongly correlated, found by scaling the
// inverse cross-product matrix by its diagonal.
void DQKProcILM::computeCorrelations() {
  DoubleMatrix A = leastSquares.XtXinv(1e-13, true);
  const unsigned long p = A.nrow();
  const TMatrix<long>& PP = fit.paramPredictor;
  // One coefficient has no pairs, and a table of another size, as when the model has no terms,
  // cannot be matched to the rows of A.
  if (p < 2 || p != PP.nrow()) return;
  std::vector<double> d(p);
  for (unsigned long i = 0; i < p; ++i) d[i] = std::sqrt(A(i, i));
  const unsigned long from = (fit.intercept && !corrWithIntercept) ? 1 : 0;
  strVector names;
  dVector values;
  const strVector& coef = fit.coefficients.rowNames();
  for (unsigned long i = from; i < p; ++i) {
    // A zero on the diagonal would make the division below fail, so such a coefficient is passed
    // over.
    if (d[i] == 0) continue;
    for (unsigned long j = i + 1; j < p; ++j) {
      if (d[j] == 0) continue;
      bool common = false;
      // Coefficients with a predictor in common, such as two levels of one factor, are expected to
      // be correlated and are not reported.
      for (unsigned long v = 0; v < PP.ncol() && !common; ++v) common = PP(i, v) > 0 && PP(j, v) > 0;
      if (common) continue;
      // With diagonal entries 4 and 9 and an off-diagonal of -3.6, r is -3.6 / 2 / 3 = -0.6. It
      // passes the default threshold of 0.5 by its absolute value and is stored with its sign.
      const double r = A(i, j) / d[i] / d[j];
      if (std::fabs(r) >= absCorrThreshold) {
        String n = i < coef.size() ? coef[i] : String("");
        n += " and ";
        n += j < coef.size() ? coef[j] : String("");
        names.push_back(n);
        values.push_back(r);
      }
    }
  }
  if (!names.empty()) {
    fit.corrThreshold = absCorrThreshold;
    fit.corrNames = names;
    fit.corrValues = values;
  }
}

// Computes a Wald statistic for each term and response: the term's coefficients b and their block
// M of the inverse cross-product matrix give b' M^-1 b.
void DQKProcILM::computeImportance() {
  DoubleMatrix A = leastSquares.XtXinv(1e-13, true);
  const TermMatrix& tm = fit.termMatrix;
  const unsigned long T = tm.ncol();
  if (T == 0) return;
  const long fitRank = leastSquares.fitRank();
  const lVector& pivot = leastSquares.getPivot(true);
  const unsigned long p = fit.coefficients.nrow(), q = fit.coefficients.ncol();
  TMatrix<double> W(T, q, tm.colNames(), fit.coefficients.colNames());
  W.set(0.0);
  TMatrix<long> D(T, 1);
  D.set(0);
  for (unsigned long j = 0; j < T && j + 1 < termColumns.size(); ++j) {
    const long c0 = (long)termColumns[j], c1 = (long)termColumns[j + 1], w = c1 - c0;
    // For a single column the form reduces to b squared over v: b = 2 and v = 0.25 give 16. If v
    // is not positive, the statistic and its degrees of freedom both stay 0.
    if (w == 1) {
      const double v = A((unsigned long)c0, (unsigned long)c0);
      if (v > 0) {
        D(j) = 1;
        for (unsigned long k = 0; k < q; ++k) {
          const double b = fit.coefficients((unsigned long)c0, k);
          W(j, k) = b * b / v;
        }
      }
      continue;
    }
    // Columns pivoted past the fitted rank carry no information of their own, so each one inside
    // the term costs a degree of freedom.
    long dj = w;
    for (long i = fitRank; i < (long)p && (size_t)i < pivot.size(); ++i)
      if (pivot[(size_t)i] - 1 >= c0 && pivot[(size_t)i] - 1 < c1) --dj;
    D(j) = dj;
    // Only columns with a positive diagonal enter the block, since a zero row and column would
    // make M singular. If none is left, the statistic stays 0.
    std::vector<unsigned long> part;
    for (long c = c0; c < c1; ++c)
      if (A((unsigned long)c, (unsigned long)c) > 0) part.push_back((unsigned long)c);
    const unsigned long m = part.size();
    if (m == 0) continue;
    DoubleMatrix M((long)m, (long)m), B((long)m, (long)q);
    for (unsigned long a = 0; a < m; ++a) {
      for (unsigned long b = 0; b < m; ++b) M(a, b) = A(part[a], part[b]);
      for (unsigned long k = 0; k < q; ++k) B(a, k) = fit.coefficients(part[a], k);
    }
    // Solving M S = B avoids forming the inverse of M. Each response has its statistic on the
    // diagonal of B'S; the other entries mix two responses and are not used.
    DoubleMatrix S = M.solve(B, 1e-13, true);
    DoubleMatrix BtS = B.crossprod(S, true);
    for (unsigned long k = 0; k < q; ++k) W(j, k) = BtS(k, k);
  }
  fit.setWaldStat(W, D);
}
