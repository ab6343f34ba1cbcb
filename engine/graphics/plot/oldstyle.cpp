/*
 * oldstyle.cpp — the old-S routines behind brush, spin, image, printgraph and
 * the text-mode calls: zbrush_, zspin_, zimage_, zprint_ (with encpar_),
 * ztextm_, and the quarter-turn routine rotarr_.
 *
 * Each takes one pointer w: 1 asks it to print "Error in " and its name, 2
 * to return 3 at once; any other value is the work-stack index of the call's
 * argument directory.  Arguments are found by name (fndarg_), checked, and
 * every argument no lookup consumed is an error; all checks come before any
 * device request.  Graphical parameters among the arguments are applied
 * through grzset_ and put back afterwards.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/interface/fortran/fortran.h"
#include "core/interface/fortran_util.h"
#include "core/interface/interface.h"
#include "core/interface/olds.h"
#include "graphics/grz/grz.h"

extern "C" {
S_EXPORT f_int zbrush_(f_int *w);
S_EXPORT f_int zspin_(f_int *w);
S_EXPORT f_int zimage_(f_int *w);
S_EXPORT f_int zprint_(f_int *w);
S_EXPORT f_int ztextm_(f_int *w);
S_EXPORT f_int encpar_(const f_int *ints, const char *method, const char *command, const char *file,
                       const char *tempfile, const char *paper, char *out);
S_EXPORT int grz_par_name(const char *name);
S_EXPORT void rotarr_(float *a, const f_int *nrow, const f_int *ncol, const f_int *k, f_int *nrow_out,
                      f_int *ncol_out);
}

namespace {

long &W(long i) { return olds_word(i); }

/* One call of an old-S routine: its directory, its name and its argument lookups. */
struct Call {
  long d;
  f_int fname;
  explicit Call(long w) : d(w) {
    if (W(d + 1) == 6) d = W(d + 3);
    fname = W(d + 3) ? W(d + 3) : stack("");
  }
  static f_int stack(const char *s) {
    const f_int n = (f_int)std::strlen(s);
    return istrng_(s, &n, n);
  }
  /* The entry of an argument, or 0; partial also allows abbreviations and position. */
  long find(const char *name, const std::vector<const char *> &formals, bool partial) {
    std::vector<f_int> pos;
    for (auto f : formals) pos.push_back(stack(f));
    f_int nm = stack(name), count = (f_int)pos.size(), part = partial ? 1 : 0;
    f_int dd = d;
    long e = fndarg_(&dd, &nm, pos.data(), &count, &part);
    if (e || !partial) return e;
    // By position: the first argument not yet taken that has no name.
    for (long k = 1; k <= W(d + 2); k++) {
      long a = d + 4 * k + 4;
      if (W(a) == 1 || !unnamed(a)) continue;
      W(a) = 1;
      return W(a + 1) == 12 ? 0 : a;
    }
    return 0;
  }
  /* No name, an empty one, or the ".1", ".2", ... that elements of "..." carry. */
  static bool unnamed(long e) {
    if (W(e) == 0) return true;
    const char *s = fort_char(W(e));
    if (s[0] == 0) return true;
    if (s[0] != '.' || !s[1]) return false;
    for (const char *p = s + 1; *p; p++)
      if (*p < '0' || *p > '9') return false;
    return true;
  }
  /* "Error in <name>: message" on the error unit. */
  f_int error(const std::string &msg) {
    const f_int n = (f_int)msg.size();
    serrpr_(&fname, msg.data(), &n, n);
    return 3;
  }
  /* Every argument no lookup consumed is an error (named ones only unless named_ok); 3 after reporting one. */
  f_int reject(bool named_ok = false) {
    long count = W(d + 2);
    for (long k = 1; k <= count; k++) {
      long e = d + 4 * k + 4;
      if (W(e) == 1) continue;
      if (unnamed(e)) {
        if (W(e + 1) != 12) return error("too many arguments");
        continue;
      }
      if (grz_par_name(fort_char(W(e)))) continue;  // applied later through grzset_
      if (named_ok) continue;                         // handed on to a chained call
      fort_encode_clear();
      std::string line = std::string("Error in ") + fort_char(fname) + ": Invalid argument name: " + fort_char(W(e));
      const f_int n = (f_int)line.size(), q = 0, unit = 2;
      encs00_(line.data(), &n, &q, n);
      prtfil_(&unit);
      return 3;
    }
    return 0;
  }
  /* The data of an argument as a vector of the mode (its header's data index). */
  long vector(long e, f_int mode) {
    f_int v, p = e, naok = 1;
    ssrclangcoeves_(&p, &v, &mode, &naok);
    return v;
  }
  long length(long v) { return W(v + 2); }
  float *reals(long v) { return fort_real(W(v + 3)); }
  long *words(long v) { return &W(W(v + 3)); }
  std::string string(long v) {
    if (length(v) < 1) return "";
    return fort_char(words(v)[0]);
  }
};

