/*
 * DQKProcCoxReg.cpp — the Cox fit node.  The partial likelihood, gradient
 * and information are invariant to a shift of the covariates, so the first
 * pass centres by its first chunk's column means and every later pass by
 * the means over all rows; eta differs between the two only by a constant,
 * which cancels.
 */
#include "DQKProcCoxReg.h"

#include "DQKPropertyInfo.h"
#include "DQKProcPrinComp.h"
#include "dqkexception.h"
#include "dqkfilterbufreader.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

DQK_FACTORY(DQKProcCoxReg) { *out = new DQKProcCoxReg(); }

DQKProcCoxReg::DQKProcCoxReg()
    : logLik(0), prevLogLik(0), nullLogLik(0), epsilon(0.0001), maxIterations(20), iteration(0), passCountOffset(0),
      hasStrata(false), halving(false), finalPass(false), computeSurvival(true) {}

void DQKProcCoxReg::setModel(const SurvivalModel& model) {
  try {
    fit.erase(false);
    fit.setModel(model);
  } catch (const DQKException& e) {
    addError(e.error ? e.error : "");
  }
}

void DQKProcCoxReg::init() {
  fit.erase(true);
  hasStart = fit.responses.size() > 2;
  maxInputs = hasStart ? 2 : 1;
  DQKProcModel::init();
  if (hasError()) return;
  // every iteration and the survival pass read the inputs again
  if ((maxIterations > 1 || computeSurvival) && (!requireMultiPassInput(0) || !requireMultiPassInput(1))) return;
  try {
    if (!fit.valid(true)) DQK_ThrowException("failed to initialize model object");
    if (hasStart) {
      // The start-time rows come only through input 1, and they are read by
      // input 0's column positions.
      DQKBuf* b1 = getNumInputs() > 1 && getInputBufReader(1) ? getInputBuf(1) : nullptr;
      if (!b1) DQK_ThrowException("a model with a start time needs the start-time input (input 1)");
      DQKBuf* b0 = getInputBuf(0);
      bool same = b1->getNumColumns() == b0->getNumColumns();
      for (long i = 0; same && i < b0->getNumColumns(); ++i) {
        const char *a = b0->getColumnName(i), *b = b1->getColumnName(i);
        same = a && b && std::strcmp(a, b) == 0 && b0->getColumnType(i) == b1->getColumnType(i);
      }
      if (!same) DQK_ThrowException("input 1 does not carry the columns of input 0");
      ModelTerms& t = startMatrix.terms;
      t.factors = fit.factors;
      t.responses = fit.responses;
      t.termMatrix = fit.termMatrix;
      t.intercept = fit.intercept;
      t.weights = fit.weights;
      startMatrix.init(*b1);
    }
    finalPass = halving = weighted = hasStrata = false;
    iteration = 0;
    logLik = 0;
    prevLogLik = -DBL_MAX;
    nullLogLik = DQKObj::getDoubleNaN();
    p = (unsigned long)modelMatrix.designColumns;
    hessian = DoubleMatrix((long)p, (long)p);
    hessian.set(0.0);
    for (TMatrix<double>* v : {&gradient, &dataCenter, &beta, &step}) {
      *v = TMatrix<double>(p);
      v->set(0.0);
    }
    center.clear();
    columnSums.assign(p, 0.0);
    eventRows.clear();
    eventS1.clear();
    eventA.clear();
    survivalTable = TMatrix<double>();
    resetPass();
  } catch (const DQKException& e) {
    addError(e.error ? e.error : "");
    setDone(1);
  } catch (...) {
    addError("internal error in proceedure during initialization");
    setDone(1);
  }
}

void DQKProcCoxReg::resetPass() {
  riskSum = 0;
  S1.assign(p, 0.0);
  S2.assign(p * p, 0.0);
  haveStratum = haveTime = groupOpen = false;
  passStrata.clear();
  riskCount = 0;
  rowsUsed = rowsMissing = 0;
  logLik = 0;
  startCursor = ~0UL;
  startChunkRows = 0;
  startRows = 0;
  havePrevStart = false;
  hessian.set(0.0);
  gradient.set(0.0);
}

