/*
 * mclust_reloc.cpp — relocation of a classification under the Gaussian
 * models 1 to 6 of the model-based agglomeration: mreloc_ prepares the data
 * as mclust_ does, lists the labels (inmap_) and runs the model's relocation
 * routine, which repeatedly draws an observation and a target cluster and
 * moves the observation when that lowers the classification criterion.
 *
 * With noise, clusters of one member are the noise observations: their term
 * is 0 and the noise count is the current number of one-member clusters, so
 * the running criterion is always that of the current classification and
 * never rises.
 */
#include <cmath>
#include <unordered_set>

#include "core/evaluator/hooks.h"
#include "stats/distributions/random.h"
#include "stats/mclust/mclust_internal.h"

extern "C" {
// Stop limits for the loop in relocate: props bounds the proposal counter, moves the accepted
// moves, and rejects the rejections in a row.
mc_maxcom maxcom_;
// Constants that mreloc_ computes from p and the prepared data. noise_criterion reads them, so
// they must be set before a noise run of models 1 and 2 starts.
mc_concom concom_;
mc_loccom loccom_;
}

namespace {

// One relocation run: the classification's clusters in the caller's arrays.
struct Reloc {
  float *x;
  f_int ld, n, p, G;
  // cls holds the caller's labels and is changed in place. first and chain form one linked list
  // per cluster: first[k] is the 1-based number of a member, chain[m - 1] is the member after m,
  // and 0 ends the list. count[k] must equal the length of list k between proposals.
  f_int *cls, *labels, *count, *first, *chain;
  // Per-cluster coordinate sums, ldsum floats apart, so a mean comes from one division and a move
  // changes a sum by one addition or subtraction.
  float *sums;
  f_int ldsum;
  float *terms;  // models 1 to 5
  float *vols;   // model 2 with noise
  float *wp;     // model 6: packed scatter of each cluster
  f_int ldw;
  float *work;
  // Read by models 1 and 2 only; the entry points of models 3 to 6 pass null.
  const float *shape;
  int model;
  bool noise;
};

// Turns a 1-based work position, as kept in wrkspc_, into a pointer: position 1 is work itself.
float *at(float *work, f_int pos) { return work + pos - 1; }

// Each singular value is divided by its shape entry: s = (8, 2) with shape (2, 0.5) gives 4 + 4 =
// 8. A zero shape entry would make the sum infinite or NaN.
float weighted_sum(const float *s, const float *shape, f_int p) {
  float t = 0;
  for (f_int l = 0; l < p; ++l) t += s[l] / shape[l];
  return t;
}

// Scratch needed by each model's routines above the heap floor.
f_int scratch_need(int model, f_int p) {
  // The figures include the trial sums that relocate places after the scratch, and for model 6 the
  // two trial packed matrices. With p = 2, models 3 and 4 need 8 floats, model 6 needs 10 + 4 + 6
  // = 20, and the rest need 14.
  switch (model) {
    case 3:
    case 4:
      return 4 * p;
    case 6:
      return 5 * p + p * p + p * (p + 1);
    default:
      return 5 * p + p * p;
  }
}

// Term (and for model 2 the volume, for model 6 the packed scatter) of the
// cluster whose chain starts at head, with cnt members and sum vector sum.
bool cluster_term(Reloc &r, f_int head, f_int cnt, const float *sum, float &term, float &vol,
                  float *wpo) {
  const f_int p = r.p, f = wrkspc_.floor;
  term = 0;
  vol = 0;
  if (r.model == 6) {
    // The matrix is cleared before the early return because callers add or copy it without looking
    // at the count; an empty or one-member cluster then contributes nothing.
    for (f_int a = 0; a < dimcmm_.ptri; ++a) wpo[a] = 0;
    if (cnt <= 1) return true;
  }
  if (cnt == 0) return true;
  if (cnt == 1) {
    // A lone member has no scatter. Without noise, models 1, 3 and 5 still charge leta for it,
    // while under noise it counts as a noise observation with term 0.
    const bool log_eta = !r.noise && (r.model == 1 || r.model == 3 || r.model == 5);
    term = log_eta ? etacom_.leta : 0.0f;
    return true;
  }
  const float fn = static_cast<float>(cnt);
  f_int h = head, zero = 0, pp = p, info = 0;
  float tr = 0;
  // These models need only the sum of squares about the mean, so no matrix is built and no
  // decomposition is run.
  if (r.model == 3 || r.model == 4) {
    float *mean = at(r.work, f), *v = mean + p;
    for (f_int a = 0; a < p; ++a) mean[a] = sum[a] / fn;
    t1_(r.x, &r.ld, &h, r.chain, &tr, mean, v, &zero);
    if (r.model == 3)
      term = fn * std::log((tr + etacom_.eta) / fn);
    else
      term = r.noise ? std::log(tr + etacom_.eta) : tr;
    return true;
  }
  if (r.model == 6) {
    // v starts at 2p + p * p so that it ends exactly where relocate's trial area begins; the sums
    // and matrices kept there survive this call.
    float *mean = at(r.work, f), *v = at(r.work, f + 2 * p + p * p);
    for (f_int a = 0; a < p; ++a) mean[a] = sum[a] / fn;
    w1_(r.x, &r.ld, &h, r.chain, &tr, wpo, mean, v, &zero);
    return true;
  }
  // Layout from the floor: p singular values, the p by p scatter, the mean, then a vector of p,
  // which is 3p + p * p in all.
  float *s = at(r.work, f), *w = s + p, *mean = w + p * p, *v = mean + p;
  for (f_int a = 0; a < p; ++a) mean[a] = sum[a] / fn;
  w2_(r.x, &r.ld, &h, r.chain, &tr, w, &pp, mean, v, &zero);
  // The mean is no longer needed once w2_ has formed the scatter, so its p floats serve as the
  // decomposition's second output vector.
  sngval_(w, &pp, &pp, s, mean, v, &info);
  if (info != 0) {
    msgcom_.code = 2;
    return false;
  }
  if (r.model == 1) {
    // With 4 members and a weighted sum of 8 this is 4 log((8 + eta) / 4); eta keeps the logarithm
    // finite when all members coincide.
    term = fn * std::log((weighted_sum(s, r.shape, p) + etacom_.eta) / fn);
  } else if (r.model == 2) {
    term = weighted_sum(s, r.shape, p);
    vol = s[0] / fn;
  } else {
    // The trace goes in as well because a zero singular value makes the determinant part 0, and
    // the trace part then keeps the logarithm's argument positive.
    term = mc_logdet_term(fn, s, p, tr);
  }
  return true;
}

// v(T) of model 6 for the pooled packed matrix tp.
bool pooled(Reloc &r, float *tp, float &v) {
  const f_int p = r.p, f = wrkspc_.floor;
  float *s = at(r.work, f), *w = s + p, *e = w + p * p, *wk = e + p;
  float tr = 0;
  f_int pp = p, zero = 0, info = 0;
  // A last argument of zero starts the full matrix and its trace afresh, where one would add to
  // what is there.
  w12_(&tr, w, &pp, tp, &zero);
  sngval_(w, &pp, &pp, s, e, wk, &info);
  if (info != 0) {
    msgcom_.code = 2;
    return false;
  }
  v = mc_pooled_value(s, p, tr);
  return true;
}

// Noise criterion of a classification with sum of terms S (model 6: v(T)),
// x one-member clusters and, for model 2, mean volume lambda.
float noise_criterion(const Reloc &r, float S, f_int x, float lambda) {
  // Since x is the number of one-member clusters, n - x is the number of observations in clusters
  // of two or more, and the cluster part of the criterion is scaled by it.
  const f_int n = r.n, p = r.p;
  const float fp = static_cast<float>(p), N = mc_noise_term(x);
  switch (r.model) {
    case 1: {
      const float c = fp * concom_.plogp + concom_.slga;
      return fp * S + static_cast<float>(n - x) * c - N;
    }
    case 2: {
      const float c = mchcom_.c, den = lambda + c;
      const float ratio = (S + c) / (den > etacom_.eta ? den : etacom_.eta);
      return static_cast<float>(n - x) * (fp * std::log(lambda + etacom_.eta) + concom_.slga) +
             ratio - N;
    }
    case 3:
      return fp * S + static_cast<float>(n - x) * fp * (1.0f - std::log(fp)) - N;
    case 4: {
      const float M = static_cast<float>((n - x) * p);
      return (M > 0 ? M * (S + 1.0f - std::log(M)) : 0.0f) - N;
    }
    case 5:
      return static_cast<float>((n - x) * p) + S - N;
    default: {
      // M is 0 when no cluster has two members; the test below then drops the cluster part instead
      // of taking the logarithm of 0.
      const float M = static_cast<float>(n - x);
      return (M > 0 ? M * (fp * (std::log(M) + 1.0f) + S) : 0.0f) - N;
    }
  }
}

// Mean volume of the clusters of two or more members, with the volumes of
// clusters a and b replaced by va and vb (counts na, nb).
float mean_volume(const Reloc &r, f_int a, float va, f_int na, f_int b, float vb, f_int nb) {
  float sum = 0;
  f_int k2 = 0;
  for (f_int k = 0; k < r.G; ++k) {
    // Substituting the trial counts and volumes here lets a proposal be priced without touching
    // the stored arrays. Counts 3, 1, 2 with volumes 4, 0, 2 give (4 + 2) / 2 = 3, as the
    // one-member cluster is left out.
    const f_int cnt = k == a ? na : k == b ? nb : r.count[k];
    const float v = k == a ? va : k == b ? vb : r.vols[k];
    if (cnt >= 2) {
      sum += v;
      ++k2;
    }
  }
  return k2 > 0 ? sum / static_cast<float>(k2) : 0.0f;
}

void relocate(Reloc &r, float *tot0, float *tot, f_int *counter) {
  const f_int n = r.n, p = r.p, G = r.G, f = wrkspc_.floor, np = dimcmm_.ptri;
  // With a single cluster there is no other target, and the drawing loop below would never end.
  // The totals and counter are left as the caller set them.
  if (G == 1) return;
  for (f_int k = 0; k < G; ++k) {
    r.count[k] = 0;
    r.first[k] = 0;
    float *sk = r.sums + k * r.ldsum;
    for (f_int a = 0; a < p; ++a) sk[a] = 0;
    // Pushing each member at the front leaves a chain in decreasing order: members 2 and 5 give
    // first = 5, chain[4] = 2, chain[1] = 0.
    for (f_int m = 1; m <= n; ++m) {
      if (r.cls[m - 1] != r.labels[k]) continue;
      ++r.count[k];
      for (f_int a = 0; a < p; ++a) sk[a] += r.x[m - 1 + a * r.ld];
      r.chain[m - 1] = r.first[k];
      r.first[k] = m;
    }
  }
  // The need is checked once, before any scratch is used, so the proposal loop can run without
  // further size tests.
  if (f + scratch_need(r.model, p) > wrkspc_.top) {
    msgcom_.code = 1;
    return;
  }
  // Trial sums (and model 6's trial packed matrices) after the model's scratch.
  const f_int base = r.model == 3 || r.model == 4 ? f + 2 * p : f + 3 * p + p * p;
  // The trial area lies beyond everything cluster_term and the decompositions write, so both trial
  // sums stay valid through the two term computations of a proposal.
  float *nsum_s = at(r.work, base), *nsum_c = nsum_s + p;
  float *nwp_s = nsum_c + p, *nwp_c = nwp_s + np;
  float *tp = nwp_s;  // model 6 at the start: the pooled matrix
  loccom_ = {f, f + p, f + 2 * p, base, base + p};

  // Starting terms and criterion.
  float S = 0;
  f_int x = 0;
  if (r.model == 6) {
    for (f_int a = 0; a < np; ++a) tp[a] = 0;
  }
  for (f_int k = 0; k < G; ++k) {
    float term = 0, vol = 0;
    float *wk = r.model == 6 ? r.wp + k * r.ldw : nullptr;
    if (!cluster_term(r, r.first[k], r.count[k], r.sums + k * r.ldsum, term, vol, wk)) return;
    if (r.model == 6) {
      for (f_int a = 0; a < np; ++a) tp[a] += wk[a];
    } else {
      r.terms[k] = term;
      S += term;
    }
    if (r.vols) r.vols[k] = vol;
    if (r.count[k] == 1) ++x;
  }
  // The pooled matrix must be consumed here, because the first proposal overwrites the same floats
  // with its source matrix.
  if (r.model == 6 && !pooled(r, tp, S)) return;
  noicom_.nnoise = x;
  // Cluster numbers of -1 match no cluster, so the mean is taken over the stored volumes
  // unchanged.
  float lambda = r.model == 2 && r.noise ? mean_volume(r, -1, 0, 0, -1, 0, 0) : 0.0f;
  float current = r.noise ? noise_criterion(r, S, x, lambda) : S;
  *tot0 = *tot = current;
  *counter = 1;
  f_int accepted = 0, rejected = 0;

  for (;;) {
    if (SignalPending) process_signal();  // a long run of proposals takes the interrupt here
    f_int o = 0, c = 0;
    do {
      double u1 = 0, u2 = 0;
      ranu_(&u1);
      ranu_(&u2);
      // Scaling a uniform draw gives numbers from 1 up; the two clamps below cover a product that
      // reaches n or G. A pair is drawn again when the observation already carries the target's
      // label. An emptied cluster remains a possible target.
      o = static_cast<f_int>(static_cast<double>(n) * u1) + 1;
      c = static_cast<f_int>(static_cast<double>(G) * u2) + 1;
      if (o > n) o = n;
      if (c > G) c = G;
    } while (r.labels[c - 1] == r.cls[o - 1]);
    // The search has no bound: it relies on inmap_ having listed every label found in cls, and
    // moves only assign labels from that list.
    f_int s = 1;
    while (r.labels[s - 1] != r.cls[o - 1]) ++s;
    const f_int is = s - 1, ic = c - 1;
    const f_int ns = r.count[is] - 1, nc = r.count[ic] + 1;
    const float *sum_s = r.sums + is * r.ldsum, *sum_c = r.sums + ic * r.ldsum;
    for (f_int a = 0; a < p; ++a) {
      const float xo = r.x[o - 1 + a * r.ld];
      // An emptied source gets exact zeros, since the subtraction could leave a rounding residue
      // that later members would inherit.
      nsum_s[a] = ns == 0 ? 0.0f : sum_s[a] - xo;
      nsum_c[a] = sum_c[a] + xo;
    }
    // Unlink o from the source and push it at the front of the target.
    if (r.first[is] == o) {
      r.first[is] = r.chain[o - 1];
    } else {
      // The list is singly linked, so the predecessor of o has to be found by walking. The walk
      // ends because o is known to be in this chain.
      f_int k = r.first[is];
      while (r.chain[k - 1] != o) k = r.chain[k - 1];
      r.chain[k - 1] = r.chain[o - 1];
    }
    // The chains are changed before the decision because cluster_term reads members through them;
    // count, sums and cls still describe the old state until the move is accepted.
    r.chain[o - 1] = r.first[ic];
    r.first[ic] = o;

    float ts = 0, tc = 0, vs = 0, vc = 0;
    if (!cluster_term(r, r.first[is], ns, nsum_s, ts, vs, nwp_s)) return;
    if (!cluster_term(r, o, nc, nsum_c, tc, vc, nwp_c)) return;
    // Each cluster loses its old contribution and gains its new one. Moving from a pair to a lone
    // member gives x - 0 + 1 - 1 + 0 = x: one single cluster appears and one disappears.
    const f_int xn = x - (r.count[is] == 1) + (ns == 1) - (r.count[ic] == 1) + (nc == 1);
    float trial = 0, snew = 0, lnew = 0;
    bool accept = false;
    if (r.model == 6) {
      // T' = the two new matrices plus every other cluster's stored one; it
      // is formed in the full matrix directly.
      float *w = at(r.work, f + p), tr = 0;
      f_int pp = p, zero = 0, one = 1;
      w12_(&tr, w, &pp, nwp_s, &zero);
      w12_(&tr, w, &pp, nwp_c, &one);
      // The stored matrices of the source and target are skipped because their trial versions have
      // already been added; including them would count those clusters twice.
      for (f_int k = 0; k < G; ++k)
        if (k != is && k != ic) w12_(&tr, w, &pp, r.wp + k * r.ldw, &one);
      float *sv = at(r.work, f), *e = w + p * p, *wk = e + p;
      f_int info = 0;
      sngval_(w, &pp, &pp, sv, e, wk, &info);
      if (info != 0) {
        msgcom_.code = 2;
        return;
      }
      snew = mc_pooled_value(sv, p, tr);
      trial = r.noise ? noise_criterion(r, snew, xn, 0) : snew;
      accept = trial < current;
    } else {
      const float old = r.terms[is] + r.terms[ic], nw = ts + tc;
      // Only two clusters change, so the sum is updated from their terms instead of being added up
      // again over all G.
      snew = S - old + nw;
      if (r.noise) {
        if (r.model == 2) lnew = mean_volume(r, is, vs, ns, ic, vc, nc);
        trial = noise_criterion(r, snew, xn, lnew);
        accept = trial < current;
      } else {
        trial = current + (nw - old);
        // Without noise the two affected terms decide alone, so a small decrease is not lost by
        // rounding against a large total. A NaN compares false here and is rejected.
        accept = nw < old;
      }
    }
    if (accept) {
      for (f_int a = 0; a < p; ++a) {
        r.sums[is * r.ldsum + a] = nsum_s[a];
        r.sums[ic * r.ldsum + a] = nsum_c[a];
      }
      r.count[is] = ns;
      r.count[ic] = nc;
      if (r.model == 6) {
        // The trial matrices live in scratch that the next proposal overwrites, so an accepted
        // move has to copy them into the clusters' own storage.
        for (f_int a = 0; a < np; ++a) {
          r.wp[is * r.ldw + a] = nwp_s[a];
          r.wp[ic * r.ldw + a] = nwp_c[a];
        }
      } else {
        r.terms[is] = ts;
        r.terms[ic] = tc;
      }
      if (r.vols) {
        r.vols[is] = vs;
        r.vols[ic] = vc;
      }
      S = snew;
      lambda = lnew;
      x = xn;
      noicom_.nnoise = x;
      // cls is written only on acceptance, so a failed decomposition in a later proposal leaves
      // the last accepted classification in it.
      r.cls[o - 1] = r.labels[ic];
      current = trial;
      *tot = current;
      ++accepted;
      rejected = 0;
    } else {
      // Undoes the link: o is still the target's head, so its successor becomes the head again.
      // That link must be read before the next line overwrites it. o returns to the front of the
      // source, which may change the order there but not the membership.
      r.first[ic] = r.chain[o - 1];
      r.chain[o - 1] = r.first[is];
      r.first[is] = o;
      ++rejected;
    }
    // The counter starts at 1 and the test follows the proposal, so a props limit of 100 allows at
    // most 99 proposals, and at least one is made.
    ++*counter;
    if (*counter >= maxcom_.props || accepted >= maxcom_.moves || rejected >= maxcom_.rejects)
      break;
  }
}

Reloc make(float *x, f_int *ldx, const float *shape, f_int *g, f_int *cls, f_int *labels,
           f_int *count, f_int *first, f_int *chain, float *sums, f_int *ldsum, float *work,
           int model, bool noise) {
  // Value initialization leaves terms, vols and wp null until an entry point sets them; relocate
  // tests vols for null to know whether volumes are kept.
  Reloc r{};
  r.x = x;
  r.ld = *ldx;
  r.n = dimcmm_.n;
  r.p = dimcmm_.p;
  r.G = *g;
  r.cls = cls;
  r.labels = labels;
  r.count = count;
  r.first = first;
  r.chain = chain;
  r.sums = sums;
  r.ldsum = *ldsum;
  r.work = work;
  r.shape = shape;
  r.model = model;
  r.noise = noise;
  return r;
}

}  // namespace

