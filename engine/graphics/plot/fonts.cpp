/*
 * fonts.cpp — stroke fonts: text drawn as polylines from a font held as S
 * data, an object "font.<name>" with components "left", "right" (one
 * character per glyph, its code minus 77 the extent) and "Data" (one stroke
 * string per glyph: pairs of coordinate characters, a TAB between strokes).
 * Glyph k is character 31 + k, for the 95 codes 32 .. 126.  A font unit is
 * 1/32 of the character height; font 0 stands for the device's characters,
 * 18 units wide.
 *
 * gtfont_ finds fonts through a cache of 25 (the oldest goes when a 26th
 * comes), ptfont_ unpacks and checks one, fdeltz_ spaces two character
 * boxes, flengz_ measures, legnfz_ draws a string and fdraw_ one glyph.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/interface/fortran_util.h"
#include "graphics/plot/frame.h"

extern "C" {
S_EXPORT f_int gtfont_(const f_int *name);
S_EXPORT void ptfont_(const f_int *font, f_int *left, f_int *right, f_int *data);
S_EXPORT float fdeltz_(float *pl, float *pr, float *pt, float *pb, float *cl, float *cr, float *ct, float *cb,
                       const float *angle);
S_EXPORT float flengz_(const char *string, const f_int *font);
S_EXPORT void legnfz_(const float *x, const float *y, const char *string, const f_int *n, const float *adj,
                      const f_int *font);
S_EXPORT void fdraw_(const char *glyph, const float *x, const float *y, const float *sx, const float *sy,
                     const float *angle);
S_EXPORT void legnhz_(const float *x, const float *y, const char *text, const f_int *n, const float *adj,
                      f_charlen len);
S_EXPORT f_int getds_(const f_int *name);
}

using plot::W;

namespace {

constexpr long kCache = 25, kGlyphs = 95;

struct Entry {
  std::string name;
  f_int object;
};
std::vector<Entry> cache;  // oldest first

[[noreturn]] void fail(const char *line) {
  const f_int unit = 2, n = (f_int)std::strlen(line);
  ptline_(&unit, line, &n, n);
  zzabt_();
}

/* A font unpacked: the extents strings and the stroke strings. */
struct Font {
  const char *left = nullptr, *right = nullptr;
  const long *data = nullptr;  // character-stack references of the stroke strings
};

Font unpack(f_int font) {
  Font F;
  f_int l, r, d;
  ptfont_(&font, &l, &r, &d);
  F.left = fort_char(l), F.right = fort_char(r), F.data = &W(d);
  return F;
}

struct Box {
  float l, r, t, b;
};

Box glyph_box(const Font &F, int code) {
  long k = code - 32;
  return {(float)((unsigned char)F.left[k] - 77), (float)((unsigned char)F.right[k] - 77), 22, -10};
}

float delta(Box p, Box c, float angle) {
  return fdeltz_(&p.l, &p.r, &p.t, &p.b, &c.l, &c.r, &c.t, &c.b, &angle);
}

bool has_glyph(int code) { return code >= 32 && code <= 126; }

}  // namespace

/* The font object of a name, through the cache; the name 0 empties the cache. */
f_int gtfont_(const f_int *name) {
  if (*name == 0) {
    cache.clear();
    return 0;
  }
  std::string nm = fort_char(*name);
  for (const Entry &e : cache)
    if (e.name == nm) return e.object;
  f_int full = plot::stack("font." + nm);
  f_int obj = getds_(&full);
  if (obj) {
    if ((long)cache.size() == kCache) cache.erase(cache.begin());
    cache.push_back({nm, obj});
  }
  return obj;
}

/* The three components of a font object, refused when missing or short of the 95 glyphs. */
void ptfont_(const f_int *font, f_int *left, f_int *right, f_int *data) {
  f_int dir = W(*font + 1) == 6 ? W(*font + 3) : 0;
  long el = dir ? dirfnd_(&dir, "left", 4) : 0, er = dir ? dirfnd_(&dir, "right", 5) : 0;
  long ed = dir ? dirfnd_(&dir, "Data", 4) : 0;
  auto chars = [](long e) { return e && W(e + 1) == 5 && W(e + 2) >= 1; };
  if (!chars(el) || !chars(er) || !chars(ed) || W(ed + 2) < kGlyphs) fail("Error: Missing font components");
  const char *l = fort_char(W(W(el + 3))), *r = fort_char(W(W(er + 3)));
  if ((long)std::strlen(l) < kGlyphs || (long)std::strlen(r) < kGlyphs) fail("Error: Missing font components");
  *left = W(W(el + 3)), *right = W(W(er + 3)), *data = W(ed + 3);
}

