/*
 * dynamic.cpp — brushing of a scatterplot matrix and spinning of a point
 * cloud in the main window, and the screen routines both draw their
 * controls with.
 *
 * Everything here works in integer device units on a page whose user
 * coordinates are the device region.  During an interaction slot 10 is -1,
 * so every line, text and mark goes in colour 1 with exclusive-or: drawing
 * the same thing twice erases it, which is how boxes, brushes, labels and
 * marks are moved.
 */
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "../framework/framework.h"

extern "C" {
void zmarkz_(f_int *x, f_int *y, f_int *kind);
void startpoll_(void);
void endpoll_(void);
void motif_noclip(void);
void motif_flush(void);
void erasescatbrush_(void);
void deletereminder(void);
void newreminder_(const char *text, const f_int *length);
void unsetreminder(void);
void spin_copy_state(const float *from, const float *to);
void spin_forget_state(const float *data);
}

namespace {

using i64 = int64_t;

// A rectangle in device units with y upwards; inbox_ counts all four edges as inside.
struct Box {
  i64 l = 0, r = 0, b = 0, t = 0;
};

/* ---- primitives in device units ---- */
void line(i64 x0, i64 y0, i64 x1, i64 y1) {
  // The device routines take addresses, so the coordinates are first copied into f_int variables.
  // The pen is moved to the start without drawing and then draws to the end.
  f_int a = x0, b = y0, c = x1, d = y1;
  zseekz_(&a, &b);
  zlinez_(&c, &d);
}
void text(i64 x, i64 y, const char *s, double adj) {
  float fx = (float)x, fy = (float)y, fa = (float)adj;
  f_int n = (f_int)std::strlen(s);
  ztextz_(&fx, &fy, (char *)s, &n, &fa, (f_charlen)n);
}
void mark(i64 x, i64 y, i64 kind) {
  f_int a = x, b = y, k = kind;
  zseekz_(&a, &b);
  zmarkz_(&a, &b, &k);
}

// The size of one character in whole device units: slots 20 and 21 scaled by slot 18 over slot 89.
i64 char_w() { return (i64)(AM(20) * AM(18) / AM(89)); }
i64 char_h() { return (i64)(AM(21) * AM(18) / AM(89)); }

void box_(const Box &q) {
  // A box without width or height becomes a single line. Drawn as four sides, its opposite sides
  // would fall on each other and cancel in exclusive-or.
  if (q.l == q.r || q.b == q.t) {
    line(q.l, q.b, q.r, q.t);
    return;
  }
  // Each side starts one unit past the corner where the previous side ended, so every corner is
  // drawn once. A corner drawn twice would vanish in exclusive-or.
  line(q.l, q.b + 1, q.l, q.t);
  line(q.l + 1, q.t, q.r, q.t);
  line(q.r, q.t - 1, q.r, q.b);
  line(q.r - 1, q.b, q.l, q.b);
}
void labelbox_(const Box &q, const char *s) { text((q.l + q.r) / 2, (q.b + q.t) / 2, s, 0.5); }
bool inbox_(i64 x, i64 y, const Box &q) { return q.l <= x && x <= q.r && q.b <= y && y <= q.t; }

/* A menu of n items of w characters: the outer box and the item boxes. */
struct Menu {
  Box outer;
  std::vector<Box> items;
};
// Draws a menu hanging from its upper right corner, two character heights per item, and returns
// the boxes that checkmenu_ needs. It does not mark a choice; the caller draws the item box of the
// current one.
Menu makemenu_(i64 right, i64 top, const std::vector<std::string> &labels, i64 w) {
  i64 cw = char_w(), ch = char_h(), e = ch / 8, n = (i64)labels.size();
  Menu m;
  m.outer = {right - cw * (w + 1), right, top - 2 * ch * n, top};
  box_(m.outer);
  for (i64 k = 0; k < n; k++) {
    // The item's upper and lower limits divide the outer box evenly: with two items between 100
    // and 0, item 0 runs from 100 to 50. Working from both ends keeps rounding errors from adding
    // up.
    i64 uy = (k * m.outer.b + (n - k) * m.outer.t) / n, ly = ((k + 1) * m.outer.b + (n - k - 1) * m.outer.t) / n;
    m.items.push_back({m.outer.l + 2 * e, m.outer.r - 2 * e, ly + e, uy - e});
    std::string f = labels[(size_t)k];
    // Pads short labels with blanks and cuts long ones, so every label has w characters and
    // centres alike.
    f.resize((size_t)w, ' ');
    text((m.outer.l + m.outer.r) / 2, (ly + uy) / 2, f.c_str(), 0.5);
  }
  return m;
}
// Returns true wherever the pointer is inside the menu, also between items or without a button, so
// the caller knows the poll is used up. *current counts from 1 and must be valid, as its box is
// looked up to be erased.
bool checkmenu_(i64 x, i64 y, i64 button, const Menu &m, int *current) {
  if (!inbox_(x, y, m.outer)) return false;
  if (!button) return true;
  for (size_t i = 0; i < m.items.size(); i++)
    if ((int)i + 1 != *current && inbox_(x, y, m.items[i])) {
      // The second drawing of the old item's box erases it; only then does *current move on and
      // the new box appear.
      box_(m.items[(size_t)*current - 1]);
      *current = (int)i + 1;
      box_(m.items[i]);
      break;
    }
  return true;
}

/* ---- the brush rectangle ---- */
Box brush_rect(i64 x, i64 y, i64 sx, i64 sy, const Box &p) {
  // sx and sy are half the brush's width and height. The rectangle is kept one unit inside the
  // panel, so that it never touches the frame.
  return {std::max(p.l + 1, x - sx), std::min(x + sx, p.r - 1), std::max(p.b + 1, y - sy), std::min(y + sy, p.t - 1)};
}
void drawbrush_(i64 x, i64 y, i64 sx, i64 sy, const Box &p) { box_(brush_rect(x, y, sx, sy, p)); }
// The brush rectangle now on the screen. It is kept as drawn, since erasing needs exactly the same
// rectangle even after the brush size or the panel has changed.
struct {
  bool on = false;
  Box b;
} tracked;
void drawscatbrush_(i64 x, i64 y, i64 sx, i64 sy, const Box &p, bool active) {
  if (active) {
    Box nb = brush_rect(x, y, sx, sy, p);
    // A pointer that has not moved leaves the brush alone; erasing and drawing it at each poll
    // would make it flicker.
    if (tracked.on && nb.l == tracked.b.l && nb.r == tracked.b.r && nb.b == tracked.b.b && nb.t == tracked.b.t) return;
    if (tracked.on) box_(tracked.b);
    box_(nb);
    tracked.on = true, tracked.b = nb;
  } else if (tracked.on) {
    box_(tracked.b);
    tracked.on = false;
  }
}

/* ---- the reminder line ---- */
struct {
  i64 cw = 1, ch = 1, e = 0, x0 = 0, x1 = 0, y0 = 0, capacity = 0;
  std::string shown;
  bool made = false;
} rem;
// Draws the current text in exclusive-or, so one call shows it and the next takes it away.
// rem.shown must not change between the two.
void printreminder() {
  if (!rem.shown.empty()) text(rem.x0, rem.y0 + rem.ch / 2 + rem.e, rem.shown.c_str(), 0);
}
void reminderline() { line(rem.x0, rem.y0 + rem.ch + rem.e, rem.x1, rem.y0 + rem.ch + rem.e); }
void setupreminder() {
  rem.cw = std::max<i64>(char_w(), 1), rem.ch = char_h(), rem.e = rem.ch / 8;
  rem.x0 = (i64)AM(22) + rem.cw, rem.x1 = (i64)AM(23) - rem.cw, rem.y0 = (i64)AM(24);
  // How many characters fit between the margins; cw is at least 1, so the division is always
  // defined.
  rem.capacity = (rem.x1 - rem.x0) / rem.cw;
  rem.shown.clear();
  rem.made = true;
  reminderline();
}
// Called at nearly every poll, so it returns at once when the text is unchanged. Otherwise the old
// text is drawn again to erase it before shown is replaced. Text that is too long is cut to one
// character less than the line holds.
void new_reminder(const char *s) {
  if (!rem.made) return;
  std::string t(s);
  size_t cap = rem.capacity > 1 ? (size_t)rem.capacity - 1 : 0;
  if (t.size() > cap) t.resize(cap);
  if (t == rem.shown) return;
  printreminder();
  rem.shown = t;
  printreminder();
}

/* ---- scaling to integer device coordinates ---- */
bool finite_value(float v) { return std::isfinite(v); }
/* The scaled value of a missing or infinite one: the observation has no
   place on that variable's axis and is left out wherever the axis is used
   (it lies outside every histogram bin too). */
const i64 MISSING = INT64_MIN;
// Maps the finite values linearly to low..high with 2.5 percent of room on either side. Values
// from 0 to 100 on 0..1050 give a = 10 and c = 25, so 0 lands on 25 and 100 on 1025. Returns
// false, with out unset, when no value is finite.
bool scalevar_(const float *v, i64 n, i64 low, i64 high, i64 *out) {
  double m = 0, M = 0;
  bool any = false;
  for (i64 i = 0; i < n; i++)
    if (finite_value(v[i])) {
      if (!any) m = M = v[i], any = true;
      m = std::min(m, (double)v[i]), M = std::max(M, (double)v[i]);
    }
  if (!any) {
    dmerro_("narang: vector of all missing values or infinities");
    return false;
  }
  double pad = (M - m) * 0.025;
  // A constant variable has no spread, and dividing by M - m would fail. A margin of 1 puts its
  // values in the middle of the range.
  if (!(pad > 0)) pad = 1;
  m -= pad, M += pad;
  double a = (double)(high - low) / (M - m), c = (M * (double)low - m * (double)high) / (M - m);
  for (i64 i = 0; i < n; i++) out[i] = finite_value(v[i]) ? (i64)(a * v[i] + c) : MISSING;
  return true;
}

/* One figure whose user coordinates are the device units. */
void setupgrz_() {
  // Overwrites slots of the shared parameter block. The commands that call this save the whole
  // block before and put it back at their end.
  AM(61) = AM(22), AM(62) = AM(23), AM(63) = AM(24), AM(64) = AM(25);
  AM(36) = 0, AM(37) = 1, AM(38) = 0, AM(39) = 1;
}

void poll(i64 *x, i64 *y, i64 *button) {
  f_int a = 0, b = 0, c = 0;
  // Pending drawing is sent out before the wait, so the screen shows the result of the last poll
  // while the pointer is read again.
  motif_flush();
  usleep(3000);  // the pointer is polled: leave the processor to others between polls
  zquxyznw_(&a, &b, &c);
  *x = a, *y = b, *button = c;
}

/* ================= brushing ================= */

/* Settings kept from one brushing call to the next. */
struct {
  // persistence is 1 for persistent and 2 for transient, labelling 1 for off and 2 for on, symbol
  // 1 to 4, all counted from 1 like the menu items. A negative brush size means not chosen yet;
  // draw_panel then makes it 5.
  int persistence = 1, labelling = 1, symbol = 1;
  i64 sx = -1, sy = -1;
  // The pointer's last place, from which a replay draws the brush again without polling.
  i64 last_x = -1, last_y = -1;
  bool list_made = false;
  i64 list_top = 0;
} settings;

// Keyed by the address of the caller's marks array, so a replay of the same entry finds the labels
// that were showing.
std::map<const int64_t *, std::vector<char>> labelled_of;  // the labelled flags of each brushing entry

// The working data of one brushing call. n is observations, p variables, and c the grid size, p
// plus one when there is a histogram row. The pointers refer to the caller's arrays; result is
// written directly, and the new highlights reach the caller that way.
struct Brush {
  i64 n = 0, p = 0, c = 0, hist = 0;
  bool spin = false;
  const float *data = nullptr;
  const int64_t *cpos = nullptr, *rpos = nullptr;
  const char *ctext = nullptr, *rtext = nullptr;
  int64_t *result = nullptr;
  std::vector<char> *labelled = nullptr;
  // The marks as last drawn. apply() needs them to erase old marks in the list and the spinning
  // view after result has changed.
  std::vector<i64> prev;
  std::vector<Box> col, row;        // columns 0..c-1 (x), rows 0..c-1 (y)
  std::vector<std::vector<i64>> sx, sy;  // scaled x and y of every variable
  // histograms
  std::vector<std::vector<i64>> breaks, plain, high;
  double hscale = 1;
  i64 hbase = 0;
  // control panel
  bool panel_made = false;
  Box quit, bsize, symbox;
  Menu pers, lab;
  i64 cell = 1;
  bool quitting = false;
  // label list
  Box list, up, down, slider, rows;
  i64 lch = 1, lcw = 1, le = 0, visible = 0;

