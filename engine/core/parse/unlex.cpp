/*
 * unlex.cpp — quoting of strings and names (see unlex.h).
 */
#include "core/parse/unlex.h"

#include <cctype>
#include <cstring>

// Turns byte strings into escaped text that reads back unchanged and decides whether a name may
// appear without quotes. One printability test serves both unlex_append, which writes the escapes,
// and unlex_len, which only counts them, so the two switches must stay in step. name_is_syntactic
// checks the characters first and asks is_reserve last.
long S_use_isprint_in_deparse = 1;

bool unlex_printable(int c) {
  // Bytes held in a signed char arrive negative, and isprint is undefined for such values, so only
  // the low eight bits are tested.
  c &= 0xff;
  if (S_use_isprint_in_deparse) return std::isprint(c) != 0;
  return c >= 32 && c <= 126;
}

void unlex_append(std::string &out, const char *s, char quote) {
  if (quote) out.push_back(quote);
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(s ? s : ""); *p; p++) {
    switch (*p) {
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default:
        if (unlex_printable(*p)) {
          out.push_back(static_cast<char>(*p));
        } else {
          // Three digits are written even for small values, so a digit that follows in the text
          // cannot join the escape: 7 gives \007, and 0xE9 gives 3, 5, 1, hence \351.
          char b[5] = {'\\', static_cast<char>('0' + ((*p >> 6) & 7)), static_cast<char>('0' + ((*p >> 3) & 7)),
                       static_cast<char>('0' + (*p & 7)), 0};
          out += b;
        }
    }
  }
  if (quote) out.push_back(quote);
}

std::string unlex_string(const char *s, char quote) {
  std::string out;
  unlex_append(out, s, quote);
  return out;
}

long unlex_len(const char *s) {
  long n = 0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(s ? s : ""); *p; p++) {
    switch (*p) {
      case '\b': case '\t': case '\n': case '\r': case '"': case '\\': n += 2; break;
      // Four covers the backslash and three octal digits.
      default: n += unlex_printable(*p) ? 1 : 4;
    }
  }
  return n;
}

int is_reserve(const char *s, s_evaluator *) {
  // An empty string falls to the default and returns 0; s itself must not be null.
  switch (s[0]) {  // only these first letters begin a reserved word
    case 'b': return std::strcmp(s, "break") == 0;
    case 'f': return std::strcmp(s, "for") == 0 || std::strcmp(s, "function") == 0;
    case 'i': return std::strcmp(s, "if") == 0 || std::strcmp(s, "in") == 0;
    case 'n': return std::strcmp(s, "next") == 0;
    case 'r': return std::strcmp(s, "repeat") == 0 || std::strcmp(s, "return") == 0;
    case 'w': return std::strcmp(s, "while") == 0;
    default: return 0;
  }
}

namespace {
bool letter(int c) {
  c &= 0xff;
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return true;
  switch (c) {
    case 0x8A: case 0x8C: case 0x8E: case 0x9A: case 0x9C: case 0x9E: case 0x9F: return true;
    default: break;
  }
  return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0xFF);
}
}  // namespace

bool name_is_syntactic(const char *s, bool underscore) {
  if (!s || !*s) return false;
  int c0 = static_cast<unsigned char>(s[0]);
  if (!(letter(c0) || c0 == '.' || (underscore && c0 == '_'))) return false;
  for (const char *p = s + 1; *p; p++) {
    int c = static_cast<unsigned char>(*p);
    if (!(letter(c) || (c >= '0' && c <= '9') || c == '.' || (underscore && c == '_'))) return false;
  }
  // ".5" and the like would read back as numbers
  if (c0 == '.' && s[1] >= '0' && s[1] <= '9') return false;
  return !is_reserve(s, nullptr);
}
