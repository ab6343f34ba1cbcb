/*
 * DQKProcRpart.cpp — the recursive-partitioning node.  The matrices are
 * sized once, at the first chunk, for at most "max.rows" rows, and every
 * later chunk is bounded by that capacity.  The input must know its total
 * row count (the proportional share and the end test use it).
 */
#include "DQKProcRpart.h"
#include "fitcategorical.h"

#include "DQKProcPrinComp.h"
#include "DQKPropertyInfo.h"
#include "dendriform.h"
#include "dqkexception.h"
#include "dqkfilterbufreader.h"
#include "platform/libaml/randommersenne.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <sstream>

DQK_FACTORY(DQKProcRpart) { *out = new DQKProcRpart(); }

namespace {
const double kOpt[10] = {20, 7, 0.01, 0, 0, 0, 0, 30, -1, 0};
const long kDefaultMaxRows = 100000;  // rows held for one tree unless "max.rows" says otherwise
const char* kClassNames[] = {"ClassSplitFunc", "ClassErrFunc", "ClassEvalFunc", nullptr};
const char* kRegressNames[] = {"RegressSplitFunc", "RegressErrFunc", "RegressEvalFunc", nullptr};
const char* what(const DQKException& e) { return e.error ? e.error : ""; }
std::uint64_t renewSeed(std::int64_t seed) {
  TRandomMersenne g((long)seed);
  return (std::uint64_t)(g.Random() * 4294967295.0);
}
}  // namespace

DQKProcRpart::DQKProcRpart()
    : m_nTrees(10), m_method(0), m_wCol(-1), m_yCol(-1), m_extraCol(-1), m_missingRows(0), m_maxRows(kDefaultMaxRows),
      m_cvK(0), m_stored(0), m_seed(-1), m_chunks(0), m_capacity(0), m_categoricalResponse(false) {
  std::copy(kOpt, kOpt + 10, m_opt);
}

DQKProcRpart::~DQKProcRpart() {}

const RpartFit* DQKProcRpart::setModel(const MiningModel& model) {
  try {
    m_fit.erase(false);
    m_fit.setModel(model);
    return &m_fit;
  } catch (const DQKException& e) {
    addError(what(e));
    return nullptr;
  }
}

bool DQKProcRpart::isCategorical(const String& name) const { return fitIsCategorical(m_fit, name); }

const FactorInfo& DQKProcRpart::categoricalRecord(const char* name) const { return fitCategoricalRecord(m_fit, name); }

long DQKProcRpart::checkFactorColumn(DQKBuf* buf, int column) {
  const char* name = buf->getColumnName(column);
  if (!name || !*name) DQK_ThrowException("Bad variable name");
  if (!isCategorical(name))
    DQK_ThrowException("data buffer has variable %s marked as categorical but the tree model object does not", name);
  const FactorInfo& rec = categoricalRecord(name);
  const long K = (long)rec.levels.size();
  if (buf->getNumLevels(column) != K)
    DQK_ThrowException("data buffer has %d categories for variable %s but the model object has %d",
                       (int)buf->getNumLevels(column), name, (int)K);
  for (long i = 0; i < K; ++i) {
    const char* lv = buf->getLevelName(column, i);
    long at = -1;
    for (long j = 0; lv && *lv && j < K; ++j)
      if (rec.levels[(size_t)j] == lv) at = j;
    if (at < 0) DQK_ThrowException("tree object categorical variable %s does not have level %s", name, lv ? lv : "");
    if (at != i)
      DQK_ThrowException("the order of the categorical variable levels for %s do not match between the data buffer and "
                         "the tree object",
                         name);
  }
  return K;
}

