/*
 * params.cpp — graphical parameters by name: par(), the in-line parameters
 * of a plotting call (applied for the call and put back afterwards), and
 * the clean-up of a high-level call's arguments.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/builtins/lists.h"
#include "core/builtins/na.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/parse/trees.h"
#include "graphlib/grzlib.h"

using namespace gr;

namespace {

struct entry {
  const char *name;
  int count;
};
const entry grzset_table[52] = {
    {"pch", 1},        {"cex", 1},       {"bty", 1},       {"lab", 3},       {"csi", 1},
    {"srt", 1},        {"crt", 1},       {"adj", 1},       {"smo", 1},       {"las", 1},
    {"lty", 1},        {"lwd", 1},       {"col", 1},       {"xaxs", 1},      {"yaxs", 1},
    {"xaxt", 1},       {"yaxt", 1},      {"xaxp", 3},      {"yaxp", 3},      {"exp", 1},
    {"tck", 1},        {"mgp", 3},       {"xpd", 1},       {"err", 1},       {"mkh", 1},
    {"blk", 1},        {"font", 1},      {"ask", 1},       {"use.global.palette", 1},
    {"single.col.par.mode", 1},          {"col.mode", 1},  {"col.main", 1},  {"col.sub", 1},
    {"col.axis", 1},   {"col.lab", 1},   {"fg", 1},        {"bg", 1},        {"cex.axis", 1},
    {"cex.lab", 1},    {"cex.main", 1},  {"cex.sub", 1},   {"font.axis", 1}, {"font.lab", 1},
    {"font.main", 1},  {"font.sub", 1},  {"srt.axis", 1},  {"srt.lab", 1},   {"srt.main", 1},
    {"srt.sub", 1},    {"xlog", 1},      {"ylog", 1},      {"ps", 1}};

const char *const par_only[22] = {"bg",  "pty", "mar", "omd", "omi", "oma", "mai", "mfrow", "mfcol", "csm",  "fty",
                                  "fig", "plt", "mfg", "mex", "usr", "pin", "fin", "new",   "xlog",  "ylog", "ps"};

char as_char(s_object *v) { return (char)(long)get_dvalue(v); }

/* The first value of a size factor (cex, csi, mex): a missing, infinite or
 * non-positive one is refused before anything changes, since every size
 * derived from it would be undefined on the device from then on.  An
 * integer or logical NA reads as a huge number, so it is looked for here. */
double positive_value(const char *name, s_object *v) {
  double x = get_dvalue(v);
  s_object *e = coevec(v, S_MODE_ANY, 1, 0, S_evaluator);
  bool na = (e->mode == S_MODE_LOGICAL || e->mode == S_MODE_INTEGER) && e->value.Long[0] == S_INT_NA;
  if (na || !(x > 0) || !std::isfinite(x) || !std::isfinite((float)x) || !((float)x > 0))
    S_error("Graphical parameter %s must be finite and positive", name);
  return x;
}
double d(s_object *v, long i) { return getdvalues(v, i); }

void set_col_param(s_object *value) {
  long n = set_attr_rgba_col(value, 1);
  long r, g, b, a;
  get_colrgba(&r, &g, &b, &a);
  double slot;
  if (n == 99999) slot = 0;
  else if (r == 255 && g == 255 && b == 255 && a == 0) slot = 0;
  else if (n == -1) slot = 1;
  else slot = (double)(n + 1);
  set_am(G_COL, slot);
}

/* A missing value among a parameter's values: the integer NA would be read
 * as a huge number (las, tck, lab, xpd and ask set on), a real NA as no
 * number at all. */
bool has_na(s_object *v) {
  s_object *x = coevec(v, S_MODE_ANY, 1, 0, S_evaluator);
  for (long i = 0; i < x->length; i++) switch (x->mode) {
      case S_MODE_LOGICAL:
      case S_MODE_INTEGER:
        if ((uint64_t)x->value.Long[i] == S_NA_BITS) return true;
        break;
      case S_MODE_SINGLE:
        if (std::isnan(x->value.Float[i])) return true;
        break;
      case S_MODE_NUMERIC:
        if (std::isnan(x->value.Double[i])) return true;
        break;
      default: return false;
    }
  return false;
}

