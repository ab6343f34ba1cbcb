/*
 * colour.cpp — the colour model: packed RGBA values, colour strings, the
 * colour-name table and the two palettes of the library state, resolution
 * of any colour specification (name, #RRGGBB[AA] string, colour number,
 * "transparent") into a number code and RGBA components, and the
 * colour-space entries (RGB, HSL, HSV, CIELAB) that build colour strings.
 *
 * Components computed from values outside 0 .. 1 (or from CIELAB colours
 * outside the sRGB gamut) are clamped to 0 .. 255 before they are printed,
 * so every string has exactly two hexadecimal digits per component.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <utility>
#include <set>
#include <string>
#include <vector>

#include "core/builtins/lists.h"
#include "core/builtins/na.h"
#include "core/connections/strutil.h"
#include "core/evaluator/errors.h"
#include "core/interface/arg_check.h"
#include "core/memory/alloc.h"
#include "core/memory/append.h"
#include "core/memory/coerce.h"
#include "core/memory/heap.h"
#include "core/parse/tokens.h"
#include "graphlib/grzlib.h"

using namespace gr;

namespace {

// Turns colour specifications into packed values, palette numbers and strings, and holds the
// entries through which S code reads or replaces the name table and the palettes. Specifications
// meet in getColorNumberAndRGBAvalues, which hands numbers to the drawing palette, names to the
// name table and # strings to the parser; set_col_fromstr then makes the result the current
// colour. The tables live in one shared library state as heap strings, with parsed values beside
// the palette strings, so a palette's strings, values and count must change together. The
// colour-space entries at the end work on plain numbers and leave that state alone.
const char *const kBlack = "#000000FF";

graph_color_state &st() { return *graph_get_ptr(); }

/* The colours already warned about in the drawing call under way (while a
 * colour_warnings_once is held). */
int once_depth = 0;
std::set<std::string> warned_colours;

// insert reports whether the name is new, so a plot that uses a bad name for 40 boxes warns once.
// With no holder alive each use warns.
void warn_bad_colour(const char *given) {
  if (once_depth > 0 && !warned_colours.insert(given).second) return;
  S_warning("Warning: %s is not valid color name, using default graph color!", given);
}

// The copy belongs to the caller and is released with S_ok_free. One byte more than the text is
// allocated zeroed, and that byte ends the string.
char *heap_copy(const char *s, const char *what) {
  size_t n = std::strlen(s);
  char *p = static_cast<char *>(S_ok_calloc(n + 1, 1, S_evaluator));
  if (!p) S_error("%s, out of memeory!", what);
  std::memcpy(p, s, n);
  return p;
}

// Frees the strings before the array that points to them. n must be the length the table was made
// with; a null table or entry is passed over.
void free_table(char **v, long n) {
  if (!v) return;
  for (long i = 0; i < n; i++)
    if (v[i]) S_ok_free(v[i], S_evaluator);
  S_ok_free(v, S_evaluator);
}

int hexval(int c) {
  c = std::toupper(c);
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  // Any other character counts as 0, so a caller that has to notice bad digits must test the
  // string first.
  return 0;
}

// Value of two hexadecimal digits: "8C" gives 8 * 16 + 12 = 140. Both characters must be there.
long rgbstr2i(const char *p) {
  char a = (char)std::toupper(p[0]), b = (char)std::toupper(p[1]);
  if (a == 'F' && b == 'F') return 255;
  return hexval(a) * 16 + hexval(b);
}

bool is_transparent(const char *s) { return !*s || S_stricmp(s, "transparent") == 0 || S_stricmp(s, "na") == 0; }

/* A component in 0 .. 1 as 0 .. 255, rounded and clamped. */
long comp255(double c) {
  // 0.5 becomes trunc(128.0) = 128, and 1.2 becomes 306, which is cut to 255.
  double v = std::trunc(255 * c + 0.5);
  if (!(v >= 0)) return 0;  // also NaN
  return v > 255 ? 255 : (long)v;
}
// For values already on the 0 to 255 scale; the negated test sends NaN to 0 as well.
long clamp255(double v) {
  if (!(v >= 0)) return 0;
  return v > 255 ? 255 : (long)v;
}

// Components must already lie in 0 to 255: %02lX sets a minimum of two digits, not a maximum.
std::string colour_string(long r, long g, long b, long a, bool with_alpha) {
  char buf[16];
  if (with_alpha) std::snprintf(buf, sizeof buf, "#%02lX%02lX%02lX%02lX", r, g, b, a);
  else std::snprintf(buf, sizeof buf, "#%02lX%02lX%02lX", r, g, b);
  return buf;
}

