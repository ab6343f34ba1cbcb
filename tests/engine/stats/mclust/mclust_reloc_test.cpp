// Relocation of a classification (mreloc_, inmap_, rlc*_): label listing,
// proposal limits, the mended faults (sizes, work space before scaling,
// log V from the data), and under every model, with and without noise, a
// criterion that never rises.  The criterion is recomputed here in double
// precision from the models' formulas (eigenvalues by Jacobi rotations,
// determinants by elimination), independently of the routines.
// Tolerances: single precision throughout the routines (about 6e-8 relative
// per operation); criteria of a few hundred are compared to 1e-3 relative
// plus 1e-3, cluster terms to 2e-4 relative plus 1e-3.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "stats/distributions/random.h"
#include "stats/mclust/mclust.h"

namespace {

using Mat = std::vector<std::vector<double>>;

std::vector<double> eigen_sym(Mat a) {
  const int p = static_cast<int>(a.size());
  for (int sweep = 0; sweep < 60; ++sweep) {
    double off = 0;
    for (int i = 0; i < p; ++i)
      for (int j = i + 1; j < p; ++j) off += a[i][j] * a[i][j];
    if (off < 1e-30) break;
    for (int i = 0; i < p; ++i)
      for (int j = i + 1; j < p; ++j) {
        if (std::fabs(a[i][j]) < 1e-300) continue;
        const double th = 0.5 * std::atan2(2 * a[i][j], a[j][j] - a[i][i]);
        const double c = std::cos(th), s = std::sin(th);
        for (int k = 0; k < p; ++k) {
          const double aki = a[k][i], akj = a[k][j];
          a[k][i] = c * aki - s * akj;
          a[k][j] = s * aki + c * akj;
        }
        for (int k = 0; k < p; ++k) {
          const double aik = a[i][k], ajk = a[j][k];
          a[i][k] = c * aik - s * ajk;
          a[j][k] = s * aik + c * ajk;
        }
      }
  }
  std::vector<double> ev(p);
  for (int i = 0; i < p; ++i) ev[i] = std::max(0.0, a[i][i]);
  std::sort(ev.rbegin(), ev.rend());
  return ev;
}

double det(Mat a) {
  const int p = static_cast<int>(a.size());
  double d = 1;
  for (int c = 0; c < p; ++c) {
    int piv = c;
    for (int r = c + 1; r < p; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[piv][c])) piv = r;
    if (a[piv][c] == 0) return 0;
    if (piv != c) std::swap(a[piv], a[c]), d = -d;
    d *= a[c][c];
    for (int r = c + 1; r < p; ++r) {
      const double f = a[r][c] / a[c][c];
      for (int k = c; k < p; ++k) a[r][k] -= f * a[c][k];
    }
  }
  return d;
}

struct Data {
  int n, p;
  std::vector<double> x;  // by columns
  double xi(int i, int a) const { return x[i + n * a]; }
};

Mat scatter(const Data &d, const std::vector<int> &mem) {
  Mat w(d.p, std::vector<double>(d.p, 0));
  std::vector<double> m(d.p, 0);
  for (int i : mem)
    for (int a = 0; a < d.p; ++a) m[a] += d.xi(i, a) / mem.size();
  for (int i : mem)
    for (int a = 0; a < d.p; ++a)
      for (int b = 0; b < d.p; ++b) w[a][b] += (d.xi(i, a) - m[a]) * (d.xi(i, b) - m[b]);
  return w;
}

double trace(const Mat &w) {
  double t = 0;
  for (size_t a = 0; a < w.size(); ++a) t += w[a][a];
  return t;
}

// Criterion of a classification and the term of each cluster (in label
// order of first appearance), from the models' formulas.
struct Crit {
  double total;
  std::vector<double> terms;
};

