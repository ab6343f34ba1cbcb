/*
 * xerror.cpp — the error package of the engine's Fortran numerical routines,
 * and the machine constants i1mach_ and d1mach_.
 *
 * The package keeps the classic interface (xerror_, xerrwv_, j4save_ and
 * companions) but is bound to the engine: its control flag follows the
 * "warn" option until someone sets it, messages meant for the standard
 * error unit become engine warnings at flag 0, lines wrap at the "width"
 * option, and an abort is an engine error carrying the message, which
 * unwinds through the Fortran frames to the evaluator.
 */
#include "core/interface/xerror.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/interface/fortran/fortran.h"

// Takes error reports from numerical routines that pass arguments by address and texts with a
// length. A report enters at xerror_ or xerrwv_, which reads the control flag and the repeat limit
// through j4save_, counts the message through xersav_, decides from level, flag and count whether
// to print, and ends in r_xerabt when the error is fatal. Printed text goes through xerprt_ to the
// units xgetua_ lists, and ptlinl_ cuts it into lines. The parameter table, the message table and
// the text buffers are static, so all callers share them.
f_int xinout_[2] = {0, 1};

namespace {
// Entry k of j4save_ is iparam[k - 1]: 1 the last error number, 2 the control flag, 3 the first
// output unit, 4 the limit on repeats of one message, 5 the number of units, 6 to 9 the further
// units. The 2 given here for the flag is overwritten by the warn option at each read while
// setcalled is false.
f_int iparam[9] = {0, 2, 0, 10, 1, 0, 0, 0, 0};
// Nothing here sets it back to false: after the first write of entry 2, later changes of the warn
// option no longer reach the flag.
bool setcalled = false;

// The engine's options: warn level and line width.
s_options *options() { return S_evaluator ? s_opts(S_evaluator) : nullptr; }
long fallback_warn = 0;   // before the engine has started

// One tabulated message, identified by its first 40 characters, blank padded, together with nerr
// and level. A count of 0 marks the slot as free.
struct Slot {
  char key[40];
  f_int nerr, level, count;
};
// Filled from the front and emptied only as a whole, so the first free slot ends every search.
Slot table[10];
// Reports that found all ten slots taken by other messages.
f_int kountx = 0;

char mess_buf[256];
char string_buf[8192];

void print_text(const std::string &s) {
  f_int n = (f_int)s.size();
  xerprt_(s.data(), &n, n);
}

// Maps the package's unit numbers to descriptors: 0 standard error, 1 the old-S output.
f_int map_unit(f_int u) {
  if (u == 0) return 2;
  if (u == 1) return xinout_[1];
  return u;
}

// The cap keeps a very large width option from giving lines of more than 4096 columns.
f_int width_now() {
  f_int w;
  getpagew_(&w);
  return std::min<f_int>(w, 4096);
}

void print_line_to(f_int unit, const std::string &s) {
  f_int n = (f_int)s.size(), w = width_now();
  ptlinl_(&unit, s.data(), &n, &w, n);
}
}  // namespace

/* Reads (and with set, writes) entry k of the parameter table; index 2 follows the warn option until set. */
f_int j4save_(const f_int *which, const f_int *value, const f_int *set) {
  // Entries count from 1, and a number outside 1 to 9 reads as 0 and writes nothing.
  f_int k = *which;
  if (k < 1 || k > 9) return 0;
  // The option is read before the old value is taken, so even the call that first sets the flag
  // returns the warn level that was in force.
  if (k == 2 && !setcalled) {
    f_int w;
    getwarn_(&w);
    iparam[1] = w;
  }
  f_int old = iparam[k - 1];
  if (*set) {
    iparam[k - 1] = *value;
    if (k == 2) setcalled = true;
  }
  return old;
}

// The limit applies to each message separately. With a limit of 0 and a positive flag, warnings
// are not printed, while a fatal message still prints once, since xerrwv_ uses at least 1 for
// level 2.
void xermax_(const f_int *max) {
  f_int four = 4, yes = 1;
  j4save_(&four, max, &yes);
}