/* The string of a resolved specification, alpha dropped when opaque. */
std::string resolved_string(const char *spec) {
  long num, r, g, b, a;
  getColorNumberAndRGBAvalues(spec, &num, &r, &g, &b, &a);
  return colour_string(r, g, b, a, a != 255);
}

// Fills dst with n heap copies; dst must have room for them. A null src leaves dst untouched, and
// a null entry becomes opaque black with a warning.
void set_palette(char **src, char **dst, long n) {
  if (!src) {
    S_warning("NULL palette!");
    return;
  }
  if (n == 0) S_warning("empty palette!");
  for (long i = 0; i < n; i++) {
    if (!src[i]) {
      S_warning("set_palette(): empty rgbString not allowed, using %s.!", kBlack);
      dst[i] = heap_copy(kBlack, "set_palette()");
    } else {
      dst[i] = heap_copy(src[i], "set_palette()");
    }
  }
}

// Parses the palette strings once, so that a search by value compares integers. The strings must
// be filled in first; an invalid one counts as opaque black.
void set_palette_values(int64_t *values, char **strings, long n) {
  for (long i = 0; i < n; i++) {
    long r, g, b, a;
    getRGBAfromColorValue(strings[i], &r, &g, &b, &a);
    values[i] = getColor(a, r, g, b);
  }
}

s_object *palette_copy(char **strings, long n, s_evaluator *ev) {
  return string_vector(const_cast<const char *const *>(strings), n, ev);
}

/* Replaces a palette (drawing or image) with n new strings. */
void replace_palette(char ***strings, int64_t **values, long *count, std::vector<std::string> &next,
                     const char *what) {
  // The old strings are freed first, so next must hold copies of its own and be complete by now:
  // resolving a colour number reads the palette being replaced.
  free_table(*strings, *count);
  if (*values) S_ok_free(*values, S_evaluator);
  long n = (long)next.size();
  // An empty palette still gets one slot, because a null result for a size of 0 would be taken for
  // lack of memory.
  char **s = static_cast<char **>(S_ok_calloc(n ? n : 1, sizeof(char *), S_evaluator));
  int64_t *v = static_cast<int64_t *>(S_ok_calloc(n ? n : 1, sizeof(int64_t), S_evaluator));
  if (!s || !v) S_error("%s, out of memeory!", what);
  std::vector<char *> src(n);
  // These pointers borrow the strings of next, which outlive the copying in set_palette.
  for (long i = 0; i < n; i++) src[i] = next[i].data();
  set_palette(src.data(), s, n);
  set_palette_values(v, s, n);
  *strings = s, *values = v, *count = n;
}

}  // namespace

// Packs alpha, red, green and blue from the highest byte down: opaque red is 0xFFFF0000. In 64
// bits the value stays positive for an alpha of 128 or more. Bits above the low eight of a
// component are dropped.
int64_t getColor(int64_t a, int64_t r, int64_t g, int64_t b) {
  return ((a & 255) << 24) | ((r & 255) << 16) | ((g & 255) << 8) | (b & 255);
}
int64_t getAlpha(int64_t v) { return (v >> 24) & 255; }
int64_t getRed(int64_t v) { return (v >> 16) & 255; }
int64_t getGreen(int64_t v) { return (v >> 8) & 255; }
int64_t getBlue(int64_t v) { return v & 255; }

/* A colour string is '#' and six or eight hexadecimal digits; anything
   else (a mistyped "#GG0000", a blank among the digits) would otherwise be
   read as some other colour without a word. */
bool valid_colour_string(const char *s, size_t n) {
  if (!s || s[0] != '#' || (n != 7 && n != 9)) return false;
  // The cast is needed because isxdigit must not be given a negative char.
  for (size_t i = 1; i < n; i++)
    if (!std::isxdigit((unsigned char)s[i])) return false;
  return true;
}

// Returns how many components the string held, 3 or 4. An invalid or null string gives a warning
// and opaque black, so the outputs are set in each case.
long getRGBAfromColorValue(const char *s, long *r, long *g, long *b, long *a) {
  size_t n = s ? std::strlen(s) : 0;
  if (!valid_colour_string(s, n)) {
    S_warning("%s not valid, using %s!", s ? s : "", kBlack);
    *r = *g = *b = 0;
    *a = 255;
    return 3;
  }
  *r = rgbstr2i(s + 1), *g = rgbstr2i(s + 3), *b = rgbstr2i(s + 5);
  if (n > 7) {
    *a = rgbstr2i(s + 7);
    return 4;
  }
  *a = 255;
  return 3;
}

