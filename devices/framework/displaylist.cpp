/*
 * displaylist.cpp — the page's display list, its eject, redraw and print
 * replays.
 *
 * Each drawing command is appended after the device module drew it, as an
 * entry owning private copies of its arrays.  A new page cuts the list back
 * to one kind-7 entry holding the whole parameter block as the page starts,
 * so every replay begins by establishing the page's state.
 *
 * Kinds: 1 lines, 2 polygon, 3 points, 4 segments, 5 text, 6 parameter
 * changes, 7 parameter block, 8 brushing, 9 spinning, 10 image.
 */
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework.h"

// Keeps the drawing commands of the current page in a linked list and plays them back, to the
// screen in refresh_display or to a print writer in replay. The recording functions build an
// entry, copy their arrays into it and append it to displayhead; dxytake takes the caller's arrays
// over instead. Replaying changes the parameter block bgrp_ that live drawing uses, so the replays
// and eject_list hold a saved_block and restore it before they return. freeentry releases the
// arrays with std::free, so they must come from the matching allocator.
displaylist *displayhead = nullptr;
// refresh_display does nothing while can_refresh is 0, and sets refreshing_now to 1 while it
// redraws. The last two decide whether brushing and spinning plots are drawn again on the screen;
// the print replay does not look at them.
int can_refresh = 1, refreshing_now = 0, redisplay_brush = 0, redisplay_spin = 0;

namespace {

// Copies n elements into zeroed memory. A count of zero or less still gives one zeroed element
// rather than null, and a null source gives n zeros, which dbrshz_ uses for its marks.
template <class T>
T *dup(const T *p, f_int n) {
  if (n <= 0) return static_cast<T *>(my_calloc(1, sizeof(T)));
  T *q = static_cast<T *>(my_calloc((size_t)n, sizeof(T)));
  if (p) std::memcpy(q, p, (size_t)n * sizeof(T));
  return q;
}

dl_entry *make(int kind) {
  dl_entry *e = new dl_entry;
  e->kind = kind;
  return e;
}

void add(dl_entry *e) { displayhead = appendlist(displayhead, e); }

dl_entry *xy_entry(int kind, const float *x, const float *y, f_int n) {
  dl_entry *e = make(kind);
  e->a = dup(x, n);
  e->b = dup(y, n);
  e->n = n;
  add(e);
  return e;
}

// Called after a replayed entry of kind 6 or 7 has put its parameters back, so that AM(96) is -1
// whatever the entry recorded.
void set_err() { AM(96) = -1; }

}  // namespace

