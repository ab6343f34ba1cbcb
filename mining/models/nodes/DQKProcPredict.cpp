/*
 * DQKProcPredict.cpp — the scoring node base.
 */
#include "DQKProcPredict.h"

#include "DQKPropertyInfo.h"
#include "dqkexception.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {
// The position in this list is the type number: outputType returns it, and the code below compares
// it with the type constants, also by ranges such as RISK to SURVIVAL_SE. Moving or inserting a
// name would shift the numbers after it.
const char* const kTypeNames[15] = {"copy",  "fitted.value", "residual", "weight", "eta",
                                    "category", "probability", "agreement", "clusterMembership",
                                    "distanceToCenter", "score", "risk", "riskSE", "survival", "survivalSE"};
const double kNaN = DQKObj::getDoubleNaN();

// Needs the list in ascending order, since it is a binary search.
bool contains(const Index& sorted, unsigned long v) { return std::binary_search(sorted.begin(), sorted.end(), v); }
}  // namespace

// Ignores case, so RESIDUAL and residual both give 2. A null or unknown name gives UNDEFINED.
int DQKProcPredict::outputType(const char* name) {
  if (!name) return UNDEFINED;
  for (int i = 0; i < 15; ++i)
    if (strcasecmp(name, kTypeNames[i]) == 0) return i;
  return UNDEFINED;
}

DQKProcPredict::DQKProcPredict() : missingRows(0), generateSource(false), labelWidth(0) {}

// Takes over the model terms only when they are valid. The unknown-level map stays behind because
// it owns its strings: two nodes holding the same pointers would both release them.
DQKProcPredict::DQKProcPredict(const DQKProcPredict& o)
    : DQKProc(), missingRows(0), termColumns(o.termColumns), generateSource(false), documentError(o.documentError),
      labelWidth(0) {
  if (o.modelMatrix.terms.valid(false)) {
    const ModelTerms& from = o.modelMatrix.terms;
    ModelTerms& to = modelMatrix.terms;
    to.factors = from.factors;
    to.responses = from.responses;
    to.termMatrix = from.termMatrix;
    to.intercept = from.intercept;
    to.weights = from.weights;
  }
}

DQKProcPredict::~DQKProcPredict() { clearUnknownLevelMap(); }

void DQKProcPredict::clearUnknownLevelMap() {
  for (auto& e : unknownLevelMap) DQKObj::releaseString(e.second);
  unknownLevelMap.clear();
}

// Keeps one string per column: a second call for the same column releases the old string before
// its pointer is overwritten. A null level is stored as an empty string.
void DQKProcPredict::addUnknownLevelMap(long column, const char* level) {
  auto it = unknownLevelMap.find(column);
  if (it != unknownLevelMap.end()) DQKObj::releaseString(it->second);
  unknownLevelMap[column] = DQKObj::copyString(level ? level : "");
}

// Each check throws to the handler below, so a refused definition sets the error and adds nothing
// to outputs.
void DQKProcPredict::defineOutput(int column, const char* type, const char* variable) {
  try {
    if (!type) DQK_ThrowException("Invalid output type when defining output information");
    int t = outputType(type);
    if (t == UNDEFINED) DQK_ThrowException("invalid output type, %s, when defining output information", type);
    if ((!variable || !*variable) && !(t >= CLUSTER_MEMBERSHIP && t <= SURVIVAL))
      DQK_ThrowException("Invalid variable name when defining output information");
    OutputInfo o;
    o.column = column;
    o.type = t;
    o.variable = variable ? variable : "";
    outputs.push_back(o);
  } catch (const DQKException& e) {
    setError(e.error ? e.error : "");
    // Init clears the messages: kept, so that the node does not run with
    // the output missing and its column left empty without a word.
    if (outputError.empty()) outputError = e.error ? e.error : "";
  }
}

// Takes the node back to its state before the first chunk. termColumns must go too, or the first
// chunk of the next run would be compared with the column layout of the last one.
void DQKProcPredict::release() {
  modelMatrix.erase(false);
  modelMatrix.TMatrix<double>::resize(0UL, 0UL);
  modelMatrix.unknownLevelMap = nullptr;
  termColumns.clear();
}

bool DQKProcPredict::valid() const { return getModel().valid(false); }

bool DQKProcPredict::isReady() { return valid() && DQKProc::isReady(); }

