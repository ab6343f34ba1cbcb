/*
 * cat_paste.cpp — cat and paste.
 *
 * cat coerces each value to character and writes the elements to a stream
 * with cycling separators, optionally filling lines to a width and starting
 * each line with a cycling label.  The stream is the evaluator's standard
 * output for an empty file name, standard error for "|stderr", the audit
 * file for "|audit", and otherwise a file that cat opens itself (and closes
 * again, also when an error unwinds through it, via cat_error).
 *
 * paste builds result i from element i (recycled) of every value argument,
 * sep between arguments, and optionally joins the results with a collapse
 * string.  The strings are measured first and written into one block of the
 * current storage frame.
 */
#include "core/builtins/cat_paste.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/builtins/combine.h"
#include "core/builtins/object_util.h"
#include "core/connections/connection.h"
#include "core/connections/newio.h"
#include "core/connections/strutil.h"
#include "core/evaluator/hooks.h"
#include "core/memory/alloc.h"
#include "core/memory/coerce.h"
#include "core/memory/compact.h"
#include "core/parse/messages.h"

namespace {

// The stream of the running cat, and whether cat opened it.
S_newio_FILE *cat_con = nullptr;
bool cur_con_close = false;

// The text of one element of a character vector; NA reads "NA".
inline const char *elt(const s_object *x, long i) {
  const char *s = x->value.Char[i];
  if (!s) return "";
  if (s == s_na_string) return "NA";
  return s;
}

// Character form of a value argument; null for missing arguments.
s_object *as_char(s_object *x, s_evaluator *ev) {
  if (vsub::absent(x) || x->mode == S_MODE_NULL) return nullptr;
  return coevec(x, S_MODE_CHARACTER, 0, 1, ev);
}

long as_long(s_object *x, s_evaluator *ev) {
  if (vsub::absent(x) || x->length < 1) return S_INT_NA;
  s_object *i = coevec(x, S_MODE_INTEGER, 0, 1, ev);
  return i->length > 0 ? i->value.Long[0] : S_INT_NA;
}

// The clipboard's pseudo streams stand for its cache, not a stream.
bool is_clip_stream(S_newio_FILE *f) {
  intptr_t v = reinterpret_cast<intptr_t>(f);
  return v == CLIPBOARD_RFILE || v == CLIPBOARD_WFILE;
}

void put(const char *text, S_newio_FILE *f) {
  if (is_clip_stream(f)) {
    ok_puts(text, f, S_evaluator);
    return;
  }
  if (S_newio_fputs(text, f) == EOF) {
    // a failed write (a full disk, the file-size limit) says why
    if (errno != 0 && errno != EINTR) io_err("string output", f, S_evaluator);
    S_error("Error in formatted output");
  }
}

}  // namespace

void cat_error(s_evaluator *) {
  if (cat_con && cur_con_close) S_newio_fclose(cat_con);
  cat_con = nullptr;
  cur_con_close = false;
}

static void cat_close_connection(s_evaluator *ev) { close_last_connection(ev); }

