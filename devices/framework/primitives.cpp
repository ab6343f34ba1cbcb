/*
 * primitives.cpp — the device-side plotting primitives and the runtime a
 * device program carries in place of the engine's.
 *
 * 'L', 'P', 'S' and 'Q' arrive in user coordinates; these routines apply
 * the transform and the clip box of the parameter block (slots 32 to 39)
 * and drive the device module's pen (zseekz_, zlinez_, zptchz_, zquxyz_).
 * Device coordinates are whole rasters: the transformed value plus 0.5,
 * truncated.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework.h"
#include "graphics/grz/clipbox.h"
#include "graphics/device/pch.h"
#include "core/interface/fortran/fortran.h"
#include "core/interface/fortran/hooks.h"

namespace {

inline float dev_x(float u) { return AM(36) + AM(37) * u; }
inline float dev_y(float u) { return AM(38) + AM(39) * u; }
inline f_int whole(float v) { return (f_int)(v + 0.5f); }

void report(const char *routine, const char *message) {
  zerrpz_(routine, message, (f_charlen)std::strlen(routine), (f_charlen)std::strlen(message));
}

void seek(float x, float y) {
  f_int ix = whole(x), iy = whole(y);
  zseekz_(&ix, &iy);
}
void line(float x, float y) {
  f_int ix = whole(x), iy = whole(y);
  zlinez_(&ix, &iy);
}

/* The pen's lines of a polyline, handed to the device module a run at a
 * time (zlinrz_): the same calls in the same order as one zlinez_ a point,
 * but without a call per point.  The run is sent before anything else
 * reaches the module. */
struct pen_run {
  static constexpr f_int size = 1024;
  f_int x[size], y[size];
  f_int n = 0;
  void add(float fx, float fy) {
    x[n] = whole(fx), y[n] = whole(fy);
    if (++n == size) send();
  }
  void send() {
    if (n == 0) return;
    f_int k = n;
    n = 0;
    zlinrz_(x, y, &k);
    interrupt_point();  // between runs a long polyline can be interrupted
  }
};

bool out_of_memory = false;

/* Clips the device segment (x0, y0)-(x1, y1): 0 inside, positive cut, negative outside. */
f_int clip(float x0, float y0, float x1, float y1, float *ox, float *oy) {
  float x[2] = {x0, x1}, y[2] = {y0, y1};
  float bx[2] = {AM(32), AM(33)}, by[2] = {AM(34), AM(35)};
  f_int code = 0;
  lclipz_(x, y, bx, by, ox, oy, &code);
  return code;
}

}  // namespace