extern "C" {

void dinitz_(const float *values, f_int n) {
  dl_entry *e = make(7);
  e->a = dup(values, n);
  e->n = n;
  add(e);
}
// n counts the floats in the array, not the pairs, since it is the length of the copy.
void ddiffz_(const float *pairs, f_int n) {
  dl_entry *e = make(6);
  e->a = dup(pairs, n);
  e->n = n;
  add(e);
}
void dlinsz_(const float *x, const float *y, f_int n) { xy_entry(1, x, y, n); }
void dpolyz_(const float *x, const float *y, f_int n) { xy_entry(2, x, y, n); }
void dpntsz_(const float *x, const float *y, f_int n) { xy_entry(3, x, y, n); }
void dsegsz_(const float *x0, const float *y0, const float *x1, const float *y1, f_int n) {
  dl_entry *e = make(4);
  e->a = dup(x0, n);
  e->b = dup(y0, n);
  e->c = dup(x1, n);
  e->d = dup(y1, n);
  e->n = n;
  add(e);
}
void dtextz_(float x, float y, const char *text, f_int n, float adj) {
  dl_entry *e = make(5);
  e->x = x;
  e->y = y;
  // One element more than n leaves room for the terminator, and copy_displaylist relies on that
  // size when it copies the text.
  e->text = dup(text, n + 1);
  e->text[n] = '\0';
  e->n = n;
  e->adj = adj;
  add(e);
}
// The result is stored back because eject_list makes a list when there is none yet.
void dejecz_(void) { displayhead = eject_list(displayhead); }

int newly_exposed(void) { return 0; }
void dim_display(void) {}
void undim_display(void) {}

// Redraws the page from its first entry and returns 1, or returns 0 without touching the screen
// when redrawing is off or there is no list.
int refresh_display(void) {
  if (!can_refresh || !displayhead) return 0;
  // Holds the parameters in force before the redraw. The entries overwrite bgrp_ as they play, and
  // without the restore later drawing would go on from replayed values.
  saved_block saved;
  refreshing_now = 1;
restart:
  // The page is cleared in its own starting state (the list's first entry),
  // not in the colours in force at its end: a page begun in the colour
  // scheme's background whose drawing went on in true colour was otherwise
  // redrawn on the true-colour background.
  if (dl_entry *e = displayhead->first; e && e->kind == 7) std::memcpy(bgrp_, e->a, (size_t)e->n * sizeof(float));
  zejecz_();
  for (dl_entry *e = displayhead->first; e; e = e->next) {
    if (newly_exposed()) {
      zflshz_();
      saved.restore();
      goto restart;
    }
    switch (e->kind) {
      case 1: zlinsz_(e->a, e->b, &e->n); break;
      case 2: zpolyz_(e->a, e->b, &e->n); break;
      case 3: zpntsz_(e->a, e->b, &e->n); break;
      case 4: zsegsz_(e->a, e->b, e->c, e->d, &e->n); break;
      // The length goes in twice, by address as an ordinary argument and by value at the end, the
      // way Fortran passes the length of a character argument.
      case 5: ztextz_(&e->x, &e->y, e->text, &e->n, &e->adj, (f_charlen)e->n); break;
      case 6: apply_pairs(e->a, e->n), set_err(); break;
      case 7: std::memcpy(bgrp_, e->a, (size_t)e->n * sizeof(float)), set_err(); break;
      case 8:
        // With the flag off the plot is passed over on the screen, but its entry stays in the list
        // for later replays.
        if (redisplay_brush)
          zbrshz_(e->a, &e->rows, &e->cols, &e->hist, &e->spin, e->ib, e->text, e->pos2, e->text2, e->ia, e->ic,
                  &e->result, 2);
        break;
      case 9:
        if (redisplay_spin) zspinz_(e->a, &e->rows, &e->cols, e->ib, e->text, e->type, e->ia, 2);
        break;
      case 10:
        zimazz_(e->a, e->b, e->c, &e->nx, &e->ny, &e->nz, &e->low, &e->high, &e->missing, &e->k, e->ia, e->ib,
                e->ic, e->id);
        break;
      default: dmprogf("Unknown display list type: %d.", e->kind);
    }
  }
  zflshz_();
  saved.restore();
  refreshing_now = 0;
  return 1;
}

}  // extern "C"

/* The replay of a page through one of the print writers. */
namespace {
// The routines of one print device. The tables in to_postscript and to_laserjet are filled by
// position, so the order of the members here must match theirs. init returns 0 to refuse the page.
struct writer {
  int (*init)(const float *, f_int);
  void (*amdiff)(const float *, f_int);
  void (*lines)(const float *, const float *, f_int);
  void (*poly)(const float *, const float *, f_int);
  void (*points)(const float *, const float *, f_int);
  void (*segs)(const float *, const float *, const float *, const float *, f_int);
  void (*text)(float, float, const char *, f_int, float);
  void (*image)(const dl_entry *);
  void (*brush)();
  void (*spin)();
  void (*flush)();
  void (*wrap)();
};

// Plays the list through one writer in the order it was drawn, then flushes and wraps up. Both
// final calls are made even when there is no list, but not when init refuses.
int replay(const writer &w) {
  dim_display();
  saved_block saved;
  if (displayhead) {
    for (dl_entry *e = displayhead->first; e; e = e->next) {
      switch (e->kind) {
        case 1: w.lines(e->a, e->b, e->n); break;
        case 2: w.poly(e->a, e->b, e->n); break;
        case 3: w.points(e->a, e->b, e->n); break;
        case 4: w.segs(e->a, e->b, e->c, e->d, e->n); break;
        case 5: w.text(e->x, e->y, e->text, e->n, e->adj); break;
        case 6: w.amdiff(e->a, e->n); break;
        case 7:
          // This early way out must undo what the start of the function did, the saved parameters
          // and the dimmed display, just as the normal end does.
          if (!w.init(e->a, e->n)) {
            saved.restore();
            undim_display();
            return 0;
          }
          break;
        case 8: w.brush(); break;
        case 9: w.spin(); break;
        case 10: w.image(e); break;
        default: dmprogf("Unknown display list type: %d.", e->kind);
      }
    }
  }
  w.flush();
  w.wrap();
  saved.restore();
  undim_display();
  return 1;
}
}  // namespace

