/*
 * decode.cpp — free-format field decoding for Fortran-convention routines.
 *
 * One line lives in the decode buffer decbfc_ (512 characters with its
 * NUL); the state decbfl_ holds the position, the descriptor further lines
 * come from (negative: decoding a given text), the start of the current
 * field, the pending-error flag, the line length (-1 at end of input) and
 * the strict flag.  Field routines first move to the next field with
 * begfld_.  A decoding error prints the line with a marker under the bad
 * field; in strict mode (or when an earlier error was not cleared) it ends
 * the routine with an engine error, otherwise it leaves errflag for the
 * caller to clear.  Names and strings are returned as character indexes of
 * NUL-terminated copies on the work stack.
 */
#include "core/interface/decode.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <string>
#include <unistd.h>

#include "core/evaluator/errors.h"
#include "core/interface/fortran/fortran.h"
#include "core/interface/fortran_util.h"
#include "core/interface/interface.h"

char decbfc_[512];
f_int decbfl_[6] = {1, -1, 1, 0, -1, 0};

namespace {
f_int &POS = decbfl_[0];
f_int &UNIT = decbfl_[1];
f_int &START = decbfl_[2];
f_int &ERRFLAG = decbfl_[3];
f_int &LEN = decbfl_[4];
f_int &STRICT = decbfl_[5];

const long LINE_MAX_CHARS = 511;   // the buffer holds 511 characters and the NUL

char ch(f_int p) { return (p >= 1 && p <= LINE_MAX_CHARS) ? decbfc_[p - 1] : '\0'; }
bool blank(char c) { return c == ' ' || c == '\t'; }

void print_line(const std::string &s) {
  f_int unit = 2, n = (f_int)s.size();
  r_ptline(&unit, s.data(), &n);
}

// Reads one line into buffer + offset, storing at most `room` characters.
void read_line(const f_int *fd, char *buffer, long room, f_int *length) {
  long stored = 0;
  bool any = false;
  for (;;) {
    char c;
    ssize_t r = read((int)*fd, &c, 1);
    if (r < 0) {
      if (errno == EINTR) continue;
      S_error("Error in reading line from descriptor %ld (gtline): %s", (long)*fd, std::strerror(errno));
    }
    if (r == 0) break;
    any = true;
    if (c == '\n') break;
    if (stored < room) buffer[stored++] = c;   // the rest of a long line is dropped
  }
  if (!any) {
    *length = -1;
    return;
  }
  buffer[stored] = '\0';
  *length = stored;
}

f_int class_of(char c) {
  unsigned char u = (unsigned char)c;
  if (u == 0 || std::isspace(u)) return 4;
  if (std::isalpha(u)) return 2;
  if (std::isdigit(u)) return 1;
  if (std::isprint(u)) return 5;
  return -1;
}
int digit_of(char c) { return (c >= '0' && c <= '9') ? c - '0' : -1; }
bool ends_number(char c) { f_int k = class_of(c); return k == 4 || k == 5; }

// Adds one character to the encode buffer while it holds no more than 255.
void add_char(char c) {
  if (encbfl_ < 256) encbfc_[encbfl_] = c;
  if (encbfl_ < 256) encbfl_++;
}

// Copies the encode buffer's text to the work stack and empties it.
f_int save_encoded() {
  f_int n = encbfl_;
  f_int idx = istrng_(encbfc_, &n, n);
  fort_encode_clear();
  return idx;
}

char open_quote = '"';   // the quote of a string interrupted by the end of input
}  // namespace

void decode_set_text(const char *text, long unit, long strict) {
  size_t n = std::strlen(text);
  if (n > (size_t)LINE_MAX_CHARS) n = LINE_MAX_CHARS;
  std::memcpy(decbfc_, text, n);
  decbfc_[n] = '\0';
  ERRFLAG = 0;
  LEN = (f_int)n;
  POS = 1;
  UNIT = unit;
  STRICT = strict;
  START = 1;
}

