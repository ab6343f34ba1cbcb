/*
 * loess_util.cpp — the services the loess routines share: the numbered
 * error report (ehg182_, never returns), the two warning printers that
 * append a list of numbers to a text (ehg183_, ehg184_), selection of the
 * k-th smallest value by permuting an index array (ehg106_), a saturating
 * integer floor (ifloor_) and the machine constants for S code (tmach_).
 */
#include <cmath>
#include <cstdio>
#include <string>

#include "core/evaluator/errors.h"
#include "core/interface/arg_check.h"
#include "core/interface/arg_lengths.h"
#include "core/interface/xerror.h"
#include "core/memory/object.h"
#include "stats/smoothing/loess.h"

namespace {
const char *loess_message(f_int code) {
  switch (code) {
    case 100: return "wrong version number in lowesd.  Probably typo in caller.";
    case 101: return "d>dMAX in ehg131.  Need to recompile with increased dimensions.";
    case 102: return "liv too small.   (Discovered by lowesd)";
    case 103: return "lv too small.    (Discovered by lowesd)";
    case 104: return "span too small.  fewer data values than degrees of freedom.";
    case 105: return "k>d2MAX in ehg136.  Need to recompile with increased dimensions.";
    case 106: return "lwork too small";
    case 107: return "invalid value for kernel";
    case 108: return "invalid value for ideg";
    case 109: return "lowstt only applies when kernel=1.";
    case 110: return "not enough extra workspace for robustness calculation";
    case 120: return "zero-width neighborhood. make span bigger";
    case 121: return "all data on boundary of neighborhood. make span bigger";
    case 122: return "extrapolation not allowed";
    case 123: return "ihat=1 (diag L) in l2fit only makes sense if z=x (eval=data).";
    case 171: return "lowesd must be called first.";
    case 172: return "lowesf must not come between lowesb and lowese, lowesr, or lowesl.";
    case 173: return "lowesb must come before lowese, lowesr, or lowesl.";
    case 174: return "lowesb need not be called twice.";
    case 175: return "need setLf=.true. for lowesl.";
    case 180: return "nv>nvmax in cpvert.";
    case 181: return "nt>20 in eval.";
    case 182: return "svddc failed in l2fit.";
    case 183: return "didnt find edge in vleaf.";
    case 184: return "zero-width cell found in vleaf.";
    case 185: return "trouble descending to leaf in vleaf.";
    case 186: return "insufficient workspace for lowesf.";
    case 187: return "insufficient stack space";
    case 188: return "lv too small for computing explicit L";
    case 191: return "computed trace L was negative; something is wrong!";
    case 192: return "computed delta was negative; something is wrong!";
    case 193: return "workspace in loread appears to be corrupted";
    case 194: return "trouble in l2fit/l2tr";
    case 195: return "only constant, linear, or quadratic local models allowed";
    case 196: return "degree must be at least 1 for vertex influence matrix";
    case 999: return "not yet implemented";
    default: return nullptr;
  }
}

/* Message text of the given length, then the values, then a newline. */
template <class Fmt>
void warn_with_values(const char *msg, f_charlen len, f_int n, Fmt fmt) {
  std::string text(msg, len > 0 ? (size_t)len : 0);
  char buf[64];
  for (f_int i = 0; i < n; ++i) {
    fmt(buf, sizeof buf, i);
    text += buf;
  }
  text += '\n';
  if (text.size() > 3999) text.resize(3999);
  Warning(text.c_str(), nullptr, S_evaluator);
}
}  // namespace

void ehg182_(const f_int *code) {
  const char *msg = loess_message(*code);
  char buf[64];
  if (!msg) {
    std::snprintf(buf, sizeof buf, "Assert failed; error code %ld\n", (long)*code);
    msg = buf;
  }
  Recover(msg, nullptr, S_evaluator);
}

void ehg183_(const char *msg, const f_int *x, const f_int *n, const f_int *inc, f_charlen len) {
  warn_with_values(msg, len, *n, [&](char *b, size_t sz, f_int i) {
    std::snprintf(b, sz, " %ld", (long)x[i * *inc]);
  });
}

void ehg184_(const char *msg, const double *x, const f_int *n, const f_int *inc, f_charlen len) {
  {
    const s_arg_check check("ehg184");
    const double nn = static_cast<double>(check.known(n, "n"));
    const double step = check.size(inc, "inc");
    if (nn > 0) check(x, (nn - 1) * step + 1, "x");
  }
  warn_with_values(msg, len, *n, [&](char *b, size_t sz, f_int i) {
    std::snprintf(b, sz, " %.5g", x[i * *inc]);
  });
}

/* Partition-based selection: after the call pi(k) refers to the k-th
 * smallest of p(1, pi(il..ir)), with no larger value before it and no
 * smaller after it.  The exact swaps fix the order of tied indices. */
void ehg106_(const f_int *il, const f_int *ir, const f_int *k_, const f_int *nk, const double *p,
             f_int *pi, const f_int *n) {
  {
    // pi(il..ir) index the n columns of the nk by n matrix p; k lies in il..ir
    const s_arg_check check("ehg106");
    const long l = check.known(il, "il"), r = check.known(ir, "ir");
    check.known(k_, "k");
    if (l < r) {
      const double cols = check.size(n, "n"), rows = check.size(nk, 1, "nk");
      if (l < 1) S_error("ehg106: argument il is %ld, it must be at least 1", l);
      if (*k_ < l || *k_ > r) S_error("ehg106: argument k is %ld, outside il to ir (%ld to %ld)", (long)*k_, l, r);
      check(pi, static_cast<double>(r), "pi");
      check(p, rows * cols, "p");
      if (S_arg_length(pi) >= 0)  // a caller's own index vector, not one the fit built
        for (long q = l; q <= r; ++q)
          if (pi[q - 1] < 1 || pi[q - 1] > *n)
            S_error("ehg106: argument pi holds %ld at %ld, outside 1 to n (%ld)", (long)pi[q - 1], q, (long)*n);
    }
  }
  const f_int k = *k_, stride = *nk;
  auto P = [&](f_int pos) { return p[(pi[pos - 1] - 1) * stride]; };
  auto swap = [&](f_int a, f_int b) {
    const f_int t = pi[a - 1];
    pi[a - 1] = pi[b - 1];
    pi[b - 1] = t;
  };
  f_int l = *il, r = *ir;
  while (l < r) {
    const double t = P(k);
    swap(l, k);
    if (P(r) > t) swap(l, r);
    f_int i = l, j = r;
    while (i < j) {
      swap(i, j);
      ++i;
      --j;
      while (P(i) < t) ++i;
      while (t < P(j)) --j;
    }
    if (P(l) == t) {
      swap(l, j);
    } else {
      ++j;
      swap(r, j);
    }
    if (j <= k) l = j + 1;
    if (k <= j) r = j - 1;
  }
}

/* Largest integer not above x, saturating at the largest 32-bit integer. */
f_int ifloor_(const double *x) {
  const f_int nine = 9, big = i1mach_(&nine);
  if (*x > (double)big) return big;
  if (!(*x >= -9.2e18)) return (f_int)(-9223372036854775807L - 1);  // far below, or NaN
  f_int t = (f_int)*x;
  if ((double)t > *x) --t;
  return t;
}

void tmach_(const f_int *i, double *x) { *x = *i <= 5 ? d1mach_(i) : 0; }
