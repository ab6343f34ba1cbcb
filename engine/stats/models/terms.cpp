/*
 * terms.cpp — model formulae into the material of a terms object.
 *
 * terms_pass1 expands a formula (y ~ a*b + c - 1 ...) into its list of
 * terms, counting the variables; S code then sizes the arrays of
 * terms_pass2, which analyses every term into its variables, marks the
 * terms that drop out (duplicates, cancelled minus terms), codes each
 * variable of each term as 1 (by contrasts) or 2 (by indicators) and
 * labels the terms.  Both passes keep their working state in this file's
 * module variables: one formula at a time.  Variables are identified by
 * their text (a name's own text, else the deparsed expression).
 *
 * Beside the passes: un_abbrev (rewrite abbreviated names), good_fit (the
 * best earlier term inside an interaction, also used by the model-matrix
 * builders), bit_generate and bit_xpd (interactions as bit sets) and
 * ems_coef (expected-mean-square coefficients).
 */
#include "core/interface/arg_check.h"
#include "stats/models/terms.h"

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/refcount.h"
#include "core/parse/trees.h"
#include "stats/models/model_util.h"

using namespace models;

namespace {

// ---- module state --------------------------------------------------------
std::vector<s_object *> terms_v;          // pass 1: the terms found so far
long nvars = 0;                            // variables registered so far
long max_vars = 0;                         // pass 2: row length of the code matrix
long response = 0;                         // pass 1: term number; pass 2: index or -1
long intercept = 1;                        // pass 2: intercept counter
long cur_term = 0;                         // pass 2: term being analysed
int found_neg_terms = 0;                   // pass 2: a minus operator was met
std::unordered_map<std::string, long> h_table;  // variable text to number
// pass 2: the caller's arrays
s_int *t_row = nullptr, *t0 = nullptr, *ne_v = nullptr, *or_v = nullptr, *spec_flags = nullptr;
s_object **fa = nullptr;
char **specials = nullptr;
long n_specials = 0;

const char *const constant_names[] = {"TRUE", "T", "FALSE", "F", "NA", "NULL", "NaN", "Inf", nullptr};

bool is_number_mode(int m) { return m == S_MODE_INTEGER || m == S_MODE_SINGLE || m == S_MODE_NUMERIC; }

double number_of(s_object *d) {
  switch (d->mode) {
    case S_MODE_INTEGER: return static_cast<double>(d->value.Long[0]);
    case S_MODE_SINGLE: return d->value.Float[0];
    default: return d->value.Double[0];
  }
}

// The formula operator that a call stands for, or null for an ordinary expression.
const char *operator_of(s_object *e) {
  if (!e || e->mode != S_MODE_CALL || e->length < 2) return nullptr;
  const char *f = call_name(e);
  if (!f) return nullptr;
  if (f[0] && !f[1] && std::strchr("+-*/:~", f[0])) return f;
  if (std::strcmp(f, "%in%") == 0) return f;
  return nullptr;
}

bool is_op(s_object *e, const char *op) {
  const char *o = operator_of(e);
  return o && std::strcmp(o, op) == 0;
}

void check_args(s_object *e, const char *op, s_evaluator *ev) {
  long n = e->length - 1;
  bool two_only = std::strcmp(op, "*") == 0 || std::strcmp(op, "/") == 0 || std::strcmp(op, ":") == 0 ||
                  std::strcmp(op, "%in%") == 0;
  if (two_only && n != 2) fail(ev, "\"%s\" operator in formula given %ld arguments, requires 2", op, n);
  if (!two_only && n > 2) fail(ev, "\"%s\" operator in formula given %ld arguments, requires 1 or 2", op, n);
}

// ---- pass 1 ----------------------------------------------------------------

void add_el(s_object *e, bool expanding, bool reg, s_evaluator *ev) {
  if (reg) {
    std::string text = expr_text(e, ev);
    if (h_table.find(text) == h_table.end()) {
      for (int i = 0; constant_names[i]; i++)
        if (text == constant_names[i]) {
          warn(ev, "\"%s\" is a constant object in S: you should choose a different variable name", text.c_str());
          break;
        }
      h_table.emplace(text, ++nvars);
    }
  }
  if (expanding) terms_v.push_back(e);
}

// Replaces terms [from, to) by the products A:B of the terms of [from, mid)
// and [mid, to).
void interact(size_t from, size_t mid, size_t to, bool replace, s_evaluator *ev) {
  std::vector<s_object *> prods;
  for (size_t a = from; a < mid; a++)
    for (size_t b = mid; b < to; b++) prods.push_back(make_call(":", terms_v[a], terms_v[b], ev));
  if (replace) terms_v.resize(from);
  terms_v.insert(terms_v.end(), prods.begin(), prods.end());
}

void add_terms(s_object *e, bool expanding, s_evaluator *ev) {
  if (!e) return;
  if (e->length == 0 && e->mode != S_MODE_NAME) {
    if (e->mode == S_MODE_BREAK || e->mode == S_MODE_NEXT) {
      const char *w = e->mode == S_MODE_BREAK ? "break" : "next";
      warn(ev, "\"%s\" is reserved in S, but will be used as a name in the formula", w);
      e = alc_name(w, ev);
    } else if (e->mode == S_MODE_MISSING) {
      fail(ev, "Term in formula has mode or class \"missing\" (missing argument?)");
    } else {
      return;
    }
  }
  s_object *d = data_part(e);
  if (is_number_mode(d->mode)) {
    add_el(e, expanding, false, ev);
    return;
  }
  if (d->mode == S_MODE_PAREN && d->length >= 2) {
    add_terms(d->value.tree[1], expanding, ev);
    return;
  }
  const char *op = operator_of(d);
  if (!op) {
    add_el(e, expanding, true, ev);
    return;
  }
  check_args(d, op, ev);
  s_object *x = d->value.tree[1];
  s_object *y = d->length > 2 ? d->value.tree[2] : nullptr;
  switch (op[0]) {
    case '~':
      if (!y) {
        response = 0;
        add_terms(x, expanding, ev);
      } else {
        add_el(x, expanding, true, ev);
        response = static_cast<long>(terms_v.size());
        add_terms(y, expanding, ev);
      }
      return;
    case '+':
      add_terms(x, expanding, ev);
      if (y) add_terms(y, expanding, ev);
      return;
    case '-': {
      size_t start = terms_v.size();
      add_terms(x, expanding, ev);
      if (y) {
        start = terms_v.size();
        add_terms(y, expanding, ev);
      }
      if (expanding)
        for (size_t i = start; i < terms_v.size(); i++) {
          s_object *t = terms_v[i];
          s_object *td = data_part(t);
          if (is_op(td, "-") && td->length == 2)
            terms_v[i] = td->value.tree[1];  // two minus signs cancel
          else
            terms_v[i] = make_call("-", t, nullptr, ev);
        }
      return;
    }
    case '*': {
      size_t from = terms_v.size();
      add_terms(x, expanding, ev);
      size_t mid = terms_v.size();
      add_terms(y, expanding, ev);
      if (expanding) interact(from, mid, terms_v.size(), false, ev);
      return;
    }
    case '/': {
      add_terms(x, expanding, ev);
      size_t mid = terms_v.size();
      add_terms(y, expanding, ev);
      if (expanding)
        for (size_t i = mid; i < terms_v.size(); i++) terms_v[i] = make_call("%in%", terms_v[i], x, ev);
      return;
    }
    case ':': {
      auto grouped = [](s_object *o) {
        s_object *od = data_part(o);
        return od && (od->mode == S_MODE_PAREN || is_op(od, "+"));
      };
      if (expanding && (grouped(x) || grouped(y))) {
        size_t from = terms_v.size();
        add_terms(x, expanding, ev);
        size_t mid = terms_v.size();
        add_terms(y, expanding, ev);
        interact(from, mid, terms_v.size(), true, ev);
      } else {
        add_terms(x, false, ev);
        add_terms(y, false, ev);
        if (expanding) terms_v.push_back(e);
      }
      return;
    }
    default:  // %in%
      add_terms(x, false, ev);
      add_terms(y, false, ev);
      if (expanding) terms_v.push_back(e);
      return;
  }
}

// ---- pass 2 ----------------------------------------------------------------

// Element i of a list the routine was given set to value: the expression
// of the terms (pass 1), a variable (pass 2).  A list made for the call
// alone (list(x + 0)) is given to the routine as it stands, not copied,
// and whatever holds it besides the call counts its components and lets
// go of them again when the call ends: the value stored takes the old
// element's place in those counts, as a component replaced in a held list
// does.  The call's own count on the list (the one beyond its holders')
// counts no components.  The old element is left to its storage frame,
// since the value may hold its parts.
void store_given(s_object **list, long i, s_object *value, s_evaluator *ev) {
  s_object *old = list[i];
  list[i] = value;
  S_arena *a = s_data_arena(list);
  if (!a || a->Type != S_ARENA_TYPE || a->ref_count <= 1 || s_deep_shared_count(a->ref_count)) return;
  int holders = a->ref_count - 1;
  for (int k = 0; k < holders; k++) incr_ref_count(value, 1, nullptr, ev);
  if (old) do_decr_ref_count(old, s_has_components(old->mode) ? 1 : 0, nullptr, holders, 0, ev);
}


void check_special(long v, s_object *e) {
  spec_flags[v] = 0;
  const char *f = call_name(data_part(e));
  if (!f) return;
  for (long i = 0; i < n_specials; i++)
    if (specials[i] && std::strcmp(specials[i], f) == 0) {
      spec_flags[v] = i + 1;
      return;
    }
}

void add_variable(s_object *e, s_evaluator *ev) {
  std::string text = expr_text(e, ev);
  long v;
  auto it = h_table.find(text);
  if (it == h_table.end()) {
    if (nvars >= max_vars) fail(ev, "variable count: expected %ld, found more (var. \"%s\")", max_vars, text.c_str());
    store_given(fa, nvars, e, ev);
    check_special(nvars, e);
    v = nvars++;
    h_table.emplace(text, v);
  } else {
    v = it->second;
  }
  t_row[v] = 1;
  or_v[cur_term] += or_v[cur_term] >= 0 ? 1 : -1;
}

long rec_term(s_object *e, bool analysing, s_evaluator *ev) {
  if (!e || (e->length == 0 && e->mode != S_MODE_NAME)) return 0;
  if (!analysing) {
    add_variable(e, ev);
    return 0;
  }
  s_object *d = data_part(e);
  if (d->mode == S_MODE_LOGICAL && d->length > 0) {
    add_variable(alc_name(d->value.Long[0] ? "T" : "F", ev), ev);
    return 0;
  }
  if (is_number_mode(d->mode) && d->length > 0) {
    or_v[cur_term] = 0;
    double x = number_of(d);
    long v = static_cast<long>(x);
    if (v == 1 || v == -1) return v;
    warn(ev, "constant (%ld) ignored, only +1, -1 count", v);
    return 0;
  }
  if (d->mode == S_MODE_PAREN && d->length >= 2) {
    rec_term(d->value.tree[1], true, ev);
    return 0;
  }
  const char *op = operator_of(d);
  if (op) {
    s_object *x = d->value.tree[1];
    s_object *y = d->length > 2 ? d->value.tree[2] : nullptr;
    if (std::strcmp(op, "%in%") == 0) {
      ne_v[cur_term] = 1;
      if (y) rec_term(y, true, ev);
      rec_term(x, true, ev);
      return 0;
    }
    if (op[0] == '-') {
      found_neg_terms = 1;
      long r = rec_term(x, true, ev);
      if (or_v[cur_term] != 0) {
        or_v[cur_term] = -or_v[cur_term];
        return r;
      }
      return -r;
    }
    if (op[0] == '*' || op[0] == '+' || op[0] == '/' || op[0] == ':') {
      rec_term(x, true, ev);
      if (y) rec_term(y, true, ev);
      return 0;
    }
  }
  add_variable(e, ev);
  return 0;
}

bool rows_equal(const s_int *a, const s_int *b) {
  for (long v = 0; v < nvars; v++)
    if ((a[v] != 0) != (b[v] != 0)) return false;
  return true;
}

bool previous(const s_int *row, long v, long i) {
  for (long k = 0; k < i; k++) {
    if (or_v[k] < 0) continue;
    const s_int *rk = t0 + k * max_vars;
    bool all = true;
    for (long u = 0; u < nvars && all; u++)
      if (u != v && row[u] != 0 && rk[u] == 0) all = false;
    if (all) return true;
  }
  return false;
}

void code_terms(long nterms, bool cancel) {
  for (long i = 0; i < nterms; i++) {
    s_int *ri = t0 + i * max_vars;
    if (cancel && or_v[i] < 0) {
      for (long j = 0; j < nterms; j++)
        if (j != i && or_v[j] > 0 && rows_equal(ri, t0 + j * max_vars)) {
          or_v[i] = or_v[j] = 0;
          break;
        }
    } else if (or_v[i] > 0) {
      for (long j = 0; j < i; j++)
        if (rows_equal(ri, t0 + j * max_vars)) {
          or_v[i] = 0;
          break;
        }
    }
  }
  bool flag = intercept > 0;
  for (long i = 0; i < nterms; i++) {
    if (or_v[i] <= 0) continue;
    s_int *ri = t0 + i * max_vars;
    if (or_v[i] > 1) {
      long k = 0;
      for (long v = 0; v < nvars; v++)
        if (ri[v]) k++;
      or_v[i] = k;
    }
    // codes are decided on the 0/1 row, then written
    std::vector<s_int> codes(static_cast<size_t>(nvars), 0);
    for (long v = 0; v < nvars; v++) {
      if (!ri[v]) continue;
      if (or_v[i] == 1)
        codes[v] = flag ? 1 : 2;
      else
        codes[v] = previous(ri, v, i) ? 1 : 2;
    }
    for (long v = 0; v < nvars; v++) ri[v] = codes[v];
    flag = true;
  }
}

}  // namespace

