/*
 * boxplot.cpp — box plots: the statistics of one group (bxstat_, with its
 * core vstat_), boxplot (zboxpl_: statistics of every group, returned or
 * handed to bxp), bxp (zbxp_: boxes from given statistics with a style list,
 * chaining to title) and the drawing of all boxes of a call (bxfors_).
 *
 * Statistics of a group are five values from the top: upper whisker end,
 * upper hinge, median, lower hinge, lower whisker end; the notch is two
 * values, upper end then lower end.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/interface/fortran_util.h"
#include "graphics/plot/frame.h"
#include "stats/classic/classic.h"

extern "C" {
S_EXPORT void vstat_(const float *x, const f_int *n, float *stats, float *conf, const float *coef, f_int *nlow,
                     f_int *high);
S_EXPORT void bxstat_(float *x, const f_int *n, f_int *nout, f_int *outliers, float *stats, float *conf,
                      const float *coef);
// stats holds five values per box and conf two, both box after box, so box i starts at 5 * (i - 1)
// and 2 * (i - 1). conf is read only when confint is nonzero; the caller may then pass any valid
// pointer in its place.
S_EXPORT void bxfors_(const float *stats, const float *conf, const f_int *k, const f_int *n, const float *width,
                      const f_int *axes, const float *boxwex, const float *boxcol, const f_int *medline,
                      const f_int *medchar, const float *medlwd, const float *medcol, const float *medpch,
                      const f_int *confint, const float *confcol, const float *confangle, const float *confdensity,
                      const f_int *confnotch, const float *whisklty, const float *staplelty,
                      const float *staplewex, const float *staplehex);
S_EXPORT f_int zboxpl_(f_int *w);
S_EXPORT f_int zbxp_(f_int *w);
S_EXPORT void bxintz_(const float *stats, const f_int *nbox, const f_int *m);
S_EXPORT void bxlabz_(const f_int *labels, const f_int *n, const f_int *numbered, const float *widths);
S_EXPORT void nbxnz_(const float *st, const float *x, const float *h, const float *fill, const f_int *medline,
                     const f_int *medpoint, const float *medlwd, const float *medcol, const float *medpch,
                     const f_int *notch, const float *notchcol, const float *notchangle, const float *notchden,
                     const f_int *polynotch, const float *g, const float *wlty, const float *slty,
                     const float *staple, const float *hook);
}

using plot::W;

namespace {

// Each entry point has its own state. The Frame of a call and the plot::reentry branch for *w of 1
// or 2 must be given the same one.
plot::Saved boxplot_state, bxp_state;

/* The quantile of a sorted sample by the classic rule. */
float quantile(const float *x, f_int n, float p) {
  float q;
  f_int one = 1;
  // The sample has to be sorted already. One probability is asked for per call, so q receives a
  // single value; the cast is there because qantle_ declares its first parameter without const.
  qantle_(const_cast<float *>(x), &n, &q, &p, &one);
  return q;
}

/* No name, an empty one, or the ".1", ".2", ... that elements of "..." carry. */
bool unnamed(long e) {
  // The name word must not yet be overwritten with the "taken" mark 1, because anything but 0 is
  // followed as a string position here. The group loop in zboxpl_ therefore tests for 1 before it
  // calls this.
  if (W(e) == 0) return true;
  const char *s = fort_char(W(e));
  if (s[0] == 0) return true;
  // A leading dot is optional: ".2" and "12" both count as unnamed, while "x1" does not. A lone
  // "." leaves nothing after the dot and counts as a real name.
  const char *p = s[0] == '.' ? s + 1 : s;
  if (!*p) return false;
  for (; *p; p++)
    if (*p < '0' || *p > '9') return false;
  return true;
}

/* The component directory of a structure argument. */
long structure_dir(long e) {
  f_int p = e, r;
  coehis_(&p, &r);
  return W(r + 3);
}