/* Refuses a parameter given NA, before anything is set.  Colours (NA is no
 * colour name: the default colour with a warning), pch and font (the
 * default with a warning) and the sizes (refused as not positive) keep
 * their own handling; in-line, so do the attributes a plotting call reads
 * point by point (a point with an NA attribute is not drawn) and the text
 * rotation and adjustment, which the call only reads. */
void refuse_na(const char *name, s_object *value, bool in_line) {
  static const char *const own_handling[] = {"col", "col.main", "col.sub", "col.axis", "col.lab", "fg", "bg",
                                             "pch", "font",     "cex",     "mex",      "csi",     nullptr};
  static const char *const per_point[] = {"lwd", "lty", "srt", "adj", nullptr};
  if (!name || !value || value->length == 0) return;
  for (const char *const *k = own_handling; *k; k++)
    if (!std::strcmp(name, *k)) return;
  if (in_line)
    for (const char *const *k = per_point; *k; k++)
      if (!std::strcmp(name, *k)) return;
  bool known = false;
  for (int j = 0; j < 52 && !known; j++) known = std::strcmp(name, grzset_table[j].name) == 0;
  for (int j = 0; j < 22 && !known; j++) known = std::strcmp(name, par_only[j]) == 0;
  if (known && has_na(value)) S_error("Graphical parameter %s must not be NA", name);
}

}  // namespace

