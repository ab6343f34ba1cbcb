/*
 * text.cpp — placing strings (at a point, in a margin, along a side, in the
 * outer margins, numbers), the software text operation for devices without
 * text, the step between characters of a rotated string, the line feed of
 * multi-line text, and the string helpers the axes and legends share.
 */
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/interface/fortran/fortran.h"
#include "graphics/grz/grz.h"

using grz::whole;

/* sine and cosine of srt as zcposz_ last left them (words 4 and 5). */
extern "C" {
__attribute__((visibility("default"))) float btposz_[5];
}

/* Multi-line text at a point: each line through the device text primitive. */
void legnpz_(const float *x, const float *y, const char *s, const float *adj, f_charlen) {
  char line[512];
  float px = *x, py = *y;
  f_int pos = 1, len, more;
  const f_int down = -1;
  do {
    strarg_(s, line, &len, &pos, &more, 511, 511);
    if (len > 0) ztextz_(&px, &py, line, &len, grz::mut(adj), len);
    if (more == -1) zcrlfz_(&px, &py, &down);
  } while (more == -1);
  AM(G_NEW) = 1;
}

/* One string through the device text primitive. */
void legnhz_(const float *x, const float *y, const char *text, const f_int *n, const float *adj, f_charlen len) {
  ztextz_(grz::mut(x), grz::mut(y), grz::mut(text), grz::mut(n), grz::mut(adj), len);
  AM(G_NEW) = 1;
}

void textz_(const float *x, const float *y, const char *s, f_charlen len) {
  float a = AM(G_ADJ);
  legnpz_(x, y, s, &a, len);
}
void textcz_(const float *x, const float *y, const char *s, f_charlen len) {
  const float a = 0.5f;
  legnpz_(x, y, s, &a, len);
}
void textlz_(const float *x, const float *y, const char *s, f_charlen len) {
  const float a = 0;
  legnpz_(x, y, s, &a, len);
}
void textrz_(const float *x, const float *y, const char *s, f_charlen len) {
  const float a = 1;
  legnpz_(x, y, s, &a, len);
}

/* Text at margin line `line` of a side, at user position `at` along it. */
void gtextz_(const f_int *side, const float *line, const float *at, const char *s, f_charlen len) {
  bool forced = !(AM(G_XPD) > 0.5f);
  if (forced) grz::set_xpd(1);
  float pos;
  zmtouz_(side, line, &pos);
  f_int sd = ((*side - 1) % 4 + 4) % 4 + 1;
  float srt = AM(G_SRT);
  bool odd = sd == 1 || sd == 3;
  float rel = std::fmod(std::fabs(srt + (odd ? 361 : 451)), 180.0f);
  if (rel < 2) {
    static const float dir[4] = {-1, -1, 1, 1};
    pos += dir[sd - 1] * 0.5f * (odd ? AM(G_1EM + 1) : AM(G_1EM));
  }
  float a = AM(G_ADJ);
  if (odd) legnpz_(at, &pos, s, &a, len);
  else legnpz_(&pos, at, s, &a, len);
  if (forced) grz::set_xpd(0);
}

/* Text along a side at fraction adj of the axis range, turned to follow the side. */
void mtextz_(const f_int *side, const float *line, const char *s, f_charlen len) {
  f_int sd = ((*side - 1) % 4 + 4) % 4 + 1;
  bool odd = sd == 1 || sd == 3;
  float at = odd ? AM(G_USR) + AM(G_ADJ) * (AM(G_USR + 1) - AM(G_USR))
                 : AM(G_USR + 2) + AM(G_ADJ) * (AM(G_USR + 3) - AM(G_USR + 2));
  float want = odd ? 0 : 90, srt = AM(G_SRT);
  if (std::fabs(want - srt) > 1) {
    AM(G_SRT) = AM(G_CRT) = want;
    zcsizz_();
    gtextz_(&sd, line, &at, s, len);
    AM(G_SRT) = AM(G_CRT) = srt;
    zcsizz_();
  } else {
    gtextz_(&sd, line, &at, s, len);
  }
}

/* mtextz_ in the outer margins. */
void otextz_(const f_int *side, const float *line, const char *s, f_charlen len) {
  if (AM(G_OMO) > 0.5f) {
    mtextz_(side, line, s, len);
    return;
  }
  const f_int on = 1, off = 0;
  spomoz_(&on);
  mtextz_(side, line, s, len);
  spomoz_(&off);
}