void r_gtline(const f_int *fd, char *buffer, f_int *length) { read_line(fd, buffer, LINE_MAX_CHARS, length); }
void gtline_(const f_int *fd, char *buffer, f_int *length, f_charlen) { r_gtline(fd, buffer, length); }
void r_gtlin2(const f_int *fd, char *buffer, const f_int *position, f_int *length) {
  long room = LINE_MAX_CHARS - (*position - 1);
  if (room < 0) room = 0;
  read_line(fd, buffer + (*position - 1), room, length);
}
void gtlin2_(const f_int *fd, char *buffer, const f_int *position, f_int *length, f_charlen) {
  r_gtlin2(fd, buffer, position, length);
}

/* Reads the next line into the decode buffer, or marks the end of input. */
void gtinbf_(void) {
  if (UNIT < 0) {
    LEN = -1;
    return;
  }
  gtline_(&UNIT, decbfc_, &LEN, sizeof decbfc_);
  POS = 1;
}

/* Skips blanks, tabs and the first comma to the start of the next field. */
void begfld_(void) {
  if (ERRFLAG) {
    STRICT = 1;
    decerr_("", 0);
  }
  bool comma = false;
  for (;;) {
    if (POS > LEN) {
      gtinbf_();
      if (LEN < 0) {
        if (!STRICT) return;
        fort_encode_clear();
        print_line("Unexpected end of file or string; Last line:");
        print_line(std::string(decbfc_, strnlen(decbfc_, sizeof decbfc_)));
        zzabt_();
      }
      continue;
    }
    char c = ch(POS);
    if (blank(c)) {
      POS++;
      continue;
    }
    if (c == ',' && !comma && UNIT != -2) {
      comma = true;
      POS++;
      continue;
    }
    break;
  }
  START = POS;
}

/* Moves to the end of a blank-delimited field. */
void getfld_(void) {
  begfld_();
  if (LEN < 0) return;
  while (POS <= LEN && !blank(ch(POS))) POS++;
}

/* Reads n characters across lines (after blanks unless noskip). */
void decgch_(char *chars, const f_int *n, const f_int *noskip, f_charlen) {
  for (f_int i = 0; i < *n; i++) chars[i] = '\0';
  if (LEN < 0) return;
  if (!*noskip) {
    for (;;) {
      if (POS > LEN) {
        gtinbf_();
        if (LEN < 0) return;
        continue;
      }
      if (!blank(ch(POS))) break;
      POS++;
    }
  }
  for (f_int i = 0; i < *n; i++) {
    while (POS > LEN) {
      gtinbf_();
      if (LEN < 0) return;
    }
    chars[i] = ch(POS++);
  }
}

/* True when the field is "NA" or "na" followed by white space or punctuation. */
f_int nafld_(void) {
  char a = ch(POS), b = ch(POS + 1), c = POS + 2 <= LEN ? ch(POS + 2) : '\0';
  bool mark = ((a == 'N' && b == 'A') || (a == 'n' && b == 'a')) && ends_number(c);
  if (mark) POS += 2;
  return mark;
}

/* Decodes an integer field; an empty field without a sign is NA. */
void deci00_(f_int *value, const f_int *signok) {
  begfld_();
  if (LEN < 0) return;
  if (nafld_()) {
    *value = S_INT_NA;
    return;
  }
  long sign = 1;
  bool signed_ = false;
  if (*signok && (ch(POS) == '+' || ch(POS) == '-')) {
    sign = ch(POS) == '-' ? -1 : 1;
    signed_ = true;
    POS++;
  }
  unsigned long v = 0;
  long nd = 0;
  while (POS <= LEN && digit_of(ch(POS)) >= 0) {
    v = 10 * v + (unsigned long)digit_of(ch(POS));
    POS++;
    nd++;
  }
  f_int result = nd == 0 ? S_INT_NA : (f_int)(sign < 0 ? 0ul - v : v);
  if (!ends_number(POS <= LEN ? ch(POS) : '\0')) {
    *value = result;
    decerr_("Bad character at end of numeric field", 0);
    return;
  }
  if (nd == 0 && signed_) {
    decerr_("Invalid numeric field", 0);
    return;
  }
  *value = result;
}