long DQKProcCoxReg::getDataChunk() {
  DQKBufReader* reader = getInputBufReader(0);
  const long rows = reader ? std::min(getNumRows(), reader->getRowsReady()) : 0;
  if (rows <= 0) {
    emptyChunk();
    return 0;
  }
  if (!fit.valid(true)) DQK_ThrowException("Invalid survival model");
  DQKNaNExclude view(reader);
  if (!fit.strata.empty()) view.setVariables(strVector{fit.strata});
  const long n = DQKProcModel::getDataChunk(view);
  if (n <= 0) return 0;
  weighted = weightMatrix.nrow() == (unsigned long)n;
  strataValues.clear();
  if (!fit.strata.empty()) {
    hasStrata = true;
    strataValues.resize((size_t)n);
    view.getDoubleArray(fit.strata, strataValues.data());
  }
  return n;
}

// Efron's contributions of the open tie group, then the group is closed.
void DQKProcCoxReg::closeGroup() {
  if (!groupOpen) return;
  groupOpen = false;
  const double d = (double)events.size();
  if (finalPass) {
    const double row[6] = {groupTime, W, riskCount, riskSum, D, haveStratum ? stratum : DQKObj::getDoubleNaN()};
    eventRows.insert(eventRows.end(), row, row + 6);
    eventS1.insert(eventS1.end(), S1.begin(), S1.end());
    eventA.insert(eventA.end(), A.begin(), A.end());
    return;
  }
  const double Wbar = W / d;
  std::vector<double> g(p);
  for (size_t k = 0; k < events.size(); ++k) {
    const Event& e = events[k];
    const double f = (double)k / d, den = riskSum - f * D;
    logLik += e.w * e.eta - Wbar * std::log(den);
    for (unsigned long a = 0; a < p; ++a) {
      g[a] = (S1[a] - f * A[a]) / den;
      gradient(a) += e.w * e.x[a] - Wbar * g[a];
    }
    for (unsigned long a = 0; a < p; ++a)
      for (unsigned long b = 0; b <= a; ++b) {
        const double h = Wbar * ((S2[a * p + b] - f * M[a * p + b]) / den - g[a] * (S1[b] - f * A[b]) / den);
        hessian(a, b) += h;
        if (b != a) hessian(b, a) += h;
      }
  }
}

// Asks input i for a chunk of getNumRows() rows; returns the rows it has
// ready, at most that many (0 without a reader, which is the node's error).
long DQKProcCoxReg::requestRows(int i) {
  DQKBufReader* reader = getInputBufReader(i);
  if (!reader) {
    setError("null input buf", i);
    return 0;
  }
  reader->setRequestRows(getNumRows());
  return std::min(getNumRows(), reader->getRowsReady());
}

