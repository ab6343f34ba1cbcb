/*
 * hexbin.cpp — hexagonal binning of bivariate samples (counts and centres
 * of mass), the cell of each point, smoothing of cell counts over two rings
 * of neighbours, an erosion order of the occupied cells, and a rectangular
 * two-way histogram.
 *
 * The lattice has rows of `columns` cells numbered row by row from 1; even
 * rows hold centres at (j, i), odd rows at (j + 0.5, i + 0.5) in the scaled
 * coordinates (sx, sy), and distance is (Δsx)² + 3(Δsy)², so the centres
 * form a regular hexagonal lattice in the plane (sx, √3·sy).  Coordinates
 * are single precision, as the callers keep them.
 */
#include <vector>

#include "core/interface/arg_check.h"
#include "core/evaluator/errors.h"
#include "stats/smoothing/smoothing.h"

namespace {

/* Cell number of the point (x, y) of the lattice with m columns. */
f_int hex_cell(float x, float y, float size, float shape, const float *rx, const float *ry,
               f_int m) {
  // The factor √3 in sy and the factor 3 in the squared distances belong together: changing one
  // without the other distorts the hexagons. Both bounds need a nonzero width, since it is a
  // divisor.
  const float root3 = 1.7320508f;
  const float sx = size * (x - rx[0]) / (rx[1] - rx[0]);
  const float sy = size * shape * (y - ry[0]) / ((ry[1] - ry[0]) * root3);
  // The candidates are the nearest centre of an even row and, from j2 and i2, the odd-row centre
  // of the unit square around the point. The cast truncates toward zero, so adding 0.5 rounds to
  // nearest only from -0.5 upwards.
  const f_int j1 = (f_int)(sx + 0.5f), i1 = (f_int)(sy + 0.5f);
  const float dx1 = sx - (float)j1, dy1 = sy - (float)i1;
  const float d1 = dx1 * dx1 + 3.0f * dy1 * dy1;
  // One step of i1 covers two rows of m cells. With m = 10, i1 = 1 and j1 = 3 give the even cell
  // 24; i2 = 1 and j2 = 3 give the odd cell 34.
  const f_int even = i1 * 2 * m + j1 + 1;
  const f_int j2 = (f_int)sx, i2 = (f_int)sy;
  const f_int odd = i2 * 2 * m + j2 + m + 1;
  // Neighbouring centres are 1 apart, so a hexagon has inner radius 1/2 and outer radius 1/√3. A
  // squared distance below 1/4 is surely inside the even cell and one above 1/3 surely outside;
  // only the band between needs the second distance.
  if (d1 < 0.25f) return even;
  if (d1 > 0.33333334f) return odd;
  const float dx2 = sx - (float)j2 - 0.5f, dy2 = sy - (float)i2 - 0.5f;
  const float d2 = dx2 * dx2 + 3.0f * dy2 * dy2;
  return d1 <= d2 ? even : odd;
}

}  // namespace

void sshexbin_(float *x, float *y, f_int *cell, f_int *cnt, float *xcm, float *ycm, float *size,
               float *shape, float *rx, float *ry, f_int *bnd, f_int *n) {
  {
    const s_arg_check check("sshexbin");
    const double nn = check.size(n, "n");
    check(bnd, 2, "dim");
    const double lm = double(check.size(&bnd[0], "dim[1]")) * check.size(&bnd[1], "dim[2]");
    check(x, nn, "x");
    check(y, nn, "y");
    check(cell, lm, "cell");
    check(cnt, lm, "count");
    check(xcm, lm, "xcm");
    check(ycm, lm, "ycm");
    check(size, 1, "size");
    check(shape, 1, "shape");
    check(rx, 2, "xbnds");
    check(ry, 2, "ybnds");
  }
  const f_int m = bnd[1], lmax = bnd[0] * bnd[1];
  for (f_int i = 0; i < *n; ++i) {
    const f_int c = hex_cell(x[i], y[i], *size, *shape, rx, ry, m);
    if (c < 1 || c > lmax) continue;
    const f_int k = c - 1;
    // Counts add to what the caller passes in, so cnt must start at zero. It is raised before the
    // divisions because the centres are running means: x values 2 and 4 give 2, then 2 + (4 - 2) /
    // 2 = 3.
    cnt[k] += 1;
    xcm[k] += (x[i] - xcm[k]) / (float)cnt[k];
    ycm[k] += (y[i] - ycm[k]) / (float)cnt[k];
  }
  // Occupied cells are packed to the front in place; nc stays below c, so no unread entry is
  // overwritten, and cell comes out strictly ascending. With m = 10 and a last occupied cell of
  // 34, bnd[0] becomes 33 / 10 + 1 = 4.
  f_int nc = 0;
  for (f_int c = 1; c <= lmax; ++c) {
    if (cnt[c - 1] <= 0) continue;
    cell[nc] = c;
    cnt[nc] = cnt[c - 1];
    xcm[nc] = xcm[c - 1];
    ycm[nc] = ycm[c - 1];
    ++nc;
  }
  *n = nc;
  // rows in use; with no point in the lattice there are none
  bnd[0] = nc > 0 ? (cell[nc - 1] - 1) / m + 1 : 0;
}

