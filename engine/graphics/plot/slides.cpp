/*
 * slides.cpp — text slides (zvu_ with vudraw_, vusetz_, vusymb_ and
 * vutext_): lines of text with formatting commands (lines beginning with a
 * period: sizes, centring, bold, shadow, colour, space, font and nested
 * lists), laid out in two passes.  The first measures every line at its
 * size and indentation; one character height is then chosen so that the
 * whole text fills the box, and the second pass draws from the top down in
 * user coordinates of character widths across and lines up.
 */
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/interface/fortran_util.h"
#include "graphics/plot/frame.h"

extern "C" {
// Sets text slides from lines that are either text or commands starting with a period. zvu_ reads
// the arguments, settles the size of the box and the list of character sizes, and calls vudraw_.
// That goes through the lines twice, once to measure and once to draw, handing text to vutext_ and
// list symbols to vusymb_. Both passes keep their own running size, indentation and font, and must
// treat the commands that change these alike, or the drawing will not fit what was measured.
// vudraw_ changes margins, plot type, colour and character size, and puts them back at its end.
S_EXPORT f_int zvu_(f_int *w);
S_EXPORT void vudraw_(const f_int *text, const f_int *n, const float *width, const float *height, const float *line,
                      const f_int *indent, const float *sizes, const f_int *nsizes, const f_int *font);
S_EXPORT void vusetz_(const float *size, const float *sizes, const f_int *nsizes);
S_EXPORT void vusymb_(const float *x, const float *y, const f_int *bold, const float *step, const f_int *kind,
                      f_int *counter, const char *symbol, const float *shadow, const f_int *font);
S_EXPORT void vutext_(const float *x, const float *y, const char *string, const f_int *n, const float *step,
                      const float *adj, const f_int *bold, const float *shadow, const f_int *font);
S_EXPORT f_int gtfont_(const f_int *name);
S_EXPORT float flengz_(const char *string, const f_int *font);
S_EXPORT void legnfz_(const float *x, const float *y, const char *string, const f_int *n, const float *adj,
                      const f_int *font);
}

using plot::W;

namespace {

plot::Saved vu_state;
// The error message in vudraw_ spells this limit out, so the two must change together.
constexpr long kDepth = 10;

[[noreturn]] void fail(const char *line) {
  const f_int unit = 2, n = (f_int)std::strlen(line);
  ptline_(&unit, line, &n, n);
  zzabt_();
}

/* A command line: its word and, when one follows, a number or the rest. */
struct Command {
  std::string word, rest;
  bool has_number = false;
  float number = 0;
};

Command decode(const std::string &s) {
  Command c;
  size_t i = 0;
  while (i < s.size() && s[i] != ' ' && s[i] != '\t') i++;
  c.word = s.substr(0, i);
  // A word may have at most nine characters, the period included. Any line starting with a period
  // comes here, so a text line such as ".Introduction" ends in this error.
  if (c.word.size() >= 10) fail("Error: Decoded string too long for receiving area");
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) i++;
  c.rest = s.substr(i);
  if (!c.rest.empty()) {
    char *end;
    double v = std::strtod(c.rest.c_str(), &end);
    // The number counts only when a blank, a tab or the end follows it: "1.5 x" gives 1.5, while
    // "1.5x" is no number and the command uses its default.
    if (end != c.rest.c_str() && (*end == 0 || *end == ' ' || *end == '\t')) c.has_number = true, c.number = (float)v;
  }
  return c;
}

/* The symbol of ".GL": a word, or a quoted string with backslash escapes. */
std::string symbol_of(const std::string &rest) {
  std::string out;
  if (!rest.empty() && (rest[0] == '"' || rest[0] == '\'')) {
    char q = rest[0];
    for (size_t i = 1; i < rest.size() && rest[i] != q; i++) {
      // A backslash is dropped and the next character taken literally, so the closing quote can
      // itself be part of the symbol.
      if (rest[i] == '\\' && i + 1 < rest.size()) i++;
      out += rest[i];
    }
  } else {
    for (char ch : rest) {
      if (ch == ' ' || ch == '\t') break;
      out += ch;
    }
  }
  if (out.size() >= 20) fail("Error: Decoded string too long for receiving area");
  return out;
}

/* The font named after ".F": a letter, then letters, digits and periods; empty when none. */
std::string font_name(const std::string &rest) {
  std::string out;
  if (rest.empty() || !std::isalpha((unsigned char)rest[0])) return out;
  for (char ch : rest) {
    if (!(std::isalnum((unsigned char)ch) || ch == '.')) break;
    out += ch;
  }
  return out;
}

