/*
 * displaylist.h — the per-device display list.
 *
 * Each device that records keeps the primitives of its current page with
 * the parameter block at the start of the page and every later change to
 * it.  Entries own private copies of their arrays.  The list can be
 * replayed on its device, copied onto another device (adapted to its
 * geometry) and dumped.
 *
 * A polygon hatched with lines is kept as its call (DISPLAY_HATCH: the
 * outline in user coordinates, the spacing and the angle) instead of its
 * segments, millions for a long outline at a close spacing, and so is a
 * shaded rectangle (DISPLAY_SHADE: the eight arguments of shadez_); a
 * replay hatches it again with the parameters of the page, line for line as
 * it was drawn.
 * A fill that an interrupt or an error cut short keeps the number of
 * segments it drew, and its replay stops there too.
 */
#ifndef VOREL_GRAPHICS_DEVICE_DISPLAYLIST_H
#define VOREL_GRAPHICS_DEVICE_DISPLAYLIST_H

#include "core/s_types.h"
#include "graphics/device/device.h"

#ifdef __cplusplus
extern "C" {
#endif

enum gr_display_kind {
  DISPLAY_NULL = 0, DISPLAY_LINES = 1, DISPLAY_POLYGON = 2, DISPLAY_POINTS = 3,
  DISPLAY_SEGMENTS = 4, DISPLAY_TEXT = 5, DISPLAY_DIFFPAR = 6, DISPLAY_INITPAR = 7,
  DISPLAY_BRUSH = 8, DISPLAY_SPIN = 9, DISPLAY_IMAGE = 10, DISPLAY_IMAGE_RGBA = 11, DISPLAY_HATCH = 12,
  DISPLAY_SHADE = 13
};

typedef struct gr_display_entry {
  int kind;
  union {
    struct { float *x, *y; s_int n; } xy;                        /* lines, polygon, points */
    struct { float *x1, *y1, *x2, *y2; s_int n; } seg;          /* segments */
    struct { float x, y; char *chars; s_int count; float adj; } text;
    struct { float *pairs; s_int n; } diff;                      /* 2m values */
    struct { float *block; s_int n; } init;
    struct {
      float *x, *y, *z; s_int nx, ny, nz; float zlow, zhigh, zmissing;
      s_int *red, *green, *blue, *alpha; s_int k;
    } image;
    /* a hatched polygon; drawn: the segments drawn when cut short, else -1 */
    struct { float *x, *y; s_int n; float spacing, angle; s_int drawn; } hatch;
    /* a shaded rectangle: angle, density, x1, x2, y1, y2, x0, y0; drawn as above */
    struct { float args[8]; s_int drawn; } shade;
  } u;
  struct gr_display_entry *next;
} gr_display_entry;

typedef struct gr_displaylist {
  gr_display_entry *first;
  gr_display_entry *last;
  float recorded[GR_NPARS];
  int resize;
  float source[GR_NPARS];
  float target[GR_NPARS];
} gr_displaylist;

/* Recorders (each does nothing when the current device does not record). */
S_EXPORT void disp_zinitz(const float *block, s_int n);
S_EXPORT void disp_saveam(void);
S_EXPORT void disp_amdiff(const float *pairs, s_int c);
S_EXPORT void disp_zlinsz(const float *x, const float *y, s_int n);
S_EXPORT void disp_zpolyz(const float *x, const float *y, s_int n);
S_EXPORT void disp_zpntsz(const float *x, const float *y, s_int n);
S_EXPORT void disp_zsegsz(const float *x1, const float *y1, const float *x2, const float *y2, s_int n);
S_EXPORT void disp_ztextz(float x, float y, const char *chars, s_int count, float adj);
S_EXPORT void disp_zimagz(const float *x, const float *y, const float *z, s_int nx, s_int ny, s_int nz,
                          float zlow, float zhigh, float zmissing);
S_EXPORT void disp_zimagz_rgba(const float *x, const float *y, const float *z, s_int nx, s_int ny,
                               s_int nz, float zlow, float zhigh, float zmissing, const s_int *red,
                               const s_int *green, const s_int *blue, const s_int *alpha, s_int k);
S_EXPORT void disp_zhatcz(const float *x, const float *y, s_int n, float spacing, float angle, s_int drawn);
S_EXPORT void disp_zshadz(const float *args, s_int drawn);
S_EXPORT void disp_zejecz(void);
S_EXPORT void disp_zwrapz(void);

/* The hatching's calls at the start and the end of a fill (hatch_): the
 * first records the fill unless recording is held, holds it for the lines
 * the fill draws, and answers how many segments to draw (-1: all; a replay
 * of a fill cut short answers its count); the second ends the hold and
 * stores the count of a fill that did not run to its end (drawn >= 0). */
S_EXPORT s_int gr_fill_begin(const float *x, const float *y, s_int n, float spacing, float angle);
S_EXPORT s_int gr_shade_begin(float angle, float density, float x1, float x2, float y1, float y2, float x0,
                              float y0);
S_EXPORT void gr_fill_end(s_int drawn);
/* Recording held while a device's own operation draws through the entry
 * points (a polygon the device hatches): its entry stands for what it drew.
 * Holds nest. */
S_EXPORT void disp_hold(void);
S_EXPORT void disp_release(void);
/* True while a list is being replayed (what it draws goes to the device, not
 * to a picture being built). */
S_EXPORT int disp_replaying(void);

/* List management. */
S_EXPORT gr_displaylist *disp_alloc_head(void);
S_EXPORT gr_display_entry *disp_new_entry(void);
S_EXPORT gr_displaylist *disp_append_entry(gr_displaylist *head, gr_display_entry *entry);
S_EXPORT gr_display_entry *disp_free_entry(gr_display_entry *entry);
S_EXPORT void disp_free_list(gr_displaylist *head);
S_EXPORT gr_displaylist *disp_free_head(gr_displaylist *head);

/* S-level operations (arguments by address). */
S_EXPORT void S_init_displaylist(void);
S_EXPORT void S_inhibit_displaylist(void);
S_EXPORT void S_dump_displaylist(s_int *verbose);
S_EXPORT void S_draw_displaylist(void);
S_EXPORT void S_copy_displaylist(s_int *from);
S_EXPORT void bgrp_resize(void);

#ifdef __cplusplus
}
#endif

#endif