/* Prints "Error in <name>" for w = 1. */
f_int name_only(const char *name) {
  fort_encode_clear();
  std::string line = std::string("Error in ") + name;
  const f_int n = (f_int)line.size(), q = 0, unit = 2;
  encs00_(line.data(), &n, &q, n);
  prtfil_(&unit);
  return 3;
}

/* Graphical parameters of the call applied through grzset_; their old values are kept. */
struct Pars {
  f_int old = 0;
  bool set = false;
  void apply(Call &c, long par_entry) {
    f_int list = par_entry ? W(par_entry + 3) : c.d;  // a given PAR is a structure of parameters
    const f_int yes = 1;
    old = grzset_(&list, &yes);
    set = true;
  }
  void restore() {
    if (!set) return;
    set = false;
    const f_int no = 0;
    if (old) grzset_(&old, &no);
  }
};

/* Scales each column into -1 .. 1 by its finite range (an empty range is widened by 1). */
void scale_columns(float *x, long nrow, long ncol, bool equal) {
  float s = INFINITY;
  for (long j = 0; j < ncol; j++) {
    float lo, hi;
    f_int n = nrow;
    narang_(x + j * nrow, &n, &lo, &hi);
    if (lo == hi) lo -= 1, hi += 1;
    float m = (lo + hi) / 2, f = 2 / (hi - lo);
    for (long i = 0; i < nrow; i++) {
      float &v = x[i + j * nrow];
      v = equal ? v - m : (v - m) * f;
    }
    s = std::min(s, f);
  }
  if (equal)
    for (long i = 0; i < nrow * ncol; i++) x[i] *= s;
}

/* Character positions of labels: given ones, or prefix and number. */
std::vector<f_int> labels(Call &c, long e, long n, const char *prefix) {
  std::vector<f_int> out((size_t)n);
  if (e) {
    long v = c.vector(e, 5);
    for (long i = 0; i < n; i++) out[(size_t)i] = c.words(v)[i];
  } else {
    for (long i = 0; i < n; i++) out[(size_t)i] = Call::stack((prefix + std::to_string(i + 1)).c_str());
  }
  return out;
}

/* Mode 1 .. 2 value of an argument, or a default. */
long int_arg(Call &c, long e, f_int mode, long dflt) {
  if (!e) return dflt;
  long v = c.vector(e, mode);
  return c.length(v) > 0 ? c.words(v)[0] : dflt;
}
float real_arg(Call &c, long e, float dflt) {
  if (!e) return dflt;
  long v = c.vector(e, 3);
  return c.length(v) > 0 ? c.reals(v)[0] : dflt;
}

/* Sets up one full-page figure; returns the saved err and character expansion. */
void page_setup(float labex, float *err, float *cex) {
  AM(G_MFG) = AM(G_MFG + 1) = AM(G_MFG + 2) = AM(G_MFG + 3) = 1;
  zzfigz_();
  *err = AM(G_ERR);
  AM(G_ERR) = -1;
  *cex = AM(G_CEX) / AM(G_CSC);
  spcexz_(&labex);
  beginz_();
  zejecz_();
}
void page_restore(float err, float cex) {
  AM(G_ERR) = (float)(long)err;
  spcexz_(&cex);
  AM(G_NEW) = 1;
}

