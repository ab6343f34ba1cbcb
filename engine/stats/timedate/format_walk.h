/*
 * format_walk.h — the walk over an input format shared by the time-date
 * and time-span parsers, for the files of this folder only.
 *
 * Blanks in the format skip any blanks of the input; "%%", "%[" and "%]"
 * stand for the character itself; "[...]" is an optional section, kept
 * when all of it matches and skipped otherwise; "%:c" reads up to the
 * delimiter c (width -2), "%$" the rest of the input (width -3); any other
 * character must match the input exactly.
 */
#ifndef VOREL_STATS_TIMEDATE_FORMAT_WALK_H
#define VOREL_STATS_TIMEDATE_FORMAT_WALK_H

#include <cctype>

namespace timedate_walk {

inline bool is_space(char c) { return std::isspace((unsigned char)c) != 0; }

inline const char *skip_space(const char *s) {
  while (*s && is_space(*s)) ++s;
  return s;
}

/* The format position just after the "]" that closes the section whose
 * "[" precedes f; null when there is none. */
inline const char *skip_section(const char *f) {
  int depth = 1;
  while (*f) {
    if (*f == '%' && f[1]) {
      f += 2;
      continue;
    }
    if (*f == '[') ++depth;
    if (*f == ']' && --depth == 0) return f + 1;
    ++f;
  }
  return nullptr;
}

/* Walks the format from *fmt over the input from *in until the terminator.
 * section(&s, &f) parses an optional section from s and f (f just after
 * its "["), returning 1 when it matched (f then on its "]"), 0 when it did
 * not and -1 to fail the walk; width(&f, &w) reads a numeric width at f
 * into w, leaving w alone when there is none, and returns false to fail;
 * element(&s, code, w, delim) reads one field. */
template <class Section, class Width, class Element>
int walk_format(const char **in, const char **fmt, char term, Section section, Width width_of,
                Element element) {
  const char *s = *in, *f = *fmt;
  for (;;) {
    if (*f == term) break;
    if (*f == '\0') return 0;  // end of format inside an optional section
    if (*f == '[') {
      const char *s2 = s, *f2 = f + 1;
      int got = section(&s2, &f2);
      if (got < 0) return 0;
      if (got) {
        s = s2;
        f = f2 + 1;
      } else {
        f = skip_section(f + 1);
        if (!f) return 0;
      }
      continue;
    }
    if (is_space(*f)) {
      ++f;
      continue;
    }
    s = skip_space(s);
    if (*f == '%') {
      ++f;
      if (*f == '%' || *f == '[' || *f == ']') {
        if (*s != *f) return 0;
        ++s;
        ++f;
        continue;
      }
      long width = -1;
      char delim = 0;
      if (*f == ':') {
        if (!f[1]) return 0;
        delim = f[1];
        width = -2;
        f += 2;
      } else if (*f == '$') {
        width = -3;
        ++f;
      } else if (!width_of(&f, &width)) {
        return 0;
      }
      if (!*f) return 0;
      if (!element(&s, *f, width, delim)) return 0;
      ++f;
      continue;
    }
    if (*s != *f) return 0;
    ++s;
    ++f;
  }
  *in = s;
  *fmt = f;
  return 1;
}

}  // namespace timedate_walk

#endif
