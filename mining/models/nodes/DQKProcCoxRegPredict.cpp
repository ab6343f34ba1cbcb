/*
 * DQKProcCoxRegPredict.cpp — the Cox scoring node.
 */
#include "DQKProcCoxRegPredict.h"

#include "DQKProcPrinCompPredict.h"
#include "DQKPropertyInfo.h"
#include "dqkexception.h"

#include <cmath>
#include <cstring>

// Scores input rows with a fitted Cox model. The model must be in the fit member before init(),
// which factors its Hessian, picks the survival mode and resolves the time and strata columns. For
// each chunk, processChunk() calls getDataChunk() for the design rows with their times and strata,
// then writes risk, its standard error and, if a survival time was given, the survival read from
// the baseline table by hazard().
DQK_FACTORY(DQKProcCoxRegPredict) { *out = new DQKProcCoxRegPredict(); }

DQKProcCoxRegPredict::DQKProcCoxRegPredict()
    : survivalTime(DQKObj::getDoubleNaN()), timeColumn(-1), strataColumn(-1), survivalMode(0), computeRisk(false) {}

// The Cholesky factor and the chunk arrays are not copied: init() computes the factor again from
// the copied fit, and getDataChunk() refills the arrays.
DQKProcCoxRegPredict::DQKProcCoxRegPredict(const DQKProcCoxRegPredict& o)
    : DQKProcPredict(o), fit(o.fit), survivalTime(o.survivalTime), survivalTimeColumn(o.survivalTimeColumn),
      timeColumn(o.timeColumn), strataColumn(o.strataColumn), survivalMode(o.survivalMode),
      computeRisk(o.computeRisk) {}

void DQKProcCoxRegPredict::setXML(const char* text) {
  try {
    CoxRegFitHandler handler(fit);
    dqkParseDocumentOrFile(handler, text);
  } catch (const DQKException& e) {
    addError(e.error ? e.error : "");
  }
}

// A fixed time and a time column exclude each other: setting either clears the other, so the last
// one set decides the mode in init(). A null column name becomes an empty one, which leaves
// survival off.
void DQKProcCoxRegPredict::setProperty(DQKPropertyInfo* info) {
  if (info->isPropName("survival.time")) {
    survivalTime = info->getPropAsDouble();
    survivalTimeColumn.clear();
  } else if (info->isPropName("survival.time.column")) {
    const char* name = info->getPropAsString();
    survivalTimeColumn = name ? name : "";
    survivalTime = DQKObj::getDoubleNaN();
  } else {
    DQKProcPredict::setProperty(info);
  }
}

void DQKProcCoxRegPredict::generatePredictCSource() {
  if (distributionDirectory.empty() || sourceDirectory.empty()) DQK_ThrowException("Missing directory names");
  fit.generatePredictCSource(distributionDirectory, sourceDirectory, modelMatrix);
}

void DQKProcCoxRegPredict::init() {
  DQKProcPredict::init();
  if (hasError()) return;
  try {
    choleskyFactor = fit.hessian.choleski(true);
    // Reset first, so that a second init() does not keep columns or a mode from earlier settings.
    timeColumn = strataColumn = -1;
    survivalMode = 0;
    computeRisk = false;
    for (const OutputInfo& o : outputs)
      if (o.type == RISK || o.type == RISK_SE) computeRisk = true;
    DQKBuf* buf = getInputBuf(0);
    auto columnOf = [&](const String& name) {
      for (long c = 0; buf && c < buf->getNumColumns(); ++c) {
        const char* n = buf->getColumnName(c);
        if (n && name == n) return (std::int32_t)c;
      }
      return (std::int32_t)-1;
    };
    if (!std::isnan(survivalTime)) {
      survivalMode = 1;
      computeRisk = true;
    } else if (!survivalTimeColumn.empty()) {
      if (!generateSource) {
        timeColumn = columnOf(survivalTimeColumn);
        if (timeColumn < 0)
          DQK_ThrowException("time column %s does not exist in the input data buffer", survivalTimeColumn.c_str());
      }
      survivalMode = 2;
      computeRisk = true;
    }
    if (survivalMode != 0) {
      // A fit run with compute.survival off builds no baseline table; it can still give risks, but
      // not survival.
      if (fit.baselineSurvival.nrow() == 0)
        DQK_ThrowException("cannot compute survival estimates: Cox model has no baseline survival.");
      if (!fit.valid(true)) DQK_ThrowException("Invalid survival model");
      // Only survival needs the stratum, because the relative risk does not depend on the baseline
      // hazard.
      if (!fit.strata.empty() && !generateSource) {
        strataColumn = columnOf(fit.strata);
        if (strataColumn < 0)
          DQK_ThrowException("strata column %s does not exist in the input data buffer", fit.strata.c_str());
      }
    }
  } catch (const DQKException& e) {
    release();
    addError(e.error ? e.error : "");
  }
}