// Distinct labels in order of first appearance.
void inmap_(f_int *g, f_int *cls, f_int *labels) {
  const f_int n = dimcmm_.n;
  f_int k = 0;
  for (f_int i = 0; i < n; ++i) {
    bool seen = false;
    for (f_int j = 0; j < k && !seen; ++j) seen = labels[j] == cls[i];
    // Labels 7, 2, 7, 5 give the list 7, 2, 5 and a count of 3. The label values may be arbitrary,
    // since only equality is used.
    if (!seen) labels[k++] = cls[i];
  }
  *g = k;
}

#define MC_RLC_SHAPE(name, model, noise)                                                        \
  void name(float *x, f_int *ldx, float *shape, f_int *g, f_int *cls, f_int *labels,           \
            f_int *count, f_int *first, f_int *chain, float *tot0, float *tot, f_int *counter, \
            float *sums, f_int *ldsum, float *terms, float *work) {                            \
    Reloc r = make(x, ldx, shape, g, cls, labels, count, first, chain, sums, ldsum, work,      \
                   model, noise);                                                              \
    r.terms = terms;                                                                           \
    relocate(r, tot0, tot, counter);                                                           \
  }
#define MC_RLC(name, model, noise)                                                              \
  void name(float *x, f_int *ldx, f_int *g, f_int *cls, f_int *labels, f_int *count,           \
            f_int *first, f_int *chain, float *tot0, float *tot, f_int *counter, float *sums,  \
            f_int *ldsum, float *terms, float *work) {                                         \
    Reloc r = make(x, ldx, nullptr, g, cls, labels, count, first, chain, sums, ldsum, work,    \
                   model, noise);                                                              \
    r.terms = terms;                                                                           \
    relocate(r, tot0, tot, counter);                                                           \
  }