/* A plotting character: a string gives its first character's code, a number its first element. */
float pch_value(plot::Frame &f, long e) {
  // There is no default: an absent component ends in an error, even if the style would not draw
  // the character. The graphics state is restored before the abort, because the normal end of the
  // function is not reached.
  if (!e) {
    const char msg[] = "Error: Non-numeric vector";
    fort_encode_clear();
    const f_int n = (f_int)sizeof msg - 1, q = 0, unit = 2;
    encs00_(msg, &n, &q, n);
    prtfil_(&unit);
    plot::restore(f.st);
    zzabt_();
  }
  f_int h = e;
  if (numode_(&h) == 5) {
    std::string s = f.str_first(e, " ");
    // Going through unsigned char keeps codes above 127 positive. "ox" gives the code of 'o', 111,
    // an empty string gives that of a blank, 32, and the number 3 stays 3.
    return (float)(unsigned char)(s.empty() ? ' ' : s[0]);
  }
  return f.real_first(e, 1);
}

}  // namespace

/* Hinges, median, whisker ends and notch of a sorted sample; nlow low and n - high + 1 high outliers. */
void vstat_(const float *x, const f_int *np, float *stats, float *conf, const float *coef, f_int *nlow, f_int *high) {
  const f_int n = *np;
  // Needs n of at least 1, since x[0] and x[n - 1] are read below. bxstat_ returns before the call
  // when the group is empty.
  float uh = quantile(x, n, 0.75f), md = quantile(x, n, 0.5f), lh = quantile(x, n, 0.25f);
  *nlow = 0;
  *high = n + 1;
  float lo = x[0], hi = x[n - 1];
  // With a coefficient of 0 or less the whiskers keep the extremes of the sample and nothing is an
  // outlier: nlow stays 0 and high stays n + 1.
  if (*coef > 0) {
    // h is the reach beyond the hinges. With hinges 2 and 6 and a coefficient of 1.5, h is 6 and
    // the limits are -4 and 12. A value equal to a limit is still inside, and a whisker ends at
    // the last data value inside, not at the limit itself.
    float h = *coef * (uh - lh);
    f_int i = 0;
    while (i < n && x[i] < lh - h) i++;
    *nlow = i;
    lo = x[i];
    // j is 0-based, while high is the 1-based position of the first high outlier, hence j + 2.
    // With n = 10 and one high outlier, j stops at 8 and high is 10, so n - high + 1 gives 1.
    f_int j = n - 1;
    while (j >= 0 && x[j] > uh + h) j--;
    *high = j + 2;
    hi = x[j];
  }
  stats[0] = hi, stats[1] = uh, stats[2] = md, stats[3] = lh, stats[4] = lo;
  const float c125 = 1.25f, c135 = 1.35f, c17 = 1.7f;
  // Half the notch height, in proportion to the hinge spread over the square root of n. With
  // hinges 4 apart and n = 16 it is 4 * 1.25 / (4 * 1.35) * 1.7, about 1.57; a median of 10 then
  // gives a notch from about 11.57 down to 8.43.
  float d = (uh - lh) * c125 / (std::sqrt((float)std::max<f_int>(1, n)) * c135) * c17;
  conf[0] = md + d;
  conf[1] = 2 * md - conf[0];
}

/* Statistics of one group; x is sorted in place and the outliers copied to a new work-stack vector. */
void bxstat_(float *x, const f_int *np, f_int *nout, f_int *outliers, float *stats, float *conf, const float *coef) {
  const f_int n = *np;
  *nout = 0;
  *outliers = 0;
  // An empty group gets zeros for all its values and leaves x untouched, so x may come from an
  // empty vector. The zeros are placeholders: it is the count of 0 that makes bxfors_ skip the
  // box.
  if (n <= 0) {
    std::fill(stats, stats + 5, 0.0f);
    conf[0] = conf[1] = 0;
    return;
  }
  // Both the quantiles and the outlier scan in vstat_ rely on this order. The caller's array is
  // changed, so pass a copy if its order matters.
  std::sort(x, x + n);
  f_int nlow, high;
  vstat_(x, np, stats, conf, coef, &nlow, &high);
  *nout = nlow + (n - high + 1);
  if (*nout > 0) {
    const f_int mode = 3;
    *outliers = jstkgt_(nout, &mode);
    float *o = fort_real(*outliers);
    // Low outliers come first, then high ones, each part ascending. high is 1-based, so the high
    // part starts at x + high - 1.
    std::copy(x, x + nlow, o);
    std::copy(x + high - 1, x + n, o + nlow);
  }
}

