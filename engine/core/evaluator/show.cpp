/*
 * show.cpp — default printing of values at the prompt.
 *
 * Atomic vectors go through the vector printer, a structure with a
 * two-element ".Dim" through the matrix printer (for a list, a matrix of
 * what each cell holds), one with a ".Tsp" through
 * the time-series table, lists component by
 * component under "[[i]]" or "$name" headings, functions and other
 * language objects as their deparsed text, NULL as "NULL".
 */
#include "core/evaluator/signals.h"
#include "core/evaluator/show.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/connections/connection.h"
#include "core/connections/newio.h"
#include "core/builtins/object_util.h"
#include "core/evaluator/classes/old_dispatch.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/frames.h"
#include "core/evaluator/hooks.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/string_class.h"
#include "core/parse/deparse.h"
#include "core/parse/print.h"
#include "core/parse/tokens.h"

namespace {

/* Standard output gathers the pieces of one print (a list's headings, its
 * components' lines, the blank lines between them) in its own buffer and
 * sends them a buffer's worth at a time, as it sends one vector's text,
 * instead of a write (or a console piece) for each piece.  The bytes wait
 * in the stream itself, so every flush of standard output (an error's or a
 * warning's message, a prompt, a system() call, the end of the print or of
 * the task) sends them first and the order against the message stream is
 * kept; S_print_default flushes when the print ends. */
size_t held_limit() {
  return S_NEWIO_FWRITE_BUF_SIZE >= 4096 ? static_cast<size_t>(S_NEWIO_FWRITE_BUF_SIZE) : 4096;
}

void out(const std::string &s) {
  S_newio_FILE *o = S_newio_stdout;  // set up when the print started
  const size_t limit = held_limit();
  if (s.size() < limit) {
    size_t have = o->buf ? static_cast<size_t>(o->bufp - o->buf) : 0;
    // room for a buffer's worth at once, so that the buffer is not grown piece by piece
    if (S_newio_addspace(o, have < limit && limit - have > s.size() ? limit - have : s.size())) {
      std::memcpy(o->bufp, s.data(), s.size());
      o->bufp += s.size();
      if (have + s.size() >= limit) ok_flush(o, S_evaluator);  // bytes lost (a full device, a sink's) are reported
      return;
    }
  }
  // a long text goes out from where it lies, after what is pending, in
  // whole lines of about a buffer's worth: an interrupt stops it between them
  for (size_t at = 0, end; at < s.size(); at = end) {
    if (at && SignalPending) process_signal();
    end = std::min(s.size(), at + limit);
    size_t nl = end < s.size() ? s.rfind('\n', end - 1) : std::string::npos;
    if (nl != std::string::npos && nl >= at) end = nl + 1;
    S_newio_fwrite(s.data() + at, 1, end - at, o);
  }
  ok_flush(o, S_evaluator);
}

s_object *component(s_object *x, const char *name) {
  for (long i = 0; i < x->length; i++) {
    s_object *c = x->value.tree[i];
    if (c && c->name && std::strcmp(c->name, name) == 0) return c;
  }
  return nullptr;
}

void print_value(s_object *x, const std::string &tag, const print_settings &ps, s_evaluator *ev);

/* What one cell of a list matrix shows: a single atomic value as the vector
 * printer writes it (a text without quotes), NULL as "NULL", anything else as its mode and length
 * ("numeric, 3"). */
std::string cell_summary(s_object *c, const print_settings &ps, s_evaluator *ev) {
  if (!c || c->mode == S_MODE_NULL) return "NULL";
  if (s_is_atomic_mode(c->mode) && c->length == 1) {
    print_settings vps = ps;
    vps.quote = false;  // the matrix printer would escape the quotes
    std::string t = print_vector_text(c, vps, ev);  // "[1] value\n"
    size_t k = t.find("] ");
    t = k == std::string::npos ? t : t.substr(k + 2);
    while (!t.empty() && (t.back() == '\n' || t.back() == ' ')) t.pop_back();
    size_t b = t.find_first_not_of(' ');
    return b == std::string::npos ? t : t.substr(b);
  }
  return std::string(token_name(c->mode, ev)) + ", " + std::to_string(c->length);
}

/* A component with a class that has a print method of its own (a factor, a
 * fitted model) prints through that method, as it prints alone: print(c),
 * a call or a name quoted so that it is not evaluated.  False,
 * with nothing printed, for a component the default printing shows. */
bool print_by_method(s_object *c, s_evaluator *ev) {
  if (!c || c->mode == S_MODE_NULL || is_string_object(c, ev)) return false;
  s_object *cls = s_old_class(c);
  if (!cls || cls->mode != S_MODE_CHARACTER || cls->length == 0) return false;
  s_object *generic = alcvec(S_MODE_CHARACTER, 1, ev);
  generic->value.Char[0] = c_s_cpy("print", ev);
  s_object *m = s_old_method_class(generic, cls);
  if (!m || m->mode != S_MODE_CHARACTER || m->length == 0 || std::strcmp(m->value.Char[0], "print.default") == 0)
    return false;
  s_object *h = vsub::share_header(c, ev);  // the argument has no name (the component's is not a tag)
  h->name = nullptr;
  // data stand for themselves in the call; a call or a name (a formula) is quoted
  s_object *d = c;
  while (d && d->mode == S_MODE_STRUCTURE && d->length > 0) d = d->value.tree[0];
  s_object *arg = h;
  if (!d || !(s_is_atomic_mode(d->mode) || d->mode == S_MODE_LIST)) {
    arg = alcvec(S_MODE_CALL, 2, ev);
    arg->value.tree[0] = make_name_object(make_name("quote", ev), ev);
    arg->value.tree[1] = h;
  }
  s_object *call = alcvec(S_MODE_CALL, 2, ev);
  call->value.tree[0] = make_name_object(make_name("print", ev), ev);
  call->value.tree[1] = arg;
  ok_flush(S_newio_stdout, ev);  // the heading before what the method prints
  Eval(call, ev->_Nframe, ev);
  S_newio_initialize();
  return true;
}

/* A list component by component, each under "$name" when it has a name (from
 * `names` when given, else its own tag) and "[[i]]" otherwise. */
void print_list(s_object *x, s_object *names, const std::string &tag, const print_settings &ps, s_evaluator *ev) {
  stack_guard("print_list");
  if (x->length == 0) {
    out("list()\n");
    return;
  }
  for (long i = 0; i < x->length; i++) {
    // a long list stops at an interrupt, after what it has printed so far
    if (SignalPending) process_signal();
    s_object *c = x->value.tree[i];
    const char *nm = names ? names->value.Char[i] : c->name;
    std::string t = nm && nm[0] && nm != s_na_string ? tag + "$" + nm : tag + "[[" + std::to_string(i + 1) + "]]";
    out(t + ":\n");
    if (!print_by_method(c, ev)) print_value(c, t, ps, ev);
    out("\n");
  }
}

/* A view of the data from element `offset` on, `count` elements long (the
 * matrix printer reads only the mode, the length and the elements). */
s_object data_view(s_object *data, long offset, long count) {
  s_object v = *data;
  v.length = count;
  switch (data->mode) {
    case S_MODE_SINGLE: v.value.Float = data->value.Float + offset; break;
    case S_MODE_NUMERIC: v.value.Double = data->value.Double + offset; break;
    case S_MODE_CHARACTER: v.value.Char = data->value.Char + offset; break;
    case S_MODE_COMPLEX: v.value.Complex = data->value.Complex + offset; break;
    case S_MODE_RAW:
      v.value.Long = reinterpret_cast<s_int *>(reinterpret_cast<unsigned char *>(data->value.Long) + offset);
      break;
    default: v.value.Long = data->value.Long + offset; break;
  }
  return v;
}

/* The label of index i of dimension k: its dimname, else the number. */
std::string dim_label(s_object *dn, size_t k, long i) {
  if (dn && dn->mode == S_MODE_LIST && static_cast<long>(k) < dn->length) {
    s_object *l = dn->value.tree[k];
    if (l && l->mode == S_MODE_CHARACTER && i < l->length) return l->value.Char[i];
  }
  return std::to_string(i + 1);
}

/* An array of three or more dimensions (extents ext, their product the
 * data's length), matrix by matrix. */
void print_array(s_object *data, const std::vector<long> &ext, s_object *dn, const print_settings &ps,
                 s_evaluator *ev) {
  if (dn && (dn->mode != S_MODE_LIST || dn->length != static_cast<long>(ext.size()))) dn = nullptr;
  auto labels = [dn](size_t k) -> s_object * {
    if (!dn) return nullptr;
    s_object *l = dn->value.tree[k];
    return l && l->mode == S_MODE_CHARACTER ? l : nullptr;
  };
  const long nrow = ext[0], ncol = ext[1], slice = nrow * ncol;
  long slices = 1;
  for (size_t k = 2; k < ext.size(); k++) slices *= ext[k];
  if (slice == 0 || slices == 0) {  // no matrix to show: its extents
    std::string t = "<";
    for (size_t k = 0; k < ext.size(); k++) t += (k ? " x " : "") + std::to_string(ext[k]);
    out(t + " array>\n");
    return;
  }
  std::vector<long> at(ext.size(), 0);    // the further indices, the first varying fastest
  for (long s = 0; s < slices; s++) {
    if (SignalPending) process_signal();
    std::string head = ", , ";
    for (size_t k = 2; k < ext.size(); k++) {
      if (k > 2) head += ", ";
      head += dim_label(dn, k, at[k]);
    }
    out(head + "\n");
    s_object view = data_view(data, s * slice, slice);
    out(print_matrix_text(&view, nrow, ncol, labels(0), labels(1), ps, ev));
    out("\n");
    for (size_t k = 2; k < ext.size() && ++at[k] == ext[k]; k++) at[k] = 0;
  }
}

/* x under the heading tag; ps holds the options of the whole print, read
 * once when it starts (nothing a print does can change them). */
void print_value(s_object *x, const std::string &tag, const print_settings &ps, s_evaluator *ev) {
  stack_guard("print_value");
  // A "string" object prints as the character vector of its strings.
  if (x && is_string_object(x, ev)) x = s_string_to_character(x);
  // So does the data of a structure (a matrix of strings).
  x = s_string_data_to_character(x);
  if (!x || x->mode == S_MODE_NULL) {
    out("NULL\n");
    return;
  }
  if (x->mode == S_MODE_STRUCTURE && x->length > 0) {
    s_object *data = x->value.tree[0];
    s_object *dim = component(x, ".Dim");
    if (dim && dim->length == 2 && s_is_atomic_mode(data->mode)) {
      s_object *dn = component(x, ".Dimnames");
      s_object *rl = dn && dn->length == 2 ? dn->value.tree[0] : nullptr;
      s_object *cl = dn && dn->length == 2 ? dn->value.tree[1] : nullptr;
      if (rl && rl->mode == S_MODE_NULL) rl = nullptr;
      if (cl && cl->mode == S_MODE_NULL) cl = nullptr;
      // Both extents are read straight from ".Dim": a scalar reader would warn that the
      // two-element vector has more than one element.
      auto extent = [dim](long k) {
        return dim->mode == S_MODE_NUMERIC ? static_cast<long>(dim->value.Double[k]) : dim->value.Long[k];
      };
      long nrow = extent(0);
      long ncol = extent(1);
      // the matrix printer shows nothing of a matrix without rows or columns
      if (nrow < 1 || ncol < 1)
        out(print_empty_matrix_text(data, nrow, ncol, rl, cl, ps));
      else
        out(print_matrix_text(data, nrow, ncol, rl, cl, ps, ev));
      return;
    }
    // An array of three or more dimensions prints as its matrices, one for
    // each combination of the further indices, under ", , k" (the further
    // dimnames where it has them), each followed by an empty line.
    if (dim && dim->length >= 3 && s_is_atomic_mode(data->mode) && data->mode != S_MODE_NULL) {
      std::vector<long> ext(static_cast<size_t>(dim->length));
      bool whole = true;
      long cells = 1;
      for (long k = 0; k < dim->length; k++) {
        ext[static_cast<size_t>(k)] = dim->mode == S_MODE_NUMERIC ? static_cast<long>(dim->value.Double[k])
                                                                  : static_cast<long>(dim->value.Long[k]);
        if (ext[static_cast<size_t>(k)] < 0 || __builtin_mul_overflow(cells, ext[static_cast<size_t>(k)], &cells))
          whole = false;
      }
      if (whole && cells == data->length) {
        print_array(data, ext, component(x, ".Dimnames"), ps, ev);
        return;
      }
    }
    // A list with two dimensions prints as a matrix of cell summaries.
    if (dim && dim->length == 2 && data->mode == S_MODE_LIST) {
      auto extent = [dim](long k) {
        return dim->mode == S_MODE_NUMERIC ? static_cast<long>(dim->value.Double[k]) : dim->value.Long[k];
      };
      long nrow = extent(0), ncol = extent(1);
      if (nrow >= 0 && ncol >= 0 && nrow * ncol == data->length) {
        s_object *dn = component(x, ".Dimnames");
        s_object *rl = dn && dn->length == 2 ? dn->value.tree[0] : nullptr;
        s_object *cl = dn && dn->length == 2 ? dn->value.tree[1] : nullptr;
        if (rl && rl->mode == S_MODE_NULL) rl = nullptr;
        if (cl && cl->mode == S_MODE_NULL) cl = nullptr;
        s_object *cells = alcvec(S_MODE_CHARACTER, data->length, ev);
        for (long i = 0; i < data->length; i++)
          cells->value.Char[i] = c_s_cpy(cell_summary(data->value.tree[i], ps, ev).c_str(), ev);
        print_settings cps = ps;
        cps.quote = false;
        if (nrow < 1 || ncol < 1)
          out(print_empty_matrix_text(cells, nrow, ncol, rl, cl, cps));
        else
          out(print_matrix_text(cells, nrow, ncol, rl, cl, cps, ev));
        return;
      }
    }
    // A time series prints as its table (quarters or months under the
    // years) or as a vector led by its time labels.
    s_object *tsp = component(x, ".Tsp");
    if (!dim && tsp && tsp->mode == S_MODE_NUMERIC && tsp->length == 3 && s_is_atomic_mode(data->mode) &&
        data->length > 0) {
      out(print_ts_text(data, tsp->value.Double[0], tsp->value.Double[1], tsp->value.Double[2], ps, ev));
      return;
    }
    // A named atomic vector prints as one row under its names, laid out
    // like a matrix of one row with an empty row label; its numbers share
    // one width and notation, as those of a vector do.  So does an array of
    // one dimension under the names of that dimension.
    s_object *names = component(x, ".Names");
    if (dim && dim->length == 1 && !names) {
      s_object *dn = component(x, ".Dimnames");
      if (dn && dn->mode == S_MODE_LIST && dn->length == 1) names = dn->value.tree[0];
    }
    if ((!dim || dim->length == 1) && names && names->mode == S_MODE_CHARACTER && s_is_atomic_mode(data->mode) &&
        data->length > 0 && names->length == data->length) {
      s_object *rl = alcvec(S_MODE_CHARACTER, 1, ev);
      rl->value.Char[0] = s_empty_string;
      print_settings row = ps;
      row.one_numsize = true;
      out(print_matrix_text(data, 1, data->length, rl, names, row, ev));
      return;
    }
    if (!dim && names && names->mode == S_MODE_CHARACTER && data->mode == S_MODE_LIST &&
        names->length == data->length) {
      print_list(data, names, tag, ps, ev);
      return;
    }
    print_value(data, tag, ps, ev);
    return;
  }
  if (x->mode == S_MODE_LIST) {
    print_list(x, nullptr, tag, ps, ev);
    return;
  }
  if (s_is_atomic_mode(x->mode)) {
    if (x->length == 0) {
      out(std::string(token_name(x->mode, ev)) + "(0)\n");
      return;
    }
    out(print_vector_text(x, ps, ev));
    return;
  }
  S_newio_initialize();
  deparse(x, S_newio_stdout, ev);
  ok_flush(S_newio_stdout, ev);
}

}  // namespace

