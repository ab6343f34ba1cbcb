/*
 * query.cpp — graphical parameters read back by name (a table of 77 rows
 * sorted by name) and points read from the locator in data units.
 */
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/names.h"
#include "core/builtins/attributes.h"
#include "core/memory/refcount.h"
#include "graphlib/grzlib.h"

using namespace gr;

namespace {

// Looks up graphical parameters by name and reads points from the locator. S_query turns its
// arguments into names and passes them one at a time to grz_query, which finds the table row by
// binary search and reads the value from the global graphics state. The kind it reports tells
// S_query whether to build a logical, numeric or character element. S_rdpen collects points with
// optional echo, undoes log axes and returns the coordinates as a named list, with in-line
// parameters in force for the duration of the call.
enum { K_LOG = 1, K_NUM = 3, K_CHR = 5, K_COL = 999 };

// Must stay in strcmp order, because it is searched by halving, and row k here belongs to row k of
// par_rows. A new name therefore has to go in at the same place in both tables, and the fixed
// counts of 77 and 76 in this code have to follow.
const char *const par_names[77] = {
    "1em",      "acc",      "adj",       "ask",      "bg",        "bty",       "cex",      "cex.axis", "cex.lab",
    "cex.main", "cex.sub",  "cin",       "col",      "col.axis",  "col.lab",   "col.main", "col.sub",  "cra",
    "crt",      "csi",      "cxy",       "dev",      "din",       "err",       "exp",      "fg",       "fig",
    "fin",      "font",     "font.axis", "font.lab", "font.main", "font.sub",  "frm",      "fty",      "lab",
    "las",      "lty",      "lwd",       "mai",      "mar",       "mex",       "mfcol",    "mfg",      "mfrow",
    "mgp",      "mkh",      "new",       "oma",      "omd",       "omi",       "omo",      "pch",      "pin",
    "plt",      "ps",       "pty",       "rsz",      "smo",       "srt",       "srt.axis", "srt.lab",  "srt.main",
    "srt.sub",  "tck",      "tsp",       "uin",      "usr",       "xaxp",      "xaxs",     "xaxt",     "xlog",
    "xpd",      "yaxp",     "yaxs",      "yaxt",     "ylog"};

// Each row holds the source, the number of values and the kind. A positive source is a position
// read directly with get_am; a negative one selects a case in grz_query, where those without a
// case of their own are colours. No count exceeds 4, the size of the caller's value buffer.
const int par_rows[77][3] = {
    {72, 2, K_NUM},   {130, 1, K_NUM},  {100, 1, K_NUM},  {16, 1, K_LOG},   {-158, 1, K_COL}, {119, 1, K_CHR},
    {-1, 1, K_NUM},   {164, 1, K_NUM},  {165, 1, K_NUM},  {166, 1, K_NUM},  {167, 1, K_NUM},  {74, 2, K_NUM},
    {-10, 1, K_COL},  {-146, 1, K_COL}, {-150, 1, K_COL}, {-138, 1, K_COL}, {-142, 1, K_COL}, {20, 2, K_NUM},
    {48, 1, K_NUM},   {75, 1, K_NUM},   {67, 2, K_NUM},   {30, 1, K_NUM},   {98, 2, K_NUM},   {96, 1, K_NUM},
    {131, 1, K_NUM},  {-154, 1, K_COL}, {44, 4, K_NUM},   {123, 2, K_NUM},  {79, 1, K_NUM},   {168, 1, K_NUM},
    {169, 1, K_NUM},  {170, 1, K_NUM},  {171, 1, K_NUM},  {49, 1, K_NUM},   {-122, 1, K_CHR}, {57, 3, K_NUM},
    {115, 1, K_NUM},  {8, 1, K_NUM},    {9, 1, K_NUM},    {50, 4, K_NUM},   {-2, 4, K_NUM},   {54, 1, K_NUM},
    {82, 2, K_NUM},   {80, 4, K_NUM},   {82, 2, K_NUM},   {112, 3, K_NUM},  {128, 1, K_NUM},  {-6, 1, K_LOG},
    {-3, 4, K_NUM},   {90, 4, K_NUM},   {-4, 4, K_NUM},   {120, 1, K_LOG},  {-15, 1, K_CHR},  {55, 2, K_NUM},
    {40, 4, K_NUM},   {178, 1, K_NUM},  {-97, 1, K_CHR},  {70, 2, K_NUM},   {94, 1, K_NUM},   {14, 1, K_NUM},
    {172, 1, K_NUM},  {173, 1, K_NUM},  {174, 1, K_NUM},  {175, 1, K_NUM},  {66, 1, K_NUM},   {116, 3, K_NUM},
    {76, 2, K_NUM},   {61, 4, K_NUM},   {104, 3, K_NUM},  {103, 1, K_CHR},  {102, 1, K_CHR},  {176, 1, K_LOG},
    {65, 1, K_LOG},   {109, 3, K_NUM},  {108, 1, K_CHR},  {107, 1, K_CHR},  {177, 1, K_LOG}};

// Writes up to 10 bytes to out, the closing zero included. Red 255, green 128, blue 0 gives
// #FF8000 when opaque and #FF800080 with an alpha of 128.
void colour_of(int first, char *out) {
  long r, g, b, a;
  // For the main colour, source 10, the RGBA values are kept in a separate place; for the others
  // the source is itself the start of the group.
  get_rgba_group(first == 10 ? G_COLRGBA : first, &r, &g, &b, &a);
  // "#RRGGBB", with "AA" when not opaque: written by hand, as this runs for
  // every colour parameter of every drawing call
  static const char hex[] = "0123456789ABCDEF";
  // The mask keeps both hex digits within the table whatever the stored value is.
  long c[4] = {r & 255, g & 255, b & 255, a & 255};
  int n = a == 255 ? 3 : 4;
  *out++ = '#';
  for (int k = 0; k < n; k++) {
    *out++ = hex[c[k] >> 4];
    *out++ = hex[c[k] & 15];
  }
  *out = 0;
}

}  // namespace

