/*
 * factorinfo.cpp — factor descriptions and orthogonal-polynomial contrasts.
 */
#include "factorinfo.h"

#include <cmath>
#include <vector>

// Copies and sizes the per-level vectors of a factor, and builds orthonormal polynomial contrast
// columns for a given number of levels. Counts and weights are optional, and copy construction
// keeps them only when their size matches the levels. create() rebuilds the whole contrast matrix,
// and the constructor goes through it too.
FactorInfo::FactorInfo() : coding(Indicator) {}

FactorInfo::FactorInfo(const FactorInfo& other) : coding(other.coding) {
  if (!other.levels.empty()) {
    levels = other.levels;
    if (other.counts.size() == other.levels.size()) counts = other.counts;
    if (other.weights.size() == other.levels.size()) weights = other.weights;
  }
  if (!other.name.empty()) name = other.name;
}

FactorInfo::~FactorInfo() {}

void FactorInfo::resize(long n) {
  if (n < 0) DQK_ThrowException("Bad length");
  levels.resize((size_t)n);
  // An empty vector stays empty; otherwise added levels start at 0, so counts {4, 6} resized to 3
  // become {4, 6, 0}.
  if (!counts.empty()) counts.resize((size_t)n, 0L);
  if (!weights.empty()) weights.resize((size_t)n, 0.0);
}

std::int64_t FactorInfo::N() const {
  std::int64_t s = 0;
  for (long c : counts) s += c;
  return s;
}

OrthogPolyMatrix::OrthogPolyMatrix(unsigned long levels) {
  try {
    create(levels);
  } catch (...) {
    erase();
    throw;
  }
}

void OrthogPolyMatrix::create(unsigned long L) {
  static const char* const names[] = {"linear", "quad", "cubic", "^4", "^5",
                                      "^6",     "^7",   "^8",    "^9", "^10"};
  erase();
  setRowNames(strVector());
  setColNames(strVector());
  // The limit matches the length of names[]. For L = 0 the unsigned L - 1 wraps and throws here,
  // while L = 1 returns below with the matrix erased.
  if (L - 1 > 10) DQK_ThrowException("Orthogonal polynomials of degree %d are not allowed", (int)(L - 1));
  if (L < 2) return;
  const unsigned long nc = L - 1;
  // Gram-Schmidt (twice, for full accuracy) on the powers of the centred
  // scores; the constant column is the first basis vector and is dropped.
  std::vector<std::vector<double>> basis;
  std::vector<double> one(L, 1.0 / std::sqrt((double)L));
  basis.push_back(one);
  const double centre = (L + 1) / 2.0;
  for (unsigned long d = 1; d <= nc; ++d) {
    std::vector<double> v(L);
    for (unsigned long r = 0; r < L; ++r) v[r] = std::pow((r + 1) - centre, (double)d);
    for (int pass = 0; pass < 2; ++pass)
      for (const auto& b : basis) {
        double dot = 0;
        for (unsigned long r = 0; r < L; ++r) dot += b[r] * v[r];
        for (unsigned long r = 0; r < L; ++r) v[r] -= dot * b[r];
      }
    double len = 0;
    for (double e : v) len += e * e;
    len = std::sqrt(len);
    // Fixes the sign so that the last level is positive: L = 3 gives (-0.707, 0, 0.707) and
    // (0.408, -0.816, 0.408).
    if (v[L - 1] < 0) len = -len;
    for (double& e : v) e /= len;
    basis.push_back(v);
  }
  resize(L, nc);
  for (unsigned long c = 0; c < nc; ++c)
    for (unsigned long r = 0; r < L; ++r) (*this)(r, c) = basis[c + 1][r];
  strVector cn;
  for (unsigned long c = 0; c < nc; ++c) cn.push_back(names[c]);
  setColNames(cn);
}
