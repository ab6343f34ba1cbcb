/*
 * par.cpp — graphics parameters from S: par (zpar_) with the layout
 * parameters only it sets (setpar_), and the parameter query (zquery_,
 * query_).
 */
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/builtins/na.h"
#include "graphics/device/pch.h"
#include "graphics/plot/frame.h"

extern "C" {
S_EXPORT f_int zpar_(f_int *w);
S_EXPORT void setpar_(const f_int *dir);
S_EXPORT f_int zquery_(f_int *w);
S_EXPORT f_int query_(const f_int *name, f_int *res, f_int *count);
}

using plot::W;

namespace {

// One saved state for each entry point, handed to plot::reentry when *w is 1 or 2, so a resumed
// par never picks up what query left.
plot::Saved par_state, query_state;

// The encoding buffer is emptied first so that only s is printed; encs00_ takes the length twice,
// by pointer and as the trailing character length.
void message(const std::string &s) {
  fort_encode_clear();
  const f_int n = (f_int)s.size(), q = 0, unit = 2;
  encs00_(s.data(), &n, &q, n);
  prtfil_(&unit);
}

struct Layout {
  const char *name;
  // 43 is four values of mode 3 (read with r()), 22 two of mode 2 (read with w()), 15 one of mode
  // 5 (read with s()).
  int lenmod;  // number of values * 10 + mode
};
// A row's position is its case number in apply_layout, so rows cannot be reordered or inserted
// without renumbering the switch.
const Layout layout[18] = {{"pty", 15}, {"mar", 43},   {"omd", 43},   {"omi", 43}, {"oma", 43}, {"mai", 43},
                           {"mfrow", 22}, {"mfcol", 22}, {"csm", 15}, {"fty", 15}, {"fig", 43}, {"plt", 43},
                           {"mfg", 42}, {"mex", 13},   {"usr", 43},   {"pin", 23}, {"fin", 23}, {"new", 12}};

// Expects v already converted to the mode in the table and holding at least the table's count of
// values; setpar_ ensures both.
void apply_layout(int which, const plot::Vec &v) {
  auto r = [&](int i) { return v.mode() == 3 ? v.r()[i] : (float)v.w()[i]; };
  float a[4] = {0, 0, 0, 0};
  int cnt = layout[which].lenmod / 10;
  if (v.mode() != 5)
    for (int i = 0; i < cnt; i++) a[i] = r(i);
  switch (which) {
    case 0: {
      std::string s = v.s(0);
      char c[2] = {s.empty() ? ' ' : s[0], 0};
      spptyz_(c, 1);
      break;
    }
    case 1: spmarz_(&a[0], &a[1], &a[2], &a[3]); break;
    case 2: {
      // G_NEW comes out as it went in, whatever zzfigz_ does to it.
      float keep = AM(G_NEW);
      for (int i = 0; i < 4; i++) AM(G_OMD + i) = a[i];
      zzfigz_();
      AM(G_NEW) = keep;
      break;
    }
    case 3: spomiz_(&a[0], &a[1], &a[2], &a[3]); break;
    case 4: spomaz_(&a[0], &a[1], &a[2], &a[3]); break;
    case 5:
      for (int i = 0; i < 4; i++) AM(G_MAI + i) = a[i];
      zzpltz_();
      break;
    case 6:
    case 7: {
      f_int rows = v.w()[0], cols = v.w()[1];
      // A 3 by 1 layout halves the sizes before the figures are laid out; a 2 by 2 one restores
      // them to 1 afterwards.
      bool many = std::max(rows, cols) > 2;
      const float half = 0.5f, one = 1;
      if (many) spcexz_(&half), spmexz_(&half);
      if (which == 6) mfrowz_(&rows, &cols);
      else mfcolz_(&rows, &cols);
      if (!many) spcexz_(&one), spmexz_(&one);
      break;
    }
    case 8: {
      std::string s = v.s(0);
      // Only a leading 'a' gives 0; any other text, the empty string included, gives 1.
      AM(G_CSM) = !s.empty() && s[0] == 'a' ? 0 : 1;
      f_int flag = (f_int)AM(G_CSM);
      zzcsmz_(&flag);
      zzpltz_();
      break;
    }
    case 9: {
      std::string s = v.s(0);
      // The character is kept as its code in a float, the form query_ turns back into text for
      // mode 'c'.
      AM(G_FTY) = (float)(unsigned char)(s.empty() ? ' ' : s[0]);
      zzfigz_();
      break;
    }
    case 10: drfigz_(&a[0], &a[1], &a[2], &a[3]); break;
    case 11: drpltz_(&a[0], &a[1], &a[2], &a[3]); break;
    case 12:
      for (int i = 0; i < 4; i++) AM(G_MFG + i) = a[i];
      zzfigz_();
      break;
    case 13: spmexz_(&a[0]); break;
    case 14:
      for (int i = 0; i < 4; i++) AM(G_USR + i) = a[i];
      zscalz_();
      break;
    case 15: inpltz_(&a[0], &a[1]); break;
    case 16: infigz_(&a[0], &a[1]); break;
    // Stored inverted: new = 1 is kept as 0, which query_ reports as 1 again.
    case 17: AM(G_NEW) = v.w()[0] != 0 ? 0 : 1; break;
    default: break;
  }
}

}  // namespace