// Makes rows of input 1 available at startCursor; returns the design rows
// of the current chunk, 0 when input 1 has no more.  The chunk's buffer
// rows are released when the next is read.  Input 1 has input 0's columns,
// so its design matrix is bound like input 0's and its responses are read
// through input 0's column numbers.
unsigned long DQKProcCoxReg::getDataStartChunk() {
  if (startCursor != ~0UL && startCursor < startRows) return startRows;
  startCursor = 0;
  startRows = 0;
  if (!hasStart) return 0;
  DQKBufReader* reader = getInputBufReader(1);
  if (!reader) {
    setError("null input buf", 1);
    return 0;
  }
  for (;;) {
    if (startChunkRows > 0) reader->releaseRows(startChunkRows);
    startChunkRows = 0;
    const long rows = requestRows(1);
    if (rows <= 0) return 0;
    startChunkRows = rows;
    if (!fit.valid(true)) DQK_ThrowException("Invalid survival model");
    DQKNaNExclude view(reader);
    if (!view.reader || !view.reader->getBuf()) DQK_ThrowException("Invalid DQKBufReader");
    if (!fit.strata.empty()) view.setVariables(strVector{fit.strata});
    view.addVariables(fit.termMatrix.rowNames());
    view.addVariables(fit.responses.names());
    if (!fit.weights.empty()) view.addVariable(fit.weights);
    const unsigned long N = startMatrix.construct(view);
    if (N == 0) continue;  // every row dropped: the next chunk
    startX.resize(N * p);
    for (unsigned long i = 0; i < N; ++i)
      for (unsigned long j = 0; j < p; ++j) startX[i * p + j] = startMatrix(i, j);
    startStatus.resize(N);
    startTimes.resize(N);
    if (view.getDoubleArray((int)responseColumns[0], startStatus.data()) != (long)N ||
        view.getDoubleArray((int)responseColumns[2], startTimes.data()) != (long)N)
      DQK_ThrowException("failed to extract all of the data from the buffer");
    startWeights.clear();
    if (!fit.weights.empty()) {
      startWeights.resize(N);
      if (view.getDoubleArray(fit.weights, startWeights.data()) != (long)N)
        DQK_ThrowException("failed to extract all of the data from the buffer");
    }
    startStrata.clear();
    if (!fit.strata.empty()) {
      startStrata.resize(N);
      if (view.getDoubleArray(fit.strata, startStrata.data()) != (long)N)
        DQK_ThrowException("failed to extract all of the data from the buffer");
    }
    startRows = N;
    return startRows;
  }
}

// Back to the first row of input 1 for the next pass.
void DQKProcCoxReg::rewindStart() {
  startCursor = ~0UL;
  startChunkRows = 0;
  startRows = 0;
  havePrevStart = false;
  if (!hasStart) return;
  if (DQKBufReader* r = getInputBufReader(1)) {
    if (!rewindInput(1)) return;
    r->setRequestRows(getNumRows());
  }
}

// Within a stratum run input 1 must come by decreasing start time: a row
// would otherwise leave the risk set too late, so the fit stops.
void DQKProcCoxReg::checkStartOrder() {
  const double s = startTimes[startCursor];
  const double st = hasStrata && !startStrata.empty() ? startStrata[startCursor] : 0.0;
  if (havePrevStart && st == prevStartStratum && s > prevStart)
    DQK_ThrowException("the start-time input is not sorted by decreasing start time within each stratum: %g follows %g",
                       s, prevStart);
  havePrevStart = true;
  prevStart = s;
  prevStartStratum = st;
}

// Moves input 1's cursor to the first row of stratum s.
void DQKProcCoxReg::skipToStratum(double s) {
  while (getDataStartChunk() > 0) {
    checkStartOrder();
    if (startStrata[startCursor] == s) return;
    ++startCursor;
  }
}

// Before the events at time t: rows whose start time is not below t leave
// the risk set.
void DQKProcCoxReg::removeStarted(double t) {
  const double failure = fit.failureCode, censor = fit.rightCensorCode;
  while (getDataStartChunk() > 0) {
    checkStartOrder();
    const unsigned long c = startCursor;
    const double status = startStatus[c];
    if (status == failure || status == censor) {
      if (hasStrata && startStrata[c] != stratum) return;
      if (startTimes[c] < t) return;
      const double* raw = &startX[c * p];
      double eta = 0;
      for (unsigned long j = 0; j < p; ++j) eta += (raw[j] - center[j]) * beta(j);
      const double r = (startWeights.size() == startRows ? startWeights[c] : 1.0) * std::exp(eta);
      riskSum -= r;
      riskCount -= 1;
      for (unsigned long a = 0; a < p; ++a) {
        const double xa = raw[a] - center[a];
        S1[a] -= r * xa;
        for (unsigned long b = 0; b <= a; ++b) S2[a * p + b] -= r * xa * (raw[b] - center[b]);
      }
    }
    ++startCursor;
  }
}

