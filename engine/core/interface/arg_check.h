/*
 * arg_check.h — checks a compiled routine makes of the vectors and sizes
 * an S caller hands it through .C or .Fortran.
 *
 * Those interfaces pass bare data pointers.  A routine asks the interface
 * (arg_lengths.h) how long each vector it was given is and refuses, with an
 * error naming the routine and the argument, one shorter than the sizes it
 * was given say it will read or write; a size that is missing or negative
 * is refused before anything is formed from it.  Vectors that did not come
 * from .C or .Fortran (work arrays of compiled callers, a routine called
 * directly from compiled code) are not checked.
 */
#ifndef VOREL_CORE_INTERFACE_ARG_CHECK_H
#define VOREL_CORE_INTERFACE_ARG_CHECK_H

#include "core/s_types.h"

class __attribute__((visibility("default"))) s_arg_check {
 public:
  explicit s_arg_check(const char *routine) : routine_(routine) {}
  /* The vector at p must hold at least need values (need below 0 counts as
   * 0); need is a double so that sizes formed from a wild count cannot wrap. */
  void operator()(const void *p, double need, const char *what) const;
  /* A size argument: it holds a value, neither NA nor negative, returned. */
  long size(const s_int *p, const char *what) const;
  /* A size argument that must be at least least (1 for a dimension that
   * is divided by or indexed from). */
  long size(const s_int *p, long least, const char *what) const;
  /* A count the routine judges itself (the PORT routines answer one below 1
   * with an error code of their own): it holds a value, returned as it
   * stands. */
  long count(const s_int *p, const char *what) const;

 private:
  const char *routine_;
};

#endif
