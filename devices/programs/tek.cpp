/*
 * tek.cpp — the device module of tek4014dev and tek4010dev: plots on a
 * Tektronix 4014 or 4010/4012 terminal (or an emulation), which is the
 * user's terminal.  Output goes to standard error, input (cross-hair
 * reports, the page prompt) comes from standard input.
 *
 * The two programs differ only in the vector address: the 4014 sends an
 * extra byte with the low bits of 12-bit coordinates (TEK4010 not
 * defined), the 4010/4012 sends four bytes of 10-bit ones.  Bytes equal to
 * those of the last address are left out of a line's address.
 */
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../framework/framework.h"
#include "graphics/device/latin1.h"

namespace {

const char BEL = 7, ESC = 27, FF = 12, ETB = 23, SUB = 26, GS = 29, US = 31;
#ifdef TEK4010
const bool extra_byte = false;
#else
const bool extra_byte = true;
#endif

std::string code;
unsigned char last[5];
bool have_last = false;
double last_ratio = 1e38, last_lty = 1e38;
long pause_mode = 1;

void put(int c) { code += (char)c; }
void send() {
  size_t at = 0;
  while (at < code.size()) {
    ssize_t r = write(2, code.data() + at, code.size() - at);
    if (r <= 0) break;
    at += (size_t)r;
  }
  code.clear();
}

void address_bytes(f_int x, f_int y, unsigned char b[5]) {
  if (x < 0) x = 0;
  if (x > 4095) x = 4095;
  if (y < 0) y = 0;
  if (y > 3071) y = 3071;
  b[0] = (unsigned char)(32 + y / 128);
  b[1] = (unsigned char)(96 + 4 * (y % 4) + (x % 4));
  b[2] = (unsigned char)(96 + (y % 128) / 4);
  b[3] = (unsigned char)(32 + x / 128);
  b[4] = (unsigned char)(64 + (x % 128) / 4);
}

void line_type() {
  if (AM(8) == last_lty) return;
  int t = (int)AM(8);
  put(GS), put(ESC), put(96 + (((t - 1) % 5) + 5) % 5);
  last_lty = AM(8);
}

void char_size() {
  double ratio = AM(18) / AM(89);
  if (ratio == last_ratio) return;
  static const double sizes[4] = {1.65, 1.5, 1.0, 0.9};
  static const char codes[4] = {'8', '9', ':', ';'};
  int best = 0;
  for (int i = 1; i < 4; i++)
    if (std::fabs(ratio - sizes[i]) < std::fabs(ratio - sizes[best])) best = i;
  put(ESC), put(codes[best]);
  last_ratio = ratio;
}

void alpha_home() {
  put(GS), put(32), put(118), put(32), put(64), put(US);
}

bool warned_nw = false;

/* A character the terminal shows as itself: printable ASCII.  Any other
 * byte is a command to the terminal (GS enters graph mode, ESC FF erases
 * the screen, BEL rings, ESC ENQ makes it answer on the input) or, on a
 * seven-bit line, becomes one; it is shown as '?'. */
char shown_char(unsigned char c) { return c >= 32 && c <= 126 ? (char)c : c == '\t' ? ' ' : '?'; }

/* The characters of a label as the terminal shows them: one per character
 * of the label (a UTF-8 sequence is one character), each as shown_char. */
std::string shown_text(const char *text, f_int n) {
  std::string s = gr_text::to_latin1(text, (size_t)n, nullptr);
  for (char &c : s) c = shown_char((unsigned char)c);
  return s;
}

}  // namespace