// Drops the rows of one chunk but leaves termColumns alone, because the next chunk is still
// checked against it.
void DQKProcPredict::emptyChunk() {
  modelMatrix.erase(true);
  modelMatrix.TMatrix<double>::resize(0UL, 0UL);
}

void DQKProcPredict::init() {
  DQKProc::init();
  // An export reads and writes no rows, so it asks for no buffers; init also returns before it
  // would touch the input.
  if (generateSource)
    checkBufs(0, 0, 0, 0);
  else
    checkBufs(1, 1, 0, 1);
  if (hasError()) return;
  // Worked out afresh in each run, as the model may have changed in between.
  labelWidth = 0;
  try {
    release();
    missingRows = 0;
    // A document the reader refused is not scored with, whatever part of
    // the model it held; the reader's reason goes with the error.
    if (!documentError.empty()) {
      addMessage("Invalid fit object", documentError.c_str(), 4);
      return;
    }
    if (!outputError.empty()) {
      addMessage("an output definition was refused", outputError.c_str(), 4);
      return;
    }
    if (!valid()) {
      addError("Invalid fit object");
      return;
    }
    // release has just erased the matrix, so its terms are filled again from the derived class's
    // model, before the matrix is set up on the buffer.
    const ModelTerms& m = getModel();
    ModelTerms& t = modelMatrix.terms;
    t.factors = m.factors;
    t.responses = m.responses;
    t.termMatrix = m.termMatrix;
    t.intercept = m.intercept;
    t.weights = m.weights;
    if (generateSource) return;
    DQKBuf* buf = getInputBuf(0);
    if (!buf || buf->getNumColumns() < 1 || buf->getNumRows() < 1)
      DQK_ThrowException("Invalid number of rows and/or columns the input buffer");
    // A level the model does not know should not stop the run: such rows are listed in
    // unknownLevelRows, and writeOutputData gives them missing values.
    modelMatrix.strictLevels = false;
    modelMatrix.init(*buf);
    modelMatrix.unknownLevelMap = &unknownLevelMap;
    if (DQKBufReader* r = getInputBufReader(0)) r->setRequestRows(std::min(getNumRows(), r->getBuf()->getNumRows()));
  } catch (const DQKException& e) {
    // A failure half-way leaves no partly built matrix behind.
    release();
    addError(e.error ? e.error : "");
  }
}

// Does the whole export in a single call, or scores one chunk per call. Either way, exceptions
// become errors of the node and mark it done.
void DQKProcPredict::execute() {
  if (generateSource) {
    // An export failure is the node's error, not an exception for the
    // scheduler.
    try {
      if (!distributionDirectory.empty() && !sourceDirectory.empty()) {
        generatePredictCSource();
        // Used up by the export: another execute without new directories reports an error instead
        // of writing the source again.
        distributionDirectory.clear();
        sourceDirectory.clear();
      } else {
        addError("Cannot generate C Code without source and distribution directories set.");
      }
    } catch (const DQKException& e) {
      addError(e.error ? e.error : "");
    } catch (...) {
      addError("internal error while processing data in the prediction proceedure");
    }
    setDone(1);
    release();
    return;
  }
  long n = executeRequestRows();
  if (n < 0) return;
  if (n > 0) {
    try {
      processChunk();
    } catch (const DQKException& e) {
      addError(e.error ? e.error : "");
      setDone(1);
    } catch (...) {
      addError("internal error while processing data in the prediction proceedure");
      setDone(1);
    }
  }
  // Also reached with n = 0 and after a failed chunk, so the rows are handed back in those cases
  // too. After a failure setDone has made the branch below run, which frees the matrix.
  executeReleaseRows(n);
  if (isDone()) {
    if (missingRows > 0) {
      char msg[120];
      std::snprintf(msg, sizeof msg, "data set has %d rows with one or more missing values", (int)missingRows);
      addInformation(msg);
    }
    release();
  }
}

// Returns the number of rows that can be scored. 0 means that no rows were waiting or that none
// was usable, and the matrix then holds nothing to score.
long DQKProcPredict::getDataChunk() {
  DQKBufReader* r = getInputBufReader(0);
  if (!r || r->getRowsReady() <= 0) {
    emptyChunk();
    return 0;
  }
  DQKNaNExclude view(r);
  return getDataChunk(view);
}

