/*
 * mclust_driver.cpp — mclust_, the model-based hierarchical agglomeration:
 * prepares the data (scale, resolution floor, shape), lays out the work
 * array, fills the COMMON blocks and runs the merge sequence of the chosen
 * model, n - 1 merges of the cheapest pair, then cumulates the criterion
 * increments from the last step backward.
 *
 * Without noise the search between merges is the one of nxt_ restricted to
 * the rows of the pair table that can hold its result (a lower bound per
 * row, mc_search_bounded): the same pairs and the same tie draws, at a cost
 * of about n per step instead of n^2, so the run is quadratic in n.  Model
 * 1 without noise values its pairs only when that search needs them
 * (McLazy, in mclust_model1.cpp).
 *
 * Sizes the layout cannot describe (ldx < n, p < 1) report info 3 before
 * anything is touched; fewer than two observations leave nothing to merge.
 */
#include <cmath>

#include "core/evaluator/hooks.h"
#include "stats/cluster/cl_args.h"
#include "stats/distributions/random.h"
#include "stats/mclust/mclust_internal.h"

namespace {

// The routines of one model; a null search means the search of its own.
struct ModelOps {
  void (*fst)(float *, f_int *, float *, f_int *, f_int *, float *, float *, f_int *);
  void (*lmp)(float *, f_int *, float *, f_int *, f_int *, float *, f_int *, f_int *, float *);
  void (*upd)(float *, f_int *, float *, f_int *, f_int *, float *, float *);
  void (*nxt)(float *, f_int *, f_int *, f_int *, float *, float *);
};

void nxt_plain(float *x, f_int *ldx, f_int *recpos, f_int *, float *pairs, float *) {
  nxt_(x, ldx, recpos, pairs);
}

// The linkage routines under the common signatures; the code is read by
// the update.
f_int link_code = 7;
void fst7_w(float *x, f_int *ldx, float *, f_int *recpos, f_int *, float *pairs, float *work,
            f_int *) {
  fst7_(x, ldx, recpos, pairs, work);
}
void lmp7_w(float *x, f_int *ldx, float *, f_int *recpos, f_int *, float *work, f_int *nm,
            f_int *mp, float *) {
  lmp7_(x, ldx, recpos, work, nm, mp);
}
void upd7_w(float *x, f_int *ldx, float *, f_int *recpos, f_int *, float *pairs, float *work) {
  upd7_(x, ldx, recpos, pairs, work, &link_code);
}

// Routines of models 3 to 5 under the common signatures (no shape vector).
#define MC_NOSHAPE(name)                                                                   \
  void name##_w(float *x, f_int *ldx, float *, f_int *recpos, f_int *chain, float *pairs,  \
                float *work, f_int *noise) {                                               \
    name##_(x, ldx, recpos, chain, pairs, work, noise);                                    \
  }
#define MC_NOSHAPE_LMP(name)                                                               \
  void name##_w(float *x, f_int *ldx, float *, f_int *recpos, f_int *chain, float *work,   \
                f_int *nm, f_int *mp, float *crit) {                                       \
    name##_(x, ldx, recpos, chain, work, nm, mp, crit);                                    \
  }
#define MC_NOSHAPE_UPD(name)                                                               \
  void name##_w(float *x, f_int *ldx, float *, f_int *recpos, f_int *chain, float *pairs,  \
                float *work) {                                                             \
    name##_(x, ldx, recpos, chain, pairs, work);                                           \
  }
MC_NOSHAPE(fst3) MC_NOSHAPE(fst4) MC_NOSHAPE(fst5)
MC_NOSHAPE_LMP(lmp3) MC_NOSHAPE_LMP(lmp4) MC_NOSHAPE_LMP(lmp5)
MC_NOSHAPE_LMP(lmp3n) MC_NOSHAPE_LMP(lmp4n) MC_NOSHAPE_LMP(lmp5n)
MC_NOSHAPE_UPD(upd3) MC_NOSHAPE_UPD(upd4) MC_NOSHAPE_UPD(upd5)
MC_NOSHAPE_UPD(upd3n) MC_NOSHAPE_UPD(upd4n) MC_NOSHAPE_UPD(upd5n)
#undef MC_NOSHAPE
#undef MC_NOSHAPE_LMP
#undef MC_NOSHAPE_UPD

