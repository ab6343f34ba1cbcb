/*
 * DQKProcCov.cpp — the one-pass covariance node.
 */
#include "DQKProcCov.h"

#include "DQKPropertyInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <new>

// Reduces each chunk of rows to one block of sums and deviation products, and merges blocks as
// they come so that few stay in memory. Column numbers gather through the properties and take
// effect at init, which has to run before execute. Each chunk's block goes to the head of the
// partials list, where equal levels are folded together, and the end of the input folds whatever
// remains. The result methods read only the head block, so they describe the whole input only
// after that last fold.
DQK_FACTORY(DQKProcCov) { *out = new DQKProcCov(); }

DQKProcCov::DQKProcCov() {}

DQKProcCov::~DQKProcCov() {
  freeList(partials);
  freeList(freeNodes);
}

// Takes the head by reference and leaves it null, so init, the end of the data and the destructor
// can each call it on a list that is already empty.
void DQKProcCov::freeList(covNode*& list) {
  while (list) {
    covNode* n = list->next;
    delete list;
    list = n;
  }
}

void DQKProcCov::init() {
  DQKProc::init();
  checkBufs(1, 1, 0, 1);
  if (hasError()) return;
  freeList(partials);
  // Spare nodes have to go too: their vectors were sized for the previous column counts, and
  // execute reuses a spare without resizing it.
  freeList(freeNodes);
  targetColumns.clear();
  correlationColumns.clear();
  rowIndex.clear();
  numTargets = (std::int64_t)definedTargets.size();
  if (numTargets == 0) {
    setError("no target columns have been defined for correlation calculation");
    return;
  }
  // Works on a copy, so a column defined after this point has no effect on sizes or indexing until
  // the next init.
  targetColumns = definedTargets;
  numCorrelations = (std::int64_t)definedCorrelations.size();
  if (numCorrelations == 0) {
    setError("no correlation columns have been defined for correlation calculation");
    return;
  }
  correlationColumns = definedCorrelations;
  rowIndex.assign((size_t)std::max(0L, std::min(getNumRows(), 1000L)), 0);  // a negative row count makes none
  allocatedNodes = 0;
}

void DQKProcCov::collapse(bool force) {
  // A level is the number of chunks a block covers, newest block first. Without force, four chunks
  // give levels 1, then 2, then 1 2, then 1 1 2, which folds to 2 2 and on to 4. With force,
  // unequal neighbours merge as well until one block is left.
  while (partials && partials->next && (partials->level == partials->next->level || force)) {
    covNode* A = partials;
    covNode* B = A->next;
    const double nA = (double)A->rows, nB = (double)B->rows;
    // nA nB / (nA + nB) times the products of the differences of the block
    // means: the pairwise combination, exact (zero) for a constant column.
    const double c = nA * nB / (nA + nB);
    auto dt = [&](std::int64_t i) { return A->targetSums[i] / nA - B->targetSums[i] / nB; };
    auto dc = [&](std::int64_t j) { return A->correlationSums[j] / nA - B->correlationSums[j] / nB; };
    // Example: A holds 1 and 3 (sum 4, squares 2), B holds 5 and 7 (sum 12, squares 2). Then c = 2
    // * 2 / 4 = 1 and d = 2 - 6 = -4, giving 2 + 2 + 16 = 20, the squared deviations of 1, 3, 5, 7
    // about 4.
    for (std::int64_t i = 0; i < numTargets; ++i) {
      const double d = dt(i);
      A->targetSS[i] += B->targetSS[i] + c * d * d;
    }
    for (std::int64_t j = 0; j < numCorrelations; ++j) {
      const double d = dc(j);
      A->correlationSS[j] += B->correlationSS[j] + c * d * d;
    }
    for (std::int64_t j = 0; j < numCorrelations; ++j) {
      const double dj = dc(j);
      for (std::int64_t i = 0; i < numTargets; ++i)
        A->crossProducts[i + j * numTargets] += B->crossProducts[i + j * numTargets] + c * dt(i) * dj;
    }
    // The sums are added last because dt and dc read them on every call; adding them earlier would
    // distort the mean differences used above.
    for (std::int64_t i = 0; i < numTargets; ++i) A->targetSums[i] += B->targetSums[i];
    for (std::int64_t j = 0; j < numCorrelations; ++j) A->correlationSums[j] += B->correlationSums[j];
    A->level += B->level;
    A->rows += B->rows;
    // A stays at the head and is compared with its new neighbour on the next turn, so one call can
    // cascade through several levels.
    A->next = B->next;
    B->next = freeNodes;
    freeNodes = B;
  }
}