/* Sets the layout parameters named in a directory; other entries are left alone. */
void setpar_(const f_int *dir0) {
  long d = *dir0;
  // A header of 6 marks a value that holds its directory three words in, so both forms are
  // accepted.
  if (W(d + 1) == 6) d = W(d + 3);
  for (long k = 1; k <= W(d + 2); k++) {
    long e = d + 4 * k + 4;
    if (W(e) == 0 || W(e) == 1) continue;
    std::string nm = fort_char(W(e));
    int which = -1;
    for (int i = 0; i < 18; i++)
      if (nm == layout[i].name) {
        which = i;
        break;
      }
    if (which < 0) continue;
    // Marks the entry as used. The name had to be copied out first, because this overwrites it,
    // and the mark stays even when the values prove too few.
    W(e) = 1;
    f_int p = e, out, mode = layout[which].lenmod % 10, no = 0;
    ssrclangcoeves_(&p, &out, &mode, &no);
    plot::Vec v{out};
    long want = layout[which].lenmod / 10;
    // Three values for mar leave all four margins as they were; five set them from the first four.
    if (v.n() < want) {
      message("Parameter " + nm + " not set: too few values");
      continue;
    }
    if (v.n() > want) message("Too many values for parameter " + nm + "; some ignored");
    apply_layout(which, v);
  }
}

/* par: in-line and layout parameters set for good, lists of them first. */
f_int zpar_(f_int *w) {
  if (*w == 1 || *w == 2) return plot::reentry(*w, par_state);
  plot::Frame f(*w, par_state, {});
  zinitz_();
  const f_int yes = 1;
  // Lists go first so that a layout parameter given both in a list and directly ends with the
  // direct value.
  for (long k = 1; k <= W(f.d + 2); k++) {
    long e = f.d + 4 * k + 4;
    if (W(e) == 1) continue;
    f_int h = e;
    if (numode_(&h) != 6) continue;
    f_int p = deref_(&h);
    f_int dir = W(p + 3);
    // setpar_ writes its marks over the names, so it works on a copy and the caller's list keeps
    // them.
    f_int copy = cpdir_(&dir);
    grzset_(&copy, &yes);
    setpar_(&copy);
    if (f.check_dir(copy)) return 3;
    // The list itself counts as used, which makes the setpar_ call on the whole frame pass over
    // it.
    W(e) = 1;
  }
  f_int dd = f.d;
  grzset_(&dd, &yes);
  setpar_(&dd);
  if (f.check_unused()) return 3;
  return f.finish();
}

namespace {

struct Query {
  const char *name;
  char mode;  // r real, c character, l logical
  int n;
  // Index in AM of the first of n consecutive values; n may not exceed 4, the size of the buffer
  // in query_.
  int slot;  // 0: computed
};
// The bound must equal the number of rows: a spare row would have a null name, which the search in
// query_ would compare.
const Query queries[56] = {
    {"1em", 'r', 2, 72},  {"acc", 'r', 1, 130}, {"adj", 'r', 1, 100}, {"bty", 'c', 1, 119}, {"cex", 'r', 1, 0},
    {"cin", 'r', 2, 74},  {"col", 'r', 1, 10},  {"cra", 'r', 2, 20},  {"crt", 'r', 1, 48},  {"csi", 'r', 1, 75},
    {"cxy", 'r', 2, 67},  {"dev", 'r', 1, 30},  {"din", 'r', 2, 98},  {"err", 'r', 1, 96},  {"exp", 'r', 1, 131},
    {"fig", 'r', 4, 44},  {"fin", 'r', 2, 123}, {"font", 'r', 1, 79}, {"frm", 'r', 1, 49},  {"fty", 'c', 1, 122},
    {"lab", 'r', 3, 57},  {"las", 'r', 1, 115}, {"lty", 'r', 1, 8},   {"lwd", 'r', 1, 9},   {"mai", 'r', 4, 50},
    {"mar", 'r', 4, 0},   {"mex", 'r', 1, 54},  {"mfcol", 'r', 2, 82}, {"mfg", 'r', 4, 80}, {"mfrow", 'r', 2, 82},
    {"mgp", 'r', 3, 112}, {"mkh", 'r', 1, 128}, {"new", 'l', 1, 0},   {"oma", 'r', 4, 0},   {"omd", 'r', 4, 90},
    {"omi", 'r', 4, 0},   {"omo", 'l', 1, 120}, {"pch", 'c', 1, 0},   {"pin", 'r', 2, 55},  {"plt", 'r', 4, 40},
    {"pty", 'c', 1, 97},  {"rsz", 'r', 2, 70},  {"smo", 'r', 1, 94},  {"srt", 'r', 1, 14},  {"tck", 'r', 1, 66},
    {"tsp", 'r', 3, 116}, {"uin", 'r', 2, 76},  {"usr", 'r', 4, 61},  {"xaxp", 'r', 3, 104}, {"xaxs", 'c', 1, 103},
    {"xaxt", 'c', 1, 102}, {"xpd", 'l', 1, 65}, {"yaxp", 'r', 3, 109}, {"yaxs", 'c', 1, 108}, {"yaxt", 'c', 1, 107},
    {"ask", 'l', 1, 16}};

}  // namespace