namespace {
/* Draws the encode buffer as text and clears it. */
void draw_buffer(const float *x, const float *y) {
  char text[257];
  long n = std::min<long>(encbfl_, 256);
  std::memcpy(text, encbfc_, (size_t)n);
  text[n] = 0;
  textz_(x, y, text, n);
  fort_encode_clear();
}
}  // namespace

void realz_(const float *x, const float *y, const float *v) {
  fort_encode_clear();
  const f_int w = 0, d = 0, code = F_OMITTED;
  encr00_(v, &w, &d, &code);
  draw_buffer(x, y);
}

void intz_(const float *x, const float *y, const f_int *v) {
  fort_encode_clear();
  const f_int w = 0;
  enci00_(v, &w);
  draw_buffer(x, y);
}

/* A running head in the top outer margin. */
void runhd_(const char *title, const f_int *page, f_charlen len) {
  size_t n = strnlen(title, (size_t)len);
  if (n == 0) return;
  fort_encode_clear();
  const f_int q = 0, ln = (f_int)n;
  encs00_(title, &ln, &q, ln);
  if (*page > 0) {
    const f_int l7 = 7, w = 0;
    encs00_(" - Page", &l7, &q, 7);
    enci00_(page, &w);
  }
  char text[257];
  long k = std::min<long>(encbfl_, 256);
  std::memcpy(text, encbfc_, (size_t)k);
  text[k] = 0;
  const f_int side = 3;
  const float line = 0.5f;
  otextz_(&side, &line, text, k);
  fort_encode_clear();
}

/* The step from one character to the next along the string, and the room a character takes. */
void zcposz_(float *dx, float *dy, float *w, float *cu, float *su, f_int *rot) {
  float a = 0.0174533f * AM(G_SRT);
  float s = std::sin(a), c = std::cos(a);
  btposz_[3] = s, btposz_[4] = c;
  *cu = c / AM(G_UIN);
  *su = s / AM(G_UIN + 1);
  float d = std::fabs(AM(G_SRT) - AM(G_CRT)) * 0.0174533f;
  if (d > 0.01f) {
    *rot = 1;
    float cd = std::fabs(std::cos(d)), sd = std::fabs(std::sin(d));
    *w = AM(G_CIN + 1) * cd > AM(G_CIN) * sd ? AM(G_CIN) / cd : AM(G_CIN + 1) / sd;
  } else {
    *rot = 0;
    *w = AM(G_CIN);
  }
  *dx = *w * *cu;
  *dy = *w * *su;
}

/* Moves a point k text lines across the string direction. */
void zcrlfz_(float *x, float *y, const f_int *k) {
  float a = 0.0174533f * AM(G_SRT), h = AM(G_CIN + 1);
  *x = *x - (float)*k * h * std::sin(a) / AM(G_UIN);
  *y = *y + (float)*k * h * std::cos(a) / AM(G_UIN + 1);
}

