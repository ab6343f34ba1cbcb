/*
 * work_arrays.cpp — zero-filled work storage for the minimisers, taken from
 * the current storage frame (it goes with the frame), and the one error
 * path they share.
 */
#include <cstdarg>
#include <cstdio>

#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "stats/optim/optim_methods.h"

namespace vorel_optim {

double *vect(long n) {
  return static_cast<double *>(S_alloc(n > 0 ? n : 1, sizeof(double), S_evaluator));
}

double **matrix(long nrh, long nch) {
  double **m = static_cast<double **>(S_alloc(nrh + 1, sizeof(double *), S_evaluator));
  for (long i = 0; i <= nrh; i++) m[i] = vect(nch + 1);
  return m;
}

double **Lmatrix(long n) {
  double **m = static_cast<double **>(S_alloc(n > 0 ? n : 1, sizeof(double *), S_evaluator));
  for (long i = 0; i < n; i++) m[i] = vect(i + 1);
  return m;
}

void optim_error(const char *format, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, format);
  std::vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  Recover(buf, nullptr, S_evaluator);
}

}  // namespace vorel_optim
