// LDL' decomposition, solve and inverse of a symmetric matrix whose leading
// m terms (the frailty coefficients) form a block kept as its diagonal
// alone; the remaining p = n - m dense terms are full rows of n values
// (cross terms with the sparse block first, then the lower triangle of the
// dense block).  The work grows linearly with m: nothing is done among the
// sparse terms, whose factor is the identity.
#include "stats/survival/survreg.h"

int S_cholesky3(double **matrix, int n, int m, double *diag, double toler) {
  int p = n - m;
  int nonneg = 1;
  double eps = 0;
  for (int k = 0; k < m; k++)  // a minimum: only a negative value lowers it
    if (diag[k] < eps) eps = diag[k];
  for (int i = 0; i < p; i++)
    if (matrix[i][m + i] > eps) eps = matrix[i][m + i];
  eps *= toler;

  int rank = 0;
  for (int k = 0; k < m; k++) {
    double pivot = diag[k];
    if (pivot < eps) {
      for (int j = 0; j < p; j++) matrix[j][k] = 0;
      if (pivot < -8 * eps) nonneg = -1;
      continue;
    }
    rank++;
    for (int j = 0; j < p; j++) {
      double temp = matrix[j][k] / pivot;
      matrix[j][k] = temp;
      matrix[j][m + j] -= temp * temp * pivot;
      for (int l = j + 1; l < p; l++) matrix[l][m + j] -= temp * matrix[l][k];
    }
  }
  for (int i = 0; i < p; i++) {
    double pivot = matrix[i][m + i];
    if (pivot < eps) {
      for (int j = i; j < p; j++) matrix[j][m + i] = 0;
      if (pivot < -8 * eps) nonneg = -1;
      continue;
    }
    rank++;
    for (int j = i + 1; j < p; j++) {
      double temp = matrix[j][m + i] / pivot;
      matrix[j][m + i] = temp;
      matrix[j][m + j] -= temp * temp * pivot;
      for (int l = j + 1; l < p; l++) matrix[l][m + j] -= temp * matrix[l][m + i];
    }
  }
  return rank * nonneg;
}

void S_chsolve3(double **matrix, int n, int m, double *diag, double *y) {
  int p = n - m;
  for (int i = 0; i < p; i++) {  // L is the identity on the sparse block
    double temp = y[m + i];
    for (int k = 0; k < m; k++) temp -= y[k] * matrix[i][k];
    for (int j = 0; j < i; j++) temp -= y[m + j] * matrix[i][m + j];
    y[m + i] = temp;
  }
  for (int i = p - 1; i >= 0; i--) {
    if (matrix[i][m + i] == 0) {
      y[m + i] = 0;
      continue;
    }
    double temp = y[m + i] / matrix[i][m + i];
    for (int j = i + 1; j < p; j++) temp -= y[m + j] * matrix[j][m + i];
    y[m + i] = temp;
  }
  for (int k = m - 1; k >= 0; k--) {
    if (diag[k] == 0) {
      y[k] = 0;
      continue;
    }
    double temp = y[k] / diag[k];
    for (int j = 0; j < p; j++) temp -= y[m + j] * matrix[j][k];
    y[k] = temp;
  }
}

void S_chinv3(double **matrix, int n, int m, double *fdiag) {
  int p = n - m;
  for (int k = 0; k < m; k++) {
    if (fdiag[k] > 0) {
      fdiag[k] = 1 / fdiag[k];
      for (int j = 0; j < p; j++) matrix[j][k] = -matrix[j][k];
    }
  }
  for (int i = 0; i < p; i++) {
    if (matrix[i][m + i] > 0) {
      matrix[i][m + i] = 1 / matrix[i][m + i];
      for (int j = i + 1; j < p; j++) {
        matrix[j][m + i] = -matrix[j][m + i];
        for (int c = 0; c < m + i; c++) matrix[j][c] += matrix[j][m + i] * matrix[i][c];
      }
    }
  }
}

void S_chprod3(double **matrix, int n, int m) {
  int p = n - m;
  for (int i = 0; i < p; i++) {
    if (matrix[i][m + i] == 0) {
      for (int j = 0; j < i; j++) matrix[j][m + i] = 0;
      for (int c = m + i; c < n; c++) matrix[i][c] = 0;
      continue;
    }
    for (int j = i + 1; j < p; j++) {
      double temp = matrix[j][m + i] * matrix[j][m + j];
      matrix[i][m + j] = temp;
      for (int k = i; k < j; k++) matrix[i][m + k] += temp * matrix[j][m + k];
    }
  }
}
