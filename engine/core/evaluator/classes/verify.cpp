/*
 * verify.cpp — object verification, validity functions and arrays.
 *
 * A check walks an object against its class: the slot count, the class of
 * each slot (recursively), or only the class's validity function when it
 * has one.  A failure is a message (nested failures prefixed by the path of
 * slot names); callers turn it into an error or drop the class.  The same
 * walk gives objects read from old data their real class and brings old
 * comment expressions to the current form.  Arrays and matrices keep the
 * attribute layout (data, .Dim, .Dimnames); here their extents are checked,
 * vectors become arrays from given dimensions or dimension names, and the
 * class follows from the number of extents.
 */
#include "core/evaluator/signals.h"
#include "core/evaluator/classes/verify.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/builtins/attributes.h"
#include "core/builtins/call_builders.h"
#include "core/builtins/object_util.h"
#include "core/evaluator/classes/objects.h"
#include "core/evaluator/classes/paths.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/refcount.h"
#include "core/parse/tokens.h"

using namespace vsub;

namespace {

// Modes of comment expressions: the old form, a comment piece of it, and
// the current form.
constexpr long S_MODE_OLD_COMMENT = 309;
constexpr long S_MODE_COMMENT_PIECE = 319;
constexpr long S_MODE_COMMENT_EXPR = 314;

// Messages live until the next verification: callers copy what they keep.
std::string verify_message;

const char *keep(const std::string &s) {
  verify_message = s;
  return verify_message.c_str();
}

std::string fmt(const char *f, ...) __attribute__((format(printf, 1, 2)));
std::string fmt(const char *f, ...) {
  char buf[2048];
  va_list ap;
  va_start(ap, f);
  std::vsnprintf(buf, sizeof buf, f, ap);
  va_end(ap);
  return buf;
}

bool is_recursive(s_object *x) { return x && s_has_components(x->mode); }

const char *element_name(s_object *x, s_class *c, long i) {
  if (c->nslots > 0 && c->slot_names && i < c->nslots) return c->slot_names->value.Char[i];
  s_object *e = x->value.tree[i];
  return e->name && *e->name ? e->name : nullptr;
}

bool instance_of(s_object *e, s_class *k) {
  if (e->Class == k || k == s_ANY_class) return true;
  if (!k->index) make_s_class(k->name, 1, S_evaluator);
  return isObjectIndex(e, k->index, e->Class) == 1;
}

// Full check; empty string when valid.
std::string verify_rec(s_object *x, const char *prefix, int fix, s_evaluator *ev);

std::string class_verify_rec(s_object *x, const char *prefix, s_evaluator *ev) {
  stack_guard("class_verify_rec");
  if (!is_recursive(x)) return "";
  s_class *c = x->Class;
  if (c->index && !c->meta_name) find_class_rep(c);
  if (c->nslots > 0 && c->Virtual != 1 && x->length != c->nslots)
    return fmt(" %s: Expected %d slots, got %d", prefix, c->nslots, static_cast<int>(x->length));
  for (long i = 0; i < x->length; i++) {
    s_object *e = x->value.tree[i];
    const char *nm = element_name(x, c, i);
    if (c->nslots > 0 && i < c->nslots && !instance_of(e, c->slot_classes[i])) {
      if (*prefix)
        return fmt("in slot/element \"%s\" of object of class \"%s\": slot \"%s\" had class \"%s\", wanted \"%s\"", prefix,
                   c->name, nm, class_name(e), c->slot_classes[i]->name);
      return fmt("in object of class \"%s\": slot \"%s\" had class \"%s\", wanted \"%s\"", c->name, nm, class_name(e),
                 c->slot_classes[i]->name);
    }
    std::string m = class_verify_rec(e, nm ? nm : "", ev);
    if (!m.empty()) return fmt("%s: %s", prefix, m.c_str());
  }
  return "";
}

std::string verify_rec(s_object *x, const char *prefix, int fix, s_evaluator *ev) {
  stack_guard("verify_rec");
  if (!x) return "";
  s_class *c = x->Class;
  if (!c || c == s_common_class || (is_structure(x) && c == s_structure_class)) {
    s_modernize_class(x);
    c = x->Class;
  }
  if (c->index && !c->meta_name) find_class_rep(c);
  if (c->validity) {
    int had = ev->_S_options ? ev->_S_options->Check : 0;
    if (ev->_S_options) ev->_S_options->Check = 0;
    s_object *r;
    try {
      s_object *h = share_header(x, ev);
      h->name = s_empty_string;
      r = Eval(CALL_1_F(c->validity, h), ev->_Nframe, ev);
    } catch (...) {
      if (ev->_S_options) ev->_S_options->Check = had;
      throw;
    }
    if (ev->_S_options) ev->_S_options->Check = had;
    std::string text;
    if (r->mode == S_MODE_LOGICAL && r->length >= 1) {
      if (r->value.Long[0] == 1) return "";
      text = "Validity test failed";
    } else if (r->length < 1 || s_has_components(r->mode)) {
      // nothing to read as the text (NULL, an empty vector, a list): said
      // as such rather than as a failed conversion of the value
      text = fmt("the validity method of class \"%s\" returned an object of class \"%s\" and length %ld, "
                 "not TRUE or a text",
                 c->name, class_name(r), static_cast<long>(r->length));
    } else {
      text = string_value(r->mode == S_MODE_CHARACTER ? r : coevec(r, S_MODE_CHARACTER, 0, 1, ev), ev);
    }
    return fmt("%s: %s", prefix, text.c_str());
  }
  if (is_recursive(x)) {
    if (is_structure(x) && std::strcmp(c->name, "matrix") == 0) return "";
    if (c->nslots > 0 && c->Virtual != 1 && x->length != c->nslots)
      return fmt(" %s: Expected %d slots, got %d", prefix, c->nslots, static_cast<int>(x->length));
    for (long i = 0; i < x->length; i++) {
      s_object *e = x->value.tree[i];
      const char *nm = element_name(x, c, i);
      if (c->nslots > 0 && i < c->nslots && !instance_of(e, c->slot_classes[i]))
        return fmt("%s (Slot %s): class \"%s\" (wanted \"%s\")", prefix, nm, class_name(e), c->slot_classes[i]->name);
      if (!is_recursive(e)) continue;
      s_object *w = fix ? share_header(e, ev) : e;
      std::string m = verify_rec(w, nm ? nm : "", fix, ev);
      if (!m.empty()) return fmt("%s: %s", prefix, m.c_str());
      if (fix && w != e) {
        if (w->value.Long == e->value.Long && w->length == e->length)
          e->Class = w->Class;
        else
          x->value.tree[i] = s_copy_for_replace(x, w, ev);
      }
    }
  }
  if (x->mode == S_MODE_OLD_COMMENT) take_header(x, comment_out(x), ev);
  return "";
}

bool verification_off(s_object *x, s_evaluator *ev) {
  if (x && x->Class == s_common_class) return false;
  const s_options *o = ev->_S_options;
  return !o || (o->S_verify_level < 1 && o->Check == 0);
}

}  // namespace