/* Pass 1: expands the formulae into terms; counts variables and terms. */
void terms_pass1(s_object **forms, s_int *n, s_int *size, s_int *resp) {
  {
    const s_arg_check check("terms_pass1");
    check(forms, check.size(n, "n"), "forms");
    check(size, 1, "size");
    check(resp, 1, "resp");
  }
  s_evaluator *ev = S_evaluator;
  terms_v.clear();
  h_table.clear();
  if (*size > 0) h_table.reserve(static_cast<size_t>(*size));
  response = 0;
  nvars = 0;
  long count = *n;
  for (long i = 0; i < count; i++) add_terms(forms[i], true, ev);
  s_object *ex = alcvec(S_MODE_EXPRESSION, static_cast<long>(terms_v.size()), ev);
  for (size_t i = 0; i < terms_v.size(); i++) ex->value.tree[i] = terms_v[i];
  store_given(forms, 0, ex, ev);
  *n = static_cast<s_int>(terms_v.size());
  *size = nvars;
  *resp = response;
  terms_v.clear();
  h_table.clear();
}

/* Pass 2: analyses, codes and labels the terms of pass 1. */
void terms_pass2(s_object **exprs, s_int *nterms, s_int *mv, s_int *codes, s_int *ne, s_int *order,
                 s_object **vars, char **labels, s_int *int_out, char **specs, s_int *nspecs,
                 s_int *sflags, s_int *resp, s_int *neg) {
  {
    const s_arg_check check("terms_pass2");
    const double nt = check.size(nterms, "nterms"), nv = check.size(mv, "nvars");
    check(exprs, nt, "exprs");
    check(codes, nt * nv, "codes");
    check(ne, nt, "ne");
    check(order, nt, "order");
    check(vars, nv, "vars");
    check(labels, nt, "labels");
    check(int_out, 1, "intercept");
    check(specs, check.size(nspecs, "nspecs"), "specials");
    check(sflags, nv, "sflags");
    check(resp, 1, "resp");
    check(neg, 1, "neg");
  }
  s_evaluator *ev = S_evaluator;
  long nt = *nterms;
  max_vars = *mv;
  if (nt < 0 || max_vars < 0) fail(ev, "Invalid term counts: %ld terms, %ld variables", nt, max_vars);
  t0 = codes;
  ne_v = ne;
  or_v = order;
  fa = vars;
  specials = specs;
  n_specials = *nspecs;
  spec_flags = sflags;
  response = *resp - 1;
  h_table.clear();
  h_table.reserve(static_cast<size_t>(2 * max_vars + 1));
  nvars = 0;
  intercept = 1;
  found_neg_terms = 0;
  for (long k = 0; k < nt; k++) {
    cur_term = k;
    t_row = t0 + k * max_vars;
    long c = rec_term(exprs[k], k != response, ev);
    if (c != 0) {
      if (order[k] != 0) fail(ev, "internal error: rec_term!=0, order!=0, term %ld", k + 1);
      intercept += c > 0 ? 1 : -1;
    }
    std::string label = expr_text(exprs[k], ev);
    labels[k] = c_s_cpy(label.c_str(), ev);
  }
  code_terms(nt, *neg != 0);
  *int_out = intercept > 0 ? 1 : 0;
  // Reported back: whether some term under a minus sign is left uncancelled.
  long left = 0;
  for (long k = 0; k < nt; k++)
    if (order[k] < 0) left = 1;
  *neg = left;
  h_table.clear();
}

