/*
 * lexer.cpp — the scanner, token steps and syntax-error report of both
 * lexers.
 *
 * The scanner is hand-written: it dispatches on the first character and
 * takes the longest text that one of the lexical rules matches, preferring
 * the earlier rule on a tie (numbers before names, keywords before names),
 * with one character of look-ahead pushed back to the driver's line.  A
 * token step (next_lex_item) adds the bracket-stack check, the kept
 * comments and the newline decisions; get_token_list collects the records
 * of one expression for the grammar.  Both lexers run this code over their
 * own state record; the second one differs only by its rule switches.
 * Names, keywords and operators are scanned in place on the current line
 * and interned at once (through a small cache, so the name table is
 * searched about once per distinct name); their records carry the
 * interned name, whose text is the record's text.  Texts of numbers and
 * strings live in an arena of the lexer that is emptied when a new
 * expression starts; the grammar copies what it keeps.
 */
#include "core/parse/lexer.h"

#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <deque>
#include <memory>

#include "core/connections/console.h"
#include "core/databases/lookup.h"
#include "core/evaluator/classes/class.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/names.h"
#include "core/parse/input.h"
#include "core/parse/lexnum.h"
#include "core/parse/unlex.h"
#include "core/parse/tokens.h"

int S_lex_debug = 0;
lex_value Syylval = {nullptr, nullptr};

namespace {

constexpr int kStackMax = 1024;
constexpr size_t kYYLMAX = 8191;

/* Texts of the records of one expression; emptied when a new one starts. */
class text_arena {
 public:
  const char *copy(const char *s, size_t n) {
    if (__builtin_expect(n < 16 && used_ + 16 <= cap_, 1)) {  // a short text: copied inline
      char *out = cur_ + used_;
      for (size_t k = 0; k < n; k++) out[k] = s[k];
      out[n] = '\0';
      used_ += n + 1;
      return out;
    }
    return copy_long(s, n);
  }
  const char *copy_long(const char *s, size_t n) {
    if (used_ + n + 1 > cap_) {
      size_t size = n + 1 > kBlock ? n + 1 : kBlock;
      if (next_ < blocks_.size() && blocks_[next_].second >= size) {
        size = blocks_[next_].second;
      } else {
        blocks_.insert(blocks_.begin() + static_cast<long>(next_),
                       {std::unique_ptr<char[]>(new char[size]), size});
      }
      cur_ = blocks_[next_].first.get();
      cap_ = size;
      used_ = 0;
      next_++;
    }
    char *out = cur_ + used_;
    std::memcpy(out, s, n);
    out[n] = '\0';
    used_ += n + 1;
    return out;
  }
  void reset() { cur_ = nullptr; cap_ = used_ = 0; next_ = 0; }

