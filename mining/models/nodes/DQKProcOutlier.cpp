/*
 * DQKProcOutlier.cpp — the outlier node.  Three estimation passes feed the
 * quadrant-correlation estimator of each level row by row; the scoring pass
 * solves U'z = x - location with the Cholesky factor of each level's
 * covariance and compares z'z with a chi-square quantile.
 */
#include "DQKProcOutlier.h"
#include "availablememory.h"

#include "DQKPropertyInfo.h"
#include "platform/libaml/aml_lapack.h"
#include "platform/liblamath/lamath.h"

#include <cmath>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

// Finds outlying rows by reading the same input four times under a phase counter. In phases 0 to 2
// execute feeds rows to one estimator per factor level, and endOfPass moves the estimators on,
// drops columns or levels that cannot be used and rewinds. After the third pass it also sets the
// distance threshold and factors each covariance matrix in place, the form distance expects in
// phase 3. A null entry in levelEstimators marks a level without an estimator, whose rows score as
// NA. init must run first, since it sizes the shared arrays from the column and level settings.
DQK_FACTORY(DQKProcOutlier) { *out = new DQKProcOutlier(); }

namespace {
// Rows each estimator gathers before it processes them.
const long kRowsPerBlock = 2000;

// Share of a column's variance that must remain once the other columns
// explain it, for the covariance matrix to count as regular.  The robust
// scales come from quantile sketches, so a column that repeats another with
// its sign flipped still keeps about 1e-7 of its variance.
const double kSingularRatio = 1e-6;

}  // namespace

DQKProcOutlier::DQKProcOutlier() {}

DQKProcOutlier::~DQKProcOutlier() { freeEstimators(); }

// The vector holds raw owning pointers, so clearing it alone would leak the estimators. Null
// entries do no harm, as delete ignores them. init comes here too, so a second run starts without
// the estimators of the first.
void DQKProcOutlier::freeEstimators() {
  for (DQKQuadCov*& e : levelEstimators) {
    delete e;
    e = nullptr;
  }
  levelEstimators.clear();
}

void DQKProcOutlier::init() {
  DQKProc::init();
  checkBufs(1, 1);
  if (hasError()) return;
  freeEstimators();
  centred.clear();
  columnUsable.clear();
  // Starts again from the columns as defined, because endOfPass may have narrowed numColumns and
  // calcColumns in an earlier run.
  numColumns = (int)definedColumns.size();
  if (numColumns == 0) {
    setError("no columns defined for outlier calculation");
    return;
  }
  if (numLevels < 1) {
    setError("bad factor levels given", (long)numLevels);
    return;
  }
  // Without a factor levelOf puts each row in level 0, so further levels would get no rows.
  if (!hasFactor && numLevels >= 2) {
    setError("no factor column, but multiple level counts given");
    return;
  }
  // Every level's estimator keeps a quantile sketch of each column (about
  // 1.4 MB a column) and touches all of it: more levels than memory holds
  // would have the process killed when the pages are written, so the count
  // is refused before anything is allocated.
  const double need = (double)numLevels * (DQKQuadCov::bytesFor(kRowsPerBlock, numColumns) + sizeof(void*));
  const double avail = availableMemory();
  // At 1.4 MB a column, 100 levels of 10 columns come to about 1.4 GB.
  if (need > avail) {
    char msg[200];
    std::snprintf(msg, sizeof msg, "problem allocating memory: %d levels of %d columns need %.3g GB, %.3g GB are available",
                  numLevels, numColumns, need / 1e9, avail / 1e9);
    setError(msg);
    return;
  }
  if (!requireMultiPassInput(0)) return;  // four passes over the rows
  calcColumns = definedColumns;
  phase = 0;
  // Work space for one row: distance fills it and solves in it, so its length must follow
  // numColumns.
  centred.assign((size_t)numColumns, 0.0);
  levelEstimators.assign((size_t)numLevels, nullptr);
  columnUsable.assign((size_t)numColumns, 1);
  levelsAllocated = 0;
  outlierRows = nonOutlierRows = naRows = 0;
  // Ask for a whole chunk from the start, so that the pipeline runs the
  // node only once a chunk (or the end of the input) is there.
  if (DQKBufReader* r = getInputBufReader(0)) r->setRequestRows(std::min(getNumRows(), r->getBuf()->getNumRows()));
}

// Maps a row to its index in levelEstimators: 0 when there is no factor, -1 when the factor value
// is missing. The range is not checked here, so callers compare the result with 0 and numLevels
// before they index.
int DQKProcOutlier::levelOf(DQKBufReader* r, long row) const {
  if (!hasFactor) return 0;
  const double v = r->getDouble(row, factorColumn);
  if (std::isnan(v)) return -1;
  return (int)v;
}