long DQKProcPredict::getDataChunk(DQKFilterBufReader& view) {
  if (view.rowsReady() == 0) {
    emptyChunk();
    return 0;
  }
  const strVector& vars = getModel().termMatrix.rowNames();
  // Variables a caller has already set on the view are kept, and the model's are added to them.
  if (view.variables.empty())
    view.setVariables(vars);
  else
    view.addVariables(vars);
  const unsigned long b = modelMatrix.construct(view);
  if (b > 0) {
    // The first chunk with usable rows fixes which matrix columns belong to which term. A later
    // chunk with another layout would pair the model's coefficients with the wrong columns, so it
    // is refused.
    if (termColumns.empty())
      termColumns = modelMatrix.termColumns;
    else if (!(termColumns == modelMatrix.termColumns))
      DQK_ThrowException("model matrix term indicies are not consistant between data blocks");
  }
  // Added even when b is 0, so that chunks lost entirely to missing values appear in the final
  // count.
  missingRows += (std::int64_t)modelMatrix.missingRows.size();
  return (long)b;
}

// Fills one output column after another, walking the chunk's rows for each. predicted holds just
// the rows that were not dropped, in input order, so r runs over the input and j over predicted.
// weights, eta and dmuDeta may be null.
void DQKProcPredict::writeOutputData(const TMatrix<double>& predicted, const TMatrix<double>* weights,
                                     const TMatrix<double>* eta, const TMatrix<double>* dmuDeta,
                                     bool scaleResiduals) {
  DQKBufWriter* w = getOutputBufWriter(0);
  DQKBufReader* in = getInputBufReader(0);
  if (!w || !in) DQK_ThrowException("No output buffer writer");
  if (outputs.empty()) return;
  const long rows = std::min(in->getRequestRows(), in->getRowsReady());
  const long nPred = (long)predicted.nrow();
  const Index& missing = modelMatrix.missingRows;
  const Index& unknown = modelMatrix.unknownLevelRows;
  // For 5 input rows of which one is missing, predicted must have 4. Any other count would put
  // predictions beside the wrong rows.
  if (rows != nPred + (long)missing.size())
    DQK_ThrowException(
        "number of rows in the input buffer %d does not equal the number of predicted values %d plus the number of "
        "missing values %d",
        (int)rows, (int)nPred, (int)missing.size());
  if (w->getRowsReady() < rows)
    DQK_ThrowException("number of rows in the output buffer %d is less that the number of rows in the input buffer %d",
                       (int)w->getRowsReady(), (int)rows);
  // A chunk whose rows were all dropped has nothing predicted: its outputs
  // are written as missing without looking for predicted columns.
  const bool nothingPredicted = nPred == 0;
  const ModelTerms& model = getModel();
  DQKBuf* inBuf = in->getBuf();
  auto inputColumn = [&](const String& name) -> long {
    for (long c = 0; c < inBuf->getNumColumns(); ++c) {
      const char* n = inBuf->getColumnName(c);
      if (n && name == n) return c;
    }
    return -1;
  };
  for (const OutputInfo& o : outputs) {
    String var = o.variable;
    const int t = o.type;
    if (t == RESIDUAL || t == WEIGHT || t == ETA || t == AGREEMENT) {
      if (model.responses.empty())
        DQK_ThrowException("Invalid dependent variable index %d. Model has %d dependent variables", 0,
                           (int)model.responses.size());
      // These types concern the dependent variable, so the first response replaces whatever
      // variable the definition gave.
      var = model.responses[0].name;
    } else if (t == CLUSTER_MEMBERSHIP || t == DISTANCE_TO_CENTER || (t >= RISK && t <= SURVIVAL_SE)) {
      var = kTypeNames[t];
    }
    // Stays -1 when no column of predicted bears the name; the types that read pcol are checked
    // for this before the row loop.
    long pcol = -1;
    if (t != COPY && !var.empty())
      for (unsigned long c = 0; c < predicted.ncol(); ++c)
        if (c < predicted.colNames().size() && predicted.colNames()[c] == var) {
          pcol = (long)c;
          break;
        }
    long icol = -1, wcol = -1;
    if (t == COPY || t == RESIDUAL || t == WEIGHT || t == ETA || t == AGREEMENT) {
      if (!model.weights.empty()) {
        wcol = inputColumn(model.weights);
        if (wcol < 0) DQK_ThrowException("Weight column %s was not found in the input buffer", model.weights.c_str());
      }
      icol = inputColumn(var);
      if (icol < 0) DQK_ThrowException("column %s was not found in the input buffer", var.c_str());
    }
    if (t == COPY) {
      // Copies the whole column at once, so rows dropped from the model matrix keep their input
      // values here.
      w->copyBufData(in, 0, icol, 0, o.column, rows, 1);
      continue;
    }
    std::vector<long> best;
    if (t == CATEGORY || t == AGREEMENT) {
      const FactorInfo* resp = model.responses.empty() ? nullptr : &model.responses[0];
      if (!resp || resp->levels.empty())
        DQK_ThrowException("cannot predict category outcome since the dependent variable has no levels");
      if (!nothingPredicted && predicted.ncol() != resp->levels.size())
        DQK_ThrowException("the number of predict category probabilities, %d,does not equal the number  of levels, %d",
                           (int)predicted.ncol(), (int)resp->levels.size());
    }
    if (t == CLUSTER_MEMBERSHIP && !nothingPredicted) {
      if (pcol < 0) DQK_ThrowException("unexpeced output type %s", kTypeNames[t]);
      // One width for the whole run: from the model's cluster count, else
      // from the first chunk's largest value.
      if (labelWidth == 0) {
        long largest = clusterCount();
        if (largest <= 0)
          for (long j = 0; j < nPred; ++j) {
            const double v = predicted((unsigned long)j, (unsigned long)pcol);
            if (!std::isnan(v)) largest = std::max(largest, (long)v);
          }
        char digits[32];
        // The number of digits becomes the label width. It must not change between chunks, or one
        // cluster would get two labels, such as 3 and 03.
        labelWidth = std::snprintf(digits, sizeof digits, "%d", (int)largest);
      }
    }
    const bool plain = t == FITTED_VALUE || t == PROBABILITY || t == DISTANCE_TO_CENTER || t == SCORE ||
                       (t >= RISK && t <= SURVIVAL_SE);
    if (plain && !nothingPredicted && (pcol < 0 || (unsigned long)pcol >= predicted.ncol()))
      DQK_ThrowException("unexpeced output type %s", kTypeNames[t]);
    long j = 0;
    for (long r = 0; r < rows; ++r) {
      if (contains(missing, (unsigned long)r)) {
        if (t == CLUSTER_MEMBERSHIP || t == CATEGORY)
          w->setLevelNum(r, o.column, DQKObj::getLevelNumNA());
        else
          w->setDouble(r, o.column, kNaN);
        continue;
      }
      // unknown is numbered by the rows of predicted, hence j. If row 1 of the input is missing,
      // input row 2 is row 1 of predicted. Unlike a missing row, an unknown one has its place in
      // predicted, so j moves on below.
      const bool unknownRow = contains(unknown, (unsigned long)j);
      if (unknownRow) {
        if (t == CLUSTER_MEMBERSHIP || t == CATEGORY)
          w->setLevelNum(r, o.column, DQKObj::getLevelNumNA());
        else
          w->setDouble(r, o.column, kNaN);
        ++j;
        continue;
      }
      const unsigned long jj = (unsigned long)j;
      if (plain) {
        w->setDouble(r, o.column, predicted(jj, (unsigned long)pcol));
      } else if (t == RESIDUAL) {
        double y = in->getDouble(r, icol);
        if (!std::isnan(y)) {
          // Uses the first predicted column. An observed 5 with a prediction of 3 and a derivative
          // of 0.5 gives a scaled residual of 4; a missing response stays missing.
          y -= predicted(jj, 0);
          if (scaleResiduals && dmuDeta) y /= (*dmuDeta)(jj, 0);
        }
        w->setDouble(r, o.column, y);
      } else if (t == WEIGHT) {
        double v = weights ? (*weights)(jj, 0) : kNaN;
        // If the model names a weight column, its value is divided by the one from weights;
        // without a weights matrix the result is NaN.
        if (wcol >= 0) v = in->getDouble(r, wcol) / v;
        w->setDouble(r, o.column, v);
      } else if (t == ETA) {
        w->setDouble(r, o.column, eta ? (*eta)(jj, 0) : kNaN);
      } else if (t == CATEGORY || t == AGREEMENT) {
        // Finds the column with the largest probability. The strict comparison gives a tie to the
        // earlier level: 0.4, 0.4, 0.2 picks the first.
        unsigned long k = 0;
        for (unsigned long c = 1; c < predicted.ncol(); ++c)
          if (predicted(jj, c) > predicted(jj, k)) k = c;
        const FactorInfo& resp = model.responses[0];
        if (k >= resp.levels.size()) DQK_ThrowException("bad index %d", (int)k);
        const char* level = resp.levels[k].c_str();
        if (t == CATEGORY) {
          w->setConvertFactor(r, o.column, level);
        } else {
          // Levels are compared by name, so the input may number them differently from the model.
          // A missing response, or one without a level name, gives NaN and does not count as
          // disagreement.
          const double v = in->getDouble(r, icol);
          const char* seen = std::isnan(v) ? nullptr : inBuf->mapDoubleToLevel(icol, v);
          w->setDouble(r, o.column, seen ? (std::strcmp(seen, level) == 0 ? 1.0 : 0.0) : kNaN);
        }
      } else if (t == CLUSTER_MEMBERSHIP) {
        const double v = predicted(jj, (unsigned long)pcol);
        if (std::isnan(v)) {
          w->setLevelNum(r, o.column, DQKObj::getLevelNumNA());
        } else {
          char fmt[16], label[64];
          // Builds the format first: width 2 makes it %02d, which turns cluster 3 into 03.
          std::snprintf(fmt, sizeof fmt, "%%0%dd", (int)labelWidth);
          std::snprintf(label, sizeof label, fmt, (int)v);
          w->setConvertFactor(r, o.column, label);
        }
      }
      ++j;
    }
  }
}