// The array must hold 77 sorted names. Not found is reported as 78, past the last row, so a caller
// must test the range before using the result as an index.
long find_par_instr(const char *name, const char *const *names) {
  long lo = 0, hi = 76;
  while (lo <= hi) {
    long mid = (lo + hi) / 2;
    int c = std::strcmp(name, names[mid]);
    if (c == 0) return mid;
    if (c > 0) lo = mid + 1;
    else hi = mid - 1;
  }
  return 78;
}

GRZ_EXPORT long S_find_par_instr(const char *name) { return find_par_instr(name, par_names); }

// Looks up by name, or by row index when name is null. An unknown name or row returns null and
// leaves the outputs untouched. Otherwise values or colour is filled according to kind: values
// needs room for 4 floats and colour for 10 characters. The returned name belongs to the static
// table and must not be freed.
const char *grz_query(const char *name, long index, float *values, char *colour, long *count, long *kind) {
  long row = name ? find_par_instr(name, par_names) : index;
  if (row < 0 || row > 76) return nullptr;
  int src = par_rows[row][0];
  *count = par_rows[row][1];
  *kind = par_rows[row][2];
  if (src > 0) {
    for (long k = 0; k < *count; k++) {
      float v = get_am(src + k);
      // Flags are stored as floats, so anything above 0.5 reads as true.
      values[k] = *kind == K_LOG ? (v > 0.5f ? 1 : 0) : v;
    }
  } else {
    int c = -src;
    switch (c) {
      case 1: values[0] = get_cex(); break;
      case 2: get_mar(&values[0], &values[1], &values[2], &values[3]); break;
      case 3: get_oma(&values[0], &values[1], &values[2], &values[3]); break;
      case 4: get_omi(&values[0], &values[1], &values[2], &values[3]); break;
      case 6: values[0] = (float)get_new(); break;
      case 15:
      case 97:
      case 122:
        values[0] = get_am(c);
        // Codes below 32 are not printable characters, so they are returned as numbers. A stored
        // 65 comes back as "A", a stored 3 as the number 3.
        if (values[0] < 32) *kind = K_NUM;
        break;
      default:
        colour_of(c, colour);
        *kind = K_COL;
    }
  }
  return par_names[row];
}