// The centre of the design columns, the means over the first chunk of
// the first pass, which every later pass keeps.
void DQKProcCoxReg::computeCenter(unsigned long rows) {
  center.assign(p, 0.0);
  for (unsigned long j = 0; j < p; ++j) center[j] = columnSums[j] / (double)rows;
}

long DQKProcCoxReg::processChunk() {
  const long n = getDataChunk();
  if (n <= 0) return 0;
  const unsigned long N = (unsigned long)n;
  if (iteration == 0 && !finalPass) {
    for (unsigned long j = 0; j < p; ++j)
      for (unsigned long i = 0; i < N; ++i) columnSums[j] += modelMatrix(i, j);
    if (center.empty()) computeCenter(N);
  }
  const double failure = fit.failureCode, censor = fit.rightCensorCode;
  std::vector<double> x(p);
  for (unsigned long i = 0; i < N; ++i) {
    const double status = responseMatrix(i, 0), t = responseMatrix(i, 1);
    const double w = weighted ? weightMatrix(i, 0) : 1.0;
    if (hasStrata && (!haveStratum || strataValues[i] != stratum)) {
      closeGroup();
      riskSum = 0;
      std::fill(S1.begin(), S1.end(), 0.0);
      std::fill(S2.begin(), S2.end(), 0.0);
      riskCount = 0;
      stratum = strataValues[i];
      // A stratum's risk sets are built from its rows in one run: rows of
      // it that come back after another stratum would make a second,
      // separate set of risk sets, and a wrong fit.
      if (!passStrata.insert(stratum).second)
        DQK_ThrowException("the data are not grouped by stratum: stratum %g comes again after another stratum", stratum);
      haveStratum = true;
      haveTime = false;
      if (hasStart) skipToStratum(stratum);
    }
    // Rows join the risk set as they are read: a later stop time within
    // the stratum would be fitted wrongly, so it stops the fit.
    if (haveTime && t > lastTime)
      DQK_ThrowException("the data are not sorted by decreasing stop time within each stratum: %g follows %g", t,
                         lastTime);
    lastTime = t;
    haveTime = true;
    if (status != failure && status != censor) {
      closeGroup();
      continue;
    }
    double eta = 0;
    for (unsigned long j = 0; j < p; ++j) {
      x[j] = modelMatrix(i, j) - center[j];
      eta += x[j] * beta(j);
    }
    const double r = w * std::exp(eta);
    const bool event = status == failure;
    if (!event || !groupOpen || t != groupTime) {
      closeGroup();
      if (event && hasStart) removeStarted(t);
    }
    riskSum += r;
    riskCount += 1;
    for (unsigned long a = 0; a < p; ++a) {
      S1[a] += r * x[a];
      for (unsigned long b = 0; b <= a; ++b) S2[a * p + b] += r * x[a] * x[b];
    }
    if (!event) continue;
    if (!groupOpen) {
      groupOpen = true;
      groupTime = t;
      D = W = 0;
      A.assign(p, 0.0);
      M.assign(p * p, 0.0);
      events.clear();
    }
    for (unsigned long a = 0; a < p; ++a) {
      A[a] += r * x[a];
      for (unsigned long b = 0; b <= a; ++b) M[a * p + b] += r * x[a] * x[b];
    }
    D += r;
    W += w;
    events.push_back(Event{w, eta, x});
  }
  return n;
}