/* Software text: one character at a time through the device's character operation. */
void btextz_(const float *x, const float *y, const char *s, const f_int *np, const float *adjp, f_charlen) {
  f_int n = *np;
  float adj = *adjp;
  if (n < 1) {
    zflshz_();
    grz::report("ztextz", "Number of characters not positive");
    return;
  }
  float hx = (0.5f - AM(G_CFX)) * AM(G_CHW), hy = (0.5f - AM(G_CFY)) * AM(G_CHH);
  f_int X1 = whole(std::max(AM(G_DX1), AM(G_CLIP) - hx)), X2 = whole(std::min(AM(G_DX2), AM(G_CLIP + 1) - hx));
  f_int Y1 = whole(std::max(AM(G_DY1), AM(G_CLIP + 2) - hy)), Y2 = whole(std::min(AM(G_DY2), AM(G_CLIP + 3) - hy));
  float dx, dy, w, cu, su;
  f_int rot;
  zcposz_(&dx, &dy, &w, &cu, &su, &rot);
  float o = (float)n * adj * w - 0.5f * w;
  float x0 = *x - o * cu, y0 = *y - o * su;
  AM(G_NCP) = x0 + ((float)n - 0.5f) * dx;
  AM(G_NCP + 1) = y0 + ((float)n - 0.5f) * dy;
  float a = 0.0174533f * AM(G_CRT);
  float ex = (0.5f - AM(G_CFX)) * AM(G_CEX) * AM(G_CHW) * AM(G_RASX);
  float ey = (0.5f - AM(G_CFY)) * AM(G_CEX) * AM(G_CHH) * AM(G_RASY);
  float X0 = grz::devx(x0) - (ex * std::cos(a) - ey * std::sin(a)) / AM(G_RASX);
  float Y0 = grz::devy(y0) - (ex * std::sin(a) + ey * std::cos(a)) / AM(G_RASY);
  float DX = dx * AM(G_TRANS + 1), DY = dy * AM(G_TRANS + 3);
  if (std::fabs((float)n * DX) < 1 && !(AM(G_CROT) > 0)) {
    // Upright column read from top to bottom.
    float h = AM(G_CEX) * AM(G_CHH);
    DY = su < 0 ? h : -h;
    y0 = *y + ((1 - adj) * (float)n * AM(G_CIN + 1) - 0.5f * AM(G_CIN + 1)) * su;
    Y0 = grz::devy(y0) - AM(G_CHH) * (0.5f - AM(G_CFY)) * AM(G_CEX);
  }
  float rotation = AM(G_CRT);
  for (f_int i = 0; i < n; i++) {
    f_int px = whole(X0 + (float)i * DX), py = whole(Y0 + (float)i * DY);
    if (px < X1 || px > X2 || py < Y1 || py > Y2) {
      zflshz_();
      float ux = x0 + (float)i * AM(G_CXY), uy = y0 + (float)i * AM(G_CXY + 1);
      ztobdz_(s, &n, &ux, &uy, (f_charlen)n);
      break;
    }
    zseekz_(&px, &py);
    zptchz_(grz::mut(&s[i]), &rotation, 1);
  }
  zflshz_();
}

/* The next line of a string from 1-based position pos. */
void strarg_(const char *s, char *line, f_int *len, f_int *pos, f_int *more, f_charlen, f_charlen) {
  *len = 0;
  *more = 0;
  while (*pos <= 511) {
    char c = s[*pos - 1];
    ++*pos;
    if (c == '\n') {
      *more = -1;
      break;
    }
    if (c == 0) break;
    line[(*len)++] = c;
  }
  line[*len] = 0;
}

/* Removes blanks, up to and including the first NUL. */
void eatblz_(char *s, f_charlen) {
  int out = 0;
  for (int i = 0; i < 511; i++) {
    char c = s[i];
    if (c != ' ') s[out++] = c;
    if (c == 0) break;
  }
}

/* Width in inches and length in characters of the longest line. */
void lenstz_(const char *s, float *w, f_int *m, f_charlen) {
  char line[512];
  f_int pos = 1, len, more;
  *m = 0;
  do {
    strarg_(s, line, &len, &pos, &more, 511, 511);
    *m = std::max(*m, len);
  } while (more == -1);
  *w = (float)*m * AM(G_CIN);
}

/* Resolves a requested axis style against the current one. */
void zstylz_(const f_int *a, const f_int *b, f_int *style, f_int *kase) {
  static const char chars[] = " sierd";
  auto idx = [](f_int c) {
    for (int i = 0; i < 6; i++)
      if (c == chars[i]) return i;
    return 6;
  };
  // rows: requested b; columns: current a; entries style character and case
  static const struct { char s; int k; } table[7][7] = {
      {{' ', 3}, {'s', 1}, {'i', 2}, {'e', 3}, {'r', 7}, {'d', 6}, {' ', 5}},
      {{'s', 1}, {'s', 1}, {'s', 1}, {'s', 1}, {'s', 1}, {'d', 6}, {'s', 5}},
      {{'i', 2}, {'i', 2}, {'i', 2}, {'i', 2}, {'i', 2}, {'d', 6}, {'i', 5}},
      {{'e', 3}, {'e', 3}, {'e', 3}, {'e', 3}, {'e', 3}, {'d', 6}, {'e', 5}},
      {{'r', 7}, {'r', 7}, {'r', 7}, {'r', 7}, {'r', 7}, {'d', 6}, {'r', 5}},
      {{'d', 4}, {'d', 4}, {'d', 4}, {'d', 4}, {'d', 4}, {'d', 4}, {'d', 4}},
      {{' ', 4}, {' ', 4}, {' ', 4}, {' ', 4}, {' ', 4}, {'d', 6}, {' ', 5}}};
  auto &e = table[idx(*b)][idx(*a)];
  *style = e.s;
  *kase = e.k;
}