namespace {
std::unordered_map<std::string, long> abb_table;
char **abb_full = nullptr;

void do_un_abb(s_object *e, s_evaluator *ev, s_object **slot) {
  if (!e) return;
  if (e->mode == S_MODE_NAME) {
    auto it = abb_table.find(e->value.name ? e->value.name : "");
    if (it != abb_table.end() && slot) *slot = alc_name(abb_full[it->second - 1], ev);
    return;
  }
  if (e->mode == S_MODE_CALL) {
    for (long i = 1; i < e->length; i++) do_un_abb(e->value.tree[i], ev, &e->value.tree[i]);
    return;
  }
  if (e->mode >= S_FIRST_TOKEN && e->mode <= S_LAST_TOKEN && s_has_components(e->mode) &&
      (S_token_info[e->mode - S_FIRST_TOKEN] & S_TOKEN_EXPRESSION))
    for (long i = 0; i < e->length; i++) do_un_abb(e->value.tree[i], ev, &e->value.tree[i]);
  else if (e->mode == S_MODE_LIST || e->mode == S_MODE_EXPRESSION || e->mode == S_MODE_STRUCTURE)
    for (long i = 0; i < e->length; i++) do_un_abb(e->value.tree[i], ev, &e->value.tree[i]);
}
}  // namespace

