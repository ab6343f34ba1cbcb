// bench/hazard-regression — hareFit on simulated censored survival data
// with three covariates (n = 1,000 and 10,000): the whole fit with the
// default stepping, and the fit of its final design alone (the returned
// basis specifications given back, no stepping), against statsmodels'
// PHReg on the same covariates in the same run (Debian's Python).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "bench/common/bench_support.h"
#include "core/memory/names.h"
#include "core/memory/object.h"
#include "glmx/hare/hare_fit.h"

namespace {

// Set once at the start of main; the builders below allocate through it, so none of them may run
// before that.
s_evaluator *ev;

// Copies the values into a new engine vector. The name is stored as a pointer to the text
// make_name returns, not as a copy, and the const_cast only fits the field's type.
s_object *dbl(const std::vector<double> &v, const char *name = nullptr) {
  s_object *h = alcvec(S_MODE_NUMERIC, static_cast<long>(v.size()), ev);
  for (size_t i = 0; i < v.size(); i++) h->value.Double[i] = v[i];
  if (name) h->name = const_cast<char *>(make_name(name, ev)->text);
  return h;
}

s_object *lng(const std::vector<long> &v, const char *name = nullptr) {
  s_object *h = alcvec(S_MODE_INTEGER, static_cast<long>(v.size()), ev);
  for (size_t i = 0; i < v.size(); i++) h->value.Long[i] = v[i];
  if (name) h->name = const_cast<char *>(make_name(name, ev)->text);
  return h;
}

// Stores the part pointers themselves, so a part put into two trees is shared between them.
s_object *tree(long mode, const std::vector<s_object *> &parts, const char *name = nullptr) {
  s_object *h = alcvec(mode, static_cast<long>(parts.size()), ev);
  for (size_t i = 0; i < parts.size(); i++) h->value.tree[i] = parts[i];
  if (name) h->name = const_cast<char *>(make_name(name, ev)->text);
  return h;
}

// One simulated sample: time, status and each x[k] run in parallel, with n entries apiece.
struct Data {
  long n;
  std::vector<double> time, status, x[3];
};

Data simulate(long n, unsigned seed) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  Data d{n, {}, {}, {}};
  for (long i = 0; i < n; i++) {
    const double a = u(rng), b = u(rng), c = u(rng);
    // The effect of b is a hinge, zero up to 0.5 and rising with slope 2 above it. With a = 0.5, b
    // = 0.75, c = 0.5: -1 + 0.75 + 0.5 - 0.25 = 0, a hazard of 1.
    const double eta = -1 + 1.5 * a + 2 * (b - 0.5) * (b > 0.5) - 0.5 * c;
    // Inverse transform of a uniform draw into an exponential time with rate exp(eta); censoring
    // is uniform on 0 to 4. A draw of exactly 0 gives an infinite t, which the minimum below turns
    // into a censored time.
    const double t = -std::log(u(rng)) / std::exp(eta), cens = 4 * u(rng);
    d.time.push_back(std::fmin(t, cens));
    d.status.push_back(t <= cens ? 1 : 0);
    d.x[0].push_back(a);
    d.x[1].push_back(b);
    d.x[2].push_back(c);
  }
  return d;
}

// Arguments go by position, so the indices below must match what hareFit expects. A null specs
// leaves slot 9 a null object.
s_object *arguments(const Data &d, s_object *specs, long stepping) {
  std::vector<s_object *> a(19);
  for (auto &x : a) x = alcvec(S_MODE_NULL, 0, ev);
  std::vector<s_object *> cov;
  const char *names[3] = {"x1", "x2", "x3"};
  for (int k = 0; k < 3; k++)
    cov.push_back(tree(S_MODE_STRUCTURE, {dbl(d.x[k], ".Data"), lng({4}, "order"),
                                          tree(S_MODE_CHARACTER, {}, nullptr)},
                       names[k]));
  // Replaces the empty character vector that held index 2 of each covariate with a one-string
  // vector named "stype".
  for (int k = 0; k < 3; k++) {
    s_object *st = alcvec(S_MODE_CHARACTER, 1, ev);
    st->value.Char[0] = const_cast<char *>(make_name("ps", ev)->text);
    st->name = const_cast<char *>(make_name("stype", ev)->text);
    cov[k]->value.tree[2] = st;
  }
  a[0] = tree(S_MODE_LIST, cov);
  // Times followed by statuses form an n by 2 matrix stored by columns: for n = 1000, element 1000
  // is the first status.
  std::vector<double> y(d.time);
  y.insert(y.end(), d.status.begin(), d.status.end());
  a[1] = tree(S_MODE_STRUCTURE, {dbl(y, ".Data"), lng({d.n, 2}, ".Dim")});
  a[5] = tree(S_MODE_LIST, {lng({stepping}, "stepping")});
  a[8] = lng({12});
  if (specs) a[9] = specs;
  a[10] = dbl({0});
  a[12] = dbl({0});
  a[13] = dbl({0});
  a[15] = dbl({0});
  a[16] = dbl({1});
  a[17] = dbl({0});
  return tree(S_MODE_LIST, a);
}

}  // namespace

int main() {
  ev = bench::start_engine();
  const long sizes[2] = {1000, 10000};
  std::vector<std::string> files;
  double tFull[2], tFixed[2];
  long dims[2];
  for (int s = 0; s < 2; s++) {
    Data d = simulate(sizes[s], 5 + s);
    std::string file = bench::scratch_file("hazard_regression_" + std::to_string(sizes[s]) + "_", ".txt");
    FILE *f = std::fopen(file.c_str(), "w");
    // 17 significant digits bring each double back exactly, so the reference fits the same data.
    for (long i = 0; i < d.n; i++)
      std::fprintf(f, "%.17g %g %.17g %.17g %.17g\n", d.time[i], d.status[i], d.x[0][i],
                   d.x[1][i], d.x[2][i]);
    std::fclose(f);
    files.push_back(file);
    // One fit in frame 1 keeps the final specifications for the fixed fits.
    s_object *first = hareFit(nullptr, arguments(d, nullptr, 3));
    // Later passed as slot 9 by pointer, so it has to outlive the timed fits.
    s_object *specs = first->value.tree[5];
    dims[s] = first->value.tree[1]->length;
    // The arguments are rebuilt inside the timed call, so both figures include copying the data
    // into engine vectors.
    tFull[s] = bench::best_in_frame(3, [&] { hareFit(nullptr, arguments(d, nullptr, 3)); }, ev);
    tFixed[s] = bench::best_in_frame(3, [&] { hareFit(nullptr, arguments(d, specs, 0)); }, ev);
  }
  std::string cmd = "hazard_regression.py " + files[0] + " " + files[1];
  auto ref = bench::reference_timings(__FILE__, cmd);
  // Only now, since the reference script reads these files.
  for (auto &f : files) std::remove(f.c_str());
  std::printf("bench/hazard-regression: three covariates, default stepping, maxDim 12\n");
  for (int s = 0; s < 2; s++) {
    // The key carries the sample size, such as phreg1000; a time that is not positive prints the
    // ratios as NaN.
    const double p = ref["phreg" + std::to_string(sizes[s])];
    std::printf("  n = %5ld  hareFit %8.4f s (final dim %ld)  fixed design %8.4f s  "
                "PHReg %8.4f s  ratios %.2f, fixed %.2f\n",
                sizes[s], tFull[s], dims[s], tFixed[s], p, p > 0 ? tFull[s] / p : NAN,
                p > 0 ? tFixed[s] / p : NAN);
  }
  return 0;
}
