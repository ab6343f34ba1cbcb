/*
 * search_index.cpp — the small routines around the search list that S
 * code reaches by name: whether start-up is complete, the access test of
 * files, and the checked removal of a search position.
 */
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "core/databases/db_table.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/evaluator/startup.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"

extern "C" {
S_EXPORT s_object *s_c_initialized(void);
S_EXPORT s_object *s_c_access_file(s_object *files, s_object *mode, s_object *messages);
S_EXPORT void delete_search_index(long pos, s_evaluator *ev);
}

s_object *s_c_initialized(void) {
  s_evaluator *ev = S_evaluator;
  s_object *r = alcvec(S_MODE_LOGICAL, 1, ev);
  r->value.Long[0] = S_init_completed ? 1 : 0;
  return r;
}

// Gives one result per file: a logical, or with messages an error text that is empty on success.
s_object *s_c_access_file(s_object *files, s_object *mode, s_object *messages) {
  s_evaluator *ev = S_evaluator;
  s_object *f = coevec(files, S_MODE_CHARACTER, 1, 1, ev);
  s_object *m = coevec(mode, S_MODE_CHARACTER, 1, 1, ev);
  // An absent or null mode becomes an empty code, which leaves bits at 0.
  const char *code = m->length > 0 && m->value.Char[0] ? m->value.Char[0] : "";
  int bits = 0;
  // Letters accumulate, so "rw" asks for reading and writing together and access succeeds only if
  // both are granted.
  for (const char *c = code; *c; c++) {
    switch (*c) {
      case 'r': bits |= R_OK; break;
      case 'w': bits |= W_OK; break;
      case 'x':
      case 's': bits |= X_OK; break;
      default: S_error_ev(ev, "Don't understand code \"%s\", only r, w, x, or s recognized", code);
    }
  }
  // Without any letter only the file's existence is tested.
  if (!bits) bits = F_OK;
  s_object *ml = coevec(messages, S_MODE_LOGICAL, 1, 1, ev);
  // Only an exact 1 selects texts; a missing value gives logicals.
  bool texts = ml->length > 0 && ml->value.Long[0] == 1;
  s_object *r = alcvec(texts ? S_MODE_CHARACTER : S_MODE_LOGICAL, f->length, ev);
  for (long i = 0; i < f->length; i++) {
    const char *path = f->value.Char[i] ? f->value.Char[i] : "";
    int ok = access(path, bits) == 0;
    // Saved at once, because copying the text may allocate and change errno. It is used only when
    // access failed.
    int err = errno;
    if (texts)
      r->value.Char[i] = c_s_cpy(ok ? "" : std::strerror(err), ev);
    else
      r->value.Long[i] = ok;
  }
  return r;
}

// Positions count from 0 here but from 1 in the message, so -1 is reported as 0. The check comes
// before remove_search_index is given the position.
void delete_search_index(long pos, s_evaluator *ev) {
  if (pos < 0) S_error_ev(ev, "internal error: trying to delete search position %ld (must be > 0)", pos + 1);
  remove_search_index(pos, ev);
}