int to_postscript(void) {
  static const writer w = {ps_init,    ps_amdiff,  ps_zlinsz,  ps_zpolyz, ps_zpntsz,  ps_zsegsz,
                           ps_ztextz, ps_zimazz, ps_zbrshz, ps_zspinz, ps_zflshz, ps_zwrapz};
  return replay(w);
}

int to_laserjet(void) {
  static const writer w = {hplj_init,   hplj_amdiff, hplj_zlinsz, hplj_zpolyz, hplj_zpntsz, hplj_zsegsz,
                           hplj_ztextz, hplj_zimagz, hplj_zbrshz, hplj_zspinz, hplj_zflshz, hplj_zwrapz};
  return replay(w);
}

// Takes over x and y without copying, so they must be memory that std::free accepts, and the
// caller must not free them after the call. If the entry cannot be made they are freed here before
// the exception goes on.
void dxytake(int kind, float *x, float *y, f_int n) {
  dl_entry *e = nullptr;
  try {
    e = make(kind);
  } catch (...) {
    std::free(x), std::free(y);
    throw;
  }
  e->a = x;
  e->b = y;
  e->n = n;
  add(e);
}

// x, y and z each have a count of their own, while r, g, b and a share the count k. The entry
// returned still belongs to the list.
dl_entry *dimazz_(const float *x, f_int nx, const float *y, f_int ny, const float *z, f_int nz, float low, float high,
                  float missing, f_int k, const int64_t *r, const int64_t *g, const int64_t *b, const int64_t *a) {
  dl_entry *e = make(10);
  e->a = dup(x, nx), e->b = dup(y, ny), e->c = dup(z, nz);
  e->nx = nx, e->ny = ny, e->nz = nz;
  e->low = low, e->high = high, e->missing = missing, e->k = k;
  e->ia = dup(r, k), e->ib = dup(g, k), e->ic = dup(b, k), e->id = dup(a, k);
  add(e);
  return e;
}

dl_entry *dbrshz_(const float *data, f_int rows, f_int cols, f_int hist, f_int spin, const int64_t *cpos,
                  const char *ctext, f_int ctotal, const int64_t *rpos, const char *rtext, f_int rtotal,
                  const int64_t *highlight) {
  dl_entry *e = make(8);
  e->a = dup(data, rows * cols);
  e->rows = rows, e->cols = cols, e->hist = hist, e->spin = spin;
  e->ib = dup(cpos, cols + 1), e->text = dup(ctext, ctotal);
  e->pos2 = dup(rpos, rows + 1), e->text2 = dup(rtext, rtotal);
  e->ia = dup(highlight, rows);
  e->ic = dup<int64_t>(nullptr, rows);  // the marks, zeroed
  // The sizes of the two texts are kept in n and nz, since copy_displaylist needs them to copy the
  // texts.
  e->n = ctotal, e->nz = rtotal;
  e->result = 0, e->state = 1;
  add(e);
  return e;
}

dl_entry *dspinz_(const float *data, f_int points, f_int vars, const int64_t *pos, const char *text, f_int total,
                  char type, const int64_t *highlight) {
  dl_entry *e = make(9);
  e->a = dup(data, points * vars);
  // Points are kept as rows and variables as columns, so data holds rows * cols values, as in a
  // brushing entry.
  e->rows = points, e->cols = vars;
  e->ib = dup(pos, vars + 1), e->text = dup(text, total), e->n = total;
  e->type = type;
  e->ia = dup(highlight, points);
  e->state = 1;
  add(e);
  return e;
}

// Makes the list when it is null, so the caller must keep the result. A null entry leaves the list
// as it is.
displaylist *appendlist(displaylist *list, dl_entry *e) {
  if (!list) list = new displaylist;
  if (!e) return list;
  if (list->last) list->last->next = e;
  else list->first = e;
  // e may head a chain of entries, so last has to move to the end of that chain; otherwise the
  // next append would cut off the rest.
  dl_entry *end = e;
  while (end->next) end = end->next;
  list->last = end;
  return list;
}

// Returns the following entry, read before the delete, so a loop can go on from it. The list's own
// first and last are not adjusted, which is left to the caller. Pointers that a kind does not use
// must be null, which std::free ignores.
dl_entry *freeentry(dl_entry *e) {
  dl_entry *next = e->next;
  if (e->kind < 1 || e->kind > 10) dmprogf("Unkown type in freeentry (%d).", e->kind);
  for (void *p : {(void *)e->a, (void *)e->b, (void *)e->c, (void *)e->d, (void *)e->text, (void *)e->text2,
                  (void *)e->ia, (void *)e->ib, (void *)e->ic, (void *)e->id, (void *)e->pos2})
    std::free(p);
  delete e;
  return next;
}