// Falls back to the number when the buffer has no name for the level, so that a warning can still
// tell which one it was.
std::string DQKProcOutlier::levelName(int level) const {
  DQKBuf* buf = getInputBuf(0);
  const char* n = buf ? buf->getLevelName(factorColumn, level) : nullptr;
  return n ? n : std::to_string(level);
}

void DQKProcOutlier::endOfPass() {
  for (DQKQuadCov* e : levelEstimators)
    if (e) {
      // Works off the rows of a block that did not fill before nextStage closes the stage. With
      // 4500 rows and blocks of 2000, these are the last 500.
      e->process();
      e->nextStage();
    }
  DQKBuf* buf = getInputBuf(0);
  auto columnName = [&](long c) {
    const char* n = buf->getColumnName(c);
    return std::string(n ? n : "");
  };
  if (phase == 0) {
    bool dropped = false;
    for (int d = 0; d < numLevels; ++d) {
      DQKQuadCov*& e = levelEstimators[(size_t)d];
      if (!e) continue;
      char msg[512];
      if (!e->sufficientData()) {
        delete e;
        // Left null, so that execute gives the level no more rows and distance returns NaN for it.
        e = nullptr;
        if (hasFactor)
          std::snprintf(msg, sizeof msg, "column %s, level %s has too few rows -- all will be classified as NA",
                        columnName(factorColumn).c_str(), levelName(d).c_str());
        else
          std::snprintf(msg, sizeof msg, "too few rows in data set -- all will be classified as NA");
        addWarning(msg);
        continue;
      }
      int* usable = e->getUsableColumns();
      // A column too flat in one level is dropped for all of them, since the levels share
      // calcColumns and numColumns. The test of columnUsable limits a column that fails in several
      // levels to one warning.
      for (int j = 0; j < numColumns; ++j)
        if (usable && usable[j] == 0 && columnUsable[(size_t)j]) {
          if (hasFactor)
            std::snprintf(msg, sizeof msg, "ignoring column %s - variance too small in %s level %s",
                          columnName(calcColumns[(size_t)j]).c_str(), columnName(factorColumn).c_str(),
                          levelName(d).c_str());
          else
            std::snprintf(msg, sizeof msg, "ignoring column %s - variance too small",
                          columnName(calcColumns[(size_t)j]).c_str());
          addWarning(msg);
          columnUsable[(size_t)j] = 0;
          dropped = true;
        }
    }
    // decreaseDimension needs the old mask, so it runs before columnUsable is refilled. With
    // calcColumns 2, 5, 7 and the mask 1, 0, 1, kept becomes 2, 7 and numColumns 2. If no column
    // is left, execute stops with an error.
    if (dropped) {
      std::vector<int> kept;
      for (int j = 0; j < numColumns; ++j)
        if (columnUsable[(size_t)j]) kept.push_back(calcColumns[(size_t)j]);
      for (DQKQuadCov* e : levelEstimators)
        if (e) e->decreaseDimension(columnUsable.data());
      calcColumns = kept;
      numColumns = (int)kept.size();
      columnUsable.assign((size_t)numColumns, 1);
      centred.assign((size_t)numColumns, 0.0);
    }
  }
  if (phase == 0) {
    phase = 1;
    addDebug("outlier phase = qc");
  } else if (phase == 1) {
    phase = 2;
    addDebug("outlier phase = covmat");
  } else if (phase == 2) {
    // The setting is a cumulative probability and is forced inside (0, 1), where the quantile is
    // finite. The negated comparison sends NaN to 0.01 as well.
    double p = userThreshold;
    if (!(p > 0)) p = 0.01;
    if (p >= 1) p = 0.99;
    const double df = numColumns > 0 ? numColumns : 1;
    int which = 2, status = 0;
    // A chi-square with df degrees of freedom is a gamma with shape df / 2 and rate 1/2, and which
    // = 2 asks cdfgam for x at probability p. For two columns and p = 0.95 that is about 5.99.
    double q = 1 - p, x = NAN, shape = df / 2, rate = 0.5, bound = 0;
    cdfgam(&which, &p, &q, &x, &shape, &rate, &status, &bound);
    distanceThreshold = x;
    char msg[200];
    std::snprintf(msg, sizeof msg, "number vars=%d, threshold=%g, chi square distance threshold=%g", numColumns, p,
                  distanceThreshold);
    addInformation(msg);
    phase = 3;
    addDebug("outlier phase = predict");
  }
  if (!rewindInput(0)) return;
  DQKBufReader* r = getInputBufReader(0);
  r->setRequestRows(getNumRows());
  setRowsDone(0);
  if (phase == 3 && !hasError()) {
    const f_int n = numColumns;
    for (int d = 0; d < numLevels; ++d) {
      DQKQuadCov*& e = levelEstimators[(size_t)d];
      if (!e || n <= 0) continue;
      double* cov = e->getCovMatrix();
      std::vector<double> diagonal((size_t)n);
      // dpotrf overwrites the matrix, so the variances that the singularity test needs are saved
      // first.
      for (f_int j = 0; j < n; ++j) diagonal[(size_t)j] = cov[j * n + j];
      f_int info = 0;
      // Factors the estimator's own matrix: its upper triangle then holds U with U'U = covariance,
      // and distance reads it back through getCovMatrix. It must happen once per run, as factoring
      // the factor would spoil the distances. info is nonzero when the matrix is not positive
      // definite.
      dpotrf_("U", &n, cov, &n, &info, 1);
      // U(j,j)^2 is what is left of column j's variance once the columns
      // before it are accounted for.  A column the others (nearly) determine
      // makes the matrix singular: the distances would be rounding noise
      // blown up to 1e16 and every row an outlier, so the level is scored NA.
      bool singular = info != 0;
      for (f_int j = 0; j < n && !singular; ++j) {
        const double u = cov[j * n + j];
        // For two columns with correlation 0.9, 1 - 0.81 = 0.19 of the second variance is left,
        // far above the ratio. The negated comparison also counts a NaN variance as singular.
        singular = !std::isfinite(u) || !(u * u > kSingularRatio * diagonal[(size_t)j]);
      }
      if (!singular) continue;
      delete e;
      e = nullptr;
      char msg[512];
      if (hasFactor)
        std::snprintf(msg, sizeof msg,
                      "column %s, level %s has a singular covariance matrix (collinear columns) -- all will be classified as NA",
                      columnName(factorColumn).c_str(), levelName(d).c_str());
      else
        std::snprintf(msg, sizeof msg,
                      "the covariance matrix is singular (collinear columns) -- all will be classified as NA");
      addWarning(msg);
    }
  }
}