void DQKProcCov::execute() {
  long n = executeRequestRows();
  if (n < 0) return;
  // The row index was sized at init: a row count raised since cannot let a
  // chunk outgrow it.
  n = std::min({n, 1000L, (long)rowIndex.size()});
  DQKBufReader* r = getInputBufReader(0);
  long b = 0;
  for (long row = 0; row < n; ++row) {
    bool ok = true;
    // A row counts only if every listed column has a value. One NaN drops it for all pairs, so all
    // entries share the same row count.
    for (std::int64_t c : correlationColumns)
      if (std::isnan(r->getDouble(row, (long)c))) {
        ok = false;
        break;
      }
    for (std::int64_t c : targetColumns) {
      if (!ok) break;
      if (std::isnan(r->getDouble(row, (long)c))) ok = false;
    }
    if (ok) rowIndex[(size_t)b++] = row;
  }
  // A chunk without a complete row adds no block, which also keeps b from being a zero divisor
  // below.
  if (b > 0) {
    covNode* node = freeNodes;
    if (node) {
      freeNodes = node->next;
    } else {
      // Both ways of running out of memory, a null from new and a bad_alloc from resize, end with
      // node null and share one error message.
      node = new (std::nothrow) covNode;
      ++allocatedNodes;
      if (node) {
        try {
          node->targetSums.resize((size_t)numTargets);
          node->correlationSums.resize((size_t)numCorrelations);
          node->targetSS.resize((size_t)numTargets);
          node->correlationSS.resize((size_t)numCorrelations);
          node->crossProducts.resize((size_t)(numTargets * numCorrelations));
        } catch (const std::bad_alloc&) {
          delete node;
          node = nullptr;
        }
      }
      if (!node) {
        char msg[160];
        std::snprintf(msg, sizeof msg, "can't allocate covariance array for %ld targets and %ld correlations",
                      (long)numTargets, (long)numCorrelations);
        setError(msg);
      }
    }
    if (hasError() || !node) return;
    // Packed copies of the kept rows, column after column: value k of column i is at i * b + k.
    std::vector<double> tv((size_t)(numTargets * b)), cv((size_t)(numCorrelations * b));
    for (long k = 0; k < b; ++k) {
      for (std::int64_t i = 0; i < numTargets; ++i) tv[(size_t)(i * b + k)] = r->getDouble(rowIndex[(size_t)k], (long)targetColumns[(size_t)i]);
      for (std::int64_t j = 0; j < numCorrelations; ++j)
        cv[(size_t)(j * b + k)] = r->getDouble(rowIndex[(size_t)k], (long)correlationColumns[(size_t)j]);
    }
    for (std::int64_t i = 0; i < numTargets; ++i) {
      double s = 0, ss = 0;
      for (long k = 0; k < b; ++k) s += tv[(size_t)(i * b + k)];
      const double m = s / (double)b;  // exact for a constant column
      for (long k = 0; k < b; ++k) {
        const double d = tv[(size_t)(i * b + k)] - m;
        ss += d * d;
      }
      node->targetSums[(size_t)i] = s;
      node->targetSS[(size_t)i] = ss;
    }
    for (std::int64_t j = 0; j < numCorrelations; ++j) {
      double s = 0, ss = 0;
      for (long k = 0; k < b; ++k) s += cv[(size_t)(j * b + k)];
      const double m = s / (double)b;  // exact for a constant column
      for (long k = 0; k < b; ++k) {
        const double d = cv[(size_t)(j * b + k)] - m;
        ss += d * d;
      }
      node->correlationSums[(size_t)j] = s;
      node->correlationSS[(size_t)j] = ss;
    }
    for (std::int64_t j = 0; j < numCorrelations; ++j) {
      const double mj = node->correlationSums[(size_t)j] / (double)b;
      for (std::int64_t i = 0; i < numTargets; ++i) {
        const double mi = node->targetSums[(size_t)i] / (double)b;
        double cp = 0;
        for (long k = 0; k < b; ++k) cp += (tv[(size_t)(i * b + k)] - mi) * (cv[(size_t)(j * b + k)] - mj);
        // Targets vary fastest: with 3 targets, target 1 and correlation column 2 share entry 1 +
        // 2 * 3 = 7. collapse and crossProduct rely on the same layout.
        node->crossProducts[(size_t)(i + j * numTargets)] = cp;
      }
    }
    node->level = 1;
    node->rows = b;
    node->next = partials;
    partials = node;
    collapse(false);
  }
  // Releases the n rows examined, not just the b kept, so rows dropped for a NaN are consumed too.
  executeReleaseRows(n, 0);
  if (r->getEOF() && r->getRowsReady() == 0) {
    collapse(true);
    freeList(freeNodes);
  }
}