// The caller's array needs room for five units. The first comes from entry 3 and the rest from
// entries 6 on, because entries 4 and 5 hold other parameters.
void xgetua_(f_int *units, f_int *n) {
  *n = iparam[4];
  if (*n < 1 || *n > 5) *n = 1;
  units[0] = iparam[2];
  for (f_int i = 1; i < *n; i++) units[i] = iparam[5 + i - 1];
  // While old-S output is not descriptor 2, the first unit numbered 2 is sent to that output
  // instead. Standard error is asked for as unit 0, which map_unit turns into 2 only after this
  // step.
  if (xinout_[1] != 2) {
    for (f_int i = 0; i < *n; i++)
      if (units[i] == 2) {
        units[i] = xinout_[1];
        break;
      }
  }
}

void xsetua_(const f_int *units, const f_int *n) {
  // The count is checked before anything is stored, so a refused call leaves the old units in
  // place. The report has level 2 and ends in an abort; the bad n appears as i1.
  if (*n < 1 || *n > 5) {
    static const char msg[] = "xsetua -- invalid value of n (i1).";
    f_int len = sizeof msg - 1, nerr = 1, level = 2, ni = 1, zero = 0;
    float r = 0;
    xerrwv_(msg, &len, &nerr, &level, &ni, n, &zero, &zero, &r, &r, len);
    return;
  }
  iparam[2] = units[0];
  for (f_int i = 1; i < *n; i++) iparam[5 + i - 1] = units[i];
  iparam[4] = *n;
}

/* Sends text to every output unit; at flag 0 the standard error unit gets an engine warning. */
void xerprt_(const char *text, const f_int *n, f_charlen) {
  f_int units[5], nunit;
  xgetua_(units, &nunit);
  f_int width = width_now();
  f_int two = 2, zero = 0;
  f_int flag = j4save_(&two, &zero, &zero);
  for (f_int i = 0; i < nunit; i++) {
    f_int u = map_unit(units[i]);
    // A negative flag silences descriptor 2 altogether, while other units get the text whatever
    // the flag is.
    if (u != 2 || flag > 0) {
      ptlinl_(&u, text, n, &width, *n);
    } else if (flag == 0) {
      warning_(text, n, *n);
    }
  }
}

/* Records a message (count returned), or with nmessg <= 0 prints the summary (clearing it at 0). */
void xersav_(const char *messg, const f_int *nmessg, const f_int *nerr, const f_int *level,
             f_int *count, f_charlen) {
  if (*nmessg > 0) {
    char key[40];
    // Blank padding lets a short message compare equal over all 40 bytes without storing its
    // length. Two longer messages that differ only after character 40 share a slot if nerr and
    // level agree.
    std::memset(key, ' ', sizeof key);
    std::memcpy(key, messg, (size_t)std::min<f_int>(*nmessg, 40));
    for (Slot &s : table) {
      if (s.count == 0) {
        std::memcpy(s.key, key, sizeof key);
        s.nerr = *nerr;
        s.level = *level;
        s.count = 1;
        *count = 1;
        return;
      }
      if (std::memcmp(s.key, key, sizeof key) == 0 && s.nerr == *nerr && s.level == *level) {
        *count = ++s.count;
        return;
      }
    }
    // With the table full a new message cannot be counted, so each report of it returns 1 and
    // xerrwv_ treats it as a first occurrence.
    kountx++;
    *count = 1;
    return;
  }
  // An empty first slot means an empty table, and then kountx is 0 too, since it grows only when
  // the table is full.
  if (table[0].count == 0) return;
  f_int units[5], nunit;
  xgetua_(units, &nunit);
  for (f_int i = 0; i < nunit; i++) {
    f_int u = map_unit(units[i]);
    print_line_to(u, "           error message summary");
    print_line_to(u, "message start                                 nerr     level     count");
    for (Slot &s : table) {
      if (s.count == 0) break;
      f_int forty = 40, three = 3, ten = 10;
      // The text takes 40 columns and each number 10, right aligned, so a row is 70 columns wide
      // and lines up with the heading above.
      r_xertbl(&u, s.key, &forty, &forty, &three, &ten, &s.nerr, &s.level, &s.count);
    }
    char line[80];
    std::snprintf(line, sizeof line, " other errors not individually tabulated = %-10ld", (long)kountx);
    print_line_to(u, line);
    print_line_to(u, "");
  }
  // A negative nmessg leaves the counts standing, so a summary can be shown without restarting the
  // repeat limits.
  if (*nmessg == 0) {
    for (Slot &s : table) s.count = 0;
    kountx = 0;
  }
}

