/*
 * text_layout.cpp — filling strings to a width and escaping SGML symbols.
 *
 * Filling copies the strings one after another into one string of the same
 * total length, turning the last blank of the first run of blanks that ends
 * past the width into a newline; the word that crosses the width stays on
 * its line.  Escaping leaves strings whose only specials are "<" ">" pairs
 * (markup) alone and escapes "&", "<" and ">" in every other string that
 * holds one.
 */
#include "core/builtins/text_layout.h"

#include <cstring>
#include <string>

#include "core/builtins/object_util.h"
#include "core/evaluator/eval.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"

namespace {

s_object *as_char(s_object *x, s_evaluator *ev) {
  if (vsub::absent(x) || x->mode == S_MODE_NULL) return alcvec(S_MODE_CHARACTER, 0, ev);
  return x->mode == S_MODE_CHARACTER ? x : coevec(x, S_MODE_CHARACTER, 0, 1, ev);
}

// Copies one line of src into dst: up to a newline (returns the count), a
// break made past the width (returns the count), or the end of src
// (returns minus the count).
long copy_line(const char *src, std::string &dst, long width) {
  long count = 0;
  for (long i = 0;; ) {
    char c = src[i];
    if (c == '\0') return -count;
    dst += c;
    count++;
    i++;
    if (c == '\n') return count;
    if (c == ' ' || c == '\t') {
      while (src[i] == ' ') {
        dst += ' ';
        count++;
        i++;
      }
      if (count > width) {
        dst.back() = '\n';
        return count;
      }
    }
  }
}

// Extra bytes that escaping needs, or -1 when the string is left alone.
long lt_and_gt_count(const char *s) {
  long extra = 0;
  bool open = false, need = false;
  for (; *s; s++) {
    if (*s == '&') {
      extra += 4;
      need = true;
    } else if (*s == '<') {
      extra += 3;
      if (open) need = true;
      open = true;
    } else if (*s == '>') {
      extra += 3;
      if (!open) need = true;
      open = false;
    }
  }
  if (open) need = true;
  return need ? extra : -1;
}

char *replace_sgml_characters(const char *s, long extra, s_evaluator *ev) {
  std::string out;
  out.reserve(std::strlen(s) + static_cast<size_t>(extra));
  for (; *s; s++) {
    if (*s == '&') out += "&amp;";
    else if (*s == '<') out += "&lt;";
    else if (*s == '>') out += "&gt;";
    else out += *s;
  }
  return c_s_cpy(out.c_str(), ev);
}

}  // namespace

s_object *s_fill_strings(s_object *x, s_object *width_arg) {
  s_evaluator *ev = S_evaluator;
  long width = long_value(width_arg, nullptr, ev);
  if (width < 1) S_error("need a positive width for breaking strings; got %ld", width);
  s_object *s = as_char(x, ev);
  std::string out;
  long remaining = width;
  for (long i = 0; i < s->length; i++) {
    const char *p = s->value.Char[i] ? s->value.Char[i] : "";
    while (*p) {
      long r = copy_line(p, out, remaining);
      if (r < 0) {
        remaining += r;  // the next string continues this line
        p += -r;
      } else {
        remaining = width;
        p += r;
      }
    }
  }
  s_object *r = alcvec(S_MODE_CHARACTER, 1, ev);
  r->value.Char[0] = c_s_cpy(out.c_str(), ev);
  return r;
}

s_object *s_protect_sgml_symbols(s_object *x) {
  s_evaluator *ev = S_evaluator;
  s_object *s = as_char(x, ev);
  s_object *r = nullptr;
  for (long i = 0; i < s->length; i++) {
    const char *t = s->value.Char[i] ? s->value.Char[i] : "";
    long extra = lt_and_gt_count(t);
    if (extra < 0) {
      if (r) r->value.Char[i] = s->value.Char[i];
      continue;
    }
    if (!r) {
      r = alcvec(S_MODE_CHARACTER, s->length, ev);
      for (long k = 0; k < i; k++) r->value.Char[k] = s->value.Char[k];
    }
    r->value.Char[i] = replace_sgml_characters(t, extra, ev);
  }
  return r ? r : s;
}
