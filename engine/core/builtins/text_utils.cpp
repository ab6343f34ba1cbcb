/*
 * text_utils.cpp — small string routines reached through the
 * compiled-routine interface.
 *
 * Field splitting checks the caller's column count against the fields each
 * string really has, so a short count is an error rather than a write past
 * the columns.
 */
#include "core/builtins/text_utils.h"

#include <cctype>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/evaluator/errors.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"

namespace {

bool white(unsigned char c) { return std::isspace(c) != 0; }

// The fields of one string.
std::vector<std::string> fields(const char *s, const std::string &sep, bool ws) {
  std::vector<std::string> out;
  if (ws) {
    while (*s && white(static_cast<unsigned char>(*s))) s++;
    while (*s) {
      const char *b = s;
      while (*s && !white(static_cast<unsigned char>(*s))) s++;
      out.emplace_back(b, static_cast<size_t>(s - b));
      while (*s && white(static_cast<unsigned char>(*s))) s++;
    }
  } else {
    const char *b = s;
    size_t k = sep.size();
    for (;;) {
      if (*s == '\0') {
        out.emplace_back(b, static_cast<size_t>(s - b));
        break;
      }
      if (k > 0 && std::strncmp(s, sep.data(), k) == 0) {
        out.emplace_back(b, static_cast<size_t>(s - b));
        s += k;
        b = s;
      } else {
        s++;
      }
    }
  }
  return out;
}

// The separator: the first character of sep.  A character written in UTF-8
// takes several bytes, and splitting at its first byte alone would cut
// every such character in the texts in two; a byte that does not begin a
// well-formed sequence (Latin-1 text, say) is a character by itself.
std::string separator(char **sep) {
  const unsigned char *p = sep && sep[0] ? reinterpret_cast<const unsigned char *>(sep[0]) : nullptr;
  if (!p || !*p) return std::string();
  size_t len = *p >= 0xF0 && *p <= 0xF4 ? 4 : *p >= 0xE0 ? 3 : *p >= 0xC2 && *p <= 0xDF ? 2 : 1;
  if (*p >= 0xF5) len = 1;
  for (size_t j = 1; j < len; j++)
    if ((p[j] & 0xC0) != 0x80) return std::string(1, static_cast<char>(*p));
  return std::string(reinterpret_cast<const char *>(p), len);
}

char message_buf[92];

}  // namespace

void S_cnt_flds_str(char **strings, s_int *n, char **sep, s_int *white_flag, s_int *counts) {
  std::string c = separator(sep);
  for (s_int i = 0; i < *n; i++) {
    const char *s = strings[i] ? strings[i] : "";
    if (!*s) continue;
    std::vector<std::string> f = fields(s, c, *white_flag != 0);
    if (f.empty()) continue;  // white space only
    counts[i] = static_cast<s_int>(f.size());
  }
}

void S_unpaste(char **strings, s_int *n, char **sep, s_int *white_flag, s_int *nfields, s_object **columns) {
  s_evaluator *ev = S_evaluator;
  std::string c = separator(sep);
  if (*nfields < 0) S_error("invalid number of fields (%ld)", static_cast<long>(*nfields));
  for (s_int k = 0; k < *nfields; k++) columns[k] = alcvec(S_MODE_CHARACTER, *n, ev);
  for (s_int i = 0; i < *n; i++) {
    const char *s = strings[i] ? strings[i] : "";
    if (!*s) continue;
    std::vector<std::string> f = fields(s, c, *white_flag != 0);
    if (static_cast<s_int>(f.size()) > *nfields)
      S_error("string %ld has %ld fields, more than the %ld columns given", static_cast<long>(i + 1),
              static_cast<long>(f.size()), static_cast<long>(*nfields));
    for (size_t k = 0; k < f.size(); k++) columns[k]->value.Char[i] = c_s_cpy(f[k].c_str(), ev);
  }
}

void S_strtok(char **string, char **delims, s_object **out) {
  if (!string || !string[0] || !delims || !delims[0]) return;
  s_evaluator *ev = S_evaluator;
  std::vector<std::string> tokens;
  const char *s = string[0], *d = delims[0];
  while (*s) {
    while (*s && std::strchr(d, *s)) s++;
    const char *b = s;
    while (*s && !std::strchr(d, *s)) s++;
    if (s > b) tokens.emplace_back(b, static_cast<size_t>(s - b));
  }
  s_object *r = alcvec(S_MODE_CHARACTER, static_cast<long>(tokens.size()), ev);
  for (size_t k = 0; k < tokens.size(); k++) r->value.Char[k] = c_s_cpy(tokens[k].c_str(), ev);
  *out = r;
}

void S_to_lower(char **strings, s_int *n) {
  for (s_int i = 0; i < *n; i++)
    for (char *p = strings[i]; p && *p; p++)
      if (std::isalpha(static_cast<unsigned char>(*p)) && std::isupper(static_cast<unsigned char>(*p)))
        *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
}

void charmatch(char **strings, s_int *n, char **table, s_int *m, s_int *result) {
  for (s_int i = 0; i < *n; i++) {
    const char *s = strings[i] ? strings[i] : "";
    size_t len = std::strlen(s);
    s_int r = -1;
    bool exact = false;
    for (s_int j = 0; j < *m; j++) {
      const char *t = table[j] ? table[j] : "";
      if (std::strncmp(s, t, len) != 0) continue;
      if (t[len] == '\0') {  // exact
        r = exact ? 0 : j + 1;
        exact = true;
      } else if (!exact) {
        r = r == -1 ? j + 1 : 0;
      }
    }
    result[i] = r;
  }
}

int S_isyes(const char *text) {
  if (!text) return 0;
  char buf[11];
  size_t k = 0;
  for (; k < 10 && text[k]; k++) buf[k] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[k])));
  buf[k] = '\0';
  if (text[k] != '\0') return 0;  // longer than 10 characters
  static const char *const yes[] = {"y", "t", "1", "yes", "on", "true"};
  for (const char *y : yes)
    if (std::strcmp(buf, y) == 0) return 1;
  return 0;
}

void Schar_isyes(char **strings, s_int *n, s_int *result) {
  for (s_int i = 0; i < *n; i++) result[i] = S_isyes(strings[i]);
}

void S_dumpbuf(s_int *fd, char **prefix, char **buffer, s_int *count) {
  std::string pre = prefix && prefix[0] ? prefix[0] : "S_dumpbuf: ";
  if (pre.size() > 30) pre.resize(30);
  std::string line = pre;
  auto flush = [&](void) {
    line += '\n';
    std::memcpy(message_buf, line.data(), std::min(line.size(), sizeof message_buf));
    ssize_t w = write(static_cast<int>(*fd), line.data(), line.size());
    (void)w;
    line = pre;
  };
  const unsigned char *b = reinterpret_cast<const unsigned char *>(buffer ? buffer[0] : nullptr);
  for (s_int k = 0; b && k < *count; k++) {
    unsigned char c = b[k];
    if (c < 128 && std::isprint(c) && !std::isspace(c) && c != '{' && c != '}') {
      line += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "{%02x}", c);
      line += hex;
    }
    if (line.size() > 71) flush();
  }
  flush();
}