/* Replaces abbreviated names in the expression held by element 1. */
void un_abbrev(s_object **expr, char **abb, char **full, s_int *n) {
  {
    const s_arg_check check("un_abbrev");
    const double nn = check.size(n, "n");
    check(expr, 1, "expr");
    check(abb, nn, "abb");
    check(full, nn, "full");
  }
  s_evaluator *ev = S_evaluator;
  abb_table.clear();
  abb_full = full;
  for (long i = 0; i < *n; i++) {
    const char *a = abb[i] ? abb[i] : "";
    if (!abb_table.emplace(a, i + 1).second) fail(ev, "Abbreviation \"%s\" appears more than once", a);
  }
  s_object *e = expr[0];
  if (e && e->mode == S_MODE_NAME) {
    auto it = abb_table.find(e->value.name ? e->value.name : "");
    if (it != abb_table.end()) expr[0] = alc_name(full[it->second - 1], ev);
  } else {
    do_un_abb(e, ev, &expr[0]);
  }
  abb_table.clear();
}

/* The best earlier term contained in what is left of an interaction. */
long models_good_fit(const s_int *factors, long k, const s_int *rest, const s_int *order, long n) {
  long best = -1, best_order = 0;
  for (long j = 0; j < k; j++) {
    if (order[j] <= 0) continue;
    const s_int *col = factors + j * n;
    bool inside = true, any = false;
    for (long v = 0; v < n && inside; v++)
      if (col[v] > 0) {
        any = true;
        if (rest[v] != col[v]) inside = false;
      }
    if (inside && any && order[j] > best_order) {
      best = j;
      best_order = order[j];
    }
  }
  if (best >= 0) return best + 1;
  for (long v = 0; v < n; v++)
    if (rest[v] > 0) return -(v + 1);
  return 0;
}

