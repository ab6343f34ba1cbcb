/*
 * strutil.cpp — case-insensitive string comparison and heap copies.
 *
 * The comparisons map every character through the current locale's
 * lower-case mapping before comparing, byte by byte as unsigned
 * characters, so a shorter string compares below a longer one that
 * begins with it (its terminating NUL is the smaller character).
 */
#include "core/connections/strutil.h"

#include <cctype>
#include <cstring>

#include "core/memory/heap.h"

namespace {

int lower(const char *p) { return std::tolower(static_cast<unsigned char>(*p)); }

}  // namespace

int S_stricmp(const char *a, const char *b) {
  for (;; a++, b++) {
    int ca = lower(a), cb = lower(b);
    if (ca != cb) return ca - cb;
    if (ca == 0) return 0;
  }
}

int S_strnicmp(const char *a, const char *b, size_t n) {
  for (; n > 0; n--, a++, b++) {
    int ca = lower(a), cb = lower(b);
    if (ca != cb) return ca - cb;
    if (ca == 0) return 0;
  }
  return 0;
}

char *S_strdup(const char *text, s_evaluator *ev) {
  size_t n = std::strlen(text);
  char *copy = static_cast<char *>(S_ok_calloc(n + 1, 1, ev));
  std::memcpy(copy, text, n);
  return copy;
}
