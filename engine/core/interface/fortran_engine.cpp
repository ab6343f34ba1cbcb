/*
 * fortran_engine.cpp — the engine's side of the shared Fortran runtime.
 *
 * Binds the runtime's hooks for the engine: blocks come zero-filled from the
 * engine's allocator, message lines go to the engine's standard output and
 * error streams, a recoverable error becomes an engine error with an empty
 * message (zzabt_: the routine has already printed its line), and a
 * corrupted work stack ends the session.  Also holds in_old_S, the flag that
 * is set while an old-S routine runs.
 */
#include <cstdio>
#include <cstdlib>

#include "core/connections/newio.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "core/interface/fortran/fortran.h"
#include "core/interface/fortran/hooks.h"
#include "core/interface/interface.h"

long in_old_S = 0;

/* Aborts a Fortran-convention routine with an engine error with an empty message. */
void zzabt_(void) {
  in_old_S = 0;
  Recover("", nullptr, S_evaluator);
}

/* Zero-filled storage of the current storage frame (freed with the frame). */
void *vfort_alloc(long count, long size) {
  if (count < 0 || size <= 0) return nullptr;
  if (!S_evaluator) S_init(0, nullptr);
  return S_alloc(count > 0 ? count : 1, (int)size, S_evaluator);
}

/* Through the engine's streams; the unit is a descriptor number. */
void vfort_write(long unit, const char *text, long n) {
  if (n > 0) S_newio_write((int)unit, text, (size_t)n);
  else S_newio_fflush(S_newio_fd_to_newio_FILE((int)unit));
}

void vfort_abort(void) { zzabt_(); }

void vfort_fatal(void) { S_terminate("serious problem in SV2 code"); }