Crit criterion(const Data &d, const std::vector<f_int> &cls, int model, bool noise,
               const std::vector<double> &shape, double eta) {
  std::vector<f_int> labels;
  for (f_int c : cls)
    if (std::find(labels.begin(), labels.end(), c) == labels.end()) labels.push_back(c);
  const int n = d.n, p = d.p;
  double logv = 0;
  for (int a = 0; a < p; ++a) {
    double lo = 1e300, hi = -1e300;
    for (int i = 0; i < n; ++i) lo = std::min(lo, d.xi(i, a)), hi = std::max(hi, d.xi(i, a));
    logv += std::log(hi - lo);
  }
  auto N = [&](int m) { return m > 0 ? 2.0 * m * (std::log(m) - logv + 1) : 0.0; };
  double slga = 0;
  for (double s : shape) slga += std::log(s);
  Crit out{0, {}};
  double S = 0, volsum = 0;
  int x = 0, big = 0;
  Mat T(p, std::vector<double>(p, 0));
  for (f_int lab : labels) {
    std::vector<int> mem;
    for (int i = 0; i < n; ++i)
      if (cls[i] == lab) mem.push_back(i);
    const double k = mem.size();
    double t = 0;
    if (mem.size() == 1) {
      ++x;
      t = (!noise && (model == 1 || model == 3 || model == 5)) ? std::log(eta) : 0.0;
    } else {
      ++big;
      const Mat w = scatter(d, mem);
      const std::vector<double> ev = eigen_sym(w);
      double ws = 0;
      for (int l = 0; l < p; ++l) ws += ev[l] / (shape.empty() ? 1.0 : shape[l]);
      switch (model) {
        case 1: t = k * std::log((ws + eta) / k); break;
        case 2: t = ws; volsum += ev[0] / k; break;
        case 3: t = k * std::log((trace(w) + eta) / k); break;
        case 4: t = noise ? std::log(trace(w) + eta) : trace(w); break;
        case 5: {
          Mat wk = w;
          for (auto &r : wk)
            for (double &v : r) v /= k;
          t = k * std::log(det(wk) + (trace(w) + eta) / k);
          break;
        }
        default:
          for (int a = 0; a < p; ++a)
            for (int b = 0; b < p; ++b) T[a][b] += w[a][b];
      }
    }
    out.terms.push_back(t);
    S += t;
  }
  if (model == 6) S = std::log(det(T) + trace(T) + eta);
  if (!noise) {
    out.total = S;
    return out;
  }
  const double M = n - x;
  switch (model) {
    case 1: out.total = p * S + M * (p * p * (1 - std::log(p)) + slga) - N(x); break;
    case 2: {
      const double lam = big > 0 ? volsum / big : 0.0;
      out.total = M * (p * std::log(lam + eta) + slga) + S / std::max(lam, eta) - N(x);
      break;
    }
    case 3: out.total = p * S + M * p * (1 - std::log(p)) - N(x); break;
    case 4: out.total = M * p * (S + 1 - std::log(M * p)) - N(x); break;
    case 5: out.total = M * p + S - N(x); break;
    default: out.total = M * (p * (std::log(M) + 1) + S) - N(x);
  }
  return out;
}

struct Reloc {
  std::vector<float> x, work, scale, shape;
  std::vector<f_int> cls;
  f_int info = -1;
};

Reloc reloc(const std::vector<float> &x, f_int n, f_int p, f_int model, f_int noise,
            std::vector<f_int> cls, f_int m, std::vector<float> shape = {}, f_int lwork = 0,
            float scale1 = 1, f_int ld = 0) {
  Reloc r;
  r.x = x;
  r.cls = cls;
  r.scale.assign(p, 1);
  r.scale[0] = scale1;
  r.shape = shape.empty() ? std::vector<float>(p, 1.0f) : shape;
  std::vector<f_int> digits(p, 6);
  if (lwork == 0) lwork = 8 * n + 2 * n + n * p + n * p * (p + 1) / 2 + 6 * p + 2 * p * p + 4 * p * (p + 1) + 10;
  r.work.assign(lwork + 1, 0);
  if (ld == 0) ld = n;
  f_int d = 1;
  float c = 0, small = 1e-30f, big = 1e30f;
  mreloc_(r.x.data(), &ld, &n, &p, digits.data(), r.scale.data(), r.shape.data(), &model, &noise,
          r.cls.data(), &m, r.work.data(), &lwork, &r.info, &c, &small, &big, &d);
  return r;
}

