/*
 * reg_match.cpp — pairwise matching of regular expressions and texts.
 *
 * Patterns are compiled on first use and identical pattern texts share one
 * compiled record; every record is released when the call ends, also when
 * a later pattern fails to compile.  An empty pattern vector matches
 * nothing: NA per text for styles 0 and 2, no numbers for style 1.
 */
#include "core/builtins/reg_match.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/builtins/lists.h"
#include "core/builtins/object_util.h"
#include "core/builtins/regex_posix.h"
#include "core/evaluator/eval.h"
#include "core/memory/coerce.h"

namespace {

// The flag is set only after a successful compile, so the destructor never frees an expression
// that failed to compile.
struct Record {
  regex_t re;
  bool compiled = false;
  ~Record() {
    if (compiled) S_kelvo_regfree(&re);
  }
};

// An absent or NULL argument becomes a vector of length zero, which leads the caller into its
// empty-input branch.
s_object *char_vector(s_object *x, s_evaluator *ev) {
  if (vsub::absent(x) || x->mode == S_MODE_NULL) return alcvec(S_MODE_CHARACTER, 0, ev);
  return x->mode == S_MODE_CHARACTER ? x : coevec(x, S_MODE_CHARACTER, 0, 1, ev);
}

// Compares addresses, not characters: a text spelled "NA" stored elsewhere is an ordinary string.
bool missing(const char *s) { return !s || s == s_na_string; }

}  // namespace

s_object *s_reg_match(s_object *patterns, s_object *texts, s_object *extended, s_object *style_arg) {
  s_evaluator *ev = S_evaluator;
  s_object *pat = char_vector(patterns, ev), *txt = char_vector(texts, ev);
  int ext = logical_value(extended, nullptr, ev);
  long style = long_value(style_arg, nullptr, ev);
  if (style < 0 || style > 2)
    S_error("the style argument to C routine \"s_reg_match\" must be 0, 1, or 2: got %d", static_cast<int>(style));
  long np = pat->length, nt = txt->length;
  long n = std::max(np, nt);
  // Returning here also keeps the index remainders by np and nt below from dividing by zero. No
  // patterns and 3 texts give 6 NAs in style 2.
  if (np == 0 || nt == 0) {
    if (style == 1) return alcvec(S_MODE_INTEGER, 0, ev);
    long len = style == 0 ? n : 2 * n;
    s_object *r = alcvec(style == 0 ? S_MODE_LOGICAL : S_MODE_INTEGER, len, ev);
    for (long j = 0; j < len; j++) r->value.Long[j] = S_INT_NA;
    return r;
  }
  int flags = ext ? REG_EXTENDED : 0;
  std::vector<std::unique_ptr<Record>> records;
  std::unordered_map<std::string, Record *> by_text;
  s_object *r;
  if (style == 0)
    r = alcvec(S_MODE_LOGICAL, n, ev);
  else if (style == 1)
    r = alcvec(S_MODE_INTEGER, n, ev);
  else
    r = alcvec(S_MODE_INTEGER, 2 * n, ev);
  long hits = 0;
  regmatch_t m[1];
  for (long j = 0; j < n; j++) {
    const char *p = pat->value.Char[j % np];
    // A missing pattern is compiled as the expression "NA", so it matches texts containing those
    // letters.
    std::string key = missing(p) ? std::string("NA") : std::string(p);
    Record *rec;
    auto found = by_text.find(key);
    if (found != by_text.end()) {
      rec = found->second;
    } else {
      // Each record has its own allocation because regex_posix.cpp keys its tables by the address
      // of re, which must stay fixed while the vector grows.
      records.push_back(std::make_unique<Record>());
      rec = records.back().get();
      int rc = S_kelvo_regcomp(&rec->re, key.c_str(), flags);
      if (rc) {
        char buf[4096];
        S_kelvo_regerror(rc, &rec->re, buf, sizeof buf);
        S_error("regular expression %ld did not compile: %s", (j % np) + 1, buf);
      }
      rec->compiled = true;
      by_text[key] = rec;
    }
    const char *t = txt->value.Char[j % nt];
    if (missing(t)) {
      if (style == 0) r->value.Long[j] = S_INT_NA;
      // Zeros mark a missing text, as distinct from the NA pair of a failed match.
      if (style == 2) r->value.Long[j] = r->value.Long[n + j] = 0;
      continue;
    }
    bool hit = S_kelvo_regexec(&rec->re, t, style == 2 ? 1 : 0, style == 2 ? m : nullptr, 0) == 0;
    if (style == 0) {
      r->value.Long[j] = hit;
    } else if (style == 1) {
      // hits never passes j, so n slots suffice. Recycled texts can repeat: with 4 patterns and 2
      // texts, j = 2 reports text 1 again.
      if (hit) r->value.Long[hits++] = (j % nt) + 1;
    } else if (hit) {
      // Offsets count from 0 with an exclusive end, so only the start is shifted: "bc" in "abc"
      // has offsets 1 and 3, giving 2 and 3. An empty match at the start gives 1 and 0.
      r->value.Long[j] = m[0].rm_so + 1;
      r->value.Long[n + j] = m[0].rm_eo;
    } else {
      r->value.Long[j] = r->value.Long[n + j] = S_INT_NA;
    }
  }
  if (style == 1) set_length2(r, hits, ev);
  return r;
}
