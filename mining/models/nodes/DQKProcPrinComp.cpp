/*
 * DQKProcPrinComp.cpp — the principal-components node.
 */
#include "DQKProcPrinComp.h"

#include "DQKPropertyInfo.h"
#include "dqkexception.h"
#include "dqkfilterbufreader.h"
#include "platform/outfile/outfile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <sstream>

DQK_FACTORY(DQKProcPrinComp) { *out = new DQKProcPrinComp(); }

DQKProcPrinComp::DQKProcPrinComp() : m_missingRows(0), m_varFraction(0.9), m_useCorrelations(true) {}

DQKProcPrinComp::DQKProcPrinComp(const DQKProcPrinComp& o)
    : DQKProc(), m_missingRows(0), m_varFraction(o.m_varFraction), m_useCorrelations(o.m_useCorrelations) {
  setNumRows(const_cast<DQKProcPrinComp&>(o).getNumRows());
}

DQKProcPrinComp::~DQKProcPrinComp() {}

const PrinCompFit* DQKProcPrinComp::setModel(const MiningModel& model) {
  try {
    m_fit.erase(false);
    m_fit.setModel(model);
    return &m_fit;
  } catch (const DQKException& e) {
    addError(e.error ? e.error : "");
    return nullptr;
  }
}

void DQKProcPrinComp::init() {
  m_modelMatrix.erase(false);
  m_weights = DoubleMatrix();
  m_missingRows = 0;
  clearMessages();
  DQKProc::init();
  checkBufs(1, 1, 0, 1);
  if (hasError()) return;
  // A new run starts from empty sums: an earlier run's rows must not be
  // counted again.
  m_covariance.~Covariance();  // the accumulator has no assignment
  new (&m_covariance) Covariance();
  m_termIndex.clear();
  try {
    m_fit.erase(true);
    ModelTerms& t = m_modelMatrix.terms;
    t.factors = m_fit.factors;
    t.responses = m_fit.responses;
    t.termMatrix = m_fit.termMatrix;
    t.intercept = m_fit.intercept;
    t.weights = m_fit.weights;
    m_modelMatrix.init(*getInputBuf(0));
    if (m_varFraction <= 0 || m_varFraction > 1) m_varFraction = 0.9;
  } catch (const DQKException& e) {
    addError(e.error ? e.error : "");
    setDone(1);
  }
  if (DQKBufReader* r = getInputBufReader(0)) r->setRequestRows(std::min(getNumRows(), r->getBuf()->getNumRows()));
}

long DQKProcPrinComp::getDataChunk() {
  DQKBufReader* reader = getInputBufReader(0);
  const long a = reader ? std::min(reader->getRowsReady(), getNumRows()) : 0;
  if (a <= 0) {
    m_modelMatrix.erase(true);
    m_weights = DoubleMatrix();
    return 0;
  }
  if (!reader->getBuf()) DQK_ThrowException("Invalid DQKBufReader");
  DQKNaNExclude filter(reader);
  filter.setVariables(m_fit.termMatrix.rowNames());
  if (!m_fit.weights.empty()) filter.addVariable(m_fit.weights);
  const long count = (long)m_modelMatrix.construct(filter);
  m_missingRows += a - count;
  if (count == 0) return 0;
  if (!m_fit.weights.empty()) {
    m_weights = DoubleMatrix(count, 1L);
    filter.getDoubleArray(m_fit.weights, m_weights.ptr());
    for (long i = 0; i < count; ++i)
      if (m_weights.ptr()[i] < 0)
        DQK_ThrowException("weight vector, %s, has negative values", m_fit.weights.c_str());
  }
  if (m_termIndex.empty()) m_termIndex = m_modelMatrix.termColumns;
  return count;
}

long DQKProcPrinComp::processChunk() {
  const long n = getDataChunk();
  if (n > 0) {
    m_covariance.rowBind(m_modelMatrix, m_weights, true);
  }
  return n;
}

