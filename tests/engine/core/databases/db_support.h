// Shared set-up of the database tests: the engine, scratch directories,
// the Python reader/writer and a canonical description of objects (the
// same text tests/engine/core/databases/sobj.py prints).
#ifndef VOREL_TESTS_DATABASES_DB_SUPPORT_H
#define VOREL_TESTS_DATABASES_DB_SUPPORT_H

#include <string>

#include "core/evaluator/evaluator.h"

namespace dbtest {

s_evaluator *engine();
// A fresh empty directory under the system's temporary directory.
std::string scratch_dir();
// Runs sobj.py with the arguments; returns its output without the last newline.
std::string run_python(const std::string &args);
std::string describe(s_object *x);

}  // namespace dbtest

#endif
