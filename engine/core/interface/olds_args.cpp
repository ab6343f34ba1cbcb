/*
 * olds_args.cpp — how an old-S routine finds and converts its arguments.
 *
 * Arguments are the entries of the argument directory, found by exact name,
 * by an abbreviation that is unique among the routine's formal names, or by
 * position (the first unnamed entry); a found entry is marked taken (name
 * word 1) so it is never found twice.  Coercion works in place in the
 * entry's own data area and rewrites the entry to describe the result.
 */
#include <cmath>
#include <cstring>
#include <string>

#include "core/interface/fortran/fortran.h"
#include "core/interface/fortran/hooks.h"
#include "core/interface/fortran_util.h"
#include "core/interface/olds.h"

namespace {
// Returns a reference, so W(i) = x stores into the work stack.
long &W(long i) { return olds_word(i); }
const char *text(long index) { return fort_char(index); }

// Puts a C string on the character stack and returns its character index, the form a name word
// needs.
long stack_string(const char *s) {
  f_int n = (f_int)std::strlen(s);
  return istrng_(s, &n, n);
}

// Compares up to the first difference. "le" against "length" gives 0, but "length" against "le"
// gives -1, since only a may be the shorter. An empty a gives -1 unless b is empty too.
int match_n(const char *a, const char *b) {
  long i = 0;
  for (;; i++) {
    if (a[i] == '\0') return b[i] == '\0' ? 1 : (i > 0 ? 0 : -1);
    if (a[i] != b[i]) return -1;
  }
}

void fail_line(const std::string &line) { vfort_fail(line.c_str()); }
}  // namespace

f_int matchn_(const char *a, const char *b, f_charlen, f_charlen) { return match_n(a, b); }

/* Position of the exact, else the unique partial, match of s in the table; -1 otherwise. */
f_int match2_(const char *s, const f_int *table, const f_int *stride, const f_int *count, f_charlen) {
  if (*count <= 0) return -1;
  long partial = -1, npartial = 0;
  for (long k = 0; k < *count; k++) {
    // stride lets the names sit inside wider records: with a stride of 4 the words 0, 4, 8 and so
    // on are read.
    long idx = table[k * *stride];
    // Index 1 closes the table early, which lets match_ pass a fixed upper count.
    if (idx == 1) break;
    const char *name = text(idx);
    if (std::strcmp(name, s) == 0) return k + 1;
    // Only strictly longer names count as partial. With "mean" and "median" in the table, "med"
    // gives 2, while "me" fits both and ends as -1.
    if (std::strncmp(name, s, std::strlen(s)) == 0 && std::strlen(name) > std::strlen(s)) {
      npartial++;
      partial = k + 1;
    }
  }
  return npartial == 1 ? partial : -1;
}

f_int match_(const f_int *name, const f_int *table) {
  f_int one = 1, n = 500;
  return match2_(text(*name), table, &one, &n, 0);
}

/* The entry for a wanted name: exact name, unique abbreviation, or the first unnamed entry. */
f_int argext_(const f_int *d0, const f_int *name, const f_int *formals, const f_int *count) {
  long d = *d0;
  // A mode 6 header is replaced by the directory it points to.
  if (W(d + 1) == 6) d = W(d + 3);
  long n = W(d + 2);
  const char *want = text(*name);
  long exact = 0, abbrev = 0, position = 0, ambiguity = 0;
  for (long k = 1; k <= n; k++) {
    long e = d + 4 * k + 4, nw = W(e);
    if (nw == 1) continue;
    // Unnamed entries are a last resort: the first one is remembered and used only if no name
    // fits.
    if (nw == 0) {
      if (!position) position = e;
      continue;
    }
    const char *given = text(nw);
    // The supplied name goes first, so it may shorten the wanted name but not the reverse.
    int m = match_n(given, want);
    if (m == 1) {
      exact = e;
      break;
    }
    if (m == 0 && *count > 0) {
      // j counts the formal names this supplied name could shorten. With formals "side" and
      // "size", "si" gives 2 and is ambiguous.
      long j = 0;
      bool is_formal = false;
      for (long f = 0; f < *count; f++) {
        int r = match_n(given, text(formals[f]));
        if (r == 1) { is_formal = true; break; }
        if (r == 0) j++;
      }
      // A name that is itself a formal belongs to that formal. With formals "n" and "nrow", a
      // supplied "n" is not taken for "nrow".
      if (is_formal) continue;
      if (ambiguity == 0 && j > 0) abbrev = e;
      // The sum runs over the entries, so "le" and "len" both supplied for "length" also count as
      // ambiguous.
      ambiguity += j;
    }
  }
  // This comes before the test of exact, so an ambiguous name standing ahead of the exact one
  // still raises the error.
  if (ambiguity > 1) fail_line(std::string("Supplied argument names ambiguous when looking for \"") + want + "\"");
  if (exact) return exact;
  if (abbrev) return abbrev;
  return position;
}