MC_RLC_SHAPE(rlc1_, 1, false)
MC_RLC_SHAPE(rlc1n_, 1, true)
MC_RLC_SHAPE(rlc2_, 2, false)
MC_RLC(rlc3_, 3, false)
MC_RLC(rlc3n_, 3, true)
MC_RLC(rlc4_, 4, false)
MC_RLC(rlc4n_, 4, true)
MC_RLC(rlc5_, 5, false)
MC_RLC(rlc5n_, 5, true)
#undef MC_RLC_SHAPE
#undef MC_RLC

void rlc2n_(float *x, f_int *ldx, float *shape, f_int *g, f_int *cls, f_int *labels,
            f_int *count, f_int *first, f_int *chain, float *tot0, float *tot, f_int *counter,
            float *sums, f_int *ldsum, float *terms, float *vols, float *work) {
  // Only this variant stores volumes, because the noise criterion of model 2 needs their mean over
  // all clusters at every proposal.
  Reloc r = make(x, ldx, shape, g, cls, labels, count, first, chain, sums, ldsum, work, 2, true);
  r.terms = terms;
  r.vols = vols;
  relocate(r, tot0, tot, counter);
}

void rlc6_(float *x, f_int *ldx, f_int *g, f_int *cls, f_int *labels, f_int *count,
           f_int *first, f_int *chain, float *tot0, float *tot, f_int *counter, float *sums,
           f_int *ldsum, float *wp, f_int *ldw, float *work) {
  Reloc r = make(x, ldx, nullptr, g, cls, labels, count, first, chain, sums, ldsum, work, 6,
                 false);
  // Model 6 has no separate cluster terms, as its criterion depends on the pooled scatter; terms
  // stays null and wp holds one packed matrix per cluster.
  r.wp = wp;
  r.ldw = *ldw;
  relocate(r, tot0, tot, counter);
}