/* The step along the string from the previous character's origin to the current one's. */
float fdeltz_(float *pl, float *pr, float *pt, float *pb, float *cl, float *cr, float *ct, float *cb,
              const float *angle) {
  float a = *angle;
  while (a < 0) a += 360;
  a -= 360 * std::floor(a / 360);
  // a quarter turn of a box: (left, right, top, bottom) becomes (-top, -bottom, right, left)
  auto turn = [](float *l, float *r, float *t, float *b) {
    float L = *l, R = *r, T = *t, B = *b;
    *l = -T, *r = -B, *t = R, *b = L;
  };
  while (a >= 90) {
    turn(pl, pr, pt, pb);
    turn(cl, cr, ct, cb);
    a -= 90;
  }
  a *= 0.0174533f;
  if (a == 0) return *pr - *cl;
  return std::min(std::fabs((*pr - *cl) / std::cos(a)), std::fabs((*ct - *pb) / std::sin(a)));
}

/* The length of a string in font units. */
float flengz_(const char *string, const f_int *font) {
  const long n = (long)std::strlen(string);
  if (*font == 0) return 18.0f * (float)n;
  Font F = unpack(*font);
  float angle = AM(G_CRT) - AM(G_SRT), total = 0;
  Box prev = {0, 0, 22, -10};
  for (long i = 0; i < n; i++) {
    int code = (unsigned char)string[i];
    if (!has_glyph(code)) continue;
    Box b = glyph_box(F, code);
    total += delta(prev, b, angle);
    prev = b;
  }
  return total + delta(prev, {0, 0, 0, 0}, angle);
}

/* The first n characters of a string at (x, y): along srt, each glyph turned by crt. */
void legnfz_(const float *x, const float *y, const char *string, const f_int *n, const float *adj, const f_int *font) {
  if (*n < 1) return;
  if (*font == 0) {
    legnhz_(x, y, string, n, adj, (f_charlen)*n);
    return;
  }
  float sx = AM(G_CIN + 1) / (AM(G_UIN) * 32), sy = AM(G_CIN + 1) / (AM(G_UIN + 1) * 32);
  Font F = unpack(*font);
  float a = AM(G_SRT) * 0.0174533f, c = std::cos(a), s = std::sin(a);
  std::string str(string, strnlen(string, (size_t)*n));
  float L = flengz_(str.c_str(), font), m = L * (std::fabs(c * sx) + std::fabs(s * sy));
  float x0 = *x - m * c * *adj, y0 = *y - m * s * *adj, crt = AM(G_CRT);
  Box prev = {0, 0, 22, -10};
  for (char ch : str) {
    int code = (unsigned char)ch;
    if (!has_glyph(code)) continue;
    Box b = glyph_box(F, code);
    float d = delta(prev, b, crt - AM(G_SRT));
    x0 += c * d * sx, y0 += s * d * sy;
    fdraw_(fort_char(F.data[code - 32]), &x0, &y0, &sx, &sy, &crt);
    prev = b;
  }
}

/* One glyph's strokes with its origin at (x, y), scaled and turned. */
void fdraw_(const char *glyph, const float *x, const float *y, const float *sx, const float *sy,
            const float *angle) {
  float a = *angle * 0.0174533f, c = std::cos(a), s = std::sin(a);
  std::vector<float> X, Y;
  auto stroke = [&]() {
    f_int n = (f_int)X.size();
    if (n > 0) linesz_(X.data(), Y.data(), &n);
    X.clear(), Y.clear();
  };
  for (const char *p = glyph;; ) {
    if (*p == 0 || *p == '\t') {
      stroke();
      if (*p == 0) break;
      p++;
      continue;
    }
    if (p[1] == 0 || p[1] == '\t') {  // an x without its y is dropped
      p++;
      continue;
    }
    float u = (float)((unsigned char)p[0] - 77), v = (float)((unsigned char)p[1] - 77);
    X.push_back((c * u - s * v) * *sx + *x);
    Y.push_back((s * u + c * v) * *sy + *y);
    p += 2;
  }
}