void good_fit(s_int *factors, s_int *k, s_int *rest, s_int *order, s_int *n) {
  {
    const s_arg_check check("good_fit");
    const double kk = static_cast<double>(check.known(k, "k")), nn = check.size(n, "n");
    check(factors, kk * nn, "factors");
    check(rest, nn, "rest");
    check(order, kk, "order");
  }
  *k = models_good_fit(factors, *k, rest, order, *n);
}

/* All interactions of up to `top` of nf factors, as bit sets. */
void bit_generate(s_int *bits, s_int *end, s_int *nf, s_int *top) {
  {
    const s_arg_check check("bit_generate");
    const double cap = static_cast<double>(check.known(end, "end"));
    check.known(nf, "nf");
    check(top, 1, "top");
    check(bits, cap, "bits");
  }
  s_evaluator *ev = S_evaluator;
  long nfac = *nf, cap = *end, written = 0;
  if (nfac > 26) {
    warn(ev, "Warning: only 26 factors allowed");
    nfac = 26;
  }
  if (cap <= 0) {
    *end = 0;
    return;
  }
  for (long i = 0; i < nfac; i++) {
    if (written >= cap) return;
    bits[written++] = 1L << i;
  }
  long prev_start = 0, prev_end = written;
  for (long ord = 2; ord <= *top; ord++) {
    for (long p = prev_start; p < prev_end; p++) {
      s_int b = bits[p];
      long high = 63 - __builtin_clzl(static_cast<unsigned long>(b));
      for (long f = high + 1; f < nfac; f++) {
        if (written >= cap) return;
        bits[written++] = b | (1L << f);
      }
    }
    prev_start = prev_end;
    prev_end = written;
  }
  *end = written;
}