 private:
  static constexpr size_t kBlock = 1 << 16;
  std::vector<std::pair<std::unique_ptr<char[]>, size_t>> blocks_;
  size_t next_ = 0;
  char *cur_ = nullptr;
  size_t cap_ = 0, used_ = 0;
};

struct lexer {
  bool second;                       // the second lexer's rules
  std::vector<lex_token> tokens;     // records of the expression
  size_t values_checked = 0;         // records whose value objects the checks have seen
  int cur_token = 0;                 // next record for the grammar
  const long *grammar_count = nullptr;  // the count of a grammar reading in place
  int pstack[kStackMax];             // expected closers
  int parlev = 0;
  int line_pos = 0, cur_line = 0, continue_pos = 0, continue_input = 0;
  bool has_error_msg = false;
  std::string error_msg;             // unbalanced-bracket message for the report
  bool std_parse = false;
  const char *s_lex = "q() # end-of-file\n";
  const char *last_name = "";
  const std::vector<std::string> *s_comments = nullptr;  // comment text of the token being made
  int s_num_kind = 0;
  long s_ival = 0;
  double s_re = 0, s_im = 0;
  text_arena arena;
  std::deque<std::vector<std::string>> comment_groups;   // stable addresses for records
  s_name *s_nm = nullptr;            // interned name of the token being made
  std::string report;                // last syntax-error report
  unsigned char name_bit;            // the class bit of this lexer's name characters
  explicit lexer(bool s) : second(s), name_bit(s ? 128 : 64) { tokens.reserve(50); }
};

lexer first_lexer(false), second_lexer(true);
int ltoken = 0;                          // shared by both lexers
std::vector<std::string> Comments;       // pending comments, shared
bool error_prefix_is_buffer = false;

lexer &cur() { return S_get_which_parser() == 1 ? second_lexer : first_lexer; }

bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_hex(int c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

const char *keep_text(lexer &L, const std::string &s) { return L.arena.copy(s.data(), s.size()); }

void push(lexer &L, int closer) {
  if (L.parlev < kStackMax) L.pstack[L.parlev] = closer;
  L.parlev++;
  Comments.clear();  // every push drops the pending comments
}

void pop_markers(lexer &L) {
  while (L.parlev > 0 && L.parlev <= kStackMax && L.pstack[L.parlev - 1] == TK_CONTINUE) L.parlev--;
}

/* Records handed to the grammar: the count of the grammar reading them in
 * place while one runs, at most the records there are. */
int handed(const lexer &L) {
  if (!L.grammar_count) return L.cur_token;
  long n = *L.grammar_count, size = static_cast<long>(L.tokens.size());
  return static_cast<int>(n < size ? n : size);
}

int innermost(const lexer &L) {
  if (L.parlev <= 0 || L.parlev > kStackMax) return 0;
  return L.pstack[L.parlev - 1];
}


/* Where the input is, for a report: " on input line N", the count of the
 * source's lines when it differs, and the file. */
std::string input_location(long line) {
  char buf[64];
  std::snprintf(buf, sizeof buf, " on input line %ld", line);
  std::string out = buf;
  long overall = parse_source_lines();
  if (overall > 0 && overall != line) {
    std::snprintf(buf, sizeof buf, " (line %ld overall)", overall);
    out += buf;
  }
  const char *desc_src = parse_source_description();
  if (desc_src && *desc_src && !parse_source_is_stdin()) out += std::string(", file \"") + desc_src + "\"";
  return out;
}

/* For the error of a single match longer than the token buffer: where it
 * stands, as a syntax error names it. */
__attribute__((noinline)) const char *overlong_where() {
  static std::string where;
  where = input_location(cur().cur_line + 1);
  return where.c_str();
}

/* Reads a quoted text (string, backquoted name or shell command) ending at
 * `term`.  Returns 258, or 320 when it runs past the available text. */
int read_string(lexer &L, int term, std::string &out, s_evaluator *ev) {
  out.clear();
  int result = TK_STRING;
  for (;;) {
    int c = parse_getc(ev);
    if (c < 0 || c == 0) break;
    if (c == term) {
      if (term == '\n') parse_ungetc(c);  // the shell escape leaves its newline
      break;
    }
    if (c == '\\') {
      int d = parse_getc(ev);
      if (d < 0 || d == 0) break;
      if (d >= '0' && d <= '7') {
        int v = d - '0', k = 1;
        for (; k < 3; k++) {
          int e = parse_getc(ev);
          if (e >= '0' && e <= '7') {
            v = v * 8 + (e - '0');
          } else {
            parse_ungetc(e);
            break;
          }
        }
        out.push_back(static_cast<char>(v));
        continue;
      }
      switch (d) {
        case '"': case '\'': case '\\': case '`': out.push_back(static_cast<char>(d)); break;
        case 'b': out.push_back('\b'); break;
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        default:
          out.push_back(static_cast<char>(d));
          S_warning_ev(ev, "The initial backslash is ignored in \\%c -- not a recognized escape sequence.  Use \\\\ to make a backslash", d);
          if (d == '\n') L.cur_line++;
          break;
      }
      continue;
    }
    out.push_back(static_cast<char>(c));
    if (c == '\n') {
      L.cur_line++;
      int more = more_parse_input(L.continue_input);
      if (more == 2 && L.continue_input == 0) {
        result = TK_CONTINUE_STRING;
        break;
      }
      if (more != 0) parse_prompt("Continue string: ", ev);
    }
  }
  return result;
}

/* Rule 16: a comment to the end of the line, kept in the pending comments. */
void read_comment(lexer &L, s_evaluator *ev) {
  std::string text = "#";
  if (Comments.empty() && L.line_pos == 0) text.insert(text.begin(), '\n');
  for (;;) {
    int c = parse_getc(ev);
    if (c < 0 || c == 0) break;
    if (c == '\n') {
      parse_ungetc(c);
      break;
    }
    text.push_back(static_cast<char>(c));
  }
  Comments.push_back(std::move(text));
}

/* Length of the longest decimal number at the start of s (0 when none), and
 * its kind: 2 integer, 'L' integer with L, 4 numeric, 7 complex. */
size_t match_decimal(const char *s, size_t n, int *kind) {
  size_t i = 0;
  bool point = false, digits = false;
  while (i < n && is_digit(s[i])) i++, digits = true;
  if (i < n && s[i] == '.') {
    size_t j = i + 1;
    bool frac = false;
    while (j < n && is_digit(s[j])) j++, frac = true;
    if (digits || frac) {
      i = j;
      point = true;
      digits = true;
    }
  }
  if (!digits) return 0;
  bool expo = false;
  if (i < n && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    size_t j = i + 1;
    if (j < n && (s[j] == '+' || s[j] == '-')) j++;
    if (j < n && is_digit(s[j])) {
      while (j < n && is_digit(s[j])) j++;
      i = j;
      expo = true;
    }
  }
  if (i < n && s[i] == 'L') {
    *kind = 'L';
    return i + 1;
  }
  if (i < n && s[i] == 'i') {
    *kind = 7;
    return i + 1;
  }
  *kind = (point || expo) ? 4 : 2;
  return i;
}

/* Length of a hexadecimal constant "0x" H+ P? [Li]? at s (0 when none). */
size_t match_hex(const char *s, size_t n, int *kind) {
  if (n < 3 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X') || !is_hex(s[2])) return 0;
  size_t i = 2;
  while (i < n && is_hex(s[i])) i++;
  if (i < n && (s[i] == 'p' || s[i] == 'P')) {
    size_t j = i + 1;
    if (j < n && (s[j] == '+' || s[j] == '-')) j++;
    if (j < n && is_digit(s[j])) {
      while (j < n && is_digit(s[j])) j++;
      i = j;
    }
  }
  *kind = 4;
  if (i < n && s[i] == 'L') *kind = 'L', i++;
  else if (i < n && s[i] == 'i') *kind = 7, i++;
  return i;
}

/* Character classes of the scanner: bit 1 letter, bit 2 digit, bit 4
 * hexadecimal digit, bit 32 blank (space, tab, form feed), bit 64 a
 * character of a name of the first lexer (letter, digit, "."), bit 128 one
 * of the second lexer's (those and "_"). */
struct char_classes {
  unsigned char c[256];
  constexpr char_classes() : c() {
    for (int i = 'A'; i <= 'Z'; i++) c[i] |= 1;
    for (int i = 'a'; i <= 'z'; i++) c[i] |= 1;
    const int extra[] = {0x8A, 0x8C, 0x8E, 0x9A, 0x9C, 0x9E, 0x9F};
    for (int i : extra) c[i] |= 1;
    for (int i = 0xC0; i <= 0xFF; i++)
      if (i != 0xD7 && i != 0xF7) c[i] |= 1;
    for (int i = '0'; i <= '9'; i++) c[i] |= 2 | 4;
    for (int i = 'a'; i <= 'f'; i++) c[i] |= 4;
    for (int i = 'A'; i <= 'F'; i++) c[i] |= 4;
    c[' '] |= 32;
    c['\t'] |= 32;
    c['\f'] |= 32;
    for (int i = 0; i < 256; i++)
      if ((c[i] & 3) || i == '.') c[i] |= 64 | 128;
    c['_'] |= 128;
  }
};
constexpr char_classes kClass;

inline bool name_char(const lexer &L, int c) {
  return kClass.c[c] & L.name_bit;
}

/* The length of the UTF-8 character at s when it is one that no rule can
 * take whole (a byte of it is not a letter), else 0.  The lead byte says
 * how many bytes follow; only a well-formed character counts (no overlong
 * form, no surrogate, nothing above U+10FFFF), so Latin-1 and code page
 * 1252 text keeps its letters.  Such a character is one unknown token, so
 * an error names it whole rather than a byte of it. */
__attribute__((noinline)) size_t utf8_unknown_char(const char *s, size_t avail) {
  const unsigned char *u = reinterpret_cast<const unsigned char *>(s);
  unsigned c = u[0];
  size_t len;
  unsigned lo = 0x80, hi = 0xBF;  // the range of the second byte
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (avail < len || u[1] < lo || u[1] > hi) return 0;
  for (size_t k = 2; k < len; k++)
    if (u[k] < 0x80 || u[k] > 0xBF) return 0;
  for (size_t k = 0; k < len; k++)
    if (!(kClass.c[u[k]] & 1)) return len;
  return 0;  // every byte a letter: a name as it stands
}


/* Interned names of the tokens, looked up through a small cache so that
 * the name table is searched once per distinct name rather than once per
 * token.  Entries carry the generation of the lexer start that made them. */
struct name_cache_entry {
  unsigned long hash;
  unsigned gen;
  unsigned len;
  s_name *nm;
  int keyword;  // the keyword token the text spells, -1 when a byte of it can begin a UTF-8 character, else 0
};
constexpr size_t kNameCache = 4096;
name_cache_entry name_cache[kNameCache];
unsigned name_cache_gen = 1;

constexpr unsigned long kHashStart = 1469598103934665603UL;
inline unsigned long hash_step(unsigned long h, int c) { return (h ^ static_cast<unsigned char>(c)) * 1099511628211UL; }

/* The interned name of s[0..n), whose hash (hash_step over its bytes from
 * kHashStart) is h. */
__attribute__((noinline)) const name_cache_entry &intern_missed(const char *s, size_t n, unsigned long h,
                                                                 name_cache_entry &e, s_evaluator *ev);

/* The cache entry of the name; the cache hit is inline, the name table is
 * searched out of line. */
inline const name_cache_entry &intern_entry(const char *s, size_t n, unsigned long h, s_evaluator *ev) {
  name_cache_entry &e = name_cache[(h ^ (h >> 29)) & (kNameCache - 1)];
  if (e.gen == name_cache_gen && e.hash == h && e.len == n) {
    const char *t = e.nm->text;
    size_t i = 0;
    while (i < n && t[i] == s[i]) i++;
    if (i == n && t[n] == '\0') return e;
  }
  return intern_missed(s, n, h, e, ev);
}
inline s_name *intern_hashed(const char *s, size_t n, unsigned long h, s_evaluator *ev) {
  return intern_entry(s, n, h, ev).nm;
}

int keyword(const char *s, size_t n);

const name_cache_entry &intern_missed(const char *s, size_t n, unsigned long h, name_cache_entry &e,
                                      s_evaluator *ev) {
  char small[256];
  std::string big;
  const char *text;
  if (n < sizeof small) {
    std::memcpy(small, s, n);
    small[n] = '\0';
    text = small;
  } else {
    big.assign(s, n);
    text = big.c_str();
  }
  s_name *nm = make_name(text, ev);
  // (eight bytes at a time: whether any is from 0x80 up, then which)
  uint64_t any = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, s + i, 8);
    any |= w;
  }
  for (; i < n; i++) any |= static_cast<unsigned char>(s[i]);
  bool lead = false;
  if (any & 0x8080808080808080UL)
    for (i = 0; i < n; i++) lead |= static_cast<unsigned char>(s[i]) >= 0xC2;
  e = {h, name_cache_gen, static_cast<unsigned>(n), nm, lead ? -1 : keyword(s, n)};
  return e;
}

s_name *intern(const char *s, size_t n, s_evaluator *ev) {
  unsigned long h = kHashStart;
  for (size_t i = 0; i < n; i++) h = hash_step(h, s[i]);
  return intern_hashed(s, n, h, ev);
}

/* The interned name of an operator's text, a string literal of the
 * scanner: cached by the literal's address. */
inline __attribute__((always_inline)) s_name *intern_literal(const char *text, s_evaluator *ev) {
  struct entry {
    const char *text;
    unsigned gen;
    s_name *nm;
  };
  // (the literals lie close together: indexed by the low bits of their
  // addresses, no two of them share an entry)
  static entry cache[1024];
  entry &e = cache[reinterpret_cast<uintptr_t>(text) & 1023];
  if (e.text == text && e.gen == name_cache_gen) return e.nm;
  s_name *nm = intern(text, std::strlen(text), ev);
  e = {text, name_cache_gen, nm};
  return nm;
}

/* Length of the candidate text for the number and name rules at s: the
 * longest run of characters that can belong to either (letters, digits,
 * ".", "_", exponent signs directly after an exponent letter). */
size_t word_length(const lexer &L, const char *s, size_t n) {
  size_t i = 1;
  while (i < n) {
    int c = static_cast<unsigned char>(s[i]);
    if (name_char(L, c) || c == '_') {
      i++;
      continue;
    }
    if (c == '+' || c == '-') {
      char p = s[i - 1];
      // a sign continues a number's exponent only after e/E/d/D (or p/P)
      if (p == 'e' || p == 'E' || p == 'd' || p == 'D' || p == 'p' || p == 'P') {
        i++;
        continue;
      }
    }
    break;
  }
  return i;
}

int keyword(const char *s, size_t n) {
  switch (n) {
    case 2:
      if (s[0] == 'i' && s[1] == 'f') return TK_IF;
      if (s[0] == 'i' && s[1] == 'n') return TK_IN;
      break;
    case 3:
      if (!std::memcmp(s, "for", 3)) return TK_FOR;
      break;
    case 4:
      if (!std::memcmp(s, "else", 4)) return TK_ELSE;
      if (!std::memcmp(s, "next", 4)) return TK_NEXT;
      break;
    case 5:
      if (!std::memcmp(s, "break", 5)) return TK_BREAK;
      if (!std::memcmp(s, "while", 5)) return TK_WHILE;
      break;
    case 6:
      if (!std::memcmp(s, "repeat", 6)) return TK_REPEAT;
      if (!std::memcmp(s, "return", 6)) return TK_RETURN;
      break;
    case 8:
      if (!std::memcmp(s, "function", 8)) return TK_FUNCTION;
      break;
    default: break;
  }
  return 0;
}

/* Sets up a number token from the matched text s[0..n). */
int number_token(lexer &L, const char *s, size_t n, int kind, bool hex, s_evaluator *ev) {
  if (kind == 2 && !hex && n <= 15) {  // a plain digit string: its value is exact as integer and as double
    long v = 0;
    for (size_t i = 0; i < n; i++) v = v * 10 + (s[i] - '0');
    L.s_lex = L.arena.copy(s, n);
    L.s_num_kind = L.second ? 4 : 2;
    L.s_ival = L.second ? 0 : v;
    L.s_re = L.second ? static_cast<double>(v) : 0;
    L.s_im = 0;
    return TK_LITERAL;
  }
  char small[128];
  std::string big;
  char *text;
  if (n < sizeof small) {
    std::memcpy(small, s, n);
    small[n] = '\0';
    text = small;
  } else {
    big.assign(s, n);
    text = big.data();
  }
  size_t len = n;
  if (kind == 'L' || (kind == 7 && hex)) text[--len] = '\0';
  lex_number num;
  if (hex) {
    lex_scan_hex(text, kind == 'L' ? 2 : kind, &num, ev);
  } else {
    if (kind == 7) text[len - 1] = '\0';
    lex_scan_decimal(text, kind == 'L' ? 'L' : (L.second && kind == 2 ? 4 : kind), &num, ev);
    if (kind == 7) text[len - 1] = 'i';
  }
  L.s_lex = L.arena.copy(text, len);
  L.s_num_kind = num.kind;
  L.s_ival = num.ival;
  L.s_re = num.re;
  L.s_im = num.im;
  return TK_LITERAL;
}

/* A UTF-8 character that no rule takes whole, at `start` on the current
 * line: one unknown token, its text the character. */
__attribute__((noinline)) int utf8_unknown_token(lexer &L, size_t start) {
  size_t k = utf8_unknown_char(parse_in.line + start, parse_in.len - start);
  parse_in.pos = start + k;
  L.s_lex = L.arena.copy(parse_in.line + start, k);
  return TK_UNKNOWN;
}

/* The name at s that holds a byte from 0x80 up, read again: it ends
 * before a UTF-8 character that no rule takes whole.  Returns its length
 * (0 when such a character begins it) and sets *h to its hash. */
__attribute__((noinline)) size_t name_tail(const lexer &L, const char *s, size_t avail, unsigned long *h) {
  size_t namelen = 0;
  *h = kHashStart;
  while (namelen < avail) {
    int c = static_cast<unsigned char>(s[namelen]);
    if (!name_char(L, c)) break;
    if (c >= 0xC2 && utf8_unknown_char(s + namelen, avail - namelen)) break;
    *h = hash_step(*h, c);
    namelen++;
  }
  return namelen;
}

/* A name (begun by a letter at `start` on the current line) that holds a
 * byte that can begin a UTF-8 character: a character that no rule takes
 * whole ends the name before it, and is a token of its own when it
 * begins the word. */
__attribute__((noinline)) int name_with_lead(lexer &L, size_t start, size_t avail, s_evaluator *ev) {
  const char *s = parse_in.line + start;
  unsigned long h;
  size_t namelen = name_tail(L, s, avail, &h);
  if (namelen == 0) return utf8_unknown_token(L, start);
  parse_in.pos = start + namelen;
  const name_cache_entry &e = intern_entry(s, namelen, h, ev);
  int kw = e.keyword;  // (-1: the name keeps such a byte, as a letter)
  if (kw > 0 && !(ltoken == TK_NAME && kw != TK_IN && kw != TK_ELSE)) {
    if (kw == TK_FOR || kw == TK_IF || kw == TK_WHILE || kw == TK_FUNCTION) push(L, TK_CONTINUE);
  } else {
    kw = TK_NAME;
  }
  L.s_lex = e.nm->text;
  L.s_nm = e.nm;
  L.last_name = L.s_lex;
  return kw;
}

/* Rules 11 to 15 (and the second lexer's hexadecimal and name rules), on
 * the text of the current line from the position of `first`. */
int word_token(lexer &L, int first, s_evaluator *ev) {
  size_t start = parse_in.pos - 1;
  const char *s = parse_in.line + start;
  size_t avail = parse_in.len - start;
  if (kClass.c[first] & 1) {
    // a word that begins with a letter is a name or keyword: neither number
    // rule can match it, so its name characters are all there is to read
    unsigned long h = hash_step(kHashStart, first);
    size_t namelen = 1;
    while (namelen < avail) {
      int c = static_cast<unsigned char>(s[namelen]);
      if (!name_char(L, c)) break;
      h = hash_step(h, c);
      namelen++;
    }
    parse_in.pos = start + namelen;
    if (namelen > kYYLMAX) S_error("token too large, exceeds YYLMAX%s", overlong_where());
    const name_cache_entry &e = intern_entry(s, namelen, h, ev);
    s_name *nm = e.nm;
    int kw = e.keyword;  // (found with the name)
    if (kw) {
      // (a name with a byte that can begin a UTF-8 character is read
      // again: the cache marks it as the keyword -1, so that other names
      // pay nothing for the test)
      if (__builtin_expect(kw < 0, 0)) return name_with_lead(L, start, avail, ev);
      if (!(ltoken == TK_NAME && kw != TK_IN && kw != TK_ELSE)) {
        if (kw == TK_FOR || kw == TK_IF || kw == TK_WHILE || kw == TK_FUNCTION) push(L, TK_CONTINUE);
      } else {
        kw = TK_NAME;
      }
    } else {
      kw = TK_NAME;
    }
    L.s_lex = nm->text;
    L.s_nm = nm;
    L.last_name = L.s_lex;
    return kw;
  }
  if (kClass.c[first] & 2) {
    // a run of digits that no letter, ".", or "_" follows: a plain integer
    // constant, whatever either number rule or the name rule would read
    size_t j = 1;
    while (j < avail && (kClass.c[static_cast<unsigned char>(s[j])] & 2)) j++;
    int c = j < avail ? static_cast<unsigned char>(s[j]) : ' ';
    if (!(kClass.c[c] & 1) && c != '.' && c != '_') {
      parse_in.pos = start + j;
      if (j > kYYLMAX) S_error("token too large, exceeds YYLMAX%s", overlong_where());
      return number_token(L, s, j, 2, false, ev);
    }
  }
  size_t n = word_length(L, s, avail);
  int nkind = 0, hkind = 0;
  size_t nlen = (kClass.c[first] & 2 || first == '.') ? match_decimal(s, n, &nkind) : 0;
  size_t hlen = L.second && first == '0' ? match_hex(s, n, &hkind) : 0;
  size_t namelen = 0;
  if ((kClass.c[first] & 1) || first == '.' || (L.second && first == '_')) {
    namelen = 1;
    while (namelen < n && name_char(L, static_cast<unsigned char>(s[namelen])) &&
           !(static_cast<unsigned char>(s[namelen]) >= 0xC2 && utf8_unknown_char(s + namelen, avail - namelen)))
      namelen++;
  }
  auto take = [&](size_t len) {
    parse_in.pos = start + len;
    if (len > kYYLMAX) S_error("token too large, exceeds YYLMAX%s", overlong_where());
  };
  if (hlen > 0 && hlen >= nlen && hlen >= namelen) {
    take(hlen);
    return number_token(L, s, hlen, hkind, true, ev);
  }
  if (nlen > 0 && nlen >= namelen) {
    take(nlen);
    return number_token(L, s, nlen, nkind, false, ev);
  }
  if (namelen == 0) {  // "_" in the first lexer
    parse_in.pos = start;
    return 0;
  }
  take(namelen);
  int kw = keyword(s, namelen);
  if (kw && !(ltoken == TK_NAME && kw != TK_IN && kw != TK_ELSE)) {
    if (kw == TK_FOR || kw == TK_IF || kw == TK_WHILE || kw == TK_FUNCTION) push(L, TK_CONTINUE);
    s_name *nm = intern(s, namelen, ev);
    L.s_lex = nm->text;
    L.s_nm = nm;
    L.last_name = L.s_lex;
    return kw;
  }
  s_name *nm = intern(s, namelen, ev);
  L.s_lex = nm->text;
  L.s_nm = nm;
  L.last_name = L.s_lex;
  return TK_NAME;
}

/* A word read while comments are pending: "function" takes them as its
 * leading comments (its push would drop them, so they are taken first). */
__attribute__((noinline)) int word_after_comments(lexer &L, int c, s_evaluator *ev) {
  std::vector<std::string> pending = Comments;
  int t = word_token(L, c, ev);
  if (t == TK_FUNCTION) {
    L.comment_groups.push_back(std::move(pending));
    L.s_comments = &L.comment_groups.back();
    Comments.clear();
  }
  return t;
}

void drop_comments_at_top(lexer &L) {
  if (L.parlev == 0) Comments.clear();
}

bool can_end(int t);

/* One scanner match and its action; 308 ends a step without a token. */
inline __attribute__((always_inline)) int scan(lexer &L, s_evaluator *ev) {
  L.s_comments = nullptr;
  L.s_num_kind = 0;
  L.s_nm = nullptr;
  for (;;) {
    // blanks are skipped in place on the current line
    int c;
    {
      // (held in locals: a store to the global position would be reloaded
      // at every character)
      size_t p = parse_in.pos;
      const size_t e = parse_in.len;
      const char *ln = parse_in.line;
      while (p < e && (kClass.c[static_cast<unsigned char>(ln[p])] & 32)) p++;
      if (p < e) {
        c = static_cast<unsigned char>(ln[p]);
        parse_in.pos = p + 1;
      } else {
        parse_in.pos = p;
        c = parse_getc(ev);
      }
    }
    if (c < 0) return -1;  // end of input
    switch (c) {
      case ' ': case '\t': case '\f': continue;
      case '\n':
        L.s_lex = "\n";
        return '\n';
      case '\0':
        // A NUL byte: the readers end a line at one (dropping the rest,
        // with a warning) and leave it before the newline.  A statement
        // complete outside every bracket ends there as before; any other is
        // an error on this line (an unknown character with no text), not a
        // statement that the next line would go on with.
        if (L.parlev == 0 && can_end(ltoken)) continue;
        L.s_lex = "";
        return TK_UNKNOWN;
      case '#':
        read_comment(L, ev);
        continue;  // a comment ends no step by itself: the newline decides
      case '"': case '\'': {
        std::string text;
        int t = read_string(L, c, text, ev);
        L.s_lex = keep_text(L, text);
        return t;
      }
      case '`': {
        std::string text;
        read_string(L, '`', text, ev);
        L.s_nm = intern(text.data(), text.size(), ev);
        L.s_lex = L.s_nm->text;
        L.last_name = L.s_lex;
        return TK_NAME;
      }
      default: break;
    }
    if (kClass.c[c] & L.name_bit) {
      if (c == 'f' && !Comments.empty()) return word_after_comments(L, c, ev);
      return word_token(L, c, ev);
    }
    auto op = [&](const char *text, int t) {
      L.s_nm = intern_literal(text, ev);
      L.s_lex = L.s_nm->text;
      L.last_name = L.s_lex;
      return t;
    };
    auto peek = [&](int want) {
      int d = parse_getc(ev);
      if (d == want) return true;
      parse_ungetc(d);
      return false;
    };
    switch (c) {
      case '?': {
        int d = parse_getc(ev);
        parse_ungetc(d);
        return op("?", d == '\n' ? TK_QUESTION : TK_ADDOP);
      }
      case '+': return op("+", TK_ADDOP);
      case '-':
        if (peek('>')) return op("->", TK_RIGHT_ASSIGN);
        return op("-", TK_ADDOP);
      case '&':
        if (peek('&')) return op("&&", L.second ? TK_AND2 : TK_LOGOP);
        return op("&", L.second ? TK_AND2 : TK_LOGOP);
      case '|':
        if (peek('|')) return op("||", L.second ? TK_OR2 : TK_LOGOP);
        return op("|", L.second ? TK_OR2 : TK_LOGOP);
      case ':':
        if (peek(':')) {
          if (peek(':')) return op(":::", TK_NS3);
          return op("::", TK_NS);
        }
        return op(":", TK_COLON);
      case ',': return op(",", TK_COMMA);
      case '@': return op("@", TK_AT);
      case '$': return op("$", TK_DOLLAR);
      case '=':
        if (peek('=')) return op("==", TK_COMPARE);
        if (ltoken == TK_FUNCTION && innermost(L) == TK_CONTINUE) L.parlev--;
        drop_comments_at_top(L);
        return op("=", TK_EQ_ASSIGN);
      case '<':
        if (peek('<')) {
          if (peek('-')) {
            drop_comments_at_top(L);
            return op("<<-", TK_SUPER_ASSIGN);
          }
          parse_ungetc('<');
          return op("<", TK_COMPARE);
        }
        if (peek('-')) {
          drop_comments_at_top(L);
          return op("<-", TK_ASSIGN);
        }
        if (peek('=')) return op("<=", TK_COMPARE);
        return op("<", TK_COMPARE);
      case '_':
        S_warning_ev(ev, "Use of underscore, '_', for assignment is deprecated and will be removed in a future release.  Please use '<-' or '=' instead.");
        drop_comments_at_top(L);
        return op("_", TK_ASSIGN);
      case '{':
        push(L, TK_RBRACE);
        return op("{", TK_LBRACE);
      case '[':
        if (peek('[')) {
          push(L, TK_RBB);
          return op("[[", TK_LBB);
        }
        push(L, TK_RBRACKET);
        return op("[", TK_LBRACKET);
      case '~': return op("~", TK_TILDE);
      case '!':
        if (peek('=')) return op("!=", TK_COMPARE);
        if (ltoken != 0) return op("!", TK_NOT);
        {
          std::string text;
          read_string(L, '\n', text, ev);
          L.s_lex = keep_text(L, text);
          return TK_SYSTEM;
        }
      case '>':
        if (peek('=')) return op(">=", TK_COMPARE);
        return op(">", TK_COMPARE);
      case '(':
        push(L, TK_RPAREN);
        return op("(", TK_LPAREN);
      case '*':
        if (peek('*')) return op("^", TK_POWER);
        return op("*", TK_MULOP);
      case '/': return op("/", TK_MULOP);
      case '%': {
        std::string text = "%";
        for (;;) {
          int d = parse_getc(ev);
          if (d == '%') {
            text.push_back('%');
            L.s_lex = keep_text(L, text);
            L.last_name = L.s_lex;
            return TK_SPECIAL;
          }
          if (d < 0 || d == '\n') {
            parse_ungetc(d);
            while (text.size() > 1) {
              parse_ungetc(static_cast<unsigned char>(text.back()));
              text.pop_back();
            }
            return op("%", TK_UNKNOWN);
          }
          text.push_back(static_cast<char>(d));
          if (text.size() > kYYLMAX) S_error("token too large, exceeds YYLMAX%s", overlong_where());
        }
      }
      case '}': return op("}", TK_RBRACE);
      case ']':
        if (innermost(L) == TK_RBB && peek(']')) return op("]]", TK_RBB);
        return op("]", TK_RBRACKET);
      case ')': return op(")", TK_RPAREN);
      case ';': return ';';
      case '^': return op("^", TK_POWER);
      default: {
        // (0xD7 is the one byte that begins UTF-8 characters and is no
        // letter: U+05C0 to U+05FF)
        if (__builtin_expect(c == 0xD7, 0) &&
            utf8_unknown_char(parse_in.line + parse_in.pos - 1, parse_in.len - parse_in.pos + 1))
          return utf8_unknown_token(L, parse_in.pos - 1);
        char one[2] = {static_cast<char>(c), 0};
        L.s_lex = keep_text(L, one);
        return TK_UNKNOWN;
      }
    }
  }
}

/* Whether a newline after the token can end the statement.  An unknown
 * character is among them: no rule of the grammar takes it, so the
 * statement is an error whatever follows, and reading on would swallow the
 * next line into the error (the newline ends the statement, or separates
 * it inside braces, and the error is reported on its own line). */
bool can_end(int t) {
  switch (t) {
    case 0: case TK_NAME: case TK_STRING: case TK_LITERAL: case TK_RPAREN: case TK_RBRACKET:
    case TK_RBRACE: case TK_BREAK: case TK_NEXT: case TK_SYSTEM: case TK_QUESTION: case TK_RBB:
    case TK_QUIT: case TK_UNKNOWN:
      return true;
    default: return false;
  }
}

/* The scanner with the newline, ";" and end-of-input decisions; sets ltoken. */
inline __attribute__((always_inline)) int lex_one(lexer &L, s_evaluator *ev) {
  int t = scan(L, ev);
  if (t == -1) {  // end of input: an end-of-file record, then the end token
    L.s_lex = "";
    lex_token rec{TK_EOF, "", L.cur_line, L.line_pos, nullptr, 0, 0, 0, 0, nullptr, nullptr};
    L.tokens.push_back(rec);
    return 0;
  }
  if (t == '\n') {
    int old = L.line_pos;
    L.line_pos = 0;
    L.cur_line++;
    if (L.continue_pos > 0 && ltoken == TK_RPAREN && old == L.continue_pos) {
      ltoken = TK_CONTINUE;
      return TK_CONTINUE;
    }
    // (outside every bracket a "," or an "in" is an error whatever
    // follows: the statement ends, so the error takes no further line)
    if (L.parlev == 0 && (can_end(ltoken) || ltoken == TK_COMMA || ltoken == TK_IN)) {
      ltoken = 0;
      return 0;
    }
    if (L.parlev == 0) return TK_CONTINUE;
    if (innermost(L) == TK_RBRACE && can_end(ltoken)) {
      L.s_lex = ";";
      ltoken = TK_SEMI;
      return TK_SEMI;
    }
    return TK_CONTINUE;
  }
  if (t == ';') {
    pop_markers(L);
    L.s_lex = ";";
    if (L.parlev == 0) {
      push_back_parse(ev);
      ltoken = 0;
      return 0;
    }
    ltoken = TK_SEMI;
    return TK_SEMI;
  }
  ltoken = t;
  return t;
}

__attribute__((noinline)) void trace_token(int t, const char *text, s_evaluator *ev) {
  std::fprintf(stderr, "token type \"%s\", value: %s\n", token_name(t, ev), unlex_string(text, '"').c_str());
}

int check_closer(lexer &L, int t, s_evaluator *ev) {
  L.parlev--;
  int expected = (L.parlev >= 0 && L.parlev < kStackMax) ? L.pstack[L.parlev] : t;
  if (L.parlev < 0 || expected != t) {
    if (L.parlev < 0) {
      L.error_msg = "No opening parenthesis";
    } else if (expected == TK_CONTINUE) {
      L.error_msg = "Error in loop or condition";
    } else {
      L.error_msg = std::string("Unbalanced parentheses, expected \"") + token_name(expected, ev) + "\"";
    }
    L.has_error_msg = true;
    L.parlev = 0;
    return TK_UNBALANCED;
  }
  if (L.parlev >= 1 && L.parlev <= kStackMax && L.pstack[L.parlev - 1] == TK_CONTINUE) {
    L.continue_pos = L.line_pos + 1;
  }
  pop_markers(L);
  return t;
}

/* One token step: returns the token appended, or 0 with *out set to the
 * step's end result (0 complete, 308 continue, 320 string continues). */
inline __attribute__((always_inline)) int lex_item(lexer &L, int *out, bool debug, s_evaluator *ev) {
  bool had_continue = L.continue_pos > 0;
  int t;
  const std::vector<std::string> *comments = nullptr;
  const char *text;
  if ((ltoken == TK_LBRACE || ltoken == TK_SEMI) && !Comments.empty()) {
    L.comment_groups.push_back(std::move(Comments));
    Comments.clear();
    comments = &L.comment_groups.back();
    t = TK_COMMENT;
    text = "";
    L.s_nm = nullptr;
  } else {
    t = lex_one(L, ev);  // (at the end of input it has appended the end-of-file record)
    text = L.s_lex;
    comments = L.s_comments;
    if (t == TK_RPAREN || t == TK_RBRACKET || t == TK_RBRACE || t == TK_RBB) t = check_closer(L, t, ev);
  }
  if (t == TK_CONTINUE) {
    *out = t;
    return 0;
  }
  if (t != 0 && t != TK_SEMI) L.line_pos++;
  else if (L.line_pos != 0) L.line_pos++;
  if (had_continue) L.continue_pos = 0;
  if (debug) trace_token(t, text, ev);
  if (t == TK_CONTINUE_STRING) {
    *out = t;
    return 0;
  }
  // the record made in place, each field written once
  if (t == TK_LITERAL)
    L.tokens.emplace_back(t, text, L.cur_line, L.line_pos, nullptr, L.s_num_kind, L.s_ival, L.s_re, L.s_im,
                          comments, L.s_nm);
  else
    L.tokens.emplace_back(t, text, L.cur_line, L.line_pos, nullptr, 0, 0L, 0.0, 0.0, comments, L.s_nm);
  if (t == 0) {
    *out = 0;
    return 0;
  }
  return t;
}

int token_list(lexer &L, int mode, int keep, s_evaluator *ev) {
  if (!keep) {
    L.tokens.clear();
    L.values_checked = 0;
    L.cur_token = 0;
    L.arena.reset();
    L.comment_groups.clear();
  }
  L.continue_input = mode > 0 ? 1 : 0;
  int out = 0;
  const bool debug = S_lex_debug;  // read once per call rather than once per token
  while (lex_item(L, &out, debug, ev) != 0) {
  }
  if (mode < 0 && ltoken == TK_CONTINUE_STRING) out = TK_CONTINUE_STRING;
  if (mode == 0 || (mode < 0 && more_parse_input(0) == 2)) ltoken = 0;
  return out;
}

void lexinit(lexer &L) {
  static bool lex_class = false;  // the class "lex" exists once made
  if (!lex_class && S_evaluator) {
    make_s_class("lex", 1, S_evaluator);
    lex_class = true;
  }
  L.std_parse = parse_source_is_stdin();
  if (++name_cache_gen == 0) name_cache_gen = 1;  // names may not outlive a session's end
  L.has_error_msg = false;
  L.error_msg.clear();
  ltoken = 0;
  L.cur_line = 0;
  L.continue_pos = 0;
  L.parlev = 0;
  L.s_lex = "q() # end-of-file\n";
}

int lex_hand_out(lexer &L, s_evaluator *ev) {
  if (L.cur_token >= static_cast<int>(L.tokens.size())) return 0;
  lex_token &r = L.tokens[static_cast<size_t>(L.cur_token++)];
  Syylval.obj = r.value;
  Syylval.text = r.text;
  if (S_lex_debug) {
    std::fprintf(stderr, "Retrieved token %s: %s; object %lx\n", token_name(r.token, ev),
                 r.text ? r.text : "<NONE>", reinterpret_cast<unsigned long>(r.value));
  }
  return r.token;
}

/* The text of an unknown token for the report: a UTF-8 character as it
 * was typed, with its code point (it may be a space or invisible); a
 * single byte quoted as the deparser quotes it. */
std::string unknown_text(const char *text) {
  const unsigned char *u = reinterpret_cast<const unsigned char *>(text);
  size_t n = std::strlen(text);
  if (n >= 2 && utf8_unknown_char(text, n) == n) {
    unsigned long cp = u[0] & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
    for (size_t k = 1; k < n; k++) cp = (cp << 6) | (u[k] & 0x3F);
    char buf[24];
    std::snprintf(buf, sizeof buf, ", U+%04lX", cp);
    return "\"" + std::string(text) + "\"" + buf;
  }
  return unlex_string(text, '"');
}

/* Builds the syntax-error report (see the file comment of the driver for
 * where it is used). */
void yyerror(lexer &L, const char *message, bool from_buffer, s_evaluator *ev) {
  std::string prefix;
  if (from_buffer) prefix = message ? message : "";
  else if (message) prefix = "Syntax error: ";
  std::string out;
  const lex_token *rec = nullptr, *prev = nullptr;
  if (!L.tokens.empty()) {
    int k = handed(L) > 0 ? handed(L) - 1 : 0;
    if (k >= static_cast<int>(L.tokens.size())) k = static_cast<int>(L.tokens.size()) - 1;
    rec = &L.tokens[static_cast<size_t>(k)];
    if (k > 0) prev = &L.tokens[static_cast<size_t>(k - 1)];
  }
  if (prev && prev->token == TK_RETURN) out += "\"return\" must be followed by (value) in parentheses.  ";
  std::string desc;
  bool described = false;
  if (rec) {
    const char *text = rec->text ? rec->text : "";
    if (rec->token == TK_EOF) {
      if (from_buffer) {
        desc = "unexpected end of file";
        described = true;
      } else if (L.parlev > 0) {
        int bottom = L.pstack[0];
        out += std::string("End of file before closing \"") + token_name(bottom, ev) + "\"";
      } else {
        out += "Unexpected end of file";
        if (prev) out += " after " + unlex_string(prev->text ? prev->text : "", '"');
      }
    } else if (rec->token == TK_UNKNOWN) {
      // (the one unknown character without a text is the NUL byte)
      desc = "unknown expression (" + (*text ? unknown_text(text) : std::string("\"\\000\"")) + ")";
      described = true;
    } else {
      const char *tn = token_name(rec->token, ev);
      if (std::strcmp(tn, text) != 0 && *text) {
        desc = std::string(tn) + " (" + unlex_string(text, '"') + ")";
      } else {
        desc = *text ? unlex_string(text, '"') : std::string(tn);
      }
      described = true;
    }
  }
  if (described) {
    if (L.has_error_msg) {
      out += prefix + L.error_msg + " before " + desc + " ";
    } else if (from_buffer) {
      out += prefix + ", found at " + desc;
    } else {
      out += prefix + "illegal " + desc;
      if (prev) out += " after " + unlex_string(prev->text ? prev->text : "", '"');
    }
  } else if (!rec) {
    out += prefix;
  }
  if (L.std_parse && ltoken != 0 && ltoken != TK_CONTINUE) parse_discard_line(ev);
  out += input_location((rec ? rec->line : 0) + 1);
  L.report = out;
  L.line_pos = 0;
  lexinit(L);
}

}  // namespace