const char *verify_object(s_object *x, const char **out) {
  s_evaluator *ev = S_evaluator;
  if (out) *out = nullptr;
  if (!x || verification_off(x, ev)) return nullptr;
  int fix = !s_has_counted_data(x) || get_ref_count(x, ev) <= 1;
  std::string m = verify_rec(x, "", fix, ev);
  if (m.empty()) return nullptr;
  if (!out) S_error_ev(ev, "Invalid object %s", m.c_str());
  *out = keep(m);
  return *out;
}

void verify_object_or_unclass(s_object *x, int level) {
  s_evaluator *ev = S_evaluator;
  std::string m;
  switch (level) {
    case 0: return;
    case 1: m = class_verify_rec(x, "", ev); break;
    case 2: m = verify_rec(x, "", !s_has_counted_data(x) || get_ref_count(x, ev) < 2, ev); break;
    default: S_error_ev(ev, "Unknown verification level: %d", level);
  }
  if (!m.empty() && is_structure(x) && class_is(x, "matrix")) set_class(x, alcvec(S_MODE_CHARACTER, 0, ev), ev);
}

const char *do_class_verify(s_object *x, const char *prefix, s_evaluator *ev) {
  std::string m = class_verify_rec(x, prefix ? prefix : "", ev);
  return m.empty() ? nullptr : keep(m);
}

const char *do_verify(s_object *x, const char *prefix, int fix, s_evaluator *ev) {
  std::string m = verify_rec(x, prefix ? prefix : "", fix, ev);
  return m.empty() ? nullptr : keep(m);
}

s_object *S_c_validObject(s_object *x, s_object *test_only) {
  s_evaluator *ev = S_evaluator;
  if (!absent(test_only) && logical_value(test_only, nullptr, ev) == 1) {
    std::string m = verify_rec(x, "", 0, ev);
    if (m.empty()) return S_LOGICAL_VECTOR(1, ev);
    return STRING_VECTOR(c_s_cpy(m.c_str(), ev), ev);
  }
  if (s_has_counted_data(x) && get_ref_count(x, ev) > 1) x = copy_data(x, nullptr, ev);
  std::string m = verify_rec(x, "", 1, ev);
  if (!m.empty()) S_error_ev(ev, "invalid object: %s", m.c_str());
  return x;
}