// Index from 0 of the first palette entry with exactly this value, alpha included, or -1. Of
// duplicates the lowest index is found.
long getPaletteColorNumberFromValue(int64_t v) {
  graph_color_state &g = st();
  for (long i = 0; i < g.n_palette; i++)
    if (g.palette_values[i] == v) return i;
  return -1;
}

long getPaletteRGBAvaluesFromNumber(long p, long *r, long *g, long *b, long *a) {
  graph_color_state &s = st();
  if (p < 0 || p >= s.n_palette) {
    // p counts from 0 while users count colours from 1, hence p + 1 in the message.
    S_warning("getPaletteRGBAvaluesFromNumber No color number %ld in the palette. Using default graph color!", p + 1);
    *r = *g = *b = 0;
    *a = 255;
    return -1;
  }
  getRGBAfromColorValue(s.palette_strings[p], r, g, b, a);
  return 0;
}

// Index of a name regardless of case, or -1. At the two lengths tested the table is searched by
// halving, which needs names sorted in the order of S_stricmp; an unsorted table of such a length
// would miss names. At other lengths the first match in a plain scan is taken. n must not exceed
// the table's length.
long binSearch(const char *name, long n) {
  graph_color_state &g = st();
  if (n == 657 || n == 147) {
    long lo = 0, hi = n - 1;
    while (lo <= hi) {
      long mid = (lo + hi) / 2;
      int c = S_stricmp(name, g.color_names[mid]);
      if (c == 0) return mid;
      if (c < 0) hi = mid - 1;
      else lo = mid + 1;
    }
    return -1;
  }
  for (long i = 0; i < n; i++)
    if (S_stricmp(name, g.color_names[i]) == 0) return i;
  return -1;
}

// An unknown name gives the state's default colour without a warning, unlike
// getColorNumberAndRGBAvalues.
const char *getColorValueFromColorName(const char *name) {
  graph_color_state &g = st();
  long k = binSearch(name, g.n_colors);
  return k >= 0 ? g.color_values[k] : g.default_color;
}

// The buffer needs 10 bytes, for # with eight digits and the end mark. An opaque colour uses 8 of
// them.
void getRGBStringFromColorValue(int64_t v, char *buffer) {
  std::string s = colour_string(getRed(v), getGreen(v), getBlue(v), getAlpha(v), getAlpha(v) != 255);
  std::strcpy(buffer, s.c_str());
}

// Sets the components and a number code: an index from 0 into the palette, -1 for a colour not in
// it, or 99999 for the background. The first character decides the route, so "12ab" is read as
// number 12, while "-1" is looked up as a name. The return value is 0 in all cases.
long getColorNumberAndRGBAvalues(const char *s, long *num, long *r, long *g, long *b, long *a) {
  graph_color_state &gs = st();
  if (std::isdigit((unsigned char)s[0])) {
    long n = std::strtol(s, nullptr, 10);
    if (n == 0) {
      *num = 99999;
      get_rgba_group(G_COLBG, r, g, b, a);
    } else {
      // Numbers beyond the palette wrap round: with 8 colours, 10 gives (10 - 1) % 8 = 1, the
      // second colour. The code is that index when the global palette is in use and palette mode
      // is on, otherwise the unwrapped n - 1 = 9. An empty palette gives black.
      long p = gs.n_palette > 0 ? (n - 1) % gs.n_palette : 0;
      if (gs.n_palette > 0) getRGBAfromColorValue(gs.palette_strings[p], r, g, b, a);
      else *r = *g = *b = 0, *a = 255;
      *num = (gs.use_global_palette && get_palette_mode()) ? p : n - 1;
    }
  } else if (s[0] == '#') {
    getRGBAfromColorValue(s, r, g, b, a);
    *num = getPaletteColorNumberFromValue(getColor(*a, *r, *g, *b));
  } else if (is_transparent(s)) {
    *r = *g = *b = 255;
    *a = 0;
    *num = getPaletteColorNumberFromValue(getColor(0, 255, 255, 255));
  } else {
    // An unknown name is drawn opaque black but gets number 0, the first palette place, not the -1
    // of a colour outside the palette.
    long k = binSearch(s, gs.n_colors);
    if (k >= 0) {
      getRGBAfromColorValue(gs.color_values[k], r, g, b, a);
      *num = getPaletteColorNumberFromValue(getColor(*a, *r, *g, *b));
    } else {
      *r = *g = *b = 0;
      *a = 255;
      *num = 0;
      warn_bad_colour(s);
    }
  }
  return 0;
}