void grz_grzset(const char *name, s_object *value) {
  if (!name) return;
  int k = -1;
  for (int j = 0; j < 52 && k < 0; j++)
    if (std::strcmp(name, grzset_table[j].name) == 0) k = j;
  if (k < 0) return;
  if (!value || value->length == 0) return;
  if (value->mode == S_MODE_STRUCTURE) {
    S_warning("Graphical parameter %s has attributes", name);
    S_error("Remove attributes from graphical parameters with as.vector");
  }
  if (value->length > grzset_table[k].count && graph_get_ptr()->inline_par_mode != 2)
    S_warning("Too many values for parameter %s; some ignored", name);
  // one branch per table entry, chosen by its place in the table
  switch (k) {
    case 0:  // pch
      setpch(value, 0, 1);
      break;
    case 1:  // cex
      positive_value(name, value);
      setcex(value, 0, 1);
      break;
    case 5:  // srt
      setsrt(value, 0, 1);
      break;
    case 7:  // adj
      setadj(value, 0, 1);
      break;
    case 10:  // lty
      setlty(value, 0, 1);
      break;
    case 11:  // lwd
      setlwd(value, 0, 1);
      break;
    case 26:  // font
      setfont(value, 0, 1);
      break;
    case 2:  // bty
      set_bty(as_char(value));
      break;
    case 13:  // xaxs
      set_xaxs(as_char(value));
      break;
    case 14:  // yaxs
      set_yaxs(as_char(value));
      break;
    case 15:  // xaxt
      set_xaxt(as_char(value));
      break;
    case 16:  // yaxt
      set_yaxt(as_char(value));
      break;
    case 25:  // blk
      set_blk(as_char(value));
      break;
    case 3:  // lab
      set_lab((long)d(value, 0), (long)d(value, 1), (long)d(value, 2));
      break;
    case 17:  // xaxp
      set_xaxp((float)d(value, 0), (float)d(value, 1), (float)d(value, 2));
      break;
    case 18:  // yaxp
      set_yaxp((float)d(value, 0), (float)d(value, 1), (float)d(value, 2));
      break;
    case 21:  // mgp
      set_mgp((float)d(value, 0), (float)d(value, 1), (float)d(value, 2));
      break;
    case 4:  // csi
      set_csi(positive_value(name, value));
      break;
    case 6:  // crt
      set_crt(get_dvalue(value));
      break;
    case 8:  // smo
      set_smo(get_dvalue(value));
      break;
    case 9:  // las
      set_las(get_dvalue(value));
      break;
    case 20:  // tck
      set_tck(get_dvalue(value));
      break;
    case 23:  // err
      set_err(get_dvalue(value));
      break;
    case 24:  // mkh
      set_mkh(get_dvalue(value));
      break;
    case 37:  // cex.axis
      set_cexaxis(get_dvalue(value));
      break;
    case 38:  // cex.lab
      set_cexlab(get_dvalue(value));
      break;
    case 39:  // cex.main
      set_cexmain(get_dvalue(value));
      break;
    case 40:  // cex.sub
      set_cexsub(get_dvalue(value));
      break;
    case 41:  // font.axis
      set_fontaxis(get_dvalue(value));
      break;
    case 42:  // font.lab
      set_fontlab(get_dvalue(value));
      break;
    case 43:  // font.main
      set_fontmain(get_dvalue(value));
      break;
    case 44:  // font.sub
      set_fontsub(get_dvalue(value));
      break;
    case 45:  // srt.axis
      set_srtaxis(get_dvalue(value));
      break;
    case 46:  // srt.lab
      set_srtlab(get_dvalue(value));
      break;
    case 47:  // srt.main
      set_srtmain(get_dvalue(value));
      break;
    case 48:  // srt.sub
      set_srtsub(get_dvalue(value));
      break;
    case 19:  // exp
      set_exp((long)get_dvalue(value));
      break;
    case 49:  // xlog
      set_xlog((long)get_dvalue(value));
      break;
    case 50:  // ylog
      set_ylog((long)get_dvalue(value));
      break;
    case 51:  // ps
      set_ps((long)get_dvalue(value));
      break;
    case 22:  // xpd
      set_xpd(get_dvalue(value) > 0.5);
      break;
    case 27:  // ask
      set_ask(get_dvalue(value) > 0.5);
      break;
    case 28:  // use.global.palette
      set_palette_mode((long)get_dvalue(value));
      break;
    case 29:  // single.col.par.mode
      set_single_col_mode((long)get_dvalue(value));
      break;
    case 30:  // col.mode
      set_colmode((long)get_dvalue(value));
      break;
    case 12:  // col
      set_col_param(value);
      break;
    case 31:  // col.main
      set_attr_rgba_col(value, 4);
      break;
    case 32:  // col.sub
      set_attr_rgba_col(value, 5);
      break;
    case 33:  // col.axis
      set_attr_rgba_col(value, 2);
      break;
    case 34:  // col.lab
      set_attr_rgba_col(value, 3);
      break;
    case 35:  // fg
      set_attr_rgba_col(value, 7);
      break;
    case 36:  // bg
      set_attr_rgba_col(value, 6);
      break;
    default:
      break;
  }
}

void grz_setpar_setcex_all(float f) {
  set_cex(f);
  set_cexmain(1.5 * f);
  set_cexsub(f);
  set_cexlab(f);
  set_cexaxis(f);
  set_mex(f);
}