/* Looks an argument up (partial: abbreviations and position too) and marks it taken. */
f_int fndarg_(const f_int *d, const f_int *name, const f_int *formals, const f_int *count, const f_int *partial) {
  long e = *partial ? argext_(d, name, formals, count) : dirfnd_(d, text(*name), 0);
  if (!e) return 0;
  // Overwrites the name word, so the entry's name can no longer be read from it.
  W(e) = 1;
  // An entry of mode 12 is used up like the others but reported as absent.
  return W(e + 1) == 12 ? 0 : e;
}

/* The value under one-entry structures (a directory of several entries is wrapped). */
f_int deref_(const f_int *p0) {
  long p = *p0;
  if (W(p + 1) == 8) {
    // p is a directory here, not a header; its first entry is at p + 4 * 1 + 4.
    if (W(p + 2) == 1) p = p + 8;
    else {
      // Callers expect a header, so the directory becomes the value of a new nameless one of mode
      // 6.
      f_int zero = 0, six = 6, v = p;
      return ientry_(&zero, &six, &zero, &v);
    }
  }
  while (W(p + 1) == 6 && W(W(p + 3) + 2) == 1) p = W(p + 3) + 8;
  return p;
}

f_int xtfrom_(const f_int *h, const f_int *name) {
  if (W(*h + 1) != 6) return 0;
  f_int d = W(*h + 3);
  return dirfnd_(&d, text(*name), 0);
}

f_int numode_(const f_int *h) {
  long m = W(*h + 1);
  if (m != 6) return m;
  long p = deref_(h);
  if (W(p + 1) != 6) return W(p + 1);
  f_int d = W(p + 3);
  long e = dirfnd_(&d, "Data", 0);
  return e ? W(e + 1) : 6;
}