// i and j are zero-based positions in the order the columns were defined, not column numbers.
// Positions out of range give NaN, as does having no block yet.
double DQKProcCov::crossProduct(long i, long j) const {
  if (!partials || i < 0 || j < 0 || i >= numTargets || j >= numCorrelations) return DQKObj::getDoubleNaN();
  return partials->crossProducts[(size_t)(i + j * numTargets)];
}

// Divides by rows - 1, so a single row gives NaN.
double DQKProcCov::covariance(long i, long j) const {
  if (!partials || partials->rows <= 1) return DQKObj::getDoubleNaN();
  const double cp = crossProduct(i, j);
  if (std::isnan(cp)) return cp;
  return cp / (double)(partials->rows - 1);
}

double DQKProcCov::correlation(long i, long j) const {
  const double cov = covariance(i, j);
  // This test also guards the reads below: a bad i or j has already come back as NaN before it can
  // index the squares.
  if (std::isnan(cov)) return DQKObj::getDoubleNaN();
  const double a = partials->correlationSS[(size_t)j], b = partials->targetSS[(size_t)i];
  if (std::isnan(a) || std::isnan(b) || !(a > 0) || !(b > 0)) return DQKObj::getDoubleNaN();
  // Multiplying by rows - 1 restores the cross product. The roots are taken separately because the
  // product of two large sums of squares could overflow.
  return cov * (double)(partials->rows - 1) / (std::sqrt(a) * std::sqrt(b));
}

void DQKProcCov::printMatrix() const {
  std::printf("covariance matrix=\n");
  std::printf("     ");
  for (std::int64_t c : correlationColumns) std::printf("       %d ", (int)c);
  for (std::int64_t i = 0; i < (std::int64_t)targetColumns.size(); ++i) {
    std::printf("\ni=%d: ", (int)targetColumns[(size_t)i]);
    for (std::int64_t j = 0; j < (std::int64_t)correlationColumns.size(); ++j) std::printf("%f ", covariance((long)i, (long)j));
  }
  std::printf("\n");
  std::printf("\n\n");
  // Before any chunk there is no result: the means are empty.
  const double rows = partials ? (double)partials->rows : 0;
  std::printf("target means=\n");
  if (partials)
    for (std::int64_t i = 0; i < numTargets; ++i) std::printf("%f ", partials->targetSums[(size_t)i] / rows);
  std::printf("\n\n");
  std::printf("correlation means=\n");
  if (partials)
    for (std::int64_t j = 0; j < numCorrelations; ++j) std::printf("%f ", partials->correlationSums[(size_t)j] / rows);
  std::printf("\n\n");
  std::printf("used rows = %ld\n\n", (long)(partials ? partials->rows : 0));
  std::fflush(stdout);
}

void DQKProcCov::setProperty(DQKPropertyInfo* info) {
  if (info->isPropName("clear.calc.columns")) {
    definedTargets.clear();
    definedCorrelations.clear();
  } else if (info->isPropName("define.target.column")) {
    definedTargets.push_back(info->getPropAsINT32());
  } else if (info->isPropName("define.correlation.column")) {
    definedCorrelations.push_back(info->getPropAsINT32());
  } else if (info->isPropName("print.matrix")) {
    printMatrix();
  } else {
    DQKProc::setProperty(info);
  }
}

void DQKProcCov::getProperty(DQKPropertyInfo* info) {
  // The queried property carries i and the one after it carries j; the answer overwrites the
  // first. Without a second property j is -1, which yields NaN.
  auto pair = [&](double (DQKProcCov::*f)(long, long) const) {
    long i = info->getPropAsINT32();
    DQKPropertyInfo* next = info->getNextProp();
    long j = next ? next->getPropAsINT32() : -1;
    info->setPropAsDouble((this->*f)(i, j));
  };
  if (info->isPropName("cov.entry"))
    pair(&DQKProcCov::covariance);
  else if (info->isPropName("cor.entry"))
    pair(&DQKProcCov::correlation);
  else if (info->isPropName("matrix.entry"))
    pair(&DQKProcCov::crossProduct);
  else if (info->isPropName("total.rows.processed"))
    info->setPropAsINT64(partials ? partials->rows : 0);
  else if (info->isPropName("allocated.nodes"))
    info->setPropAsINT32((long)allocatedNodes);
  else
    DQKProc::getProperty(info);
}
