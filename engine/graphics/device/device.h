/*
 * device.h — the graphics parameter block and the device record and table.
 *
 * Every plot goes through one live parameter block, `bgrp_`: 200 single
 * precision slots numbered from 1 (slot n at index n - 1).  Each open device
 * owns a saved copy of the block; switching devices stores the live block
 * into the leaving device's copy and loads the arriving device's copy, so a
 * device's parameters are the live block while it is current and its copy
 * while it is not.
 *
 * A device is a record made from a static template of its kind: 30
 * operation slots in a fixed order, its number, its display list, its saved
 * block and its private state.  Records live in a numbered table; device 1
 * is always the null device, whose drawing slots refuse.  The operation
 * slots are typed function pointers (each slot has one calling convention;
 * every argument by address, the record last where the layer passes it).
 */
#ifndef VOREL_GRAPHICS_DEVICE_DEVICE_H
#define VOREL_GRAPHICS_DEVICE_DEVICE_H

#include "core/s_types.h"

#ifdef __cplusplus
extern "C" {
#endif

struct s_object;
struct s_evaluator;
struct gr_device;
struct gr_displaylist;

/* ---- The parameter block ------------------------------------------------ */

#define GR_NPARS 200

/* The live parameter block; slot n is bgrp_[n - 1]. */
extern __attribute__((visibility("default"))) float bgrp_[GR_NPARS];

/* Slot n (from 1) of the live block, widened to double.  No range check. */
S_EXPORT double S_get_am(s_int n);
/* Stores value, narrowed to single precision, into slot n.  No range check. */
S_EXPORT void S_set_am(s_int n, double value);

/* ---- Operation slots ---------------------------------------------------- */

/* Slot numbers of the operation table. */
enum gr_op_slot {
  GR_OPEN = 0, GR_WRAP = 1, GR_FLUSH = 2, GR_SIGNALLED = 3, GR_POINTS = 4, GR_LINES = 5,
  GR_POLYGON = 6, GR_TEXT = 7, GR_SEGMENTS = 8, GR_CLEAR = 9, GR_READPEN = 10, GR_MENU = 11,
  GR_HOOK = 12, GR_SEEK = 13, GR_POINT = 14, GR_LINE = 15, GR_LENGTH = 16, GR_GETXY = 17,
  GR_IMAGE = 18, GR_PRINTGRAPH = 19, GR_REDRAW = 20, GR_BRUSH = 21, GR_SPIN = 22,
  GR_SWITCHMODE = 23, GR_SELECT = 24, GR_AXIS = 25, GR_IMAGE_RGBA = 26, GR_SPARE1 = 27,
  GR_SPARE2 = 28, GR_SPARE3 = 29, GR_NOPS = 30
};

/* The calling convention of each slot. */
typedef struct s_object *(*gr_op_plain)(void);   /* open, wrap, flush, signalled, clear, redraw */
typedef void (*gr_op_xyn)(float *x, float *y, s_int *n, struct gr_device *d);
typedef void (*gr_op_text)(float *x, float *y, char *chars, s_int *n, float *adj,
                           struct gr_device *d);
typedef void (*gr_op_segments)(float *x1, float *y1, float *x2, float *y2, s_int *n,
                               struct gr_device *d);
typedef void (*gr_op_readpen)(float *x, float *y, s_int *count, s_int *m, struct gr_device *d);
/* One convention for every caller of the menu slot: the item strings, their
 * count and the title; the result is the chosen item (0 for none). */
typedef s_int (*gr_op_menu)(char **items, s_int *n, const char *title, struct gr_device *d);
typedef s_int (*gr_op_hook)(s_int *code, float *x, s_int *nx, float *y, s_int *ny,
                            struct gr_device *d);
typedef void (*gr_op_move)(s_int *x, s_int *y, struct gr_device *d); /* seek, line */
typedef void (*gr_op_point)(char *ch, float *value, struct gr_device *d);
typedef void (*gr_op_length)(float *a, float *b, struct gr_device *d);
typedef void (*gr_op_getxy)(s_int *x, s_int *y, s_int *button);
typedef void (*gr_op_image)(float *x, float *y, float *z, s_int *nx, s_int *ny, s_int *nz,
                            float *zlow, float *zhigh, float *zmissing);
typedef void (*gr_op_printgraph)(char *option, s_int *len, struct gr_device *d);
typedef void (*gr_op_brush)(float *data, s_int *nrow, s_int *ncol, s_int *hist, s_int *spin,
                            s_int *col_pos, char *col_text, s_int *row_pos, char *row_text,
                            s_int *highlight, s_int *chosen, s_int *nchosen);
typedef void (*gr_op_spin)(float *data, s_int *nrow, s_int *ncol, s_int *col_pos,
                           char *col_text, char *type, s_int *highlight);
typedef void (*gr_op_switchmode)(char *mode);
typedef void (*gr_op_select)(s_int *state, s_int *number);
typedef void (*gr_op_axis)(s_int *side, float *label_line, float *axis_line, float *at,
                           float *values, char **labels, s_int *n, s_int *label_flag,
                           s_int *style, s_int *done);
typedef void (*gr_op_image_rgba)(float *x, float *y, float *z, s_int *nx, s_int *ny, s_int *nz,
                                 float *zlow, float *zhigh, float *zmissing, s_int *red,
                                 s_int *green, s_int *blue, s_int *alpha, s_int *k);

/* The 30 operation slots in their fixed order; an empty slot is null. */
typedef struct gr_ops {
  gr_op_plain open;              /* 0 */
  gr_op_plain wrap;              /* 1 */
  gr_op_plain flush;             /* 2 */
  gr_op_plain signalled;         /* 3 */
  gr_op_xyn points;              /* 4 */
  gr_op_xyn lines;               /* 5 */
  gr_op_xyn polygon;             /* 6 */
  gr_op_text text;               /* 7 */
  gr_op_segments segments;       /* 8 */
  gr_op_plain clear;             /* 9 */
  gr_op_readpen readpen;         /* 10 */
  gr_op_menu menu;               /* 11 */
  gr_op_hook hook;               /* 12 */
  gr_op_move seek;               /* 13 */
  gr_op_point point;             /* 14 */
  gr_op_move line;               /* 15 */
  gr_op_length length;           /* 16 */
  gr_op_getxy getxy;             /* 17 */
  gr_op_image image;             /* 18 */
  gr_op_printgraph printgraph;   /* 19 */
  gr_op_plain redraw;            /* 20 */
  gr_op_brush brush;             /* 21 */
  gr_op_spin spin;               /* 22 */
  gr_op_switchmode switchmode;   /* 23 */
  gr_op_select select;           /* 24 */
  gr_op_axis axis;               /* 25 */
  gr_op_image_rgba image_rgba;   /* 26 */
  gr_op_plain spare[3];          /* 27-29 */
} gr_ops;

/* The device record (and, with `active` 0, a device template). */
typedef struct gr_device {
  unsigned int active;                  /* 1 once the device has been made current */
  s_int number;                         /* place in the table plus 1 */
  struct gr_displaylist *displaylist;   /* none: recording is off */
  float *saved_pars;                    /* the device's copy of bgrp_ while not current */
  s_int n_private;                      /* size of the private state; 0 for none */
  void *private_state;                  /* in a template: initial contents or none */
  gr_ops ops;
} gr_device;

/* True when operation slot `slot` (0 to 29) of the device is filled. */
S_EXPORT int gr_slot_filled(const gr_device *d, int slot);

/* ---- The device table --------------------------------------------------- */

extern __attribute__((visibility("default"))) gr_device **all_devices;
extern __attribute__((visibility("default"))) s_int device_number;
extern __attribute__((visibility("default"))) s_int dev_allocated;
extern __attribute__((visibility("default"))) gr_device *cur_device;
extern __attribute__((visibility("default"))) gr_device deflt_device;
extern __attribute__((visibility("default"))) struct s_object *_action_queue;

S_EXPORT void device_init(struct s_evaluator *ev);
S_EXPORT gr_device *new_device(const gr_device *templ, s_int number);
S_EXPORT void set_device(s_int n);
S_EXPORT s_int S_swap_device(s_int n);
S_EXPORT gr_device *S_set_device(s_int *n);
S_EXPORT void S_shutdown_device(s_int *n);
S_EXPORT void gr_wrap(void);
S_EXPORT void S_device_status(void);
S_EXPORT s_int S_current_device(s_int *out);
S_EXPORT void S_next_device(s_int *n);
S_EXPORT void S_prev_device(s_int *n);
S_EXPORT s_int S_n_devices(void);
S_EXPORT int is_valid_device(s_int n);
S_EXPORT gr_device *get_devicep(s_int n);
S_EXPORT void zerrpz_(const char *routine, const char *message, f_charlen routine_len,
                      f_charlen message_len);
S_EXPORT void dev_error(void);
S_EXPORT struct s_object *dev_null(void);
S_EXPORT struct s_object *S_menu(struct s_object *call, struct s_object *args,
                                 struct s_evaluator *ev);
S_EXPORT s_int S_request_device_change(s_int *n);
S_EXPORT void S_schedule_action(void);
S_EXPORT void zparmz_(void);

/* S-callable forms (arguments by address; slots checked). */
S_EXPORT void gr_get_am(s_int *n, double *value);
S_EXPORT void gr_set_am(s_int *n, double *value);
S_EXPORT void gr_n_devices(s_int *n);

/* True when a real device (not the null device) is current and active. */
S_EXPORT int gr_real_device_active(void);

/* Sends on what the devices hold back while they draw (file output kept in
 * large pieces, the window's segments): before the engine waits for input. */
void gr_show_pending(void);

#ifdef __cplusplus
}
#endif

#endif