  const char *row_label(i64 i) const { return rtext + rpos[i]; }
  const char *col_label(i64 k) const { return ctext + cpos[k]; }
  // Scatterplots fill the lower triangle only. Row p, when there is one, is the histogram row and
  // no scatterplot.
  bool scatter(i64 k, i64 r) const { return k < r && r <= p - 1; }
  // whether observation i has a place in the panel of variables k and r
  bool placed(i64 k, i64 r, i64 i) const { return sx[(size_t)k][(size_t)i] != MISSING && sy[(size_t)r][(size_t)i] != MISSING; }
};

/* The spinning view inside brushing (defined with spinning below). */
bool brushspinsetup_(const float *data, i64 n, i64 p, const int64_t *pos, const char *text, const int64_t *high,
                     const Box &q, bool redraw);
bool brushspin_(i64 x, i64 y, i64 button, i64 sx, i64 sy, std::vector<char> &sel, bool *over);
void rehighlightspin_(const std::vector<i64> &prev);
bool spin_view_box(i64 x, i64 y);

void brushspin_brush(i64 x, i64 y, i64 sx, i64 sy);

/* ---- histograms ---- */
void mk2hist_(const i64 *x, i64 n, const int64_t *h, const std::vector<i64> &br, std::vector<i64> &plain,
              std::vector<i64> &high) {
  // Counts each observation in one bin, highlighted and plain ones apart. A bin runs from its
  // lower limit to one unit before the next, so neighbours do not overlap, and a MISSING value
  // falls in none.
  i64 nb = (i64)br.size() - 1;
  std::fill(plain.begin(), plain.end(), 0), std::fill(high.begin(), high.end(), 0);
  for (i64 i = 0; i < n; i++)
    for (i64 j = 0; j < nb; j++)
      if (br[(size_t)j] <= x[i] && x[i] <= br[(size_t)j + 1] - 1) {
        (h[i] ? high : plain)[(size_t)j]++;
        break;
      }
}
void dr2hist_(const std::vector<i64> &br, const std::vector<i64> &plain, const std::vector<i64> &high, i64 base,
              double scale) {
  // Plain counts rise from the base line and highlighted ones hang below it. Empty bins are
  // skipped, since a box of zero height would still draw a line.
  for (size_t j = 0; j + 1 < br.size(); j++) {
    if (plain[j]) box_({br[j], br[j + 1] - 1, base + 1, base + 1 + (i64)(plain[j] * scale)});
    if (high[j]) box_({br[j], br[j + 1] - 1, base - 1 - (i64)(high[j] * scale), base - 1});
  }
}
// Selects every observation in the bin under the pointer, looking only at x: the height of the bar
// does not matter. Returns false, with sel untouched, when x is outside the bins.
bool queryhist_(i64 x, const i64 *xs, i64 n, const std::vector<i64> &br, std::vector<char> &sel) {
  for (size_t j = 0; j + 1 < br.size(); j++)
    if (br[j] <= x && x < br[j + 1]) {
      for (i64 i = 0; i < n; i++) sel[(size_t)i] = br[j] <= xs[i] && xs[i] <= br[j + 1] - 1;
      return true;
    }
  return false;
}
// Toggles all histograms in exclusive-or. To change them, call this with the old counts, recount,
// and call it again.
void draw_hists(Brush &B) {
  float saved = AM(10);
  AM(10) = -1;
  for (i64 k = 0; k < B.p; k++) dr2hist_(B.breaks[(size_t)k], B.plain[(size_t)k], B.high[(size_t)k], B.hbase, B.hscale);
  AM(10) = saved;
}
void count_hists(Brush &B) {
  for (i64 k = 0; k < B.p; k++)
    mk2hist_(B.sx[(size_t)k].data(), B.n, B.result, B.breaks[(size_t)k], B.plain[(size_t)k], B.high[(size_t)k]);
}

/* ---- layout and the matrix ---- */
bool scale_(Brush &B) {
  i64 v = (i64)AM(21), c = B.c;
  // The matrix is square, so the shorter side of the page counts; 4 character heights and 19 units
  // go to margins and labels.
  double side = std::min(AM(23) - AM(22), AM(25) - AM(24)) - 4.0 * v - 19;
  // F is a panel's side and G the gap of 5 percent between panels. With c = 5 and side = 1000, F
  // is 1000 / 4.2 = 238 and G is 11.
  i64 F = (i64)(side / ((c - 1) * 1.05)), G = (i64)(0.05 * F), top = (i64)AM(25);
  B.col.assign((size_t)c, Box{}), B.row.assign((size_t)c, Box{});
  for (i64 k = 0; k + 1 < c; k++) {
    i64 l = G + 3 * v + 10 + k * (F + G);
    B.col[(size_t)k] = {l, l + F, 0, 0};
  }
  // The last column and the first row have no panel in the lower triangle. They get boxes without
  // extent, so col and row can still be indexed by variable number.
  B.col[(size_t)c - 1] = {v + 10, v + 10, 0, 0};
  for (i64 r = 1; r < c; r++) {
    i64 b = top - 10 - r * (F + G);
    B.row[(size_t)r] = {0, 0, b, b + F};
  }
  B.row[0] = {0, 0, top - v - 10, top - v - 10};
  B.sx.assign((size_t)B.p, std::vector<i64>((size_t)B.n)), B.sy = B.sx;
  for (i64 k = 0; k < B.p; k++) {
    const float *d = B.data + k * B.n;
    // One variable without any finite value stops the whole layout, and no matrix is drawn. The
    // call for y needs no test, as it sees the same data.
    if (!scalevar_(d, B.n, B.col[(size_t)k].l + 1, B.col[(size_t)k].r - 1, B.sx[(size_t)k].data())) return false;
    scalevar_(d, B.n, B.row[(size_t)k].b + 1, B.row[(size_t)k].t - 1, B.sy[(size_t)k].data());
  }
  if (B.hist) {
    B.breaks.assign((size_t)B.p, std::vector<i64>(11));
    B.plain.assign((size_t)B.p, std::vector<i64>(10)), B.high = B.plain;
    // Starting at 1 keeps the scale below from dividing by zero when all bins are empty.
    i64 L = 1;
    // With no highlights every observation counts as plain, so L is the largest full bin. However
    // highlighting later splits that bin, neither part outgrows its half of the panel.
    std::vector<int64_t> none((size_t)B.n, 0);
    for (i64 k = 0; k < B.p; k++) {
      const Box &q = B.col[(size_t)k];
      // Eleven limits divide the inside of the panel into ten bins, from l + 1 at i = 0 to r at i
      // = 10.
      for (i64 i = 0; i <= 10; i++) B.breaks[(size_t)k][(size_t)i] = ((q.l + 1) * (10 - i) + i * q.r) / 10;
      mk2hist_(B.sx[(size_t)k].data(), B.n, none.data(), B.breaks[(size_t)k], B.plain[(size_t)k], B.high[(size_t)k]);
      for (i64 cnt : B.plain[(size_t)k]) L = std::max(L, cnt);
    }
    B.hbase = (B.row[(size_t)B.p].b + B.row[(size_t)B.p].t) / 2;
    B.hscale = (F - 2) * 0.5 / (double)L;
    // Replaces the counts used for scaling by the true split, which plotprs_ then draws.
    count_hists(B);
  }
  return true;
}

// The distance step at which a variable's name is written, so that long neighbours do not run
// together: one step below four variables, two for four or five, and from six on the cycle 1, 2,
// 3.
i64 stagger(i64 p, i64 i) { return p < 4 ? 1 : p < 6 ? i % 2 + 1 : i % 3 + 1; }

void plotprs_(Brush &B) {
  i64 c = B.c;
  for (i64 r = 1; r < c; r++)
    for (i64 k = 0; k < r; k++) {
      // Every panel gets its frame, the histogram row too; the next line then leaves that row
      // without points.
      box_({B.col[(size_t)k].l, B.col[(size_t)k].r, B.row[(size_t)r].b, B.row[(size_t)r].t});
      if (!B.scatter(k, r)) continue;
      for (i64 i = 0; i < B.n; i++)
        if (B.placed(k, r, i)) mark(B.sx[(size_t)k][(size_t)i], B.sy[(size_t)r][(size_t)i], B.result[i] + 1);
    }
  if (B.hist) draw_hists(B);
  double chp = (double)(i64)(AM(18) / AM(89) * (double)(i64)AM(21));
  // Slots 14 and 48 are 90 for the row names at the left only, and go back to 0 before the names
  // under the columns are written.
  AM(14) = AM(48) = 90;
  for (i64 r = 1; r <= B.p - 1; r++) {
    i64 x = std::max((i64)AM(22), (i64)(B.col[0].l - (stagger(B.p, r) + 0.5) * chp * 0.8));
    text(x, (B.row[(size_t)r].b + B.row[(size_t)r].t) / 2, B.col_label(r), 0.5);
  }
  AM(14) = AM(48) = 0;
  i64 yb = B.row[(size_t)c - 1].b;
  for (i64 k = 0; k + 1 < c && k < B.p; k++)
    text((B.col[(size_t)k].l + B.col[(size_t)k].r) / 2, (i64)(yb - (stagger(B.p, k) + 0.5) * chp * 0.8),
         B.col_label(k), 0.5);
}

/* ---- the label list ---- */
void displaylist(Brush &B) {
  // Draws the visible rows and the slider's thumb in exclusive-or. A second call with the same
  // list_top and marks erases it all, and scrolling depends on that.
  i64 rt = B.rows.t;
  for (i64 i = 0; i < B.visible && settings.list_top + i < B.n; i++) {
    i64 row = settings.list_top + i, top = rt - i * B.lch, bottom = top - B.lch;
    text(B.rows.l + 2 * B.lcw + B.le, bottom + 3 * B.lch / 4, B.row_label(row), 0);
    if (B.result[row]) {
      box_({B.rows.l, B.rows.r, bottom + 1, top - 1});
      mark(B.rows.l + B.lcw, (top + bottom) / 2, B.result[row] + 1);
    }
  }
  // The thumb spans the visible fraction; one row fills the whole slider.
  double d = B.n > 1 ? (double)(B.n - 1) : 1.0;
  // For 11 rows, 5 visible and the first on top, the fractions are 0 / 10 and 5 / 10, so the thumb
  // covers the upper half. Clamping keeps it inside the slider when the list is short.
  double f0 = std::clamp(settings.list_top / d, 0.0, 1.0), f1 = std::clamp((settings.list_top + B.visible) / d, 0.0, 1.0);
  i64 t = B.slider.t - 1, h = t - (B.slider.b + 1);
  box_({B.slider.l + 1, B.slider.r - 1, t - (i64)(f1 * h), t - (i64)(f0 * h)});
}
void makescrollmenu_(Brush &B, const Box &q) {
  // The row height is at least 1 because it is a divisor here and in queryscrollmenu_.
  B.lch = std::max<i64>(char_h(), 1), B.lcw = char_w(), B.le = B.lch / 8;
  i64 e = B.le, ch = B.lch;
  B.list = q;
  // Everything is inset by e inside the list's box: shared edges would cancel in exclusive-or.
  B.slider = {q.r - e - (B.lcw + e), q.r - e, q.b + e, q.t - e};
  B.up = {q.l + e, B.slider.l - e, q.t - e - (ch + e), q.t - e};
  B.down = {q.l + e, B.slider.l - e, q.b + e, q.b + e + ch + e};
  B.rows = {q.l + e, B.slider.l - e, B.down.t + e, B.up.b - e};
  B.visible = std::max<i64>((q.t - q.b - 2 * ch - 6 * e) / ch, 0);
  if (!settings.list_made) settings.list_top = 0, settings.list_made = true;
  // The position survives from an earlier call, whose list may have been longer, so it is brought
  // back into the range of this one.
  settings.list_top = std::clamp<i64>(settings.list_top, 0, std::max<i64>(B.n - B.visible, 0));
  box_(q), box_(B.slider), box_(B.up), box_(B.down);
  labelbox_(B.up, "up more"), labelbox_(B.down, "down more");
  displaylist(B);
}
// The list is drawn once at the old position to erase it and once at the new one. The clamped
// position is compared first, so pressing at either end redraws nothing.
void jumpscrollmenu(Brush &B, i64 top) {
  top = std::clamp<i64>(top, 0, std::max<i64>(B.n - B.visible, 0));
  if (top == settings.list_top) return;
  displaylist(B);
  settings.list_top = top;
  displaylist(B);
}
/* The 0-based row under (x, y), or -1; scroll buttons scroll. */
i64 queryscrollmenu_(Brush &B, i64 x, i64 y, i64 button) {
  if (inbox_(x, y, B.down)) {
    // Scrolls by three quarters of a page, so some rows stay in sight: with 8 visible rows the
    // list moves by 6.
    if (button) jumpscrollmenu(B, settings.list_top + (i64)(0.75 * B.visible));
    return -1;
  }
  if (inbox_(x, y, B.up)) {
    if (button) jumpscrollmenu(B, settings.list_top - (i64)(0.75 * B.visible));
    return -1;
  }
  if (inbox_(x, y, B.slider)) {
    // The fraction of the slider above the pointer. Half a page is taken off so the thumb centres
    // there: halfway down 100 rows with 10 visible gives row 45 on top.
    double f = (double)(B.slider.t - y) / (double)std::max<i64>(B.slider.t - B.slider.b, 1);
    if (button) jumpscrollmenu(B, (i64)(f * B.n - B.visible / 2.0));
    return -1;
  }
  // The top edge belongs to no row. Rows beyond the visible ones or past the last observation give
  // -1, like every other spot in the list.
  if (inbox_(x, y, B.rows) && y < B.rows.t) {
    i64 i = (B.rows.t - y) / B.lch;
    i64 item = settings.list_top + i;
    if (i < B.visible && item >= 0 && item < B.n) return item;
  }
  return -1;
}
// Redraws only the visible rows whose mark changed. It must run after result has its new values
// and while prev still holds those on the screen.
void updscrollmenu_(Brush &B, const std::vector<i64> &prev) {
  for (i64 i = 0; i < B.visible && settings.list_top + i < B.n; i++) {
    i64 row = settings.list_top + i, top = B.rows.t - i * B.lch, bottom = top - B.lch;
    i64 was = prev[(size_t)row], now = B.result[row];
    if (was == now) continue;
    // The frame shows whether a row is highlighted at all, so a change from one symbol to another
    // leaves it and swaps the mark alone.
    if ((was != 0) != (now != 0)) box_({B.rows.l, B.rows.r, bottom + 1, top - 1});
    if (was) mark(B.rows.l + B.lcw, (top + bottom) / 2, was + 1);
    if (now) mark(B.rows.l + B.lcw, (top + bottom) / 2, now + 1);
  }
}

/* ---- the control panel ---- */
void draw_brush_shape(Brush &B) {
  // Shows the brush in its true size at the centre of the size box. Being exclusive-or, it must be
  // called once before and once after a change of size.
  i64 cx = (B.bsize.l + B.bsize.r) / 2, cy = (B.bsize.b + B.bsize.t) / 2;
  box_({cx - settings.sx, cx + settings.sx, cy - settings.sy, cy + settings.sy});
}
// The square around symbol i, counted from 1, in the symbol box; drawing it shows or removes the
// current choice.
Box symbol_cell(Brush &B, int i) {
  i64 cx = (i64)(B.symbox.l + (i - 0.5) * B.cell), cy = (B.symbox.b + B.symbox.t) / 2, cw = char_w();
  return {cx - cw, cx + cw, cy - cw, cy + cw};
}
void draw_panel(Brush &B) {
  i64 ch = char_h(), cw = char_w(), R = (i64)AM(23) - ch / 8, W = R - 7 * cw - ch / 8, T = (i64)AM(25);
  if (settings.sx < 0) settings.sx = settings.sy = 5;
  float saved = AM(10);
  // The panel is laid down in colour 1 itself, and slot 10 is set to -1 at the end. Later
  // exclusive-or drawings in the same colour can then erase parts of it.
  AM(10) = 1;
  B.quit = {W, R, T - 12 * ch, T - 9 * ch};
  box_(B.quit);
  labelbox_(B.quit, B.quitting ? "Bye !" : "quit");
  B.pers = makemenu_(R, T - 13 * ch, {"persistent", "transient"}, 10);
  box_(B.pers.items[(size_t)settings.persistence - 1]);
  B.lab = makemenu_(R, B.pers.outer.b - ch, {"no label", "label"}, 10);
  box_(B.lab.items[(size_t)settings.labelling - 1]);
  i64 top = B.lab.outer.b - ch;
  B.bsize = {R - std::max<i64>(11 * cw, 15), R, top - 45, top};
  box_(B.bsize);
  labelbox_(B.bsize, "brush size");
  draw_brush_shape(B);
  top = B.bsize.b - ch;
  B.symbox = {W, R, top - 3 * ch, top};
  box_(B.symbox);
  // A quarter of the symbol box's width, which is 7 characters plus an eighth of the height, one
  // cell for each symbol.
  B.cell = (ch / 8 + 7 * cw) / 4;
  for (int i = 1; i <= 4; i++) {
    Box q = symbol_cell(B, i);
    mark((q.l + q.r) / 2, (q.b + q.t) / 2, i + 1);
    if (i == settings.symbol) box_(q);
  }
  AM(10) = -1;
  (void)saved;
}
/* One poll of the pointer; true when the pointer is over the control panel. */
bool qbrush_(Brush &B, bool redraw, i64 *x, i64 *y, i64 *button) {
  // The first call of a session draws the panel and reports the last known position with no
  // button, without polling. A replay makes just this one call, so it never touches the pointer.
  if (!B.panel_made || redraw) {
    draw_panel(B);
    B.panel_made = true;
    *x = settings.last_x, *y = settings.last_y, *button = 0;
    return false;
  }
  poll(x, y, button);
  if (inbox_(*x, *y, B.quit)) {
    new_reminder("press any button to quit brushing and return to Tovan");
    if (*button) {
      // Drawing "quit" again erases it, which frees the box for the farewell text.
      labelbox_(B.quit, "quit");
      labelbox_(B.quit, "Bye !");
      new_reminder("finished with brush");
      B.quitting = true;
    }
    return true;
  }
  if (checkmenu_(*x, *y, *button, B.pers, &settings.persistence)) return true;
  if (checkmenu_(*x, *y, *button, B.lab, &settings.labelling)) return true;
  if (inbox_(*x, *y, B.bsize)) {
    new_reminder("press Button 1 over corner of box and drag to desired brush shape ");
    if (*button) {
      i64 cx = (B.bsize.l + B.bsize.r) / 2, cy = (B.bsize.b + B.bsize.t) / 2;
      // The brush's corner follows the pointer, so the half sizes are its distances from the
      // centre. Pressing on the centre gives a brush of size zero, which selects the nearest
      // point.
      i64 nx = std::llabs(*x - cx), ny = std::llabs(*y - cy);
      if (nx != settings.sx || ny != settings.sy) {
        draw_brush_shape(B);
        settings.sx = nx, settings.sy = ny;
        draw_brush_shape(B);
      }
    }
    return true;
  }
  if (inbox_(*x, *y, B.symbox)) {
    if (*button) {
      // The cell number counts from 1. Integer division leaves a few units at the right edge that
      // would give 5, hence the range test below.
      int i = (int)((*x - B.symbox.l) / std::max<i64>(B.cell, 1)) + 1;
      if (i >= 1 && i <= 4 && i != settings.symbol) {
        box_(symbol_cell(B, settings.symbol));
        settings.symbol = i;
        box_(symbol_cell(B, i));
      }
    }
    return true;
  }
  return false;
}

// Writes or erases an observation's name in every scatterplot where it has a place, and flips its
// flag. The flag has to match the screen, or the next call does the opposite of what is wanted.
void toggle_label(Brush &B, i64 i) {
  for (i64 r = 1; r < B.c; r++)
    for (i64 k = 0; k < r; k++)
      if (B.scatter(k, r) && B.placed(k, r, i)) text(B.sx[(size_t)k][(size_t)i], B.sy[(size_t)r][(size_t)i], B.row_label(i), 0);
  (*B.labelled)[(size_t)i] ^= 1;
}

// Takes a selection over into the marks, the screen and the histograms. The screen is changed by
// erasing with old values and drawing with new ones, so the order of the steps below matters.
void apply(Brush &B, const std::vector<char> &sel, bool highlight) {
  std::vector<i64> nv((size_t)B.n);
  for (i64 i = 0; i < B.n; i++) {
    // In persistent mode unselected observations keep their mark, and selected ones get the symbol
    // or lose it. In transient mode the selection replaces everything, and the rest goes back to
    // 0.
    if (settings.persistence == 1) nv[(size_t)i] = sel[(size_t)i] ? (highlight ? settings.symbol : 0) : B.result[i];
    else nv[(size_t)i] = sel[(size_t)i] ? settings.symbol : 0;
  }
  bool changed = false;
  for (i64 i = 0; i < B.n; i++) changed |= nv[(size_t)i] != B.result[i];
  bool lab_on = settings.labelling == 2;
  // Labels follow the selection and not the marks, so this comes before the test for changed
  // marks: brushing points that are already highlighted still moves the names.
  for (i64 i = 0; i < B.n; i++)
    if ((sel[(size_t)i] && lab_on) != ((*B.labelled)[(size_t)i] != 0)) toggle_label(B, i);
  if (!changed) return;
  for (i64 i = 0; i < B.n; i++) {
    i64 was = B.result[i], now = nv[(size_t)i];
    if (was == now) continue;
    for (i64 r = 1; r < B.c; r++)
      for (i64 k = 0; k < r; k++) {
        if (!B.scatter(k, r) || !B.placed(k, r, i)) continue;
        i64 x = B.sx[(size_t)k][(size_t)i], y = B.sy[(size_t)r][(size_t)i];
        // Between two highlight symbols the old one is drawn again to erase it, then the new one
        // is drawn.
        if (was && now) mark(x, y, was + 1), mark(x, y, now + 1);
        else mark(x, y, (was ? was : now) + 1);
      }
  }
  // Erases the histograms while their old counts are still there; once result is updated they are
  // counted and drawn anew.
  if (B.hist) draw_hists(B);
  for (i64 i = 0; i < B.n; i++) B.result[i] = nv[(size_t)i];
  updscrollmenu_(B, B.prev);
  if (B.hist) count_hists(B), draw_hists(B);
  if (B.spin) rehighlightspin_(B.prev);
  // prev follows last, because the list and the spinning view have just used it to erase.
  for (i64 i = 0; i < B.n; i++) B.prev[(size_t)i] = B.result[i];
}

// The brushing loop. Each pass polls the pointer, lets the control panel take it, moves the brush,
// and turns a pressed button into a selection for apply(). A replay makes one pass that draws the
// panel, labels and brush, and then leaves.
void brush_(Brush &B, bool redraw) {
  float saved10 = AM(10);
  AM(10) = -1;
  if (!redraw) {
    // A new interaction starts from the default choices, while a replay keeps the ones in force;
    // the symbol starts at 1 in both.
    settings.persistence = 1, settings.labelling = 1, settings.sx = settings.sy = -1;
  }
  settings.symbol = 1;
  B.panel_made = false;
  tracked.on = false;
  i64 ch = char_h(), cw = char_w(), c = B.c;
  Box lq;
  if (B.spin) {
    i64 w = (i64)AM(20), h = (c + 1) / 2, xr = B.col[(size_t)c - 2].r;
    Box sq = {B.col[(size_t)h - 1].l, xr + 11 * w, B.row[(size_t)h - 1].b, B.row[1].t};
    // The view goes in the unused upper triangle. If it cannot be set up, brushing goes on without
    // it.
    if (!brushspinsetup_(B.data, B.n, B.p, B.cpos, B.ctext, B.result, sq, redraw)) B.spin = false;
    lq = {xr + w, xr + 10 * w, B.row[(size_t)c - 1].b, B.row[(size_t)h].t};
  } else if (c == 2) lq = {B.col[0].r + 1, B.col[0].r + 1 + 10 * cw, B.row[1].b, B.row[1].t};
  else if (c <= 4) lq = {B.col[(size_t)c - 2].l, B.col[(size_t)c - 2].r, B.row[(size_t)c - 2].b, B.row[1].t};
  else lq = {B.col[(size_t)c - 3].l, B.col[(size_t)c - 2].r, B.row[(size_t)c - 3].b, B.row[1].t};
  (void)ch;
  // The list box is placed where the lower triangle leaves room: for c = 4 that is column 2 beside
  // rows 1 and 2.
  makescrollmenu_(B, lq);
  std::vector<char> sel((size_t)B.n);
  for (;;) {
    i64 x, y, button;
    bool in_panel = qbrush_(B, false, &x, &y, &button);
    // toggle_label flips the flag as well as writing the name. Flipping it once beforehand leaves
    // the flag as it was, with the label now on the page.
    if (redraw) {
      for (i64 i = 0; i < B.n; i++)
        if ((*B.labelled)[(size_t)i]) {
          (*B.labelled)[(size_t)i] ^= 1;
          toggle_label(B, i);
        }
    }
    // The variable pair under the pointer, -1 for none. The tests are strict, so panel frames and
    // the gaps between them count as outside.
    i64 pk = -1, pr = -1;
    for (i64 r = 1; r < c; r++)
      if (B.row[(size_t)r].b < y && y < B.row[(size_t)r].t) pr = r;
    for (i64 k = 0; k + 1 < c; k++)
      if (B.col[(size_t)k].l < x && x < B.col[(size_t)k].r) pk = k;
    bool in_scatter = pk >= 0 && pr >= 0 && B.scatter(pk, pr);
    Box panel;
    if (pk >= 0 && pr >= 0) panel = {B.col[(size_t)pk].l, B.col[(size_t)pk].r, B.row[(size_t)pr].b, B.row[(size_t)pr].t};
    bool in_view = B.spin && spin_view_box(x, y);
    if (redraw) {
      if (in_scatter) drawbrush_(x, y, settings.sx, settings.sy, panel);
      else if (in_view) brushspin_brush(x, y, settings.sx, settings.sy);
      break;
    }
    settings.last_x = x, settings.last_y = y;
    // Outside the scatterplots this erases the brush. Inside the spinning view brushspin_ moves it
    // itself, so it is left alone here.
    if (!in_view) drawscatbrush_(x, y, settings.sx, settings.sy, panel, in_scatter);
    bool view_selected = false;
    if (in_view && !B.quitting && !in_panel) {
      std::fill(sel.begin(), sel.end(), 0);
      bool over = false;
      view_selected = brushspin_(x, y, button, settings.sx, settings.sy, sel, &over);
      if (!view_selected) continue;
    }
    if (B.quitting) break;
    if (in_panel) continue;
    i64 item = inbox_(x, y, B.list) ? queryscrollmenu_(B, x, y, button) : -1;
    bool highlight;
    // Code -1 highlights in both modes. Code 4 downlights in persistent mode and highlights in
    // transient mode. Other values, 0 included, only show the hint and select nothing.
    if (button == -1) highlight = true;
    else if (button == 4) highlight = settings.persistence == 2;
    else {
      new_reminder(settings.persistence == 1 ? "press Button 1 to highlight, Button 2 to downlight "
                                             : "press any button to highlight ");
      continue;
    }
    // A selection from the spinning view is already in sel and must not be cleared.
    if (!view_selected) std::fill(sel.begin(), sel.end(), 0);
    if (view_selected) {
    } else if (item >= 0) {
      sel[(size_t)item] = 1;
    } else if (pk >= 0 && pr == B.p && B.hist && pk < B.p) {
      if (!queryhist_(x, B.sx[(size_t)pk].data(), B.n, B.breaks[(size_t)pk], sel)) continue;
    } else if (in_scatter) {
      const std::vector<i64> &xs = B.sx[(size_t)pk], &ys = B.sy[(size_t)pr];
      if (settings.sx || settings.sy) {
        for (i64 i = 0; i < B.n; i++)
          sel[(size_t)i] = B.placed(pk, pr, i) && std::llabs(x - xs[(size_t)i]) <= settings.sx &&
                           std::llabs(y - ys[(size_t)i]) <= settings.sy;
      } else {
        // Without a brush area the nearest point is taken, measured by the larger of the two
        // distances and at most 16 units away. Of equally near points the first one wins.
        i64 best = -1, bd = 17;
        for (i64 i = 0; i < B.n; i++) {
          if (!B.placed(pk, pr, i)) continue;
          i64 d = std::max(std::llabs(x - xs[(size_t)i]), std::llabs(y - ys[(size_t)i]));
          if (d < bd) bd = d, best = i;
        }
        if (best >= 0) sel[(size_t)best] = 1;
      }
    } else {
      // A press outside every target changes nothing. An empty brush area inside a scatterplot
      // does reach apply(), and in transient mode that clears all highlights.
      continue;
    }
    apply(B, sel, highlight);
  }
  AM(10) = saved10;
}

}  // namespace

