/*
 * soft.cpp — software drawing primitives, frame-marking wrappers and the
 * drawing routines built on them (gapped lines, bars, mapped lines, circles,
 * arrows).  The plotting symbols are in marks.cpp.
 *
 * The software primitives reach the device only through its elementary
 * operations (move the pen, draw a line from the pen, one character at the
 * pen, read a point, flush), clipping in device units against slots 32-35.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/interface/fortran/fortran.h"
#include "graphics/grz/grz.h"
#include "graphics/device/pch.h"

using grz::devx;
using grz::devy;
using grz::report;
using grz::whole;

/* The plane transform of linesp_ (set by pictur_). */
extern "C" {
__attribute__((visibility("default"))) float ptrans_[6] = {1, 0, 0, 0, 1, 0};
}

namespace {

void seek(f_int x, f_int y) { zseekz_(&x, &y); }
void line(f_int x, f_int y) { zlinez_(&x, &y); }
void flush() { zflshz_(); }

/* Device offsets of a character's reference point, rotated by crt. */
void char_offsets(float *ex, float *ey) {
  float a = AM(G_CRT) * 0.0174533f;
  float hx = (0.5f - AM(G_CFX)) * AM(G_CEX) * AM(G_CHW) * AM(G_RASX);
  float hy = (0.5f - AM(G_CFY)) * AM(G_CEX) * AM(G_CHH) * AM(G_RASY);
  *ex = (hx * std::cos(a) - hy * std::sin(a)) / AM(G_RASX);
  *ey = (hx * std::sin(a) + hy * std::cos(a)) / AM(G_RASY);
}

/* Clips one user segment in device units; returns the lclipz_ code. */
f_int clip_dev(float ux0, float uy0, float ux1, float uy1, float *ox, float *oy) {
  float x[2] = {devx(ux0), devx(ux1)}, y[2] = {devy(uy0), devy(uy1)};
  float bx[2] = {AM(G_CLIP), AM(G_CLIP + 1)}, by[2] = {AM(G_CLIP + 2), AM(G_CLIP + 3)};
  f_int code;
  lclipz_(x, y, bx, by, ox, oy, &code);
  return code;
}

void lines2(float x0, float y0, float x1, float y1) {
  float x[2] = {x0, x1}, y[2] = {y0, y1};
  const f_int two = 2;
  linesz_(x, y, &two);
}

}  // namespace

/* The current pch at n points. */
void bpntsz_(const float *x, const float *y, const f_int *n) {
  if (*n < 1) {
    flush();
    report("zpntsz", "Number of points not positive");
    return;
  }
  int code;
  if (!pch_code(AM(G_PCH), &code)) return;
  if (AM(G_PCH) < 32) {
    f_int k = code;
    dmarkz_(x, y, n, &k);
    return;
  }
  char c = (char)code;
  bool dot = c == '.';
  float ex = 0, ey = 0, lty = AM(G_LTY);
  if (dot) AM(G_LTY) = 1;
  else char_offsets(&ex, &ey);
  f_int X1 = whole(std::max(AM(G_DX1), AM(G_CLIP) - ex)), X2 = whole(std::min(AM(G_DX2), AM(G_CLIP + 1) - ex));
  f_int Y1 = whole(std::max(AM(G_DY1), AM(G_CLIP + 2) - ey)), Y2 = whole(std::min(AM(G_DY2), AM(G_CLIP + 3) - ey));
  float rot = AM(G_CRT);
  for (f_int i = 0; i < *n; i++) {
    f_int X = whole(devx(x[i]) - ex), Y = whole(devy(y[i]) - ey);
    if (grz::missing(x[i]) || grz::missing(y[i]) || X < X1 || X > X2 || Y < Y1 || Y > Y2) {
      flush();
      zobdsz_("Points", &x[i], &y[i], 6);
      continue;
    }
    seek(X, Y);
    if (dot) line(X, Y);
    else zptchz_(&c, &rot, 1);
  }
  AM(G_PENX) = x[*n - 1];
  AM(G_PENY) = y[*n - 1];
  if (dot) AM(G_LTY) = lty;
  flush();
}