// Without a name the slide's default font is selected again, or 0 when there is none. vudraw_
// treats 0 as the device's own characters and other values as stroked ones.
f_int font_of(const std::string &name, f_int dflt) {
  if (name.empty()) return dflt ? gtfont_(&dflt) : 0;
  f_int s = plot::stack(name);
  return gtfont_(&s);
}

}  // namespace

/* Sets the character expansion to the available size nearest below the wanted one. */
void vusetz_(const float *size, const float *sizes, const f_int *nsizes) {
  float e = *size;
  // A single size stands for its whole multiples: with 0.5, a wish of 1.3 gives 1.0, and 0.3 still
  // gives 0.5.
  if (*nsizes == 1) {
    float s = sizes[0];
    e = s * std::max(1.0f, std::floor(*size / s));
  } else if (*nsizes > 1) {
    // The sizes must be in ascending order, as the last one not above the wish wins: from 0.5, 1
    // and 2, a wish of 1.6 gives 1. When all are larger, the smallest is used. With no sizes at
    // all the wish is used unchanged.
    e = sizes[0];
    for (f_int i = 0; i < *nsizes; i++)
      if (sizes[i] <= *size) e = sizes[i];
  }
  spcexz_(&e);
}

/* One string with its bold copies and, under them, its shadow. */
void vutext_(const float *x, const float *y, const char *string, const f_int *n, const float *step, const float *adj,
             const f_int *bold, const float *shadow, const f_int *font) {
  float x0 = *x;
  // The shadow value is both switch and colour number. The shadow is drawn first so that the text
  // lies over it, and the text then moves right past all its copies: with bold 2 and step 0.1, the
  // shadow is at offsets 0, 0.1 and 0.2, the text at 0.3, 0.4 and 0.5.
  if (*shadow > 0) {
    float col = AM(G_COL);
    AM(G_COL) = *shadow;
    for (f_int i = 0; i <= *bold; i++) {
      float xi = x0 + (float)i * *step;
      legnfz_(&xi, y, string, n, adj, font);
    }
    AM(G_COL) = col;
    x0 += (float)(*bold + 1) * *step;
  }
  for (f_int i = 0; i <= *bold; i++) {
    float xi = x0 + (float)i * *step;
    legnfz_(&xi, y, string, n, adj, font);
  }
}

/* The symbol of one list item. */
void vusymb_(const float *x, const float *y, const f_int *bold, const float *step, const f_int *kind, f_int *counter,
             const char *symbol, const float *shadow, const f_int *font) {
  float cw = AM(G_CXY), ch = AM(G_CXY + 1);
  const float zero = 0;
  switch (*kind) {
    case 0: {
      f_int n = (f_int)std::strlen(symbol);
      vutext_(x, y, symbol, &n, step, &zero, bold, shadow, font);
      break;
    }
    case 1: {
      // The disc is filled by circles that shrink by one pen step: a character width of 1 and a
      // step of 0.15 give radii 0.4, 0.25 and 0.1.
      float cx = *x + 0.5f * cw, r = 0.4f * cw;
      const f_int one = 1;
      // a pen step that does not shrink the radius draws the one circle
      for (; r > 0; r -= *step) {
        crclsz_(&cx, y, &r, &one);
        if (!(*step > 0)) break;
      }
      break;
    }
    case 2: {
      for (f_int i = 0; i <= *bold; i++) {
        float d = (float)i * *step;
        float X[5] = {*x + 0.5f * cw + d, *x + 0.1f * cw + d, *x + 0.5f * cw + d, *x + 0.9f * cw + d,
                      *x + 0.5f * cw + d};
        float Y[5] = {*y + 0.3f * ch, *y, *y - 0.3f * ch, *y, *y + 0.3f * ch};
        const f_int five = 5;
        linesz_(X, Y, &five);
      }
      break;
    }
    case 3: {
      // Counted before use, so after the reset by .NL the first item is labelled "1-".
      ++*counter;
      std::string label = std::to_string(*counter) + "-";
      f_int n = (f_int)label.size();
      vutext_(x, y, label.c_str(), &n, step, &zero, bold, shadow, font);
      break;
    }
    // An .LI before any list has kind -1 and arrives here; it gives a warning and the slide goes
    // on.
    default: {
      const char msg[] = "Warning: Bad list symbol";
      const f_int unit = 2, n = (f_int)sizeof msg - 1;
      ptline_(&unit, msg, &n, n);
    }
  }
}