void xerdmp_(void) {
  f_int zero = 0, kount;
  xersav_(" ", &zero, &zero, &zero, &kount, 1);
}

/* A hook where an application could override the report; does nothing. */
void xerctl_(const char *, const f_int *, const f_int *, const f_int *, f_int *, f_charlen) {}

// Fortran text has no terminating null, so it is copied and terminated before Recover gets it;
// anything beyond 255 characters is cut.
void r_xerabt(const char *messg, const f_int *n) {
  f_int k = std::min<f_int>(std::max<f_int>(*n, 0), 255);
  std::memcpy(mess_buf, messg, (size_t)k);
  mess_buf[k] = '\0';
  Recover(mess_buf, nullptr, S_evaluator);
}
void xerabt_(const char *messg, const f_int *n, f_charlen) { r_xerabt(messg, n); }

/* Reports an error with up to two integers and two reals. */
void xerrwv_(const char *messg, const f_int *nmessg, const f_int *nerr, const f_int *level,
             const f_int *ni, const f_int *i1, const f_int *i2, const f_int *nr, const float *r1,
             const float *r2, f_charlen) {
  f_int two = 2, four = 4, one = 1, zero = 0;
  f_int lkntrl = j4save_(&two, &zero, &zero);
  f_int maxmes = j4save_(&four, &zero, &zero);
  // A usable report has at least one character, a nonzero error number and a level from -1 to 2.
  // Anything else is itself fatal, and with a positive flag the summary is printed and cleared
  // first.
  if (*nmessg < 1 || *nerr == 0 || *level < -1 || *level > 2) {
    if (lkntrl > 0) print_text("fatal error in...");
    print_text("xerror -- invalid input");
    if (lkntrl > 0) {
      print_text("abort due to fatal error.");
      f_int kount;
      xersav_(" ", &zero, &zero, &zero, &kount, 1);
    }
    static const char msg[] = "xerror -- invalid input";
    f_int len = sizeof msg - 1;
    r_xerabt(msg, &len);
  }
  // Kept as entry 1, where j4save_ can read the number of the latest report.
  j4save_(&one, nerr, &one);
  f_int kount;
  // Counted before the decision to print, so kount includes this report: the first occurrence
  // gives 1.
  xersav_(messg, nmessg, nerr, level, &kount, *nmessg);
  f_int ctl = lkntrl;
  xerctl_(messg, nmessg, nerr, level, &ctl, *nmessg);
  // Only -2 to 2 have a meaning below. Writing the clamped value back goes through j4save_, so it
  // also counts as setting the flag.
  f_int clamped = std::clamp<f_int>(lkntrl, -2, 2);
  if (clamped != lkntrl) {
    lkntrl = clamped;
    j4save_(&two, &lkntrl, &one);
  }
  // The size of the flag decides whether level 1 is fatal, its sign whether texts are shown: at -2
  // a recoverable error aborts without printing.
  f_int mkntrl = lkntrl < 0 ? -lkntrl : lkntrl;
  f_int lev = *level;
  bool print = true;
  // Levels below 2 print nothing at a negative flag and every time at 0. At a positive flag, level
  // -1 prints once at most, level 0 up to maxmes times, and level 1 likewise unless flag 2 makes
  // it fatal. Level 2 must not return here, because it has to reach the abort even when its text
  // is no longer printed.
  if (lev <= 1 && lkntrl < 0) print = false;
  else if (lev <= 1 && lkntrl == 0) print = true;
  else if (lev == -1) { if (kount > std::min<f_int>(1, maxmes)) return; }
  else if (lev == 0) { if (kount > maxmes) return; }
  else if (lev == 1) { if (!(kount <= maxmes || mkntrl == 2)) return; }
  else if (lev == 2) { if (kount > std::max<f_int>(1, maxmes)) print = false; }

  if (print) {
    if (lkntrl > 0) {
      print_text("");
      static const char *intro[] = {"warning message...this message will only be printed once.",
                                    "warning in...", "recoverable error in...", "fatal error in..."};
      // Levels start at -1, hence the shift by one.
      print_text(intro[lev + 1]);
    }
    print_text(std::string(messg, (size_t)*nmessg));
    char buf[512];
    f_int used = 0, cap = 512;
    static const f_int intwidth = -10, realwidth = -18, errwidth = -6, prec = 8;
    auto label = [&](const char *l) { return std::pair<const char *, f_int>(l, (f_int)std::strlen(l)); };
    f_int nint = std::min<f_int>(*ni, 2), nreal = std::min<f_int>(*nr, 2);
    if (nint >= 1) {
      auto l = label("      in message above, i1 = ");
      r_xerfmti(buf, &used, &cap, l.first, &l.second, &intwidth, i1);
    }
    if (nint >= 2) {
      auto l = label(", i2 = ");
      r_xerfmti(buf, &used, &cap, l.first, &l.second, &intwidth, i2);
    }
    if (nreal >= 1) {
      // The reals get a line of their own when integers came before them; the newline inside buf
      // is honoured by ptlinl_.
      auto l = used > 0 ? label("\n      in message above, r1 = ") : label("      in message above, r1 = ");
      r_xerfmtr(buf, &used, &cap, l.first, &l.second, &realwidth, &prec, r1);
    }
    if (nreal >= 2) {
      auto l = label(", r2 = ");
      r_xerfmtr(buf, &used, &cap, l.first, &l.second, &realwidth, &prec, r2);
    }
    if (lkntrl > 0) {
      auto l = used > 0 ? label("\n error number = ") : label(" error number = ");
      r_xerfmti(buf, &used, &cap, l.first, &l.second, &errwidth, nerr);
    }
    f_int start, end, flag0 = 0;
    used = std::min<f_int>(used, cap - 1);
    // Drops the blanks that pad the last field. With only i1 = 7 at flag 0, the label takes 29
    // characters and the field 10, so used is 39 and end is 30. With no values at all end is 0 and
    // no line is printed.
    lastword_(buf, &used, &start, &flag0, &end, used);
    if (end > 0) print_text(std::string(buf, (size_t)end));
  }
  bool fatal = lev == 2 || (lev == 1 && mkntrl == 2);
  if (!fatal) return;
  // The summary is shown with -1, which keeps the counts, because the abort may be caught and the
  // session goes on.
  if (lkntrl > 0 && kount <= std::max<f_int>(1, maxmes)) {
    print_text(lev == 1 ? "abort due to unrecovered error." : "abort due to fatal error.");
    f_int minus = -1, k2;
    xersav_(" ", &minus, &zero, &zero, &k2, 1);
  }
  // Past the limit the abort carries an empty text, so a repeated fatal message is not shown again
  // through the engine error either.
  if (lev == 2 && kount > std::max<f_int>(1, maxmes)) {
    f_int z = 0;
    r_xerabt("", &z);
  }
  r_xerabt(messg, nmessg);
}

