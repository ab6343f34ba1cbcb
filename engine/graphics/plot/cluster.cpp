/*
 * cluster.cpp — hierarchical cluster trees: hclust (zhclus_) clusters from
 * distances or similarities, clorder (zclord_) reorders the branches by a
 * value per item, plclust (zplclu_, with treeco_ for the coordinates and
 * treepl_ for the branches) draws the tree and chains to labclust
 * (zlabcl_), which writes the leaf labels and chains to title.
 *
 * A tree is a structure of merge (n - 1 by 2: -j for item j, s for the group
 * of step s), height (n - 1) and order (n).  Trees and packed distances come
 * from S code, so their shapes and references are checked before use.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/interface/fortran_util.h"
#include "graphics/plot/frame.h"
#include "stats/classic/classic.h"

extern "C" {
S_EXPORT f_int zhclus_(f_int *w);
S_EXPORT f_int zclord_(f_int *w);
S_EXPORT f_int zplclu_(f_int *w);
S_EXPORT f_int zlabcl_(f_int *w);
S_EXPORT void treeco_(const f_int *m1, const f_int *m2, float *height, const f_int *order, const f_int *n,
                      const f_int *nleaves, const f_int *unit, const f_int *level, const float *hmin, const float *hang,
                      float *x, float *y, float *xn, float *yn);
S_EXPORT void treepl_(const f_int *m1, const f_int *m2, const f_int *n, const float *x, const float *y,
                      const float *xn, const float *yn, const f_int *square);
}

using plot::W;

namespace {

plot::Saved hclust_state, clorder_state, plclust_state, labclust_state;

/* Matches a name against a table by exact name or unique prefix; -1 when none or ambiguous. */
long pick(const std::string &s, const std::vector<std::string> &table) {
  long hit = -1, count = 0;
  for (size_t i = 0; i < table.size(); i++) {
    if (s == table[i]) return (long)i;
    if (!s.empty() && table[i].compare(0, s.size(), s) == 0) hit = (long)i, count++;
  }
  return count == 1 ? hit : -1;
}

struct Tree {
  std::vector<long> m1, m2, order;
  std::vector<float> height;
  long n = 0;
};

/* The tree's components from a structure argument; returns an error code (3) after a message. */
f_int read_tree(plot::Frame &f, long e, Tree *t) {
  f_int dir = W(e + 3);
  if (W(e + 1) != 6) return f.error("missing structure merge ");
  long em = dirfnd_(&dir, "merge", 5), eh = dirfnd_(&dir, "height", 6), eo = dirfnd_(&dir, "order", 5);
  if (!em) return f.error("missing structure merge ");
  if (!eh) return f.error("missing structure height ");
  if (!eo) return f.error("missing structure order ");
  f_int p = em, md, mdim, two = 2, yes = 1;
  coemas_(&p, &md, &mdim, &two, &yes);
  plot::Vec mv{md}, dv{mdim};
  plot::Vec hv = f.vec(eh, 3, true), ov = f.vec(eo, 2, true);
  t->height.assign(hv.r(), hv.r() + hv.n());
  t->n = (long)t->height.size() + 1;
  const long s = t->n - 1;
  if (mv.n() != 2 * s || (dv.n() >= 2 && (dv.w()[0] != s || dv.w()[1] != 2)))
    return f.error("merge must have one row of two groups for each height");
  t->m1.assign(mv.w(), mv.w() + s);
  t->m2.assign(mv.w() + s, mv.w() + 2 * s);
  t->order.assign(ov.w(), ov.w() + ov.n());
  // Each row joins items 1 .. n or groups of earlier steps, each used once.
  std::vector<char> used_item((size_t)t->n + 1, 0), used_step((size_t)s + 1, 0);
  for (long i = 0; i < s; i++)
    for (long g : {t->m1[(size_t)i], t->m2[(size_t)i]}) {
      bool ok = g < 0 ? (-g <= t->n && !used_item[(size_t)-g]) : (g >= 1 && g <= i && !used_step[(size_t)g]);
      if (!ok) return f.error("merge must refer to items 1 to n and to earlier steps, each once");
      (g < 0 ? used_item[(size_t)-g] : used_step[(size_t)g]) = 1;
    }
  for (long o : t->order)
    if (o < 1 || o > t->n) return f.error("order must refer to items 1 to n");
  return 0;
}