// Returns the squared distance, or NaN when the row's level is missing, out of range or without an
// estimator, or when one of its values is missing. Overwrites centred.
double DQKProcOutlier::distance(DQKBufReader* r, long row) {
  const int d = levelOf(r, row);
  if (d < 0 || d >= numLevels || !levelEstimators[(size_t)d]) return DQKObj::getDoubleNaN();
  DQKQuadCov* e = levelEstimators[(size_t)d];
  const double* loc = e->getLocVector();
  for (int j = 0; j < numColumns; ++j) {
    const double v = r->getDouble(row, calcColumns[(size_t)j]);
    if (std::isnan(v)) return DQKObj::getDoubleNaN();
    centred[(size_t)j] = v - loc[j];
  }
  const f_int n = numColumns, one = 1;
  const double alpha = 1.0;
  // Solves in place, so centred holds z afterwards. If U has the rows (2, 1) and (0, 1) and
  // centred is (2, 3), z is (1, 2) and the sum of squares 5.
  dtrsm_("L", "U", "T", "N", &n, &one, &alpha, e->getCovMatrix(), &n, centred.data(), &n, 1, 1, 1, 1);
  double s = 0;
  for (int j = 0; j < numColumns; ++j) s += centred[(size_t)j] * centred[(size_t)j];
  return s;
}