// Model routines by code and noise (codes 1 to 5 and 7 to 11).
ModelOps model_ops(f_int code, bool noise) {
  switch (code) {
    case 1:
      return noise ? ModelOps{fst1_, lmp1n_, upd1n_, nxt1n_} : ModelOps{fst1_, lmp1_, upd1_, nxt_plain};
    case 2:
      return noise ? ModelOps{fst2_, lmp2n_, upd2n_, nxt2n_} : ModelOps{fst2_, lmp2_, upd2_, nxt_plain};
    case 3:
      return noise ? ModelOps{fst3_w, lmp3n_w, upd3n_w, nxt3n_}
                   : ModelOps{fst3_w, lmp3_w, upd3_w, nxt_plain};
    case 4:
      return noise ? ModelOps{fst4_w, lmp4n_w, upd4n_w, nxt4n_}
                   : ModelOps{fst4_w, lmp4_w, upd4_w, nxt_plain};
    case 5:
      return noise ? ModelOps{fst5_w, lmp5n_w, upd5n_w, nxt5n_}
                   : ModelOps{fst5_w, lmp5_w, upd5_w, nxt_plain};
    default:
      link_code = code;
      return ModelOps{fst7_w, lmp7_w, upd7_w, nxt_plain};
  }
}

// Smallest element, the search starting from `start`.
float min_from(const float *v, f_int p, float start) {
  float m = start;
  for (f_int j = 0; j < p; ++j)
    if (v[j] < m) m = v[j];
  return m;
}

}  // namespace

// Scale values, resolution floor and (for models 1 and 2) the shape check;
// shared with the relocation driver.  Returns the sum of the log shapes.
float mc_prepare(float *x, f_int ld, f_int n, f_int p, const f_int *digits, float *scale,
                 float *shape, bool check_shape) {
  if (scale[0] == 0) {
    for (f_int j = 0; j < p; ++j) scale[j] = 1;
  } else if (scale[0] < 0) {
    bool all_positive = true;
    for (f_int j = 0; j < p && all_positive; ++j) {
      float mean = 0;
      for (f_int i = 0; i < n; ++i) mean += x[i + j * ld];
      mean /= static_cast<float>(n);
      float var = 0;
      for (f_int i = 0; i < n; ++i) var += (x[i + j * ld] - mean) * (x[i + j * ld] - mean);
      var /= static_cast<float>(n);
      if (var > 0)
        scale[j] = 1.0f / std::sqrt(var);
      else
        all_positive = false;
    }
    if (!all_positive)
      for (f_int j = 0; j < p; ++j) scale[j] = 1;
  }
  if (min_from(scale, p, mchcom_.big) <= 0)
    for (f_int j = 0; j < p; ++j) scale[j] = 1;
  float eta = mchcom_.small;
  for (f_int j = 0; j < p; ++j) {
    float pw = 1;
    // 10 to the power minus digits; the loops stop once the power has
    // reached 0 or infinity, where further steps leave it unchanged (a huge
    // digits would otherwise count on for billions of steps).
    for (f_int k = 0; k < digits[j] && pw != 0; ++k) pw /= 10.0f;
    for (f_int k = 0; k > digits[j] && !std::isinf(pw); --k) pw *= 10.0f;
    if (pw * scale[j] > eta) eta = pw * scale[j];
  }
  etacom_.eta = eta;
  etacom_.leta = std::log(eta);
  float slga = 0;
  if (check_shape) {
    if (min_from(shape, p, mchcom_.big) <= 0) {
      shape[0] = 1;
      for (f_int j = 1; j < p; ++j) shape[j] = 0.2f;
    }
    for (f_int j = 0; j < p; ++j) slga += std::log(shape[j]);
  }
  for (f_int j = 0; j < p; ++j)
    if (scale[j] != 1)
      for (f_int i = 0; i < n; ++i) x[i + j * ld] *= scale[j];
  return slga;
}

