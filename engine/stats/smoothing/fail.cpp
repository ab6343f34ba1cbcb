/*
 * fail.cpp — the error path of the spline and interpolation entry routines:
 * the formatted message goes to Recover with the current evaluator, which
 * reports it and unwinds; nothing after a call to vsmooth::fail runs.
 */
#include <cstdarg>
#include <cstdio>

#include "core/evaluator/errors.h"
#include "core/memory/object.h"
#include "stats/smoothing/smoothing.h"

void vsmooth::fail(const char *fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  Recover(buf, nullptr, S_evaluator);
}