// No arguments, or a single empty list, asks for all parameters. The result keeps the order of the
// names asked for, and a repeated name gives a repeated element.
s_object *S_query(s_object *, s_object *args, s_evaluator *ev) {
  std::vector<std::string> names;
  bool all = false;
  long n = args ? args->length : 0;
  // A tag wins over the value, so an argument written as cex=2 asks for cex. "NONE" is not in the
  // table and so ends up as an unknown name.
  auto name_of = [&](s_object *a) -> std::string {
    if (*tag_of(a)) return tag_of(a);
    if (a->mode == S_MODE_CHARACTER && a->length > 0 && a->value.Char[0]) return a->value.Char[0];
    return "NONE";
  };
  if (n == 0) {
    all = true;
  } else if (n == 1) {
    s_object *a = arg_el(args, 0);
    // A single argument without a tag may carry many names, as a character vector or as a list. An
    // empty character vector leaves no names, and the call then returns S_void.
    if (*tag_of(a)) names.push_back(tag_of(a));
    else if (a->mode == S_MODE_CHARACTER)
      for (long k = 0; k < a->length; k++) names.push_back(a->value.Char[k] ? a->value.Char[k] : "");
    else if (a->mode == S_MODE_LIST) {
      if (a->length == 0) all = true;
      for (long k = 0; k < a->length; k++) names.push_back(name_of(arg_el(a, k)));
    } else {
      S_error("S_query(), bad par mode!");
    }
  } else {
    for (long k = 0; k < n; k++) names.push_back(name_of(arg_el(args, k)));
  }
  if (all)
    for (long k = 0; k < 77; k++) names.push_back(par_names[k]);
  // In this mode unknown names are passed over silently, otherwise the first one ends the call
  // with an error.
  bool inline_mode = graph_get_ptr()->inline_par_mode == 2;
  std::vector<s_object *> els;
  std::vector<const char *> tags;
  for (const std::string &nm : names) {
    float v[4];
    char colour[16];
    long count, kind;
    const char *tag = grz_query(nm.c_str(), 0, v, colour, &count, &kind);
    if (!tag) {
      if (inline_mode) continue;
      S_error("par '%s' is not a known graphical parameter", nm.c_str());
    }
    s_object *e;
    if (kind == K_COL) {
      e = alcvec(S_MODE_CHARACTER, 1, ev);
      e->value.Char[0] = c_s_cpy(colour, ev);
    } else if (kind == K_LOG) {
      e = alcvec(S_MODE_LOGICAL, count, ev);
      for (long k = 0; k < count; k++) e->value.Long[k] = v[k] != 0;
    } else if (kind == K_CHR) {
      e = alcvec(S_MODE_CHARACTER, count, ev);
      for (long k = 0; k < count; k++) {
        // The stored number is a character code; the second byte ends the string.
        char s[2] = {(char)(long)v[k], 0};
        e->value.Char[k] = c_s_cpy(s, ev);
      }
    } else {
      e = alcvec(S_MODE_SINGLE, count, ev);
      for (long k = 0; k < count; k++) e->value.Float[k] = v[k];
    }
    els.push_back(e);
    tags.push_back(tag);
  }
  if (els.empty()) return S_void;
  s_object *res = alcvec(S_MODE_LIST, (long)els.size(), ev);
  for (size_t k = 0; k < els.size(); k++) {
    els[k]->name = const_cast<char *>(make_name(tags[k], ev)->text);
    res->value.tree[k] = els[k];
  }
  return res;
}

GRZ_EXPORT s_object *S_query_entry(s_object *call, s_object *args, s_evaluator *ev) { return S_query(call, args, ev); }