void rlc6n_(float *x, f_int *ldx, f_int *g, f_int *cls, f_int *labels, f_int *count,
            f_int *first, f_int *chain, float *tot0, float *tot, f_int *counter, float *sums,
            f_int *ldsum, float *wp, f_int *ldw, float *work) {
  Reloc r = make(x, ldx, nullptr, g, cls, labels, count, first, chain, sums, ldsum, work, 6,
                 true);
  r.wp = wp;
  r.ldw = *ldw;
  relocate(r, tot0, tot, counter);
}

void mreloc_(float *x, f_int *ldx, f_int *n_, f_int *p_, f_int *digits, float *scale,
             float *shape, f_int *model, f_int *noise, f_int *cls, f_int *m, float *work,
             f_int *lwork, f_int *info, float *c, float *small, float *big, f_int *d) {
  const f_int n = *n_, p = *p_;
  // Sizes the layout cannot describe are refused before anything is touched.
  if (*ldx < n || p < 1 || n < 1) {
    *info = 3;
    return;
  }
  f_int code = *model;
  if (code < 1 || code > 6) code = 1;
  const bool with_noise = *noise > 0;
  // The work space is checked before the data are scaled, so a failed check
  // leaves X as it was.
  std::unordered_set<f_int> distinct(cls, cls + n);
  // G has to be known before inmap_ runs, because the label list itself lies in the work space
  // being checked.
  const f_int G = static_cast<f_int>(distinct.size()), tri = p * (p + 1) / 2;
  // Three integer arrays of G and one of n take two floats per entry, followed by G * p sums and G
  // terms. For G = 3, n = 10, p = 2 that is 18 + 20 + 6 + 3 = 47, so the scratch starts at
  // position 48.
  f_int floor = 7 * G + 2 * n + G * p + 1;
  if (code == 2 && with_noise) floor = 8 * G + 2 * n + G * p + 1;
  // The G terms give way to G packed matrices: the same sizes give 18 + 20 + 6 + 9 + 1 = 54.
  if (code == 6) floor = 6 * G + 2 * n + G * p + G * tri + 1;
  if (*lwork < floor) {
    *info = 1;
    return;
  }
  // Paired with fseedo_ after the run; no return lies between them, so a failed run also reaches
  // the closing call.
  fseedi_();
  maxcom_ = {*m, *m, *m};
  if (*m <= 0) maxcom_.props = n;
  mchcom_ = {*small, *big, *c / static_cast<float>(*d), *c};
  logcom_ = {std::log(*small), std::log(*big)};
  dimcmm_ = {n, p, p * p, tri};
  noicom_.nnoise = n;
  const float fp = static_cast<float>(p);
  concom_.plogp = fp * (1.0f - std::log(fp));
  concom_.slga = mc_prepare(x, *ldx, n, p, digits, scale, shape, code == 1 || code == 2);
  // log V from the data as scaled for this run.
  if (with_noise) noicom_.logv = mc_log_volume(x, *ldx, n, p);
  *info = 0;
  // The routines set this code only on failure, so a value left from an earlier run would
  // otherwise be reported as this run's result.
  msgcom_.code = 0;
  f_int g = 0;
  f_int *labels = reinterpret_cast<f_int *>(work);
  inmap_(&g, cls, labels);
  wrkspc_.floor = floor;
  // One past the last usable position. With a floor of 48 and 14 floats of scratch, a length of 61
  // gives 62 and passes, while 60 gives 61 and fails.
  wrkspc_.top = *lwork + 1;
  f_int *counts = reinterpret_cast<f_int *>(work + 2 * g);
  f_int *first = reinterpret_cast<f_int *>(work + 4 * g);
  f_int *chain = reinterpret_cast<f_int *>(work + 6 * g);
  // What follows the sums depends on the model: cluster terms, for model 2 with noise the volumes
  // after them, or for model 6 the packed matrices.
  float *sums = work + 6 * g + 2 * n, *terms = sums + g * p;
  float tot0 = 0, tot = 0;
  f_int counter = 0, ld = p, ldw = tri;
  switch (code) {
    case 1:
      (with_noise ? rlc1n_ : rlc1_)(x, ldx, shape, &g, cls, labels, counts, first, chain, &tot0,
                                     &tot, &counter, sums, &ld, terms, work);
      break;
    case 2:
      if (with_noise)
        rlc2n_(x, ldx, shape, &g, cls, labels, counts, first, chain, &tot0, &tot, &counter, sums,
               &ld, terms, terms + g, work);
      else
        rlc2_(x, ldx, shape, &g, cls, labels, counts, first, chain, &tot0, &tot, &counter, sums,
              &ld, terms, work);
      break;
    case 3:
      (with_noise ? rlc3n_ : rlc3_)(x, ldx, &g, cls, labels, counts, first, chain, &tot0, &tot,
                                     &counter, sums, &ld, terms, work);
      break;
    case 4:
      (with_noise ? rlc4n_ : rlc4_)(x, ldx, &g, cls, labels, counts, first, chain, &tot0, &tot,
                                     &counter, sums, &ld, terms, work);
      break;
    case 5:
      (with_noise ? rlc5n_ : rlc5_)(x, ldx, &g, cls, labels, counts, first, chain, &tot0, &tot,
                                     &counter, sums, &ld, terms, work);
      break;
    default:
      (with_noise ? rlc6n_ : rlc6_)(x, ldx, &g, cls, labels, counts, first, chain, &tot0, &tot,
                                     &counter, sums, &ld, terms, &ldw, work);
      break;
  }
  fseedo_();
  *info = msgcom_.code;
  // This also runs after a failure inside the relocation, so the caller's data are scaled back
  // whatever code is returned.
  for (f_int j = 0; j < p; ++j)
    if (scale[j] != 1)
      for (f_int i = 0; i < n; ++i) x[i + j * *ldx] /= scale[j];
}
