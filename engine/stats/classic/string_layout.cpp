/*
 * string_layout.cpp — multi-line labels: splitting strings at newlines
 * (S_string_break) and the text block of each string, its longest line and
 * number of lines (S_string_bbox).
 *
 * The pieces of S_string_break live in storage of the current frame: one
 * buffer holding copies of all the strings with each newline turned into a
 * NUL, an array of pointers to the pieces and an array of the 1-based
 * number of the string each piece came from.
 */
#include <cstring>

#include "core/memory/alloc.h"
#include "core/memory/object.h"
#include "stats/classic/classic.h"

void S_string_break(char **strings, s_int *n_, char ***pieces, s_int *count_, s_int **source) {
  const s_int n = *n_ > 0 ? *n_ : 0;
  s_int count = 0;
  long bytes = 0;
  for (s_int i = 0; i < n; ++i) {
    const char *s = strings[i];
    const long len = (long)std::strlen(s);
    bytes += len + 1;
    count += 1;
    for (long c = 0; c < len; ++c) count += s[c] == '\n';
  }
  char *buffer = (char *)S_alloc(bytes > 0 ? bytes : 1, 1, S_evaluator);
  char **ptrs = (char **)S_alloc(count > 0 ? count : 1, sizeof(char *), S_evaluator);
  s_int *from = (s_int *)S_alloc(count > 0 ? count : 1, sizeof(s_int), S_evaluator);
  char *w = buffer;
  for (s_int i = 0; i < n; ++i) {
    const long len = (long)std::strlen(strings[i]);
    std::memcpy(w, strings[i], (size_t)len + 1);
    w += len + 1;
  }
  s_int k = 0, string = 1;
  char *start = buffer;
  for (char *p = buffer; p < buffer + bytes; ++p) {
    if (*p != '\n' && *p != '\0') continue;
    const bool end_of_string = *p == '\0';
    *p = '\0';
    ptrs[k] = start;
    from[k] = string;
    ++k;
    start = p + 1;
    if (end_of_string) ++string;
  }
  *pieces = ptrs;
  *count_ = count;
  *source = from;
}

void S_string_bbox(char **strings, s_int *n, s_int *width, s_int *lines) {
  for (s_int i = 0; i < *n; ++i) {
    s_int w = -1, l = 0, len = 0;
    for (const char *p = strings[i];; ++p) {
      if (*p == '\n' || *p == '\0') {
        ++l;
        if (len > w) w = len;
        len = 0;
        if (*p == '\0') break;
      } else {
        ++len;
      }
    }
    width[i] = w;
    lines[i] = l;
  }
}