/* The matrix of an argument as single precision: data header and dimensions. */
bool matrix(Call &, long e, long *data, long *nrow, long *ncol) {
  f_int p = e, de, dim, mode = 3, naok = 1;
  coemas_(&p, &de, &dim, &mode, &naok);
  *data = W(de + 3);
  long *dv = &W(W(dim + 3));
  *nrow = dv[0], *ncol = dv[1];
  return true;
}

}  // namespace

/* Brushing a scatterplot matrix of a data matrix; returns the chosen observations. */
f_int zbrush_(f_int *w) {
  if (*w == 1) return name_only("brush");
  if (*w == 2) return 3;
  Call c(*w);
  std::vector<const char *> formals = {"data", "collab", "rowlab", "hist", "spin", "labex", "PAR"};
  long e_data = c.find("data", formals, true), e_col = c.find("collab", formals, true);
  long e_row = c.find("rowlab", formals, true), e_hist = c.find("hist", formals, true);
  long e_spin = c.find("spin", formals, true), e_labex = c.find("labex", formals, true);
  long e_par = c.find("PAR", formals, false);
  Pars par;
  if (!e_data) return c.error("missing argument data ");
  auto fail = [&](const std::string &m) {
    par.restore();
    return c.error(m);
  };
  if (c.reject()) {
    par.restore();
    return 3;
  }
  long data, nrow, ncol;
  matrix(c, e_data, &data, &nrow, &ncol);
  long hist = int_arg(c, e_hist, 1, 0), spin = int_arg(c, e_spin, 1, 1);
  float labex = real_arg(c, e_labex, 0.8f);
  if (ncol < 2) return fail("data matrix needs at least two columns");
  if (spin && ncol < 3) return fail("data matrix needs at least three columns");
  if (e_col && c.length(c.vector(e_col, 5)) != ncol) return fail("length of collab should be ncol(data)");
  if (e_row && c.length(c.vector(e_row, 5)) != nrow) return fail("length of rowlab should be nrow(data)");
  std::vector<f_int> cl = labels(c, e_col, ncol, "Var"), rl = labels(c, e_row, nrow, "Case");
  float *x = fort_real(data);
  scale_columns(x, nrow, ncol, false);
  par.apply(c, e_par);  // the checks are done: from here on the device is used
  std::vector<f_int> chosen((size_t)nrow + 1, 0), highlight((size_t)nrow + 1, 0);
  float err, cex;
  page_setup(labex, &err, &cex);
  f_int nr = nrow, nc = ncol, h = hist, s = spin, count = 0;
  // the labels travel as character-stack positions (from 1) with the text of
  // the first label: the device reads label i at that text plus pos[i] - pos[0]
  zbrshz_(x, &nr, &nc, &h, &s, cl.data(), zcstkz_ + cl[0] - 1, rl.data(), zcstkz_ + rl[0] - 1, highlight.data(),
          chosen.data(), &count);
  page_restore(err, cex);
  const f_int one = 1, zero = 0;
  f_int res = alcdir_(&one, &zero, &zero), rc = 0;
  if (count > 0) {
    const f_int two = 2, n = std::min<f_int>(count, nr);
    f_int v = alcvesi_(&two, &n, chosen.data(), &one);
    f_int nm = Call::stack("chosen");
    zzrtrn_(&res, &rc, &v, &nm);
    W(res + 8) = 0;  // a single component comes back without its name
  }
  par.restore();
  return res;
}