void sshexcel_(float *x, float *y, f_int *cell, float *size, float *shape, float *rx, float *ry,
               f_int *bnd, f_int *n) {
  {
    const s_arg_check check("sshexcel");
    const double nn = check.size(n, "n");
    check(x, nn, "x");
    check(y, nn, "y");
    check(cell, nn, "cell");
    check(size, 1, "size");
    check(shape, 1, "shape");
    check(rx, 2, "xbnds");
    check(ry, 2, "ybnds");
    check(bnd, 2, "dim");
  }
  // Unlike sshexbin_, this stores the number without a range test, so a point outside the bounds
  // can get one that names no cell.
  for (f_int i = 0; i < *n; ++i) cell[i] = hex_cell(x[i], y[i], *size, *shape, rx, ry, bnd[1]);
}

/* Positions outside 1..nmax are skipped, so a lattice without a border of
 * empty cells loses the smoothed mass that would fall off it. */
void sshexsmo_(f_int *cell, f_int *cnt, f_int *n, f_int *nmax, f_int *sm, f_int *ncol,
               f_int *wts) {
  {
    const s_arg_check check("sshexsmo");
    const long nm = check.size(nmax, "nmax"), nn = check.size(n, "n");
    check(cell, nm, "cell");
    check(cnt, nm, "count");
    check(sm, nm, "sm");
    check(ncol, 1, "ncol");
    check(wts, 3, "wts");
    // The arrays were checked for nmax elements, so n has to be held to that before the loop below
    // reads n cells.
    if (nn > nm) S_error("sshexsmo: n is %ld, more than nmax %ld", nn, nm);
    for (long i = 0; i < nn; ++i)
      if (cell[i] < 1 || cell[i] > nm)
        S_error("sshexsmo: cell %ld is %ld, not in 1 to %ld", i + 1, (long)cell[i], nm);
  }
  const f_int m = *ncol, lim = *nmax;
  // Offsets depend on row parity because odd rows sit half a cell to the right. With m = 10, cell
  // 25 lies in even row 2 and its first ring is 24, 34, 35, 26, 15 and 14.
  const f_int ring1[2][6] = {{-1, m - 1, m, 1, -m, -m - 1}, {-1, m, m + 1, 1, -m + 1, -m}};
  const f_int ring2[2][12] = {
      {-2, m - 2, 2 * m - 1, 2 * m, 2 * m + 1, m + 1, 2, -m + 1, -2 * m + 1, -2 * m, -2 * m - 1, -m - 2},
      {-2, m - 1, 2 * m - 1, 2 * m, 2 * m + 1, m + 2, 2, -m + 2, -2 * m + 1, -2 * m, -2 * m - 1, -m - 1}};
  auto add = [&](f_int pos, f_int v) {
    if (pos >= 1 && pos <= lim) sm[pos - 1] += v;
  };
  // sm is added to, not cleared, so the caller supplies zeros. The weighted sums are not divided
  // by the total weight.
  for (f_int i = 0; i < *n; ++i) add(cell[i], wts[0] * cnt[i]);
  for (f_int i = 0; i < *n; ++i) {
    const f_int c = cell[i], odd = ((c - 1) / m) % 2;
    for (f_int r = 0; r < 6; ++r) add(c + ring1[odd][r], wts[1] * cnt[i]);
    for (f_int r = 0; r < 12; ++r) add(c + ring2[odd][r], wts[2] * cnt[i]);
  }
  // cell and cnt may be overwritten only now that both loops have read them. Smoothing can fill
  // more cells than came in, hence their room for nmax entries.
  f_int k = 0;
  for (f_int pos = 1; pos <= lim; ++pos)
    if (sm[pos - 1] > 0) {
      cell[k] = pos;
      cnt[k] = sm[pos - 1];
      ++k;
    }
  *n = k;
}

