/*
 * square.h — small kernels on square column-ordered matrices shared by the
 * autoregression fits of this folder (not for other code).
 */
#ifndef VOREL_STATS_TIMESERIES_SQUARE_H
#define VOREL_STATS_TIMESERIES_SQUARE_H

#include <vector>

#include "stats/timeseries/autoreg.h"

namespace ts_square {

// C = A·B (m×m); C may not alias A or B.
inline void mm(const double *A, const double *B, double *C, long m) {
  for (long i = 0; i < m; i++)
    for (long j = 0; j < m; j++) {
      double s = 0;
      for (long k = 0; k < m; k++) s += A[i + k * m] * B[k + j * m];
      C[i + j * m] = s;
    }
}

// Determinant of the m×m matrix a, which is left as it is.
inline double det_of(const double *a, long m) {
  std::vector<double> w(m * m);
  double d;
  f_int n = m;
  det8_(const_cast<double *>(a), w.data(), &n, &d);
  return d;
}

}  // namespace ts_square

#endif
