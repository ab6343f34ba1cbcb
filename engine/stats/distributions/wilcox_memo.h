/*
 * wilcox_memo.h — the memo of rank-sum frequencies shared in design (not in
 * content) by fwilcox and mw: a 50 x 50 table of slots addressed by the
 * larger and the smaller sample size, each slot half of the symmetric
 * frequency table (indices 0 .. floor(mn/2)), -1 marking "not computed".
 * Each user keeps its own memo object; entries live for the process.
 */
#ifndef VOREL_STATS_DISTRIBUTIONS_WILCOX_MEMO_H
#define VOREL_STATS_DISTRIBUTIONS_WILCOX_MEMO_H

#include <vector>

namespace vdist {

struct wilcox_memo {
  static constexpr int kSizes = 50;
  std::vector<double> slot[kSizes * kSizes];

  // w(m, n, k): the number of ways n of the ranks 1..m+n sum to k.
  // Sizes must lie in 0..49 (the caller checks).
  double w(long m, long n, long k) {
    long i = k - n * (n + 1) / 2;
    const long mn = m * n;
    if (i < 0 || i > mn) return 0;
    if (i > mn / 2) i = mn - i;
    std::vector<double> &a = slot[(m > n ? m : n) * kSizes + (m > n ? n : m)];
    if (a.empty()) a.assign(mn / 2 + 1, -1.0);
    if (a[i] < 0) {
      if (m == 0) a[i] = i == 0 ? 1 : 0;
      else if (n == 0) a[i] = k == 0 ? 1 : 0;
      else a[i] = w(m, n - 1, k - m - n) + w(m - 1, n, k);
    }
    return a[i];
  }
};

}  // namespace vdist

#endif