void DQKProcOutlier::execute() {
  long n = executeRequestRows();
  if (n < 0) return;
  if (numColumns == 0) {
    setError("no columns defined for outlier calculation");
    return;
  }
  // Allocates one estimator per call and returns without releasing rows, so the input waits until
  // each level has its estimator.
  if (levelsAllocated < numLevels) {
    char msg[80];
    std::snprintf(msg, sizeof msg, "outlier allocating DQKQuadCov for level %d", levelsAllocated);
    addDebug(msg);
    DQKQuadCov* e = new (std::nothrow) DQKQuadCov(kRowsPerBlock, numColumns);
    if (!e) {
      setError("problem allocating memory");
      return;
    }
    levelEstimators[(size_t)levelsAllocated++] = e;
    return;
  }
  DQKBufReader* r = getInputBufReader(0);
  if (phase < 3) {
    std::vector<double> values((size_t)numColumns);
    for (long row = 0; row < n; ++row) {
      for (int j = 0; j < numColumns; ++j) values[(size_t)j] = r->getDouble(row, calcColumns[(size_t)j]);
      const int d = levelOf(r, row);
      // Rows of a missing, out-of-range or dropped level stay out of the estimates but are still
      // released below.
      if (d >= 0 && d < numLevels && levelEstimators[(size_t)d]) levelEstimators[(size_t)d]->addRow(values.data());
    }
    r->releaseRows(n);
    incrementRowsDone(n);
    // Tested after the release: the pass is over once the input has ended and no row is waiting.
    // This also holds for a call with n = 0.
    if (r->getEOF() && r->getRowsReady() == 0) endOfPass();
    return;
  }
  if (n <= 0) {
    executeReleaseRows(0, 0);
    return;
  }
  DQKBufWriter* w = getOutputBufWriter(0);
  DQKBuf* in = getInputBuf(0);
  const long inputs = copyInputs ? in->getNumColumns() : 0;
  // The switches are 0 or 1 and so count columns: four copied inputs with all three outputs need
  // seven. The loop fills the columns in this order.
  const long want = inputs + outputDistance + outputIndex + outputFlag;
  const long have = w->getBuf()->getNumColumns();
  if (have != want) {
    setError("bad number output columns", have);
    return;
  }
  // Next output row; it falls behind row as soon as outputWhichRows leaves a row out.
  long k = 0;
  for (long row = 0; row < n; ++row) {
    const double dist = distance(r, row);
    const bool na = std::isnan(dist), outlier = !na && dist > distanceThreshold;
    if (na)
      ++naRows;
    else if (outlier)
      ++outlierRows;
    else
      ++nonOutlierRows;
    // NA rows are written only in mode 0, as both filters leave them out. The counts above include
    // rows that are not written.
    const bool write = outputWhichRows == 0 || (outputWhichRows == 1 && outlier) || (outputWhichRows == 2 && !na && !outlier);
    if (!write) continue;
    long c = 0;
    if (copyInputs) {
      w->copyBufData(r, row, 0, k, 0, 1, inputs);
      c = inputs;
    }
    if (outputDistance) w->setDouble(k, c++, dist);
    if (outputIndex) w->setDouble(k, c++, (double)(row + 1));
    if (outputFlag) {
      if (na)
        w->setLevelNum(k, c, DQKObj::getLevelNumNA());
      else
        w->setConvertFactor(k, c, outlier ? "yes" : "no");
      ++c;
    }
    ++k;
  }
  // Input and output advance by different amounts: a chunk of 2000 rows with 30 written releases
  // 2000 and 30.
  executeReleaseRows(n, k);
  if (isDone()) {
    char msg[160];
    std::snprintf(msg, sizeof msg, "found %ld outlier rows, %ld non-outlier rows, %ld NA rows", (long)outlierRows,
                  (long)nonOutlierRows, (long)naRows);
    addInformation(msg);
  }
}

void DQKProcOutlier::setProperty(DQKPropertyInfo* info) {
  if (info->isPropName("clear.calc.columns")) {
    definedColumns.clear();
  } else if (info->isPropName("define.calc.column")) {
    definedColumns.push_back((int)info->getPropAsINT32());
  } else if (info->isPropName("set.factor.column.levels")) {
    // The property carries the column and, chained after it, the level count. A negative column
    // means no factor, and then init accepts only a count of 1; an absent count becomes 0, which
    // init refuses.
    factorColumn = (int)info->getPropAsINT32();
    DQKPropertyInfo* next = info->getNextProp();
    numLevels = next ? (int)next->getPropAsINT32() : 0;
    hasFactor = factorColumn >= 0;
  } else if (info->isPropName("outlier.threshold")) {
    userThreshold = info->getPropAsDouble();
  } else if (info->isPropName("output.distance")) {
    outputDistance = info->getPropAsLogical() ? 1 : 0;
  } else if (info->isPropName("output.index")) {
    outputIndex = info->getPropAsLogical() ? 1 : 0;
  } else if (info->isPropName("output.flag")) {
    outputFlag = info->getPropAsLogical() ? 1 : 0;
  } else if (info->isPropName("copy.inputs")) {
    copyInputs = info->getPropAsLogical() ? 1 : 0;
  } else if (info->isPropName("output.which.rows")) {
    const char* v = info->getPropAsString();
    // Other text, or none, selects all rows.
    outputWhichRows = v && !std::strcmp(v, "outliers") ? 1 : v && !std::strcmp(v, "non.outliers") ? 2 : 0;
  } else {
    DQKProc::setProperty(info);
  }
}

void DQKProcOutlier::getProperty(DQKPropertyInfo* info) {
  if (info->isPropName("outlier.threshold"))
    info->setPropAsDouble(userThreshold);
  else if (info->isPropName("output.distance"))
    info->setPropAsLogical(outputDistance);
  else if (info->isPropName("output.index"))
    info->setPropAsLogical(outputIndex);
  else if (info->isPropName("output.flag"))
    info->setPropAsLogical(outputFlag);
  else if (info->isPropName("copy.inputs"))
    info->setPropAsLogical(copyInputs);
  else if (info->isPropName("output.which.rows"))
    info->setPropAsString(outputWhichRows == 1 ? "outliers" : outputWhichRows == 2 ? "non.outliers" : "all");
  else if (info->isPropName("data.pass.count"))
    info->setPropAsINT32(phase + 1);
  else
    DQKProc::getProperty(info);
}