// Plays only the parameter entries of the old page, without drawing, while it frees the list.
// bgrp_ then holds the state in which that page ended, and this becomes the kind-7 entry that
// opens the new page.
displaylist *eject_list(displaylist *list) {
  saved_block saved;
  if (!list) list = new displaylist;
  for (dl_entry *e = list->first; e;) {
    if (e->kind == 6) apply_pairs(e->a, e->n), set_err();
    else if (e->kind == 7) std::memcpy(bgrp_, e->a, (size_t)(e->n < DEV_NPARS ? e->n : DEV_NPARS) * 4), set_err();
    e = freeentry(e);
  }
  list->first = list->last = nullptr;
  dl_entry *e = make(7);
  e->a = dup(bgrp_, DEV_NPARS);
  e->n = DEV_NPARS;
  list->first = list->last = e;
  // The block built up from the list was needed only for the new entry, so the live parameters
  // come back here.
  saved.restore();
  return list;
}

// Makes a list that shares no arrays with its source, so either can be deleted alone. Plain
// members come over with the assignment, and the arrays are then copied by kind. A new kind or
// array needs its case here, and a new array also needs its place in freeentry.
displaylist *copy_displaylist(const displaylist *list) {
  displaylist *copy = new displaylist;
  if (!list) return copy;
  for (const dl_entry *e = list->first; e; e = e->next) {
    dl_entry *c = make(e->kind);
    *c = *e;
    // appendlist follows next to find the end, and the copied pointer would lead it into the
    // source list.
    c->next = nullptr;
    // The assignment copied the source's pointers. Any that the switch does not replace must be
    // null, or both lists would free the same memory.
    c->a = c->b = c->c = c->d = nullptr;
    c->text = c->text2 = nullptr;
    c->ia = c->ib = c->ic = c->id = c->pos2 = nullptr;
    switch (e->kind) {
      case 1: case 2: case 3: c->a = dup(e->a, e->n), c->b = dup(e->b, e->n); break;
      case 4: c->a = dup(e->a, e->n), c->b = dup(e->b, e->n), c->c = dup(e->c, e->n), c->d = dup(e->d, e->n); break;
      case 5: c->text = dup(e->text, e->n + 1); break;
      case 6: case 7: c->a = dup(e->a, e->n); break;
      case 8:
        c->a = dup(e->a, e->rows * e->cols), c->ib = dup(e->ib, e->cols + 1), c->text = dup(e->text, e->n);
        c->pos2 = dup(e->pos2, e->rows + 1), c->text2 = dup(e->text2, e->nz);
        c->ia = dup(e->ia, e->rows), c->ic = dup(e->ic, e->rows);
        break;
      case 9:
        c->a = dup(e->a, e->rows * e->cols), c->ib = dup(e->ib, e->cols + 1), c->text = dup(e->text, e->n);
        c->ia = dup(e->ia, e->rows);
        break;
      case 10:
        c->a = dup(e->a, e->nx), c->b = dup(e->b, e->ny), c->c = dup(e->c, e->nz);
        c->ia = dup(e->ia, e->k), c->ib = dup(e->ib, e->k), c->ic = dup(e->ic, e->k), c->id = dup(e->id, e->k);
        break;
      default: dmprog_("Unknown type in copy_displaylist.");
    }
    copy = appendlist(copy, c);
  }
  return copy;
}

displaylist *get_displaylist() { return displayhead; }
// Swaps the current list and hands back the old one without freeing it, so the caller has to keep
// it or pass it to delete_displaylist.
displaylist *set_displaylist(displaylist *list) {
  displaylist *old = displayhead;
  displayhead = list;
  return old;
}
// Frees the list with its entries. displayhead is not reset, so a list that is still current has
// to be swapped out with set_displaylist first.
int delete_displaylist(displaylist *list) {
  if (!list) return 0;
  for (dl_entry *e = list->first; e;) e = freeentry(e);
  delete list;
  return 0;
}

void dump_displaylist(const displaylist *list) {
  if (!list) return;
  for (const dl_entry *e = list->first; e; e = e->next) std::fprintf(stderr, "kind %d n %ld\n", e->kind, (long)e->n);
}
