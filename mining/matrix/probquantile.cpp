/*
 * probquantile.cpp — the streaming quantile estimator.
 */
#include "probquantile.h"

#include <algorithm>
#include <cmath>
#include <limits>

DQKProbQuantile::DQKProbQuantile(int b, int k)
    : storage(new WeightedValue[(size_t)b * k]), scratch(new WeightedValue[k]),
      buffers(new WeightedValue*[b]), levels(new int[b]), positions(new long[k]), nBuffers(b),
      bufferSize(k) {
  reset();
}

DQKProbQuantile::~DQKProbQuantile() {
  delete[] storage;
  delete[] scratch;
  delete[] buffers;
  delete[] levels;
  delete[] positions;
}

void DQKProbQuantile::reset() {
  for (long i = 0; i < (long)nBuffers * bufferSize; ++i) storage[i] = {0.0, 0};
  for (int i = 0; i < bufferSize; ++i) scratch[i] = {0.0, 0};
  for (int i = 0; i < nBuffers; ++i) {
    buffers[i] = storage + (long)i * bufferSize;
    levels[i] = 0;
  }
  currentLevel = 0;
  count = 0;
  currentBuffer = 0;
  fill = 0;
}

int DQKProbQuantile::compare(const double* x, const double* y) {
  if (*x < *y) return -1;
  if (*x > *y) return 1;
  return 0;
}

namespace {
bool less(const WeightedValue& a, const WeightedValue& b) {
  return DQKProbQuantile::compare(&a.value, &b.value) < 0;
}
}  // namespace

void DQKProbQuantile::add(double x) {
  buffers[currentBuffer][fill] = {x, 1};
  ++fill;
  ++count;
  if (fill == bufferSize) {
    fill = 0;
    ++currentBuffer;
    if (currentBuffer == nBuffers) collapse();
  }
}

void DQKProbQuantile::collapse() {
  int a;
  for (;;) {
    a = 0;
    for (int i = 0; i < nBuffers; ++i)
      if (levels[i] == currentLevel) { a = i; break; }
    if (a != nBuffers - 1) break;
    // Only the last buffer is at the current level: it climbs level by level
    // until another buffer holds its level, that is to the lowest level above
    // the current one that another buffer holds (there is one: no other
    // buffer is at the current level, and none is below it).  Taken in one
    // step: with two buffers the first one's level grows with every
    // collapse, and climbing one level a round made 10^6 values take
    // minutes.
    int next = levels[a] + 1;
    bool found = false;
    for (int i = 0; i < nBuffers - 1; ++i)
      if (levels[i] > currentLevel && (!found || levels[i] < next)) {
        next = levels[i];
        found = true;
      }
    currentLevel = levels[a] = next;
  }
  long W = 0;
  for (int i = a; i < nBuffers; ++i) W += buffers[i][0].weight;
  long k = bufferSize;
  for (long i = 0; i < k; ++i) {
    if (W % 2) positions[i] = i * W + (W + 1) / 2 - 1;
    else positions[i] = i * W + W / 2 - 1 + (i % 2);
  }
  WeightedValue* first = buffers[a];
  long total = (long)(nBuffers - a) * k;
  std::sort(first, first + total, less);
  long sum = -1, next = 0;
  for (long j = 0; j < total && next < k; ++j) {
    sum += first[j].weight;
    if (sum >= positions[next]) scratch[next++] = {first[j].value, W};
  }
  for (long i = 0; i < k; ++i) buffers[a][i] = scratch[i];
  ++levels[a];
  for (int i = a + 1; i < nBuffers; ++i) levels[i] = 0;
  currentLevel = 0;
  currentBuffer = a + 1;
  fill = 0;
}

void DQKProbQuantile::output(double* p, int m) {
  long stored = (long)currentBuffer * bufferSize + fill;
  std::sort(storage, storage + stored, less);
  for (int i = 0; i < m; ++i) {
    double pr = p[i];
    if (std::isnan(pr)) continue;  // NaN stays NaN
    pr = std::clamp(pr, 0.0, 1.0);
    long target = (long)((double)count * pr);
    double result = stored > 0 ? storage[0].value : 0.0;
    if (target > 0) {
      long sum = 0;
      for (long j = 0; j < stored; ++j) {
        sum += storage[j].weight;
        result = storage[j].value;
        if (sum >= target) break;
      }
    }
    p[i] = result;
  }
  reset();
}

long DQKProbQuantile::storedWeight() const {
  long s = 0;
  for (long j = 0; j < (long)currentBuffer * bufferSize + fill; ++j) s += storage[j].weight;
  return s;
}