f_int int_matrix(const std::vector<long> &a, const std::vector<long> &b) {
  std::vector<long> v(a);
  v.insert(v.end(), b.begin(), b.end());
  const f_int two = 2, r = (f_int)a.size(), c = 2, one = 1;
  return alcmasi_(&two, &r, &c, v.data(), &one);
}

/* The left-first walk of a tree from its last step. */
std::vector<long> walk(const Tree &t) {
  std::vector<f_int> a(t.m1.begin(), t.m1.end()), b(t.m2.begin(), t.m2.end()), order((size_t)t.n), stack((size_t)t.n);
  f_int n = t.n;
  treelv_(a.data(), b.data(), &n, order.data(), stack.data());
  return std::vector<long>(order.begin(), order.end());
}

}  // namespace

/* Clusters items from distances (or similarities) by average, single or complete linkage. */
f_int zhclus_(f_int *w) {
  if (*w == 1 || *w == 2) return plot::reentry(*w, hclust_state);
  plot::Frame f(*w, hclust_state, {"dist", "method", "sim"});
  long e_dist = f.find("dist", true);
  std::string method = f.str_first(f.find("method", true), "compact");
  long e_sim = f.find("sim", false);
  if (f.check_unused()) return 3;
  long e = e_sim ? e_sim : e_dist;
  if (!e) return f.error("Must give distance or similarity matrix");
  std::vector<float> d;
  long n = 0;
  f_int dir = W(e + 3);
  long es = W(e + 1) == 6 ? dirfnd_(&dir, "Size", 4) : 0;
  if (!es) {
    f_int p = e, md, mdim, three = 3, no = 0;
    coemas_(&p, &md, &mdim, &three, &no);
    plot::Vec mv{md}, dv{mdim};
    long r = dv.n() >= 2 ? dv.w()[0] : mv.n(), c = dv.n() >= 2 ? dv.w()[1] : 1;
    if (r != c) return f.error("Distance or similarity matrix must be square");
    n = r;
    for (long j = 0; j < n; j++)
      for (long i = j + 1; i < n; i++) d.push_back(mv.r()[i + j * n]);
  } else {
    n = f.int_first(es, 2, 0);
    long ed = dirfnd_(&dir, "Data", 4);
    plot::Vec dv = f.vec(ed, 3, false);
    if (n < 2 || dv.n() != n * (n - 1) / 2)
      return f.error("Size must be the number of items of n(n - 1)/2 distances, at least 2");
    d.assign(dv.r(), dv.r() + dv.n());
  }
  if (n < 2) return f.error("Distance or similarity matrix must have at least 2 items");
  long m = pick(method, {"average", "connected", "compact"});
  if (m < 0) return f.error("Invalid method");
  hc_update upd = m == 0 ? hcmavm_ : m == 1 ? hcmmim_ : hcmmam_;
  f_int N = n, isdist = e_sim ? 0 : 1;
  std::vector<f_int> lo((size_t)n), hi((size_t)n), order((size_t)n), work((size_t)n);
  std::vector<float> height((size_t)n), size((size_t)n), rowmin((size_t)n);
  hcp_(d.data(), &N, &isdist, upd, lo.data(), hi.data(), height.data(), size.data(), rowmin.data());
  tree_(lo.data(), hi.data(), height.data(), &N, order.data(), work.data());
  std::vector<long> a(lo.begin(), lo.begin() + n - 1), b(hi.begin(), hi.begin() + n - 1);
  std::vector<long> o(order.begin(), order.end());
  f.append(int_matrix(a, b), "merge");
  f.append(plot::real_vector(height.data(), n - 1), "height");
  f.append(plot::int_vector(o.data(), n), "order");
  return f.finish();
}

