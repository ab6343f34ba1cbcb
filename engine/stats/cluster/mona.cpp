/*
 * mona.cpp — monothetic divisive clustering of binary data ("0" and "1"
 * bytes, anything else missing).  Missing values are filled in from the
 * complete variable most associated with each incomplete one; then every
 * divisible run of the object order is split by the variable most
 * associated with all the others inside the run.  Only variables taking
 * both values in a run can split it, so a run on which every variable is
 * constant becomes final.
 */
#include <vector>

#include "stats/cluster/cl_args.h"
#include "stats/cluster/cluster.h"

namespace {

// |a d - b c| of variables j and l over the objects obj[0..m), and the sign
// of a d - b c.
long association(const char *x, long n, long j, long l, const f_int *obj, long m, long *signed_ad) {
  long a = 0, b = 0, c = 0, d = 0;
  for (long t = 0; t < m; ++t) {
    const long i = obj[t];
    const bool xj = x[i + n * j] == '1', xl = x[i + n * l] == '1';
    const bool l0 = x[i + n * l] == '0';
    if (xj) {
      if (xl) ++a;
      else if (l0) ++b;
    } else {
      if (xl) ++c;
      else if (l0) ++d;
    }
  }
  const long v = a * d - b * c;
  if (signed_ad) *signed_ad = v;
  return v < 0 ? -v : v;
}

}  // namespace

f_int kab_(f_int *j) { return *j < 0 ? -*j : *j; }

void mona_(f_int *nn, f_int *pp, char *x, f_int *jerr, f_int *nban, f_int *ner, f_int *kwan,
           f_int *lava, f_int *jlack, f_charlen lx) {
  const vcluster::Args need("mona");
  const long n = need.size(nn, "nn"), p = need.size(pp, "pp");
  {
    const double dn = static_cast<double>(n);
    need.chars(lx, dn * p, "x");
    need(jerr, 1, "jerr");
    need(nban, dn, "nban");
    need(ner, dn, "ner");
    need(kwan, dn, "kwan");
    need(lava, dn, "lava");
    need(jlack, p, "jlack");
  }
  auto miss = [&](long i, long j) { const char c = x[i + n * j]; return c != '0' && c != '1'; };
  bool any_missing = false;
  for (long i = 0; i < n; ++i) {
    long cnt = 0;
    for (long j = 0; j < p; ++j)
      if (miss(i, j)) ++cnt;
    if (cnt > 0) any_missing = true;
    if (cnt == p) *jerr = 1;
  }
  if (*jerr == 1) return;
  std::vector<f_int> all(n);
  for (long i = 0; i < n; ++i) all[i] = i;
  if (any_missing) {
    long code = 0;
    long complete = 0;
    for (long j = 0; j < p; ++j) {
      long z = 0, o = 0;
      for (long i = 0; i < n; ++i) {
        if (x[i + n * j] == '0') ++z;
        if (x[i + n * j] == '1') ++o;
      }
      jlack[j] = n - z - o;
      if (jlack[j] >= (n + 1) / 2) code = 2;
      if (z == 0 || o == 0) code = 3;
      if (jlack[j] == 0) ++complete;
    }
    if (code != 0) {
      *jerr = code;
      return;
    }
    if (complete == 0) {
      *jerr = 4;
      return;
    }
    for (long j = 0; j < p; ++j) {
      if (jlack[j] == 0) continue;
      long best = -1, chosen = -1, sign = 0;
      for (long l = 0; l < p; ++l) {
        if (jlack[l] != 0) continue;
        long s;
        const long as = association(x, n, j, l, all.data(), n, &s);
        if (as >= best) {
          best = as;
          chosen = l;
          sign = s;
        }
      }
      // The association counts j's missing values as "not 1"; the sign is
      // that of a d - b c with j's values in the rows of the table.
      for (long i = 0; i < n; ++i) {
        if (!miss(i, j)) continue;
        const char v = x[i + n * chosen];
        x[i + n * j] = (sign >= 0) ? v : (v == '1' ? '0' : '1');
      }
    }
  }
  for (long i = 0; i < n; ++i) {
    ner[i] = i + 1;
    nban[i] = 0;
    lava[i] = 0;
    kwan[i] = 0;
  }
  kwan[0] = n;
  std::vector<f_int> objs(n), front, back;
  long level = 1;
  for (;;) {
    long ja = 0;
    while (ja < n) {
      const long L = kwan[ja];
      const long len = L < 0 ? -L : L;
      if (L <= 1) {
        ja += (len < 1) ? 1 : len;
        continue;
      }
      for (long t = 0; t < L; ++t) objs[t] = ner[ja + t] - 1;
      long best = -1, chosen = -1;
      for (long j = 0; j < p; ++j) {
        long ones = 0;
        for (long t = 0; t < L; ++t)
          if (x[objs[t] + n * j] == '1') ++ones;
        if (ones == 0 || ones == L) continue;  // only variables with both values split
        long total = 0;
        for (long l = 0; l < p; ++l)
          if (l != j) total += association(x, n, j, l, objs.data(), L, nullptr);
        if (total > best) {
          best = total;
          chosen = j;
        }
      }
      if (chosen < 0) {
        kwan[ja] = -L;
        ja += L;
        continue;
      }
      const char v = x[objs[0] + n * chosen];
      front.clear();
      back.clear();
      for (long t = 0; t < L; ++t)
        (x[objs[t] + n * chosen] == v ? front : back).push_back(objs[t] + 1);
      const long nf = static_cast<long>(front.size());
      for (long t = 0; t < nf; ++t) ner[ja + t] = front[t];
      for (long t = nf; t < L; ++t) ner[ja + t] = back[t - nf];
      kwan[ja] = nf;
      kwan[ja + nf] = L - nf;
      nban[ja + nf] = level;
      lava[ja + nf] = chosen + 1;
      ja += L;
    }
    bool more = false;
    for (long t = 0; t < n; ++t)
      if (kwan[t] > 1) more = true;
    if (!more) break;
    ++level;
  }
}
