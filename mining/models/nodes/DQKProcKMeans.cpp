/*
 * DQKProcKMeans.cpp — the k-means node.  The node reads each chunk once
 * through the missing-value filter; the engine scales, retains and iterates.
 * Specification and estimation errors become node errors (the node is then
 * done), never exceptions out of the pipeline.  The fitted document is
 * rendered into memory after the fit is checked, so a reader never gets a
 * part of a document.
 */
#include "DQKProcKMeans.h"

#include "DQKPropertyInfo.h"
#include "dqkexception.h"
#include "dqkfilterbufreader.h"
#include "platform/libaml/randommersenne.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <unistd.h>
#include <unordered_map>

DQK_FACTORY(DQKProcKMeans) { *out = new DQKProcKMeans(); }

DQKProcKMeans::DQKProcKMeans()
    : numClusters(10), rowsMissing(0), rowsRetainedSet(10000), scaleMode(0), initPhase(0), maxRows(0),
      sampleFilled(0), randomSeed(150) {}

DQKProcKMeans::~DQKProcKMeans() { fit.erase(false); }

long DQKProcKMeans::probeMemory(long start, long floor) {
  // Allocation never fails under overcommit, so the free pages decide.
  const long pages = sysconf(_SC_AVPHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
  const double freeDoubles = pages > 0 && pageSize > 0 ? (double)pages * (double)pageSize / sizeof(double) : 0;
  long count = start;
  while ((double)count > freeDoubles && floor < count / 2) count /= 2;
  return count;
}

void DQKProcKMeans::setModel(const MiningModel& spec) {
  try {
    fit.erase(false);
    fit.setModel(spec);
  } catch (const DQKException& e) {
    setError(e.error ? e.error : "");
  }
}

void DQKProcKMeans::init() {
  DQKProc::init();
  rowsMissing = 0;
  fit.erase(true);
  modelMatrix.erase(false);
  chunkRows.clear();
  setError(nullptr);
  checkBufs(1, 1, 0, 1);
  if (hasError()) return;
  // A whole chunk at a time: the engine needs at least k rows in the first.
  if (DQKBufReader* r = getInputBufReader(0)) r->setRequestRows(std::min(getNumRows(), r->getBuf()->getNumRows()));
  try {
    initNode();
  } catch (const DQKException& e) {
    setError(e.error ? e.error : "");
    setDone(1);
  } catch (...) {
    setError("internal error in k-means procedure during estimation");
    setDone(1);
  }
}

void DQKProcKMeans::initNode() {
  if (!fit.valid(true) || fit.termMatrix.nrow() == 0) DQK_ThrowException("Invalid model specification");
  DQKBuf* buf = getInputBuf(0);
  ModelTerms& t = modelMatrix.terms;
  t.factors = fit.factors;
  t.responses = fit.responses;
  t.termMatrix = fit.termMatrix;
  t.intercept = fit.intercept;
  t.weights = fit.weights;
  modelMatrix.init(*buf);
  const long cols = modelMatrix.designColumns;
  // The engine's own refusals, made before its centres are sized by k: a
  // negative or missing k asked for a negative amount of memory, and the
  // first centres come from the first chunk, which the buffer bounds.
  if (numClusters < 2) DQK_ThrowException("number of centers is less than 2 : try larger number of centers");
  if (initPhase == 0 && buf->getNumRows() > 0 && numClusters > buf->getNumRows())
    DQK_ThrowException("number of centers is greater than chunck size (number of rows) : try smaller number of centers");
  engine.resize(buf->getNumRows(), cols, numClusters);
  for (long c = 0; c < cols; ++c) engine.getInputScalingPtr(0)[c] = 1.0;

  // One divisor per continuous column; a factor's indicator columns stay 1.
  const long nv = (long)fit.termMatrix.nrow();
  long c = 0;
  for (long v = 0; v < nv; ++v) {
    if (c >= cols) DQK_ThrowException("internal error:  nCol >= maxCol, nCol=%d, maxCol=%d", (int)c, (int)cols);
    const String& name = fit.variable(v);
    if (name.empty()) DQK_ThrowException("Bad variable name");
    const FactorInfo* cat = nullptr;
    for (const FactorInfo& f : fit.responses)
      if (f.name == name && !f.levels.empty()) cat = &f;
    if (!cat && fit.isFactor(name)) {
      for (const FactorInfo& f : fit.factors)
        if (f.name == name) cat = &f;
      if (!cat) DQK_ThrowException("Nonexistant categorical variable %s", name.c_str());
    }
    if (cat) {
      c += (long)cat->levels.size();
      continue;
    }
    double d = 1.0;
    if (scaleMode == 1)
      d = fit.variableStats((unsigned long)v, 1) - fit.variableStats((unsigned long)v, 0);
    else if (scaleMode == 2)
      d = fit.variableStats((unsigned long)v, 3);
    if (d == 0) d = 1.0;
    engine.getInputScalingPtr(0)[c++] = d;
  }
  // An intercept or interaction column no variable accounts for would get
  // a scaling meant for another column.
  if (c != cols)
    DQK_ThrowException("the variables of the k-means specification cover %d of the %d model-matrix columns", (int)c,
                       (int)cols);

  sampleIndex.clear();
  sample = DoubleMatrix();
  if (initPhase == 1) {
    if (maxRows <= 0) DQK_ThrowException("initializingCenter 3 needs a positive max.rows");
    const long count = probeMemory(33554431L, cols * numClusters);
    long n = executeRequestRows();
    if (!(maxRows == n && (double)count > (double)(n + cols) * (double)n)) {
      const double root = std::floor(std::sqrt((double)cols * (double)cols + 4.0 * (double)count));
      n = std::min((long)((root - (double)cols) / 2), maxRows);
    }
    if (n < 0) n = 0;
    sample = DoubleMatrix(n, cols);
    createSamplingIndex(n);
  }
  sampleFilled = 0;
  samplePos = 0;
}

void DQKProcKMeans::createSamplingIndex(long n) {
  sampleIndex.clear();
  if (n <= 0 || maxRows <= 0) return;
  if (n >= maxRows) {
    for (long i = 0; i < maxRows; ++i) sampleIndex.push_back(i);
    return;
  }
  // Without replacement: a partial Fisher-Yates shuffle of 0..maxRows-1,
  // kept sparse so that maxRows may be far beyond memory.
  TRandomMersenne rng(randomSeed);
  std::unordered_map<long, long> moved;  // position -> value, where it differs from the position
  auto at = [&](long i) {
    auto it = moved.find(i);
    return it == moved.end() ? i : it->second;
  };
  for (long i = 0; i < n; ++i) {
    const long j = rng.IRandom(i, maxRows - 1);
    const long vi = at(i), vj = at(j);
    moved[i] = vj;
    moved[j] = vi;
    sampleIndex.push_back(vj);
  }
  std::sort(sampleIndex.begin(), sampleIndex.end());
}

long DQKProcKMeans::getDataChunk() {
  DQKBufReader* reader = getInputBufReader(0);
  chunkRows.clear();
  const long r = reader ? std::min(reader->getRowsReady(), getNumRows()) : 0;
  if (r < 1) {
    modelMatrix.erase(false);
    return r;
  }
  DQKNaNExclude filter(reader);
  filter.setVariables(fit.termMatrix.rowNames());
  if ((long)modelMatrix.nrow() < r) modelMatrix.TMatrix<double>::resize((unsigned long)r, modelMatrix.ncol());
  const long rows = (long)modelMatrix.construct(filter);
  rowsMissing += r - rows;
  // The kept rows in order: the rows of the chunk the filter did not drop.
  size_t e = 0;
  for (long i = 0; i < r && (long)chunkRows.size() < rows; ++i) {
    if (e < filter.excludedRows.size() && (long)filter.excludedRows[e] == i) {
      ++e;
      continue;
    }
    chunkRows.push_back(i);
  }
  return rows;
}

long DQKProcKMeans::processChunk() {
  const long r0 = (long)getRowsDone();
  const long rows = getDataChunk();
  if (rows < 1) return 0;
  const long cols = (long)modelMatrix.ncol();
  if (initPhase == 1) {
    if (sampleIndex.empty()) return rows;
    if (sample.nrow() != sampleIndex.size()) DQK_ThrowException("Invalid sample size");
    // Sample entries are input row numbers; a drawn row dropped for a
    // missing value leaves no hole: the sample is the rows filled.
    for (long i = 0; i < rows && samplePos < sampleIndex.size(); ++i) {
      const long input = r0 + chunkRows[(size_t)i];
      while (samplePos < sampleIndex.size() && sampleIndex[samplePos] < input) ++samplePos;
      if (samplePos < sampleIndex.size() && sampleIndex[samplePos] == input) {
        for (long j = 0; j < cols; ++j)
          sample((unsigned long)sampleFilled, (unsigned long)j) = modelMatrix((unsigned long)i, (unsigned long)j);
        ++sampleFilled;
        ++samplePos;
      }
    }
    return rows;
  }
  if (engine.getNRowOfRetainedSet() < 1 || rowsRetainedSet <= 0) {
    const long count = probeMemory(44739242L, cols * numClusters);
    rowsRetainedSet = count / std::max(cols, 1L) / 2;
    char msg[120];
    std::snprintf(msg, sizeof msg, "\n  internally setting rows of the retained set = %d\n", (int)rowsRetainedSet);
    addInformation(msg);
    engine.resize(rowsRetainedSet, cols, numClusters);
  }
  if (r0 < 1 && initPhase != 2) {
    if (!engine.initCenters(modelMatrix, (unsigned long)randomSeed))
      DQK_ThrowException("cannot initialize centers: try decreasing number of centers or increasing chunk size");
  }
  engine.rowBind(modelMatrix);
  return rows;
}

void DQKProcKMeans::wrapup() {
  TMatrix<double> centres, sizes, withinSS;
  engine.wrapup(centres, sizes, withinSS);
  centres.setColNames(modelMatrix.colNames());
  strVector names;
  for (long i = 1; i <= numClusters; ++i) names.push_back(String((std::string("cluster ") + ModelTerms::Format((double)i)).c_str()));
  centres.setRowNames(names);
  sizes.setRowNames(names);
  withinSS.setRowNames(names);
  fit.centers = centres;
  fit.clusterSize = sizes;
  fit.withinSS = withinSS;
  const long cols = (long)engine.getNCol();
  TMatrix<double> scaling((unsigned long)cols);
  for (long c = 0; c < cols; ++c) scaling((unsigned long)c) = engine.getInputScalingPtr(0)[c];
  fit.inputScaling = scaling;
  if (!fit.valid(false)) DQK_ThrowException("Invalid k-means fit");
}

void DQKProcKMeans::execute() {
  try {
    const long n = executeRequestRows();
    if (n < 0) {
      setDone(1);
      return;
    }
    processChunk();
    executeReleaseRows(n, 0);
    if (isDone()) {
      if (getRowsDone() <= rowsMissing) {
        if (const long m = modelMatrix.nMissing()) {
          char msg[120];
          std::snprintf(msg, sizeof msg, "Data set has %d rows with one or more missing values", (int)m);
          addInformation(msg);
        }
        DQK_ThrowException("there is no valid data for clustering");
      }
      if (initPhase == 1) {
        const long cols = (long)sample.ncol();
        const double* d = engine.getInputScalingPtr(0);
        DoubleMatrix rows(sampleFilled, cols);
        for (long i = 0; i < sampleFilled; ++i)
          for (long j = 0; j < cols; ++j) {
            double v = sample((unsigned long)i, (unsigned long)j);
            if (d[j] != 0 && d[j] != 1) v /= d[j];
            rows((unsigned long)i, (unsigned long)j) = v;
          }
        if (sampleFilled < numClusters) DQK_ThrowException("cannot initialize centers");
        DoubleMatrix centres(numClusters, cols);
        rows.hclustCenters(centres, numClusters, 3);
        for (long i = 0; i < numClusters; ++i)
          for (long j = 0; j < cols; ++j)
            if (d[j] != 0 && d[j] != 1) centres((unsigned long)i, (unsigned long)j) *= d[j];
        if (!engine.initCenters(centres)) DQK_ThrowException("cannot initialize centers");
        initPhase = 2;
      } else {
        wrapup();
      }
    }
  } catch (const DQKException& e) {
    setError(e.error ? e.error : "");
    setDone(1);
  } catch (...) {
    setError("internal error in k-means procedure during estimation");
  }
  if (isDone()) modelMatrix.erase(false);
}

void DQKProcKMeans::setProperty(DQKPropertyInfo* info) {
  if (info->isPropName("model.krml")) {
    try {
      MiningModel spec(info->getPropAsString());
      if (!spec.valid(false)) DQK_ThrowException("Invalid model specification");
      setModel(spec);
    } catch (const DQKException& e) {
      setError(e.error ? e.error : "");
    } catch (...) {
      setError("Internal Error: Failed to set model specification");
    }
  } else if (info->isPropName("N.clusters")) {
    numClusters = info->getPropAsINT32();
  } else if (info->isPropName("maxIterations")) {
    engine.setMaxInterations(info->getPropAsINT32());
  } else if (info->isPropName("rowsRetainedSet")) {
    rowsRetainedSet = info->getPropAsINT32();
    try {
      // 0 or less asks the first chunk to size the set from free memory
      engine.resize(std::max(rowsRetainedSet, 0L), engine.getNCol(), engine.getK());
    } catch (const DQKException& e) {
      setError(e.error ? e.error : "");
    }
  } else if (info->isPropName("maxTimesRetainPoints")) {
    engine.setMaxTimeToRetainPoints(info->getPropAsINT32());
  } else if (info->isPropName("scale")) {
    scaleMode = info->getPropAsINT32();
  } else if (info->isPropName("initializingCenter")) {
    const long v = info->getPropAsINT32();
    engine.setCenterInitializedScheme(v);
    if (v == 3) initPhase = 1;
  } else if (info->isPropName("max.rows")) {
    maxRows = info->getPropAsINT32();
  } else if (info->isPropName("randomSeed")) {
    randomSeed = info->getPropAsINT32();
  } else {
    DQKProc::setProperty(info);
  }
}

void DQKProcKMeans::getProperty(DQKPropertyInfo* info) {
  if (info->isPropName("fitted.model.pmml")) {
    // The whole document or nothing: a fit not made yet, or a writer that
    // fails half-way, is a node error and an empty text.
    std::string text;
    try {
      if (!fit.valid(false)) DQK_ThrowException("Invalid k-means fit");
      std::ostringstream os;
      fit.getXML(os);
      if (!os.good()) DQK_ThrowException("failed to write the fitted k-means model");
      text = os.str();
    } catch (const DQKException& e) {
      setError(e.error ? e.error : "");
      text.clear();
    } catch (...) {
      setError("failed to write the fitted k-means model");
      text.clear();
    }
    info->setPropAsString(text.c_str());
  } else {
    DQKProc::getProperty(info);
  }
}