/* The branches at each merge put in order of the mean of x over their items. */
f_int zclord_(f_int *w) {
  if (*w == 1 || *w == 2) return plot::reentry(*w, clorder_state);
  plot::Frame f(*w, clorder_state, {"tree", "x"});
  long e_tree = f.find("tree", true);
  if (!e_tree) return f.error("missing argument tree ");
  long e_x = f.find("x", true);
  if (!e_x) return f.error("missing argument x ");
  if (f.check_unused()) return 3;
  Tree t;
  if (read_tree(f, e_tree, &t)) return 3;
  plot::Vec xv = f.vec(e_x, 3, false);
  if (xv.n() != t.n) return f.error("Ordering vector must match number of items in tree");
  std::vector<double> sum((size_t)t.n), count((size_t)t.n);
  for (long i = 0; i + 1 < t.n; i++) {
    auto of = [&](long g, double *s, double *c) {
      if (g < 0) *s = xv.r()[-g - 1], *c = 1;
      else *s = sum[(size_t)g - 1], *c = count[(size_t)g - 1];
    };
    double s1, c1, s2, c2;
    of(t.m1[(size_t)i], &s1, &c1);
    of(t.m2[(size_t)i], &s2, &c2);
    if (s1 / c1 > s2 / c2) std::swap(t.m1[(size_t)i], t.m2[(size_t)i]);
    sum[(size_t)i] = s1 + s2, count[(size_t)i] = c1 + c2;
  }
  std::vector<long> order = walk(t);
  f.append(int_matrix(t.m1, t.m2), "merge");
  f.append(plot::real_vector(t.height.data(), t.n - 1), "height");
  f.append(plot::int_vector(order.data(), t.n), "order");
  return f.finish();
}

/* Leaf and merge-point coordinates of a tree. */
void treeco_(const f_int *m1, const f_int *m2, float *height, const f_int *order, const f_int *np,
             const f_int *nleaves, const f_int *unit, const f_int *level, const float *hmin, const float *hang,
             float *x, float *y, float *xn, float *yn) {
  const long n = *np, s = n - 1;
  if (s >= 1 && *hmin > height[0]) {
    height[0] = *hmin;
    for (long i = 1; i < s && height[i] < *hmin; i++) height[i] = *hmin;
  }
  if (*level) {
    for (long st = 0; st < s;) {
      long e = st;
      // extend the run while the next step joins only items and groups formed before the run
      while (e + 1 < s) {
        long a = m1[e + 1], b = m2[e + 1];
        if ((a > 0 && a - 1 >= st) || (b > 0 && b - 1 >= st)) break;
        e++;
      }
      for (long k = st; k <= e; k++) height[k] = height[e];
      st = e + 1;
    }
  }
  for (long i = 0; i < s; i++) {
    if (*unit) yn[i] = i == 0 ? 1 : yn[i - 1] + (height[i] > height[i - 1] ? 1 : 0);
    else yn[i] = height[i];
  }
  const long nl = *nleaves;
  for (long k = 0; k < nl; k++) x[k] = -1;
  for (long i = 0; i < n && i < nl; i++)
    if (order[i] >= 1 && order[i] <= nl) x[order[i] - 1] = (float)(i + 1);
  float ymin = 1e38f, ymax = -1e38f;
  for (long i = 0; i < s; i++) ymin = std::min(ymin, yn[i]), ymax = std::max(ymax, yn[i]);
  for (long i = 0; i < s; i++) {
    float gx[2];
    const f_int g[2] = {m1[i], m2[i]};
    for (int k = 0; k < 2; k++) {
      if (g[k] < 0) {
        long item = -g[k] - 1;
        y[item] = *hang > 0 ? yn[i] - *hang * (ymax - ymin) : 0;
        gx[k] = x[item];
      } else {
        gx[k] = xn[g[k] - 1];
      }
    }
    xn[i] = (gx[0] + gx[1]) / 2;
  }
  for (long k = 0; k < nl; k++)
    if (x[k] == -1) y[k] = s > 0 ? yn[0] : 0;
  for (long k = 0; k < nl; k++)
    if (x[k] < 0) x[k] = grz::na_real();
}