extern "C" {

/* The brushing command: the matrix, the interaction (mode 1) or the final
   picture without interaction (mode 2); count = the highlighted rows. */
void zbrshz_(float *data, f_int *rows, f_int *cols, f_int *hist, f_int *spin, int64_t *col_pos, char *col_text,
             int64_t *row_pos, char *row_text, int64_t *, int64_t *marks, int64_t *count, int64_t state) {
  bool redraw = state == 2;
  *count = 0;
  if (*rows < 1 || *cols < 2) {
    dmerro_("brushing needs at least one observation and two variables");
    return;
  }
  // The spinning view needs three axes, so with two variables it is dropped and brushing goes on.
  if (*cols < 3) *spin = 0;
  motif_noclip();
  zejecz_();
  float saved[DEV_NPARS];
  // Saves the whole parameter block, since layout and drawing change many slots; it is put back
  // before returning.
  std::memcpy(saved, bgrp_, sizeof saved);
  zejecz_();
  Brush B;
  B.n = *rows, B.p = *cols, B.hist = *hist ? 1 : 0, B.c = B.p + B.hist, B.spin = *spin != 0;
  B.data = data, B.cpos = col_pos, B.ctext = col_text, B.rpos = row_pos, B.rtext = row_text, B.result = marks;
  // Map elements stay where they are when others are added, so the pointer kept in B remains
  // valid.
  std::vector<char> &lab = labelled_of[marks];
  if (!redraw) lab.assign((size_t)B.n, 0);
  else lab.resize((size_t)B.n, 0);
  B.labelled = &lab;
  B.prev.assign(marks, marks + B.n);
  setupgrz_();
  if (redraw && rem.made) {
    // An empty text means the next reminder has nothing to erase; an old one would be drawn on the
    // page instead of removed.
    rem.shown.clear();
    reminderline();
  } else {
    setupreminder();
  }
  if (scale_(B)) {
    plotprs_(B);
    // A replay does not poll: it must leave the pointer state of an
    // interaction that may be running to that interaction.
    if (!redraw) startpoll_();
    brush_(B, redraw);
    if (!redraw) endpoll_();
  }
  // Counted from the marks as the interaction left them; any nonzero symbol counts as highlighted.
  for (i64 i = 0; i < B.n; i++) *count += marks[i] != 0;
  std::memcpy(bgrp_, saved, sizeof saved);
  motif_flush();
}

}  // extern "C"

