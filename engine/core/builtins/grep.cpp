/*
 * grep.cpp — regexpr/grep, sub/gsub, strsplit and the balanced-span search
 * over POSIX regular expressions (regex_posix.h).
 *
 * Each routine compiles its pattern once per call.  Substitution walks a
 * string match by match, each later search seeing the rest of the string
 * flagged as not at a line start; an empty match right where the previous
 * match ended copies one character instead, so every position is visited
 * once.  Splitting counts its pieces and then stores them, walking the
 * string the same way both times.
 */
#include "core/builtins/grep.h"

#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "core/builtins/attributes.h"
#include "core/builtins/lists.h"
#include "core/builtins/na.h"
#include "core/builtins/object_util.h"
#include "core/builtins/regex_posix.h"
#include "core/evaluator/eval.h"
#include "core/evaluator/hooks.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/compact.h"
#include "core/memory/coerce.h"
#include "core/memory/refcount.h"

namespace {

long want_backslash_warnings = 1;
int warned_about_backslash = 0;

int compile_flags(long extended, long fixed, long icase) {
  int f = 0;
  if (fixed)
    f |= S_REG_LITERAL;
  else if (extended)
    f |= REG_EXTENDED;
  if (icase) f |= REG_ICASE;
  return f;
}

[[noreturn]] void compile_failed(int rc, regex_t *re, const char *pattern) {
  char buf[4096];
  S_kelvo_regerror(rc, re, buf, sizeof buf);
  S_error("%s in regular expression \"%s\"", buf, pattern);
}

// A compiled pattern released when it goes out of scope.
struct Compiled {
  regex_t re;
  bool ok = false;
  Compiled(const char *pattern, int flags) {
    int rc = S_kelvo_regcomp(&re, pattern, flags);
    if (rc) compile_failed(rc, &re, pattern);
    ok = true;
  }
  ~Compiled() {
    if (ok) S_kelvo_regfree(&re);
  }
  size_t nsub() const { return re.re_nsub; }
};

s_object *as_character(s_object *x, s_evaluator *ev) {
  if (vsub::absent(x) || x->mode == S_MODE_NULL) return alcvec(S_MODE_CHARACTER, 0, ev);
  return x->mode == S_MODE_CHARACTER ? x : coevec(x, S_MODE_CHARACTER, 0, 1, ev);
}

inline const char *text_of(char *s) { return s ? s : ""; }

long arg_long(s_object *args, long k, long dflt, s_object *call, s_evaluator *ev) {
  if (k >= args->length) return dflt;
  s_object *x = args->value.tree[k];
  if (vsub::absent(x)) return dflt;
  return long_value(x, call, ev);
}

const char *single_pattern(s_object *x, s_evaluator *ev) {
  s_object *p = as_character(x, ev);
  if (p->length != 1) S_error("pattern should be a single character string, length is %ld", p->length);
  return text_of(p->value.Char[0]);
}

void perl_warning(long perl) {
  if (perl) S_warning("perl=TRUE is not yet supported");
}

// One piece of a parsed replacement: literal text, or a subpattern number.
struct Piece {
  std::string text;
  int ref = 0;
};

std::vector<Piece> parse_replacement(const char *r, bool fixed, size_t nsub, const char *pattern) {
  std::vector<Piece> out(1);
  if (fixed) {
    out[0].text = r;
    return out;
  }
  for (const char *p = r; *p; p++) {
    if (*p != '\\') {
      out.back().text += *p;
      continue;
    }
    char d = p[1];
    if (d >= '1' && d <= '9') {
      long k = d - '0';
      if (static_cast<size_t>(k) > nsub)
        S_error("Out of range back reference \\%ld in replacement, only %d parenthesised subpatterns were seen in the pattern %s",
                k, static_cast<int>(nsub), pattern);
      out.push_back(Piece{"", static_cast<int>(k)});
      out.push_back(Piece{});
      p++;
    } else if (d == '\\') {
      out.back().text += '\\';
      p++;
    } else {
      if (want_backslash_warnings && !warned_about_backslash) {
        warned_about_backslash = 1;
        S_warning("backslash in replacement argument of substituteString(fixed=F) is not followed by backslash or digit, hence backslash is omitted");
      }
      if (d == '\0') break;
    }
  }
  return out;
}

// The flag that hands a search the length of its text (in the first
// match record), when the length fits the record; 0 otherwise, and the
// search then measures the text itself.
int with_length(regmatch_t &first, ptrdiff_t length) {
  if (length > std::numeric_limits<regoff_t>::max()) return 0;
  first.rm_so = 0;
  first.rm_eo = static_cast<regoff_t>(length);
  return REG_STARTEND;
}

// A pattern that matches nothing but its own bytes: no operator of either
// syntax and, when case is ignored, no letter.  Such a pattern is searched
// for directly (the leftmost occurrence is the leftmost match), not through
// the regular-expression machine; `text` is null for any other pattern.
struct Literal {
  const char *text = nullptr;
  size_t size = 0;
  // The offset of the first occurrence in [s, end), or -1.
  ptrdiff_t find(const char *s, const char *end) const {
    const void *hit = size == 1 ? std::memchr(s, text[0], static_cast<size_t>(end - s))
                                : memmem(s, static_cast<size_t>(end - s), text, size);
    return hit ? static_cast<const char *>(hit) - s : -1;
  }
};

Literal literal_of(const char *pattern, long fixed, long icase) {
  Literal l;
  for (const char *p = pattern; *p; p++) {
    unsigned char ch = static_cast<unsigned char>(*p);
    if (!fixed && std::strchr(".[]()*+?{}|^$\\", ch)) return l;
    if (icase && ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z'))) return l;
  }
  if (*pattern) {
    l.text = pattern;
    l.size = std::strlen(pattern);
  }
  return l;
}

// Searches `rest` (ending at `end`) for the pattern, a literal one directly:
// the match spans in m as the search sets them.
inline bool search(const Compiled &c, const Literal &lit, const char *rest, const char *end, size_t wanted,
                   regmatch_t *m, int eflags) {
  if (lit.text) {
    ptrdiff_t at = lit.find(rest, end);
    if (at < 0) return false;
    m[0].rm_so = static_cast<regoff_t>(at);
    m[0].rm_eo = static_cast<regoff_t>(at + static_cast<ptrdiff_t>(lit.size));
    return true;
  }
  return S_kelvo_regexec(&c.re, rest, wanted, m, eflags | with_length(m[0], end - rest)) == 0;
}

// The rewritten string, or null when nothing matched.
char *replace_one(Compiled &c, const Literal &lit, const char *s, const std::vector<Piece> &repl, bool global,
                  std::vector<regmatch_t> &m, s_evaluator *ev) {
  std::string out;
  const char *rest = s;
  const char *prev_end = s - 1;
  int eflags = 0;
  bool matched = false;
  size_t wanted = 1;  // spans asked for: only those the replacement uses
  for (const Piece &p : repl)
    if (p.ref > 0 && static_cast<size_t>(p.ref) + 1 > wanted) wanted = static_cast<size_t>(p.ref) + 1;
  const char *end = s + std::strlen(s);
  // A pattern with a word bracket searches its later rests in one copy of
  // the text with a byte before it (see S_kelvo_regexec_rest).
  std::string copy;
  const bool bracketed = !lit.text && S_kelvo_word_bracketed(&c.re);
  if (bracketed) {
    copy.reserve(static_cast<size_t>(end - s) + 1);
    copy += ' ';
    copy.append(s, static_cast<size_t>(end - s));
  }
  for (;;) {
    // The length of the rest goes with it: a global replacement in a long
    // text then takes time in proportion to the text, not its square.
    bool hit = bracketed && eflags == REG_NOTBOL
                   ? S_kelvo_regexec_rest(&c.re, &copy[0], static_cast<size_t>(rest - s) + 1,
                                          copy.size(), wanted, m.data()) == 0
                   : search(c, lit, rest, end, wanted, m.data(), eflags);
    if (!hit) break;
    matched = true;
    out.append(rest, static_cast<size_t>(m[0].rm_so));
    if (m[0].rm_eo > 0 || rest != prev_end) {
      for (const Piece &p : repl) {
        if (p.ref > 0) {
          const regmatch_t &g = m[static_cast<size_t>(p.ref)];
          if (g.rm_so >= 0) out.append(rest + g.rm_so, static_cast<size_t>(g.rm_eo - g.rm_so));
        }
        out += p.text;
      }
      rest += m[0].rm_eo;
      prev_end = rest;
      if (*rest == '\0') break;
    } else {
      if (*rest == '\0') break;
      out += *rest++;
    }
    eflags = REG_NOTBOL;
    if (!global) break;
  }
  if (!matched) return nullptr;
  out += rest;
  return c_s_cpy(out.c_str(), ev);
}

// Whether text i of the search is missing: the NA string of a character
// vector, or an NA element of the atomic vector it was coerced from.
bool missing_text(s_object *orig, s_object *text, long i, s_evaluator *ev) {
  if (text->value.Char[i] == s_na_string) return true;
  if (vsub::absent(orig) || orig == text || i >= orig->length) return false;
  const void *e;
  switch (orig->mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER: e = &orig->value.Long[i]; break;
    case S_MODE_SINGLE: e = &orig->value.Float[i]; break;
    case S_MODE_NUMERIC: e = &orig->value.Double[i]; break;
    case S_MODE_COMPLEX: e = &orig->value.Complex[i]; break;
    default: return false;
  }
  return (test_na(e, orig->mode, ev) & 1) != 0;
}

}  // namespace

s_object *S_grep4(char **pattern, char **texts, s_int *n, s_int *starts, s_int *lengths,
                  s_int *ignore_case, s_int *extended, s_int *fixed, s_int *subpattern) {
  s_evaluator *ev = S_evaluator;
  const char *pat = text_of(pattern[0]);
  Compiled c(pat, compile_flags(*extended, *fixed, *ignore_case));
  long nsub = static_cast<long>(c.nsub()), sub = *subpattern, count = *n;
  s_object *subs = blt_in_NULL;
  std::vector<s_object *> sub_starts, sub_lengths;
  if (sub == -1) {
    subs = alcvec(S_MODE_LIST, nsub, ev);
    for (long k = 0; k < nsub; k++) {
      s_object *st = alcvec(S_MODE_INTEGER, count, ev);
      s_object *ln = alcvec(S_MODE_INTEGER, count, ev);
      sub_starts.push_back(st);
      sub_lengths.push_back(ln);
    }
    sub = 0;
  }
  if (sub < 0 || sub > nsub)
    S_error("subpattern out of range.  There are %d parenthesized subpatterns in \"%s\"",
            static_cast<int>(nsub), pat);
  std::vector<regmatch_t> m(static_cast<size_t>(nsub + 1));
  for (long i = 0; i < count; i++) {
    bool hit = S_kelvo_regexec(&c.re, text_of(texts[i]), m.size(), m.data(), 0) == 0;
    auto fill = [&](long k, s_int *st, s_int *ln) {
      if (hit && m[static_cast<size_t>(k)].rm_so >= 0) {
        *st = m[static_cast<size_t>(k)].rm_so + 1;
        *ln = m[static_cast<size_t>(k)].rm_eo - m[static_cast<size_t>(k)].rm_so;
      } else {
        *st = *ln = -1;
      }
    };
    fill(sub, &starts[i], &lengths[i]);
    for (long k = 0; k < static_cast<long>(sub_starts.size()); k++)
      fill(k + 1, &sub_starts[k]->value.Long[i], &sub_lengths[k]->value.Long[i]);
  }
  for (long k = 0; k < static_cast<long>(sub_starts.size()); k++)
  {
    set_attr(sub_starts[k], "match.length", sub_lengths[k], ev);
    subs->value.tree[k] = sub_starts[k];
    incr_ref_count(sub_starts[k], 0, nullptr, ev);  // the list holds its components
  }
  return subs;
}

void S_grep3(char **pattern, char **texts, s_int *n, s_int *starts, s_int *lengths, s_int *ignore_case,
             s_int *extended, s_int *fixed) {
  s_int zero = 0;
  S_grep4(pattern, texts, n, starts, lengths, ignore_case, extended, fixed, &zero);
}

s_object *S_internal_grep3(s_object *call, s_object *args, s_evaluator *ev) {
  long nargs = args->length;
  if (nargs < 5) S_error("internal error in S_internal_grep3: only %ld arguments, should be 5", nargs);
  s_object **a = args->value.tree;
  const char *pat = single_pattern(a[0], ev);
  s_object *text = as_character(a[1], ev);
  s_int extended = long_value(a[2], call, ev), fixed = long_value(a[3], call, ev),
        icase = long_value(a[4], call, ev);
  s_int sub = arg_long(args, 5, 0, call, ev);
  perl_warning(arg_long(args, 6, 0, call, ev));
  s_int n = text->length;
  s_object *starts = alcvec(S_MODE_INTEGER, n, ev);
  s_object *lengths = alcvec(S_MODE_INTEGER, n, ev);
  char *p[] = {const_cast<char *>(pat)};
  s_object *subs = S_grep4(p, text->value.Char, &n, starts->value.Long, lengths->value.Long, &icase,
                           &extended, &fixed, &sub);
  // A missing text has no match position: NA in the start and the length
  // (and in every subpattern vector), not the match of its printed form "NA".
  for (long i = 0; i < n; i++) {
    if (!missing_text(a[1], text, i, ev)) continue;
    starts->value.Long[i] = lengths->value.Long[i] = S_integer_NA;
    if (sub == -1)
      for (long k = 0; k < subs->length; k++) {
        // Each subpattern vector is a structure by now: its data comes first.
        s_object *st = subs->value.tree[k];
        s_object *ln = get_attr(st, "match.length", 1, ev);
        if (st->mode == S_MODE_STRUCTURE && st->length > 0) st = st->value.tree[0];
        if (st->mode == S_MODE_INTEGER && i < st->length) st->value.Long[i] = S_integer_NA;
        if (ln && ln->mode == S_MODE_INTEGER && i < ln->length) ln->value.Long[i] = S_integer_NA;
      }
  }
  set_attr(starts, "match.length", lengths, ev);
  if (sub == -1) set_attr(starts, "subpatterns", subs, ev);
  return starts;
}

void S_regex_replace2(const char *pattern, char **replacements, long nrepl, char **texts, long ntexts,
                      long global, long ignore_case, long extended, long fixed) {
  s_evaluator *ev = S_evaluator;
  Compiled c(pattern, compile_flags(extended, fixed, ignore_case));
  warned_about_backslash = 0;
  std::vector<regmatch_t> m(c.nsub() + 1);
  const Literal lit = literal_of(pattern, fixed, ignore_case);
  // one replacement for every text is parsed once
  std::vector<Piece> repl;
  for (long i = 0; i < ntexts; i++) {
    if (i == 0 || nrepl > 1)
      repl = parse_replacement(text_of(replacements[i % nrepl]), fixed != 0, c.nsub(), pattern);
    char *r = replace_one(c, lit, text_of(texts[i]), repl, global != 0, m, ev);
    if (r) texts[i] = r;
  }
}

void S_regex_replace(char **pattern, char **replacement, char **texts, s_int *n, s_int *global,
                     s_int *ignore_case, s_int *extended, s_int *fixed) {
  S_regex_replace2(text_of(pattern[0]), replacement, 1, texts, *n, *global, *ignore_case, *extended,
                   *fixed);
}

s_object *S_internal_regex_replace(s_object *call, s_object *args, s_evaluator *ev) {
  long nargs = args->length;
  if (nargs < 7)
    S_error("internal error in S_internal_regex_replace: only %ld arguments, should be 7", nargs);
  s_object **a = args->value.tree;
  const char *pat = single_pattern(a[0], ev);
  s_object *repl = as_character(a[1], ev);
  if (repl->length == 0) S_error("no replacement string(s) given");
  long global = long_value(a[3], call, ev), icase = long_value(a[4], call, ev),
       extended = long_value(a[5], call, ev), fixed = long_value(a[6], call, ev);
  perl_warning(arg_long(args, 7, 0, call, ev));
  s_object *x = a[2];
  s_object *result, *data;
  if (!vsub::absent(x) && x->mode == S_MODE_STRUCTURE && x->length > 0 && x->value.tree[0] &&
      x->value.tree[0]->mode == S_MODE_CHARACTER) {
    result = x->frame ? copy_data(x, nullptr, ev) : x;
    data = result->value.tree[0];
    if (data->frame) {
      data = copy_data(data, nullptr, ev);
      result->value.tree[0] = data;
    }
  } else {
    if (!vsub::absent(x) && x->frame) x = copy_data(x, nullptr, ev);
    result = data = vsub::absent(x) ? alcvec(S_MODE_CHARACTER, 0, ev)
                                    : coevec(x, S_MODE_CHARACTER, 0, 1, ev);
  }
  S_regex_replace2(pat, repl->value.Char, repl->length, data->value.Char, data->length, global,
                   icase, extended, fixed);
  return result;
}

void S_want_substringString_backslash_warnings(s_int *value) {
  long old = want_backslash_warnings;
  if (*value >= 0) want_backslash_warnings = *value;
  *value = old;
}

s_object *S_internal_strsplit(s_object *call, s_object *args, s_evaluator *ev) {
  long nargs = args->length;
  if (nargs < 6) S_error("internal error in S_internal_strsplit: got %ld arguments, should be 6", nargs);
  s_object **a = args->value.tree;
  s_object *names = vsub::absent(a[0]) ? nullptr : get_names(a[0]);
  s_object *text = as_character(a[0], ev);
  s_object *split = as_character(a[1], ev);
  long extended = long_value(a[2], call, ev), fixed = long_value(a[3], call, ev),
       icase = long_value(a[4], call, ev);
  perl_warning(long_value(a[5], call, ev));
  long extract = arg_long(args, 6, 0, call, ev);
  static char empty[] = "";
  static char *empty_pattern[] = {empty};
  char **pats = split->length ? split->value.Char : empty_pattern;
  long npat = split->length ? split->length : 1;
  std::vector<s_int> subs{0};
  if (nargs > 7 && !vsub::absent(a[7]) && a[7]->mode != S_MODE_NULL) {
    s_object *s = coevec(a[7], S_MODE_INTEGER, 0, 1, ev);
    if (s->length != 1 && s->length != npat)
      S_error("length(subpattern) must be either 1 or length(split)");
    subs.assign(s->value.Long, s->value.Long + s->length);
  }
  int flags = compile_flags(extended, fixed, icase);
  std::vector<std::unique_ptr<regex_t, void (*)(regex_t *)>> slots;
  for (long j = 0; j < npat; j++) slots.emplace_back(nullptr, [](regex_t *r) {
      S_kelvo_regfree(r);
      delete r;
    });
  for (long j = 0; j < npat; j++) {
    const char *p = text_of(pats[j]);
    s_int s = subs[static_cast<size_t>(j) % subs.size()];
    if (!*p) {
      // The empty pattern is not compiled; its subpatterns 1 to 9 count as
      // empty matches, but no other number has a place in the match record.
      if (s < 0 || s > 9)
        S_error("subpattern=%ld out of range.  There are %d parenthesized subpatterns in \"%s\"",
                static_cast<long>(s), 0, p);
      continue;
    }
    regex_t *re = new regex_t;
    int rc = S_kelvo_regcomp(re, p, flags);
    if (rc == 0) slots[j].reset(re);
    long nsub = rc == 0 ? static_cast<long>(re->re_nsub) : 0;
    // The match record holds the whole match and nine subpatterns.
    if (s < 0 || s > nsub || s > 9) {
      if (rc != 0) delete re;
      S_error("subpattern=%ld out of range.  There are %d parenthesized subpatterns in \"%s\"",
              static_cast<long>(s), static_cast<int>(nsub), p);
    }
    if (rc != 0) {
      delete re;
      compile_failed(rc, nullptr, p);
    }
  }
  std::vector<Literal> lits(static_cast<size_t>(npat));
  for (long j = 0; j < npat; j++) lits[j] = literal_of(text_of(pats[j]), fixed, icase);
  long n = text->length;
  s_object *result = alcvec(S_MODE_LIST, n, ev);
  regmatch_t m[10];
  struct Span {
    const char *from;
    size_t len;
  };
  std::vector<Span> spans;
  for (long i = 0; i < n; i++) {
    if (SignalPending) process_signal();  // one text's split at a time: an interrupt is taken here
    long j = i % npat;
    s_int s = subs[static_cast<size_t>(j) % subs.size()];
    regex_t *re = slots[j].get();
    const Literal &lit = lits[j];
    const char *str = text_of(text->value.Char[i]);
    const char *end = str + std::strlen(str);
    // The pieces are found in one walk and then stored together.
    spans.clear();
    auto piece = [&](const char *from, size_t len) { spans.push_back({from, len}); };
    const char *rest = str, *prev = str - 1;
    while (*rest) {
      bool hit;
      if (lit.text) {
        ptrdiff_t at = lit.find(rest, end);
        hit = at >= 0;
        if (hit) {
          m[0].rm_so = static_cast<regoff_t>(at);
          m[0].rm_eo = static_cast<regoff_t>(at + static_cast<ptrdiff_t>(lit.size));
        }
      } else {
        for (auto &e : m) e.rm_so = e.rm_eo = -1;
        if (!re) {
          m[0].rm_so = m[0].rm_eo = 0;
          hit = true;
        } else {
          // The length of the rest is handed over so that every search
          // does not measure the rest of a long text again.
          hit = S_kelvo_regexec(re, rest, 10, m, with_length(m[0], end - rest)) == 0;
        }
      }
      if (!hit) break;
      long so = m[s].rm_so, eo = m[s].rm_eo;
      if (so < 0) so = eo = 0;  // a subpattern without a span counts as an empty match
      if (!extract) {
        if (eo == 0) {
          piece(rest, 1);
          eo = 1;
        } else {
          piece(rest, static_cast<size_t>(so));
        }
      } else {
        piece(rest + so, static_cast<size_t>(eo - so));
        if (eo == 0) eo = 1;
      }
      rest += eo;
      if (rest == prev && *rest) rest++;
      if (!*rest) break;
      prev = rest;
    }
    if (!extract && *rest) piece(rest, static_cast<size_t>(end - rest));
    // The texts of the pieces share one block, as paste's do: a block of
    // strings of its own when large, which the vector takes along when it
    // leaves a call's frame.
    const long count = static_cast<long>(spans.size());
    size_t total = 0;
    for (const Span &p : spans) total += p.len + 1;
    char *block = nullptr;
    if (total >= 4096 && S_is_env_removable_char(ev)) {
      block = static_cast<char *>(S_alloc_values_u(S_MODE_RAW, static_cast<long>(total) + 1, ev));
      block[total] = '\0';
      s_mark_text_block(block);
    } else if (total > 0) {
      block = static_cast<char *>(S_alloc(static_cast<long>(total), 1, ev));
    }
    s_object *pieces = alcvec_u(S_MODE_CHARACTER, count, ev);
    char *t = block;
    for (long k = 0; k < count; k++) {
      std::memcpy(t, spans[k].from, spans[k].len);
      t[spans[k].len] = '\0';
      pieces->value.Char[k] = t;
      t += spans[k].len + 1;
    }
    result->value.tree[i] = pieces;
    incr_ref_count(pieces, 0, nullptr, ev);  // the list holds its components
  }
  if (names && names->mode != S_MODE_NULL && names->length == n) set_names(result, names, ev);
  return result;
}

s_object *S_match_delimiters(s_object *, s_object *args, s_evaluator *ev) {
  if (args->length != 4) S_error(".Internal error: expect 4 arguments, got %ld", args->length);
  s_object **a = args->value.tree;
  s_object *text = as_character(a[0], ev);
  s_object *delims = as_character(a[1], ev);
  if (delims->length != 2) S_error("length(delims) is not 2");
  std::string open = text_of(delims->value.Char[0]), close = text_of(delims->value.Char[1]);
  if (open.empty() || close.empty()) S_error("delimiters must not be empty strings");
  std::string esc = string_value(a[2], ev), com = string_value(a[3], ev);
  long n = text->length;
  s_object *starts = alcvec(S_MODE_INTEGER, n, ev);
  s_object *lengths = alcvec(S_MODE_INTEGER, n, ev);
  for (long i = 0; i < n; i++) {
    std::string s = text_of(text->value.Char[i]);
    long depth = 0, start = -1, end = -1;
    for (size_t j = 0; j < s.size();) {
      if (!esc.empty() && s.compare(j, esc.size(), esc) == 0) {
        j += esc.size() + 1;
      } else if (!com.empty() && s.compare(j, com.size(), com) == 0) {
        size_t nl = s.find('\n', j);
        j = nl == std::string::npos ? s.size() : nl;
      } else if (depth > 0 && s.compare(j, close.size(), close) == 0) {
        j += close.size();
        if (--depth == 0) {
          end = static_cast<long>(j) - 1;
          break;
        }
      } else if (s.compare(j, open.size(), open) == 0) {
        if (depth == 0) start = static_cast<long>(j);
        j += open.size();
        depth++;
      } else {
        j++;
      }
    }
    if (end >= 0) {
      starts->value.Long[i] = start + 1;
      lengths->value.Long[i] = end - start + 1;
    } else {
      starts->value.Long[i] = lengths->value.Long[i] = -1;
    }
  }
  set_attr(starts, "match.length", lengths, ev);
  return starts;
}