s_object *S_cat(s_object *, s_object *args, s_evaluator *ev) {
  long nargs = args->length - 5;
  if (nargs < 0) S_error("cat() needs its file, sep, fill, labels and append arguments");
  s_object **a = args->value.tree;
  s_object *file = a[nargs], *sep = a[nargs + 1], *fill = a[nargs + 2], *labels = a[nargs + 3],
           *append = a[nargs + 4];
  cat_con = nullptr;
  cur_con_close = false;
  S_newio_FILE *out = nullptr;
  const char *desc = "";
  if (!vsub::absent(file) && file->mode == S_MODE_CHARACTER && file->length >= 1)
    desc = elt(file, 0);
  if (file && !vsub::absent(file) && file->mode == S_MODE_CHARACTER && file->length == 1 &&
      desc[0] == '|') {
    if (std::strcmp(desc, "|stderr") == 0) {
      out = ev->_S_stderr ? ev->_S_stderr : S_newio_stderr;
    } else if (std::strcmp(desc, "|audit") == 0) {
      if (!S_newio_audit_file) return S_void;
      out = S_newio_audit_file;
    } else {
      S_error("special file name \"%s\" not understood", desc);
    }
  }
  // sep: character strings.
  if (vsub::absent(sep) || sep->mode != S_MODE_CHARACTER)
    S_error("sep must be character strings: got class \"%s\"",
            vsub::absent(sep) ? "missing" : sep->Class && sep->Class->name ? sep->Class->name
                                                                            : "NULL");
  sep = coevec(sep, S_MODE_CHARACTER, 0, 1, ev);
  bool sep_newline = false;
  for (long i = 0; i < sep->length; i++)
    if (std::strchr(elt(sep, i), '\n')) sep_newline = true;
  // fill: logical switches, a number gives the width.
  bool filling = false;
  long width = -1;
  if (!vsub::absent(fill) && fill->length > 0) {
    if (fill->mode == S_MODE_LOGICAL) {
      filling = fill->value.Long[0] != S_INT_NA && fill->value.Long[0] != 0;
    } else {
      long w = as_long(fill, ev);
      if (w == S_INT_NA || w < 0) w = 0;
      width = w;
      filling = w > 0;
    }
  }
  long app = as_long(append, ev);
  const char *mode = app != S_INT_NA && app ? "a" : "w";
  bool con_opened = false;
  // The word "clipboard" (any case) names the clipboard connection, not a
  // file: it is found through the connection table like a connection object.
  bool clipboard_named = !out && file && !vsub::absent(file) && file->mode == S_MODE_CHARACTER &&
                         file->length == 1 && S_stricmp(desc, "clipboard") == 0;
  if (!out && file && !vsub::absent(file) && (clipboard_named || is_connection(file, ev))) {
    // A connection object: write to its stream, opening it for the call
    // when it is not open yet.
    int opened = 0;
    s_connection *con = open_connection(nullptr, file,
                                        connection_mode(mode, 1, ev), &opened,
                                        nullptr, ev);
    if (!con || !is_open_con(con, CON_WRITE, 0, ev) || !con->wfile) {
      if (opened) close_last_connection(ev);
      S_error("can't open for cat()");
    }
    if (opened) {
      last_con_ptr = con;
      con_opened = true;
      add_error(cat_close_connection, ev);
    }
    out = con->wfile;
  }
  if (!out) {
    if (desc[0] == '\0') {
      out = ev->_S_stdout ? ev->_S_stdout : S_newio_stdout;
    } else {
      out = S_newio_fopen(desc, mode);
      if (!out) S_error("can't open for cat()");
      cur_con_close = true;
    }
  }
  cat_con = out;
  if (cur_con_close) add_error(cat_error, ev);
  if (width < 0) {
    width = ev->_S_options ? (ev->_S_options->p_width & 0x7fffffffL) : 80;
    if (width <= 0) width = 80;
  }
  s_object *lab = as_char(labels, ev);
  bool use_labels = filling && lab && lab->length > 0;

  std::vector<s_object *> vals(static_cast<size_t>(nargs));
  for (long k = 0; k < nargs; k++) vals[k] = as_char(a[k], ev);

  if (filling && !use_labels && nargs == 1 && vals[0] && vals[0]->length == 1 && !is_clip_stream(out)) {
    print_message2(elt(vals[0], 0), 1, out, width, 8, ev);
    put("\n", out);
  } else {
    long col = width, nsep = sep->length, isep = 0, ilab = 0;
    bool first_line = true;
    for (long k = 0; k < nargs; k++) {
      s_object *v = vals[k];
      long n = v ? v->length : 0;
      for (long i = 0; i < n; i++) {
        if ((i & 0xfff) == 0 && SignalPending) process_signal();  // a long vector: an interrupt is taken here
        const char *text = elt(v, i);
        const char *s = nsep > 0 ? elt(sep, isep) : "";
        if (filling) {
          long w = static_cast<long>(std::strlen(text) + std::strlen(s));
          if (col + w > width) {
            if (!first_line) put("\n", out);
            first_line = false;
            col = w;
            if (use_labels) {
              const char *l = elt(lab, ilab);
              put(l, out);
              put(" ", out);
              col = w + static_cast<long>(std::strlen(l)) + 2;
            }
          } else {
            col += w;
          }
          if (use_labels) ilab = (ilab + 1) % lab->length;
        }
        put(text, out);
        if (!(k == nargs - 1 && i == n - 1)) {
          put(s, out);
          if (nsep > 0) isep = (isep + 1) % nsep;
        }
      }
    }
    if (filling || sep_newline) put("\n", out);
  }
  if (!is_clip_stream(out)) ok_flush(out, ev);  // a failed write is reported, not dropped
  if (cur_con_close) {
    del_error(cat_error, ev);
    S_newio_fclose(out);
  }
  if (con_opened) {
    del_error(cat_close_connection, ev);
    finish_last_connection(ev);  // output lost at the close is cat's error
  }
  cat_con = nullptr;
  cur_con_close = false;
  return S_void;
}