/* Converts an argument's data in place to the requested mode, checking NAs. */
void coevesex_(const f_int *p, f_int *vout, const f_int *mode, const f_int *naok, const f_int *argname) {
  long v = deref_(p);
  if (v && W(v + 1) == 6) {
    f_int d = W(v + 3);
    // v becomes 0 when the structure has no "Data", which the next test catches.
    v = dirfnd_(&d, "Data", 0);
  }
  if (v == 0 || W(v + 1) == 0) vfort_fail("Error: Non-numeric vector");
  if (W(v + 1) > 5) vfort_fail("Error: Invalid vector mode");
  // f is the mode the data have, w the mode wanted; a w of 11 accepts the mode as it stands.
  long f = W(v + 1), w = *mode;
  *vout = v;
  // With no conversion wanted and missing values allowed, the elements need not be visited.
  if (w == 11 && *naok) return;
  bool convert = !(w == 11 || w == f);
  if (convert) {
    // Only modes 1, 2 and 3 convert into one another; modes 4 and 5 pass only when w is the same
    // mode or 11.
    bool ok = (f == 1 && (w == 2 || w == 3)) || (f == 2 && (w == 1 || w == 3)) || (f == 3 && (w == 1 || w == 2));
    if (!ok) {
      f_int fm = f, wm = w;
      std::string line = std::string("Cannot change ") + text(gtmode_(&fm)) + " to " + text(gtmode_(&wm));
      fail_line(line);
    }
  }
  long n = W(v + 2), val = W(v + 3);
  long target = convert ? w : f;
  // the same data area seen by word index and by real index
  long word_base = f == 3 ? (val - 1) / 2 + 1 : val;
  // Two reals fill one word and both indices start at 1: word 10 covers reals 19 and 20, so 2 * 10
  // - 1 = 19, and back (19 - 1) / 2 + 1 = 10.
  long real_base = f == 3 ? val : 2 * val - 1;
  auto missing = [&]() {
    if (*argname) {
      fort_encode_clear();
      std::string s = std::string("Error: Missing values not allowed in ") + text(*argname);
      fail_line(s);
    }
    fail_line("Error: Missing values not allowed");
  };
  auto one = [&](long i) {
    // The test uses the stored mode f, before the element is overwritten.
    bool na;
    if (f == 3) { f_int m3 = 3; na = nnatst_(fort_real(real_base + i), &m3); }
    else if (f == 5) na = false;
    else { f_int mw = f; na = nnatst_(fort_word(word_base + i), &mw); }
    if (na) {
      if (!*naok) missing();
      // Writes the missing value in the target mode, so that it stays missing instead of being
      // converted as a number.
      if (convert || target == 1 || target == 2 || target == 3) {
        f_int t = target;
        if (t == 3) setna2_(fort_real(real_base + i), &t);
        else if (t == 1 || t == 2) setna2_(fort_word(word_base + i), &t);
      }
      return;
    }
    if (!convert) return;
    if (f == 3) {
      float x = *fort_real(real_base + i);
      // Truncation goes towards zero, so -2.7 becomes -2; for mode 1 any nonzero value becomes 1.
      W(word_base + i) = w == 2 ? (long)std::trunc(x) : (x != 0 ? 1 : 0);
    } else if (w == 3) {
      long x = W(word_base + i);
      *fort_real(real_base + i) = f == 1 ? (x != 0 ? 1.0f : 0.0f) : (float)x;
    } else {
      W(word_base + i) = W(word_base + i) != 0 ? 1 : 0;
    }
  };
  if (f == 3 && convert) {
    // Words are wider than reals, so this runs from the end: storing word 1 first would destroy
    // reals 2 and 3 before they were read. The area must have room for n words.
    for (long i = n - 1; i >= 0; i--) one(i);
  } else {
    // From words to reals the results shrink, and real i falls in word i / 2, which has already
    // been read.
    for (long i = 0; i < n; i++) one(i);
  }
  if (convert) {
    // The value word must change with the mode, because mode 3 counts in reals and the others in
    // words.
    W(v + 1) = w;
    W(v + 3) = w == 3 ? real_base : word_base;
  }
}

void ssrclangcoeves_(const f_int *p, f_int *v, const f_int *mode, const f_int *naok) {
  static const f_int zero = 0;
  coevesex_(p, v, mode, naok, &zero);
}

/* Wraps a plain vector into a structure with one "Data" component. */
void coehis_(f_int *p, f_int *result) {
  if (W(*p + 1) != 6) {
    // Sixteen words hold a header of 4, a directory head of 8 and one entry of 4.
    f_int sixteen = 16, two = 2;
    long h = jstkgt_(&sixteen, &two);
    long d = h + 4;
    W(h + 1) = 6;
    W(h + 3) = d;
    W(d + 1) = 8;
    W(d + 2) = 1;
    W(d + 7) = 1;
    W(d + 8) = stack_string("Data");
    W(d + 9) = W(*p + 1);
    W(d + 10) = W(*p + 2);
    // Only the index is copied, so the structure shares its data with the original vector.
    W(d + 11) = W(*p + 3);
    *p = h;
  }
  *result = *p;
}