/* Sign and digits of a number, without looking at what follows. */
void deci20_(f_int *value, const f_int *signok, f_int *sign, f_int *count) {
  begfld_();
  if (LEN < 0) return;
  if (nafld_()) {
    *value = S_INT_NA;
    *count = 2;
    return;
  }
  *sign = 1;
  if (*signok && (ch(POS) == '+' || ch(POS) == '-')) {
    if (ch(POS) == '-') *sign = -1;
    POS++;
  }
  unsigned long v = 0;
  *count = 0;
  while (POS <= LEN && digit_of(ch(POS)) >= 0) {
    v = 10 * v + (unsigned long)digit_of(ch(POS));
    POS++;
    ++*count;
  }
  *value = (f_int)v;
}

/* Decodes a number: kind 2 integer, 3 real, 200 not a number. */
void decnum_(f_int *ivalue, float *rvalue, f_int *kind, const f_int *signok) {
  *kind = 2;
  f_int sign = 1, count = 0;
  deci20_(ivalue, signok, &sign, &count);
  if (LEN < 0) return;
  bool na = *ivalue == S_INT_NA;
  double r = na ? 0 : (double)*ivalue;
  if (!na && ch(POS) == '.' && POS <= LEN) {
    *kind = 3;
    POS++;
    double frac = 0;
    int k = 1;
    while (POS <= LEN && digit_of(ch(POS)) >= 0) {
      if (k <= 38) frac += digit_of(ch(POS)) / std::pow(10.0, k);
      k++;
      POS++;
    }
    r += frac;
  }
  char c = POS <= LEN ? ch(POS) : '\0';
  if (!ends_number(c)) {
    if (c == 'e' || c == 'E' || c == 'd' || c == 'D') {
      *kind = 3;
      POS++;
      f_int ex = 0, yes = 1;
      deci00_(&ex, &yes);
      if (ERRFLAG) return;
      if (r == 0 && ex != 0 && ex != S_INT_NA) print_line("Warning: Field of form 0e.. set to 0");
      if (ex == S_INT_NA) {
        decerr_("Invalid exponent field", 0);
        return;
      }
      r *= std::pow(10.0, (double)ex);
    } else {
      *kind = 200;
      return;
    }
  }
  if (na) {
    float f;
    uint32_t bits = S_SINGLE_NA_BITS;
    std::memcpy(&f, &bits, 4);
    *rvalue = f;
    return;
  }
  if (*kind == 2 && count == 0) {
    *kind = 200;
    return;
  }
  *ivalue *= sign;
  *rvalue = (float)(sign * r);
}

/* Decodes a real field. */
void decr00_(float *x) {
  f_int iv = 0, kind = 0, yes = 1;
  decnum_(&iv, x, &kind, &yes);
  if (LEN < 0 || ERRFLAG) return;
  if (kind != 2 && kind != 3) decerr_("Invalid real field", 0);
}

/* Decodes a name (a letter, then letters, digits and dots). */
void decnp0_(f_int *index) {
  *index = 0;
  begfld_();
  if (LEN < 0) return;
  if (!std::isalpha((unsigned char)ch(POS))) return;
  f_int s = POS;
  while (POS <= LEN && (std::isalnum((unsigned char)ch(POS)) || ch(POS) == '.')) POS++;
  f_int n = POS - s;
  *index = istrn2_(decbfc_, &s, &n, sizeof decbfc_);
}