s_object *S_print_default(s_object *, s_object *args, s_evaluator *ev) {
  s_object *x = args->length > 0 ? args->value.tree[0] : blt_in_NULL;
  print_settings ps = print_settings_from(ev);
  ps.quote = args->length < 2 || logical_value(args->value.tree[1], nullptr, ev) == 1;
  // the streams are set up once a print, not once a piece (it reads the environment)
  S_newio_initialize();
  print_value(x, "", ps, ev);
  ok_flush(S_newio_stdout, ev);  // what the print left in the buffer
  return x;
}

/* format(x): the elements of an atomic vector (a structure's data) as texts
 * of one width, numbers right-justified in the notation the vector printer
 * gives them, texts padded after, without quotes. */
s_object *S_format_default(s_object *, s_object *args, s_evaluator *ev) {
  s_object *x = args->length > 0 ? args->value.tree[0] : blt_in_NULL;
  if (x && x->mode == S_MODE_STRUCTURE && x->length > 0) x = x->value.tree[0];
  if (!x || x->mode == S_MODE_NULL) return alcvec(S_MODE_CHARACTER, 0, ev);  // nothing to format
  if (!s_is_atomic_mode(x->mode))
    S_error_ev(ev, "format() needs an atomic vector, not an object of mode \"%s\"",
               x ? token_name(x->mode, ev) : "NULL");
  s_object *no = alcvec(S_MODE_LOGICAL, 1, ev);
  no->value.Long[0] = 0;
  return s_pratom(x, no, no, ev);
}
