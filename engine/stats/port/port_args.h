/*
 * port_args.h — checks of the vectors an S caller hands the PORT entry
 * points through .C or .Fortran.  Those interfaces pass no lengths, so each
 * entry point asks the interface how long each vector it was given is and
 * refuses, with an error naming the argument, one shorter than it will read
 * or write.  Vectors that did not come from .C or .Fortran (work arrays of
 * compiled callers) are not checked.
 */
#ifndef VOREL_STATS_PORT_PORT_ARGS_H
#define VOREL_STATS_PORT_PORT_ARGS_H

#include "core/s_types.h"

namespace port {

class ArgCheck {
 public:
  explicit ArgCheck(const char *routine) : routine_(routine) {}
  /* The vector at p must hold at least need values (need below 0 counts as
   * 0); need is a double so that sizes formed from a wild count cannot wrap. */
  void operator()(const void *p, double need, const char *what) const;
  /* A count argument: it must hold one value, which is returned. */
  f_int count(const f_int *p, const char *what) const;

 private:
  const char *routine_;
};

}  // namespace port

#endif