// With both value counts zero, xerrwv_ adds no line of values, and the remaining zeros are
// placeholders it does not read.
void xerror_(const char *messg, const f_int *nmessg, const f_int *nerr, const f_int *level,
             f_charlen len) {
  f_int zero = 0;
  float r = 0;
  xerrwv_(messg, nmessg, nerr, level, &zero, &zero, &zero, &zero, &r, &r, len);
}

/* One summary row: text padded to width, then k integers in |w| columns. */
void r_xertbl(const f_int *unit, const char *text, const f_int *n, const f_int *width,
              const f_int *k, const f_int *w, const f_int *i1, const f_int *i2, const f_int *i3) {
  // At most 4096 text columns and three numbers of up to 64 columns make 4288 characters, well
  // within string_buf.
  f_int wid = std::clamp<f_int>(*width, 0, 4096);
  f_int take = std::min<f_int>(*n, wid);
  size_t used = 0;
  for (f_int i = 0; i < take && text[i]; i++) string_buf[used++] = text[i];
  while ((f_int)used < wid) string_buf[used++] = ' ';
  const f_int *vals[3] = {i1, i2, i3};
  int cw = (int)std::min<f_int>(*w < 0 ? -*w : *w, 64);
  for (f_int i = 0; i < std::min<f_int>(*k, 3); i++) {
    // A negative w aligns the numbers to the left, a positive one to the right.
    int m = std::snprintf(string_buf + used, sizeof string_buf - used, *w < 0 ? "%-*ld" : "%*ld", cw,
                          (long)*vals[i]);
    if (m > 0) used += (size_t)m;
  }
  f_int len = (f_int)used, pw = width_now();
  ptlinl_(unit, string_buf, &len, &pw, len);
}
void xertbl_(const f_int *unit, const char *text, const f_int *n, const f_int *width, const f_int *k,
             const f_int *w, const f_int *i1, const f_int *i2, const f_int *i3, f_charlen) {
  r_xertbl(unit, text, n, width, k, w, i1, i2, i3);
}