// Writes element i as text that getColorNumberAndRGBAvalues can read. At most size bytes are
// written, so a long name is cut; scol_string avoids that.
void convert_scol_to_name(s_object *col, long i, char *buffer, long size) {
  if (!col || col->length == 0) S_error("S color object argument must have non-zero length");
  if (i >= col->length) S_error("internal error: color index %ld beyond the %ld colors", i, col->length);
  switch (col->mode) {
    case S_MODE_LOGICAL:
    case S_MODE_INTEGER:
      /* a missing value is no colour number: named and given the default
         colour, as a missing real number is */
      if ((uint64_t)col->value.Long[i] == S_NA_BITS) {
        warn_bad_colour("NA");
        std::snprintf(buffer, size, "%s", kBlack);
      } else std::snprintf(buffer, size, "%ld", (long)col->value.Long[i]);
      break;
    case S_MODE_SINGLE:
    case S_MODE_NUMERIC: {
      double v = col->mode == S_MODE_SINGLE ? (double)col->value.Float[i] : col->value.Double[i];
      // The negated comparison also catches NaN, and the bound keeps the cast to long below in
      // range. Other values lose their fraction, so 2.9 becomes "2".
      if (!(std::fabs(v) < 9.2e18)) {
        /* no colour number this large, nor a missing one: the default
           colour, the value named as it was given */
        char given[32];
        if (std::isnan(v)) std::snprintf(given, sizeof given, "NA");
        else if (std::isinf(v)) std::snprintf(given, sizeof given, "%s", v > 0 ? "Inf" : "-Inf");
        else std::snprintf(given, sizeof given, "%.*g", col->mode == S_MODE_SINGLE ? 7 : 15, v);
        warn_bad_colour(given);
        std::snprintf(buffer, size, "%s", kBlack);
      } else {
        std::snprintf(buffer, size, "%ld", (long)v);
      }
      break;
    }
    case S_MODE_CHARACTER: std::snprintf(buffer, size, "%s", col->value.Char[i] ? col->value.Char[i] : ""); break;
    // The modes check_colour_mode accepts have cases of their own above, so what arrives here ends
    // in its error.
    default: check_colour_mode(col, "color");
  }
}

/* A colour is a name, a colour string or a colour number: a list or a
 * complex value would otherwise be drawn black without a word. */
void check_colour_mode(s_object *col, const char *what) {
  // A null colour passes the check; callers that need one must test for it themselves.
  if (!col) return;
  long m = col->mode;
  if (m == S_MODE_LIST) S_error("%s argument cannot be a list now", what);
  if (m != S_MODE_LOGICAL && m != S_MODE_INTEGER && m != S_MODE_SINGLE && m != S_MODE_NUMERIC &&
      m != S_MODE_CHARACTER)
    S_error("%s argument must be character or numeric, not \"%s\"", what, token_name(m, S_evaluator));
}

/* The string form of element i, however long. */
std::string scol_string(s_object *col, long i) {
  // Strings are taken directly, so their length has no limit; what goes through the 64 byte buffer
  // is a number or the black string.
  if (col && col->mode == S_MODE_CHARACTER && i < col->length && col->value.Char[i]) {
    if (col->length == 0) S_error("S color object argument must have non-zero length");
    return col->value.Char[i];
  }
  char buf[64];
  convert_scol_to_name(col, i, buf, sizeof buf);
  return buf;
}

// Only the outermost holder clears the set, so a drawing function called from another shares its
// list of colours already reported.
colour_warnings_once::colour_warnings_once() {
  if (once_depth++ == 0) warned_colours.clear();
}
colour_warnings_once::~colour_warnings_once() {
  // The names are dropped with the last holder, so the next drawing call warns again.
  if (--once_depth == 0) warned_colours.clear();
}

// Packs n colours into out and reuses col when it is shorter: three colours for n = 5 are taken as
// 0, 1, 2, 0, 1. col must have at least one element, since its length is the divisor.
void get_rgba_colors(s_object *col, int64_t *out, long n) {
  if (!col || n == 0) S_error("get_rgba_colors(): internal error: 0 colors to process");
  for (long i = 0; i < n; i++) {
    std::string s = scol_string(col, i % col->length);
    long num, r, g, b, a;
    getColorNumberAndRGBAvalues(s.c_str(), &num, &r, &g, &b, &a);
    out[i] = getColor(a, r, g, b);
  }
}

namespace {

/* The colour number of a colour outside the drawing palette.  Its RGBA
   values serve the devices that draw in true colour; the number is 1,
   except for the background colour, whose number is 0: a device that
   draws by colour numbers alone (PostScript, pic, HP-GL, the printer) then
   draws it in its background too, rather than in its first colour. */
double number_outside_palette(int64_t v) {
  long r, g, b, a;
  get_rgba_group(G_COLBG, &r, &g, &b, &a);
  return v == getColor(a, r, g, b) ? 0.0 : 1.0;
}

}  // namespace