/* Measures the lines, chooses the character height that fills the box, and draws them. */
void vudraw_(const f_int *text, const f_int *n, const float *width, const float *height, const float *line,
             const f_int *indent, const float *sizes, const f_int *nsizes, const f_int *font) {
  float mai[4];
  for (int i = 0; i < 4; i++) mai[i] = AM(G_MAI + i);
  char pty[2] = {(char)(int)AM(G_PTY), 0};
  // The margins are cleared so that the box can take up the whole figure region; zzpltz_ is called
  // after the change here, as it is after the restoring.
  for (int i = 0; i < 4; i++) AM(G_MAI + i) = 0;
  zzpltz_();
  inpltz_(width, height);
  const f_int none = 0;
  gtfont_(&none);
  f_int cur = *font ? gtfont_(font) : 0;
  // first pass: the total height and the widest line
  float T = 0, Wd = 0, sf = 1;
  long ind = 0;
  bool stroke = false, device = false;
  for (f_int i = 0; i < *n; i++) {
    std::string s = fort_char(text[i]);
    if (!s.empty() && s[0] == '.') {
      Command c = decode(s);
      // The default steps cancel out: .L then .S gives 1.25 * 0.8 = 1. A number sets the size
      // outright rather than scaling the current one.
      if (c.word == ".L") sf = c.has_number ? c.number : sf * 1.25f;
      else if (c.word == ".S") sf = c.has_number ? c.number : sf * 0.8f;
      else if (c.word == ".SP") T += c.has_number ? c.number : 1;
      else if (c.word == ".DL" || c.word == ".BL" || c.word == ".GL" || c.word == ".NL") ind += *indent;
      else if (c.word == ".LE") ind -= *indent;
      else if (c.word == ".F") cur = font_of(font_name(c.rest), *font);
      continue;
    }
    (cur ? stroke : device) = true;
    T += sf;
    // Indentation is counted in characters of the line's own size: at size 1.25, an indentation of
    // 3 and a text 10 wide need 1.25 * 13 = 16.25.
    Wd = std::max(Wd, sf * ((float)ind + flengz_(s.c_str(), &cur) / 18));
  }
  float aspect = device ? AM(G_CIN + 1) / AM(G_CIN) : 32.0f / 18.0f;
  // Keeps the divisions below defined when there is no text.
  T = std::max(T, 1.0f), Wd = std::max(Wd, 1.0f);
  // With both kinds of characters on the slide the smaller height-to-width ratio is used, which
  // assumes the wider characters and so leaves room for both.
  if (stroke && device) aspect = std::min(aspect, 1.7777778f);
  // The tighter of the two directions decides. For a 7 by 7 box, 14 lines, a width of 40 and a
  // ratio of 2, the height allows 0.5 but the width only 0.35.
  float chh = std::min(*height / T, *width / Wd * aspect);
  float cin = AM(G_CIN + 1), col = AM(G_COL);
  spcsiz_(&chh);
  grz::set_usr(0, Wd, 0, T);
  // The first pass may have ended in another font through .F, so the second starts again from the
  // slide's own.
  gtfont_(&none);
  cur = *font ? gtfont_(font) : 0;
  // second pass: drawing
  const float base = AM(G_CEX) / AM(G_CSC), step = Wd / *width * *line;
  AM(G_COL) = 1;
  float Y = T, shadow = 0;
  sf = 1, ind = 0;
  long centre = 0;
  f_int bold = 0, kind = -1, counter = 0;
  std::vector<f_int> kinds;
  std::string symbol;
  for (f_int i = 0; i < *n; i++) {
    std::string s = fort_char(text[i]);
    if (!s.empty() && s[0] == '.') {
      Command c = decode(s);
      const std::string &w = c.word;
      // Holds the number of text lines still to be centred; commands in between do not use it up.
      if (w == ".CE") centre = c.has_number ? (long)c.number : 1;
      else if (w == ".L" || w == ".S") {
        sf = c.has_number ? c.number : sf * (w == ".L" ? 1.25f : 0.8f);
        // The characters may come out smaller than asked when sizes are limited, but the line
        // spacing goes on following sf, as it was measured.
        float e = sf * base;
        vusetz_(&e, sizes, nsizes);
      } else if (w == ".B") bold = c.has_number ? (f_int)c.number : 1;
      else if (w == ".R") bold = 0;
      else if (w == ".H") shadow = c.has_number ? c.number : 0;
      else if (w == ".SP") Y -= c.has_number ? c.number : 1;
      else if (w == ".C") AM(G_COL) = c.has_number ? c.number : 1;
      else if (w == ".GL" || w == ".BL" || w == ".DL" || w == ".NL") {
        if ((long)kinds.size() == kDepth) fail("Error: Lists nested more than 10 deep");
        kind = w == ".GL" ? 0 : w == ".BL" ? 1 : w == ".DL" ? 2 : 3;
        if (kind == 0) symbol = symbol_of(c.rest);
        if (kind == 3) counter = 0;
        ind += *indent;
        kinds.push_back(kind);
      } else if (w == ".LE") {
        ind -= *indent;
        // The stack returns to the kind of the enclosing list. The test is needed because .LE can
        // come without an open list, and popping an empty vector is undefined.
        if (!kinds.empty()) kinds.pop_back();
        if (!kinds.empty()) kind = kinds.back();
      } else if (w == ".LI") {
        // The symbol hangs one indentation to the left of the item text. Y is left alone, so the
        // text line that follows lands beside it.
        float x = (float)(ind - *indent), y = Y - 0.5f * sf;
        vusymb_(&x, &y, &bold, &step, &kind, &counter, symbol.c_str(), &shadow, &cur);
      } else if (w == ".F") {
        cur = font_of(font_name(c.rest), *font);
      }
      continue;
    }
    float x = sf * (float)ind, adj = 0;
    if (centre > 0) {
      // Centres in the space right of the indentation: with a width of 40 and x = 4, the middle is
      // 22.
      x = x + (Wd - x) * 0.5f;
      adj = 0.5f;
      centre--;
    }
    float y = Y - 0.5f * sf;
    f_int len = (f_int)s.size();
    vutext_(&x, &y, s.c_str(), &len, &step, &adj, &bold, &shadow, &cur);
    Y -= sf;
  }
  spptyz_(pty, 1);
  AM(G_COL) = col;
  for (int i = 0; i < 4; i++) AM(G_MAI + i) = mai[i];
  zzpltz_();
  spcsiz_(&cin);
}