void DQKProcRpart::init() {
  m_fit.erase(true);
  m_missingRows = m_stored = 0;
  m_chunks = 0;
  m_wCol = m_yCol = m_extraCol = -1;
  m_capacity = 0;
  m_finalPass = false;
  DQKProc::init();
  checkBufs(1, 1, 0, 1);
  if (hasError()) return;
  try {
    const strVector preds = m_fit.termMatrix.rowNames();
    const long p = (long)preds.size();
    if (p == 0) DQK_ThrowException("no variables");
    if (m_fit.responses.empty()) DQK_ThrowException("no response");
    if (m_fit.responses.size() > 1) DQK_ThrowException("a tree takes one response; the model has %d", (int)m_fit.responses.size());
    if (m_xmlFile.empty()) DQK_ThrowException("no XML file specification");
    if (m_maxRows < 1) DQK_ThrowException("max.rows must be a positive number of rows, not %d", (int)m_maxRows);
    m_ncat.assign((size_t)p + 1, 0);
    DQKBuf* buf = getInputBuf(0);
    std::string many;
    long manyCount = 0;
    const FactorInfo& resp = m_fit.responses[0];
    for (long c = 0; c < buf->getNumColumns(); ++c) {
      const char* name = buf->getColumnName(c);
      if (!name) DQK_ThrowException("Bad variable name");
      const auto at = std::find(preds.begin(), preds.end(), String(name));
      if (at != preds.end()) {
        if (buf->columnTypeIsFactor(c)) {
          const long K = checkFactorColumn(buf, (int)c);
          m_ncat[(size_t)(at - preds.begin())] = K;
          if (K > 24) {
            many += (many.empty() ? "" : ", ") + std::string(name);
            ++manyCount;
          }
        }
      } else if (resp.name == name) {
        if (buf->columnTypeIsFactor(c)) {
          m_ncat[(size_t)p] = checkFactorColumn(buf, (int)c);
          if (m_method != 1 && m_method != 2) m_method = 2;
        } else {
          m_method = 3;
        }
        m_yCol = c;
      } else if (!m_fit.weights.empty() && m_fit.weights == name) {
        m_wCol = c;
      }
    }
    if (m_yCol < 0) DQK_ThrowException("buffer is missing the dependent variable %s", resp.name.c_str());
    if (m_ncat[(size_t)p] > 2 && manyCount > 0) {
      char msg[1200];
      std::snprintf(msg, sizeof msg,
                    manyCount == 1 ? "independent variable %s has more than 24 levels."
                                   : "independent variables %s have more than 24 levels.",
                    many.c_str());
      addWarning(msg);
      addWarning("fitting a polychotomous model using independent variables with more than 24 class levels will take a "
                 "long time.");
    }
    m_fit.criterion = (std::uint32_t)m_method;
    if (m_seed == -1) m_seed = (std::int64_t)std::time(nullptr);
    char msg[200];
    if (m_opt[0] <= 0) {
      m_opt[0] = 10;
      addWarning("using default minimum number of observations before split of 10.");
    } else if (m_opt[0] == 1) {
      m_opt[0] = 2;
      addWarning("specified minimum number of observations before split is 1. It must be at least 2.");
    }
    const long h = std::max(1L, (long)(m_opt[0] / 2));
    if (m_opt[1] <= 0) {
      m_opt[1] = (double)h;
      std::snprintf(msg, sizeof msg, "using minimum number of observations after split of %d", (int)h);
      addWarning(msg);
    } else if (m_opt[1] > (double)h) {
      std::snprintf(msg, sizeof msg,
                    "specified minimum number of observations after split is %d. It must be at most (before split)/2 = %d.",
                    (int)m_opt[1], (int)h);
      m_opt[1] = (double)h;
      addWarning(msg);
    }
    if (m_opt[8] <= 0 && m_opt[2] < 0) {
      m_opt[8] = 0.01;
      addWarning("using default minimum node deviance of 0.01.");
    }
    if (m_opt[5] < 0 || m_opt[5] > 2) {
      m_opt[5] = 2;
      addWarning("using default that if all surrogates are missing, then send the observation in the majority direction");
    }
    if (m_opt[2] < 0) {
      m_opt[2] = 0.01;
      addWarning("using default complexity paramter of 0.01.");
    }
  } catch (const DQKException& e) {
    addError(what(e));
    setDone(1);
  }
}

void DQKProcRpart::finishInput() {
  DQKBufReader* r = getInputBufReader(0);
  setDone(1);
  if (r) r->releaseAll();
  if (DQKBufWriter* w = getOutputBufWriter(0)) w->setEOF();
}