// Makes s the current colour and returns its number counted from 1, or -1 or 99999 passed on
// unchanged.
long set_col_fromstr(const char *s) {
  if (!s || !*s) S_error("null color name not allowed.");
  long num, r, g, b, a;
  getColorNumberAndRGBAvalues(s, &num, &r, &g, &b, &a);
  // G_COL counts from 1, so palette index 2 is stored as 3. The background is stored as 0, and a
  // colour outside the palette as 0 or 1.
  set_am(G_COL, num == -1 ? number_outside_palette(getColor(a, r, g, b)) : num == 99999 ? 0.0 : (double)(num + 1));
  set_colrgba(r, g, b, a);
  return num == -1 || num == 99999 ? num : num + 1;
}

// The same for a packed value: a palette match sets the number, and otherwise the components carry
// the colour.
void set_col_from_rgb(int64_t v) {
  long p = getPaletteColorNumberFromValue(v);
  if (p < 0) {
    set_am(G_COL, number_outside_palette(v));
    set_colrgba(getRed(v), getGreen(v), getBlue(v), getAlpha(v));
  } else {
    set_am(G_COL, (double)(p + 1));
    long r, g, b, a;
    getRGBAfromColorValue(st().palette_strings[p], &r, &g, &b, &a);
    set_colrgba(r, g, b, a);
  }
}

/* ---- entries for S code ---------------------------------------------------- */

GRZ_EXPORT s_object *S_graph_colors(s_object *, s_object *, s_evaluator *ev) {
  graph_color_state &g = st();
  return palette_copy(g.color_names, g.n_colors, ev);
}

GRZ_EXPORT s_object *S_graph_color_values(s_object *, s_object *args, s_evaluator *ev) {
  s_object *x = args && args->length > 0 ? arg_el(args, 0) : nullptr;
  graph_color_state &g = st();
  std::vector<std::string> out;
  // Given specifications are resolved one by one, and a bad name gives black with a warning;
  // without an argument the whole table is returned.
  if (x && x->length > 0) {
    x = as_mode(x, S_MODE_CHARACTER, ev);
    for (long i = 0; i < x->length; i++) out.push_back(resolved_string(x->value.Char[i]));
  } else {
    for (long i = 0; i < g.n_colors; i++) {
      std::string s = g.color_values[i];
      // Drops an opaque alpha, so "#FF0000FF" is returned as "#FF0000", the form resolved_string
      // gives.
      if (s.size() == 9 && s[7] == 'F' && s[8] == 'F') s.resize(7);
      out.push_back(s);
    }
  }
  s_object *v = alcvec(S_MODE_CHARACTER, (long)out.size(), ev);
  // The strings in out end with this function, so S gets copies.
  for (size_t i = 0; i < out.size(); i++) v->value.Char[i] = c_s_cpy(out[i].c_str(), ev);
  return v;
}

// Replaces the whole name table by a named character vector: the names become the colour names,
// the data their colour strings. The strings are not checked here; getRGBAfromColorValue does that
// when a colour is used.
GRZ_EXPORT s_object *S_graph_add_color_values(s_object *, s_object *args, s_evaluator *ev) {
  s_object *x = args && args->length > 0 ? arg_el(args, 0) : nullptr;
  if (!x) {
    S_warning("S_graph_add_color_values: NULL color table, s_object is NULL!");
    return S_void;
  }
  // Taken from the argument as it was given, before as_mode replaces x.
  s_object *names = get_names(x);
  x = as_mode(x, S_MODE_CHARACTER, ev);
  graph_color_state &g = st();
  // Both frees need the old count, so n_colors changes only once the new arrays exist.
  free_table(g.color_names, g.n_colors);
  free_table(g.color_values, g.n_colors);
  long n = x->length;
  g.color_names = static_cast<char **>(S_ok_calloc(n ? n : 1, sizeof(char *), ev));
  g.color_values = static_cast<char **>(S_ok_calloc(n ? n : 1, sizeof(char *), ev));
  if (!g.color_names || !g.color_values) S_error("S_graph_add_color_values(), out of memeory!");
  g.n_colors = n;
  if (n == 0) S_warning("empty color table!");
  for (long i = 0; i < n; i++) {
    // Missing names, names of another mode and a names vector that is too short all give null, and
    // the entry is then named by the black string.
    const char *nm = names && names->mode == S_MODE_CHARACTER && i < names->length ? names->value.Char[i] : nullptr;
    if (!nm) {
      S_warning("S_graph_add_color_values: NULL color name for entry %ld, using %s!", i, kBlack);
      nm = kBlack;
    }
    const char *val = x->value.Char[i];
    if (!val) {
      S_warning("Empty rgbString not allowed, using %s.!", kBlack);
      val = kBlack;
    }
    g.color_names[i] = heap_copy(nm, "S_graph_add_color_values()");
    g.color_values[i] = heap_copy(val, "S_graph_add_color_values()");
  }
  return S_void;
}

