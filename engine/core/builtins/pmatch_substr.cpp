/*
 * pmatch_substr.cpp — partial matching, substrings, abbreviation and valid
 * names, all over byte strings (one character per byte); abbreviation alone
 * keeps a character written in several bytes of UTF-8 whole, counting it
 * once and dropping all of it or none.
 *
 * Abbreviation classifies every byte (word separators 0, lower-case vowels 1,
 * other lower-case letters and a few marks 2, everything else 3) and drops
 * class-1 then class-2 bytes from the right end of words, sweeping the words
 * from last to first and never touching a word's first byte, until the kept
 * count reaches the minimum length.  Its work arrays are process-wide and
 * only ever grow.
 */
#include "core/builtins/pmatch_substr.h"

#include <cctype>
#include <cstring>
#include <vector>

#include "core/builtins/attributes.h"
#include "core/builtins/object_util.h"
#include "core/interface/arg_check.h"
#include "core/memory/coerce.h"

namespace {

// Abbreviation class of each 7-bit code.
const signed char abbr_class[128] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 0..15
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  // 16..31
    0, 3, 2, 3, 3, 3, 3, 2, 3, 3, 3, 3, 3, 3, 2, 3,  // ' ' ! " # $ % & ' ( ) * + , - . /
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,  // digits : ; < = > ?
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,  // @ A..O
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,  // P..Z [ \ ] ^ _
    3, 1, 2, 2, 2, 1, 2, 2, 2, 1, 2, 2, 2, 2, 2, 1,  // ` a..o
    2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 3, 2, 3, 0,  // p..z { | } ~ DEL
};

// Process-wide work arrays of the abbreviation.
long nwmax = 0;
s_int *wstart = nullptr, *wend = nullptr, *wclass = nullptr;
// Beside them, for the sweeps: where each word's search for its next byte
// to drop goes on from, and the words that may still give one up.
s_int *wnext = nullptr, *wlive = nullptr;

void grow_work(long len) {
  if (len < nwmax) return;
  long n = nwmax == 0 ? 10 * len : std::max(2 * nwmax, len);
  if (n < len + 1) n = len + 1;
  delete[] wstart;
  delete[] wend;
  delete[] wclass;
  delete[] wnext;
  delete[] wlive;
  wstart = new s_int[n];
  wend = new s_int[n];
  wclass = new s_int[n];
  wnext = new s_int[n];
  wlive = new s_int[n];
  nwmax = n;
}

// The number of continuation bytes after a well-formed UTF-8 lead byte at
// s (n bytes left), or 0 for a byte that stands alone.
long utf8_tail(const char *s, long n) {
  unsigned char c = static_cast<unsigned char>(s[0]);
  long more = c >= 0xC2 && c <= 0xDF ? 1 : c >= 0xE0 && c <= 0xEF ? 2 : c >= 0xF0 && c <= 0xF4 ? 3 : 0;
  if (more >= n) return 0;
  for (long j = 1; j <= more; j++)
    if ((static_cast<unsigned char>(s[j]) & 0xC0) != 0x80) return 0;
  return more;
}

inline bool is_na_int(s_int v) { return v == S_INT_NA; }

char *frame_copy(const char *src, size_t n, s_evaluator *ev) {
  char *p = static_cast<char *>(S_alloc(static_cast<long>(n) + 1, 1, ev));
  std::memcpy(p, src, n);
  p[n] = '\0';
  return p;
}

inline const char *text_of(const s_object *x, long i) {
  const char *s = x->value.Char[i];
  return s ? s : "";
}

}  // namespace

void p_match(char **inputs, char **table, s_int *sizes, s_int *result) {
  {
    // sizes holds the lengths of inputs and table (none below 1 matches).
    const s_arg_check check("p_match");
    check(sizes, 2, "sizes");
    const double nin = sizes[0] > 0 ? double(sizes[0]) : 0, ntab = sizes[1] > 0 ? double(sizes[1]) : 0;
    check(inputs, nin, "inputs");
    check(table, ntab, "table");
    check(result, nin, "result");
  }
  long nin = sizes[0], ntab = sizes[1];
  if (nin <= 0 || ntab <= 0) return;
  std::vector<char> used(static_cast<size_t>(ntab), 0);
  for (long i = 0; i < nin; i++) {
    const char *in = inputs[i];
    if (!in || !*in) continue;
    for (long j = 0; j < ntab; j++)
      if (!used[j] && table[j] && std::strcmp(in, table[j]) == 0) {
        result[i] = j + 1;
        used[j] = 1;
        break;
      }
  }
  for (long i = 0; i < nin; i++) {
    const char *in = inputs[i];
    if (result[i] || !in || !*in) continue;
    size_t len = std::strlen(in);
    long found = -1, count = 0;
    for (long j = 0; j < ntab; j++)
      if (!used[j] && table[j] && std::strncmp(in, table[j], len) == 0) {
        found = j;
        count++;
      }
    if (count == 1) {
      result[i] = found + 1;
      used[found] = 1;
    }
  }
}