namespace {
// Appends a label and a formatted value, never beyond the buffer's capacity.
void append_field(char *buf, f_int *used, f_int cap, const char *label, f_int lablen, f_int width,
                  const char *value) {
  // One byte of the capacity is held back, so used never passes cap - 1. No terminating null is
  // written; used alone tells where the text ends.
  f_int room = cap - *used - 1;
  if (room < 0) room = 0;
  f_int l = std::min<f_int>(lablen, room);
  std::memcpy(buf + *used, label, (size_t)l);
  f_int w = width < 0 ? -width : width;
  f_int vroom = room - l;
  f_int vw = std::min<f_int>(w, vroom);
  std::string v = value;
  // The sign of width works as in printf: negative pads on the right, positive on the left.
  if ((f_int)v.size() < w) v = width < 0 ? v + std::string((size_t)(w - v.size()), ' ')
                                         : std::string((size_t)(w - v.size()), ' ') + v;
  std::memcpy(buf + *used + l, v.data(), (size_t)std::min<f_int>(vw, (f_int)v.size()));
  *used += l + vw;
}
}  // namespace

void r_xerfmti(char *buf, f_int *used, const f_int *cap, const char *label, const f_int *lablen,
               const f_int *width, const f_int *value) {
  char v[32];
  std::snprintf(v, sizeof v, "%ld", (long)*value);
  append_field(buf, used, *cap, label, *lablen, *width, v);
}
void xerfmti_(char *buf, f_int *used, const f_int *cap, const char *label, const f_int *lablen,
              const f_int *width, const f_int *value, f_charlen, f_charlen) {
  r_xerfmti(buf, used, cap, label, lablen, width, value);
}
void r_xerfmtr(char *buf, f_int *used, const f_int *cap, const char *label, const f_int *lablen,
               const f_int *width, const f_int *precision, const float *value) {
  char v[64];
  // With the precision of 8 that xerrwv_ passes, a float 0.1 prints as 0.1; nine digits would show
  // 0.100000001.
  std::snprintf(v, sizeof v, "%.*g", (int)std::clamp<f_int>(*precision, 1, 30), (double)*value);
  append_field(buf, used, *cap, label, *lablen, *width, v);
}
void xerfmtr_(char *buf, f_int *used, const f_int *cap, const char *label, const f_int *lablen,
              const f_int *width, const f_int *precision, const float *value, f_charlen, f_charlen) {
  r_xerfmtr(buf, used, cap, label, lablen, width, precision, value);
}

/* With flag 0: end = the length without trailing white space. */
void lastword_(const char *text, const f_int *n, f_int *start, const f_int *, f_int *end, f_charlen) {
  f_int e = *n;
  while (e > 0 && (text[e - 1] == ' ' || text[e - 1] == '\t' || text[e - 1] == '\n')) e--;
  *end = e;
  // The start counts from 1, as Fortran does: for "ab cd" followed by two blanks, end is 5 and
  // start is 4. A blank text gives end 0 and start 1.
  f_int s = e;
  while (s > 0 && !(text[s - 1] == ' ' || text[s - 1] == '\t' || text[s - 1] == '\n')) s--;
  *start = s + 1;
}

