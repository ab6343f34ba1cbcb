// Row views and the LDL' decomposition shared by the survival fits.
//
// The decomposition keeps D on the diagonal and the unit lower factor L in
// the strict lower part; the strict upper part is left as the caller gave
// it, so the input is read from the upper part only.  A pivot smaller than
// toler times the largest diagonal entry is judged singular and zeroed; the
// solve and the inverse then hold that coefficient at zero.
#include "stats/survival/survival.h"

#include "core/memory/alloc.h"

double **S_dmatrix(double *array, int ncol, int nrow) {
  auto **view = static_cast<double **>(S_alloc_no_s_evaluator(nrow, sizeof(double *)));
  for (int i = 0; i < nrow; i++) view[i] = array + static_cast<long>(i) * ncol;
  return view;
}

int S_cholesky2(double **m, int n, double toler) {
  double eps = 0;
  for (int i = 0; i < n; i++) {
    if (m[i][i] > eps) eps = m[i][i];
    for (int j = i + 1; j < n; j++) m[j][i] = m[i][j];
  }
  eps *= toler;

  int rank = 0, nonneg = 1;
  for (int i = 0; i < n; i++) {
    double pivot = m[i][i];
    if (pivot < eps) {
      m[i][i] = 0;
      if (pivot < -8 * eps) nonneg = -1;
      continue;
    }
    rank++;
    for (int j = i + 1; j < n; j++) {
      double temp = m[j][i] / pivot;
      m[j][i] = temp;
      m[j][j] -= temp * temp * pivot;
      for (int k = j + 1; k < n; k++) m[k][j] -= temp * m[k][i];
    }
  }
  return rank * nonneg;
}

void S_chinv2(double **m, int n) {
  // Invert D and L in place.
  for (int i = 0; i < n; i++) {
    if (m[i][i] > 0) {
      m[i][i] = 1 / m[i][i];
      for (int j = i + 1; j < n; j++) {
        m[j][i] = -m[j][i];
        for (int k = 0; k < i; k++) m[j][k] += m[j][i] * m[i][k];
      }
    }
  }
  // inverse(A) = inverse(L)' inverse(D) inverse(L), into the upper part.
  for (int i = 0; i < n; i++) {
    if (m[i][i] == 0) {
      for (int j = 0; j < i; j++) m[j][i] = 0;
      for (int j = i; j < n; j++) m[i][j] = 0;
    } else {
      for (int j = i + 1; j < n; j++) {
        double temp = m[j][i] * m[j][j];
        m[i][j] = temp;
        for (int k = i; k < j; k++) m[i][k] += temp * m[j][k];
      }
    }
  }
}

void S_chsolve2(double **m, int n, double *y) {
  for (int i = 0; i < n; i++) {
    double temp = y[i];
    for (int j = 0; j < i; j++) temp -= y[j] * m[i][j];
    y[i] = temp;
  }
  for (int i = n - 1; i >= 0; i--) {
    if (m[i][i] == 0) {
      y[i] = 0;
    } else {
      double temp = y[i] / m[i][i];
      for (int j = i + 1; j < n; j++) temp -= y[j] * m[j][i];
      y[i] = temp;
    }
  }
}