// Reads up to n points. With an echo type they are fetched and drawn one by one, without one they
// are fetched in a single call, and with noclick a call with a maximum of 0 is made instead.
GRZ_EXPORT s_object *S_rdpen(s_object *call, s_object *args0, s_evaluator *ev) {
  kept_colour kc;
  kc.keep();
  s_object *args = copy_data(args0, nullptr, ev);
  check_arglist(args, ev, "rdpen");
  s_object *saved = S_process_par(call, args, ev, 1);
  long n = 500, noclick = 0;
  char type = 'n';
  for (long i = 0; i < args->length; i++) {
    s_object *a = arg_el(args, i);
    const char *t = tag_of(a);
    if (a->length == 0) continue;
    if (!std::strcmp(t, "n")) {
      /* a missing or infinite count is no number of points (a missing
         integer would read as 9.2e18 and ask for buffers of that size) */
      s_object *d = coevec(a, S_MODE_NUMERIC, 1, 0, ev);
      // An empty or unconvertible value counts as 0, and a fraction is cut off, so 7.9 asks for 7
      // points.
      double v = d && d->mode == S_MODE_NUMERIC && d->length > 0 ? d->value.Double[0] : 0;
      if (!std::isfinite(v)) {
        // The error leaves the function before the put-back at its end, so parameters and colour
        // are restored here first.
        S_process_par(call, arg_el(saved, 0), ev, 0);
        kc.put_back();
        S_error("the number of points n must be a number, not NA or infinite");
      }
      /* room for at most 10^7 points: no one gives more from a pointer, and
         a larger count would only ask for that much memory at once */
      n = v < 0 ? 0 : v > 1e7 ? 10000000L : (long)v;
    }
    else if (!std::strcmp(t, "type")) type = (char)(long)get_dvalue(a);
    else if (!std::strcmp(t, "noclick")) noclick = logical_value(a, call, ev);
  }
  if (n < 0) n = 0;
  // At least one element is allocated so that the buffers have a valid address even for n = 0.
  std::vector<float> x(n > 0 ? n : 1), y(n > 0 ? n : 1);
  s_int got = 0, max = 0;
  if (!noclick && type != 'n') {
    bool xpd = get_xpd();
    // Drawing outside the plot region is allowed while points are echoed, so that a point picked
    // in the margin shows as well. The former setting is put back after the loop.
    set_xpd(1);
    for (long i = 0; i < n; i++) {
      s_int one = 1, c = 0;
      zrdpnz_c(&x[i], &y[i], &c, &one);
      // A read that delivers no point ends the input early; got then holds the number of points
      // read so far.
      if (c <= 0) break;
      got++;
      if (type == 'p' || type == 'o' || type == 'b') grz_pointz(&x[i], &y[i], 1);
      // Lines need a predecessor, so they start with the second point and add one segment at a
      // time.
      if (i > 0 && (type == 'l' || type == 'o')) grz_linesz(&x[i - 1], &y[i - 1], 2);
      if (i > 0 && type == 'b') grz_dlinez(&x[i - 1], &y[i - 1], 2);
    }
    set_xpd(xpd);
  } else if (noclick) {
    max = 0;
    zrdpnz_c(x.data(), y.data(), &got, &max);
  } else {
    max = n;
    zrdpnz_c(x.data(), y.data(), &got, &max);
  }
  s_object *res;
  if (got <= 0) {
    // No points gives an empty vector, not a list, so a caller has to test the length before
    // asking for x and y.
    res = alcvec(S_MODE_SINGLE, 0, ev);
  } else {
    // Read while the in-line parameters are still in force, because they may decide whether an
    // axis is logarithmic.
    bool lx = get_xaxt() == 'l' || get_xlog(), ly = get_yaxt() == 'l' || get_ylog();
    s_object *xs = alcvec(S_MODE_SINGLE, got, ev), *ys = alcvec(S_MODE_SINGLE, got, ev);
    for (s_int i = 0; i < got; i++) {
      // On a log axis the locator works in powers of ten, so a reading of 2 stands for 100.
      xs->value.Float[i] = lx ? std::pow(10.0f, x[i]) : x[i];
      ys->value.Float[i] = ly ? std::pow(10.0f, y[i]) : y[i];
    }
    // With noclick a third element n carries the value that the locator call left in max.
    long m = noclick ? 3 : 2;
    res = alcvec(S_MODE_LIST, m, ev);
    xs->name = const_cast<char *>(make_name("x", ev)->text);
    ys->name = const_cast<char *>(make_name("y", ev)->text);
    res->value.tree[0] = xs, res->value.tree[1] = ys;
    if (noclick) {
      s_object *k = alcvec(S_MODE_INTEGER, 1, ev);
      k->value.Long[0] = max;
      k->name = const_cast<char *>(make_name("n", ev)->text);
      res->value.tree[2] = k;
    }
  }
  S_process_par(call, arg_el(saved, 0), ev, 0);
  kc.put_back();
  return res;
}
