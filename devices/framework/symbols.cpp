/*
 * symbols.cpp — plotting symbols 0 to 18 of the print writers, paper sizes
 * and PCL paper codes.
 *
 * A symbol is one or two shapes around its centre; a positive shape is
 * drawn as a polyline, a negative one filled as a polygon.  The symbol's
 * height in inches is mkh (slot 128) when positive, else a fraction of the
 * character height; slots 76 and 77 turn inches into user units.
 */
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "framework.h"

namespace {

// The row is the symbol number and the two columns are shape codes for shape(), drawn in that
// order; 0 means no shape. Symbol 7, {1, 5}, is the outline of shape 1 with the diagonal cross of
// shape 5 over it. The filled symbols 15 to 18 use the negative codes.
const signed char symbol_shapes[19][2] = {{1, 0}, {2, 0}, {3, 0}, {4, 0},  {5, 0},  {6, 0},  {7, 0},
                                          {1, 5}, {4, 5}, {4, 6}, {2, 4},  {3, 7},  {1, 4},  {2, 5},
                                          {8, 0}, {-1, 0}, {-2, 0}, {-3, 0}, {-6, 0}};

typedef void (*draw_fn)(const float *, const float *, f_int);

// Builds one shape around (x, y), where dx and dy are half its width and height. Outlines are
// collected through p into X and Y and sent once at the end; shapes 4 and 5 are two separate
// strokes, so they call lines themselves and return early, whatever the sign of s.
void shape(int s, float x, float y, float dx, float dy, draw_fn lines, draw_fn poly) {
  float hx = dx / 2, hy = dy / 2;
  // Nine is what shape 2 needs, eight corners plus the repeated first one. An outline with more
  // points needs larger arrays, as p does not check n.
  float X[9], Y[9];
  int n = 0;
  auto p = [&](float a, float b) { X[n] = a, Y[n] = b, n++; };
  switch (s < 0 ? -s : s) {
    case 1: p(x - dx, y + dy), p(x + dx, y + dy), p(x + dx, y - dy), p(x - dx, y - dy), p(x - dx, y + dy); break;
    case 2:
      p(x - hx, y + dy), p(x + hx, y + dy), p(x + dx, y + hy), p(x + dx, y - hy), p(x + hx, y - dy);
      p(x - hx, y - dy), p(x - dx, y - hy), p(x - dx, y + hy), p(x - hx, y + dy);
      break;
    case 3: p(x, y + dy), p(x + dx, y - dy), p(x - dx, y - dy), p(x, y + dy); break;
    case 4: {
      float a[2] = {x + dx, x - dx}, b[2] = {y, y}, c[2] = {x, x}, d[2] = {y + dy, y - dy};
      lines(a, b, 2), lines(c, d, 2);
      return;
    }
    case 5: {
      float a[2] = {x - dx, x + dx}, b[2] = {y + dy, y - dy}, c[2] = {x - dx, x + dx}, d[2] = {y - dy, y + dy};
      lines(a, b, 2), lines(c, d, 2);
      return;
    }
    case 6: p(x, y + dy), p(x + dx, y), p(x, y - dy), p(x - dx, y), p(x, y + dy); break;
    case 7: p(x - dx, y + dy), p(x + dx, y + dy), p(x, y - dy), p(x - dx, y + dy); break;
    // This path goes round the square and then on to the top centre and the lower right corner, so
    // it does not end where it began. The fill branch drops the last point, which would be a real
    // vertex here; the table lists 8 only as positive.
    case 8:
      p(x - dx, y - dy), p(x - dx, y + dy), p(x + dx, y + dy), p(x + dx, y - dy), p(x - dx, y - dy);
      p(x, y + dy), p(x + dx, y - dy);
      break;
    default: return;
  }
  if (s > 0) lines(X, Y, n);
  else poly(X, Y, n - 1);  // the closing point left out
}

// The range test must come before symbol indexes the table. Slots 76 and 77 act as inches per user
// unit: a height of 0.2 with slot 76 at 0.1 gives dx = 1, half the width.
void mark(const float *x, const float *y, f_int n, int symbol, float h, draw_fn lines, draw_fn poly) {
  if (symbol < 0 || symbol > 18 || n <= 0) return;
  float dx = h / (2 * AM(76)), dy = h / (2 * AM(77));
  for (f_int i = 0; i < n; i++)
    for (int j = 0; j < 2; j++)
      if (symbol_shapes[symbol][j]) shape(symbol_shapes[symbol][j], x[i], y[i], dx, dy, lines, poly);
}

// Brings a name to the spelling used by the tables: upper case, with LETTER turned into A and
// LEDGER into B. It keeps at most 19 characters; no table name is that long, so a cut name cannot
// match by accident.
std::string upper(const char *name) {
  std::string s;
  for (size_t i = 0; name[i] && i < 19; i++) s += (char)std::toupper((unsigned char)name[i]);
  if (s == "LETTER") s = "A";
  if (s == "LEDGER") s = "B";
  return s;
}

}  // namespace

