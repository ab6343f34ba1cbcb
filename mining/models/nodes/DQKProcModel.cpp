/*
 * DQKProcModel.cpp — the model-fitting node base.
 */
#include "DQKProcModel.h"

#include "dqkexception.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Resolves a model's variables against the input buffer once, then converts each chunk of rows
// into numeric matrices for a derived fitting node. init must succeed before a chunk is read,
// because the readers rely on the column indices in responseColumns and on the initialised
// modelMatrix. The plain getDataChunk wraps input 0 in a filter and hands it to the overload,
// which builds X first and sizes Y and W by the row count X reports. Setup problems become
// messages and mark the node done, while chunk problems are thrown for the caller to catch. The
// row counters add up until the next init.
DQKProcModel::DQKProcModel() : rowsUsed(0), rowsMissing(0), maxInputs(1) {}

DQKProcModel::DQKProcModel(const DQKProcModel& o)
    : DQKProc(), rowsUsed(o.rowsUsed), rowsWeighted(o.rowsWeighted), rowsMissing(o.rowsMissing), maxInputs(o.maxInputs) {
  // Only the counters and settings are copied. The matrices, responseColumns and termColumns start
  // empty, so a copy must go through init before it can read a chunk.
  setNumRows(const_cast<DQKProcModel&>(o).getNumRows());
}

DQKProcModel::~DQKProcModel() {}

void DQKProcModel::emptyChunk() {
  responseMatrix = DoubleMatrix();
  weightMatrix = DoubleMatrix();
  modelMatrix.erase(true);
}

void DQKProcModel::init() {
  modelMatrix.TMatrix<double>::resize(0UL, 0UL);
  responseMatrix = DoubleMatrix();
  weightMatrix = DoubleMatrix();
  responseColumns.clear();
  rowsUsed = rowsMissing = rowsWeighted = 0;
  clearMessages();
  DQKProc::init();
  checkBufs(1, (int)maxInputs, 0, 1);
  if (hasError()) return;
  // Ask for a whole chunk from the start, so that the pipeline runs the
  // node only once a chunk (or the end of the input) is there.
  for (long i = 0; i < getNumInputs(); ++i)
    if (DQKBufReader* r = getInputBufReader(i)) r->setRequestRows(std::min(getNumRows(), r->getBuf()->getNumRows()));
  try {
    DQKBuf* buf = getInputBuf(0);
    const ModelTerms& spec = getModel();
    if (spec.responses.empty()) DQK_ThrowException("no dependent variables(s)");
    // -1 marks a response with no column yet; any that remain after the scan are reported by name.
    responseColumns.assign(spec.responses.size(), -1);
    for (long i = 0; i < buf->getNumColumns(); ++i) {
      const char* name = buf->getColumnName(i);
      if (!name) DQK_ThrowException("Bad input buffer");
      size_t r = 0;
      while (r < spec.responses.size() && !(spec.responses[r].name == name)) ++r;
      if (r == spec.responses.size()) continue;
      responseColumns[r] = i;
      const FactorInfo& resp = spec.responses[r];
      if (buf->columnTypeIsFactor(i)) {
        if (resp.levels.empty())
          DQK_ThrowException("data buffer has variable %s marked as categorical but the model object does not", name);
        if (r != 0) DQK_ThrowException("cannot have multivariate models with factors as the dependent variable");
        long have = buf->getNumLevels(i);
        if (have != (long)resp.levels.size())
          DQK_ThrowException("data buffer has %d categories for variable %s but the model object has %d", (int)have,
                             name, (int)resp.levels.size());
        // Levels are matched by name, not position: buffer levels b, a fit model levels a, b,
        // because getDataChunk later codes each row by its text and in the model's order.
        for (long j = 0; j < have; ++j) {
          const char* lv = buf->getLevelName(i, j);
          if (!lv || std::find(resp.levels.begin(), resp.levels.end(), String(lv)) == resp.levels.end())
            DQK_ThrowException("model object categorical variable %s does not have level %s", name, lv ? lv : "");
        }
      } else if (!resp.levels.empty()) {
        DQK_ThrowException("data buffer has variable %s marked as continuous but the model object does not", name);
      }
    }
    for (size_t r = 0; r < responseColumns.size(); ++r)
      if (responseColumns[r] < 0)
        DQK_ThrowException("dependent variable %s specified in the model is not in the data buffer",
                           spec.responses[r].name.c_str());
    ModelTerms& t = modelMatrix.terms;
    t.factors = spec.factors;
    t.responses = spec.responses;
    t.termMatrix = spec.termMatrix;
    t.intercept = spec.intercept;
    t.weights = spec.weights;
    modelMatrix.init(*buf);
  } catch (const DQKException& e) {
    addError(e.error ? e.error : "");
    setDone(1);
  }
}

