/*
 * random.h — the uniform random-number generators and the seed object.
 *
 * Three generator kinds (0 Super-Duper, 1 Mersenne Twister, 5 a generator
 * the user supplies as compiled routines) share one process-wide state.
 * Every consumer follows one protocol: load the state from `.Random.seed`
 * (seed_in / fseedi_), draw, store it back (seed_out / fseedo_).
 *
 * `.Random.seed` is read with get_data and written with a permanent
 * assign_obj in the top-level frame whenever a session is running (an
 * evaluator with an open top-level frame).  Without one (the engine's unit
 * tests, compiled code before start-up) a stand-in keeps the seed object in
 * memory; a test can also install its own store (rng_seed_store).
 */
#ifndef VOREL_STATS_DISTRIBUTIONS_RANDOM_H
#define VOREL_STATS_DISTRIBUTIONS_RANDOM_H

#include <vector>

#include "core/s_types.h"
#include "core/evaluator/errors.h"

/* ---- the protocol of every consumer ---------------------------------- */
/* Loads the state when `values` is null; with the data of a newly assigned
 * `.Random.seed` (at least one element) it only notes the kind selected. */
S_EXPORT void seed_in(s_int *values, s_evaluator *ev);
S_EXPORT void seed_out(void *ignored, s_evaluator *ev);
S_EXPORT void S_getRNGstate(void);
S_EXPORT void S_putRNGstate(void);
/* A `.Random.seed` that S code assigned in evaluation frame `frame` (its
 * words, coerced to integer): the generator takes its state from it at
 * once, as a load from that object would; assigned in a function's frame,
 * the state is also stored back in the working data, where the next load
 * finds it.  Nothing while the generator reads or writes its own seed: the
 * result is 1 when the seed was taken, else 0. */
S_EXPORT int rng_seed_assigned(long frame, const s_int *words, s_int n, s_evaluator *ev);
/* One uniform number in (0, 1); refuses to draw before a load. */
S_EXPORT double unif_rand(s_evaluator *ev);
/* One uniform number in (0, 1) from the current kind (no load test beyond
 * refusing a generator that was never seeded). */
S_EXPORT double S_runif(void);
S_EXPORT unsigned int S_mersenne_twister_genrand_int32(void);

/* ---- S-callable (.C): every argument a pointer ----------------------- */
S_EXPORT void setseed(s_int *seed);
S_EXPORT void setseed_congrval(s_int *seed);
S_EXPORT void setseed_tausval(s_int *steps);
S_EXPORT void S_getRNGinfo(s_int *kind, s_int *count);
S_EXPORT void S_random_initial_seed(s_int *seed);
S_EXPORT void S_gettimeofday(s_int *seconds, s_int *microseconds);
S_EXPORT void S_pow32(double *base, double *exponent, double *result);

/* ---- Fortran convention ---------------------------------------------- */
S_EXPORT void fseedi_(void);
S_EXPORT void fseedo_(void);
S_EXPORT void ranu_(double *out);

#ifdef __cplusplus
/* Access to `.Random.seed` in the working data.  `read` returns 0 when there
 * is no such object, 1 for an integer vector (its elements in `words`), 2 for
 * an object of another mode; `write` assigns a new integer vector
 * permanently at top level. */
struct rng_seed_store {
  int (*read)(std::vector<s_int> &words, s_evaluator *ev);
  void (*write)(const s_int *words, s_int n, s_evaluator *ev);
};
/* Installs a store; null members return to the automatic choice (the
 * session's working data, or the in-memory stand-in without a session). */
S_EXPORT void rng_set_seed_store(rng_seed_store store);

namespace vdist {
/* State inspection and reset, for the unit tests of this folder. */
struct rng_snapshot {
  int which_rng;
  s_int seed_count;
  int seed_read;
  unsigned int congrval, tausval;
};
rng_snapshot rng_state();
void rng_reset_for_tests();
}  // namespace vdist
#endif

#endif