/* A polyline through n points, clipped to the clip box. */
void blinsz_(const float *x, const float *y, const f_int *n) {
  if (*n < 2) {
    flush();
    report("zlinsz", "Needs at least 2 points");
    return;
  }
  for (f_int k = 0; k + 1 < *n; k++) {
    float ox[2], oy[2];
    f_int code = clip_dev(x[k], y[k], x[k + 1], y[k + 1], ox, oy);
    if (code == 0) {
      if (k == 0) seek(whole(ox[0]), whole(oy[0]));
    } else {
      flush();
      zobdsz_("Lines", &x[k + 1], &y[k + 1], 5);
      if (code < 0) continue;
      seek(whole(ox[0]), whole(oy[0]));
    }
    line(whole(ox[1]), whole(oy[1]));
  }
  AM(G_PENX) = x[*n - 1];
  AM(G_PENY) = y[*n - 1];
  flush();
}

/* n separate segments, clipped. */
void bsegsz_(const float *x0, const float *y0, const float *x1, const float *y1, const f_int *n) {
  if (*n < 1) {
    flush();
    report("zsegsz", "Number of points not positive");
    return;
  }
  for (f_int i = 0; i < *n; i++) {
    float ox[2], oy[2];
    f_int code = clip_dev(x0[i], y0[i], x1[i], y1[i], ox, oy);
    if (code != 0) {
      flush();
      zobdsz_("Line segments", &x0[i], &y0[i], 13);
      if (code < 0) continue;
    }
    seek(whole(ox[0]), whole(oy[0]));
    line(whole(ox[1]), whole(oy[1]));
  }
  AM(G_PENX) = x1[*n - 1];
  AM(G_PENY) = y1[*n - 1];
  flush();
}

/* A polygon filled by hatching: each colour number its own spacing and angle. */
void bpolyz_(const float *x, const float *y, const f_int *n) {
  float col = AM(G_COL);
  if (!(col > 0)) return;
  float d = 0.04f * col, a = 70 * col;
  hatch_(x, y, n, &d, &a);
}

/* Reads locator points into user coordinates. */
void brdpnz_(float *x, float *y, f_int *count, f_int *n) {
  *count = 0;
  if (*n < 0) {
    flush();
    return;
  }
  auto read_one = [&](f_int i, f_int *button) {
    f_int ix, iy;
    zquxyz_(&ix, &iy, button);
    x[i] = ((float)ix - AM(G_TRANS)) / AM(G_TRANS + 1);
    y[i] = ((float)iy - AM(G_TRANS + 2)) / AM(G_TRANS + 3);
  };
  if (*n == 0) {
    f_int b;
    read_one(0, &b);
    *n = b;
    *count = 1;
  } else {
    for (f_int i = 0; i < *n; i++) {
      f_int ix, iy, b;
      zquxyz_(&ix, &iy, &b);
      if (b < 0) break;
      x[i] = ((float)ix - AM(G_TRANS)) / AM(G_TRANS + 1);
      y[i] = ((float)iy - AM(G_TRANS + 2)) / AM(G_TRANS + 3);
      *count = i + 1;
    }
  }
  flush();
}

/* One point typed on the terminal, in user coordinates, as device units. */
void bquxyz_(f_int *ix, f_int *iy, f_int *status) {
  std::fputs("x,y: ", stderr);
  std::fflush(stderr);
  char buf[100];
  float a, b;
  *status = -1;
  if (std::fgets(buf, sizeof buf, stdin) && std::sscanf(buf, "%f%*[ ,\t\n]%f ", &a, &b) == 2) {
    *status = 0;
    *ix = (f_int)(AM(G_TRANS + 1) * a + AM(G_TRANS));
    *iy = (f_int)(AM(G_TRANS + 3) * b + AM(G_TRANS + 2));
  }
}

void blengz_(const char *s, float *w, f_charlen len) { *w = (float)strnlen(s, (size_t)len) * AM(G_CIN); }

void bhookz_(const void *, const void *, const void *, const void *, f_int *result) { *result = 0; }

void linesz_(const float *x, const float *y, const f_int *n) {
  zlinsz_(grz::mut(x), grz::mut(y), grz::mut(n));
  AM(G_NEW) = 1;
}
void pointz_(const float *x, const float *y, const f_int *n) {
  zpntsz_(grz::mut(x), grz::mut(y), grz::mut(n));
  AM(G_NEW) = 1;
}
void polyz_(const float *x, const float *y, const f_int *n) {
  zpolyz_(grz::mut(x), grz::mut(y), grz::mut(n));
  AM(G_NEW) = 1;
}
void segmtz_(const float *x0, const float *y0, const float *x1, const float *y1, const f_int *n) {
  zsegsz_(grz::mut(x0), grz::mut(y0), grz::mut(x1), grz::mut(y1), grz::mut(n));
  AM(G_NEW) = 1;
}