/* ---- shared state ------------------------------------------------------ */

std::vector<std::string> &lex_pending_comments() { return Comments; }
void lex_clear_comments() { Comments.clear(); }
int lex_ltoken() { return ltoken; }
void lex_set_ltoken(int t) { ltoken = t; }
void lex_set_error_prefix_is_buffer(bool on) { error_prefix_is_buffer = on; }

const lex_token *lex_tokens(int *n) {
  lexer &L = cur();
  *n = static_cast<int>(L.tokens.size());
  return L.tokens.data();
}

const lex_token *lex_current_token() {
  lexer &L = cur();
  if (L.tokens.empty()) return nullptr;
  int k = handed(L) > 0 ? handed(L) - 1 : 0;
  if (k >= static_cast<int>(L.tokens.size())) k = static_cast<int>(L.tokens.size()) - 1;
  return &L.tokens[static_cast<size_t>(k)];
}

const std::string &lex_error_report() { return cur().report; }
int lex_handed_count() { return handed(cur()); }
s_name *lex_name_of(const char *literal, s_evaluator *ev) { return intern_literal(literal, ev); }
const long *lex_attach_grammar(const long *count) {
  lexer &L = cur();
  const long *prev = L.grammar_count;
  L.cur_token = handed(L);
  L.grammar_count = count;
  return prev;
}