// log of the data's bounding-box volume.
float mc_log_volume(const float *x, f_int ld, f_int n, f_int p) {
  float v = 1;
  for (f_int j = 0; j < p; ++j) {
    float lo = x[j * ld], hi = x[j * ld];
    for (f_int i = 1; i < n; ++i) {
      lo = std::fmin(lo, x[i + j * ld]);
      hi = std::fmax(hi, x[i + j * ld]);
    }
    v *= hi - lo;
  }
  return std::log(v);
}

void mclust_(float *x, f_int *ldx, f_int *n_, f_int *p_, f_int *digits, float *scale,
             float *shape, f_int *model, f_int *noise, float *work, f_int *lwork, f_int *info,
             f_int *nmerge, f_int *pairs, float *crit, float *c, float *small, float *big,
             f_int *d) {
  const vcluster::Args need("mclust");
  need(info, 1, "info");
  const f_int n = need.size(n_, "n", -S_INT_NA), p = need.size(p_, "p", -S_INT_NA);
  const f_int ldx_v = need.size(ldx, "ldx", -S_INT_NA);
  if (ldx_v < n || p < 1 || n < 0) {
    *info = 3;
    return;
  }
  need(x, static_cast<double>(ldx_v) * p, "x");
  need(digits, p, "digits");
  need(scale, p, "scale");
  need(shape, p, "shape");
  need(model, 1, "model");
  need(noise, 1, "noise");
  need(lwork, 1, "lwork");
  need(work, *lwork, "work");
  need(nmerge, n - 1, "nmerge");
  need(pairs, 2.0 * (n - 1), "pairs");
  need(crit, n - 1, "crit");
  need(c, 1, "c");
  need(small, 1, "small");
  need(big, 1, "big");
  need(d, 1, "d");
  if (n < 2) {  // no merge to make
    *info = 0;
    return;
  }
  fseedi_();
  f_int code = *model;
  if (code < 1 || code > 11) code = 1;
  if (code >= 8 && *noise > 0) *noise = 0;
  bool with_noise = *noise > 0;
  if (code == 7 && with_noise) code = 1;
  mchcom_ = {*small, *big, *c / static_cast<float>(*d), *c};
  logcom_ = {std::log(*small), std::log(*big)};
  wrkspc_.spare = 0;
  dimcmm_.pp = p * p;
  dimcmm_.ptri = (p + p * p) / 2;
  wrkspc_.floor = n * n + 3 * n + 1;
  if (code == 6) {
    wrkspc_.floor = p * (p + 1) / 2 + 4 * n + 1;
    if (*lwork >= wrkspc_.floor - 1)
      for (f_int k = 0; k < p * (p + 1) / 2; ++k) work[4 * n + k] = 0;
  }
  wrkspc_.top = *lwork + 1;
  if (*lwork + 1 < p + wrkspc_.floor) {
    *info = 1;
    return;
  }
  countm_ = {n, n};
  noicom_.nnoise = n;
  dimcmm_.n = n;
  dimcmm_.p = p;
  awecom_.slga = mc_prepare(x, *ldx, n, p, digits, scale, shape, code == 1 || code == 2);
  *info = 0;
  msgcom_.code = 0;
  countm_.nclus = n;
  const float fn = static_cast<float>(n), fp = static_cast<float>(p);
  if (with_noise) {
    noicom_.nclus = 0;
    noicom_.logv = mc_log_volume(x, *ldx, n, p);
    savcom_.tot = -2.0f * fn * (std::log(fn) - noicom_.logv + 1.0f);
  }
  const float fnp = static_cast<float>(n * p);
  switch (code) {
    case 1:
      awecom_.pen = 4 * fp;
      wrkspc_.reclen = 2 * p + 4;
      awecom_.plogp = fp * (1.0f - std::log(fp));
      break;
    case 2:
      awecom_.pen = 4 * fp - 2;
      wrkspc_.reclen = 2 * p + 6;
      if (!with_noise) savcom_.tot = fnp * etacom_.leta + 1.0f;
      break;
    case 3:
      awecom_.pen = 2 * fp + 2;
      wrkspc_.reclen = 2 * p + 4;
      break;
    case 4:
      awecom_.pen = 2 * fp;
      wrkspc_.reclen = 2 * p + 4;
      if (!with_noise) savcom_.tot = 0;
      break;
    case 5:
      awecom_.pen = 6 * fp - 2;
      wrkspc_.reclen = 2 * p + 4;
      break;
    case 6:
      awecom_.pen = 2 * fp;
      wrkspc_.reclen = 2 * p + p * (p + 1) + 4;
      // The pooled value of the all-singleton partition, v(0) = log eta:
      // the first increment n (v - v0) then measures the first merge alone.
      if (!with_noise) savcom_.tot = etacom_.leta;
      break;
    default:
      wrkspc_.reclen = 2;
      break;
  }
  f_int *chain = reinterpret_cast<f_int *>(work);
  f_int *recpos = reinterpret_cast<f_int *>(work + 2 * n);
  float *table = work + 4 * n;
  // A search that finds no pair (criterion values not finite, as from
  // infinite data) stops the run with info 4 instead of merging nothing.
  // Every routine of a step is a safe point for an interrupt (Ctrl-C): a
  // step with noise searches every pair, a step of model 6 decomposes a
  // matrix per pair, so a large run is long.
  auto failed = [] {
    if (SignalPending) process_signal();
    if (msgcom_.code == 0 && iupcom_.i == 0) msgcom_.code = 4;
    return msgcom_.code > 0;
  };
  if (code == 6) {
    auto lmp = with_noise ? lmp6n_ : lmp6_;
    auto upd = with_noise ? upd6n_ : upd6_;
    do {
      fst6_(x, ldx, recpos, chain, work, noise);
      if (failed()) break;
      lmp(x, ldx, recpos, chain, table, work, nmerge, pairs, crit);
      if (failed()) break;
      countm_.nclus = n - 1;
      while (countm_.nclus > 1) {
        upd(x, ldx, recpos, chain, table, work);
        if (failed()) break;
        lmp(x, ldx, recpos, chain, table, work, nmerge, pairs, crit);
        if (failed()) break;
        --countm_.nclus;
      }
    } while (false);
  } else {
    const ModelOps ops = model_ops(code, with_noise);
    // Without noise the search keeps a lower bound per row of the pair
    // table (all unknown at first): the same pairs as nxt_, found faster.
    McBounds bounds;
    // Models 1 and 2 without noise value their pairs when a search needs
    // them.
    McLazy lazy;
    struct Reset {
      ~Reset() { mc_lazy = nullptr; }
    } reset;
    if ((code == 1 || code == 2) && !with_noise) {
      lazy.work = work;
      lazy.model = code;
      mc_lazy = &lazy;
    }
    auto search = [&] {
      if (with_noise)
        ops.nxt(x, ldx, recpos, chain, table, work);
      else
        mc_search_bounded(recpos, table, bounds);
    };
    do {
      ops.fst(x, ldx, shape, recpos, chain, table, work, noise);
      if (failed()) break;
      ops.lmp(x, ldx, shape, recpos, chain, work, nmerge, pairs, crit);
      if (failed()) break;
      countm_.nclus = n - 1;
      while (countm_.nclus > 2) {
        ops.upd(x, ldx, shape, recpos, chain, table, work);
        if (failed()) break;
        search();
        if (failed()) break;
        ops.lmp(x, ldx, shape, recpos, chain, work, nmerge, pairs, crit);
        if (failed()) break;
        --countm_.nclus;
      }
      if (failed() || countm_.nclus != 2) break;
      search();
      if (failed()) break;
      ops.lmp(x, ldx, shape, recpos, chain, work, nmerge, pairs, crit);
    } while (false);
  }
  fseedo_();
  *info = msgcom_.code;
  if (*info != 0) return;
  if (code >= 7) {
    for (f_int s = 0; s < n - 1; ++s) crit[s] = 0;
  } else {
    float acc = 0;
    for (f_int s = n - 2; s >= 0; --s) {
      acc += crit[s];
      crit[s] = acc;
    }
  }
}