void s_substrs(char **texts, long count, s_int *first, s_int *last, s_evaluator *ev) {
  for (long i = 0; i < count; i++) {
    const char *t = texts[i] ? texts[i] : "";
    long len = static_cast<long>(std::strlen(t));
    long a = first[i] < 1 ? 1 : first[i];
    long b = last[i] > len ? len : last[i];
    texts[i] = a > b ? frame_copy("", 0, ev) : frame_copy(t + a - 1, static_cast<size_t>(b - a + 1), ev);
  }
}

s_object *do_substring(s_object *x, s_object *first, s_object *last, s_object *value,
                       s_evaluator *ev) {
  x = coevec(x, S_MODE_CHARACTER, 0, 1, ev);
  if (x->length == 0) return x;
  s_object *stops = vsub::absent(last) || last->mode == S_MODE_NULL
                        ? alcvec(S_MODE_INTEGER, 0, ev)
                        : coevec(last, S_MODE_INTEGER, 0, 1, ev);
  const s_int *starts_p = nullptr, *stops_p = stops->value.Long;
  long nstart = 0, nstop = stops->length;
  s_object *dim = vsub::absent(first) ? nullptr : get_dim(first, ev);
  if (nstop == 0 && dim && dim->mode != S_MODE_NULL && dim->length == 2) {
    s_object *d = coevec(dim, S_MODE_INTEGER, 0, 1, ev);
    if (d->value.Long[1] == 2) {
      s_object *m = coevec(first, S_MODE_INTEGER, 0, 1, ev);
      long rows = d->value.Long[0];
      starts_p = m->value.Long;
      stops_p = m->value.Long + rows;
      nstart = nstop = rows;
    }
  }
  if (!starts_p && !(vsub::absent(first) || first->mode == S_MODE_NULL)) {
    s_object *s = coevec(first, S_MODE_INTEGER, 0, 1, ev);
    starts_p = s->value.Long;
    nstart = s->length;
  }
  s_object *repl = vsub::absent(value) ? nullptr : coevec(value, S_MODE_CHARACTER, 0, 1, ev);
  long n = std::max(x->length, std::max(nstart, nstop));
  s_object *r = alcvec(S_MODE_CHARACTER, n, ev);
  long ir = 0;
  // the length of the text last measured: a long text recycled over many
  // positions (one string cut at every place) is measured once, not once
  // per result
  const char *measured = nullptr;
  long measured_len = 0;
  for (long i = 0; i < n; i++) {
    const char *t = text_of(x, i % x->length);
    r->value.Char[i] = repl ? const_cast<char *>(t) : s_empty_string;
    if (t != measured) {
      measured = t;
      measured_len = static_cast<long>(std::strlen(t));
    }
    long len = measured_len;
    long this_ir = ir++;
    if (len == 0) continue;
    long a = nstart ? starts_p[i % nstart] : 1;
    long b = nstop ? stops_p[i % nstop] : len;
    if (is_na_int(a) || is_na_int(b)) continue;
    if (a < 1) a = 1;
    if (b > len) b = len;
    if (a > b) continue;
    if (!repl) {
      r->value.Char[i] = frame_copy(t + a - 1, static_cast<size_t>(b - a + 1), ev);
    } else {
      if (repl->length == 0) continue;
      if (this_ir >= repl->length) {
        this_ir = 0;
        ir = 1;
      }
      const char *v = text_of(repl, this_ir);
      size_t vl = std::strlen(v);
      size_t total = static_cast<size_t>(a - 1) + vl + static_cast<size_t>(len - b);
      char *p = static_cast<char *>(S_alloc(static_cast<long>(total) + 1, 1, ev));
      std::memcpy(p, t, static_cast<size_t>(a - 1));
      std::memcpy(p + a - 1, v, vl);
      std::memcpy(p + a - 1 + vl, t + b, static_cast<size_t>(len - b));
      p[total] = '\0';
      r->value.Char[i] = p;
    }
  }
  return r;
}

s_object *s_substring_get(s_object *x, s_object *first, s_object *last) {
  return do_substring(x, first, last, nullptr, S_evaluator);
}

