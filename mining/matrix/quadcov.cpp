/*
 * quadcov.cpp — the quadrant covariance estimator.
 */
#include "quadcov.h"
#include "dqkexception.h"
#include "platform/libaml/aml_lapack.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Half the middle 50% of a normal distribution is about 0.6745 standard deviations wide, so an
// interquartile range of 1.349 times this factor gives about 1.0.
const double IQR_TO_SD = 0.7413011092528006;
}

namespace {
// The quantile sketch of each column: buffers and their size.
const int kSketchBuffers = 6, kSketchBufferSize = 11914;
}  // namespace

// Each of the p * (p - 1) / 2 column pairs has four counters, so p = 3 needs 12; the extra 4 keep
// the block non-empty for p = 1. The chunk and projected blocks start uninitialised, since rows
// are written before they are read.
DQKQuadCov::DQKQuadCov(long rows, int p)
    : chunk(new double[(size_t)p * rows]), projected(new double[(size_t)p * rows]),
      covMatrix(new double[(size_t)p * p]()), quadrantCounts(new long[(size_t)2 * p * (p - 1) + 4]()),
      location(new double[p]()), scales(new double[p]()), eigenvectors(new double[(size_t)p * p]()),
      eigenvectorsT(new double[(size_t)p * p]()), eigenvalues(new double[p]()),
      work(new double[(size_t)3 * p]()), product(new double[(size_t)p * p]()),
      usableColumns(new int[p]), quantiles(new DQKProbQuantile*[p]), stage(0), completeRows(0),
      dimension(p), originalDimension(p), chunkRows(rows), rowsInChunk(0) {
  for (int i = 0; i < p; ++i) {
    usableColumns[i] = 1;
    quantiles[i] = new DQKProbQuantile(kSketchBuffers, kSketchBufferSize);
  }
}

double DQKQuadCov::bytesFor(long rows, int p) {
  // The sizes are multiplied as doubles, so a huge request gives a large number instead of an
  // integer overflow.
  const double P = p, doubles = 2 * P * (double)rows + 5 * P * P + 6 * P;
  const double quantile = (double)kSketchBuffers * kSketchBufferSize * sizeof(WeightedValue) +
                          (double)kSketchBufferSize * (sizeof(WeightedValue) + sizeof(long)) +
                          (double)kSketchBuffers * (sizeof(WeightedValue*) + sizeof(int));
  return doubles * sizeof(double) + (2 * P * (P - 1) + 4) * sizeof(long) + P * (sizeof(int) + sizeof(void*)) +
         P * quantile + sizeof(DQKQuadCov) + P * sizeof(DQKProbQuantile);
}

DQKQuadCov::~DQKQuadCov() {
  // decreaseDimension lowers dimension but leaves the sketches in place, so the loop below runs
  // over the original count to free them all.
  dimension = originalDimension;
  for (int i = 0; i < originalDimension; ++i) delete quantiles[i];
  delete[] quantiles;
  delete[] chunk;
  delete[] projected;
  delete[] covMatrix;
  delete[] quadrantCounts;
  delete[] location;
  delete[] scales;
  delete[] eigenvectors;
  delete[] eigenvectorsT;
  delete[] eigenvalues;
  delete[] work;
  delete[] product;
  delete[] usableColumns;
}

// Stores by column: with chunkRows = 1000, row 2 of column 3 lands at 3002. A full chunk is
// processed at once, but a partly filled one is not, so process() must be called before
// nextStage() or its rows would be handled under the next stage.
void DQKQuadCov::addRow(double* row) {
  bool complete = true;
  for (int i = 0; i < dimension; ++i) {
    chunk[rowsInChunk + i * chunkRows] = row[i];
    if (std::isnan(row[i])) complete = false;
  }
  // Counting stops at 2 * dimension + 1, the smallest value sufficientData accepts, and happens in
  // the first pass only, so later passes don't count the same rows again.
  if (stage == 0 && completeRows <= 2L * dimension && complete) ++completeRows;
  if (++rowsInChunk == chunkRows) process();
}

void DQKQuadCov::process() {
  long n = rowsInChunk;
  int p = dimension;
  if (stage == 0) {
    for (int i = 0; i < p; ++i)
      for (long r = 0; r < n; ++r) {
        double v = chunk[r + i * chunkRows];
        // Missing values are skipped column by column, so a row with one NaN still adds its other
        // values.
        if (!std::isnan(v)) quantiles[i]->add(v);
      }
  } else if (stage == 1) {
    // The pairs run (0,1), (0,2), ..., (1,2), ... with four counters each; nextStage reads them
    // back in this same order.
    long* c = quadrantCounts;
    for (int i = 0; i < p; ++i)
      for (int k = i + 1; k < p; ++k, c += 4)
        for (long r = 0; r < n; ++r) {
          double a = chunk[r + i * chunkRows], b = chunk[r + k * chunkRows];
          if (std::isnan(a) || std::isnan(b)) continue;
          double ma = location[i], mb = location[k];
          // Counters 0 and 2 hold rows where both values lie on the same side of their medians, 1
          // and 3 those on opposite sides. A value equal to its median counts nowhere.
          if (a > ma) {
            if (b > mb) ++c[0];
            else if (b < mb) ++c[3];
          } else if (a < ma) {
            if (b > mb) ++c[1];
            else if (b < mb) ++c[2];
          }
        }
  } else if (n > 0) {
    // Pack the columns to exactly n values each (in place, moving forward).
    for (int i = 1; i < p; ++i) std::memmove(chunk + i * n, chunk + i * chunkRows, n * sizeof(double));
    long kn[2] = {p, p};
    // The product takes n as the column stride, which is why a partly filled chunk had to be
    // packed first.
    multiplyMatrices(chunk, n, eigenvectors, kn, projected);
    for (int i = 0; i < p; ++i)
      for (long r = 0; r < n; ++r) {
        double v = projected[r + i * n];
        if (!std::isnan(v)) quantiles[i]->add(v);
      }
  }
  rowsInChunk = 0;
}