/* Spinning a three-dimensional point cloud. */
f_int zspin_(f_int *w) {
  if (*w == 1) return name_only("spin");
  if (*w == 2) return 3;
  Call c(*w);
  std::vector<const char *> formals = {"x", "collab", "highlight", "type", "equalscale", "labex"};
  long e_x = c.find("x", formals, true), e_col = c.find("collab", formals, true);
  long e_hl = c.find("highlight", formals, true), e_type = c.find("type", formals, true);
  long e_eq = c.find("equalscale", formals, true), e_labex = c.find("labex", formals, true);
  if (!e_x) return c.error("missing argument x ");
  if (c.reject()) return 3;
  long data, nrow, ncol;
  matrix(c, e_x, &data, &nrow, &ncol);
  std::vector<f_int> hl((size_t)nrow + 1, 0);
  if (e_hl) {
    long v = c.vector(e_hl, 2);
    if (c.length(v) != nrow) return c.error("highlight vector must have one value for each observation");
    for (long i = 0; i < nrow; i++) hl[(size_t)i] = c.words(v)[i];
  }
  if (e_col && c.length(c.vector(e_col, 5)) != ncol)
    return c.error("collab vector must have one entry for each variable");
  // The cloud is shown in three of its columns: with fewer, the device could
  // only clear the page and say so in its own window, out of the user's sight.
  if (ncol < 3) return c.error("data matrix needs at least three columns");
  std::vector<f_int> cl = labels(c, e_col, ncol, "Var");
  std::string type = e_type ? c.string(c.vector(e_type, 5)) : "p";
  char t = type.empty() ? 'p' : type[0];
  bool equal = int_arg(c, e_eq, 1, 0) != 0;
  float labex = real_arg(c, e_labex, 0.8f);
  float *x = fort_real(data);
  scale_columns(x, nrow, ncol, equal);
  float err, cex;
  page_setup(labex, &err, &cex);
  f_int nr = nrow, nc = ncol;
  zspinz_(x, &nr, &nc, cl.data(), zcstkz_ + cl[0] - 1, &t, hl.data());
  page_restore(err, cex);
  const f_int one = 1, zero = 0;
  return alcdir_(&one, &zero, &zero);
}

namespace {
/* Cell boundaries from n centres or n + 1 boundaries of `cells` cells; an empty string when fine. */
std::string boundaries(const float *v, long n, long cells, std::vector<float> *b, const char *axis) {
  b->clear();
  if (n == cells && n >= 2) {
    b->push_back(v[0] - (v[1] - v[0]) / 2);
    for (long k = 1; k < n; k++) b->push_back((v[k - 1] + v[k]) / 2);
    b->push_back(v[n - 1] + (v[n - 1] - v[n - 2]) / 2);
  } else if (n == cells && n == 1) {
    float h = v[0] == 0 ? 0.5f : v[0] / 2;
    b->push_back(v[0] - h);
    b->push_back(v[0] + h);
  } else if (n == cells && n == 0) {
    return std::string(axis) + " is 0 long vector ";
  } else if (n == cells + 1) {
    b->assign(v, v + n);
  } else {
    return std::string("bad dimension for ") + axis + " ";
  }
  // Cells are found and drawn from left to right: boundaries out of order,
  // repeated or not finite would draw cells over each other or lose some.
  for (size_t k = 0; k + 1 < b->size(); k++)
    if (!((*b)[k] < (*b)[k + 1]) || !std::isfinite((*b)[k]) || !std::isfinite((*b)[k + 1]))
      return std::string(axis) + " values must be finite and increasing ";
  return "";
}

/* The visible boundary range lo .. hi (1-based) of b within u1 .. u2; false when outside. */
bool visible(const std::vector<float> &b, float u1, float u2, long *lo, long *hi) {
  long nb = (long)b.size();
  if (b[0] > u2 || b[(size_t)nb - 1] < u1) return false;
  *lo = 1;
  if (!(b[0] >= u1))
    for (long k = 2; k <= nb; k++)
      if (b[(size_t)k - 1] >= u1) {
        *lo = k - 1;
        break;
      }
  *hi = nb;
  if (!(b[(size_t)nb - 1] <= u2))
    for (long k = nb - 1; k >= 1; k--)
      if (b[(size_t)k - 1] <= u2) {
        *hi = k + 1;
        break;
      }
  return true;
}
}  // namespace

