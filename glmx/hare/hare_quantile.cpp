// Quantiles of fitted hazard models: each tabulated curve (101 ascending
// values over a common ascending grid) is inverted by linear interpolation
// at the requested levels.
#include <cmath>

#include "core/interface/arg_check.h"
#include "glmx/core/glmx.h"

GLMX_EXPORT void hareq(long *n, double *grid, double *table, long *m, double *levels,
                       double *out);

namespace {
constexpr long kWidth = 101;
}

void hareq(long *n, double *grid, double *table, long *m, double *levels, double *out) {
  const s_arg_check check("hareq");
  const double curves = static_cast<double>(check.size(n, "n"));
  const double count = static_cast<double>(check.size(m, "m"));
  check(grid, kWidth, "grid");
  check(table, kWidth * curves, "table");
  check(levels, count, "levels");
  check(out, curves * count, "out");
  for (long i = 0; i < *n; i++) {
    const double *curve = table + kWidth * i;
    for (long j = 0; j < *m; j++) {
      double v = levels[j];
      double &r = out[i * *m + j];
      if (std::isnan(v)) {
        r = v;
        continue;
      }
      long k = 0;
      while (k < kWidth && !(v <= curve[k])) k++;
      if (k == 0) {
        r = grid[0];  // at or below the first value
      } else if (k == kWidth) {
        r = grid[kWidth - 1];  // above the last value
      } else if (v == curve[k]) {
        r = grid[k];
      } else {
        double step = curve[k] - curve[k - 1];
        r = step > 0 ? grid[k - 1] + (v - curve[k - 1]) * (grid[k] - grid[k - 1]) / step
                     : grid[k - 1];  // a flat step: its left end
      }
    }
  }
}