void DQKQuadCov::nextStage() {
  int p = dimension;
  if (stage == 0) {
    double largest = 0.0;
    for (int i = 0; i < p; ++i) {
      double q[3] = {0.25, 0.5, 0.75};
      // output also resets the sketch, which leaves it empty for the projected values of the third
      // pass.
      quantiles[i]->output(q, 3);
      location[i] = q[1];
      // Quartiles 2 and 8 give 6 * 0.7413, a scale of about 4.45.
      scales[i] = (q[2] - q[0]) * IQR_TO_SD;
      largest = std::max(largest, scales[i]);
    }
    // The limit grows with the largest scale, and the added 1.0 keeps it above zero when every
    // scale is 0, so constant columns are still marked unusable.
    double threshold = (largest + 1.0) * 2.220446049250313e-16;
    for (int i = 0; i < p; ++i) usableColumns[i] = threshold > scales[i] ? 0 : 1;
    stage = 1;
  } else if (stage == 1) {
    const long* c = quadrantCounts;
    for (int j = 0; j < p; ++j) {
      // The covariance matrix is built in the eigenvector block because dsyev_ overwrites its
      // input with the eigenvectors.
      eigenvectors[j + j * p] = scales[j] * scales[j];
      for (int k = j + 1; k < p; ++k, c += 4) {
        double t = (double)(c[0] + c[1] + c[2] + c[3]);
        // A pair without any counted row carries no evidence of correlation.
        double r = t > 0 ? std::sin(((double)(c[0] + c[2]) - (double)(c[1] + c[3])) / t *
                                    3.141592653589793 * 0.5)
                         : 0.0;
        if (r > 0.999999999) r = 0.0;
        eigenvectors[j + k * p] = eigenvectors[k + j * p] = r * scales[j] * scales[k];
      }
    }
    // dsyev needs at least 3p - 1 doubles of work space, which the 3p allocated in the constructor
    // cover.
    f_int n = p, lda = p, lwork = 3L * p, info = 0;
    dsyev_("V", "U", &n, eigenvectors, &lda, eigenvalues, work, &lwork, &info, 1, 1);
    if (info != 0)
      DQK_ThrowException("eigen decomposition of the quadrant covariance failed (status %ld)",
                         (long)info);
    // dsyev returns eigenvalues in ascending order; swapping the columns end for end puts the
    // direction of the largest one first.
    for (int c2 = 0; c2 < p / 2; ++c2)
      for (int r = 0; r < p; ++r) std::swap(eigenvectors[r + c2 * p], eigenvectors[r + (p - 1 - c2) * p]);
    for (int a = 0; a < p; ++a)
      for (int b = 0; b < p; ++b) eigenvectorsT[b + a * p] = eigenvectors[a + b * p];
    stage = 2;
  } else {
    for (int i = 0; i < p; ++i) {
      double q[2] = {0.25, 0.75};
      quantiles[i]->output(q, 2);
      scales[i] = (q[1] - q[0]) * IQR_TO_SD;
    }
    // compare2 orders downwards, so the largest scale is paired with the first eigenvector column.
    // From here on scales holds the spreads along the directions, no longer those of the columns.
    std::sort(scales, scales + p, [](double a, double b) { return compare2(&a, &b) < 0; });
    std::fill(product, product + (size_t)p * p, 0.0);
    for (int i = 0; i < p; ++i) product[i + i * p] = scales[i] * scales[i];
    long kn[2] = {p, p};
    // covMatrix first serves as room for eigenvectors times the squared scales; the next product,
    // with the transpose, is the final covariance.
    multiplyMatrices(eigenvectors, p, product, kn, covMatrix);
    multiplyMatrices(covMatrix, p, eigenvectorsT, kn, product);
    // product takes over as the result and its pointer is cleared, so the destructor frees each
    // block once. A pointer taken from getCovMatrix before this step is no longer valid, and the
    // step can run only once.
    delete[] covMatrix;
    covMatrix = product;
    product = nullptr;
  }
}

// Flags {1, 0, 1} move entry 2 of location and scales to place 1 and set dimension to 2. Only
// these two arrays are compacted, so rows added afterwards must hold just the kept columns, in
// their old order.
void DQKQuadCov::decreaseDimension(int* flags) {
  int d = 0;
  for (int i = 0; i < dimension; ++i)
    if (flags[i]) {
      location[d] = location[i];
      scales[d] = scales[i];
      ++d;
    }
  dimension = d;
}

// Reversed on purpose for a descending sort: the larger value comes first. A NaN compares equal to
// everything.
int DQKQuadCov::compare2(const double* x, const double* y) {
  if (*x < *y) return 1;
  if (*x > *y) return -1;
  return 0;
}

// X is m by kn[0], Y is kn[0] by kn[1] and Z is m by kn[1], all by column without gaps. Z is only
// written, and must not overlap X or Y.
void DQKQuadCov::multiplyMatrices(const double* X, long m, const double* Y, const long* kn, double* Z) {
  f_int fm = m, k = kn[0], n = kn[1];
  double one = 1.0, zero = 0.0;
  dgemm_("N", "N", &fm, &n, &k, &one, X, &fm, Y, &k, &zero, Z, &fm, 1, 1);
}