// The empty matrix means nothing was predicted, so the outputs are filled with missing values,
// apart from copied columns. The row check in writeOutputData passes only if all rows of the chunk
// are in missingRows.
void DQKProcPredict::writeMissingChunk() {
  DQKBufReader* in = getInputBufReader(0);
  if (!in || std::min(in->getRequestRows(), in->getRowsReady()) <= 0) return;
  writeOutputData(TMatrix<double>(), nullptr, nullptr, nullptr, false);
}

void DQKProcPredict::setProperty(DQKPropertyInfo* info) {
  // Turns an absent property or a null string into an empty one, so a chain that ends early needs
  // no test at each use.
  auto text = [](DQKPropertyInfo* p) -> String {
    const char* s = p ? p->getPropAsString() : nullptr;
    return String(s ? s : "");
  };
  if (info->isPropName("iglm.family"))
    iglmFamily = text(info);
  else if (info->isPropName("iglm.link"))
    iglmLink = text(info);
  else if (info->isPropName("iglm.var"))
    iglmVar = text(info);
  else if (info->isPropName("iglm.mean"))
    iglmMean = text(info);
  else if (info->isPropName("model.xml")) {
    // Cleared first, so that a good document lifts the refusal of an earlier one. init tests the
    // text kept here, because the node's own messages are gone by then.
    documentError.clear();
    const char* before = getError();
    setXML(info->getPropAsString());
    if (getError() && getError() != before) documentError = getError();
  }
  else if (info->isPropName("clear.outputs"))
    clearOutputs();
  else if (info->isPropName("define.output")) {
    // Column, type and variable arrive as a chain of three. Where the chain ends early null is
    // passed on, and defineOutput decides whether that is allowed.
    const int column = (int)info->getPropAsINT32();
    DQKPropertyInfo* t = info->getNextProp();
    DQKPropertyInfo* v = t ? t->getNextProp() : nullptr;
    defineOutput(column, t ? t->getPropAsString() : nullptr, v ? v->getPropAsString() : nullptr);
  } else if (info->isPropName("clear.cgenerator")) {
    generateSource = false;
    distributionDirectory.clear();
    sourceDirectory.clear();
  } else if (info->isPropName("define.cgenerator")) {
    // Switches the following init and execute from scoring to export; the node stays in that mode
    // until clear.cgenerator is set.
    generateSource = true;
    distributionDirectory = text(info);
    sourceDirectory = text(info->getNextProp());
  } else if (info->isPropName("clear.unknown.level.map"))
    clearUnknownLevelMap();
  else if (info->isPropName("add.unknown.level.map")) {
    const long column = info->getPropAsINT32();
    DQKPropertyInfo* l = info->getNextProp();
    addUnknownLevelMap(column, l ? l->getPropAsString() : "");
  } else
    DQKProc::setProperty(info);
}

void DQKProcPredict::getProperty(DQKPropertyInfo* info) { DQKProc::getProperty(info); }