/* An image plot of a matrix over a grid of cells. */
f_int zimage_(f_int *w) {
  if (*w == 1) return name_only("image");
  if (*w == 2) return 3;
  Call c(*w);
  std::vector<const char *> formals = {"x", "y", "z", "zlim", "red", "green", "blue", "alpha"};
  long e_x = c.find("x", formals, true), e_y = c.find("y", formals, true), e_z = c.find("z", formals, true);
  long e_zlim = c.find("zlim", formals, true), e_red = c.find("red", formals, true);
  long e_green = c.find("green", formals, true), e_blue = c.find("blue", formals, true);
  long e_alpha = c.find("alpha", formals, true);
  long e_nint = c.find("nint", formals, false), e_add = c.find("add", formals, false);
  long e_labex = c.find("labex", formals, false), e_scr = c.find("scr", formals, false);
  long e_par = c.find("PAR", formals, false), e_xlim = c.find("xlim", formals, false);
  long e_ylim = c.find("ylim", formals, false);
  (void)e_nint, (void)e_labex;
  if (!e_x) return c.error("missing argument x ");
  if (W(e_x + 1) == 6) {  // a structure supplying x, y and z
    f_int h = e_x;
    f_int nm = Call::stack("y");
    if (xtfrom_(&h, &nm)) {
      f_int nx = Call::stack("x"), nz = Call::stack("z");
      long ex = xtfrom_(&h, &nx), ey = xtfrom_(&h, &nm), ez = xtfrom_(&h, &nz);
      if (!ex) return c.error("missing structure x ");
      if (!ez) return c.error("missing structure z ");
      e_x = ex, e_y = ey, e_z = ez;
    }
  }
  if (!e_y) return c.error("missing argument y ");
  if (!e_z) return c.error("missing argument z ");
  Pars par;
  auto fail = [&](const std::string &m) {
    par.restore();
    return c.error(m);
  };
  // A new image plot ends in a chained call of axes, which takes the titles and other named arguments.
  bool add = int_arg(c, e_add, 1, 0) != 0;
  if (c.reject(!add)) return 3;
  long zdata, nrow, ncol;
  matrix(c, e_z, &zdata, &nrow, &ncol);
  const float *z = fort_real(zdata);
  float low, high;
  if (e_zlim) {
    long v = c.vector(e_zlim, 3);
    if (c.length(v) != 2) return fail("length of zlim must be 2 : contains min and max of z");
    low = c.reals(v)[0], high = c.reals(v)[1];
  } else {
    f_int n = nrow * ncol;
    narang_(z, &n, &low, &high);
  }
  if (!(low <= high)) return fail("zmin>zmax");
  if (low == high) low -= 0.5f, high += 0.5f;
  float marker = low - 10;
  long vx = c.vector(e_x, 3), vy = c.vector(e_y, 3);
  std::vector<float> bx, by;
  std::string m = boundaries(c.reals(vx), c.length(vx), nrow, &bx, "x");
  if (m.empty()) m = boundaries(c.reals(vy), c.length(vy), ncol, &by, "y");
  if (!m.empty()) return fail(m);
  par.apply(c, e_par);  // the checks are done: from here on the device is used
  float pty = AM(G_PTY);
  if (!add) {
    float xl, xh, yl, yh;
    f_int nb = (f_int)bx.size(), mb = (f_int)by.size();
    rangev_(bx.data(), &nb, &xl, &xh);
    rangev_(by.data(), &mb, &yl, &yh);
    if (e_xlim) {
      long v = c.vector(e_xlim, 3);
      if (c.length(v) >= 2) xl = c.reals(v)[0], xh = c.reals(v)[1];
    }
    if (e_ylim) {
      long v = c.vector(e_ylim, 3);
      if (c.length(v) >= 2) yl = c.reals(v)[0], yh = c.reals(v)[1];
    }
    beginz_();
    const f_int a2 = 2, a1 = 1, mode = 2;
    f_int ly = (f_int)AM(G_LAB + 1), lx = (f_int)AM(G_LAB);
    stdaxz_(&a2, " ", &yl, &yh, &ly, &mode, 1);
    stdaxz_(&a1, " ", &xl, &xh, &lx, &mode, 1);
    if (e_scr) {
      long v = c.vector(e_scr, 3);
      f_int n = c.length(v);
      setscr_(c.reals(v), &n);
    } else {
      char t[2] = {(char)(int)pty, 0};
      spptyz_(t, 1);
    }
  }
  long xlo, xhi, ylo, yhi;
  if (!visible(bx, AM(G_USR), AM(G_USR + 1), &xlo, &xhi) || !visible(by, AM(G_USR + 2), AM(G_USR + 3), &ylo, &yhi))
    return fail("image is not within current plot region");
  long nxs = xhi - xlo, nys = yhi - ylo;
  if (!(nxs > 0 && nys > 0)) return fail("image does not intersect the plot region");
  std::vector<float> vals((size_t)(nxs * nys));
  for (long j = 0; j < nys; j++)
    for (long i = 0; i < nxs; i++) {
      float v = z[(xlo - 1 + i) + (ylo - 1 + j) * nrow];
      vals[(size_t)(i + j * nxs)] = (grz::missing(v) || v < low || v > high) ? marker : v;
    }
  f_int NX = nxs + 1, NY = nys + 1, NZ = nxs * nys;
  float *px = bx.data() + (xlo - 1), *py = by.data() + (ylo - 1);
  if (e_red) {
    long vr = c.vector(e_red, 2), k = c.length(vr);
    long vg = e_green ? c.vector(e_green, 2) : 0, vb = e_blue ? c.vector(e_blue, 2) : 0;
    long va = e_alpha ? c.vector(e_alpha, 2) : 0;
    if (!vg || !vb || !va || c.length(vg) != k || c.length(vb) != k || c.length(va) != k) return fail("red");
    f_int K = k;
    zimagrgbaz_(px, py, vals.data(), &NX, &NY, &NZ, &low, &high, &marker, c.words(vr), c.words(vg), c.words(vb),
                c.words(va), &K);
  } else {
    zimagz_(px, py, vals.data(), &NX, &NY, &NZ, &low, &high, &marker);
  }
  const f_int one = 1, zero = 0;
  if (!add) {
    AM(G_PTY) = pty;
    // The axes, the box and the titles: a chained call of axes with the saved parameters
    // under "PAR" and every argument no lookup consumed, in the order of the call.
    const f_int cap = 5, kind = 31;
    f_int res = alcdir_(&cap, &zero, &kind), rc = 0;
    W(res + 2) = 0;
    f_int h = alcstx_(&zero, &zero);
    W(h + 3) = par.old;
    f_int pname = Call::stack("PAR");
    zzrtrn_(&res, &rc, &h, &pname);
    for (long k = 1; k <= W(c.d + 2); k++) {
      long e = c.d + 4 * k + 4;
      if (W(e) == 1) continue;
      f_int eh = e, nm = Call::unnamed(e) ? 0 : W(e);
      zzrtrn_(&res, &rc, &eh, &nm);
    }
    W(res + 3) = Call::stack("axes");
    par.set = false;  // axes puts the parameters back
    return res;
  }
  par.restore();
  return alcdir_(&one, &zero, &zero);
}

