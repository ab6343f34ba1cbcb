/*
 * regex_posix.cpp — the engine's POSIX regular-expression interface over
 * the C library's regcomp and regexec.
 *
 * The pattern is first checked and rewritten so that the library accepts
 * exactly the engine's language: empty patterns, empty alternatives and
 * empty groups are errors; a repetition operator at the start of an
 * extended expression, after "(", "|" or "^", or after another repetition
 * is an error; interval counts stop at 255; in extended expressions a
 * backslash makes the next character ordinary (no back-references, none of
 * the library's own backslash operators); "{" not followed by a digit is
 * literal; the word brackets "[[:<:]]" and "[[:>:]]" become the library's
 * word-start and word-end operators; a literal pattern has every special
 * character escaped.  Compiling and matching run in the C locale, so
 * matching is byte-wise with the ASCII character classes.
 *
 * The library's whole match is kept; the spans of subexpressions are
 * assigned again by the POSIX rule (regex_submatch.cpp), from a parse of
 * the rewritten pattern kept beside each compiled expression.
 */
#include "core/builtins/regex_posix.h"

#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "core/builtins/regex_submatch.h"

#include <clocale>
#include <cstring>
#include <locale.h>
#include <string>

namespace {

// Runs the calls of one scope in the C locale.
struct CLocale {
  locale_t old;
  CLocale() {
    static locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    old = uselocale(c);
  }
  ~CLocale() { uselocale(old); }
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Copies the bracket expression that starts at p[i] == '[' into out,
// turning the word brackets into operators.  Returns 0 or an error code.
int bracket(const std::string &p, size_t &i, std::string &out) {
  if (p.compare(i, 7, "[[:<:]]") == 0) {
    out += "\\<";
    i += 7;
    return 0;
  }
  if (p.compare(i, 7, "[[:>:]]") == 0) {
    out += "\\>";
    i += 7;
    return 0;
  }
  size_t j = i + 1;
  if (j < p.size() && p[j] == '^') j++;
  if (j < p.size() && p[j] == ']') j++;
  for (;;) {
    if (j >= p.size()) return S_REG_EBRACK;
    if (p[j] == ']') break;
    if (p[j] == '[' && j + 1 < p.size() && (p[j + 1] == ':' || p[j + 1] == '=' || p[j + 1] == '.')) {
      char kind = p[j + 1];
      size_t close = p.find(std::string(1, kind) + "]", j + 2);
      if (close == std::string::npos) return S_REG_EBRACK;
      j = close + 2;
      continue;
    }
    j++;
  }
  out.append(p, i, j + 1 - i);
  i = j + 1;
  return 0;
}

// Reads an interval "m}", "m,}" or "m,n}" (closing text `close`) from p[i].
int interval(const std::string &p, size_t &i, const char *close, std::string &out) {
  size_t start = i;
  long m = 0, n = -1;
  auto number = [&](long &v) {
    v = 0;
    bool any = false;
    while (i < p.size() && is_digit(p[i])) {
      v = v * 10 + (p[i++] - '0');
      if (v > 100000) v = 100000;
      any = true;
    }
    return any;
  };
  if (!number(m)) return S_REG_BADBR;
  if (i < p.size() && p[i] == ',') {
    i++;
    if (!number(n)) n = -2;  // open upper bound
  } else {
    n = m;
  }
  if (p.compare(i, std::strlen(close), close) != 0) return i >= p.size() ? S_REG_EBRACE : S_REG_BADBR;
  i += std::strlen(close);
  if (m > 255 || n > 255 || (n >= 0 && n < m)) return S_REG_BADBR;
  out.append(p, start, i - start);
  return 0;
}

enum Prev { P_START, P_OPEN, P_ALT, P_CARET, P_ATOM, P_REPEAT };

int rewrite_extended(const std::string &p, std::string &out) {
  Prev prev = P_START;
  int depth = 0;
  const char *special = ".[]()*+?{}|^$\\";
  for (size_t i = 0; i < p.size();) {
    char c = p[i];
    switch (c) {
      case '\\': {
        if (i + 1 >= p.size()) return S_REG_EESCAPE;
        char d = p[i + 1];
        if (std::strchr(special, d)) out += '\\';
        out += d;
        i += 2;
        prev = P_ATOM;
        break;
      }
      case '[': {
        int e = bracket(p, i, out);
        if (e) return e;
        prev = P_ATOM;
        break;
      }
      case '(':
        if (i + 1 < p.size() && (p[i + 1] == ')' || p[i + 1] == '|')) return S_REG_EMPTY;
        out += c;
        i++;
        depth++;
        prev = P_OPEN;
        break;
      case ')':
        if (depth == 0) return S_REG_EPAREN;
        if (prev == P_ALT) return S_REG_EMPTY;
        out += c;
        i++;
        depth--;
        prev = P_ATOM;
        break;
      case '|':
        if (prev == P_START || prev == P_OPEN || prev == P_ALT) return S_REG_EMPTY;
        out += c;
        i++;
        prev = P_ALT;
        break;
      case '*': case '+': case '?':
        if (prev != P_ATOM) return S_REG_BADRPT;
        out += c;
        i++;
        prev = P_REPEAT;
        break;
      case '{':
        if (i + 1 < p.size() && is_digit(p[i + 1])) {
          if (prev != P_ATOM) return S_REG_BADRPT;
          out += c;
          i++;
          int e = interval(p, i, "}", out);
          if (e) return e;
          prev = P_REPEAT;
        } else {
          out += "\\{";
          i++;
          prev = P_ATOM;
        }
        break;
      case '^':
        out += c;
        i++;
        prev = P_CARET;
        break;
      default:
        out += c;
        i++;
        prev = P_ATOM;
        break;
    }
  }
  if (prev == P_ALT) return S_REG_EMPTY;
  if (depth > 0) return S_REG_EPAREN;
  return 0;
}

int rewrite_basic(const std::string &p, std::string &out) {
  int depth = 0;
  for (size_t i = 0; i < p.size();) {
    char c = p[i];
    if (c == '[') {
      int e = bracket(p, i, out);
      if (e) return e;
      continue;
    }
    if (c != '\\') {
      out += c;
      i++;
      continue;
    }
    if (i + 1 >= p.size()) return S_REG_EESCAPE;
    char d = p[i + 1];
    i += 2;
    switch (d) {
      case '(':
        if (p.compare(i, 2, "\\)") == 0) return S_REG_EMPTY;
        depth++;
        out += "\\(";
        break;
      case ')':
        if (depth == 0) return S_REG_EPAREN;
        depth--;
        out += "\\)";
        break;
      case '{': {
        out += "\\{";
        int e = interval(p, i, "\\}", out);
        if (e) return e;
        break;
      }
      case '.': case '[': case ']': case '*': case '^': case '$': case '\\':
        out += '\\';
        out += d;
        break;
      default:
        if (d >= '1' && d <= '9') {
          out += '\\';
          out += d;
        } else {
          out += d;  // the library's own backslash operators do not exist here
        }
        break;
    }
  }
  if (depth > 0) return S_REG_EPAREN;
  return 0;
}

// Library error codes as the engine's codes.
int engine_code(int rc) {
  if (rc >= 1 && rc <= 13) return rc;
  return S_REG_BADPAT;
}

}  // namespace

namespace {

// The subexpression trees of compiled expressions, by address.
std::unordered_map<const regex_t *, regex_subtree *> &subtrees() {
  static std::unordered_map<const regex_t *, regex_subtree *> m;
  return m;
}
std::mutex subtrees_lock;

// The compiled expressions that hold a word bracket (under subtrees_lock).
std::unordered_set<const regex_t *> &word_bracketed() {
  static std::unordered_set<const regex_t *> s;
  return s;
}

void forget_subtree(const regex_t *preg) {
  std::lock_guard<std::mutex> g(subtrees_lock);
  word_bracketed().erase(preg);
  auto it = subtrees().find(preg);
  if (it == subtrees().end()) return;
  regex_subtree_free(it->second);
  subtrees().erase(it);
}

bool word_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The search of a rest that is not the start of the input (REG_NOTBOL) with
// an expression that holds a word bracket: buf[at .. end) is the rest, with
// a NUL after it, and buf[at - 1] a byte that may be overwritten.  The rest
// stands on its own, so neither bracket matches at its first position; the
// library would decide a word start or end there from the following byte
// alone.  The byte before the rest is made a word byte when the rest starts
// with one and a blank otherwise, which makes both brackets fail there (a
// word start needs a word byte after and none before, a word end the
// reverse) and changes nothing else: "^" never matches under REG_NOTBOL and
// no newline is put in.  Spans are reported from buf + at.
int regexec_rest_in(const regex_t *preg, char *buf, size_t at, size_t end, size_t nmatch,
                    regmatch_t pmatch[]) {
  buf[at - 1] = at < end && word_byte(buf[at]) ? 'a' : ' ';
  regmatch_t one;
  std::vector<regmatch_t> many;
  regmatch_t *m = &one;
  if (nmatch > 1) {
    many.resize(nmatch);
    m = many.data();
  }
  m[0].rm_so = static_cast<regoff_t>(at);
  m[0].rm_eo = static_cast<regoff_t>(end);
  int rc = regexec(preg, buf, nmatch, m, REG_NOTBOL | REG_STARTEND);
  if (rc == 0 && pmatch) {
    for (size_t k = 0; k < nmatch; k++) {
      bool set = m[k].rm_so >= 0 && m[k].rm_eo >= 0;
      pmatch[k].rm_so = set ? m[k].rm_so - static_cast<regoff_t>(at) : -1;
      pmatch[k].rm_eo = set ? m[k].rm_eo - static_cast<regoff_t>(at) : -1;
    }
  }
  return rc;
}

// The same for a rest given alone: a copy with one byte before it.
int regexec_later_rest(const regex_t *preg, const char *string, size_t nmatch, regmatch_t pmatch[],
                       int eflags) {
  size_t so = 0, eo;
  if (eflags & REG_STARTEND) {
    so = static_cast<size_t>(pmatch[0].rm_so);
    eo = static_cast<size_t>(pmatch[0].rm_eo);
  } else {
    eo = std::strlen(string);
  }
  std::string t;
  t.reserve(eo - so + 1);
  t += ' ';
  t.append(string + so, eo - so);
  int rc = regexec_rest_in(preg, &t[0], 1, t.size(), nmatch, pmatch);
  if (rc == 0 && pmatch && so > 0) {
    for (size_t k = 0; k < nmatch; k++) {
      if (pmatch[k].rm_so < 0) continue;
      pmatch[k].rm_so += static_cast<regoff_t>(so);
      pmatch[k].rm_eo += static_cast<regoff_t>(so);
    }
  }
  return rc;
}

// The POSIX rule's subexpression spans of a match in string (see regex_submatch.cpp).
void posix_spans(const regex_t *preg, const char *string, bool notbol, size_t nmatch, regmatch_t pmatch[]) {
  if (nmatch <= 1 || !pmatch) return;
  const regex_subtree *t = nullptr;
  {
    std::lock_guard<std::mutex> g(subtrees_lock);
    auto it = subtrees().find(preg);
    if (it != subtrees().end()) t = it->second;
  }
  if (t) regex_subtree_spans(t, string, notbol, nmatch, pmatch);
}

}  // namespace

int S_kelvo_regcomp(regex_t *preg, const char *pattern, int cflags) {
  bool literal = cflags & S_REG_LITERAL, extended = cflags & REG_EXTENDED;
  if (literal && extended) return S_REG_INVARG;
  std::string p = pattern ? pattern : "", out;
  if (p.empty()) return S_REG_EMPTY;
  int e;
  if (literal) {
    for (char c : p) {
      if (std::strchr(".[*^$\\", c)) out += '\\';
      out += c;
    }
    e = 0;
  } else {
    e = extended ? rewrite_extended(p, out) : rewrite_basic(p, out);
  }
  if (e) return e;
  CLocale c;
  int rc = regcomp(preg, out.c_str(), (extended ? REG_EXTENDED : 0) | (cflags & REG_ICASE));
  if (rc) return engine_code(rc);
  forget_subtree(preg);  // a stale entry of an expression freed without regfree
  if (!literal && (p.find("[[:<:]]") != std::string::npos || p.find("[[:>:]]") != std::string::npos)) {
    std::lock_guard<std::mutex> g(subtrees_lock);
    word_bracketed().insert(preg);
  }
  if (preg->re_nsub > 0) {
    regex_subtree *t = regex_subtree_make(out.c_str(), extended, (cflags & REG_ICASE) != 0, preg->re_nsub);
    if (t) {
      std::lock_guard<std::mutex> g(subtrees_lock);
      subtrees()[preg] = t;
    }
  }
  return 0;
}

int S_kelvo_regexec(const regex_t *preg, const char *string, size_t nmatch, regmatch_t pmatch[],
                    int eflags) {
  CLocale c;
  const bool notbol = (eflags & REG_NOTBOL) != 0;
  int rc = notbol && S_kelvo_word_bracketed(preg)
               ? regexec_later_rest(preg, string, nmatch, pmatch, eflags)
               : regexec(preg, string, nmatch, pmatch, eflags & (REG_NOTBOL | REG_STARTEND));
  if (rc == 0) posix_spans(preg, string, notbol, nmatch, pmatch);
  return rc;
}

int S_kelvo_word_bracketed(const regex_t *preg) {
  std::lock_guard<std::mutex> g(subtrees_lock);
  return word_bracketed().count(preg) != 0;
}

int S_kelvo_regexec_rest(const regex_t *preg, char *buf, size_t at, size_t end, size_t nmatch,
                         regmatch_t pmatch[]) {
  CLocale c;
  int rc = regexec_rest_in(preg, buf, at, end, nmatch, pmatch);
  if (rc == 0) posix_spans(preg, buf + at, true, nmatch, pmatch);
  return rc;
}

size_t S_kelvo_regerror(int errcode, const regex_t *, char *errbuf, size_t errbuf_size) {
  static const char *const texts[] = {
      nullptr,
      "regexec() failed to match",
      "invalid regular expression",
      "invalid collating element",
      "invalid character class",
      "trailing backslash (\\)",
      "invalid backreference number",
      "brackets ([ ]) not balanced",
      "parentheses not balanced",
      "braces not balanced",
      "invalid repetition count(s)",
      "invalid character range",
      "out of memory",
      "repetition-operator operand invalid",
      "empty (sub)expression",
      "\"can't happen\" -- you found a bug",
      "invalid argument to regex routine",
  };
  const char *t = errcode >= 1 && errcode <= 16 ? texts[errcode] : "*** unknown regexp error code ***";
  size_t len = std::strlen(t);
  if (errbuf && errbuf_size > 0) {
    size_t n = std::min(len, errbuf_size - 1);
    std::memcpy(errbuf, t, n);
    errbuf[n] = '\0';
  }
  return len + 1;
}

void S_kelvo_regfree(regex_t *preg) {
  forget_subtree(preg);
  regfree(preg);
}