void grz_setpar(const char *name, s_object *value) {
  if (!name || !value || value->length == 0) return;
  std::string n = name;
  auto f = [&](long i) { return (float)d(value, i); };
  if (n == "pty") set_pty(as_char(value));
  else if (n == "csm") set_csm(as_char(value));
  else if (n == "fty") set_fty(as_char(value));
  else if (n == "mar") set_mar(f(0), f(1), f(2), f(3));
  else if (n == "omd") set_omd(f(0), f(1), f(2), f(3));
  else if (n == "omi") set_omi(f(0), f(1), f(2), f(3));
  else if (n == "oma") set_oma(f(0), f(1), f(2), f(3));
  else if (n == "mai") set_mai(f(0), f(1), f(2), f(3));
  else if (n == "mfg") set_mfg(f(0), f(1), f(2), f(3));
  else if (n == "usr") set_usr(f(0), f(1), f(2), f(3));
  else if (n == "fig") grz_drfigz(f(0), f(1), f(2), f(3));
  else if (n == "plt") grz_drpltz(f(0), f(1), f(2), f(3));
  else if (n == "pin") grz_inpltz(f(0), f(1));
  else if (n == "fin") grz_infigz(f(0), f(1));
  else if (n == "mex") set_mex(positive_value(name, value));
  else if (n == "new") set_new((int)(long)get_dvalue(value));
  else if (n == "xlog") set_xlog((long)get_dvalue(value));
  else if (n == "ylog") set_ylog((long)get_dvalue(value));
  else if (n == "ps") set_ps((long)get_dvalue(value));
  else if (n == "mfrow" || n == "mfcol") {
    float r = f(0), c = f(1);
    long k = (long)std::max(r, c);
    k = std::clamp(k, 1L, 5L);
    if (k > 2) grz_setpar_setcex_all(0.5f);
    if (n == "mfrow") grz_mfrowz((long)r, (long)c);
    else grz_mfcolz((long)r, (long)c);
    if (k <= 2) grz_setpar_setcex_all(1.0f);
  }
}

GRZ_EXPORT s_object *S_par(s_object *, s_object *args, s_evaluator *ev) {
  gr::colour_warnings_once once;
  zinitz_c();
  s_object *list = nullptr, *chars = nullptr;
  for (long i = 0; i < args->length; i++) {
    s_object *a = arg_el(args, i);
    if (*tag_of(a)) continue;
    /* a list with names of its own (built with c() or names()) is a
       structure: its data are the list, named by those names */
    if (a->mode == S_MODE_STRUCTURE) {
      s_object *d = coevec(a, S_MODE_ANY, 1, 0, ev);
      if (d->mode == S_MODE_LIST) a = d;
    }
    if (a->mode == S_MODE_LIST) list = ASlist(a), chars = nullptr;
    else if (a->mode == S_MODE_CHARACTER) chars = a, list = nullptr;
  }
  if (list) {
    for (long i = 0; i < list->length; i++) refuse_na(tag_of(arg_el(list, i)), arg_el(list, i), false);
    for (long i = 0; i < list->length; i++) {
      s_object *el = arg_el(list, i);
      const char *name = *tag_of(el) ? tag_of(el) : "<no tag>";
      grz_grzset(name, el);
      grz_setpar(name, el);
    }
  } else if (chars) {
    S_error("par arguments unknown!");
  }
  return S_void;
}

s_object *S_process_par(s_object *call, s_object *args, s_evaluator *ev, long mode) {
  s_object *result = alcvec(S_MODE_LIST, 2, ev);
  result->value.tree[0] = alcvec(S_MODE_LIST, 0, ev);
  result->value.tree[1] = alcvec(S_MODE_LOGICAL, args ? args->length : 0, ev);
  graph_color_state *g = graph_get_ptr();
  long saved_mode = g->inline_par_mode;
  g->inline_par_mode = 2;
  s_object *old = nullptr;
  if (mode == 1) {
    // the values are checked before anything is set (put back values are not)
    if (args && args->mode == S_MODE_LIST)
      for (long i = 0; i < args->length; i++) refuse_na(tag_of(arg_el(args, i)), arg_el(args, i), true);
    zinitz_c();
    set_colmode(g->use_global_palette);
    set_palette_mode(g->use_global_palette);
    old = args && args->length > 0 ? S_query(call, args, ev) : nullptr;
    if (old && old != S_void && old->length > 0) setpars(call, args, ev);
  } else if (args && args != S_void && args->length > 0) {
    setpars(call, args, ev);
  }
  g->inline_par_mode = saved_mode;
  if (mode == 1 && old && old != S_void && old->length > 0) {
    result->value.tree[0] = old;
  }
  return result;
}