/* Packs the printgraph options: eight integers, then five quoted strings. */
f_int encpar_(const f_int *ints, const char *method, const char *command, const char *file, const char *tempfile,
              const char *paper, char *out) {
  int n = std::snprintf(out, 512, "%ld %ld %ld %ld %ld %ld %ld %ld \"%s\" \"%s\" \"%s\" \"%s\" \"%s\"", ints[0],
                        ints[1], ints[2], ints[3], ints[4], ints[5], ints[6], ints[7], method, command, file,
                        tempfile, paper);
  if (ints[5] == 1) {
    std::fprintf(stderr, "%s\n", out);
    std::fflush(stderr);
  }
  return n;
}

/* printgraph with arguments: the options packed and sent to the device. */
f_int zprint_(f_int *w) {
  if (*w == 1) return name_only("printgraph");
  if (*w == 2) return 3;
  Call c(*w);
  std::vector<const char *> formals = {"horizontal", "print", "dpi",   "paper", "method", "command",
                                       "file",       "tempfile", "maximize", "width", "height", "debug"};
  long e[12];
  for (int i = 0; i < 12; i++) e[i] = c.find(formals[(size_t)i], formals, true);
  if (c.reject()) return 3;
  auto str = [&](long ent) { return ent ? c.string(c.vector(ent, 5)) : std::string(); };
  std::string paper = str(e[3]), method = str(e[4]), command = str(e[5]), file = str(e[6]), tempfile = str(e[7]);
  // Strings go into fixed fields between double quotes: refuse what would not fit or would end a field.
  struct { const std::string *s; size_t room; const char *name; } fields[] = {
      {&paper, 31, "paper"}, {&method, 31, "method"}, {&command, 127, "command"},
      {&file, 127, "file"},  {&tempfile, 127, "tempfile"}};
  for (auto &f : fields) {
    if (f.s->size() > f.room)
      return c.error(std::string(f.name) + " is longer than " + std::to_string(f.room) + " characters");
    if (f.s->find('"') != std::string::npos) return c.error(std::string(f.name) + " must not contain \"");
  }
  auto logical = [&](long ent, long dflt) { return ent ? (int_arg(c, ent, 1, 0) != 0 ? 1L : 0L) : dflt; };
  f_int ints[8];
  ints[0] = logical(e[0], -1);
  ints[1] = 0;
  ints[2] = logical(e[1], (e[6] || e[7]) ? 0 : 1);
  ints[3] = e[2] ? int_arg(c, e[2], 2, -1) : -1;
  ints[4] = logical(e[8], -1);
  ints[5] = logical(e[11], 0);
  ints[6] = e[9] ? (f_int)(real_arg(c, e[9], -1) * 1000) : -1;
  ints[7] = e[10] ? (f_int)(real_arg(c, e[10], -1) * 1000) : -1;
  char out[512];
  f_int len = encpar_(ints, method.c_str(), command.c_str(), file.c_str(), tempfile.c_str(), paper.c_str(), out);
  zsavez_(out, &len, len);
  const f_int one = 1, zero = 0;
  return alcdir_(&one, &zero, &zero);
}