/* Segments between consecutive points, stopping half a character height short of each. */
void dlinez_(const float *x, const float *y, const f_int *n) {
  float h = AM(G_CIN + 1);
  for (f_int k = 1; k < *n; k++) {
    float dx = x[k] - x[k - 1], dy = y[k] - y[k - 1];
    float L = std::sqrt(AM(G_UIN) * dx * AM(G_UIN) * dx + AM(G_UIN + 1) * dy * AM(G_UIN + 1) * dy);
    if (!(L > h)) continue;
    float f = h / (2 * L);
    lines2(x[k - 1] + f * dx, y[k - 1] + f * dy, x[k] - f * dx, y[k] - f * dy);
  }
}

/* Vertical bars from the base line to each point. */
void hdlinz_(const float *x, const float *y, const f_int *n) {
  float base = AM(G_USR + 2) * AM(G_USR + 3) >= 0 ? AM(G_USR + 2) : 0;
  const f_int one = 1;
  for (f_int i = 0; i < *n; i++) {
    bool odd = (i % 2) == 0;  // i counted from 0: point 1 is odd
    float y0 = odd ? base : y[i], y1 = odd ? y[i] : base;
    segmtz_(&x[i], &y0, &x[i], &y1, &one);
  }
}

/* A polyline of points mapped by the plane transform. */
void linesp_(const float *x, const float *y, const f_int *n) {
  if (*n < 1) return;
  const f_int mode = 3, two = 2;
  f_int ix = jstkgt_(n, &mode), iy = jstkgt_(n, &mode);
  float *X = fort_real(ix), *Y = fort_real(iy);
  for (f_int i = 0; i < *n; i++) {
    X[i] = ptrans_[0] * x[i] + ptrans_[1] * y[i] + ptrans_[2];
    Y[i] = ptrans_[3] * x[i] + ptrans_[4] * y[i] + ptrans_[5];
  }
  linesz_(X, Y, n);
  jstkrl_(&two);
}

/* Circles that look round whatever the scales. */
void crclsz_(const float *x, const float *y, const float *r, const f_int *n) {
  f_int kind;
  float x1, x2, y1, y2, ax, bx, ay, by;
  escalz_(&kind, &x1, &x2, &y1, &y2, &ax, &bx, &ay, &by);
  const float a0 = 0, a1 = 360;
  if (kind == 0) {
    for (f_int i = 0; i < *n; i++) plarcz_(&x[i], &y[i], &r[i], &a0, &a1);
    return;
  }
  float u[4] = {AM(G_USR), AM(G_USR + 1), AM(G_USR + 2), AM(G_USR + 3)};
  grz::set_usr(x1, x2, y1, y2);
  for (f_int i = 0; i < *n; i++) {
    float cx = kind == 1 ? ax + bx * x[i] : x[i], cy = kind == 1 ? y[i] : ay + by * y[i];
    plarcz_(&cx, &cy, &r[i], &a0, &a1);
  }
  grz::set_usr(u[0], u[1], u[2], u[3]);
}

/* An arrow from (x0, y0) to (x1, y1), open or closed head. */
void zarowz_(const float *x0, const float *y0, const float *x1, const float *y1, const float *size,
             const f_int *open, const f_int *relative) {
  float ddx = AM(G_UIN) * (*x1 - *x0), ddy = AM(G_UIN + 1) * (*y1 - *y0);
  float L = std::sqrt(ddx * ddx + ddy * ddy);
  if (!(L > 0)) return;
  float g = *relative ? *size / 2 : *size / (2 * L);
  float Bx = (1 - g) * *x1 + g * *x0, By = (1 - g) * *y1 + g * *y0;
  float c = g * (*y1 - *y0), b = g * (*x1 - *x0);
  float Px = Bx + c, Py = By - b, Qx = Bx - c, Qy = By + b;
  if (*open) {
    float xs[3] = {*x0, *x1, Px}, ys[3] = {*y0, *y1, Py};
    const f_int three = 3;
    linesz_(xs, ys, &three);
    lines2(Qx, Qy, *x1, *y1);
  } else {
    float xs[5] = {*x0, *x1, Px, Qx, *x1}, ys[5] = {*y0, *y1, Py, Qy, *y1};
    const f_int five = 5;
    linesz_(xs, ys, &five);
  }
}