s_object *comment_out(s_object *x) {
  // Old comment expressions hold their comments (mode 319) mixed with the
  // code they annotate; the current form keeps the comments as one
  // character vector and the last piece of code (void when there is none).
  s_evaluator *ev = S_evaluator;
  if (!x || x->mode != S_MODE_OLD_COMMENT) return x;
  std::vector<char *> texts;
  s_object *code = S_void;
  for (long i = 0; i < x->length; i++) {
    s_object *e = x->value.tree[i];
    if (!e) continue;
    if (e->mode != S_MODE_COMMENT_PIECE) {
      code = e;
      continue;
    }
    for (long j = 0; j < e->length; j++) {
      s_object *t = e->value.tree[j];
      if (!t) continue;
      s_object *c = t->mode == S_MODE_CHARACTER ? t : coevec(t, S_MODE_CHARACTER, 0, 1, ev);
      for (long k = 0; k < c->length; k++) texts.push_back(c->value.Char[k]);
    }
  }
  s_object *comments = alcvec(S_MODE_CHARACTER, static_cast<long>(texts.size()), ev);
  for (size_t k = 0; k < texts.size(); k++) comments->value.Char[k] = texts[k];
  s_object *r = alcvec(S_MODE_COMMENT_EXPR, 2, ev);
  r->value.tree[0] = comments;
  r->value.tree[1] = code;
  return r;
}

void array_set_length(s_object *data, long n, s_evaluator *ev) {
  if (data->Class && data->Class != token_class(data->mode, ev)) {
    s_object *len = Eval(CALL_1("length", data), ev->_Nframe, ev);
    if (long_value(len, nullptr, ev) != n)
      S_error_ev(ev, "For array with data of class \"%s\", have to set length correctly first", class_name(data));
    return;
  }
  if (data->length != n) set_length2(data, n, ev);
}

namespace {

// The length of an object, through the S function "length" for an object
// whose class is not the basic class of its mode.
long s_length_of(s_object *e, s_evaluator *ev) {
  if (e->Class && e->Class != token_class(e->mode, ev))
    return long_value(Eval(CALL_1("length", e), ev->_Nframe, ev), nullptr, ev);
  return e->length;
}

}  // namespace

s_class *make_valid_array(s_object *x, int change, s_object *dim, s_object *dimnames, s_evaluator *ev) {
  // Arrays keep the layout of the attribute code (data part, .Dim and
  // optionally .Dimnames); this checks the extents, makes a vector into an
  // array and gives the class from the number of extents.
  if (!x) return nullptr;
  if (!is_structure(x) && !dim && !dimnames) return nullptr;
  if (dim && dimnames) S_error_ev(ev, "Not currently written to set dim, dimnames simultaneously");
  s_object *d = dim;
  if (!d && is_structure(x)) d = xact_comp(x, make_name(".Dim", ev), ev);
  bool from_names = false;
  if (!d && dimnames) {
    // A vector made into an array by its dimension names alone: one extent
    // per element, its length.
    if (null_value(dimnames) || !s_has_components(dimnames->mode) || dimnames->length == 0)
      S_error_ev(ev, "Have to give either dim() or dimnames() to make array from vector");
    s_object *l = is_structure(dimnames) ? x_data_slot(dimnames, nullptr, ev) : dimnames;
    d = alcvec(S_MODE_INTEGER, l->length, ev);
    for (long i = 0; i < l->length; i++) d->value.Long[i] = s_length_of(l->value.tree[i], ev);
    from_names = true;
  }
  if (!d || null_value(d)) return nullptr;
  s_object *di = d->mode == S_MODE_INTEGER ? d : coevec(d, S_MODE_INTEGER, 0, 1, ev);
  for (long i = 0; i < di->length; i++) {
    if (di->value.Long[i] == S_INT_NA) S_error_ev(ev, "Missing value for dimension %d", static_cast<int>(i));
    if (di->value.Long[i] < 0)
      S_error_ev(ev, "Dimension %d negative (%d)", static_cast<int>(i), static_cast<int>(di->value.Long[i]));
  }
  s_class *k = make_s_class(di->length == 2 ? "matrix" : "array", 1, ev);
  if (change && (dim || from_names)) {
    long n = 1;
    for (long i = 0; i < di->length; i++) n *= di->value.Long[i];
    array_set_length(is_structure(x) ? x_data_slot(x, nullptr, ev) : x, n, ev);
    set_dim(x, di, ev);
    if (from_names) set_dimnames(x, dimnames, ev);
  }
  if (change && is_structure(x)) x->Class = k;
  return k;
}

void make_valid_ts(s_object *x) { x->Class = make_s_class("ts", 1, S_evaluator); }

void make_valid_category(s_object *x) { x->Class = make_s_class("category", 1, S_evaluator); }
