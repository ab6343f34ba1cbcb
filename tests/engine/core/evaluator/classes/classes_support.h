// What the class-system tests share: the engine started once, and the
// message of the error a callable raises.
#ifndef VOREL_TESTS_CLASSES_SUPPORT_H
#define VOREL_TESTS_CLASSES_SUPPORT_H

#include <cstdlib>
#include <string>

#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"

namespace {

s_evaluator *ev() {
  static bool done = false;
  if (!done) {
    S_init(0, nullptr);
    done = true;
  }
  return S_evaluator;
}

// The message of the error `f` raises ("" when it raises none).
template <class F>
[[maybe_unused]] std::string error_of(F f) {
  try {
    f();
  } catch (const s_unwind &) {
    char *m = get_last_message(nullptr);
    std::string s = m ? m : "";
    std::free(m);
    return s;
  }
  return "";
}

}  // namespace

#endif