/* Cuts text into lines at newlines and at the width, between words where it can. */
void ptlinl_(const f_int *unit, const char *text, const f_int *n, const f_int *width, f_charlen) {
  f_int w = *width < 1 ? 1 : *width;
  auto blank = [](char c) { return c == ' ' || c == '\t'; };
  f_int i = 0, total = *n;
  auto emit = [&](f_int from, f_int to) {
    f_int len = to - from;
    r_ptline(unit, text + from, &len);
  };
  // An empty text still makes one empty line, which print_text("") relies on for spacing.
  if (total <= 0) {
    emit(0, 0);
    return;
  }
  while (i < total) {
    f_int start = i, j = i, col = 0;
    for (;;) {
      if (j >= total) {
        emit(start, j);
        i = total;
        break;
      }
      // Read as unsigned so that bytes from 128 up count as one column each instead of falling
      // below 32. Control characters take no column, and a tab moves to the next multiple of 8.
      unsigned char c = (unsigned char)text[j];
      if (c == '\n') {
        emit(start, j);
        i = j + 1;
        break;
      }
      if (c == '\t') col = (col / 8 + 1) * 8;
      else if (c >= 32 && c != 127) col += 1;
      j++;
      if (col >= w) {
        // A newline right at the width belongs to the line just cut; left in place it would make
        // an extra empty line.
        if (j < total && text[j] == '\n') {
          emit(start, j);
          i = j + 1;
        } else if (j < total && !blank(text[j]) && !blank(text[j - 1])) {
          // The cut falls inside a word, so it moves back to the word's start. At width 10, "hello
          // brave world" reaches column 10 after "hello brav", goes back to index 6 and gives
          // "hello ", "brave " and "world". A word that fills the whole line is cut at the width,
          // which also ensures that every pass advances.
          f_int ws = j - 1;
          while (ws > start && !blank(text[ws - 1])) ws--;
          if (ws == start) {
            emit(start, j);
            i = j;
          } else {
            emit(start, ws);
            i = ws;
          }
        } else {
          emit(start, j);
          i = j;
        }
        break;
      }
    }
  }
}

void r_getwarn(f_int *value) { *value = options() ? options()->S_warn_level : fallback_warn; }
void getwarn_(f_int *value) { r_getwarn(value); }
// Until the package's flag is set, this changes how xerrwv_ reports as well, since j4save_ reads
// the level anew.
void r_setwarn(const f_int *value) {
  if (options()) options()->S_warn_level = *value;
  else fallback_warn = *value;
}
void setwarn_(const f_int *value) { r_setwarn(value); }
// The mask keeps the low 31 bits, so the width is never negative; without options it is 80.
void r_getpagew(f_int *value) { *value = (options() ? options()->p_width : 80) & 0x7fffffff; }
void getpagew_(f_int *value) { r_getpagew(value); }

/* Issues an engine warning with the n characters of text. */
void r_warning(const char *text, const f_int *n) {
  // The copy is one byte longer than the text and zeroed, which supplies the terminating null. A
  // negative length counts as empty, and if no memory is left the warning is dropped.
  f_int k = *n < 0 ? 0 : *n;
  char *copy = static_cast<char *>(std::calloc((size_t)k + 1, 1));
  if (!copy) return;
  std::memcpy(copy, text, (size_t)k);
  Warning(copy, nullptr, S_evaluator);
  std::free(copy);
}
void warning_(const char *text, const f_int *n, f_charlen) { r_warning(text, n); }

/* Integer machine constants (the classic values, kept as tabled). */
f_int i1mach_(const f_int *i) {
  static const f_int values[16] = {0, 1, 1, 2, 32, 1, 2, 31, 2147483647, 2, 24, -125, 128, 53, -1021, 1024};
  // The index counts from 1. One outside 1 to 16 is reported at level 2, which aborts, with the
  // index shown as i1.
  if (*i < 1 || *i > 16) {
    static const char msg[] = " i1mach - i out of bounds";
    f_int len = sizeof msg - 1, nerr = 998, level = 2, ni = 1, zero = 0;
    float r = 0;
    xerrwv_(msg, &len, &nerr, &level, &ni, i, &zero, &zero, &r, &r, len);
    return 0;
  }
  return values[*i - 1];
}

/* Double-precision machine constants. */
double d1mach_(const f_int *i) {
  static double log10_2 = 0;
  // In order: the smallest normal double, the largest finite one, 2^-53, 2^-52 and the base-10
  // logarithm of 2. Other indexes raise an engine error directly, bypassing the message table and
  // the control flag.
  switch (*i) {
    case 1: return 2.2250738585072014e-308;
    case 2: return 1.7976931348623157e308;
    case 3: return 1.1102230246251565e-16;
    case 4: return 2.220446049250313e-16;
    case 5:
      if (log10_2 == 0) log10_2 = std::log10(2.0);
      return log10_2;
    default: Recover("Invalid argument to d1mach()", nullptr, S_evaluator);
  }
}
// For callers that pass the index by value; d1mach_ needs an address.
double S_c_d1mach(long i) {
  f_int k = i;
  return d1mach_(&k);
}