/* What every drawing entry's S function does first, in one call: the colour-name
 * table given (the session's) goes into the library when the library holds a
 * table of another length, as at the first use; the result is the current
 * device's number, whose palette the caller then makes the drawing palette. */
GRZ_EXPORT s_object *S_graph_ready(s_object *call, s_object *args, s_evaluator *ev) {
  s_object *x = args && args->length > 0 ? arg_el(args, 0) : nullptr;
  // the table is a named vector: its strings are its data (as_mode reads them)
  if (x && as_mode(x, S_MODE_CHARACTER, ev)->length != st().n_colors) S_graph_add_color_values(call, args, ev);
  s_object *d = alcvec(S_MODE_INTEGER, 1, ev);
  S_current_device(d->value.Long);
  return d;
}

GRZ_EXPORT s_object *S_graph_palette(s_object *, s_object *args, s_evaluator *ev) {
  s_object *x = args && args->length > 0 ? arg_el(args, 0) : nullptr;
  graph_color_state &g = st();
  // Copied before replace_palette frees the strings.
  s_object *old = palette_copy(g.palette_strings, g.n_palette, ev);
  if (x && x->length > 0 && x->mode != S_MODE_NULL) {
    std::vector<std::string> next;
    // Numbers refer to the palette still in force, so passing 3 and 1 makes a palette of its third
    // and first colours.
    for (long i = 0; i < x->length; i++) next.push_back(resolved_string(scol_string(x, i).c_str()));
    replace_palette(&g.palette_strings, &g.palette_values, &g.n_palette, next, "set_graph_palette()");
  }
  return old;
}

GRZ_EXPORT s_object *S_graph_image_palette(s_object *, s_object *args, s_evaluator *ev) {
  s_object *x = args && args->length > 0 ? arg_el(args, 0) : nullptr;
  graph_color_state &g = st();
  s_object *old = palette_copy(g.image_palette_strings, g.n_image_palette, ev);
  if (x && x->length > 0) {
    x = as_mode(x, S_MODE_CHARACTER, ev);
    std::vector<std::string> next;
    // Unlike the drawing palette, the strings are stored unresolved. A colour name would be kept
    // as text, while its parsed value becomes black with a warning.
    for (long i = 0; i < x->length; i++) next.push_back(x->value.Char[i] ? x->value.Char[i] : kBlack);
    replace_palette(&g.image_palette_strings, &g.image_palette_values, &g.n_image_palette, next,
                    "S_graph_image_palette()");
  }
  return old;
}

namespace {
/* n colours: the .C vectors each hold n values. */
long check_colours(const char *routine, s_int *n, std::initializer_list<std::pair<const void *, const char *>> vs) {
  // Returns n once it and the vectors have passed the checks; the callers run this before they
  // read an element.
  const s_arg_check check(routine);
  const double nn = check.size(n, "n");
  for (const auto &v : vs) check(v.first, nn, v.second);
  return static_cast<long>(nn);
}
}  // namespace

GRZ_EXPORT void S_name2rgb(char **specs, s_int *n, char **out) {
  check_colours("S_name2rgb", n, {{specs, "specs"}, {out, "out"}});
  for (s_int i = 0; i < *n; i++) out[i] = c_s_cpy(resolved_string(specs[i]).c_str(), S_evaluator);
}

GRZ_EXPORT void S_name2ulrgb(char **names, s_int *n, s_int *out) {
  check_colours("S_name2ulrgb", n, {{names, "names"}, {out, "out"}});
  for (s_int i = 0; i < *n; i++) {
    // A string with # is used as given, other text is looked up as a name. Both lead to a string
    // starting with #, which s + 1 skips.
    const char *s = names[i][0] == '#' ? names[i] : getColorValueFromColorName(names[i]);
    out[i] = hexstr2long(s + 1);
  }
}

/* One colour from n components (three, or four with alpha): the values the
 * routine reads must be there. */
static void check_components(const char *routine, char **out, s_int *n, double *v) {
  const s_arg_check check(routine);
  const long k = check.known(n, "n");
  check(out, 1, "out");
  // v is read only from three components on, so with n of 2 or less it may be empty; more than
  // four ask for no more than four.
  check(v, k <= 2 ? 0 : k >= 4 ? 4 : 3, "v");
}