/* ---- first lexer -------------------------------------------------------- */

int S_lex(s_evaluator *ev) {
  if (S_get_which_parser() == 1) return S_newflex_lex(ev);
  return lex_hand_out(first_lexer, ev);
}
int get_token_list(int mode, int keep, s_evaluator *ev) {
  if (S_get_which_parser() == 1) return S_newflex_get_token_list(mode, keep, ev);
  return token_list(first_lexer, mode, keep, ev);
}
int next_lex_item(int *out, s_evaluator *ev) { return lex_item(cur(), out, S_lex_debug, ev); }
int main_yylex(s_evaluator *ev) {
  if (S_get_which_parser() == 1) return S_newflex_yylex(ev);
  return lex_one(first_lexer, ev);
}
int main_yywrap(void) {
  lexer &L = first_lexer;
  L.s_lex = "";
  Syylval = {nullptr, nullptr};
  L.tokens.push_back(lex_token{TK_EOF, "", L.cur_line, L.line_pos, nullptr, 0, 0, 0, 0, nullptr, nullptr});
  return 1;
}
void Slexinit(s_evaluator *ev) {
  if (S_get_which_parser() == 1) return S_newflex_lexinit(ev);
  lexinit(first_lexer);
}
void Syyerror(const char *message, s_evaluator *ev) {
  if (S_get_which_parser() == 1) return S_newflex_yyerror(message, ev);
  yyerror(first_lexer, message, error_prefix_is_buffer, ev);
}
void prompt_for_lex(s_connection *con, s_evaluator *ev) {
  if (S_get_which_parser() == 1) return S_newflex_prompt_for_lex(con, ev);
  parse_prompt(ltoken != 0 ? parse_continue_prompt() : parse_primary_prompt(), ev);
}
void (*parse_breakpoint_hook)(s_object *expr, long line, s_evaluator *ev) = nullptr;