void ssherode_(f_int *cell, f_int *cnt, f_int *n_, f_int *bnd, f_int *erode, f_int *wcnt,
               f_int *list, f_int *sides, f_int *nbor, f_int *exist) {
  {
    const s_arg_check check("ssherode");
    const long nn = check.size(n_, "n");
    check(bnd, 2, "dimen");
    const double lm = double(check.size(&bnd[0], "dimen[1]")) * check.size(&bnd[1], "dimen[2]");
    check(cell, nn, "cell");
    check(cnt, nn, "count");
    check(erode, lm, "erode");
    check(wcnt, lm, "wcnt");
    check(list, lm, "list");
    check(sides, lm, "sides");
    check(nbor, 6 * lm, "nbor");
    // The extra element is exist[0], which stands for any position off the lattice and stays 0, so
    // border cells count those sides as open.
    check(exist, lm + 1, "exist");
    for (long i = 0; i < nn; ++i)
      if (cell[i] < 1 || cell[i] > lm)
        S_error("ssherode: cell %ld is %ld, not in 1 to %.0f", i + 1, (long)cell[i], lm);
  }
  const f_int n = *n_, rows = bnd[0], m = bnd[1], lmax = rows * m;
  for (f_int i = 0; i <= lmax; ++i) exist[i] = 0;
  for (f_int i = 0; i < n; ++i) {
    wcnt[cell[i] - 1] = cnt[i];
    exist[cell[i]] = 1;
  }
  // neighbour offsets (row, column) in the order the erosion visits them
  const f_int drow[2][6] = {{0, 1, -1, 1, 0, -1}, {0, 1, -1, 1, 0, -1}};
  const f_int dcol[2][6] = {{1, -1, -1, 0, -1, 0}, {1, 0, 0, 1, -1, 1}};
  auto NB = [&](f_int j, f_int c) -> f_int & { return nbor[(c - 1) * 6 + j]; };
  for (f_int i = 0; i < n; ++i) {
    const f_int c = cell[i], r = (c - 1) / m, col = (c - 1) % m, odd = r % 2;
    f_int s = 0;
    for (f_int j = 0; j < 6; ++j) {
      const f_int rr = r + drow[odd][j], cc = col + dcol[odd][j];
      const f_int nbc = (rr < 0 || rr >= rows || cc < 0 || cc >= m) ? 0 : rr * m + cc + 1;
      NB(j, c) = nbc;
      if (exist[nbc] == 0) ++s;
    }
    sides[c - 1] = s;
  }
  f_int len = 0;
  for (f_int i = 0; i < n; ++i)
    if (sides[cell[i] - 1] > 0) list[len++] = cell[i];
  f_int step = 0;
  std::vector<f_int> next, appended;
  while (len > 0) {
    f_int k = -1;
    for (f_int i = 0; i < len; ++i) {
      // q is the number of rounds the cell outlasts; listed cells have at least one open side, so
      // the divisor is not zero. A count of 7 with 2 sides gives q = 3, and taking k + 1 = 4
      // rounds at once leaves 7 - 8 = -1. The cell with the smallest q is used up, so the loop
      // ends.
      const f_int c = list[i], q = (wcnt[c - 1] - 1) / sides[c - 1];
      if (k < 0 || q < k) k = q;
    }
    step += 6;
    next.clear();
    appended.clear();
    for (f_int i = 0; i < len; ++i) {
      const f_int c = list[i];
      // sides may have grown earlier in this pass, and a cell later in list is then charged for
      // the new side at once, so the order of list affects the result.
      wcnt[c - 1] -= (k + 1) * sides[c - 1];
      if (wcnt[c - 1] > 0) {
        next.push_back(c);
        continue;
      }
      exist[c] = 0;
      erode[c - 1] = step + wcnt[c - 1];
      for (f_int j = 0; j < 6; ++j) {
        const f_int nb = NB(j, c);
        if (nb == 0 || exist[nb] != 1) continue;
        // Only a cell that had no open side is new to the list; a second entry for one already
        // there would erode it twice in a round.
        if (sides[nb - 1]++ == 0) appended.push_back(nb);
      }
    }
    len = 0;
    for (f_int c : next) list[len++] = c;
    for (f_int c : appended) list[len++] = c;
  }
  // Packing in place needs cell strictly ascending, as sshexbin_ leaves it: cell[i] - 1 is then at
  // least i, so no value is read after being overwritten.
  for (f_int i = 0; i < n; ++i) erode[i] = erode[cell[i] - 1];
}

void hist2d_(float *x, float *y, f_int *n, float *xb, f_int *nxb, float *yb, f_int *nyb,
             f_int *density, float *z) {
  {
    const s_arg_check check("hist2d");
    const double nn = check.size(n, "n"), nx = check.size(nxb, "nxb"), ny = check.size(nyb, "nyb");
    check(x, nn, "x");
    check(y, nn, "y");
    check(xb, nx, "xb");
    check(yb, ny, "yb");
    check(density, 1, "density");
    check(z, (nx - 1) * (ny - 1), "z");
  }
  const f_int nx = *nxb - 1, ny = *nyb - 1;
  if (nx < 1 || ny < 1) return;
  for (f_int i = 0; i < nx * ny; ++i) z[i] = 0;
  f_int count = 0;
  for (f_int p = 0; p < *n; ++p) {
    // The negated comparisons also skip NaN coordinates.
    if (!(x[p] >= xb[0]) || !(y[p] >= yb[0])) continue;
    // Bins are closed on the left and open on the right: with breaks 0, 1, 2 the value 1 falls in
    // bin 2, while 2 ends at k = nx + 1 and is dropped.
    f_int k = 1, l = 1;
    while (k <= nx && !(x[p] < xb[k])) ++k;
    while (l <= ny && !(y[p] < yb[l])) ++l;
    if (k > nx || l > ny) continue;
    z[(l - 1) * nx + (k - 1)] += 1;
    ++count;
  }
  if (*density)
    for (f_int l = 0; l < ny; ++l)
      for (f_int k = 0; k < nx; ++k)
        z[l * nx + k] /= (float)count * (xb[k + 1] - xb[k]) * (yb[l + 1] - yb[l]);
}
