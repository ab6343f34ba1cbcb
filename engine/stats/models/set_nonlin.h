/*
 * set_nonlin.h — the nonlinear model frame: parameters and model kept in
 * an evaluation frame, evaluated on request by the fitting loops.
 */
#ifndef VOREL_STATS_MODELS_SET_NONLIN_H
#define VOREL_STATS_MODELS_SET_NONLIN_H

#include <string>
#include <vector>

#include "core/memory/compact.h"
#include "core/memory/object.h"

struct s_evaluator;

S_EXPORT void setup_nonlin(s_int *dims, s_object **model, s_int *frame);
S_EXPORT void nl_set_patterns(void);
S_EXPORT void nl_set_varying(void);

namespace nonlin {

/* The state of the one nonlinear model set up. */
struct State {
  long frame = 0;
  std::vector<std::string> pnames;
  long nl_pars = 0;
  std::vector<double> pars_from_setup;
  s_object *nl_expr = nullptr;
  int nl_deriv = 0;
  long nl_obs = 0;
  std::vector<double> value, grad, hess;  // the last evaluation (patterns applied)
  long nl_gradlen = 0, nl_hesslen = 0;
  bool ready = false;
  /* Compaction of the model frame's storage between stored evaluations:
   * the mark, {threshold, sum, left}, the threshold's bounds, the checks
   * since the last compaction, the CPU time of the last one. */
  s_alloc_mark mark{nullptr, nullptr, nullptr};
  long counters[S_COMPACT_COUNTERS] = {0, 0, 0};
  long bmin = 0, bmax = 0, compact_ctr = 0;
  double time0 = 0;
  s_object *last_value = nullptr;
};
extern State nl;
/* Working arrays as long as the data that a fit gives back when it ends
 * and the next one takes, instead of allocating them afresh each time
 * (fresh memory is cleared page by page on first use).  Kept only up to
 * scratch_keep_bytes in all. */
struct Scratch {
  std::vector<double> r, work, qty;
};
extern Scratch scratch;
const size_t scratch_keep_bytes = size_t{16} << 20;
/* True while a fit runs on the model frame: a new set-up is refused. */
extern bool fit_running;

/* Evaluates the model in its frame; with store, keeps the value as ".Nl.value". */
void eval_model(bool store, s_evaluator *ev);
/* Evaluates the model unkept at the frame's parameters for a forward
 * difference: out[j] = (value[j] - base[j]) / h for the first nobs values,
 * with the checks of an evaluation.  The values themselves are not kept
 * when the model has no derivatives (the last evaluation's values are then
 * those of the evaluation before).  With out2, the quotients go there too. */
void eval_model_difference(const double *base, double h, double *out, long nobs, s_evaluator *ev,
                           double *out2 = nullptr);
/* Without a value: starts the compaction record.  With one: stores it as
 * ".Nl.value" in the model frame and compacts the frame's storage when due;
 * returns the stored object. */
s_object *nl_storage_check(s_object *value, s_evaluator *ev);
/* Writes parameter values into the frame (respecting ".varying"). */
long spread(const double *values, long n, s_evaluator *ev);
/* Copies the flagged elements of src to the front of dst; checks the flag count. */
void pattern_copy(std::vector<double> &v, const s_int *flags, long nflags, const char *what, s_evaluator *ev);
/* The sum of the squares of n doubles, in eight interleaved partial sums
 * (the additions do not wait on each other; the rounding differs from a
 * sum in order only in the last bits). */
double sum_squares(const double *v, long n);
/* Error when the values hold missing values. */
void na_check(const std::vector<double> &v, const char *label, s_evaluator *ev);

}  // namespace nonlin

#endif