GRZ_EXPORT void S_rgb(char **out, s_int *n, double *v) {
  check_components("S_rgb", out, n, v);
  std::string s;
  // Fewer than three components mean transparent white. With four the alpha digits are written
  // even when opaque: (1, 0.5, 0) gives "#FF8000", and with an alpha of 1 "#FF8000FF".
  if (*n <= 2) s = "#FFFFFF00";
  else s = colour_string(comp255(v[0]), comp255(v[1]), comp255(v[2]), *n >= 4 ? comp255(v[3]) : 255, *n >= 4);
  out[0] = c_s_cpy(s.c_str(), S_evaluator);
}

namespace {
// One channel from the hue shifted by a third of a turn: rising from p to q, level at q, falling
// back, level at p. A single wrap is enough for hues in 0 to 1, where t lies between -1/3 and 4/3.
double hue2rgb(double p, double q, double t) {
  if (t < 0) t += 1;
  else if (t > 1) t -= 1;
  if (6 * t < 1) return p + 6 * (q - p) * t;
  if (2 * t < 1) return q;
  if (3 * t < 2) return p + 6 * (q - p) * (2.0 / 3 - t);
  return p;
}
void hsl2rgb(double h, double s, double l, double *r, double *g, double *b) {
  if (s == 0) {
    *r = *g = *b = l;
    return;
  }
  // q is the largest and p the smallest channel value. Hue 0, saturation 1, lightness 0.5 gives q
  // = 1 and p = 0, which is red.
  double q = l < 0.5 ? l * (1 + s) : l + s - l * s, p = 2 * l - q;
  *r = hue2rgb(p, q, h + 1.0 / 3), *g = hue2rgb(p, q, h), *b = hue2rgb(p, q, h - 1.0 / 3);
}
// The whole part of 6h picks a sixth of the colour circle and f is the place within it. h = 1/3
// with s = v = 1 gives i = 2, f = 0 and t = 0, so green.
void hsv2rgb(double h, double s, double v, double *r, double *g, double *b) {
  if (h == 1) h = 0;
  double h6 = 6 * h;
  long i = (long)h6;
  double f = h6 - (double)i;
  double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  // A hue of -0.5 gives i = -3 and is answered with white, as a negative remainder would fall into
  // the default case.
  if (i < 0) {
    *r = *g = *b = 1;
    return;
  }
  switch (i % 6) {
    case 0: *r = v, *g = t, *b = p; break;
    case 1: *r = q, *g = v, *b = p; break;
    case 2: *r = p, *g = v, *b = t; break;
    case 3: *r = p, *g = q, *b = v; break;
    case 4: *r = t, *g = p, *b = v; break;
    default: *r = v, *g = p, *b = q; break;
  }
}
// Common loop for both spaces: l holds lightness for HSL and value for HSV. The vectors need n
// elements, which the two callers check.
void space_strings(double *h, double *s, double *l, double *gamma, double *alpha, s_int n, char **out, bool hsl) {
  for (s_int i = 0; i < n; i++) {
    double r, g, b;
    if (hsl) hsl2rgb(h[i], s[i], l[i], &r, &g, &b);
    else hsv2rgb(h[i], s[i], l[i], &r, &g, &b);
    // Gamma acts on the colour channels before they are rounded, not on alpha: 0.25 with gamma 0.5
    // becomes 0.5.
    if (gamma[i] != 1) r = std::pow(r, gamma[i]), g = std::pow(g, gamma[i]), b = std::pow(b, gamma[i]);
    long a = comp255(alpha[i]);
    out[i] = c_s_cpy(colour_string(comp255(r), comp255(g), comp255(b), a, a != 255).c_str(), S_evaluator);
  }
}
}  // namespace

GRZ_EXPORT void S_hsl(double *h, double *s, double *l, double *gamma, double *alpha, s_int *n, char **out) {
  check_colours("S_hsl", n, {{h, "h"}, {s, "s"}, {l, "l"}, {gamma, "gamma"}, {alpha, "alpha"}, {out, "out"}});
  space_strings(h, s, l, gamma, alpha, *n, out, true);
}
GRZ_EXPORT void S_hsv(double *h, double *s, double *v, double *gamma, double *alpha, s_int *n, char **out) {
  check_colours("S_hsv", n, {{h, "h"}, {s, "s"}, {v, "v"}, {gamma, "gamma"}, {alpha, "alpha"}, {out, "out"}});
  space_strings(h, s, v, gamma, alpha, *n, out, false);
}