long DQKProcCoxRegPredict::getDataChunk() {
  DQKBufReader* r = getInputBufReader(0);
  if (!r || r->getRowsReady() <= 0) {
    emptyChunk();
    return 0;
  }
  DQKNaNExclude view(r);
  // The extra columns join the view before the base class reads the chunk, so the n rows it
  // reports and the arrays extracted below refer to the same rows.
  if (timeColumn >= 0) view.addVariable(survivalTimeColumn);
  if (strataColumn >= 0) {
    if (!fit.valid(true)) DQK_ThrowException("Invalid survival model");
    view.addVariable(fit.strata);
  }
  const long n = DQKProcPredict::getDataChunk(view);
  times.clear();
  strataValues.clear();
  if (n > 0) {
    if (timeColumn >= 0) {
      times.resize((size_t)n);
      view.getDoubleArray((int)timeColumn, times.data());
    }
    if (strataColumn >= 0) {
      strataValues.resize((size_t)n);
      view.getDoubleArray((int)strataColumn, strataValues.data());
    }
  }
  return n;
}

// A step function: the last row of stratum m whose time is not above t wins. With times 2 and 5
// and hazards 0.1 and 0.3, t = 4 gives 0.1, and t = 1 gives 0, hence survival 1.
double DQKProcCoxRegPredict::hazard(double t, double m) const {
  const TMatrix<double>& b = fit.baselineSurvival;
  const unsigned long rows = b.nrow();
  if (rows == 0) return DQKObj::getDoubleNaN();
  const bool strata = b.ncol() >= 6;
  bool seen = false;
  double h = 0;
  for (unsigned long i = 0; i < rows; ++i) {
    if ((strata ? b(i, 5) : 0.0) != m) continue;
    seen = true;
    if (b(i, 0) <= t) h = b(i, 3);  // times increase within a stratum
  }
  return seen ? h : DQKObj::getDoubleNaN();  // a stratum the table lacks has no survival
}

void DQKProcCoxRegPredict::processChunk() {
  const long n = getDataChunk();
  if (n < 1) {
    writeMissingChunk();
    return;
  }
  const unsigned long p = fit.coefficients.nrow();
  if (modelMatrix.ncol() != p)
    DQK_ThrowException("number of columns in the model matrix does not match the number of coefficients");
  // Risk and its standard error are computed even when no output asks for
  // them: the pass-through outputs of the chunk are written with them.
  const unsigned long cols = survivalMode != 0 ? 3 : 2;
  TMatrix<double> result((unsigned long)n, cols);
  // The coefficients are applied to centred covariates because the baseline hazard was accumulated
  // at these same centres; uncentred rows would scale every risk by a constant and make the
  // survival wrong.
  modelMatrix.center(fit.centers);
  // U'z = x for every row at once (U the upper Cholesky factor): v = z'z.
  DoubleMatrix xt((long)p, n);
  for (unsigned long i = 0; i < (unsigned long)n; ++i)
    for (unsigned long j = 0; j < p; ++j) xt(j, i) = modelMatrix(i, j);
  DoubleMatrix z = choleskyFactor.backsolve(xt, 1, true);
  const bool tableStrata = fit.baselineSurvival.ncol() >= 6;
  const bool useStrata = strataColumn >= 0 && tableStrata;
  // Without strata one fixed time means one hazard for all rows, so the table is scanned once, not
  // per row.
  double fixedH = survivalMode == 1 && !useStrata ? hazard(survivalTime, 0.0) : 0;
  for (unsigned long i = 0; i < (unsigned long)n; ++i) {
    double eta = 0, v = 0;
    for (unsigned long j = 0; j < p; ++j) {
      eta += modelMatrix(i, j) * fit.coefficients(j);
      v += z(j, i) * z(j, i);
    }
    const double risk = std::exp(eta);
    result(i, 0) = risk;
    result(i, 1) = std::sqrt(risk * v);
    if (survivalMode != 0) {
      const double m = useStrata ? strataValues[i] : 0.0;
      const double t = survivalMode == 1 ? survivalTime : times[i];
      const double H = survivalMode == 1 && !useStrata ? fixedH : hazard(t, m);
      // For H = 0.1 and risk 2 this is exp(-0.2), about 0.82; a NaN hazard carries through as a
      // NaN survival.
      result(i, 2) = std::exp(-H * risk);
    }
  }
  strVector names{String("risk"), String("riskSE")};
  if (survivalMode != 0) names.push_back(String("survival"));
  result.setColNames(names);
  writeOutputData(result, nullptr, nullptr, nullptr, false);
  emptyChunk();
}