/* One polyline per step: brackets, or lines to the merge points. */
void treepl_(const f_int *m1, const f_int *m2, const f_int *np, const float *x, const float *y, const float *xn,
             const float *yn, const f_int *square) {
  for (long i = 0; i + 1 < *np; i++) {
    float xa, ya, xb, yb;
    auto end = [&](f_int g, float *px, float *py) {
      if (g < 0) *px = x[-g - 1], *py = y[-g - 1];
      else *px = xn[g - 1], *py = yn[g - 1];
    };
    end(m1[i], &xa, &ya);
    end(m2[i], &xb, &yb);
    if (*square) {
      float X[4] = {xa, xa, xb, xb}, Y[4] = {ya, yn[i], yn[i], yb};
      const f_int four = 4;
      linesz_(X, Y, &four);
    } else {
      float X[3] = {xa, xn[i], xb}, Y[3] = {ya, yn[i], yb};
      const f_int three = 3;
      linesz_(X, Y, &three);
    }
  }
}

/* The tree drawn; the leaf labels by a chained call of labclust. */
f_int zplclu_(f_int *w) {
  if (*w == 1 || *w == 2) return plot::reentry(*w, plclust_state);
  plot::Frame f(*w, plclust_state,
                {"tree", "hang", "unit", "level", "hmin", "square", "labels", "plot", "ylim", "PAR"});
  long e_tree = f.find("tree", true);
  if (!e_tree) return f.error("missing argument tree ");
  float hang = f.real_first(f.find("hang", true), 0.1f);
  f_int unit = f.int_first(f.find("unit", true), 1, 0) != 0, level = f.int_first(f.find("level", true), 1, 0) != 0;
  float hmin = f.real_first(f.find("hmin", true), 0);
  f_int square = f.int_first(f.find("square", true), 1, 1) != 0;
  long e_labels = f.find("labels", true);
  bool draw = f.int_first(f.find("plot", true), 1, 1) != 0;
  long e_ylim = f.find("ylim", true);
  plot::Vec yl = f.vec(e_ylim, 3, false);
  f.start_par();
  Tree t;
  if (read_tree(f, e_tree, &t)) return 3;
  if (e_ylim && yl.n() < 2) return f.error("Bad Ylim");
  long nl = 0;
  for (long o : t.order) nl = std::max(nl, o);
  std::vector<f_int> a(t.m1.begin(), t.m1.end()), b(t.m2.begin(), t.m2.end()), o(t.order.begin(), t.order.end());
  std::vector<float> x((size_t)nl), y((size_t)nl), xn((size_t)t.n), yn((size_t)t.n);
  f_int n = t.n, NL = nl;
  treeco_(a.data(), b.data(), t.height.data(), o.data(), &n, &NL, &unit, &level, &hmin, &hang, x.data(), y.data(),
          xn.data(), yn.data());
  f_int xv = plot::real_vector(x.data(), nl), yv = plot::real_vector(y.data(), nl);
  f_int xnv = plot::real_vector(xn.data(), t.n - 1), ynv = plot::real_vector(yn.data(), t.n - 1);
  if (!draw) {
    f.append(xv, "x");
    f.append(yv, "y");
    f.append(xnv, "xn");
    f.append(ynv, "yn");
    return f.finish();
  }
  float lo = 1e38f, hi = -1e38f;
  for (long i = 0; i + 1 < t.n; i++) lo = std::min(lo, yn[(size_t)i]), hi = std::max(hi, yn[(size_t)i]);
  for (float v : y)
    if (!grz::missing(v)) lo = std::min(lo, v), hi = std::max(hi, v);
  if (e_ylim) lo = yl.r()[0], hi = yl.r()[1];
  beginz_();
  const f_int two = 2, mode = 2;
  f_int ly = (f_int)AM(G_LAB + 1);
  char ys[2] = {(char)(int)AM(G_YAXS), 0};
  stdaxz_(&two, ys, &lo, &hi, &ly, &mode, 1);
  grz::set_usr(0, (float)t.n + 1, AM(G_USR + 2), AM(G_USR + 3));
  treepl_(a.data(), b.data(), &n, x.data(), y.data(), xn.data(), yn.data(), &square);
  // the chained call of labclust: x, y, axis, labels, xn, yn, PAR and what is left
  f.append(xv, "x");
  f.append(yv, "y");
  const f_int lmode = 1, one = 1, yes = 1;
  f.append(alcvesl_(&lmode, &one, &yes, &one), "axis");
  if (e_labels) {
    f_int eh = e_labels, nm = plot::stack("labels");
    zzrtrn_(&f.res, &f.rc, &eh, &nm);
  } else {
    f.append(alcvesl_(&lmode, &one, &yes, &one), "labels");
  }
  f.append(xnv, "xn");
  f.append(ynv, "yn");
  return f.chain("labclust");
}