extern "C" {

void pbegnz_(float *vector, f_int *n) {
  zparmz_(vector, n);
  defltz_();
  extern char encbfc_[256];
  extern f_int encbfl_;
  encbfl_ = 0;
  std::memset(encbfc_, ' ', sizeof encbfc_);
}

void zerrpz_(const char *routine, const char *message, f_charlen rlen, f_charlen mlen) {
  if (AM(96) < 0) return;
  auto trimmed = [](const char *s, f_charlen n) {
    size_t len = s ? strnlen(s, (size_t)(n > 0 ? n : 0)) : 0;
    while (len > 0 && s[len - 1] == ' ') len--;
    return len;
  };
  size_t r = trimmed(routine, rlen < 6 ? rlen : 6), m = trimmed(message, mlen);
  std::fprintf(stderr, "GR-Z Error from Routine %.*s\n%.*s\n", (int)r, routine, (int)m, message);
  std::fflush(stderr);
}

void zintrz_(void) { zflshz_(); }

void zlinsz_(float *x, float *y, f_int *np) {
  f_int n = *np;
  if (n < 2) {
    zflshz_();
    report("zlinsz", "Needs at least 2 points");
    return;
  }
  float bx[2] = {AM(32), AM(33)}, by[2] = {AM(34), AM(35)};
  grz::inner_box inner(bx, by);  // segments within it need no clipping
  // The transform, as dev_x and dev_y apply it (no module changes it while it draws).
  const float x0 = AM(36), xs = AM(37), y0 = AM(38), ys = AM(39);
  pen_run run;
  float px = x0 + xs * x[0], py = y0 + ys * y[0];
  bool p_in = inner.holds(px, py);
  for (f_int i = 1; i < n; i++) {
    float qx = x0 + xs * x[i], qy = y0 + ys * y[i];
    bool q_in = inner.holds(qx, qy);
    if (p_in && q_in) {
      if (i == 1) seek(px, py);
      run.add(qx, qy);
      px = qx, py = qy;
      continue;
    }
    p_in = q_in;
    float ox[2], oy[2];
    f_int code = clip(px, py, qx, qy, ox, oy);
    if (code == 0) {
      if (i == 1) seek(px, py);
      run.add(qx, qy);
    } else {
      run.send();
      zflshz_();
      zobdsz_("Lines", &x[i], &y[i], 5);
      if (code > 0) {
        seek(ox[0], oy[0]);
        run.add(ox[1], oy[1]);
      }
    }
    px = qx, py = qy;
  }
  run.send();
  AM(6) = x[n - 1];
  AM(7) = y[n - 1];
  zflshz_();
}

/* The framework's run of pen lines, for a module without its own. */
__attribute__((weak)) void zlinrz_(f_int *x, f_int *y, f_int *n) {
  for (f_int i = 0; i < *n; i++) zlinez_(&x[i], &y[i]);
}

void zsegsz_(float *x0, float *y0, float *x1, float *y1, f_int *np) {
  f_int n = *np;
  if (n <= 0) {
    zflshz_();
    report("zsegsz", "Number of points not positive");
    return;
  }
  for (f_int i = 0; i < n; i++) {
    if ((i & 1023) == 1023) interrupt_point();
    float ox[2], oy[2];
    f_int code = clip(dev_x(x0[i]), dev_y(y0[i]), dev_x(x1[i]), dev_y(y1[i]), ox, oy);
    if (code != 0) {
      zflshz_();
      zobdsz_("Line segments", &x0[i], &y0[i], 13);
    }
    if (code >= 0) {
      seek(ox[0], oy[0]);
      line(ox[1], oy[1]);
    }
  }
  AM(6) = x1[n - 1];
  AM(7) = y1[n - 1];
  zflshz_();
}

void zpntsz_(float *x, float *y, f_int *np) {
  f_int n = *np;
  if (n <= 0) {
    zflshz_();
    report("zpntsz", "Number of points not positive");
    return;
  }
  float pch = AM(15);
  int code;
  bool known = pch_code(pch, &code);
  if (!known || pch < 32) {
    f_int k = known ? code : -1;  // no whole number: a symbol no table has, nothing drawn
    dmarkz_(x, y, np, &k);
  } else if (code == '.') {
    float lty = AM(8);
    AM(8) = 1;
    for (f_int i = 0; i < n; i++) {
      float dx = dev_x(x[i]), dy = dev_y(y[i]);
      seek(dx, dy);
      line(dx, dy);
    }
    AM(8) = lty;
  } else {
    char c = (char)code;
    float cex = AM(18), crt = AM(48) * 0.017453293f;
    float a = (0.5f - AM(26)) * cex * AM(20) * AM(28), b = (0.5f - AM(27)) * cex * AM(21) * AM(29);
    float offx = (a * std::cos(crt) - b * std::sin(crt)) / AM(28);
    float offy = (a * std::sin(crt) + b * std::cos(crt)) / AM(29);
    f_int xlo = whole(std::fmax(AM(22), AM(32) - offx)), xhi = whole(std::fmin(AM(23), AM(33) - offx));
    f_int ylo = whole(std::fmax(AM(24), AM(34) - offy)), yhi = whole(std::fmin(AM(25), AM(35) - offy));
    for (f_int i = 0; i < n; i++) {
      f_int px = whole(dev_x(x[i]) - offx), py = whole(dev_y(y[i]) - offy);
      if (px < xlo || px > xhi || py < ylo || py > yhi) {
        zflshz_();
        zobdsz_("Points", &x[i], &y[i], 6);
        continue;
      }
      zseekz_(&px, &py);
      float angle = AM(48);
      zptchz_(&c, &angle, 1);
    }
  }
  AM(6) = x[n - 1];
  AM(7) = y[n - 1];
  zflshz_();
}

void zrdpnz_(float *x, float *y, f_int *count, f_int *nmax) {
  f_int k = 0;
  for (f_int i = 0; i < *nmax; i++) {
    f_int ix = 0, iy = 0, button = 0;
    zquxyz_(&ix, &iy, &button);
    if (button < 0) break;
    x[k] = ((float)ix - AM(36)) / AM(37);
    y[k] = ((float)iy - AM(38)) / AM(39);
    k++;
  }
  *count = k;
  zflshz_();
}

void *my_calloc(size_t count, size_t size) {
  void *p = std::calloc(count ? count : 1, size ? size : 1);
  if (out_of_memory) dmdiagf("my_calloc : (%zu*%zu) %p.", count, size, p);
  if (!p) {
    out_of_memory = true;
    dmfatl_("Out of memory. Restart Tovan.");
    zzabt_();
  }
  return p;
}

void *my_malloc(size_t size) {
  void *p = std::malloc(size ? size : 1);
  if (out_of_memory) dmdiagf("my_malloc : (%zu) %p.", size, p);
  if (!p) {
    out_of_memory = true;
    dmfatl_("Out of memory. Restart Tovan.");
    zzabt_();
  }
  return p;
}

/* String order as the engine's routines of these names give it: two
 * zero-terminated strings byte by byte, and two strings of the character
 * stack by their 1-based positions (one position is one string, equal to
 * itself without being read). */
f_int ichcom_(const char *a, const char *b) { return std::strcmp(a, b); }
f_int chcomp_(const f_int *i, const f_int *j) { return *i == *j ? 0 : ichcom_(fort_char(*i), fort_char(*j)); }

void zsmodz_(char *, f_charlen) {}
void zscolz_(f_int *, int64_t *, int64_t *, int64_t *, int64_t *) {
  dmstat_("This device driver cannot change its color map.");
}

}  // extern "C"

/* The shared Fortran runtime's hooks: the process heap, the standard streams,
 * and the command loop's abort. */
void *vfort_alloc(long count, long size) {
  if (count < 0 || size <= 0) return nullptr;
  return std::calloc((size_t)(count > 0 ? count : 1), (size_t)size);
}
void vfort_write(long unit, const char *text, long n) {
  FILE *f = unit == 1 ? stdout : stderr;
  if (n > 0) std::fwrite(text, 1, (size_t)n, f);
  std::fflush(f);
}
void vfort_abort(void) { zzabt_(); }
void vfort_fatal(void) { std::abort(); }

/* The plotting layer starts a new page through zinitz_ only in the engine;
 * a device program's pages come from the engine's 'E' commands. */
extern "C" void zinitz_(void) {}