long DQKProcModel::getDataChunk() {
  DQKBufReader* reader = getInputBufReader(0);
  long rows = reader ? std::min(getNumRows(), reader->getRowsReady()) : 0;
  if (rows <= 0) {
    emptyChunk();
    return 0;
  }
  DQKNaNExclude view(reader);
  return getDataChunk(view);
}

long DQKProcModel::getDataChunk(DQKFilterBufReader& view) {
  // Counted before incomplete rows are dropped, so it bounds the size of texts and gives the base
  // for rowsMissing.
  const long rows = (long)view.rowsReady();
  if (rows <= 0) {
    emptyChunk();
    return 0;
  }
  if (!view.reader || !view.reader->getBuf()) DQK_ThrowException("Invalid DQKBufReader");
  const ModelTerms& spec = getModel();
  if (view.variables.empty())
    view.setVariables(spec.termMatrix.rowNames());
  else
    view.addVariables(spec.termMatrix.rowNames());
  view.addVariables(spec.responses.names());
  if (!spec.weights.empty()) view.addVariable(spec.weights);
  const unsigned long b = modelMatrix.construct(view);
  if (b == 0) return 0;

  if (!spec.responses.empty() && !spec.responses[0].levels.empty()) {
    const FactorInfo& resp = spec.responses[0];
    const unsigned long L = resp.levels.size();
    std::vector<char*> texts((size_t)rows);
    long got = view.getCharArray((int)responseColumns[0], texts.data());
    if (got != (long)b) DQK_ThrowException("failed to extract all of the data from the buffer");
    strVector names;
    for (unsigned long j = 0; j + 1 < L; ++j) names.push_back(resp.levels[j]);
    // A factor with L levels gets L-1 indicator columns, stored column by column, and the last
    // level is a row of zeros. With levels a, b, c, a row of b puts 1.0 at y[r + 1*b] and a row of
    // c sets nothing.
    responseMatrix = DoubleMatrix((long)b, (long)(L > 0 ? L - 1 : 0));
    if (L > 1) {
      responseMatrix.set(0.0);
      responseMatrix.setColNames(names);
    }
    double* y = responseMatrix.ptr();
    for (unsigned long r = 0; r < b; ++r) {
      const char* t = texts[r];
      if (!t) dqkNoLevelName(view, (int)responseColumns[0], resp.name.c_str());
      long d = -1;
      if (t && *t)
        for (unsigned long i = 0; i < L; ++i)
          if (resp.levels[i] == t) {
            d = (long)i;
            break;
          }
      if (d < 0)
        DQK_ThrowException("model object categorical variable %s does not have level %s", resp.name.c_str(),
                           t ? t : "");
      if ((unsigned long)d + 1 < L) y[r + (unsigned long)d * b] = 1.0;
    }
  } else {
    const unsigned long q = spec.responses.size();
    responseMatrix = DoubleMatrix((long)b, (long)q);
    responseMatrix.setColNames(spec.responses.names());
    for (unsigned long i = 0; i < q; ++i) {
      long got = view.getDoubleArray((int)responseColumns[i], responseMatrix.ptr() + i * b);
      if (got != (long)b) DQK_ThrowException("failed to extract all of the data from the buffer");
    }
  }
  rowsUsed += (std::int64_t)b;
  // With 100 rows ready and 97 complete, rowsUsed grows by 97 and rowsMissing by 3.
  rowsMissing += rows - (std::int64_t)b;
  if (!spec.weights.empty()) {
    weightMatrix = DoubleMatrix((long)b, 1L);
    long got = view.getDoubleArray(spec.weights, weightMatrix.ptr());
    (void)got;
    for (unsigned long r = 0; r < b; ++r) {
      if (weightMatrix.ptr()[r] < 0) DQK_ThrowException("weight vector, %s, has negative values", spec.weights.c_str());
      // A row of weight 0 still counts in rowsUsed but not here.
      if (weightMatrix.ptr()[r] > 0) ++rowsWeighted;
    }
  } else {
    weightMatrix = DoubleMatrix();
    rowsWeighted += (std::int64_t)b;
  }
  // Taken from the first chunk that yields rows and then kept, so later chunks do not change it.
  if (termColumns.empty()) termColumns = modelMatrix.termColumns;
  return (long)b;
}