/* Vertical labels under the leaves, the y axis, and the titles by a chained call of title. */
f_int zlabcl_(f_int *w) {
  if (*w == 1 || *w == 2) return plot::reentry(*w, labclust_state);
  plot::Frame f(*w, labclust_state, {"x", "y", "labels", "axis", "PAR"});
  plot::Reals x, y;
  bool times;
  float tsp[3];
  if (f.xy(f.find("x", true), "y", true, &x, &y, &times, tsp)) return 3;
  // Each label is written at its own (x, y): a y of another length than x
  // has no place for some of them.
  if (x.n() != y.n()) return f.error("Lengths of x and y do not match");
  long e_labels = f.find("labels", true);
  bool axis = f.int_first(f.find("axis", true), 1, 0) != 0;
  f.start_par();
  float xpd = AM(G_XPD), srt = AM(G_SRT), adj = AM(G_ADJ);
  grz::set_xpd(1);
  AM(G_SRT) = AM(G_CRT) = 90;
  zcsizz_();
  AM(G_ADJ) = 1;
  float half = AM(G_CXY + 1) / 2;
  auto put_back = [&]() {
    grz::set_xpd(xpd > 0.5f ? 1 : 0);
    AM(G_SRT) = AM(G_CRT) = srt;
    zcsizz_();
    AM(G_ADJ) = adj;
  };
  f_int h = e_labels;
  if (e_labels && numode_(&h) == 5) {
    plot::Vec lv = f.vec(e_labels, 5, false);
    if (lv.n() < x.n()) {
      put_back();
      return f.error("Label vector too short");
    }
    for (long i = 0; i < x.n(); i++) {
      if (grz::missing(x.v[(size_t)i])) continue;
      std::string s = lv.s(i);
      float py = y.v[(size_t)i] - half;
      textz_(&x.v[(size_t)i], &py, s.c_str(), (f_charlen)s.size());
    }
  } else if (!e_labels || f.int_first(e_labels, 1, 1)) {
    for (long i = 0; i < x.n(); i++) {
      if (grz::missing(x.v[(size_t)i])) continue;
      std::string s = std::to_string(i + 1);
      float py = y.v[(size_t)i] - half;
      textz_(&x.v[(size_t)i], &py, s.c_str(), (f_charlen)s.size());
    }
  }
  put_back();
  if (axis && (char)(int)AM(G_YAXT) == 's') {
    const f_int two = 2, one = 1;
    saxisz_(&two, &one, &one);
  }
  f.append(plot::real_vector(x.data(), x.n()), "X");
  f.append(plot::real_vector(y.data(), y.n()), "Y");
  return f.chain("title");
}