long DQKProcRpart::getDataChunk() {
  const long r = executeRequestRows();
  if (r < 0) return r;
  if (r == 0) {
    executeReleaseRows(0, 0);
    return 0;
  }
  DQKBufReader* reader = getInputBufReader(0);
  const std::int64_t total = reader->getTotalNumRows();
  if (total < 0) DQK_ThrowException("the tree node needs an input whose total number of rows is known");
  const strVector preds = m_fit.termMatrix.rowNames();
  const unsigned long p = preds.size();
  const bool single = m_nTrees == 0;
  if (m_chunks == 0) {
    m_capacity = (long)std::min<std::int64_t>(single ? total : r, m_maxRows);
    if (m_capacity < 1) m_capacity = 1;
    const unsigned long b = (unsigned long)m_capacity;
    m_x = TMatrix<double>(b, p);
    m_x.setColNames(preds);
    m_y = TMatrix<double>(b, 1UL);
    m_missingFlags = TMatrix<long>(b, p);
    m_missingFlags.set(0);
    m_w = TMatrix<double>(b, 1UL);
    m_w.set(1.0);
    m_extra = m_wCol < 0 ? m_w : TMatrix<double>();
    m_xgrp.assign(m_cvK > 1 ? b : 0, 0);
  }
  DQKNaNExclude filter(reader);
  strVector vars{m_fit.responses[0].name};
  if (m_wCol >= 0) vars.push_back(m_fit.weights);
  if (m_opt[5] == 0)
    for (const String& v : preds) vars.push_back(v);
  filter.setVariables(vars);
  const long avail = std::min<long>((long)reader->getRequestRows(), reader->getRowsReady());
  long offset = 0;
  // Per chunk the matrices hold the capacity fixed at the first chunk.
  long n = std::min<long>(avail, m_capacity);
  if (single) {
    offset = (long)m_stored;
    n = std::min<long>(n, m_capacity - offset);
    const double share = (double)(m_maxRows - m_stored) / (double)(total - reader->getChunkPosition());
    if (share < 1) {
      n = std::max(1L, (long)std::floor((double)avail * share));
      if (m_stored + n > m_maxRows) n = (long)(m_maxRows - m_stored);
      n = std::min<long>(n, m_capacity - offset);
    }
    if (n < 1) {
      executeReleaseRows(r, 0);
      finishInput();
      setRowsDone(total);
      return (long)m_stored;
    }
  }
  std::vector<double> col((size_t)std::max(avail, 1L));
  bool sampled = false;
  if (n < avail) {
    filter.createSampleIndex(n, (unsigned long)m_seed);
    m_seed = (std::int64_t)renewSeed(m_seed);
    sampled = true;
  }
  // The rows read are the complete rows of the chunk (or the sample drawn
  // from them): the filter hands back only rows with every variable present.
  long rows = filter.getDoubleArray(m_fit.responses[0].name, col.data());
  if (m_finalPass) {
    // Rows of a re-read chunk were counted when it was first read.
  } else if (sampled) {
    double v;
    for (long i = 0; i < avail; ++i)
      if (!filter.getDouble(i, 0, v)) ++m_missingRows;
  } else {
    m_missingRows += filter.excludedCount;
  }
  rows = std::min<long>(rows, m_capacity - offset);
  for (long i = 0; i < rows; ++i) m_y((unsigned long)(offset + i), 0) = col[(size_t)i];
  for (unsigned long k = 0; k < p; ++k) {
    filter.getDoubleArray(preds[k], col.data());
    for (long i = 0; i < rows; ++i) m_x((unsigned long)(offset + i), k) = col[(size_t)i];
  }
  if (m_wCol >= 0) {
    filter.getDoubleArray((int)m_wCol, col.data());
    for (long i = 0; i < rows; ++i) m_w((unsigned long)(offset + i), 0) = col[(size_t)i];
  }
  m_stored += rows;
  m_chunks += 1;
  if (single) {
    executeReleaseRows(r, 0);
    if (reader->getEOF() && reader->getRowsReady() == 0) finishInput();
    return isDone() ? (long)m_stored : -1;
  }
  reader->releaseRows(r);
  incrementRowsDone(r);
  if (reader->getEOF() && reader->getRowsReady() == 0) {
    if (m_chunks > m_nTrees) {
      m_finalPass = true;
      rewindInput(0);  // a last pass over every row
      setRowsDone(0);
      reader->setRequestRows(getNumRows());
    } else {
      finishInput();
    }
  } else if ((std::uint64_t)(total / r) < m_chunks) {
    finishInput();
    setRowsDone(total);
  }
  m_stored = 0;  // per chunk the matrices are refilled from row 0
  return rows;
}

