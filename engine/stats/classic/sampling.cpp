/*
 * sampling.cpp — random permutations of index blocks and samples from a
 * finite population, with or without probabilities (S_samp_permute,
 * S_samp_perm_probs), and the two subset drawers of the robust regressions
 * (sampl1_, sampln_).
 *
 * A random position among m is floor(u*m) for a uniform u in (0, 1).  The
 * .C entries load the generator state before drawing and store it after;
 * sampl1_ and sampln_ draw from the current state, their caller brackets
 * them.  Each entry uses a fixed number of uniforms per sample (told at each
 * step), so streams stay reproducible whatever the probabilities.
 *
 * Sampling with probabilities is systematic sampling along the cumulative
 * probabilities of the randomly ordered units: size points 1/E apart, the
 * first at a uniform offset; a unit is drawn as often as its interval holds
 * points.  A point beyond the last cumulative value (probabilities summing
 * below 1) falls to the last unit of the list.
 */
#include <cmath>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/interface/arg_check.h"
#include "core/memory/object.h"
#include "stats/classic/classic.h"
#include "stats/distributions/random.h"

namespace {

inline double unif() { return unif_rand(S_evaluator); }

/* A random position in 0..m-1. */
inline s_int position(s_int m) {
  const s_int r = (s_int)(unif() * (double)m);
  return r < m ? r : m - 1;
}

/* Shuffles each of nblocks consecutive blocks of m integers (m-1 uniforms each). */
void permute(s_int m, s_int nblocks, s_int *x) {
  for (s_int b = 0; b < nblocks; ++b) {
    s_int *blk = x + b * m;
    for (s_int p = 0; p + 1 < m; ++p) {
      const s_int r = position(m - p);
      const s_int t = blk[p];
      blk[p] = blk[p + r];
      blk[p + r] = t;
    }
  }
}

/* The same swaps for the first k positions only (m-1 when k >= m). */
void partialPermute(s_int m, s_int k, s_int *x) {
  const s_int steps = k < m ? k : m - 1;
  for (s_int p = 0; p < steps; ++p) {
    const s_int r = position(m - p);
    const s_int t = x[p];
    x[p] = x[p + r];
    x[p + r] = t;
  }
}

void skip(s_int m) {
  for (s_int i = 0; i < m; ++i) (void)unif();
}

/* Smallest 0-based k with u <= cum[k], by bisection; m = 1 draws from 0..cum[0]-1. */
s_int rdiscrete(const double *cum, s_int m) {
  const double u = unif();
  if (m == 1) return (s_int)(u * cum[0]);
  s_int lo = -1, hi = m - 1;
  while (hi - lo > 1) {
    const s_int mid = (hi + lo) / 2;  // lo >= -1, so the floor and truncation agree
    if (u > cum[mid])
      lo = mid;
    else
      hi = mid;
  }
  return hi;
}

}  // namespace

void S_samp_permute(s_int *n, s_int *nsamples, s_int *x) {
  {
    const s_arg_check check("S_samp_permute");
    const double m = static_cast<double>(check.known(n, "n"));
    const double ns = static_cast<double>(check.known(nsamples, "nsamples"));
    if (m > 1 && ns > 0) check(x, m * ns, "x");
  }
  seed_in(nullptr, S_evaluator);
  permute(*n, *nsamples, x);
  seed_out(nullptr, S_evaluator);
}

void S_samp_perm_probs(s_int *size_, s_int *n_, s_int *use_prob, double *prob, s_int *full,
                       s_int *from_end, s_int *nsamples, s_int *result) {
  {
    const s_arg_check check("S_samp_perm_probs");
    const double sz = static_cast<double>(check.known(size_, "size"));
    const double nn = static_cast<double>(check.known(n_, "n"));
    const double ns = static_cast<double>(check.known(nsamples, "nsamples"));
    check(use_prob, 1, "use_prob");
    check(full, 1, "full");
    check(from_end, 1, "from_end");
    if (nn >= 1 && sz >= 0 && ns >= 0) {
      if (*use_prob) check(prob, nn, "prob");
      check(result, sz * ns, "result");
    }
  }
  const s_int size = *size_, n = *n_;
  if (n < 1 || size < 0 || *nsamples < 0) return;  // nothing to draw from, or nothing asked
  seed_in(nullptr, S_evaluator);
  std::vector<s_int> L(n);  // carried from one sample to the next
  for (s_int i = 0; i < n; ++i) L[i] = i + 1;
  s_int first = 0, last = size - 1, E = size;
  if (*full) {
    E = n;
    if (*from_end) {
      first = n - size;
      last = n - 1;
    }
  }
  s_int *out = result;
  if (*use_prob) {
    std::vector<double> Q(n);
    for (s_int s = 0; s < *nsamples; ++s, out += size) {
      permute(n, 1, L.data());
      double acc = 0;
      for (s_int k = 0; k < n; ++k) Q[k] = acc += prob[L[k] - 1];
      double t = (unif() + (double)first) * (1.0 / (double)E);
      s_int k = 0;
      for (s_int j = 0; j < size; ++j) {
        while (k < n - 1 && t > Q[k]) ++k;  // never past the last unit
        out[j] = L[k];
        t += 1.0 / (double)E;
      }
      permute(size, 1, out);
      if (*full) skip(n - size);
    }
  } else if (size > n) {
    const s_int q = size / n, r = size % n;
    for (s_int s = 0; s < *nsamples; ++s, out += size) {
      s_int pos = 0;
      for (s_int i = 0; i < n; ++i)
        for (s_int c = 0; c < q; ++c) out[pos++] = L[i];
      if (r != 0) {
        partialPermute(n, r, L.data());
        for (s_int i = 0; i < r; ++i) out[pos++] = L[i];
      }
      permute(size, 1, out);
    }
  } else {
    for (s_int s = 0; s < *nsamples; ++s, out += size) {
      partialPermute(n, E, L.data());
      for (s_int i = first; i <= last; ++i) out[i - first] = L[i];
    }
  }
  seed_out(nullptr, S_evaluator);
}

void sampl1_(f_int *k, double *cum) { *k = rdiscrete(cum, *k) + 1; }

void sampln_(f_int *size, double *population, f_int *flags) {
  if (*population <= (double)*size)
    S_error("sample size %ld at least as large as population %f", (long)*size, *population);
  for (f_int remaining = *size; remaining > 0;) {
    const f_int i = (f_int)(unif() * *population);
    if (flags[i] == 0) {
      flags[i] = 1;
      --remaining;
    }
  }
}