// Reads v as CIELAB lightness, a and b, with an optional alpha, and goes by way of XYZ and linear
// sRGB to the string.
GRZ_EXPORT void S_hcl(char **out, s_int *n, double *v) {
  check_components("S_hcl", out, n, v);
  if (*n <= 2) {
    out[0] = c_s_cpy("#FFFFFF00", S_evaluator);
    return;
  }
  double fy = (v[0] + 16) / 116, fx = fy + v[1] / 500, fz = fy - v[2] / 200;
  // Inverse of the CIELAB curve: a cube, with a straight line near zero. The factors below scale
  // to the D65 white point.
  auto inv = [](double f) { return f * f * f > 0.008856 ? f * f * f : (f - 16.0 / 116) / 7.787; };
  double x = inv(fx) * 95.047 / 100, y = inv(fy) * 100 / 100, z = inv(fz) * 108.883 / 100;
  double lin[3] = {3.2406 * x - 1.5372 * y - 0.4986 * z, -0.9689 * x + 1.8758 * y + 0.0415 * z,
                   0.0557 * x - 0.2040 * y + 1.0570 * z};
  long c[3];
  for (int k = 0; k < 3; k++) {
    // The sRGB transfer curve. Negative values from outside the gamut take the straight branch, so
    // pow does not see them, and clamp255 then makes them 0.
    double t = lin[k] > 0.0031308 ? 1.055 * std::pow(lin[k], 1 / 2.4) - 0.055 : 12.92 * lin[k];
    // The fraction is cut, not rounded as in comp255, so 254.9 gives 254.
    c[k] = clamp255(std::trunc(t * 255));
  }
  out[0] = c_s_cpy(colour_string(c[0], c[1], c[2], *n >= 4 ? comp255(v[3]) : 255, *n >= 4).c_str(), S_evaluator);
}

// Hue, saturation and lightness on the 0 to 1 scale that S_hsl takes. The inputs must lie in 0 to
// 1 as well, since the saturation formula counts from a maximum of 1.
GRZ_EXPORT void S_rgb2hsl(double *r, double *g, double *b, s_int *n, double *h, double *s, double *l) {
  check_colours("S_rgb2hsl", n, {{r, "r"}, {g, "g"}, {b, "b"}, {h, "h"}, {s, "s"}, {l, "l"}});
  for (s_int i = 0; i < *n; i++) {
    double mx = std::max({r[i], g[i], b[i]}), mn = std::min({r[i], g[i], b[i]}), d = mx - mn;
    l[i] = (mx + mn) / 2;
    // A grey has no hue; leaving here also avoids dividing by d = 0.
    if (d == 0) {
      h[i] = s[i] = 0;
      continue;
    }
    s[i] = l[i] < 0.5 ? d / (mx + mn) : d / (2 - mx - mn);
    double dr = ((mx - r[i]) / 6 + d / 2) / d, dg = ((mx - g[i]) / 6 + d / 2) / d, db = ((mx - b[i]) / 6 + d / 2) / d;
    // Red is tested first, so it wins a tie for the largest channel. Pure green gives dr = db =
    // 2/3 and so hue 1/3.
    double hh = r[i] == mx ? db - dg : g[i] == mx ? 1.0 / 3 + dr - db : 2.0 / 3 + dg - dr;
    // Hues just below red come out negative: (1, 0, 0.5) gives -1/12, which becomes 11/12.
    if (hh < 0) hh += 1;
    if (hh > 1) hh -= 1;
    h[i] = hh;
  }
}

GRZ_EXPORT void S_rgb2hsv(double *r, double *g, double *b, s_int *n, double *h, double *s, double *v) {
  check_colours("S_rgb2hsv", n, {{r, "r"}, {g, "g"}, {b, "b"}, {h, "h"}, {s, "s"}, {v, "v"}});
  for (s_int i = 0; i < *n; i++) {
    double mx = std::max({r[i], g[i], b[i]}), mn = std::min({r[i], g[i], b[i]}), d = mx - mn;
    v[i] = mx;
    // Black has no largest channel to divide by and gets saturation 0.
    s[i] = mx == 0 ? 0 : d / mx;
    if (s[i] == 0 || d == 0) {
      h[i] = 0;
      continue;
    }
    // The hue in sixths of the circle, starting at 0, 2 or 4 for red, green or blue as the largest
    // channel. Pure green gives 2, then 120 degrees, and is returned as 1/3, the scale S_hsv
    // takes.
    double hh = r[i] == mx ? (g[i] - b[i]) / d : g[i] == mx ? 2 + (b[i] - r[i]) / d : 4 + (r[i] - g[i]) / d;
    hh *= 60;
    if (hh < 0) hh += 360;
    h[i] = hh / 360;
  }
}