dVector DQKProcRpart::methodParameters(long n) const {
  dVector parms;
  if (m_method == 3) {
    parms.push_back(0);
    return parms;
  }
  const long K = m_ncat.empty() ? 0 : m_ncat.back();
  std::vector<double> w((size_t)K, 0.0);
  double total = 0;
  for (long i = 0; i < n; ++i) {
    const long c = (long)m_y((unsigned long)i, 0) - 1;
    const double wi = m_w((unsigned long)i, 0);
    if (c >= 0 && c < K) w[(size_t)c] += wi;
    total += wi;
  }
  for (long k = 0; k < K; ++k) parms.push_back(total > 0 ? w[(size_t)k] / total : 0);
  for (long j = 0; j < K * K; ++j) parms.push_back(j % (K + 1) == 0 ? 0 : 1);
  parms.push_back(m_method);
  return parms;
}

void DQKProcRpart::evalBest(unsigned long n) {
  if (m_fits.size() > m_nTrees) {
    const unsigned long p = m_x.ncol();
    TMatrix<double> row(1UL, p);
    double worstLoss = -1;
    auto worst = m_fits.end();
    for (auto it = m_fits.begin(); it != m_fits.end(); ++it) {
      double loss = 0;
      for (unsigned long i = 0; i < n; ++i) {
        for (unsigned long k = 0; k < p; ++k) row(0, k) = m_x(i, k);
        const double pred = it->eval(row), y = m_y(i, 0);
        loss += m_categoricalResponse ? (pred != y ? 1 : 0) : (pred - y) * (pred - y);
      }
      if (loss > worstLoss) worstLoss = loss, worst = it;
    }
    if (worst != m_fits.end()) m_fits.erase(worst);
  }
  if (m_fit.valid(false)) m_fits.push_back(m_fit);
}

std::string DQKProcRpart::document() const {
  const RpartFit& first = m_fits.empty() ? m_fit : m_fits.front();
  std::ostringstream os;
  first.getXMLHeader(os);
  first.getXMLDataDict(os);
  os << "  <TreeList modelType="
     << (!first.responses.empty() && !first.responses[0].levels.empty() ? "\"classification\">\n" : "\"regression\">\n");
  first.getXMLSchema(os);
  if (m_fits.empty()) {
    m_fit.getXMLTree(os);
  } else {
    for (const RpartFit& f : m_fits) f.getXMLTree(os);
  }
  os << "  </TreeList>\n";
  first.endXMLModel(os);
  if (!os.good()) DQK_ThrowException("could not create XML file %s", m_xmlFile.c_str());
  return os.str();
}

void DQKProcRpart::saveModels() {
  char failure[1200];
  std::snprintf(failure, sizeof failure, "could not create XML file %s", m_xmlFile.c_str());
  // Rendered whole in memory, then put in place of the file.
  dqkWriteFileAtomically(m_xmlFile.c_str(), document(), failure);
  if (m_missingRows > 0) {
    char msg[120];
    std::snprintf(msg, sizeof msg, "Data set has %d rows with one or more missing values", (int)m_missingRows);
    addInformation(msg);
  }
}