void setpars(s_object *, s_object *args, s_evaluator *ev) {
  if (!args || args->mode != S_MODE_LIST || args->length == 0) return;
  if (args->length == 1 && !*tag_of(arg_el(args, 0))) {
    /* A single untagged argument: character names carry no value, a list
     * stands for its elements, anything else is not a parameter set. */
    s_object *a = arg_el(args, 0);
    if (a->mode == S_MODE_CHARACTER) return;
    if (a->mode != S_MODE_LIST) S_error("S_query(), bad par mode!");
    if (a->length == 0) return;
    args = a;
  }
  if (graph_get_ptr()->inline_par_mode != 2) return;
  for (long i = 0; i < args->length; i++) {
    s_object *a = arg_el(args, i);
    const char *tag = tag_of(a);
    if (!*tag) continue;
    float v[4];
    char colour[16];
    long count, kind;
    if (!grz_query(tag, 0, v, colour, &count, &kind)) continue;
    s_object *value = coevec(a, S_MODE_ANY, 1, 0, ev);
    grz_grzset(tag, value);
    grz_setpar(tag, value);
  }
}

long find_arg(s_object *args, s_evaluator *, const char *name) {
  if (!args || !name) S_error("NULL parameter in find_arg!");
  for (long i = 0; i < args->length; i++)
    if (std::strcmp(tag_of(arg_el(args, i)), name) == 0) return i;
  return -1;
}

long remove_arg_from_arglist(s_object *args, s_evaluator *ev, const char *fname, const char *name, long warn) {
  if (!args || !name) S_error("NULL parameter in remove_arg_from_arglist!");
  long k = find_arg(args, ev, name);
  if (k < 0) return 0;
  if (warn) S_warning("parameter \"%s\" could not be set in high-level %s() function", name, fname);
  delete_el(args, k + 1, ev);
  return 1;
}

void check_arglist(s_object *args, s_evaluator *ev, const char *fname) {
  for (int j = std::strcmp(fname, "symbols") == 0 ? 1 : 0; j < 22; j++)
    remove_arg_from_arglist(args, ev, fname, par_only[j], 0);
  if (std::strcmp(fname, "plot") != 0) remove_arg_from_arglist(args, ev, fname, "log", 1);
  for (const char *axt : {"xaxt", "yaxt"}) {
    long k = find_arg(args, ev, axt);
    if (k < 0) continue;
    const char *s = string_value(arg_el(args, k), ev);
    if (!s || !*s) S_error("invalid value specified for graphics parameter \"%s\"", axt);
    if (s[0] == 'n') continue;
    if (s[0] == 'l') {
      std::string w = std::string(axt) + " = 'l'";
      S_warning("parameter \"%s\" could not be set in high-level %s() function", w.c_str(), fname);
    }
    delete_el(args, k + 1, ev);
  }
}

void check_arg_names(s_object *args, const char *const *own, const char *const *prefix) {
  if (!args) return;
  for (long i = 0; i < args->length; i++) {
    const char *t = tag_of(arg_el(args, i));
    if (!t || !*t) continue;
    bool known = std::strcmp(t, "log") == 0 || S_find_par_instr(t) < 77;
    for (int j = 0; j < 52 && !known; j++) known = std::strcmp(t, grzset_table[j].name) == 0;
    for (int j = 0; j < 22 && !known; j++) known = std::strcmp(t, par_only[j]) == 0;
    for (const char *const *k = own; k && *k && !known; k++) known = std::strcmp(t, *k) == 0;
    for (const char *const *k = prefix; k && *k && !known; k++) known = check_argkey(t, *k) != 0;
    if (!known) S_error("Invalid argument name: %s", t);
  }
}

int check_argkey(const char *tag, const char *full) {
  if (!tag || !full) return 0;
  size_t n = std::strlen(full);
  if (n > 63) S_error("argument is too long: %s", full);
  size_t t = std::strlen(tag);
  return t >= 1 && t <= n && std::strncmp(tag, full, t) == 0;
}