s_object *S_paste(s_object *, s_object *args, s_evaluator *ev) {
  if (s_object *r = BDL_check_arglist_for_bdObject("paste", args, 2, ev)) return r;
  long nargs = args->length - 2;
  if (nargs < 0) S_error("paste() needs its sep and collapse arguments");
  s_object **a = args->value.tree;
  s_object *sepx = a[nargs], *collx = a[nargs + 1];
  std::string sep;
  if (!vsub::absent(sepx) && sepx->length > 0) {
    s_object *s = coevec(sepx, S_MODE_CHARACTER, 0, 1, ev);
    sep = elt(s, 0);
  }
  bool has_coll = false;
  std::string coll;
  if (!vsub::absent(collx) && collx->mode != S_MODE_NULL && collx->length > 0) {
    s_object *c = coevec(collx, S_MODE_CHARACTER, 0, 1, ev);
    has_coll = true;
    coll = elt(c, 0);
  }
  std::vector<s_object *> vals(static_cast<size_t>(nargs));
  long n = 0;
  for (long k = 0; k < nargs; k++) {
    vals[k] = as_char(a[k], ev);
    if (vals[k] && vals[k]->length > n) n = vals[k]->length;
  }
  if (has_coll && n < 1) n = 1;
  // Lengths of every result string.
  std::vector<size_t> len(static_cast<size_t>(n), nargs > 0 ? sep.size() * (nargs - 1) : 0);
  std::vector<std::vector<size_t>> elen(static_cast<size_t>(nargs));
  for (long k = 0; k < nargs; k++) {
    s_object *v = vals[k];
    if (!v || v->length == 0) continue;
    auto &el = elen[k];
    el.resize(static_cast<size_t>(v->length));
    for (long j = 0; j < v->length; j++) el[j] = std::strlen(elt(v, j));
    for (long i = 0, j = 0; i < n; i++) {
      len[i] += el[j];
      if (++j == v->length) j = 0;
    }
  }
  size_t total = 0;
  for (long i = 0; i < n; i++) total += len[i] + 1;
  if (has_coll && n > 1) total += coll.size() * (n - 1);
  // Every byte of the texts is written below but the one spare at the end.
  // A large result's texts are a block of strings of their own, which its
  // vector takes along when it leaves a call's frame, instead of a copy.
  char *block;
  if (total >= 4096 && S_is_env_removable_char(ev)) {
    block = static_cast<char *>(S_alloc_values_u(S_MODE_RAW, static_cast<long>(total) + 1, ev));
    block[total] = '\0';
    s_mark_text_block(block);
  } else {
    block = static_cast<char *>(S_alloc(static_cast<long>(total) + 1, 1, ev));
  }
  s_object *r = has_coll ? alcvec(S_MODE_CHARACTER, 1, ev) : alcvec_u(S_MODE_CHARACTER, n, ev);
  char *p = block;
  std::vector<long> pos(static_cast<size_t>(nargs), 0);
  for (long i = 0; i < n; i++) {
    if (has_coll) {
      if (i > 0) {
        std::memcpy(p, coll.data(), coll.size());
        p += coll.size();
      }
    } else {
      r->value.Char[i] = p;
    }
    for (long k = 0; k < nargs; k++) {
      if (k > 0) {
        std::memcpy(p, sep.data(), sep.size());
        p += sep.size();
      }
      s_object *v = vals[k];
      if (!v || v->length == 0) continue;
      long j = pos[k];
      std::memcpy(p, elt(v, j), elen[k][j]);
      p += elen[k][j];
      if (++j == v->length) j = 0;
      pos[k] = j;
    }
    if (!has_coll) *p++ = '\0';
  }
  if (has_coll) {
    *p = '\0';
    r->value.Char[0] = block;
  }
  return r;
}
