/*
 * dynload.cpp — the S-level side of routine lookup: the internal routine
 * S_dynload (open and close libraries, look addresses up) and the symbol
 * rules as strings of the current storage frame.
 */
#include <cstring>
#include <string>

#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/interface/loader.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/object.h"

/* The databases' side: slots of the database table and the library of one position. */
extern "C" long n_db_alloc __attribute__((weak));
extern "C" void *do_dl_get(const char *symbol, long position, s_evaluator *ev) __attribute__((weak));

S_EXPORT s_object *S_dynload(s_object *call, s_object *args, s_evaluator *ev);
S_EXPORT char *c_symbol(const char *name, s_evaluator *ev);
S_EXPORT char *ftn_symbol(const char *name, s_evaluator *ev);
S_EXPORT void S_c_symbol(char **name, char **symbol);
S_EXPORT void S_ftn_symbol(char **name, char **symbol);
S_EXPORT void S_c_symbols(char **names, char **symbols, s_int *n);
S_EXPORT void S_ftn_symbols(char **names, char **symbols, s_int *n);
S_EXPORT void makeEntryNames(char **names, s_int *n, s_evaluator *ev);

char *c_symbol(const char *name, s_evaluator *ev) { return c_s_cpy(c_symbol_text(name).c_str(), ev); }
char *ftn_symbol(const char *name, s_evaluator *ev) { return c_s_cpy(ftn_symbol_text(name).c_str(), ev); }
void S_c_symbol(char **name, char **symbol) { symbol[0] = c_symbol(name[0], S_evaluator); }
void S_ftn_symbol(char **name, char **symbol) { symbol[0] = ftn_symbol(name[0], S_evaluator); }
void S_c_symbols(char **names, char **symbols, s_int *n) {
  for (s_int i = 0; i < *n; i++) symbols[i] = c_symbol(names[i], S_evaluator);
}
void S_ftn_symbols(char **names, char **symbols, s_int *n) {
  for (s_int i = 0; i < *n; i++) symbols[i] = ftn_symbol(names[i], S_evaluator);
}
void makeEntryNames(char **names, s_int *n, s_evaluator *ev) {
  for (s_int i = 0; i < *n; i++) names[i] = c_s_cpy(entry_name_text(names[i]).c_str(), ev);
}

/* Opens (0) or closes (1) libraries, or looks routine addresses up (2). */
s_object *S_dynload(s_object *, s_object *args, s_evaluator *ev) {
  long op = ev->_sys_index;
  if (op < 0 || op > 2) S_error_ev(ev, "Invalid .Internal index (%d) to S_dynload", (int)op);
  if (!args || args->length < 1 || !args->value.tree[0])
    S_error_ev(ev, "S_dynload needs a character vector of paths or names");
  s_object *names = coevec(args->value.tree[0], S_MODE_CHARACTER, 1, 1, ev);
  s_object *second = args->length > 1 ? args->value.tree[1] : nullptr;
  long n = names->length;
  if (op == 0) {
    const char *init = second && second->mode == S_MODE_CHARACTER && second->length > 0 ? second->value.Char[0]
                                                                                         : nullptr;
    for (long i = 0; i < n; i++)
      if (!dl_open_library(names->value.Char[i], init, 1, ev))
        S_warning_ev(ev, "\"%s\" can't be opened as a %s; check how it was loaded", names->value.Char[i],
                     "shared object");
    return names;
  }
  if (op == 1) {
    for (long i = 0; i < n; i++) {
      dl_library *lib = dl_find_lib(names->value.Char[i], ev);
      if (!lib) S_warning_ev(ev, "Library \"%s\" has not been opened", names->value.Char[i]);
      else dl_close_library(lib, ev);
    }
    return names;
  }
  s_object *out = alcvec(S_MODE_INTEGER, n, ev);
  if (!second || second->length == 0) {
    for (long i = 0; i < n; i++) {
      const char *nm = names->value.Char[i];
      void *p = get_entry(c_symbol_text(nm).c_str(), ev);
      if (!p) p = get_entry(ftn_symbol_text(nm).c_str(), ev);
      out->value.Long[i] = (s_int)(intptr_t)p;
    }
  } else if (second->mode == S_MODE_CHARACTER) {
    const char *path = second->value.Char[0];
    dl_library *lib = dl_find_lib(path, ev);
    if (!lib) S_error_ev(ev, "Library \"%s\" should be opened first", path);
    for (long i = 0; i < n; i++) out->value.Long[i] = (s_int)(intptr_t)dl_get_entry(lib, names->value.Char[i], ev);
  } else {
    s_object *k = coevec(second, S_MODE_INTEGER, 1, 1, ev);
    long pos = k->length > 0 ? k->value.Long[0] : 0;
    long slots = &n_db_alloc ? n_db_alloc : 0;
    if (pos < 1 || pos > slots) {
      // (the position as given: a large one is not cut to 32 bits, NA is named)
      std::string given = pos == S_INT_NA ? std::string("NA") : std::to_string(pos);
      S_error_ev(ev, "Invalid index (%s) for library: must be between 1 and %ld", given.c_str(), slots);
    }
    for (long i = 0; i < n; i++)
      out->value.Long[i] = do_dl_get ? (s_int)(intptr_t)do_dl_get(names->value.Char[i], pos - 1, ev) : 0;
  }
  return out;
}