namespace {
// The values index the table of messages in coerce_structure, so both must keep the same order.
enum Shape { MATRIX, SERIES, ARRAY };

// Finds or builds a structure for the argument, coerces its "Data" in place, then makes sure a
// "Dim" or "Tsp" component exists. data and second return the two entries.
void coerce_structure(const f_int *p, f_int *data, f_int *second, const f_int *mode, const f_int *naok, Shape shape) {
  static const char *cannot[] = {"Error: Cannot create matrix from non-numeric structure",
                                 "Error: invalid time series",
                                 "Error: Cannot create array from non-numeric structure"};
  long d = deref_(p);
  if (W(d + 1) == 6) d = W(d + 3);
  long s;   // the structure header whose directory is used
  if (W(d + 1) != 8) {
    if (W(*p + 1) != 6) {
      f_int zero = 0, comp = *p;
      long h = alcstr_(&zero, &comp);
      // The argument's own header is rewritten to describe the new structure, so *p stays valid as
      // its index; its name word is untouched.
      W(*p + 1) = W(h + 1);
      W(*p + 2) = W(h + 2);
      W(*p + 3) = W(h + 3);
      W(W(*p + 3) + 8) = stack_string("Data");
    }
    s = *p;
  } else if (W(*p + 1) == 6 && W(*p + 3) == d) {
    s = *p;
  } else {
    // The directory lies deeper than *p or was passed bare, so it gets its own header, which
    // yenter_ needs later.
    f_int zero = 0, six = 6, dv = d;
    s = ientry_(&zero, &six, &zero, &dv);
  }
  f_int dir = W(s + 3);
  long de = dirfnd_(&dir, "Data", 0);
  if (!de) vfort_fail(cannot[shape]);
  f_int dentry = de, v;
  ssrclangcoeves_(&dentry, &v, mode, naok);
  long len = W(de + 2);
  const char *second_name = shape == SERIES ? "Tsp" : "Dim";
  long se = dirfnd_(&dir, second_name, 0);
  if (se && shape == MATRIX) {
    long sl = W(se + 2);
    // A "Dim" of length 0 or 1 becomes len by 1, in a new block; a length of 2 is kept, and more
    // is an error.
    if (sl <= 1) {
      f_int two = 2, mode2 = 2;
      long blk = jstkgt_(&two, &mode2);
      W(blk) = len;
      W(blk + 1) = 1;
      W(se + 1) = 2;
      W(se + 2) = 2;
      W(se + 3) = blk;
    } else if (sl > 2) {
      vfort_fail("Error: Cannot coerce multi-way array to matrix");
    }
  }
  if (!se) {
    f_int name = stack_string(second_name), one = 1, comp;
    if (shape == SERIES) {
      f_int three = 3, m3 = 3;
      long blk = jstkgt_(&three, &m3);
      float *t = fort_real(blk);
      // The default series starts at 1, ends at len and has frequency 1: 12 values give 1, 12, 1.
      t[0] = 1;
      t[1] = (float)len;
      t[2] = 1;
      f_int l3 = 3, b = blk;
      comp = ientry_(&name, &m3, &l3, &b);
    } else {
      // A matrix gets two extents, len and 1; an array gets the single extent len.
      f_int k = shape == MATRIX ? 2 : 1, m2 = 2;
      long blk = jstkgt_(&k, &m2);
      W(blk) = len;
      if (k == 2) W(blk + 1) = 1;
      f_int b = blk;
      comp = ientry_(&name, &m2, &k, &b);
    }
    f_int sh = s;
    yenter_(&sh, &one, &comp);
    // Inserting at position 1 can shift entries, so the directory and both entry indices are
    // fetched again.
    dir = W(s + 3);
    if (shape != SERIES) W(dir + 5) = 21;
    se = dirfnd_(&dir, second_name, 0);
    de = dirfnd_(&dir, "Data", 0);
  }
  *data = de;
  *second = se;
}
}  // namespace

void coemas_(const f_int *p, f_int *data, f_int *dim, const f_int *mode, const f_int *naok) {
  coerce_structure(p, data, dim, mode, naok, MATRIX);
}
void coetss_(const f_int *p, f_int *data, f_int *tsp, const f_int *mode, const f_int *naok) {
  coerce_structure(p, data, tsp, mode, naok, SERIES);
}
void coears_(const f_int *p, f_int *data, f_int *dim, const f_int *mode, const f_int *naok) {
  coerce_structure(p, data, dim, mode, naok, ARRAY);
}

namespace {
void message_line(const char *lead, const f_int *fname, const char *msg, const f_int *len) {
  std::string line = std::string(lead) + text(*fname);
  // msg is cut by its count and need not end in NUL; with a count of 0 the line ends after the
  // routine's name.
  if (*len > 0) line += ": " + std::string(msg, (size_t)*len);
  // Clears the encoding buffer first, so text left there does not get into this message.
  fort_encode_clear();
  f_int n = (f_int)line.size(), quote = 0;
  encs00_(line.data(), &n, &quote, n);
  f_int unit = 2;
  prtfil_(&unit);
}
}  // namespace

void serrpr_(const f_int *fname, const char *msg, const f_int *len, f_charlen) {
  message_line("Error in ", fname, msg, len);
}
void swarnp_(const f_int *fname, const char *msg, const f_int *len, f_charlen) {
  message_line("Warning in ", fname, msg, len);
}
