/*
 * lsd_entry.cpp — nlsd1, the log-spline density fit that S code reaches
 * through .C: data preparation (merging, interval partners, knot indices),
 * the stepwise driver that adds knots by the Rao statistic and deletes them
 * by the Wald statistic, and the output of the chosen model in
 * truncated-power form.  The entry reports through its status and never
 * raises an engine error; only the warning about a failed addition may
 * become one under the engine's warn option.
 */
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/interface/arg_check.h"
#include "glmx/core/glmx.h"
#include "glmx/logspline/lsd.h"
#include "core/connections/error_text.h"
#include "core/connections/newio.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"

namespace lsd {

// The text goes out through "%s", so percent signs in it are not read again as formats; output
// beyond 1023 characters is cut.
long lsdprint(const char *fmt, ...) {
  char buf[1024];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return S_newio_printf("%s", buf);
}

namespace {
void warnNoKnots() {
  static const char text[] = "No knots can be added from the initial model.";
  s_evaluator *ev = S_evaluator;
  if (ev == nullptr) return;
  if (ev->_error_file != nullptr && ev->_error_file != S_newio_stderr) {
    S_newio_fprintf(ev->_error_file, "%s", text);
    set_error_buf(ev);
    Warning(ev->_error_buf, nullptr, ev);
    return;
  }
  // Warning gets a static copy that outlives this call; it is refilled each time in case the text
  // was changed.
  static char keep[sizeof text];
  std::memcpy(keep, text, sizeof text);
  Warning(keep, nullptr, ev);
}

// rao, pompall and iterx read the global ctx, so the guard must live around the whole fit. Its
// destructor clears the pointer on the early returns too; a nested guard would clear the outer one
// as well.
struct ContextGuard {
  LsdContext c;
  ContextGuard() { ctx = &c; }
  ~ContextGuard() { ctx = nullptr; }
};

// Merges neighbours in place, adding their counts: x = 1, 1, 2 of one type with counts 1, 2, 1
// become 1, 2 with counts 3, 1. Types 3 and 4 stay apart because partner refers to type 4 entries
// by ordinal. The totals in ip are counted afresh, and ip[6] counts an interval's two entries
// once.
void mergeDATA(s_int *ip, double *x, s_int *type, s_int *count) {
  long n = ip[0], o = 0;
  for (long i = 1; i < n; ++i) {
    if (type[i] <= 2 && type[i - 1] <= 2 && std::fabs(x[i] - x[i - 1]) <= kEpsiron && type[i] == type[i - 1]) {
      count[o] += count[i];
    } else {
      ++o;
      x[o] = x[i];
      type[o] = type[i];
      count[o] = count[i];
    }
  }
  n = n > 0 ? o + 1 : 0;
  ip[0] = n;
  ip[6] = n - ip[4];
  long ne = 0, nl = 0, nr = 0;
  for (long i = 0; i < n; ++i) {
    if (type[i] == 1) ++ne;
    if (type[i] == 2) ++nl;
    if (type[i] == 0) ++nr;
  }
  ip[1] = ne;
  ip[2] = nl;
  ip[3] = nr;
}

// Smaller is better: 4 dimensions, penalty 3 and logl -100 give 12 + 200 = 212.
double crit(const LsdSpace &s, double penalty, double logl) { return static_cast<double>(s.ndim) * penalty - 2 * logl; }

void newspace(LsdSpace &s, const LsdSpace &like) {
  definespace(s, 0, 0);
  s.capacity = like.capacity;
  s.grid.assign(like.grid.size(), 0.0);
  for (LsdBasis &b : s.basis) b.piece.assign(like.basis[0].piece.size(), LsdPiece());
}
}  // namespace

int nlsd(LsdSpace &best, LsdData &data, double penalty, long maxknots, double mind, long verbose, double *logls,
         s_int *how, long intloc) {
  LsdSpace work, p, keep;
  newspace(work, best);
  newspace(p, best);
  newspace(keep, best);
  swapspace(p, best);
  startspace(p, data);
  // The sign of maxknots is a switch: negative enables the early stop below, and the size is the
  // limit.
  long S = std::labs(maxknots);
  best.logl = 1e150;
  for (int i = 0; i < 60; ++i) logls[i] = -1e150;
  swapspace(keep, p);
  if (verbose > 0) lsdprint("Based on the initial knots (nd=%ld):  ", p.ndim);
  double prev = 0;
  bool first = true;
  for (;;) {
    int code = iter(p, data, verbose, prev);
    if (code != 0) {
      // A value of 1e150 means that no model has been fitted yet, so there is nothing to return.
      // After a later failure the last fitted model in keep is taken up and the deletion phase
      // goes on.
      if (best.logl == 1e150) return 40;
      swapspace(p, keep);
      warnNoKnots();
      break;
    }
    long d = p.ndim;
    logls[d - 1] = p.logl;
    how[d - 1] = first ? 3 : 1;
    first = false;
    // From here p.logl holds the criterion, not the log-likelihood, which stays in logls.
    p.logl = crit(p, penalty, p.logl);
    if (p.logl < best.logl) swapspace(best, p);
    if (p.nknots == S || p.ndim == S) break;
    swapspace(keep, p);
    bool stop = false;
    if (maxknots < 0 && d > 4) {
      // Stops when the gain over a smaller model k is under (d - k) / 2 - 0.5: for d = 7 and k =
      // 4, under 1. Sizes that were not fitted hold -1e150 and cannot trigger it.
      for (long k = 2; k <= d - 3; ++k)
        if ((d - k) * 0.5 - 0.5 > logls[d - 1] - logls[k - 1]) {
          S = d;
          stop = true;
          break;
        }
    }
    if (stop) break;
    if (adddim(p, work, data, mind, verbose, intloc) < 0) {
      S = p.ndim;
      break;
    }
  }
  if (p.ndim > 2 && penalty > 1e-14) {
    // Deleting down to two dimensions can lower the criterion by at most (ndim - 2) * penalty, so
    // the loop ends once p trails best by that much: 5 dimensions at penalty 4 can regain 12.
    do {
      // Without a knot to spare, or when the covariance cannot be
      // inverted, the phase ends with the best model so far.
      if (S <= 2 || p.ndim <= 2) break;
      if (!remdim(p, data, work, verbose)) break;
      int code = iter(p, data, verbose, prev);
      if (code != 0) {
        best.ndim = S - 1;
        return 100 + code;
      }
      long d = p.ndim;
      if (p.logl > logls[d - 1]) {
        logls[d - 1] = p.logl;
        how[d - 1] = 2;
      }
      p.logl = crit(p, penalty, p.logl);
      if (p.logl < best.logl) swapspace(best, p);
    } while (static_cast<double>(p.ndim - 2) * penalty > p.logl - best.logl);
  }
  best.ndim = S - 1;
  return 0;
}

}  // namespace lsd