s_object *s_substring_repl(s_object *x, s_object *first, s_object *last, s_object *value) {
  return do_substring(x, first, last, value, S_evaluator);
}

char *do_abbrev(const char *text, long minlength, int use_classes, s_evaluator *ev) {
  long len = static_cast<long>(std::strlen(text));
  if (len == 0) return frame_copy(text, 0, ev);
  grow_work(len);
  long kept = 0, nw = 0;
  for (long i = 0; i < len; i++) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // A character written in UTF-8 is one character: its first byte is
    // classed, counted and dropped for all of them, and the bytes after it
    // go with it (class 4, never chosen themselves).
    long more = utf8_tail(text + i, len - i);
    int k;
    if (use_classes)
      k = c < 128 ? abbr_class[c] : 3;  // bytes beyond 7 bits are kept like class 3
    else
      k = std::isspace(c) ? 0 : 1;
    wclass[i] = k;
    if (k) {
      kept++;
      if (i == 0 || wclass[i - 1] == 0) wstart[nw++] = i;
      for (long t = 0; t < more; t++) wclass[++i] = 4;
      wend[nw - 1] = i;
    }
  }
  // Without classes every kept byte is class 1 and only pass 1 drops.
  // A sweep drops from each word its rightmost byte of the pass's class
  // (never the word's first).  Bytes only ever leave, so a word's search
  // goes on leftwards from where its last drop was, and a word with
  // nothing left to drop is out of the later sweeps: each pass is linear
  // in the length of the text.
  for (int p = 1; p <= 2 && kept > minlength; p++) {
    long nlive = 0;
    for (long w = nw - 1; w >= 0; w--) {
      wnext[w] = wend[w];
      wlive[nlive++] = w;
    }
    while (nlive > 0 && kept > minlength) {
      long still = 0;
      for (long k = 0; k < nlive && kept > minlength; k++) {
        long w = wlive[k], j = wnext[w];
        while (j > wstart[w] && wclass[j] != p) j--;
        if (j > wstart[w]) {
          wclass[j] = 0;
          for (long t = j + 1; t < len && wclass[t] == 4; t++) wclass[t] = 0;
          kept--;
          wnext[w] = j - 1;
          wlive[still++] = w;
        }
      }
      nlive = still;
    }
  }
  char *r = static_cast<char *>(S_alloc(kept + 1, 1, ev));
  long o = 0;
  for (long i = 0; i < len; i++)
    if (wclass[i]) r[o++] = text[i];
  r[o] = '\0';
  return r;
}

s_object *s_abb_names(s_object *x, s_object *minlength, s_object *use_classes) {
  s_evaluator *ev = S_evaluator;
  x = coevec(x, S_MODE_CHARACTER, 0, 1, ev);
  if (x->length == 0) return x;
  s_object *m = coevec(minlength, S_MODE_INTEGER, 0, 1, ev);
  s_object *u = coevec(use_classes, S_MODE_LOGICAL, 0, 1, ev);
  long minl = m->length > 0 && m->value.Long[0] != S_INT_NA ? m->value.Long[0] : 0;
  int cls = u->length > 0 && u->value.Long[0] != S_INT_NA && u->value.Long[0] != 0;
  s_object *r = alcvec(S_MODE_CHARACTER, x->length, ev);
  // A missing text stays missing rather than becoming the abbreviation of
  // the NA text.
  for (long i = 0; i < x->length; i++)
    r->value.Char[i] = x->value.Char[i] == s_na_string ? s_na_string : do_abbrev(text_of(x, i), minl, cls, ev);
  return r;
}

void make_names(char **texts, s_int *count) {
  s_evaluator *ev = S_evaluator;
  long n = *count;
  if (n < 0) S_error("invalid number of strings (%ld)", n);
  for (long i = 0; i < n; i++) {
    const char *t = texts[i];
    if (!t) S_error("zero pointer to string number %ld", i + 1);
    while (*t == ' ') t++;
    bool prefix = *t == '\0' || std::isdigit(static_cast<unsigned char>(*t));
    size_t len = std::strlen(t);
    char *r = static_cast<char *>(S_alloc(static_cast<long>(len) + 2, 1, ev));
    char *p = r;
    if (prefix) *p++ = 'X';
    for (size_t j = 0; j < len; j++) {
      unsigned char c = static_cast<unsigned char>(t[j]);
      *p++ = std::isalnum(c) || c == '.' ? static_cast<char>(c) : '.';
    }
    *p = '\0';
    texts[i] = r;
  }
}