/* graphicsmode, textmode, redraw and printgraph without arguments, by the name called. */
f_int ztextm_(f_int *w) {
  static std::string called_as = "textmode";  // the name of the last call, for its error line
  if (*w == 1) return name_only(called_as.c_str());
  if (*w == 2) return 3;
  Call c(*w);
  std::string name = fort_char(c.fname);
  if (!name.empty()) called_as = name;
  if (c.reject()) return 3;
  if (name == "graphicsmode") {
    char g = 'g';
    zsmodz_(&g, 1);
  } else if (name == "textmode") {
    char t = 't';
    zsmodz_(&t, 1);
  } else if (name == "redraw") {
    zrfshz_();
  } else if (name == "printgraph") {
    char blank[2] = " ";
    f_int len = 1;
    zsavez_(blank, &len, 1);
  }
  const f_int one = 1, zero = 0;
  return alcdir_(&one, &zero, &zero);
}

/* Turns a matrix stored by columns by k quarter turns, in place. */
void rotarr_(float *a, const f_int *nrow, const f_int *ncol, const f_int *k, f_int *nrow_out, f_int *ncol_out) {
  *nrow_out = *nrow, *ncol_out = *ncol;
  long n = *nrow * *ncol;
  if (*k > 1) std::reverse(a, a + n);
  if (*k > 0 && *k % 2 == 1) {
    transr_(a, nrow_out, ncol_out);
    for (long j = 0; j < *ncol_out; j++) std::reverse(a + j * *nrow_out, a + (j + 1) * *nrow_out);
  }
}