void DQKProcCoxReg::endOfPass() {
  closeGroup();
  if (rowsUsed <= 0) {
    if (const long m = modelMatrix.nMissing()) {
      char msg[120];
      std::snprintf(msg, sizeof msg, "Data set has %d rows with one or more missing values", (int)m);
      addInformation(msg);
    }
    DQK_ThrowException("there is no valid data to fit the model");
  }
  if (finalPass) {
    buildSurvival();
    setDone(1);
    return;
  }
  if (std::isnan(nullLogLik)) nullLogLik = logLik;
  const double change = std::fabs(prevLogLik - logLik), tolerance = std::fabs(prevLogLik) * epsilon;
  if (iteration > 0 && prevLogLik > logLik) {
    finalPass = tolerance > change;
    halving = true;
    for (unsigned long j = 0; j < p; ++j) {
      step(j) /= 2;
      beta(j) -= step(j);
    }
  } else {
    DoubleQR qr = hessian.qr(true);
    const long rank = qr.rank(1e-13, true);
    if (rank < (long)p) DQK_ThrowException("hessian is rank defficient: %d < %d", (int)rank, (int)p);
    DoubleMatrix g((long)p, 1L);
    for (unsigned long j = 0; j < p; ++j) g(j, 0) = gradient(j);
    DoubleMatrix s = qr.solve(g, 1e-13, true);
    halving = false;
    if (iteration == 0) {
      for (unsigned long j = 0; j < p; ++j) dataCenter(j) = columnSums[j] / (double)rowsUsed;
    } else {
      // Later passes are centred by the means: the step's eta shift is a constant.
    }
    for (unsigned long j = 0; j < p; ++j) {
      step(j) = s(j, 0);
      beta(j) += step(j);
    }
    ++iteration;
    finalPass = tolerance > change || iteration >= maxIterations;
  }
  if (finalPass) {
    if (iteration >= maxIterations && change > tolerance) {
      char msg[120];
      std::snprintf(msg, sizeof msg, "exceeded the maximumn number of iterations %d", (int)maxIterations);
      addWarning(msg);
    }
    TMatrix<double> coef(beta);
    coef.setRowNames(modelMatrix.colNames());
    fit.coefficients = coef;
    fit.hessian = hessian;
    fit.nobs = (long)rowsUsed;
    fit.missing = (long)rowsMissing;
    TMatrix<double> c(dataCenter);
    c.setRowNames(modelMatrix.colNames());
    fit.centers = c;
    fit.logLike = logLik;
    fit.nullLike = nullLogLik;
    if (!computeSurvival) setDone(1);
  } else {
    prevLogLik = logLik;
  }
  center.assign(dataCenter.ptr(), dataCenter.ptr() + p);
  resetPass();
  eventRows.clear();
  eventS1.clear();
  eventA.clear();
}

// The cumulative baseline hazard at centred covariates and its variance,
// each stratum's times in increasing order, the last stratum first.
void DQKProcCoxReg::buildSurvival() {
  const size_t rows = eventRows.size() / 6;
  if (rows == 0) return;
  DoubleMatrix U = fit.hessian.choleski(true);
  TMatrix<double> table(rows, 6);
  double H = 0, V = 0, cur = 0;
  bool haveCur = false;
  std::vector<double> v(p, 0.0);
  for (size_t k = rows; k-- > 0;) {
    const double* e = &eventRows[k * 6];
    const double s = e[3], Dk = e[4], E = e[1];
    const double st = e[5];
    if (!haveCur || !(st == cur || (std::isnan(st) && std::isnan(cur)))) {
      H = V = 0;
      std::fill(v.begin(), v.end(), 0.0);
      cur = st;
      haveCur = true;
    }
    if (weighted) {
      H += E / s;
      V += s > Dk ? E / ((s - Dk) * s) : E;
      for (unsigned long j = 0; j < p; ++j) v[j] += eventS1[k * p + j] / (s * s);
    } else {
      for (double q = 0; q < E; q += 1) {
        const double f = q / E, G = s - f * Dk;
        H += 1 / G;
        V += 1 / (G * G);
        for (unsigned long j = 0; j < p; ++j) v[j] += (eventS1[k * p + j] - f * eventA[k * p + j]) / (G * G);
      }
    }
    DoubleMatrix vv((long)p, 1L);
    for (unsigned long j = 0; j < p; ++j) vv(j, 0) = v[j];
    DoubleMatrix z = U.backsolve(vv, 1, true);
    double q = 0;
    for (unsigned long j = 0; j < p; ++j) q += z(j, 0) * z(j, 0);
    const size_t out = rows - 1 - k;
    table(out, 0) = e[0];
    table(out, 1) = E;
    table(out, 2) = e[2];
    table(out, 3) = H;
    table(out, 4) = V + q;
    table(out, 5) = st;
  }
  const bool strata = !fit.strata.empty();
  TMatrix<double> cut(rows, strata ? 6 : 5);
  for (size_t r = 0; r < rows; ++r)
    for (unsigned long c = 0; c < cut.ncol(); ++c) cut(r, c) = table(r, c);
  cut.setColNames(strata ? strVector{String("time"), String("dead"), String("risk"), String("hazard"), String("var(H)"), String("strata")}
                         : strVector{String("time"), String("dead"), String("risk"), String("hazard"), String("var(H)")});
  survivalTable = cut;
  fit.setSurvival(cut);
}