namespace {
// The limits the caller must keep: knots within the basis records, x long
// enough for the coefficients, interval partners naming type-4 entries.
bool limitsBroken(const s_int *ip, const s_int *type, const s_int *partner) {
  long n = ip[0], K = std::labs(ip[9]), S = std::labs(ip[7]);
  if (n < 1 || K < 3 || K > 61 || S > 61 || S < K - 1) return true;
  // On return x carries K + 2 coefficients, so 5 knots need at least 7 entries.
  if (std::max(K, S) + 2 > n) return true;
  long n3 = 0, n4 = 0;
  for (long i = 0; i < n; ++i) {
    if (type[i] < 0 || type[i] > 4) return true;
    n3 += type[i] == 3;
    n4 += type[i] == 4;
  }
  if (n3 != ip[4] || n4 != ip[4]) return true;
  for (long i = 0; i < n3; ++i)
    if (partner[i] < 1 || partner[i] > n4) return true;
  return false;
}
}  // namespace

GLMX_EXPORT void nlsd1(s_int *ip, double *x, s_int *ties, s_int *type, s_int *partner, s_int *count, double *dp,
                       double *logls, s_int *how, double *knots, double *weights) {
  using namespace lsd;
  // The vectors must hold what the counts in ip say (a count that is NA
  // breaks the limits below, as a negative one does).
  const s_arg_check check("nlsd1");
  check(ip, 13, "ip");
  for (int j = 0; j < 13; ++j)
    if (ip[j] == S_INT_NA) {
      ip[0] = 19;
      return;
    }
  {
    const double n = static_cast<double>(ip[0]);
    const double most = static_cast<double>(std::max(std::labs(ip[9]), std::labs(ip[7])));
    check(x, std::max(n, most + 2), "x");
    check(type, n, "type");
    check(count, n, "count");
    check(partner, static_cast<double>(ip[4]), "partner");
    check(dp, 4, "dp");
    check(logls, 60, "logls");
    check(how, 60, "how");
    check(knots, most, "knots");
    if (ip[9] < 0) {
      check(ties, n, "ties");
      check(weights, n, "weights");
    }
  }
  if (limitsBroken(ip, type, partner)) {
    ip[0] = 19;
    return;
  }
  long xlen = ip[0];
  if (ip[9] < 0) {
    ip[9] = -ip[9];
    fiveN(x, knots, ip, weights, count, ties);
    if (ip[9] < 3 || std::max<long>(ip[9], std::labs(ip[7])) + 2 > xlen || std::labs(ip[7]) < ip[9] - 1) {
      ip[0] = 19;
      return;
    }
  }
  if (ip[5] == 1) mergeDATA(ip, x, type, count);
  ContextGuard guard;
  LsdData data;
  data.n = ip[0];
  data.nexact = ip[1];
  data.nobs = ip[6];
  data.x = x;
  data.type = type;
  data.count = count;
  // Interval partners: ordinals among the type-4 entries become positions.
  long n = data.n;
  {
    long q = 0;
    // Each type 3 entry gets the one-based position of its partner: types 3, 3, 4, 4 with partner
    // 2, 1 become 4, 3. This has to follow merging, which shifts positions.
    for (long i = 0; i < n; ++i) {
      if (type[i] != 3) continue;
      long seen = 0;
      for (long j = 0; j < n; ++j)
        if (type[j] == 4 && ++seen == partner[q]) {
          partner[q] = j + 1;
          break;
        }
      ++q;
    }
  }
  data.partner = partner;
  int censored = n != data.nexact;
  LsdSpace best;
  definespace(best, n, censored);
  prepcontext(data, best.capacity);
  best.ltail = ip[11];
  best.rtail = ip[12];
  best.lbound = dp[1];
  best.rbound = dp[2];
  long K = ip[9];
  best.nknots = K;
  best.ndim = K - 1;
  for (long k = 0; k < K; ++k) best.knots[k] = knots[k];
  double v = -1e100;
  long i = 0;
  // Each knot gets the index of the first observation above it: x = 1, 2, 3 and a knot at 2 give
  // 2. Knots must not descend, since the walk does not go back.
  for (long j = 0; j < n && i < K;) {
    if (v <= best.knots[i] && best.knots[i] < x[j]) {
      best.iknots[i++] = j;
    } else {
      v = x[j];
      ++j;
    }
  }
  if (i == K - 1) best.iknots[K - 1] = lastKnotIndex(data);
  if (i < K - 1) {
    ip[0] = 17;
    return;
  }
  if (best.iknots[1] == 0) {
    ip[0] = 18;
    return;
  }
  quadalloc();
  double nw = 0;
  // Type 4 is only the far end of an interval already counted at its type 3 entry.
  for (long j = 0; j < n; ++j)
    if (type[j] != 4) nw += static_cast<double>(count[j]);
  ctx->nw = nw;
  int status = nlsd(best, data, dp[0], ip[7], static_cast<long>(dp[3]), ip[10], logls, how, ip[8]);
  ip[0] = status;
  // Status 0 or 100 and above still delivers a model; in the latter case it is the best one found
  // before a deletion step failed to fit.
  if (status >= 1 && status <= 99) return;
  K = best.nknots;
  ip[1] = K;
  ip[2] = best.ndim;
  for (long j = 0; j < K + 2; ++j) {
    double s = 0;
    for (long k = 0; k <= K - 2; ++k) s += best.basis[k].theta * best.basis[k].tpc[j];
    x[j] = s;
  }
  // cnorm is the reciprocal of the total mass, so adding its logarithm makes the density integrate
  // to one.
  x[0] += mylog(best.cnorm);
  for (long k = 0; k < K; ++k) knots[k] = best.knots[k];
}