/* ================= spinning ================= */
namespace {

/* The state of one spinning entry: axes, scaled data (units of 2^-18 device
   unit) and the rotation matrix (units of 2^-24), all 64-bit so that many
   rescalings cannot overflow. */
struct SpinState {
  i64 n = 0, p = 0;
  // The variable shown on each of the three axes. In m the row is the direction on the screen
  // (across, up, towards the viewer) and the column is the axis.
  int ax[3] = {0, 1, 2};
  std::vector<i64> data;
  i64 m[3][3] = {};
  // Used as a shift count: one step turns the cloud by about 2 to the power -speed radians, so a
  // smaller number is faster.
  double speed = 13;
};
// Keyed by the address of the entry's data, so a replay finds the view it was left with.
std::map<const float *, SpinState> spin_states;

const i64 ONE = 16777216;
const double SLOWEST = 15.5, FASTEST = 5.5, STEP = 0.1;

// The one view being worked on, shared by the spinning command and the view inside brushing; each
// starts by resetting it. co holds the rotated coordinates, px and py the positions on the screen,
// which replotpoints() needs to erase them.
struct View {
  SpinState *st = nullptr;
  i64 n = 0, p = 0, cx = 0, cy = 0;
  std::vector<i64> co[3], old[3], px, py;
  // observations missing on one of the three axes (now and when last drawn): not shown, never chosen
  std::vector<char> gone, gone_drawn;
  i64 oldm[3][3] = {};
  bool lines = false, shown = false;
  const int64_t *high = nullptr;
  const int64_t *pos = nullptr;
  const char *text = nullptr;
  // controls
  Box quit, up, left, right, down, circle, speed, bigger, smaller, reset, chooser;
  i64 f = 1, cw = 1;
} view;
// The two rows of the matrix that the current rotation mixes; they stay in force until another
// control is pressed.
int pair_first = 0, pair_second = 1;  // "circle"

void identity(SpinState &s) {
  for (int r = 0; r < 3; r++)
    for (int k = 0; k < 3; k++) s.m[r][k] = r == k ? ONE : 0;
}
// Computes all rotated coordinates afresh from the scaled data and the matrix. It is needed after
// a change of axis, scale or matrix; rotation steps update the coordinates directly instead.
void newpoints() {
  SpinState &s = *view.st;
  view.gone.assign((size_t)view.n, 0);
  for (i64 i = 0; i < view.n; i++) {
    for (int k = 0; k < 3; k++)
      if (s.data[(size_t)(s.ax[k] * view.n + i)] == MISSING) view.gone[(size_t)i] = 1;
    for (int r = 0; r < 3; r++) {
      i64 sum = 0;
      if (!view.gone[(size_t)i])
        for (int k = 0; k < 3; k++) sum += (s.m[r][k] >> 12) * (s.data[(size_t)(s.ax[k] * view.n + i)] >> 12);
      view.co[r][(size_t)i] = sum;
    }
  }
}
// Drops the 18 fraction bits and moves the origin to the centre of the view.
i64 sx_of(i64 v) { return (v >> 18) + view.cx; }
i64 sy_of(i64 v) { return (v >> 18) + view.cy; }
void draw_point(i64 i, i64 x, i64 y) {
  i64 h = view.high ? view.high[i] : 0;
  mark(x, y, h > 0 ? h + 1 : 1);
}
void draw_axes(const i64 m[3][3]) {
  // A matrix entry of 1.0 shifted by 18 is 64, so an axis lying in the plane of the screen is 64
  // device units long.
  for (int k = 0; k < 3; k++) line(view.cx, view.cy, (m[0][k] >> 18) + view.cx, (m[1][k] >> 18) + view.cy);
}
void storeoldpoints() {
  // Keeps what is now on the screen, most of all the matrix: replotpoints() erases the axes with
  // it and spinpoints() starts its next step from it.
  for (int r = 0; r < 3; r++) view.old[r] = view.co[r];
  std::memcpy(view.oldm, view.st->m, sizeof view.oldm);
}
/* Whether the segment from observation i - 1 to i, or the point i, is drawn. */
bool drawn(const std::vector<char> &gone, i64 i) {
  // In line mode this reads the observation before i, so callers test i > 0 first.
  return !gone[(size_t)i] && !(view.lines && gone[(size_t)i - 1]);
}
// The first drawing, with nothing to erase. It records positions, gaps and matrix, on which every
// later replotpoints() builds.
void plotpoints() {
  view.gone.resize((size_t)view.n, 0);
  for (i64 i = 0; i < view.n; i++) {
    view.px[(size_t)i] = sx_of(view.co[0][(size_t)i]), view.py[(size_t)i] = sy_of(view.co[1][(size_t)i]);
    if (view.lines) {
      if (i > 0 && drawn(view.gone, i))
        line(view.px[(size_t)i - 1], view.py[(size_t)i - 1], view.px[(size_t)i], view.py[(size_t)i]);
    } else if (drawn(view.gone, i)) {
      draw_point(i, view.px[(size_t)i], view.py[(size_t)i]);
    }
  }
  view.gone_drawn = view.gone;
  draw_axes(view.st->m);
  storeoldpoints();
}
void replotpoints() {
  // All new positions are worked out before any drawing: a line segment needs the old and new
  // place of two neighbours, so px and py must stay whole until the loop is over.
  std::vector<i64> nx((size_t)view.n), ny((size_t)view.n);
  for (i64 i = 0; i < view.n; i++) nx[(size_t)i] = sx_of(view.co[0][(size_t)i]), ny[(size_t)i] = sy_of(view.co[1][(size_t)i]);
  const std::vector<char> &was = view.gone_drawn, &now = view.gone;
  for (i64 i = 0; i < view.n; i++) {
    if (view.lines) {
      if (i > 0) {
        // The old piece is erased by the gaps of the last drawing and the new one drawn by the
        // present gaps, as a changed axis can hide or show an observation.
        if (drawn(was, i)) line(view.px[(size_t)i - 1], view.py[(size_t)i - 1], view.px[(size_t)i], view.py[(size_t)i]);
        if (drawn(now, i)) line(nx[(size_t)i - 1], ny[(size_t)i - 1], nx[(size_t)i], ny[(size_t)i]);
      }
    } else {
      if (drawn(was, i)) draw_point(i, view.px[(size_t)i], view.py[(size_t)i]);
      if (drawn(now, i)) draw_point(i, nx[(size_t)i], ny[(size_t)i]);
    }
  }
  view.gone_drawn = view.gone;
  view.px = nx, view.py = ny;
  draw_axes(view.oldm);
  draw_axes(view.st->m);
  storeoldpoints();
}
// Turns rows a and b by the angle 2^-sp with shifts alone, taking the cosine as 1 - angle^2 / 2
// and the sine as the angle. For sp = 5 that is 1/32 radian, with 1 - 1/2048 as the cosine.
void spinpoints(int a, int b, i64 sp) {
  for (i64 i = 0; i < view.n; i++) {
    i64 u = view.co[a][(size_t)i], w = view.co[b][(size_t)i];
    view.co[a][(size_t)i] = u - (u >> (2 * sp + 1)) + (w >> sp);
    view.co[b][(size_t)i] = w - (u >> sp) - (w >> (2 * sp + 1));
  }
  i64(&m)[3][3] = view.st->m;
  for (int k = 0; k < 3; k++) {
    // Reads the matrix as last drawn, so each step must be followed by replotpoints(), which
    // stores the new one. Two steps in a row would turn the matrix only once.
    i64 u = view.oldm[a][k], w = view.oldm[b][k];
    m[a][k] = u - (u >> (2 * sp + 1)) + (w >> sp);
    m[b][k] = w - (u >> sp) - (w >> (2 * sp + 1));
  }
}
// Writes the variable names at the ends of the axes, in exclusive-or, where the present matrix
// puts them.
void write_axis_labels() {
  for (int k = 0; k < 3; k++)
    text((view.st->m[0][k] >> 18) + view.cx, (view.st->m[1][k] >> 18) + view.cy, view.text + view.pos[view.st->ax[k]], 0);
}
void labelaxes() {
  if (view.shown) return;
  write_axis_labels();
  view.shown = true;
}
// Must be called before the matrix or the axis variables change, as it finds the names to erase
// from them. The flag keeps writing and erasing in turn.
void unlabelaxes() {
  if (!view.shown) return;
  write_axis_labels();
  view.shown = false;
}
// Multiplies the scaled data by 1 + factor, with missing values left as they are. Enlarging and
// then diminishing by 10 percent gives 1.1 * 0.9 = 0.99, not the starting size.
void rescale(double factor) {
  for (i64 &d : view.st->data)
    if (d != MISSING) d = (i64)std::llround((double)d * (1 + factor));
  newpoints();
  replotpoints();
}
void resetaxes() { identity(*view.st); }

void draw_speed_line() {
  // The slowest speed is at the left edge. At 13 the line stands at (13 - 15.5) / -10 = 0.25 of
  // the width.
  i64 x = (i64)(view.speed.l + (view.st->speed - SLOWEST) / (-10.0) * (double)(view.speed.r - view.speed.l));
  line(x, view.speed.b, x, view.speed.t);
}
void mkspinmenu_(i64 right, i64 top) {
  i64 cw = (i64)AM(20), ch = (i64)AM(21), h = 3 * ch / 2;
  view.quit = {right - 13 * cw, right - 3 * cw, top - 4 * h, top - 3 * h};
  i64 ut = view.quit.b - h;
  view.up = {right - 12 * cw, right - 6 * cw, ut - 3 * ch, ut};
  view.left = {right - 18 * cw, right - 12 * cw, ut - 6 * ch, ut - 3 * ch};
  view.right = {right - 6 * cw, right, ut - 6 * ch, ut - 3 * ch};
  view.down = {right - 12 * cw, right - 6 * cw, ut - 9 * ch, ut - 6 * ch};
  // Lies between the four arrow boxes, one unit inside them, because edges drawn on top of each
  // other would cancel.
  view.circle = {view.up.l + 1, view.up.r - 1, view.left.b + 1, view.left.t - 1};
  i64 l = view.quit.l, r = view.quit.r;
  view.speed = {l, r, view.down.b - h - h, view.down.b - h};
  view.bigger = {l, r, view.speed.b - h - h, view.speed.b - h};
  view.smaller = {l, r, view.bigger.b - 2 - h, view.bigger.b - 2};
  view.reset = {l, r, view.smaller.b - ch - h, view.smaller.b - ch};
  struct {
    Box *b;
    const char *s;
  } all[] = {{&view.quit, "quit"},     {&view.up, "up"},         {&view.left, "left"},
             {&view.right, "right"},   {&view.down, "down"},     {&view.circle, "circle"},
             {&view.speed, "speed"},   {&view.bigger, "bigger"}, {&view.smaller, "smaller"},
             {&view.reset, "reset axes"}};
  for (auto &a : all) box_(*a.b), labelbox_(*a.b, a.s);
  draw_speed_line();
}

i64 cv_row_y(i64 j) { return view.chooser.t - view.f / 2 - j * view.f; }
// Each variable has a row of three cells for X, Y and Z. Axis 0 is centred 2.5 cells from the
// right edge, axis 2 half a cell.
i64 cv_col_x(int a) { return view.chooser.r - (i64)((2.5 - a) * (double)view.f); }
// Toggles the framed letter of one axis at its present variable. It is called before and after a
// change of variable, to erase and to redraw.
void cv_mark(int a) {
  i64 hs = view.f / 2 - 1, x = cv_col_x(a), y = cv_row_y(view.st->ax[a]);
  Box q = {x - hs, x + hs, y - hs, y + hs};
  box_(q);
  labelbox_(q, a == 0 ? "X" : a == 1 ? "Y" : "Z");
}
void makecvmenu_(i64 right, i64 top) {
  i64 cw = (i64)AM(20), f = (i64)AM(21);
  view.f = f, view.cw = cw;
  view.chooser = {right - 3 * f - 14 * cw - 1, right - 1, top - f * view.p, top};
  box_(view.chooser);
  for (i64 j = 0; j < view.p; j++) text(view.chooser.l + cw / 2, cv_row_y(j), view.text + view.pos[j], 0);
  for (i64 k = 1; k <= 3; k++) line(right - 1 - k * f, view.chooser.b, right - 1 - k * f, view.chooser.t);
  SpinState &s = *view.st;
  // Repeated axes are only reported; the menu and the cloud are drawn all the same.
  if (s.ax[0] == s.ax[1] || s.ax[0] == s.ax[2] || s.ax[1] == s.ax[2]) {
    std::fputs("repeated values in displaycvmenu\n", stderr);
    std::fputs("problem in initialization\n", stderr);
  }
  for (int a = 0; a < 3; a++) cv_mark(a);
  // The menu routine also makes the first drawing of the cloud, so the caller needs no separate
  // plot.
  newpoints();
  AM(10) = -1;
  plotpoints();
}
void changevar(int a, int var) {
  SpinState &s = *view.st;
  for (int b = 0; b < 3; b++)
    if (b != a && s.ax[b] == var) return;  // one variable on two axes: refused
  if (s.ax[a] == var) return;
  // The cell mark and the axis names are erased while ax still holds the old variable; after the
  // change neither could be found again.
  cv_mark(a);
  unlabelaxes();
  s.ax[a] = var;
  cv_mark(a);
  newpoints();
  replotpoints();
  labelaxes();
}
// Returns true anywhere in the chooser, also off the cells, so that the caller does not rotate
// while a variable is being picked.
bool querycvmenu_(i64 x, i64 y, i64 button) {
  if (!inbox_(x, y, view.chooser)) return false;
  new_reminder("assign one variable to each axis");
  if (!button) return true;
  i64 hs = view.f / 2 - 1;
  for (i64 j = 0; j < view.p; j++)
    for (int a = 0; a < 3; a++)
      if (std::llabs(x - cv_col_x(a)) <= hs && std::llabs(y - cv_row_y(j)) <= hs) {
        changevar(a, (int)j);
        return true;
      }
  return true;
}

/* One poll's control handling: sets the rotation pair, no-rotation and quit. */
void qspin_(i64 x, i64 y, i64 button, bool *norot, bool *quit) {
  *norot = false, *quit = false;
  // Each control names two matrix rows to mix. Left and right use the same pair in opposite order,
  // which reverses the turn.
  struct {
    Box *b;
    int first, second;
    const char *msg;
  } pairs[] = {{&view.left, 0, 2, "press button to spin to left"},
               {&view.up, 1, 2, "press button to spin upwards"},
               {&view.right, 2, 0, "press button to spin to right"},
               {&view.down, 2, 1, "press button to spin to downwards"},
               {&view.circle, 0, 1, "press button to spin to clockwise"}};
  for (auto &q : pairs)
    if (inbox_(x, y, *q.b)) {
      new_reminder(q.msg);
      // Only the plane is chosen here; the caller makes the rotation step. Since the pair is kept,
      // a button pressed away from the controls goes on turning the same way.
      if (button) pair_first = q.first, pair_second = q.second;
      return;
    }
  if (inbox_(x, y, view.quit)) {
    new_reminder("press button to quit and return to Tovan");
    if (button) {
      labelbox_(view.quit, "quit");
      labelbox_(view.quit, "Bye !");
      new_reminder("finished with spin ");
      *quit = true;
    }
    *norot = true;
    return;
  }
  if (inbox_(x, y, view.speed)) {
    new_reminder("press button when cursor is at desired speed");
    if (button) {
      // Truncated to a whole number, since it serves as a shift count: the middle of the bar is
      // 10.5 and gives 10, the left edge 15 and the right edge 5.
      double sp = (double)(i64)((double)(x - view.speed.l) / (double)(view.speed.r - view.speed.l) *
                                    (FASTEST - SLOWEST) + SLOWEST);
      if (sp != view.st->speed) {
        // Erases the line at the old speed before the field changes, then draws it at the new one.
        draw_speed_line();
        view.st->speed = sp;
        draw_speed_line();
      }
    }
    return;
  }
  if (inbox_(x, y, view.bigger) || inbox_(x, y, view.smaller)) {
    bool big = inbox_(x, y, view.bigger);
    new_reminder(big ? "press button to enlarge scale by 10 percent" : "press button to diminish scale by 10 percent");
    if (button) {
      rescale(big ? STEP : -STEP);
      // The new size is shown first, then the pause keeps one press from being read at many polls
      // and scaling the cloud again and again.
      motif_flush();
      sleep(1);
    }
    *norot = true;
    return;
  }
  if (inbox_(x, y, view.reset)) {
    new_reminder("press button to reset axes to x horizontal, y vertical, and z at you");
    if (button) {
      // The names go first, at the places given by the old matrix, and return once the axes are
      // reset.
      unlabelaxes();
      resetaxes();
      newpoints();
      replotpoints();
      labelaxes();
    }
    *norot = true;
    return;
  }
  if (querycvmenu_(x, y, button)) {
    *norot = true;
    return;
  }
  new_reminder("");
}

/* ---- the view inside brushing ---- */
Box bview;
// Keeps spin_view_box() from claiming the pointer before the view has been set up, or after a
// setup that failed.
bool bspin_ready = false;
// Points into the global view, whose address does not change when it is reset by assignment. The
// order matches the names in mkbrushspinmenu_.
Box *bcontrols[] = {&view.up, &view.left, &view.right, &view.down, &view.circle,
                    &view.speed, &view.bigger, &view.smaller, &view.reset};

void mkbrushspinmenu_(i64 right, i64 top) {
  i64 b = 6 * (i64)(AM(20) * AM(18) / AM(89)), c = (i64)(AM(21) * AM(18) / AM(89)), e = c / 8;
  view.up = {right - 2 * b - e, right - b - e, top - 2 * e - c, top - e};
  view.left = {view.up.l - b, view.up.l, view.up.b - e - c, view.up.b - e};
  view.right = {view.up.r, view.up.r + b, view.left.b, view.left.t};
  view.down = {view.up.l, view.up.r, view.left.b - e - c, view.left.b - e};
  view.circle = {view.up.l + e, view.up.r - e, view.left.b + e, view.left.t - e};
  i64 l = view.up.l, r = view.up.r;
  view.speed = {l, r, view.down.b - e - c, view.down.b - e};
  view.bigger = {l, r, view.speed.b - e - c, view.speed.b - e};
  view.smaller = {l, r, view.bigger.b - e - c, view.bigger.b - e};
  view.reset = {l, r, view.smaller.b - e - c, view.smaller.b - e};
  // With the right edge left of the left one, inbox_ is false for every point, so qspin_ cannot
  // quit from here.
  view.quit = {0, -1, 0, -1};  // quitting is the brushing panel's
  const char *names[] = {"up", "left", "right", "down", "circle", "speed", "bigger", "smaller", "reset axes"};
  for (int i = 0; i < 9; i++) box_(*bcontrols[i]), labelbox_(*bcontrols[i], names[i]);
  draw_speed_line();
}

bool spin_view_box(i64 x, i64 y) { return bspin_ready && inbox_(x, y, bview); }

bool brushspinsetup_(const float *data, i64 n, i64 p, const int64_t *pos, const char *text, const int64_t *high,
                     const Box &q, bool redraw) {
  bspin_ready = false;
  auto found = spin_states.find(data);
  // A stored view is taken over only if it has the same number of observations and variables;
  // otherwise a replay starts from the first view.
  if (found == spin_states.end() || found->second.n != n || found->second.p != p) redraw = false;
  SpinState &st = spin_states[data];
  view = View{};
  view.st = &st, view.n = n, view.p = p, view.lines = false, view.high = high, view.pos = pos, view.text = text;
  for (int r = 0; r < 3; r++) view.co[r].assign((size_t)n, 0), view.old[r] = view.co[r];
  view.px.assign((size_t)n, 0), view.py = view.px;
  i64 s = std::min(q.r - q.l, q.t - q.b) / 2;
  view.cx = q.l + s, view.cy = q.b + s;
  if (!redraw) {
    st.n = n, st.p = p, st.ax[0] = 0, st.ax[1] = 1, st.ax[2] = 2, st.speed = 13;
    identity(st);
    st.data.assign((size_t)(n * p), 0);
    // The data run to 0.66 of half the view, in units of 2^-18: with s = 100 that is 66 device
    // units either way. The remainder is room for points that turn outwards.
    i64 lim = (i64)((double)s * 262144.0 * 0.66);
    // All variables are scaled together as one long vector, so their sizes relative to each other
    // are kept; the scatterplot matrix scales each one by itself.
    if (!scalevar_(data, n * p, -lim, lim, st.data.data())) return false;
  }
  bview = q;
  AM(10) = -1;
  box_(q);
  mkbrushspinmenu_(q.r, q.t);
  makecvmenu_(q.r, view.reset.b - (i64)(AM(21) * AM(18) / AM(89)) / 8);
  labelaxes();
  bspin_ready = true;
  return true;
}


void brushspin_brush(i64 x, i64 y, i64 sx, i64 sy) { drawbrush_(x, y, sx, sy, bview); }

/* The pointer over the view: controls rotate, elsewhere the brush follows it
   and a button selects from the plotted positions.  True when a selection was made. */
bool brushspin_(i64 x, i64 y, i64 button, i64 sx, i64 sy, std::vector<char> &sel, bool *over) {
  bool norot = false, quit = false;
  bool on_control = false;
  for (Box *b : bcontrols) on_control |= inbox_(x, y, *b);
  on_control |= inbox_(x, y, view.chooser);
  *over = on_control;
  if (on_control) {
    // The brush is taken off the screen while the pointer is on a control.
    erasescatbrush_();
    // These controls do their own redrawing in qspin_, so no rotation step may follow.
    bool acting = inbox_(x, y, view.bigger) || inbox_(x, y, view.smaller) || inbox_(x, y, view.reset) ||
                  inbox_(x, y, view.chooser);
    qspin_(x, y, button, &norot, &quit);
    if (acting) return false;
    if (button) {
      // The names are hidden while the cloud turns, as their places depend on the matrix, and
      // return when the button is up.
      unlabelaxes();
      spinpoints(pair_first, pair_second, (i64)view.st->speed);
      replotpoints();
    } else {
      labelaxes();
    }
    return false;
  }
  new_reminder("");
  drawscatbrush_(x, y, sx, sy, bview, true);
  if (!button) return false;
  if (sx || sy) {
    for (i64 i = 0; i < view.n; i++)
      sel[(size_t)i] = !view.gone[(size_t)i] && std::llabs(x - view.px[(size_t)i]) <= sx &&
                       std::llabs(y - view.py[(size_t)i]) <= sy;
  } else {
    i64 best = -1, bx = 17, by = 17;
    for (i64 i = 0; i < view.n; i++) {
      if (view.gone[(size_t)i]) continue;
      i64 dx = std::llabs(x - view.px[(size_t)i]), dy = std::llabs(y - view.py[(size_t)i]);
      // A candidate must be nearer in both directions to replace the best one: after distances (5,
      // 2), a point at (3, 4) is not taken.
      if (dx < bx && dy < by) bx = dx, by = dy, best = i;
    }
    if (best >= 0) sel[(size_t)best] = 1;
  }
  return true;
}

// Redraws the points whose mark changed. view.high already shows the new marks, so the old symbol
// to erase comes from prev.
void rehighlightspin_(const std::vector<i64> &prev) {
  for (i64 i = 0; i < view.n; i++) {
    i64 now = view.high[i], was = prev[(size_t)i];
    if (now == was || view.gone[(size_t)i]) continue;
    mark(view.px[(size_t)i], view.py[(size_t)i], was > 0 ? was + 1 : 1);
    mark(view.px[(size_t)i], view.py[(size_t)i], now > 0 ? now + 1 : 1);
  }
}

}  // namespace

