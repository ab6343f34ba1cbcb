/*
 * graphics.h — the drawing entry points, pictures and S-level parameters.
 *
 * The entry points are what the plotting layer and the graphics library
 * call to draw: each goes to the current device and its display list (show
 * mode) or into the picture being built (picture mode, the `show` option
 * off).  Names ending in z_ use the Fortran convention (a hidden length
 * after each character argument) and only forward to the z_c forms.
 */
#ifndef VOREL_GRAPHICS_DEVICE_GRAPHICS_H
#define VOREL_GRAPHICS_DEVICE_GRAPHICS_H

#include "core/s_types.h"
#include "graphics/device/device.h"

#ifdef __cplusplus
extern "C" {
#endif

struct s_object;
struct s_evaluator;

extern __attribute__((visibility("default"))) int in_graphics;
extern __attribute__((visibility("default"))) int do_graphics_ask;
extern __attribute__((visibility("default"))) s_int dont_do_high_level_axis;

/* Recording entry points. */
S_EXPORT void zlinsz_c(float *x, float *y, s_int *n);
S_EXPORT void zlinsz_(float *x, float *y, s_int *n);
S_EXPORT void zpntsz_c(float *x, float *y, s_int *n);
S_EXPORT void zpntsz_(float *x, float *y, s_int *n);
S_EXPORT void zpolyz_c(float *x, float *y, s_int *n);
S_EXPORT void zpolyz_(float *x, float *y, s_int *n);
S_EXPORT void zsegsz_c(float *x1, float *y1, float *x2, float *y2, s_int *n);
S_EXPORT void zsegsz_(float *x1, float *y1, float *x2, float *y2, s_int *n);
S_EXPORT void ztextz_c(float *x, float *y, char *chars, s_int *n, float *adj);
S_EXPORT void ztextz_(float *x, float *y, char *chars, s_int *n, float *adj, f_charlen len);
S_EXPORT void zejecz_c(void);
S_EXPORT void zejecz_(void);
S_EXPORT void zimagz_(float *x, float *y, float *z, s_int *nx, s_int *ny, s_int *nz, float *zlow,
                      float *zhigh, float *zmissing);
S_EXPORT void zimagrgbaz_(float *x, float *y, float *z, s_int *nx, s_int *ny, s_int *nz, float *zlow,
                          float *zhigh, float *zmissing, s_int *red, s_int *green, s_int *blue,
                          s_int *alpha, s_int *k);
S_EXPORT void zwrapz_(void);
S_EXPORT s_int zhookz_(s_int *code, float *x, s_int *nx, float *y, s_int *ny);

/* Guarded entry points. */
S_EXPORT void zflshz_c(void);
S_EXPORT void zflshz_(void);
S_EXPORT void zrdpnz_c(float *x, float *y, s_int *count, s_int *m);
S_EXPORT void zrdpnz_(float *x, float *y, s_int *count, s_int *m);
S_EXPORT void zquxyz_(s_int *x, s_int *y, s_int *button);
S_EXPORT void zseekz_c(s_int *x, s_int *y);
S_EXPORT void zseekz_(s_int *x, s_int *y);
S_EXPORT void zlinez_c(s_int *x, s_int *y);
S_EXPORT void zlinez_(s_int *x, s_int *y);
S_EXPORT void zptchz_c(char *ch, float *value);
S_EXPORT void zptchz_(char *ch, float *value, f_charlen len);
S_EXPORT void zlengz_(float *a, float *b);
S_EXPORT void zsavez_(char *option, s_int *len, f_charlen flen);
S_EXPORT void zrfshz_(void);
S_EXPORT void zsmodz_(char *mode, f_charlen len);
S_EXPORT void zbrshz_(float *data, s_int *nrow, s_int *ncol, s_int *hist, s_int *spin, s_int *col_pos,
                      char *col_text, s_int *row_pos, char *row_text, s_int *highlight, s_int *chosen,
                      s_int *nchosen);
S_EXPORT void zspinz_(float *data, s_int *nrow, s_int *ncol, s_int *col_pos, char *col_text, char *type,
                      s_int *highlight);

/* Other entry points. */
S_EXPORT void zinitz_c(void);
S_EXPORT void zinitz_(void);
S_EXPORT void zintrz_(void);
S_EXPORT s_int devvaxisz_(s_int *side, float *label_line, float *axis_line, float *at, float *values,
                          s_int *labels, s_int *n, s_int *label_flag, s_int *style);
S_EXPORT void devvaxiszdone_(s_int *side);
S_EXPORT s_int S_do_high_level_axis(s_int *flag);
S_EXPORT void beginz_(void);
S_EXPORT void S_set_graphics_ask(s_int *flag);
/* The page prompt before a new page. */
S_EXPORT void call_ask(void);

/* True in show mode (the `show` option on). */
int gr_show_mode(void);

/* ---- Pictures ----------------------------------------------------------- */
S_EXPORT struct s_object *S_gr_things(struct s_object *call, struct s_object *args, struct s_evaluator *ev);
S_EXPORT struct s_object *S_gr_disp(struct s_object *call, struct s_object *args, struct s_evaluator *ev);
S_EXPORT struct s_object *S_cur_pic(struct s_object *call, struct s_object *args, struct s_evaluator *ev);
S_EXPORT struct s_object *gr_distance(struct s_object *call, struct s_object *args, struct s_evaluator *ev);
S_EXPORT void gr_transform(float *x, float *y, s_int nx, s_int ny, int direction);
S_EXPORT void to_device(float *x, float *y);
S_EXPORT void to_world(float *x, float *y);
/* Picture building for the entry points. */
void check_pic(void);
struct s_object *alc_pic_fun(const char *name, int nargs, const float *x, const float *y, s_int n);
void append_pic(struct s_object *obj);
/* Forgets the picture in progress (and, with `frames`, the saved frame). */
void gr_forget_picture(int frames);

/* ---- S-level parameters ------------------------------------------------- */
#define GR_STATE_N 21
extern float gr_state[GR_STATE_N];
extern const float gr_deflt[GR_STATE_N];
extern float gr_last[GR_STATE_N];
extern int gr_last_set;

S_EXPORT struct s_object *S_gr_set(struct s_object *call, struct s_object *args, struct s_evaluator *ev);
struct s_object *do_set(struct s_object *value, int query, struct s_evaluator *ev);
struct s_object *delta_pars(struct s_evaluator *ev);
struct s_object *gr_reset(const float *saved, struct s_evaluator *ev);
struct s_object *start_pars(struct s_evaluator *ev);
S_EXPORT void zgrspz_(s_int *kind, float *value);
void get_transform(float *m);
void set_transform(const float *m);
void get_clip(float *c);
void set_clip(const float *c);
void set_rclip(void);
void get_box(float *b);
void set_box(const float *b);
/* True while an interrupt or another signal waits for the evaluator: long
 * drawing loops stop early on it and the evaluator then raises it. */
S_EXPORT int gr_signal_waiting(void);

#ifdef __cplusplus
}
#endif

#endif