extern "C" {

void zparmz_(float *options, f_int *n) {
  // Only the sign of the truncated mode counts; taken without converting a
  // value beyond the range of a long (1e30 would come out negative).
  float mode = *n > 0 ? options[0] : 1;
  pause_mode = mode >= 1 ? 1 : mode <= -1 ? -1 : mode == mode ? 0 : 1;
  std::memset(bgrp_, 0, 39 * sizeof(float));
  AM(1) = 2;
  AM(20) = 34, AM(21) = 53;
  AM(22) = 0, AM(23) = 4095, AM(24) = 0, AM(25) = 3071;
  AM(26) = 1.0f / 6, AM(27) = 7.0f / 36;
  AM(28) = AM(29) = 0.0035f;
  AM(30) = -4014;
  AM(31) = 0;
  AM(121) = 1;
  last_ratio = last_lty = 1e38;
  have_last = false;
}

void zseekz_(f_int *x, f_int *y) {
  line_type();
  address_bytes(*x, *y, last);
  put(GS);
  for (int i = 0; i < 5; i++)
    if (i != 1 || extra_byte) put(last[i]);
  have_last = true;
}

void zlinez_(f_int *x, f_int *y) {
  unsigned char b[5];
  address_bytes(*x, *y, b);
  bool all = !have_last;
  bool hy = all || b[0] != last[0], ex = extra_byte && (all || b[1] != last[1]), hx = all || b[3] != last[3];
  bool ly = all || b[2] != last[2] || ex || hx;
  if (hy) put(b[0]);
  if (ex) put(b[1]);
  if (ly) put(b[2]);
  if (hx) put(b[3]);
  put(b[4]);
  std::memcpy(last, b, 5);
  have_last = true;
}

void zptchz_(char *c, float *, f_charlen) {
  char_size();
  char ch = shown_char((unsigned char)*c);
  if ((int)AM(78) == 1 && ch >= 'a' && ch <= 'z') ch = (char)(ch - 'a' + 'A');
  else if ((int)AM(78) == 2 && ch >= 'A' && ch <= 'Z') ch = (char)(ch - 'A' + 'a');
  put(US), put(ch);
}

void zflshz_(void) {
  alpha_home();
  put(ESC), put(':');
  last_ratio = last_lty = 1e38;
  have_last = false;
  send();
}

void zejecz_(void) {
  if (pause_mode > 0) {
    alpha_home();
    for (const char *p = "GO?"; *p; p++) put(*p);
    send();
    tcflush(0, TCIFLUSH);
    char c;
    while (read(0, &c, 1) == 1 && c != '\n') {
    }
  } else if (pause_mode < 0) {
    put(ESC), put(ETB);
    send();
    sleep(30);
  }
  put(ESC), put(FF);
  send();
  sleep(2);
  have_last = false;
}

void zwrapz_(void) {
  if (pause_mode != 0) zejecz_();
}

void zquxyz_(f_int *x, f_int *y, f_int *button) {
  put(BEL), put(ESC), put(SUB);
  send();
  struct sigaction ign {}, old {};
  ign.sa_handler = SIG_IGN;
  sigaction(SIGINT, &ign, &old);
  struct termios saved, raw;
  bool tty = tcgetattr(0, &saved) == 0;
  if (tty) {
    raw = saved;
    raw.c_lflag &= (tcflag_t) ~(ICANON | ECHO);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(0, TCSAFLUSH, &raw);
  }
  auto read_line = [](std::string &l) {
    char c;
    bool any = false;
    while (read(0, &c, 1) == 1) {
      any = true;
      if (c == '\n' || c == '\r') return true;
      if (l.size() < 15) l += c;
    }
    return any;
  };
  std::string l;
  bool got = read_line(l);
  if (got && l.size() == 5) {
    *button = (unsigned char)l[0];
    *x = 4 * ((((unsigned char)l[1] & 31) << 5) | ((unsigned char)l[2] & 31));
    *y = 4 * ((((unsigned char)l[3] & 31) << 5) | ((unsigned char)l[4] & 31));
  } else {
    *button = -1;
    *x = *y = 0;
    if (got && l.empty()) {
      std::string discard;
      read_line(discard);
    }
  }
  if (tty) tcsetattr(0, TCSANOW, &saved);
  sigaction(SIGINT, &old, nullptr);
}

void zquxyznw_(f_int *x, f_int *y, f_int *button) {
  if (!warned_nw) {
    dmstat_("Graphical input must be interrupt driven on this device.");
    warned_nw = true;
  }
  zquxyz_(x, y, button);
}

void ztextz_(float *xp, float *yp, char *text, f_int *np, float *adjp, f_charlen) {
  f_int n = *np;
  if (n <= 0) {
    zflshz_();
    zerrpz_("ztextz", "Number of characters not positive", 6, 33);
    return;
  }
  std::string shown = shown_text(text, n);
  text = shown.data();
  n = (f_int)shown.size();
  float x = *xp, y = *yp, a = *adjp;
  float mx, my, s, gx, gy;
  f_int rot;
  zcposz_(&mx, &my, &s, &gx, &gy, &rot);
  float fn = (float)n;
  float x0 = x - (fn * a * s - s / 2) * gx, y0 = y - (fn * a * s - s / 2) * gy;
  AM(86) = x0 + fn * mx - mx / 2;
  AM(87) = y0 + fn * my - my / 2;
  float cex = AM(18), crt = AM(48) * 0.017453293f;
  float p = (0.5f - AM(26)) * cex * AM(20) * AM(28), q = (0.5f - AM(27)) * cex * AM(21) * AM(29);
  float offx = (p * std::cos(crt) - q * std::sin(crt)) / AM(28);
  float offy = (p * std::sin(crt) + q * std::cos(crt)) / AM(29);
  float px = AM(36) + AM(37) * x0 - offx, py = AM(38) + AM(39) * y0 - offy;
  float stepx = mx * AM(37), stepy = my * AM(39);
  if (std::fabs(fn * mx * AM(37)) < 1 && AM(31) <= 0) {
    float h = AM(75);
    // Stacked from the start point, which is the character at the top end of
    // the string's direction (the bottom end for text running downward), one
    // cell at a time back the other way, each character upright.
    stepx = 0;
    stepy = -cex * AM(21) * (gy < 0 ? -1.0f : 1.0f);
    py = AM(38) + AM(39) * (y + ((1 - a) * fn * h - h / 2) * gy) - (0.5f - AM(27)) * cex * AM(21);
  }
  auto bound = [](float v) { return (f_int)(v + 0.5f); };
  f_int xlo = bound(std::fmax(AM(22), AM(32) - (0.5f - AM(26)) * AM(20)));
  f_int xhi = bound(std::fmin(AM(23), AM(33) - (0.5f - AM(26)) * AM(20)));
  f_int ylo = bound(std::fmax(AM(24), AM(34) - (0.5f - AM(27)) * AM(21)));
  f_int yhi = bound(std::fmin(AM(25), AM(35) - (0.5f - AM(27)) * AM(21)));
  for (f_int i = 0; i < n; i++) {
    f_int ix = (f_int)(px + (float)i * stepx + 0.5f), iy = (f_int)(py + (float)i * stepy + 0.5f);
    if (ix < xlo || ix > xhi || iy < ylo || iy > yhi) {
      zflshz_();
      if (AM(96) >= 0) {
        std::fprintf(stderr, "Text string: %.*s\n out of bounds at X=%g Y=%g\n", (int)n, text,
                     (double)(x0 + (float)i * AM(67)), (double)(y0 + (float)i * AM(68)));
        std::fflush(stderr);
      }
      return;
    }
    zseekz_(&ix, &iy);
    float angle = AM(48);
    zptchz_(&text[i], &angle, 1);
  }
  zflshz_();
}

void zpolyz_(float *x, float *y, f_int *n) { bpolyz_(x, y, n); }

void zimazz_(float *x, float *y, float *z, f_int *nxp, f_int *nyp, f_int *nzp, float *lowp, float *highp,
             float *missing, f_int *, int64_t *, int64_t *, int64_t *, int64_t *) {
  f_int nx = *nxp, ny = *nyp;
  if (nx < 2 || ny < 2 || *nzp < (nx - 1) * (ny - 1)) return;
  float low = *lowp, high = *highp;
  if (low > high) std::swap(low, high);
  if (low == high) low -= 0.5f, high += 0.5f;
  f_int cx = nx - 1, cy = ny - 1;
  float saved = AM(10);
  auto colour = [&](float v) -> long {
    if (v == *missing || v != v) return -1;
    return (long)((6 - 1) / (high - low) * (v - low) + 1);
  };
  auto dx = [&](float u) { return (float)(f_int)(AM(36) + AM(37) * u + 0.5f); };
  auto dy = [&](float u) { return (float)(f_int)(AM(38) + AM(39) * u + 0.5f); };
  auto ux = [&](float d) { return (d - 0.5f - AM(36)) / AM(37); };
  auto uy = [&](float d) { return (d - 0.5f - AM(38)) / AM(39); };
  for (f_int j = 0; j < cy; j++) {
    f_int start = 0;
    long run = colour(z[cx * j]);
    for (f_int i = 1; i <= cx; i++) {
      long c = i < cx ? colour(z[i + cx * j]) : -2;
      if (c == run) continue;
      if (run >= 0) {
        AM(10) = (float)run;
        float X0 = ux(dx(x[start])), X1 = ux(dx(x[i])), Y0 = uy(dy(y[j])), Y1 = uy(dy(y[j + 1]));
        float px[4] = {X0, X1, X1, X0}, py[4] = {Y0, Y0, Y1, Y1};
        f_int four = 4;
        bpolyz_(px, py, &four);
      }
      start = i, run = c;
    }
  }
  AM(10) = saved;
  f_int fx = (f_int)dx(x[0]), fy = (f_int)dy(y[0]);
  zseekz_(&fx, &fy);
}

void zsavez_(char *options, f_int *, f_charlen) { to_printer(options); }
}