void seed(s_int s) {
  rng_set_seed_store({nullptr, nullptr});
  setseed(&s);
}

// 12 observations in two variables, three loose groups.
const std::vector<float> X = {0.2f, 1.1f, 0.7f, 1.6f, 5.2f, 6.1f, 5.7f, 6.6f, 2.9f, 9.1f, 8.4f, 9.8f,
                              0.4f, 1.3f, 2.2f, 0.1f, 5.9f, 4.8f, 6.4f, 5.1f, 3.3f, 0.6f, 1.9f, 1.2f};
const Data D{12, 2, std::vector<double>(X.begin(), X.end())};
// A poor starting classification with labels that are not 1 to G and one
// single-member cluster.
const std::vector<f_int> START = {4, 9, 4, 9, 4, 9, 4, 2, 2, 9, 4, 7};

TEST(MclustReloc, LabelList) {
  dimcmm_.n = 4;
  std::vector<f_int> cls = {7, 3, 7, 9}, labels(4, 0);
  f_int g = 0;
  inmap_(&g, cls.data(), labels.data());
  EXPECT_EQ(g, 3);
  EXPECT_EQ(std::vector<f_int>(labels.begin(), labels.begin() + 3), (std::vector<f_int>{7, 3, 9}));
}

TEST(MclustReloc, SingleLabelUnchanged) {
  seed(11);
  const std::vector<f_int> one(12, 5);
  for (f_int model = 1; model <= 6; ++model) {
    Reloc r = reloc(X, 12, 2, model, 0, one, 50);
    EXPECT_EQ(r.info, 0);
    EXPECT_EQ(r.cls, one);
    EXPECT_EQ(r.x, X);
  }
}

// The proposal counter of a direct call of the model-4 routine.
f_int proposals(f_int m) {
  std::vector<float> x = X, work(400, 0), sums(2 * 3), terms(3);
  std::vector<f_int> cls = START, labels = {4, 9, 2, 7}, count(4), first(4), chain(12);
  dimcmm_ = {12, 2, 4, 3};
  maxcom_ = {m, m, m};
  if (m <= 0) maxcom_.props = 12;
  etacom_ = {1e-6f, std::log(1e-6f)};
  wrkspc_.floor = 1;
  wrkspc_.top = 400;
  msgcom_.code = 0;
  f_int ld = 12, g = 4, ldsum = 2, counter = 0;
  std::vector<float> s4(8), t4(4);
  float tot0 = 0, tot = 0;
  fseedi_();
  rlc4_(x.data(), &ld, &g, cls.data(), labels.data(), count.data(), first.data(), chain.data(),
        &tot0, &tot, &counter, s4.data(), &ldsum, t4.data(), work.data());
  fseedo_();
  return counter - 1;  // the counter starts at 1
}

TEST(MclustReloc, ProposalLimits) {
  seed(3);
  for (f_int m : {0, 1, 2}) EXPECT_EQ(proposals(m), 1) << m;
  const f_int ten = proposals(10);
  EXPECT_GE(ten, 1);
  EXPECT_LE(ten, 9);
}

TEST(MclustReloc, SizesAndWorkSpaceChecked) {
  // ldx < n and p < 1 are refused at once.
  Reloc a = reloc(X, 12, 2, 1, 0, START, 20, {}, 0, 1, 11);
  EXPECT_EQ(a.info, 3);
  EXPECT_EQ(a.cls, START);
  // Work space below the heap floor (7G + 2n + Gp + 1 = 61 for G = 4):
  // info 1 with X as given although standardising was asked for.
  Reloc b = reloc(X, 12, 2, 3, 0, START, 20, {}, 60, -1);
  EXPECT_EQ(b.info, 1);
  EXPECT_EQ(b.x, X);
  // Passing that check but not the scratch check (4p more) gives info 1
  // too, with X scaled back.
  Reloc c = reloc(X, 12, 2, 3, 0, START, 20, {}, 64, -1);
  EXPECT_EQ(c.info, 1);
  for (size_t i = 0; i < X.size(); ++i) EXPECT_NEAR(c.x[i], X[i], 1e-5);
}