/* Draws every box with n != 0 through the single-box routine, then the y axis and the box. */
void bxfors_(const float *stats, const float *conf, const f_int *k, const f_int *n, const float *width,
             const f_int *axes, const float *boxwex, const float *boxcol, const f_int *medline, const f_int *medchar,
             const float *medlwd, const float *medcol, const float *medpch, const f_int *confint,
             const float *confcol, const float *confangle, const float *confdensity, const f_int *confnotch,
             const float *whisklty, const float *staplelty, const float *staplewex, const float *staplehex) {
  const f_int K = *k;
  float hook = (AM(G_USR + 3) - AM(G_USR + 2)) * 0.01f * *staplehex;
  // Picks a character size that shrinks as boxes are added. With 10 boxes q is held at 5, and an
  // AM(G_PIN) of 5 gives 5 / 50 = 0.1; with 40 boxes q is 2.5 and the size 0.05. It never exceeds
  // 0.3.
  float q = std::clamp(100.0f / (float)K, 2.0f, 5.0f);
  float size = std::min(0.3f, AM(G_PIN) / (q * (float)K));
  spcsiz_(&size);
  for (f_int i = 1; i <= K; i++) {
    if (n[i - 1] == 0) continue;
    const float *s = stats + 5 * (i - 1);
    // Placeholders for the notch ends when no notch is wanted. nbxnz_ gets the same confint flag
    // in its notch argument, so the flag and these values must stay in step.
    float un = -999, ln = -999;
    if (*confint) un = conf[2 * (i - 1)], ln = conf[2 * (i - 1) + 1];
    // The notch ends are woven in around the median, so the seven values run from top to bottom:
    // whisker, hinge, notch, median, notch, hinge, whisker.
    float st[7] = {s[0], s[1], un, s[2], ln, s[3], s[4]};
    float c, h;
    f_int started = i == 1 ? 0 : 1;
    bxxvz_(k, &i, width, &started, &c, &h);
    // The box width is boxwex times the width found by bxxvz_, and the staple is scaled from the
    // box, not from the slot. With h = 0.8, boxwex = 0.5 and staplewex = 0.5, the box is 0.4 wide,
    // g is 0.2 and the staple 0.2.
    float B = *boxwex * h, g = B / 2, staple = B * *staplewex;
    nbxnz_(st, &c, &B, boxcol, medline, medchar, medlwd, medcol, medpch, confint, confcol, confangle, confdensity,
           confnotch, &g, whisklty, staplelty, &staple, &hook);
  }
  float ch = AM(G_CIN + 1);
  spcsiz_(&ch);
  if (*axes) {
    const f_int two = 2, one = 1;
    saxisz_(&two, &one, &one);
    boxz_();
  }
}