void DQKProcPrinComp::execute() {
  const long r = executeRequestRows();
  if (r < 0) {
    setDone(1);
    return;
  }
  try {
    processChunk();
    executeReleaseRows(r, 0);
    if (!isDone()) return;
    if (getRowsDone() - m_missingRows <= 0) {
      if (const long m = m_modelMatrix.nMissing()) {
        char msg[120];
        std::snprintf(msg, sizeof msg, "Data set has %d rows with one or more missing values", (int)m);
        addInformation(msg);
      }
      DQK_ThrowException("there is no valid data for the computations");
    }
    m_covariance.scale(m_useCorrelations, true);
    DoubleMatrix vectors;
    DoubleMatrix values = m_covariance.eigen(vectors, true);
    const long len = (long)values.nrow();
    if (len == 0) DQK_ThrowException("Eigen computations failed");
    vectors.setRowNames(m_modelMatrix.colNames());
    double total = 0;
    for (long i = 0; i < len; ++i) total += values(i);
    // One row has no covariances and a constant variable no correlations:
    // the fit stopped without a document and without a word.
    if (!std::isfinite(total))
      DQK_ThrowException(m_useCorrelations ? "the correlations are not defined: a variable is constant or there is one row"
                                           : "the covariances are not defined: there is one row");
    long k = 0;
    double share = 0;
    while (k < len && m_varFraction >= share) {
      share += values(k) / total;
      ++k;
    }
    const long p = (long)vectors.nrow();
    strVector names;
    for (long i = 1; i <= k; ++i) names.push_back(String(("Component" + std::to_string(i)).c_str()));
    DoubleMatrix kept(k, 1L), loadings(p, k);
    for (long i = 0; i < k; ++i) kept(i) = values(i);
    for (long j = 0; j < k; ++j)
      for (long i = 0; i < p; ++i) loadings((unsigned long)i, (unsigned long)j) = vectors((unsigned long)i, (unsigned long)j);
    kept.setRowNames(names);
    loadings.setRowNames(m_modelMatrix.colNames());
    loadings.setColNames(names);
    m_fit.totalVar = total;
    m_fit.setVariances(kept);
    m_fit.loadings = loadings;
    m_fit.center = m_covariance.getCenter();
    if (m_useCorrelations) {
      m_fit.scale = m_covariance.getScaling();
    } else {
      TMatrix<double> ones((unsigned long)p, 1UL);
      ones.set(1.0);
      ones.setRowNames(m_fit.center.rowNames());
      m_fit.scale = ones;
    }
    m_fit.termIndex = m_termIndex;
  } catch (const DQKException& e) {
    addError(e.error ? e.error : "");
  } catch (...) {
    addError("procedure failed");
  }
}

std::string DQKProcPrinComp::document() const {
  if (!m_fit.valid(false) || m_fit.termIndex.empty()) DQK_ThrowException("the principal-components model has not been fitted");
  std::ostringstream os;
  m_fit.getXML(os);
  if (!os.good()) DQK_ThrowException("failed to write XML file");
  return os.str();
}

void dqkWriteFileAtomically(const char* path, const std::string& text, const char* failure) {
  if (!path || !*path || outfile::write_file(path, text.data(), text.size()) != 0)
    DQK_ThrowException("%s", failure);
}

void DQKProcPrinComp::setProperty(DQKPropertyInfo* info) {
  if (info->isPropName("model.krml")) {
    try {
      MiningModel spec(info->getPropAsString());
      if (!spec.valid(false)) DQK_ThrowException("invalid model specification");
      setModel(spec);
    } catch (const DQKException& e) {
      addError(e.error ? e.error : "");
    } catch (...) {
      addError("failed to set model specification");
    }
  } else if (info->isPropName("fitted.model.pmml")) {
    // The named file is replaced only by a whole document.
    try {
      dqkWriteFileAtomically(info->getPropAsString(), document(), "failed to write XML file");
    } catch (const DQKException& e) {
      addError(e.error ? e.error : "");
    } catch (...) {
      addError("failed to write XML file");
    }
  } else if (info->isPropName("percent.var.explained")) {
    m_varFraction = info->getPropAsDouble() / 100;
  } else if (info->isPropName("use.correlations")) {
    m_useCorrelations = info->getPropAsINT32() != 0;
  } else {
    DQKProc::setProperty(info);
  }
}

void DQKProcPrinComp::getProperty(DQKPropertyInfo* info) {
  if (info->isPropName("fitted.model.pmml")) {
    std::string text;
    try {
      text = document();
    } catch (const DQKException& e) {
      addError(e.error ? e.error : "");
      text.clear();
    } catch (...) {
      addError("failed to write XML file");
      text.clear();
    }
    info->setPropAsString(text.c_str());
  } else {
    DQKProc::getProperty(info);
  }
}