void DQKProcRpart::execute() {
  try {
    const long n = getDataChunk();
    if (n < 1) {
      if (isDone() && !m_fit.valid(false)) {
        if (!m_fits.empty()) {
          saveModels();  // the run ended on a skipped chunk: keep what was grown
          return;
        }
        if (m_missingRows > 0) {
          char msg[120];
          std::snprintf(msg, sizeof msg, "Data set has %d rows with one or more missing values", (int)m_missingRows);
          addInformation(msg);
        }
        DQK_ThrowException("there is no valid data to fit a tree");
      }
      return;
    }
    const strVector preds = m_fit.termMatrix.rowNames();
    m_categoricalResponse = !m_fit.responses[0].levels.empty();
    if (m_categoricalResponse) {
      for (long i = 0; i < n; ++i) m_y((unsigned long)i, 0) += 1.0;
      for (size_t k = 0; k < preds.size(); ++k) {
        if (preds[k].empty()) DQK_ThrowException("Bad variable name");
        if (isCategorical(preds[k]))
          for (long i = 0; i < n; ++i) m_x((unsigned long)i, k) += 1.0;
      }
    } else {
      for (size_t k = 0; k < preds.size(); ++k)
        if (isCategorical(preds[k]))
          for (long i = 0; i < n; ++i) m_x((unsigned long)i, k) += 1.0;
    }
    if (m_nTrees > 0 && m_fits.size() >= m_nTrees && isDone()) {
      m_fit.erase(false);
      evalBest((unsigned long)n);
      saveModels();
      return;
    }
    if (m_opt[0] >= (double)n) {
      char msg[200];
      if (isDone() && !m_fit.valid(false) && m_fits.empty())
        DQK_ThrowException("the number of valid observations %d is less than the minimum node size %d", (int)n,
                           (int)m_opt[0]);
      std::snprintf(msg, sizeof msg,
                    "skipping a data chunk: minimum node size %d is greater or equal to the data chunk size %d.",
                    (int)m_opt[0], (int)n);
      addWarning(msg);
      if (isDone() && !m_fits.empty()) saveModels();
      return;
    }
    if (m_cvK > 1) {
      TRandomMersenne g((long)m_seed);
      m_xgrp.assign((size_t)std::max<long>(n, (long)m_xgrp.size()), 0);
      for (long i = 0; i < n; ++i) m_xgrp[(size_t)i] = (i % m_cvK) + 1;
      for (long i = 0; i + 1 < n; ++i) std::swap(m_xgrp[(size_t)i], m_xgrp[(size_t)g.IRandom(0, n - 1)]);
      m_seed = (std::int64_t)(std::uint64_t)(g.Random() * 4294967295.0);
    }
    if (m_opt[5] != 0)
      for (unsigned long k = 0; k < m_x.ncol(); ++k)
        for (long i = 0; i < n; ++i) m_missingFlags((unsigned long)i, k) = std::isnan(m_x((unsigned long)i, k)) ? 1 : 0;
    const bool classification = m_method != 3;
    node* tree = dendriform(m_x, n, m_y, m_w, m_ncat, classification ? DENDRIFORM_CLASSIFICATION : DENDRIFORM_REGRESSION,
                            classification ? kClassNames : kRegressNames, m_opt, methodParameters(n), (long)m_cvK,
                            m_xgrp, m_opt[5] != 0 ? m_missingFlags : TMatrix<long>(), m_extra);
    m_fit = tree;
    if (!m_fit.valid(false)) DQK_ThrowException("Failed to fit a tree");
    if (m_nTrees > 0) evalBest((unsigned long)n);
    if (isDone()) saveModels();
  } catch (const DQKException& e) {
    addError(what(e));
    setDone(1);
  } catch (...) {
    addError("internal error in tree proceedure");
    setDone(1);
  }
}

void DQKProcRpart::setProperty(DQKPropertyInfo* info) {
  static const char* const optNames[] = {"min.size", "min.cut", "cp", "max.compete", "max.surrogate",
                                         "use.surrogate", "surrogate.style", "max.depth", "min.dev"};
  if (info->isPropName("model.krml")) {
    try {
      MiningModel spec(info->getPropAsString());
      if (!spec.valid(false)) DQK_ThrowException("invalid model specification");
      setModel(spec);
    } catch (const DQKException& e) {
      addError(what(e));
    } catch (...) {
      addError("failed to set model specification");
    }
    return;
  }
  if (info->isPropName("XMLFile")) {
    const char* s = info->getPropAsString();
    m_xmlFile = s ? s : "";
    return;
  }
  for (int i = 0; i < 9; ++i)
    if (info->isPropName(optNames[i])) {
      m_opt[i] = info->getPropAsDouble();
      return;
    }
  if (info->isPropName("n.trees") || info->isPropName("keep.best")) {
    const long v = info->getPropAsINT32();
    m_nTrees = v > 0 ? (std::uint64_t)v : 0;
  } else if (info->isPropName("max.rows")) {
    m_maxRows = info->getPropAsINT32();
  } else if (info->isPropName("CV.k")) {
    m_cvK = info->getPropAsINT32();
  } else if (info->isPropName("split.entropy")) {
    m_method = info->getPropAsLogical() ? 2 : 1;
  } else if (info->isPropName("prune")) {
    m_opt[9] = info->getPropAsDouble();
  } else if (info->isPropName("seed")) {
    m_seed = info->getPropAsINT32();
  } else {
    DQKProc::setProperty(info);
  }
}

void DQKProcRpart::getProperty(DQKPropertyInfo* info) {
  if (info->isPropName("minSize")) info->setPropAsINT32((long)m_opt[0]);
  else if (info->isPropName("minCut")) info->setPropAsINT32((long)m_opt[1]);
  else if (info->isPropName("minDev")) info->setPropAsDouble(m_opt[8]);
  else DQKProc::getProperty(info);
}
