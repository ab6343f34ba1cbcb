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
#include <unordered_map>
#include <vector>

namespace timedate_walk {

// The widest field a time-date or time-span format writes; a wider one
// fails its element (written as NA).
constexpr long max_field_width = 1000000;

inline bool is_space(char c) { return std::isspace((unsigned char)c) != 0; }

inline const char *skip_space(const char *s) {
  while (*s && is_space(*s)) ++s;
  return s;
}

/* The ends found for sections skipped before, by their "[": the position
 * just after the closing "]", or null for none. */
using section_ends = std::unordered_map<const char *, const char *>;

/* The format position just after the "]" that closes the section whose
 * "[" precedes f; null when there is none.  A section met on the way whose
 * end is known is stepped over at once (the scan from just after its "["
 * is the same), so that sections given up one inside another are each
 * scanned once. */
inline const char *skip_section(const char *f, const section_ends *known = nullptr) {
  long depth = 1;
  while (*f) {
    if (*f == '%' && f[1]) {
      f += 2;
      continue;
    }
    if (*f == '[' && known) {
      auto k = known->find(f);
      if (k != known->end()) {
        if (!k->second) return nullptr;  // unclosed inside: unclosed here too
        f = k->second;
        continue;
      }
    }
    if (*f == '[') ++depth;
    if (*f == ']' && --depth == 0) return f + 1;
    ++f;
  }
  return nullptr;
}

/* Walks the format from *fmt over the input from *in until the terminator.
 * The optional sections are kept on a list of their own rather than on the
 * call stack, so that any nesting depth is walked in constant stack.  The
 * parser's fields go with them through sections: sections.open() starts a
 * section (saving what it must to undo it), sections.close() ends one that
 * matched, returning 1 to keep it or -1 to fail the walk around it, and
 * sections.drop() undoes one that did not match.  width(&f, &w) reads a
 * numeric width at f into w, leaving w alone when there is none, and
 * returns false to fail; element(&s, code, w, delim) reads one field.  A
 * failure inside a section skips that section in the format and goes on
 * from where the input stood at its start. */
template <class Sections, class Width, class Element>
int walk_format(const char **in, const char **fmt, char term, Sections &sections, Width width_of,
                Element element) {
  struct open_section {
    const char *s, *f;  // the input at its start, the format at its "["
  };
  std::vector<open_section> open;
  const char *s = *in, *f = *fmt;
  // A failure at the current depth: the innermost open section is dropped
  // and skipped; with none open the walk fails.
  section_ends known;
  auto failed = [&]() {
    while (!open.empty()) {
      open_section o = open.back();
      open.pop_back();
      sections.drop();
      s = o.s;
      f = skip_section(o.f + 1, &known);
      known[o.f] = f;
      if (f) return true;
      // no closing "]": the section around it fails too
    }
    return false;
  };
  for (;;) {
    char end = open.empty() ? term : ']';
    if (*f == end) {
      if (open.empty()) break;
      open.pop_back();
      if (sections.close() < 0) {
        if (!failed()) return 0;
        continue;
      }
      ++f;
      continue;
    }
    if (*f == '\0') {  // end of format inside an optional section
      if (!failed()) return 0;
      continue;
    }
    if (*f == '[') {
      open.push_back({s, f});
      sections.open();
      ++f;
      continue;
    }
    if (is_space(*f)) {
      ++f;
      continue;
    }
    s = skip_space(s);
    bool ok = true;
    if (*f == '%') {
      ++f;
      if (*f == '%' || *f == '[' || *f == ']') {
        ok = *s == *f;
        if (ok) ++s, ++f;
      } else {
        long width = -1;
        char delim = 0;
        if (*f == ':') {
          ok = f[1] != '\0';
          if (ok) delim = f[1], width = -2, f += 2;
        } else if (*f == '$') {
          width = -3;
          ++f;
        } else {
          ok = width_of(&f, &width);
        }
        ok = ok && *f && element(&s, *f, width, delim);
        if (ok) ++f;
      }
    } else {
      ok = *s == *f;
      if (ok) ++s, ++f;
    }
    if (!ok && !failed()) return 0;
  }
  *in = s;
  *fmt = f;
  return 1;
}

}  // namespace timedate_walk

#endif