/* The statistics of each group; a chained call of bxp when they are to be drawn. */
f_int zboxpl_(f_int *w) {
  if (*w == 1 || *w == 2) return plot::reentry(*w, boxplot_state);
  plot::Frame f(*w, boxplot_state, {"range", "plot", "style", "names"});
  float range = f.real_first(f.find("range", false), 1);
  bool draw = f.int_first(f.find("plot", false), 1, 1) != 0;
  long e_style = f.find("style", false);
  if (!e_style) return f.error("missing keyword arg style ");
  // The groups: every argument without a name; a list without "Data" gives each of its components.
  struct Group {
    // Position of the argument or component entry that holds the data, not of the data. An empty
    // group keeps its place in the list, so group numbers, names and box positions still match the
    // arguments.
    long e;  // 0: an empty group
    std::string name;
  };
  std::vector<Group> groups;
  for (long k = 1; k <= W(f.d + 2); k++) {
    long e = f.d + 4 * k + 4;
    if (W(e) == 1 || !unnamed(e)) continue;
    // Marks the argument as taken. The loop that hands arguments on to bxp skips entries marked 1,
    // so the data do not travel along with their statistics.
    W(e) = 1;
    long mode = W(e + 1);
    if (mode == 0 || mode == 12) {
      groups.push_back({0, ""});
      continue;
    }
    if (mode == 6) {
      f_int dir = W(e + 3);
      // A list with a "Data" component falls through and is one group as a whole. Other lists are
      // split, so one list of three vectors gives three groups, named after its components where
      // those have names.
      if (!dirfnd_(&dir, "Data", 4)) {
        for (long j = 1; j <= W(dir + 2); j++) {
          long c = dir + 4 * j + 4;
          long cm = W(c + 1);
          std::string nm = (W(c) != 0 && W(c) != 1) ? fort_char(W(c)) : "";
          groups.push_back({(cm == 0 || cm == 12) ? 0 : c, nm});
        }
        continue;
      }
    }
    groups.push_back({e, ""});
  }
  const long k = (long)groups.size();
  if (k == 0) return f.error("no data ");
  long e_names = f.find("names", true);
  std::vector<std::string> names((size_t)k);
  if (e_names) {
    plot::Vec v = f.vec(e_names, 5, false);
    // The count is taken after lists have been split, so a single list of three components needs
    // three names.
    if (v.n() != k) return f.error("Should be as many names as boxplots");
    for (long g = 0; g < k; g++) names[(size_t)g] = v.s(g);
  }
  std::vector<float> stats((size_t)(5 * k)), conf((size_t)(2 * k)), out;
  std::vector<long> n((size_t)k), group;
  // range is counted in units of 1.5 hinge spreads: the default 1 gives 1.5. A range of 0 gives 0,
  // which makes vstat_ run the whiskers to the extremes without outliers.
  const float coef = 1.5f * range;
  for (long g = 0; g < k; g++) {
    const Group &G = groups[(size_t)g];
    if (!e_names) {
      // The label of the argument is preferred; the component name kept from the list is used when
      // that label is empty.
      names[(size_t)g] = f.label(G.e);
      if (names[(size_t)g].empty()) names[(size_t)g] = G.name;
    }
    // Missing values are left out, so the n reported for a group counts the values used. x is a
    // local copy, which lets bxstat_ sort it without touching the argument.
    std::vector<float> x;
    if (G.e) {
      plot::Vec v = f.vec(G.e, 3, true);
      for (long i = 0; i < v.n(); i++)
        if (!grz::missing(v.r()[i])) x.push_back(v.r()[i]);
    }
    f_int m = (f_int)x.size(), nout, at;
    n[(size_t)g] = m;
    bxstat_(x.data(), &m, &nout, &at, &stats[(size_t)(5 * g)], &conf[(size_t)(2 * g)], &coef);
    for (f_int i = 0; i < nout; i++) {
      out.push_back(fort_real(at)[i]);
      // Group numbers are 1-based and run parallel to out: if the second group has outliers 9 and
      // 12, out gains 9, 12 and group gains 2, 2.
      group.push_back(g + 1);
    }
  }
  const f_int three = 3, five = 5, two = 2, kk = k, one = 1;
  f.append(alcmasr_(&three, &five, &kk, stats.data(), &one), "stats");
  f.append(plot::int_vector(n.data(), k), "n");
  f.append(alcmasr_(&three, &two, &kk, conf.data(), &one), "conf");
  f.append(plot::char_vector(names), "names");
  // Without outliers both components are left off instead of being added empty; zbxp_ accepts
  // statistics that lack them.
  if (!out.empty()) {
    f.append(plot::real_vector(out.data(), (long)out.size()), "out");
    f.append(plot::int_vector(group.data(), (long)group.size()), "group");
  }
  if (!draw) return f.finish();
  // The description becomes the component z of a chained call of bxp.
  W(f.res + 2) = f.rc;
  const f_int zero = 0;
  f_int z = alcstx_(&zero, &zero);
  W(z + 3) = f.res;
  const f_int cap = 5, kind = 31;
  f_int res = alcdir_(&cap, &zero, &kind), rc = 0;
  W(res + 2) = 0;
  f_int zn = plot::stack("z"), sn = plot::stack("style"), se = e_style;
  zzrtrn_(&res, &rc, &z, &zn);
  zzrtrn_(&res, &rc, &se, &sn);
  for (long j = 1; j <= W(f.d + 2); j++) {
    long e = f.d + 4 * j + 4;
    if (W(e) == 1) continue;
    f_int eh = e, nm = unnamed(e) ? 0 : W(e);
    zzrtrn_(&res, &rc, &eh, &nm);
  }
  W(res + 2) = rc;
  W(res + 3) = plot::stack("bxp");
  W(res + 5) = 31;
  return res;
}