// Under every model, with and without noise: the returned classification's
// criterion is no larger than the given one's, and the cluster terms left in
// the work array match the recomputation.
TEST(MclustReloc, CriterionNeverRises) {
  const std::vector<double> shape = {1.0, 0.5};
  for (int model = 1; model <= 6; ++model)
    for (int noise = 0; noise <= 1; ++noise) {
      seed(100 + model * 2 + noise);
      std::vector<float> sh;
      std::vector<double> shd;
      if (model <= 2) sh = {1.0f, 0.5f}, shd = shape;
      const Reloc r = reloc(X, 12, 2, model, noise, START, 200, sh);
      ASSERT_EQ(r.info, 0) << model << " " << noise;
      EXPECT_EQ(r.x, X);
      const Crit before = criterion(D, START, model, noise, shd, 1e-6);
      const Crit after = criterion(D, r.cls, model, noise, shd, 1e-6);
      EXPECT_LE(after.total, before.total + 1e-3 * std::fabs(before.total) + 1e-3)
          << "model " << model << " noise " << noise;
      EXPECT_NE(r.cls, START) << "model " << model << " noise " << noise;
      if (model == 6) continue;
      // Terms follow labels, sums, chains in the work array (G = 4).
      const f_int G = 4, n = 12, p = 2;
      const float *terms = r.work.data() + 6 * G + 2 * n + G * p;
      const f_int *labels = reinterpret_cast<const f_int *>(r.work.data());
      // The label list is that of the given classification; recompute the
      // terms in that order (a cluster emptied by the moves has term 0).
      std::vector<f_int> order(labels, labels + G);
      EXPECT_EQ(order, (std::vector<f_int>{4, 9, 2, 7}));
      for (f_int k = 0; k < G; ++k) {
        std::vector<f_int> only(r.cls);
        int members = 0;
        for (f_int &c : only) {
          if (c == order[k]) ++members;
          c = c == order[k] ? 1 : 0;
        }
        double want = 0;
        if (members > 0) {
          // One-cluster recomputation: the term of the members only.
          std::vector<double> sub;
          std::vector<int> idx;
          for (int i = 0; i < n; ++i)
            if (only[i] == 1) idx.push_back(i);
          Data ds{static_cast<int>(idx.size()), p, {}};
          for (int a = 0; a < p; ++a)
            for (int i : idx) ds.x.push_back(D.xi(i, a));
          want = criterion(ds, std::vector<f_int>(idx.size(), 1), model, noise, shd, 1e-6).terms[0];
        }
        EXPECT_NEAR(terms[k], want, 2e-4 * std::fabs(want) + 1e-3)
            << "model " << model << " noise " << noise << " cluster " << k;
      }
    }
}

// Codes outside 1 to 6 (7, 0) relocate under model 1.
TEST(MclustReloc, OtherCodesRunModel1) {
  seed(77);
  const Reloc ref = reloc(X, 12, 2, 1, 0, START, 60);
  ASSERT_EQ(ref.info, 0);
  for (f_int code : {7, 0}) {
    seed(77);
    const Reloc r = reloc(X, 12, 2, code, 0, START, 60);
    EXPECT_EQ(r.info, 0);
    EXPECT_EQ(r.cls, ref.cls) << code;
    EXPECT_EQ(r.work, ref.work) << code;
  }
}

// The same .Random.seed gives the same moves; log V comes from the data, not
// from whatever an earlier agglomeration left.
TEST(MclustReloc, SeedReproducesAndLogVolumeFromData) {
  for (int model : {1, 4, 6}) {
    seed(2024);
    noicom_.logv = 123.0f;
    const Reloc a = reloc(X, 12, 2, model, 1, START, 40);
    seed(2024);
    noicom_.logv = -55.0f;
    const Reloc b = reloc(X, 12, 2, model, 1, START, 40);
    EXPECT_EQ(a.cls, b.cls) << model;
    EXPECT_EQ(a.work, b.work) << model;
    const double lv = std::log((9.8 - 0.2) * (6.4 - 0.1));
    EXPECT_NEAR(noicom_.logv, lv, 1e-5) << model;
  }
}

}  // namespace