void DQKProcCoxReg::execute() {
  const long n = executeRequestRows();
  if (n < 0) return;
  DQKBufReader* r = getInputBufReader(0);
  try {
    // Input 1 is read at its own pace inside the pass: only input 0's rows
    // make the chunk.
    const long n0 = std::min(getNumRows(), r->getRowsReady());
    processChunk();
    r->releaseRows(n0);
    incrementRowsDone(n0);
    if (r->getEOF() && r->getRowsReady() == 0) {
      endOfPass();
      if (!isDone() && rewindInput(0)) {
        r->setRequestRows(getNumRows());
        setRowsDone(0);
        rewindStart();
      }
    }
  } catch (const DQKException& e) {
    addError(e.error ? e.error : "");
    setDone(1);
  } catch (...) {
    addError("internal error in proceedure during estimation");
    setDone(1);
  }
  if (isDone()) {
    emptyChunk();
    if (DQKBufWriter* w = getOutputBufWriter(0)) w->setEOF();
  }
}

void DQKProcCoxReg::setProperty(DQKPropertyInfo* info) {
  if (info->isPropName("model.krml")) {
    try {
      SurvivalModel spec(info->getPropAsString());
      if (!spec.valid(false)) DQK_ThrowException("invalid Cox regression model specification");
      setModel(spec);
    } catch (const DQKException& e) {
      addError(e.error ? e.error : "");
    } catch (...) {
      addError("internal error while reading model specification");
    }
  } else if (info->isPropName("fitted.model.pmml")) {
    // The named file is replaced only by a whole document.
    try {
      if (!fit.valid(false)) DQK_ThrowException("the Cox model has not been fitted");
      std::ostringstream os;
      fit.getXML(os);
      if (!os.good()) DQK_ThrowException("internal error when writing survival model XML file");
      dqkWriteFileAtomically(info->getPropAsString(), os.str(), "internal error when writing survival model XML file");
    } catch (const DQKException& e) {
      addError(e.error ? e.error : "");
    } catch (...) {
      addError("internal error when writing survival model XML file");
    }
  } else if (info->isPropName("data.pass.count")) {
    passCountOffset = (std::int32_t)info->getPropAsINT32();
  } else if (info->isPropName("max.iterations")) {
    maxIterations = info->getPropAsINT32();
  } else if (info->isPropName("epsilon")) {
    epsilon = info->getPropAsDouble();
  } else if (info->isPropName("compute.survival")) {
    computeSurvival = info->getPropAsLogical() == 1;
  } else {
    DQKProcModel::setProperty(info);
  }
}

void DQKProcCoxReg::getProperty(DQKPropertyInfo* info) {
  if (info->isPropName("fitted.model.pmml")) {
    // Before a fit there is no document: an empty text, no error.
    std::string text;
    try {
      if (fit.valid(false)) {
        std::ostringstream os;
        fit.getXML(os);
        if (!os.good()) DQK_ThrowException("internal error when writing survival model XML file");
        text = os.str();
      }
    } catch (const DQKException& e) {
      addError(e.error ? e.error : "");
      text.clear();
    }
    info->setPropAsString(text.c_str());
  } else if (info->isPropName("data.pass.count")) {
    info->setPropAsINT32((long)(iteration + passCountOffset));
  } else {
    DQKProcModel::getProperty(info);
  }
}