/* Boxes from given statistics and a style list; a chained call of title returns the box centres. */
f_int zbxp_(f_int *w) {
  if (*w == 1 || *w == 2) return plot::reentry(*w, bxp_state);
  std::vector<std::string> table = {
      "z",        "style",     "stats",      "conf",        "n",         "names",     "out",
      "group",    "boxwex",    "boxcol",     "medlwd",      "medcol",    "medchar",   "medpch",
      "medline",  "confint",   "confcol",    "confangle",   "confdensity", "confnotch", "whisklty",
      "staplelty", "staplewex", "staplehex", "outchar",     "outpch",    "outline",   "outwex",
      "width",    "varwidth",  "axes",       "ylim",        "PAR"};
  plot::Frame f(*w, bxp_state, table);
  const long args = f.d;
  long e_z = f.find("z", true);
  if (!e_z) return f.error("missing argument z ");
  long e_style = f.find("style", true);
  if (!e_style) return f.error("missing argument style ");
  // The components of z, in a copy of its directory (lookups mark what they take).
  f_int zd = (f_int)structure_dir(e_z);
  // f.find searches whatever directory f.d points at, so f.d is switched to the copy and must be
  // set back to args before arguments are looked up again. Marks made during these lookups land in
  // the copy and not in the caller's z.
  f.d = cpdir_(&zd);
  long e_stats = f.find("stats", true), e_conf = f.find("conf", true), e_n = f.find("n", true);
  long e_names = f.find("names", true), e_out = f.find("out", true), e_group = f.find("group", true);
  if (!e_stats) {
    f.d = args;
    return f.error("missing argument stats ");
  }
  f_int p = e_stats, sd, sdim, mode3 = 3, no = 0;
  coemas_(&p, &sd, &sdim, &mode3, &no);
  plot::Vec sv{sd}, sdv{sdim};
  // The second dimension is the number of boxes. Statistics without dimensions give k = 0 and are
  // refused by the check after start_par().
  const long k = sdv.n() >= 2 ? sdv.w()[1] : 0, rows = sdv.n() >= 2 ? sdv.w()[0] : sv.n();
  std::vector<float> stats(sv.r(), sv.r() + sv.n()), conf, out, group;
  if (e_conf) {
    plot::Vec v = f.vec(e_conf, 3, false);
    conf.assign(v.r(), v.r() + v.n());
  }
  // Counts default to 1, so that without n no box is skipped as empty and varwidth gives equal
  // widths.
  std::vector<long> n((size_t)k, 1);
  bool have_n = e_n != 0;
  plot::Vec nv = f.vec(e_n, 2, false);
  plot::Vec names = f.vec(e_names, 5, false);
  if (e_out) {
    plot::Vec v = f.vec(e_out, 3, false);
    out.assign(v.r(), v.r() + v.n());
  }
  if (e_group) {
    plot::Vec v = f.vec(e_group, 3, false);
    group.assign(v.r(), v.r() + v.n());
  }
  long zcopy = f.d;
  f.d = args;
  {
    // unused components of z are refused like unused arguments
    long save = f.d;
    f.d = zcopy;
    f_int r = f.check_unused();
    f.d = save;
    if (r) return r;
  }
  // The style values, from a copy of the style list; its other components are ignored.
  f_int sdir = (f_int)structure_dir(e_style);
  f.d = cpdir_(&sdir);
  // These helpers look in f.d at the time of the call, so they read the style copy and may be used
  // only until f.d is set back to args. An absent logical counts as false.
  auto real = [&](const char *kw, float dflt) { return f.real_first(f.find(kw, true), dflt); };
  auto logical = [&](const char *kw) -> f_int { return f.int_first(f.find(kw, true), 1, 0) != 0; };
  float boxwex = real("boxwex", 1), boxcol[2] = {-1, -1};
  long e_boxcol = f.find("boxcol", true);
  if (e_boxcol) {
    plot::Vec v = f.vec(e_boxcol, 3, false);
    if (v.n() > 0) boxcol[0] = v.r()[0];
    if (v.n() > 1) boxcol[1] = v.r()[1];
  }
  float medlwd = real("medlwd", 1), medcol = real("medcol", 1);
  f_int medchar = logical("medchar");
  float medpch = pch_value(f, f.find("medpch", true));
  f_int medline = logical("medline"), confint = logical("confint");
  float confcol = real("confcol", -1), confangle = real("confangle", -1), confdensity = real("confdensity", -1);
  f_int confnotch = logical("confnotch");
  float whisklty = real("whisklty", 1), staplelty = real("staplelty", 1);
  float staplewex = real("staplewex", 1), staplehex = real("staplehex", 1);
  f_int outchar = logical("outchar");
  float outpch = pch_value(f, f.find("outpch", true));
  f_int outline = logical("outline");
  float outwex = real("outwex", 1);
  f.d = args;
  long e_width = f.find("width", true);
  bool varwidth = f.int_first(f.find("varwidth", true), 1, 0) != 0;
  f_int axes = f.int_first(f.find("axes", true), 1, 1) != 0;
  long e_ylim = f.find("ylim", true);
  plot::Vec wv = f.vec(e_width, 3, false), yv = f.vec(e_ylim, 3, false);
  f.start_par();
  // What the caller passed must fit the number of boxes.
  if (k < 1 || rows != 5) return f.error("stats must be a matrix of 5 rows, one column per box");
  if (have_n) {
    if (nv.n() != k) return f.error("Length of n should match number of boxes");
    n.assign(nv.w(), nv.w() + k);
  }
  if (e_width && wv.n() != k) return f.error("Length of width should match number of boxes");
  if (e_conf && (long)conf.size() != 2 * k) return f.error("conf should have two values for each box");
  if (e_out && (!e_group || group.size() != out.size())) return f.error("group should give the box of each value of out");
  // Written as a negated test so that a NaN is refused too. Fractions are cut off, here and where
  // the box is looked up: with three boxes 3.9 passes and means box 3.
  for (float g : group)
    if (!(g >= 1 && (long)g <= k)) return f.error("group values should be box numbers 1 to " + std::to_string(k));
  if (confint && !e_conf) return f.error("Conf needed for notched boxes");
  if (e_names && names.n() != k) return f.error("Number of names should match number of boxes");
  beginz_();
  // An explicit width wins over varwidth, which uses the square root of the count: groups of 4 and
  // 25 get widths 2 and 5, and an empty group counts as 1.
  std::vector<float> width((size_t)k, 1);
  if (e_width) width.assign(wv.r(), wv.r() + k);
  else if (varwidth)
    for (long i = 0; i < k; i++) width[(size_t)i] = std::sqrt((float)std::max<long>(1, n[(size_t)i]));
  float ylim[2];
  // Given limits are used as they are, so values may fall outside them. Otherwise the range covers
  // the statistics, the notch ends if notches are drawn, and the outliers even if the style draws
  // neither characters nor lines for them.
  if (e_ylim && yv.n() >= 2) {
    ylim[0] = yv.r()[0], ylim[1] = yv.r()[1];
  } else {
    ylim[0] = *std::min_element(stats.begin(), stats.end());
    ylim[1] = *std::max_element(stats.begin(), stats.end());
    if (confint)
      for (float c : conf) ylim[0] = std::min(ylim[0], c), ylim[1] = std::max(ylim[1], c);
    for (float o : out) ylim[0] = std::min(ylim[0], o), ylim[1] = std::max(ylim[1], o);
  }
  const f_int one = 1, two = 2, K = k;
  // The limits are passed as one column of two values in place of the statistics, which lets
  // outliers and notches count towards the scale.
  bxintz_(ylim, &one, &two);
  // Taken before bxfors_ and the outlier code change the character size, and set again by spcexz_
  // after them. Reading it later would pick up a changed size.
  float cex = AM(G_CEX) / AM(G_CSC);
  // The statistics only fill the pointer when there is no conf; bxfors_ does not read it then, as
  // notches without conf were refused above.
  bxfors_(stats.data(), conf.empty() ? stats.data() : conf.data(), &K, n.data(), width.data(), &axes, &boxwex,
          boxcol, &medline, &medchar, &medlwd, &medcol, &medpch, &confint, &confcol, &confangle, &confdensity,
          &confnotch, &whisklty, &staplelty, &staplewex, &staplehex);
  if (!out.empty()) {
    std::vector<float> ox(out.size());
    std::vector<float> half(out.size());
    for (size_t j = 0; j < out.size(); j++) {
      // Outliers may name boxes in any order, so each lookup passes started as 0, unlike the loop
      // for the centres, which walks the boxes in order and passes 1 after the first.
      f_int b = (f_int)group[j], started = 0;
      float c, h;
      bxxvz_(&K, &b, width.data(), &started, &c, &h);
      ox[j] = c, half[j] = h;
    }
    if (outchar) {
      float pch = AM(G_PCH), csz = AM(G_CIN + 1);
      AM(G_PCH) = outpch;
      // Numbers up to 18 get a size fitted to the number of boxes, larger codes such as letters
      // keep the current one. With 20 boxes and an AM(G_PIN) of 5, q is 5 and 5 / 100 = 0.05 is
      // raised to the floor of 0.11.
      if (outpch <= 18) {
        float q = std::clamp(100.0f / (float)k, 2.0f, 10.0f);
        float s = std::max(0.11f, std::min(AM(G_PIN) / (q * (float)k), csz));
        spcsiz_(&s);
      }
      f_int m = (f_int)out.size();
      pointz_(ox.data(), out.data(), &m);
      AM(G_PCH) = pch;
      spcsiz_(&csz);
    }
    if (outline) {
      for (size_t j = 0; j < out.size(); j++) {
        float d = boxwex * half[j] * outwex, x0 = ox[j] - d, x1 = ox[j] + d;
        segmtz_(&x0, &out[j], &x1, &out[j], &one);
      }
    }
  }
  spcexz_(&cex);
  std::vector<float> mid((size_t)k);
  // Centres are computed for every box, also those bxfors_ skipped as empty, so mid has k values
  // and lines up with the names.
  for (f_int i = 1; i <= K; i++) {
    float c, h;
    f_int started = i == 1 ? 0 : 1;
    bxxvz_(&K, &i, width.data(), &started, &c, &h);
    mid[(size_t)i - 1] = c;
  }
  if (e_names) {
    std::vector<f_int> pos((size_t)k);
    for (long i = 0; i < k; i++) pos[(size_t)i] = names.w()[i];
    const f_int zero = 0;
    bxlabz_(pos.data(), &K, &zero, width.data());
  }
  f.append(plot::real_vector(mid.data(), k), "mid");
  return f.chain("title");
}