void psmark_(const float *x, const float *y, f_int n, int symbol) {
  float h = AM(128) > 0 ? AM(128) : 0.4f * AM(75);
  mark(x, y, n, symbol, h, pslins_, pspoly_);
}

void ljmark_(const float *x, const float *y, f_int n, int symbol) {
  // With slot 75 at 0.1 and slot 89 half of slot 18, this fallback is 0.04 inches, the same as the
  // 0.4 factor in psmark_ gives.
  float h = AM(128) > 0 ? AM(128) : 0.8f * AM(75) * AM(89) / AM(18);
  mark(x, y, n, symbol, h, ljlins_, ljpoly_);
}

// Returns 1 with both sizes set, or 0 with both left untouched. The fixed names are tried first,
// then the A and B series.
int paper_to_inches(const char *name, float *width, float *height) {
  if (!name) return 0;
  std::string s = upper(name);
  struct size { const char *n; double w, h; };
  static const size fixed[] = {{"A", 8.5, 11},     {"B", 11, 17},         {"C", 17, 22},        {"D", 22, 34},
                               {"E", 34, 44},      {"F", 28, 40},         {"E1", 44, 68},       {"DL", 110 / 25.4, 220 / 25.4},
                               {"C0", 36, 51.2},   {"C1", 25.6, 36},      {"C2", 18, 25.6},     {"C3", 12.8, 18},
                               {"C4", 9, 12.8},    {"C5", 6.4, 9},        {"C6", 4.5, 6.4},     {"C7", 3.2, 4.5},
                               {"LEGAL", 8.5, 14}, {"EXECUTIVE", 7.25, 10.5}, {"MONARCH", 3.675, 7.5},
                               {"COM10", 4.125, 9.5}, {"COMMERCIAL10", 4.125, 9.5}, {"COM-10", 4.125, 9.5},
                               {"COMMERCIAL 10", 4.125, 9.5}};
  for (const size &f : fixed)
    if (s == f.n) {
      *width = (float)f.w, *height = (float)f.h;
      return 1;
    }
  // ISO 216: A and B series, in millimetres.
  static const int A[11][2] = {{841, 1189}, {594, 841}, {420, 594}, {297, 420}, {210, 297}, {148, 210},
                               {105, 148},  {74, 105},  {52, 74},   {37, 52},   {26, 37}};
  static const int B[11][2] = {{1000, 1414}, {707, 1000}, {500, 707}, {353, 500}, {250, 353}, {176, 250},
                               {125, 176},   {88, 125},   {62, 88},   {44, 62},   {31, 44}};
  if (s.size() >= 2 && s.size() <= 3 && (s[0] == 'A' || s[0] == 'B') && std::isdigit((unsigned char)s[1]) &&
      (s.size() == 2 || std::isdigit((unsigned char)s[2]))) {
    int k = std::atoi(s.c_str() + 1);
    // Refuses "A04", which atoi would read as 4; the next test keeps k inside the eleven rows.
    // "a4" reaches row 4 and gives 210 / 25.4 = 8.27 by 11.69 inches.
    if (s.size() == 3 && s[1] == '0') return 0;
    if (k > 10) return 0;
    const int(*t)[2] = s[0] == 'A' ? A : B;
    *width = (float)(t[k][0] / 25.4), *height = (float)(t[k][1] / 25.4);
    return 1;
  }
  return 0;
}

// Since upper() runs first, "letter" is found as "A" and gives 2, while "ledger" becomes "B",
// which has no row, and returns 0 with *code unchanged.
int paper_to_ljcode(const char *name, int *code) {
  if (!name) return 0;
  std::string s = upper(name);
  struct pc { const char *n; int c; };
  static const pc codes[] = {{"EXECUTIVE", 1}, {"A", 2},        {"LEGAL", 3},           {"A4", 26},
                             {"MONARCH", 80},  {"COM10", 81},   {"COMMERCIAL10", 81},   {"COM-10", 81},
                             {"COMMERCIAL 10", 81}, {"DL", 90}, {"C5", 91}};
  for (const pc &p : codes)
    if (s == p.n) {
      *code = p.c;
      return 1;
    }
  return 0;
}

// The caller's buffer must hold at least ten bytes, for "executive" and its zero byte. Every
// spelling of the code 81 envelope comes back as "com10".
int ljcode_to_paper(int code, char *name) {
  struct cp { int c; const char *n; };
  static const cp names[] = {{1, "executive"}, {2, "letter"}, {3, "legal"}, {26, "A4"},
                             {80, "monarch"},  {81, "com10"}, {90, "DL"},   {91, "C5"}};
  for (const cp &p : names)
    if (p.c == code) {
      std::strcpy(name, p.n);
      return 1;
    }
  return 0;
}