extern "C" {

/* The spinning command: rotate a cloud of three of p variables (mode 1), or
   draw its last view once the pointer is over the window (mode 2). */
void zspinz_(float *data, f_int *points, f_int *vars, int64_t *pos, char *text, char type, int64_t *highlight,
             int64_t state) {
  bool redraw = state == 2;
  if (*points < 1 || *vars < 3) {
    dmerro_("spinning needs at least one point and three variables");
    return;
  }
  motif_noclip();
  zejecz_();
  float saved[DEV_NPARS];
  std::memcpy(saved, bgrp_, sizeof saved);
  zejecz_();
  // A replay whose entry has no view yet (a copy's own display list holds
  // its own data) starts from the first view, but is still only drawn: it
  // must not turn into an interaction inside the replay.
  auto found = spin_states.find(data);
  // A stored view is reused only by a replay whose observation and variable counts agree with it.
  bool fresh = !redraw || found == spin_states.end() || found->second.n != *points || found->second.p != *vars;
  SpinState &st = spin_states[data];
  view = View{};
  view.st = &st, view.n = *points, view.p = *vars, view.lines = type == 'l', view.high = highlight;
  view.pos = pos, view.text = text;
  for (int r = 0; r < 3; r++) view.co[r].assign((size_t)view.n, 0), view.old[r] = view.co[r];
  view.px.assign((size_t)view.n, 0), view.py = view.px;
  float saved10 = AM(10);
  AM(10) = -1;
  i64 s = (i64)std::min(AM(23) - AM(22), AM(25) - AM(24)) / 2;
  view.cx = (i64)AM(22) + s, view.cy = (i64)AM(24) + s;
  bool ok = true;
  if (fresh) {
    st.n = view.n, st.p = view.p, st.ax[0] = 0, st.ax[1] = 1, st.ax[2] = 2, st.speed = 13;
    identity(st);
    st.data.assign((size_t)(view.n * view.p), 0);
    i64 lim = (i64)((double)s * 262144.0 * 0.66);
    ok = scalevar_(data, view.n * view.p, -lim, lim, st.data.data());
  }
  if (ok) {
    setupgrz_();
    mkspinmenu_((i64)AM(23), (i64)AM(25));
    makecvmenu_((i64)AM(23), view.reset.b - (i64)AM(21));
    if (redraw && rem.made) {
      rem.shown.clear();
      reminderline();
    } else {
      setupreminder();
    }
    labelaxes();
    // With VOREL_SPIN_STEPS set, the rotation steps drawn and the time from
    // the first to the last go to the standard error stream on quitting
    // (for measuring; nothing is counted otherwise).
    static const bool count_steps = std::getenv("VOREL_SPIN_STEPS") != nullptr;
    long steps = 0;
    std::chrono::steady_clock::time_point first, last;
    // A replay does not poll: it must leave the pointer state of an
    // interaction that may be running (its own or another window's) as it is.
    if (!redraw) startpoll_();
    for (;;) {
      i64 x = -1, y = -1, button = 0;
      // A replay draws the view once and does not wait for the pointer to
      // come into the main window (a copy's redraw, or an exposure while the
      // pointer is elsewhere, held the program, and the engine, until it did).
      if (!redraw) poll(&x, &y, &button);
      bool norot, quit;
      qspin_(x, y, button, &norot, &quit);
      // A replay leaves after one pass, with no rotation step and no wait.
      if (quit || redraw) break;
      // Over the choosers and the one-time controls nothing turns, and the names stay as they are.
      if (norot) continue;
      if (button) {
        unlabelaxes();
        spinpoints(pair_first, pair_second, (i64)st.speed);
        replotpoints();
        if (count_steps) {
          last = std::chrono::steady_clock::now();
          // The clock starts after the first step, so the reported time covers one interval fewer
          // than there are steps.
          if (steps++ == 0) first = last;
        }
      } else {
        labelaxes();
      }
    }
    if (!redraw) endpoll_();
    if (count_steps && !redraw)
      std::fprintf(stderr, "spin steps: %ld in %.6f s\n", steps, std::chrono::duration<double>(last - first).count());
  } else {
    // Data without any finite value has no view, so the entry made above is dropped and a later
    // replay does not find it.
    spin_states.erase(data);
  }
  AM(10) = saved10;
  std::memcpy(bgrp_, saved, sizeof saved);
  motif_flush();
}

/* A copied display-list entry (Graph -> Copy) takes the view of the entry it
   copies, so that the copy shows what the window shows: the variables,
   rotation, scale and speed of now, also while the spin still runs. */
void spin_copy_state(const float *from, const float *to) {
  auto found = spin_states.find(from);
  // Without a stored view there is nothing to copy, and the new entry starts from the first view
  // when it is drawn.
  if (found == spin_states.end() || from == to) return;
  // A full copy with its own data and matrix, so turning one entry afterwards does not move the
  // other.
  SpinState copy = found->second;
  spin_states[to] = std::move(copy);
}

/* The view of an entry that is being deleted (with a copied window) goes too. */
void spin_forget_state(const float *data) { spin_states.erase(data); }

/* Erases the tracked brush rectangle, if one is on the screen. */
void erasescatbrush_(void) { drawscatbrush_(0, 0, 0, 0, Box{}, false); }

/* Shows a reminder of one blank in place of the current one. */
void deletereminder(void) { new_reminder(" "); }

/* Shows a reminder given with its length; the text need not end with a zero byte. */
void newreminder_(const char *text, const f_int *length) {
  // Stops at the given length or at a zero byte, whichever comes first. No text or a length of 0
  // or less gives an empty reminder, which clears the line.
  std::string t(text, text && *length > 0 ? strnlen(text, (size_t)*length) : 0);
  new_reminder(t.c_str());
}

/* The reminder line and its text stay until the page is cleared. */
void unsetreminder(void) {}

}  // extern "C"