/* Reads a quoted string into a work-stack copy; status 184 continues one cut by the end of input. */
void pslstrtok_(f_int *status, f_int *index) {
  fort_encode_clear();
  char quote;
  if (*status == DEC_STRING_OPEN) {
    for (const char *p = fort_char(*index); *p; p++) add_char(*p);
    quote = open_quote;
  } else {
    char c;
    f_int one = 1, skip = 0;
    decgch_(&c, &one, &skip, 1);
    *status = DEC_NOT_STRING;
    if (LEN < 0) return;
    if (c != '"' && c != '\'') {
      POS = POS > 1 ? POS - 1 : 1;
      return;
    }
    quote = c;
  }
  *status = DEC_STRING;
  bool escape = false;
  for (;;) {
    char c;
    f_int one = 1, noskip = 1;
    decgch_(&c, &one, &noskip, 1);
    if (LEN < 0) {
      if (!escape) add_char('\n');
      *status = DEC_STRING_OPEN;
      open_quote = quote;
      break;
    }
    if (escape) {
      add_char(c == 'n' ? '\n' : c);
      escape = false;
      continue;
    }
    if (c == quote) break;
    if (c == '\\') {
      escape = true;
      continue;
    }
    if (c == '\0') add_char('\\');
    add_char(c);
  }
  *index = save_encoded();
}

/* Decodes a quoted or blank-delimited string. */
void decsp0_(f_int *index) {
  begfld_();
  if (LEN < 0) return;
  f_int st = DEC_NOT_STRING, idx = 0;
  pslstrtok_(&st, &idx);
  while (st == DEC_STRING_OPEN) {
    gtinbf_();
    if (LEN < 0) break;
    pslstrtok_(&st, &idx);
  }
  if (st != DEC_NOT_STRING) {
    *index = idx;
    return;
  }
  getfld_();
  f_int s = START, n = POS - START;
  *index = istrn2_(decbfc_, &s, &n, sizeof decbfc_);
}

/* Decodes a string into a Fortran string: blank-filled, or NUL-terminated with nulflag. */
void decs00_(const f_int *nulflag, char *recv, const f_int *recvlen, f_charlen) {
  f_int idx = 0;
  decsp0_(&idx);
  const char *s = (LEN < 0 || idx == 0) ? "" : fort_char(idx);
  f_int n = (f_int)std::strlen(s) + (*nulflag ? 1 : 0);
  if (*nulflag && n > *recvlen) {
    print_line("Error: Decoded string too long for receiving area");
    zzabt_();
  }
  f_int take = n < *recvlen ? n : *recvlen;
  std::memcpy(recv, s, (size_t)take);
  if (!*nulflag)
    for (f_int i = take; i < *recvlen; i++) recv[i] = ' ';
}

/* Reports a decoding error: pending in lenient mode, else printed with a marker and raised. */
void decerr_(const char *message, f_charlen) {
  if (!STRICT && !ERRFLAG) {
    ERRFLAG = 1;
    return;
  }
  fort_encode_clear();
  print_line(ERRFLAG ? std::string("Failed to clear previous error") : std::string("Error in decoding: ") + message);
  print_line(std::string(decbfc_, strnlen(decbfc_, sizeof decbfc_)));
  std::string marker((size_t)(START > 1 ? START - 1 : 0), ' ');
  long n = POS - START;
  if (n > 0) {
    marker += '^';
    if (n > 2) marker += std::string((size_t)(n - 2), '.');
    marker += '^';
  } else {
    marker += '^';
  }
  print_line(marker);
  ERRFLAG = 0;
  zzabt_();
}

f_int r_ctype(const char *c) { return class_of(*c); }
f_int ctype_(const char *c, f_charlen) { return class_of(*c); }
f_int r_digit(const char *c) { return digit_of(*c); }
f_int digit_(const char *c, f_charlen) { return digit_of(*c); }
f_int letter_(const char *c, f_charlen) { return std::isalpha((unsigned char)*c) != 0; }
