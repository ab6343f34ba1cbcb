/* fortran_test_util.h — helpers for the Fortran runtime tests: run a call,
 * catch the engine error it raises, and collect what it wrote on stderr. */
#ifndef VOREL_TEST_FORTRAN_UTIL_H
#define VOREL_TEST_FORTRAN_UTIL_H

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/evaluator/errors.h"

struct Outcome {
  bool raised = false;   // an engine error unwound the call
  std::string err;       // what was written on standard error
  std::string out;       // what was written on standard output
};

inline Outcome run_captured(const std::function<void()> &f) {
  Outcome o;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  try {
    f();
  } catch (const s_unwind &) {
    o.raised = true;
  }
  o.out = testing::internal::GetCapturedStdout();
  o.err = testing::internal::GetCapturedStderr();
  return o;
}

inline std::string last_message() {
  char *m = get_last_message(nullptr);
  std::string s = m ? m : "";
  free(m);
  return s;
}

#endif
