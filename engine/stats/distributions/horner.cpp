/*
 * horner.cpp — c1 + c2 x + ... + c_nord x^(nord-1), evaluated from the top.
 */
#include "stats/distributions/shapiro.h"

double tovanhorner_(double *c, f_int *nord, double *x) {
  const f_int n = *nord;
  if (n <= 1) return n == 1 ? c[0] : 0;
  double P = *x * c[n - 1];
  for (f_int j = n - 1; j >= 2; j--) P = (P + c[j - 1]) * *x;
  return c[0] + P;
}
