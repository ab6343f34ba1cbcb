/*
 * fail.cpp — the one way the single-precision classic routines fail: the
 * message goes as one line to the error unit, then the call is aborted with
 * the engine error (zzabt_), which does not return.
 */
#include <cstring>

#include "core/interface/fortran/fortran.h"
#include "core/interface/interface.h"
#include "stats/classic/classic.h"

void vclassic::fail(const char *line) {
  const f_int unit = 2, len = (f_int)std::strlen(line);
  ptline_(&unit, line, &len, len);
  zzabt_();
}