bool lex_reduction_hooks_on(s_evaluator *ev) {
  return parse_breakpoint_hook || (ev && ev->_S_options && ev->_S_options->Check);
}

namespace {
/* The checks of each new expression and the source debugger's breakpoint
 * check, for either lexer's records. */
void after_reduction(lexer &L, s_object *expr, s_evaluator *ev) {
  if (ev && ev->_S_options && ev->_S_options->Check) {
    if (const char *msg = check_obj(expr, ev)) S_error_ev(ev, "internal error: bad object produced in parser: %s", msg);
    // A record's value object is set when the record is made and is not
    // changed after, so each record is checked once, when the first
    // reduction after it is made (checking them all at every reduction
    // made the checks quadratic in a statement's length).
    if (L.values_checked > L.tokens.size()) L.values_checked = 0;
    for (size_t k = L.values_checked; k < L.tokens.size(); k++) {
      L.values_checked = k + 1;
      const lex_token &r = L.tokens[k];
      if (!r.value) continue;
      if (const char *msg = check_obj(r.value, ev))
        S_error_ev(ev, "internal error: bad token object, token %d (\"%s\"), type \"%s\": %s", static_cast<int>(k),
                   r.text ? r.text : "<no string>", token_name(r.token, ev), msg);
    }
  }
  if (parse_breakpoint_hook && !L.tokens.empty()) {
    // the line of the last record handed to the grammar; a statement ended
    // by a newline or separator is placed on the line where it stands
    int k = handed(L) > 0 ? handed(L) - 1 : 0;
    if (k >= static_cast<int>(L.tokens.size())) k = static_cast<int>(L.tokens.size()) - 1;
    const lex_token &r = L.tokens[static_cast<size_t>(k)];
    long line = r.line;
    if (r.text && (r.text[0] == '\n' || r.text[0] == ';')) line--;
    parse_breakpoint_hook(expr, line, ev);
  }
}
}  // namespace