/* Expands bit sets into columns of factor numbers. */
void bit_xpd(s_int *bits, s_int *count, s_int *out, s_int *nf) {
  {
    const s_arg_check check("bit_xpd");
    const double c = static_cast<double>(check.known(count, "count")), f = check.size(nf, "nf");
    check(bits, c, "bits");
    check(out, c * f, "out");
  }
  long nfac = *nf;
  for (long i = 0; i < *count; i++) {
    s_int *col = out + i * nfac;
    long k = 0;
    for (long f = 0; f < nfac && f < 63; f++)
      if (bits[i] & (1L << f)) col[k++] = f + 1;
  }
}

/* Coefficient matrix of expected mean squares. */
void ems_coef(double *m, s_int *bits, double *coef, s_int *n) {
  {
    const s_arg_check check("ems_coef");
    const double nn = check.size(n, "n");
    check(m, (nn + 1) * (nn + 1), "m");
    check(bits, nn, "bits");
    check(coef, nn, "coef");
  }
  long nn = *n, ld = nn + 1;
  m[nn + nn * ld] = 1;
  for (long i = 0; i < nn; i++) {
    m[nn + i * ld] = 1;
    for (long j = 0; j < nn; j++)
      if ((bits[j] & bits[i]) == bits[i]) m[j + i * ld] = coef[j];
  }
}
