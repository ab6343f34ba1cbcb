/*
 * grzset.cpp — graphics parameters set by name from an old-S list on the
 * work stack (grzset_), optionally handing back the previous values as a
 * list.  The 28 names, their slots, value counts and follow-up actions are
 * one table; an action code packs the slot (code mod 500), a character
 * value (code mod 1000 at least 500) and the follow-up (code / 1000).
 */
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/interface/fortran/fortran.h"
#include "core/interface/interface.h"
#include "core/interface/olds.h"
#include "graphics/device/pch.h"
#include "graphics/grz/grz.h"

namespace {

long &W(long i) { return olds_word(i); }

struct Par {
  char name[6];
  long code;
  long max;
};
const Par table[28] = {
    {"pch  ", 6015, 1}, {"cex  ", 1000, 1}, {"bty  ", 619, 1},  {"lab  ", 57, 3},   {"csi  ", 2000, 1},
    {"srt  ", 3000, 1}, {"crt  ", 4000, 1}, {"adj  ", 100, 1},  {"smo  ", 94, 1},   {"las  ", 115, 1},
    {"lty  ", 8, 1},    {"lwd  ", 9, 1},    {"col  ", 10, 1},   {"xaxs ", 603, 1},  {"yaxs ", 608, 1},
    {"xaxt ", 602, 1},  {"yaxt ", 607, 1},  {"xaxp ", 104, 3},  {"yaxp ", 109, 3},  {"exp  ", 131, 1},
    {"tck  ", 66, 1},   {"mgp  ", 112, 3},  {"xpd  ", 5000, 1}, {"err  ", 96, 1},   {"mkh  ", 128, 1},
    {"blk  ", 560, 1},  {"font ", 79, 1},   {"ask  ", 7016, 1}};
// Slot of the previous value for names without a slot of their own, by action 1 .. 7.
const int saved_slot[8] = {0, 18, 75, 14, 48, 65, 15, 16};

void line2(const std::string &s) {
  const f_int unit = 2, n = (f_int)s.size();
  ptline_(&unit, s.data(), &n, n);
}

/* Value i of an element of mode 1, 2, 3, 4 or 5 as single precision (a string gives its first character). */
float value_of(long mode, long v, long i) {
  switch (mode) {
    case 1:
    case 2: return W(v + i) == S_INT_NA ? NAN : (float)W(v + i);  // a missing value stays missing
    case 3: return fort_real(v)[i];
    case 4: {
      double d;
      std::memcpy(&d, &W(v + i), sizeof d);
      return (float)d;
    }
    case 5: return (float)(unsigned char)fort_char(W(v + i))[0];
    default: return 0;
  }
}

}  // namespace

/* 1 when the name is one of the parameters grzset_ sets. */
extern "C" S_EXPORT int grz_par_name(const char *name) {
  size_t gl = strnlen(name, 6);
  if (gl == 0 || gl > 5) return 0;
  char padded[6] = "     ";
  std::memcpy(padded, name, gl);
  for (const auto &t : table)
    if (std::memcmp(t.name, padded, 5) == 0) return 1;
  return 0;
}

/* Sets the named graphics parameters of the list; with return_old, returns a list of the old values. */
extern "C" S_EXPORT f_int grzset_(const f_int *list, const f_int *return_old) {
  zinitz_();
  long d = *list;
  if (W(d + 1) == 6) d = W(d + 3);
  long count = W(d + 2);
  f_int res = 0, rc = 0;
  if (*return_old) {
    const f_int cap = count > 0 ? count : 1, zero = 0;
    res = alcdir_(&cap, &zero, &zero);
  }
  for (long k = 1; k <= count; k++) {
    long e = d + 4 * k + 4;
    long nm = W(e);
    if (nm == 0 || nm == 1) continue;
    char padded[6] = "     ";
    const char *given = fort_char(nm);
    size_t gl = strnlen(given, 6);
    if (gl > 5) continue;  // no name of the table is longer than five characters
    std::memcpy(padded, given, gl);
    const Par *p = nullptr;
    for (const auto &t : table)
      if (std::memcmp(t.name, padded, 5) == 0) p = &t;
    if (!p) continue;
    long mode = W(e + 1), len = W(e + 2), v = W(e + 3);
    if (mode == 6) {
      line2(std::string("Graphical parameter ") + given + " has attributes");
      line2("Error: Remove attributes from graphical parameters with as.vector");
      zzabt_();
    }
    if (len > p->max) {
      line2(std::string("Too many values for parameter ") + given + "; some ignored");
      len = p->max;
    }
    long action = p->code / 1000, slot = p->code % 500;
    bool character = p->code % 1000 >= 500;
    if (*return_old && len > 0) {
      long from = slot ? slot : saved_slot[action];
      f_int h;
      const f_int n = len, one = 1;
      int whole;
      // A pch with no whole number (NaN, infinite, beyond the int range) is
      // given back as the number it is, not as a character.
      bool as_char = character || (action == 6 && AM(15) >= 32 && pch_code(AM(15), &whole));
      if (as_char) {
        std::string chars;
        for (long i = 0; i < len; i++) chars += pch_code(AM(from + i), &whole) ? (char)whole : ' ';
        std::vector<f_int> pos((size_t)len);
        for (long i = 0; i < len; i++) {
          char c[2] = {chars[(size_t)i], 0};
          const f_int l1 = 1;
          pos[(size_t)i] = istrng_(c, &l1, 1);
        }
        const f_int five = 5;
        h = alcvesc_(&five, &n, pos.data(), &one);
      } else {
        float old[3];
        for (long i = 0; i < len; i++) old[i] = AM(from + i);
        const f_int three = 3;
        h = alcvesr_(&three, &n, old, &one);
      }
      f_int name = nm;
      zzrtrn_(&res, &rc, &h, &name);
    }
    if (slot && action == 0) {
      for (long i = 0; i < len; i++) AM(slot + i) = value_of(mode, v, i);
    }
    if (len < 1) continue;
    float x = value_of(mode, v, 0);
    switch (action) {
      case 1: spcexz_(&x); break;
      case 2: spcsiz_(&x); break;
      case 3:
        AM(G_SRT) = AM(G_CRT) = x;
        zcsizz_();
        break;
      case 4:
        AM(G_CRT) = x;
        zcsizz_();
        break;
      case 5:
        AM(G_XPD) = x > 0.5f ? 1 : 0;
        zscalz_();
        break;
      case 6:
        if (mode == 5 || mode == 2 || mode == 3) AM(G_PCH) = x;
        else {
          line2("Error: Bad mode for pch parameter");
          zzabt_();
        }
        break;
      case 7: AM(G_ASK) = x > 0.5f ? 1 : 0; break;
      default: break;
    }
    if (*return_old) W(e) = 1;  // handled: the caller does not treat it again
  }
  return res;
}