/* A slide of text lines with formatting commands. */
f_int zvu_(f_int *w) {
  if (*w == 1 || *w == 2) return plot::reentry(*w, vu_state);
  plot::Frame f(*w, vu_state, {"text", "indent", "width", "height", "line", "csize", "font"});
  long e_text = f.find("text", true);
  if (!e_text) return f.error("missing argument text ");
  plot::Vec text = f.vec(e_text, 5, false);
  f_int indent = f.int_first(f.find("indent", true), 2, 3);
  long e_w = f.find("width", true), e_h = f.find("height", true);
  float width = f.real_first(e_w, 0), height = f.real_first(e_h, 0);
  float line = f.real_first(f.find("line", true), 0.015f);
  long e_cs = f.find("csize", true), e_font = f.find("font", true);
  plot::Vec cs = f.vec(e_cs, 3, false);
  std::string font = f.str_first(e_font, "");
  if (f.check_unused()) return 3;
  float fw = AM(G_FIN), fh = AM(G_FIN + 1), dev = AM(G_DEVCODE);
  if (e_w) {
    // A requested size above 98% of the figure is cut back with a warning. Without a request the
    // box is 98% of the figure but of no more than 7: a figure of 10 gives 6.86, one of 5 gives
    // 4.9.
    if (width > 0.98f * fw) width = 0.98f * fw, f.warn("Could not fit specified width");
  } else {
    width = dev == -512 ? fw : 0.98f * std::min(7.0f, fw);
  }
  if (e_h) {
    if (height > 0.98f * fh) height = 0.98f * fh, f.warn("Could not fit specified height");
  } else {
    height = dev == -512 ? fh : 0.98f * std::min(7.0f, fh);
  }
  std::vector<float> sizes;
  if (e_cs) {
    sizes.assign(cs.r(), cs.r() + cs.n());
    // vusetz_ relies on this ascending order.
    std::sort(sizes.begin(), sizes.end());
  } else if (!e_font && (dev == 470 || dev == 670)) {
    sizes = {0.5f};
  }
  std::vector<f_int> lines(text.w(), text.w() + text.n());
  f_int n = (f_int)lines.size(), ns = (f_int)sizes.size(), fn = e_font ? plot::stack(font) : 0;
  beginz_();
  vudraw_(lines.data(), &n, &width, &height, &line, &indent, sizes.data(), &ns, &fn);
  return f.finish();
}