/* Appends the value of one graphical parameter, by name, to a result directory. */
f_int query_(const f_int *name, f_int *res, f_int *count) {
  std::string nm = fort_char(*name);
  const Query *q = nullptr;
  for (const auto &t : queries)
    if (nm == t.name) {
      q = &t;
      break;
    }
  if (!q) {
    message(nm + " is not a known graphical parameter");
    // The code below dereferences q, so it depends on this call not returning.
    zzabt_();
  }
  float v[4] = {0, 0, 0, 0};
  f_int h = 0;
  if (q->slot)
    for (int i = 0; i < q->n; i++) v[i] = AM(q->slot + i);
  else if (nm == "cex") {
    v[0] = AM(G_CEX) / AM(G_CSC);
  } else if (nm == "mar") {
    // Margins are stored as sizes and reported in lines. With a larger G_CIN value of 0.2, G_MEX 1
    // and a cex ratio of 0.5, a line is 0.4, and a stored 0.8 gives 2.
    float line = std::max(AM(G_CIN), AM(G_CIN + 1)) * AM(G_MEX) / (AM(G_CEX) / AM(G_CSC));
    for (int i = 0; i < 4; i++) v[i] = AM(G_MAI + i) / line;
  } else if (nm == "new") {
    v[0] = AM(G_NEW) < 0.5f ? 1 : 0;
  } else if (nm == "oma") {
    quomaz_(&v[0], &v[1], &v[2], &v[3]);
  } else if (nm == "omi") {
    quomiz_(&v[0], &v[1], &v[2], &v[3]);
  } else if (nm == "pch") {
    int whole;
    long code = pch_code(AM(G_PCH), &whole) ? whole : S_integer_NA;  // NA: no symbol and no character
    // Codes above 31 come back as a character, so 42 gives "*"; 3 stays an integer, as does NA.
    if (code != S_integer_NA && code > 31) h = plot::char_vector({std::string(1, (char)code)});
    else h = plot::int_vector(&code, 1);
  }
  // Only pch has built its value by now; the others are still in v.
  if (!h) {
    if (q->mode == 'r' || nm == "cex" || nm == "mar" || nm == "oma" || nm == "omi") {
      h = plot::real_vector(v, q->n);
    } else if (q->mode == 'l') {
      std::vector<long> l((size_t)q->n);
      // new was already turned into 0 or 1 above; other logicals are true above 0.5.
      for (int i = 0; i < q->n; i++) l[(size_t)i] = nm == "new" ? (long)v[i] : (v[i] > 0.5f ? 1 : 0);
      const f_int one = 1, n = q->n;
      h = alcvesl_(&one, &n, l.data(), &one);
    } else {
      std::vector<std::string> s;
      for (int i = 0; i < q->n; i++) s.push_back(std::string(1, (char)(long)v[i]));
      h = plot::char_vector(s);
    }
  }
  f_int nmi = plot::stack(nm);
  // res and count are passed on by address, so repeated calls build up one result.
  zzrtrn_(res, count, &h, &nmi);
  return 0;
}

/* query: the values of the graphical parameters named by the arguments. */
f_int zquery_(f_int *w) {
  if (*w == 1 || *w == 2) return plot::reentry(*w, query_state);
  plot::Frame f(*w, query_state, {});
  zinitz_();
  for (long k = 1; k <= W(f.d + 2); k++) {
    long e = f.d + 4 * k + 4;
    if (W(e + 1) == 12) continue;
    plot::Vec v = f.vec(e, 5, true);
    // An argument may hold several names, and each adds its own entry to the frame's result.
    for (long i = 0; i < v.n(); i++) {
      f_int nm = v.w()[i];
      query_(&nm, &f.res, &f.rc);
    }
  }
  return f.finish();
}