void do_after_each_reduction(s_object *expr, s_evaluator *ev) {
  if (S_get_which_parser() == 1) return S_newflex_do_after_each_reduction(expr, ev);
  after_reduction(first_lexer, expr, ev);
}
void parse_warning(const char *text, s_evaluator *ev) { S_warning_ev(ev, "%s", text); }

int S_set_parse_file_name(const char *name) {
  static char last_input_file_name[1024];
  if (!name || std::strncmp(name, last_input_file_name, 1023) == 0) return 0;
  std::strncpy(last_input_file_name, name, 1023);
  last_input_file_name[1023] = '\0';
  S_write_log_line("Parsing", last_input_file_name);
  return 1;
}
void expand_tokensCleanup(void) {
  if (S_get_which_parser() == 1) return S_newflex_expand_tokensCleanup();
  std::vector<lex_token>().swap(first_lexer.tokens);
}

/* ---- second lexer -------------------------------------------------------- */

int S_newflex_lex(s_evaluator *ev) { return lex_hand_out(second_lexer, ev); }
int S_newflex_get_token_list(int mode, int keep, s_evaluator *ev) { return token_list(second_lexer, mode, keep, ev); }
int S_newflex_yylex(s_evaluator *ev) { return lex_one(second_lexer, ev); }
int S_newflex_yywrap(void) {
  lexer &L = second_lexer;
  L.s_lex = "";
  Syylval = {nullptr, nullptr};
  L.tokens.push_back(lex_token{TK_EOF, "", L.cur_line, L.line_pos, nullptr, 0, 0, 0, 0, nullptr, nullptr});
  return 1;
}
void S_newflex_lexinit(s_evaluator *) { lexinit(second_lexer); }
void S_newflex_yyerror(const char *message, s_evaluator *ev) {
  yyerror(second_lexer, message, error_prefix_is_buffer, ev);
}
void S_newflex_prompt_for_lex(s_connection *, s_evaluator *ev) {
  parse_prompt(ltoken != 0 ? parse_continue_prompt() : parse_primary_prompt(), ev);
}
void S_newflex_do_after_each_reduction(s_object *expr, s_evaluator *ev) { after_reduction(second_lexer, expr, ev); }
void S_newflex_expand_tokensCleanup(void) { std::vector<lex_token>().swap(second_lexer.tokens); }
