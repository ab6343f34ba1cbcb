/*
 * text_layout.cpp — labelled indentation of text pieces, filling strings to
 * a width and escaping SGML symbols.
 *
 * Labelled indentation writes pieces of text to a stream, breaking lines
 * before a word that would pass the width and starting every line after a
 * break with the next of a cycle of labels.  The stream is the evaluator's
 * standard output for an empty description, standard error for "|stderr",
 * and otherwise a file opened for writing; a file opened here is closed on
 * the way out, also when an error unwinds through the layout.  Nested
 * sections share one stream, so a file holds all of them.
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

#include "core/connections/newio.h"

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

// Display width of a label: its bytes, a tab counting 9.
long numCharacters(const char *label) {
  long n = 0;
  for (const char *p = label; *p; p++) n += *p == '\t' ? 9 : 1;
  return n;
}

// The text of an element; NA reads "NA".
const char *piece_text(const char *s) {
  if (!s) return nullptr;
  return s == s_na_string ? "NA" : s;
}

// The output stream of one layout and whether it was opened here.
struct layout_stream {
  S_newio_FILE *f = nullptr;
  bool opened = false;
  layout_stream(s_object *con, s_evaluator *ev) {
    const char *desc = "";
    if (!vsub::absent(con) && con->length > 0) {
      s_object *c = con->mode == S_MODE_CHARACTER ? con : coevec(con, S_MODE_CHARACTER, 0, 1, ev);
      desc = piece_text(c->value.Char[0]) ? piece_text(c->value.Char[0]) : "";
    }
    if (desc[0] == '\0') {
      f = ev->_S_stdout ? ev->_S_stdout : S_newio_stdout;
    } else if (std::strcmp(desc, "|stderr") == 0) {
      f = ev->_S_stderr ? ev->_S_stderr : S_newio_stderr;
    } else {
      f = S_newio_fopen(desc, "w");
      if (!f) S_error("can't open \"%s\" for writing", desc);
      opened = true;
    }
  }
  // Normal end: the output is flushed (and a stream opened here closed);
  // output that could not be written is an error, not a quiet loss.
  void finish() {
    S_newio_FILE *s = f;
    f = nullptr;
    int bad = S_newio_fflush(s);
    if (opened && S_newio_fclose(s) != 0) bad = -1;
    if (bad) S_error("Error in formatted output");
  }
  // An error unwinding through the layout: a stream opened here is closed.
  ~layout_stream() {
    if (f && opened) S_newio_fclose(f);
  }
  layout_stream(const layout_stream &) = delete;
  layout_stream &operator=(const layout_stream &) = delete;
};

void put(const char *text, S_newio_FILE *f) {
  if (S_newio_fputs(text, f) == EOF) S_error("Error in formatted output");
}

void put(const char *text, size_t n, S_newio_FILE *f) {
  if (n && S_newio_fwrite(text, 1, n, f) != n) S_error("Error in formatted output");
}

// Lays the pieces of one character vector out; returns the lines begun.
long indent_section(s_object *text, s_object *labels, bool first_label, long width, S_newio_FILE *f) {
  long nl = labels->length;
  auto label_at = [&](long k) -> const char * {
    const char *l = piece_text(labels->value.Char[k % nl]);
    return l ? l : "";
  };
  long column = 0, k = 0;
  const char *current = nullptr;
  if (first_label) {
    current = label_at(0);
    put(current, f);
    column = numCharacters(current);
  }
  for (long i = 0; i < text->length; i++) {
    const char *piece = piece_text(text->value.Char[i]);
    if (i > 0 && piece && piece[0] != ' ' && column != 0 && current &&
        static_cast<long>(std::strlen(current)) < column)
      put(" ", f);
    column++;
    if (!piece) continue;
    for (const char *p = piece; *p; ) {
      char c = *p;
      if (c == ' ' || c == '\t') {
        long pad = c == '\t' ? 8 : 1;
        long w = 1;
        while (p[w] && p[w] != ' ' && p[w] != '\t' && p[w] != '\n') w++;
        if (pad + w + column > width) {
          current = label_at(k);
          put("\n", f);
          put(current, f);
          k++;
          column = numCharacters(current);
          p++;  // the blank is dropped; the word follows the label
        } else {
          put(p, static_cast<size_t>(w), f);
          column += w;
          p += w;
        }
      } else if (c == '\n' && (p[1] == '\0' || p[1] == '\n')) {
        put("\n", f);
        column = 0;
        k++;
        p++;
      } else if (c == '\n') {
        current = label_at(k);
        p++;
        if (std::strcmp(current, "\t") == 0) {
          long h = 8;
          while (*p == '\b') {
            if (h > 0) h--;
            p++;
          }
          put("\n", f);
          put(std::string(static_cast<size_t>(h), ' ').c_str(), f);
          column = h + 1;
        } else {
          put("\n", f);
          put(current, f);
          column = numCharacters(current);
        }
        k++;
      } else {
        put(p, 1, f);
        column++;
        p++;
      }
    }
  }
  return k + (column > 0 ? 1 : 0);
}

bool is_character(s_object *x) {
  return x && (x->mode == S_MODE_CHARACTER || vsub::class_is(x, "character"));
}

// Lays out every character component of a (nested) list; returns the lines.
long indent_sections(s_object *sections, s_object *labels, bool first_label, long width,
                     S_newio_FILE *f, s_evaluator *ev) {
  if (!sections || !s_has_components(sections->mode) || !sections->value.tree) return 0;
  long total = 0;
  for (long i = 0; i < sections->length; i++) {
    s_object *c = sections->value.tree[i];
    if (is_character(c))
      total += indent_section(as_char(c, ev), labels, first_label, width, f);
    else
      total += indent_sections(c, labels, first_label, width, f, ev);
  }
  return total;
}

// Reads the controls shared by both layout entries.
s_object *layout_labels(s_object *labels, s_evaluator *ev) {
  s_object *l = as_char(labels, ev);
  if (l->length < 1) S_error("At least one label must be supplied. Use cat instead.");
  return l;
}

s_object *int_result(long n, s_evaluator *ev) {
  s_object *r = alcvec(S_MODE_INTEGER, 1, ev);
  r->value.Long[0] = n;
  return r;
}

}  // namespace

s_object *S_indentSection(s_object *text, s_object *labels, s_object *first_label, s_object *width,
                          s_object *con) {
  s_evaluator *ev = S_evaluator;
  bool first = logical_value(first_label, nullptr, ev) != 0;
  long w = long_value(width, nullptr, ev);
  s_object *l = layout_labels(labels, ev);
  s_object *t = as_char(text, ev);
  layout_stream out(con, ev);
  long lines = indent_section(t, l, first, w, out.f);
  out.finish();
  return int_result(lines, ev);
}

s_object *S_indentSections(s_object *sections, s_object *labels, s_object *first_label,
                           s_object *width, s_object *con) {
  s_evaluator *ev = S_evaluator;
  bool first = logical_value(first_label, nullptr, ev) != 0;
  long w = long_value(width, nullptr, ev);
  s_object *l = layout_labels(labels, ev);
  layout_stream out(con, ev);
  long lines = indent_sections(sections, l, first, w, out.f, ev);
  out.finish();
  return int_result(lines, ev);
}

namespace {
/* The strings one after another in one new string, with line breaks put in
 * near the width where copy_line finds them. */
char *string_with_breaks(char **strings, long n, long width, s_evaluator *ev) {
  std::string out;
  long remaining = width;
  for (long i = 0; i < n; i++) {
    const char *p = strings[i] ? strings[i] : "";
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
  return c_s_cpy(out.c_str(), ev);
}
}  // namespace

s_object *s_fill_strings(s_object *x, s_object *width_arg) {
  s_evaluator *ev = S_evaluator;
  long width = long_value(width_arg, nullptr, ev);
  if (width < 1) S_error("need a positive width for breaking strings; got %ld", width);
  s_object *s = as_char(x, ev);
  char *text = string_with_breaks(s->value.Char, s->length, width, ev);
  s_object *r = alcvec(S_MODE_CHARACTER, 1, ev);
  r->value.Char[0] = text;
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
