/*
 * grzlib.h — the graphics library libgrz: shared declarations.
 *
 * The library keeps no graphics parameters of its own.  Every slot of the
 * current device's parameter block is read and written one at a time
 * through the engine's S_get_am and S_set_am; AM(i) below is a small proxy
 * over that pair, so the region and scaling code reads like the plotting
 * layer's own.  The library draws through the engine's device primitives
 * (the _c entries) and through 21 plotting-layer routines of the engine,
 * bound by name when the library is loaded (gr::bound below).
 *
 * Everything is built with hidden visibility; GRZ_EXPORT marks the
 * interface that S code and other programs reach by name.
 */
#ifndef VOREL_GRAPHLIB_GRZLIB_H
#define VOREL_GRAPHLIB_GRZLIB_H

#include <cstdint>
#include <string>

#include "core/s_types.h"
#include "core/memory/object.h"

#define GRZ_EXPORT extern "C" __attribute__((visibility("default")))

struct s_evaluator;

/* ---- engine services the library calls --------------------------------- */
extern "C" {
S_EXPORT double S_get_am(s_int n);
S_EXPORT void S_set_am(s_int n, double value);
/* The plotting layer's closest hatch spacing in inches, and its test that a
 * hatching loop should stop for a waiting signal. */
S_EXPORT float hatch_gap(void);
S_EXPORT int hatch_stop(void);
S_EXPORT s_int S_n_devices(void);
S_EXPORT s_int S_current_device(s_int *out);
S_EXPORT void zinitz_c(void);
S_EXPORT void zejecz_c(void);
S_EXPORT void zflshz_c(void);
S_EXPORT void zlinsz_c(float *x, float *y, s_int *n);
S_EXPORT void zpntsz_c(float *x, float *y, s_int *n);
S_EXPORT void zsegsz_c(float *x1, float *y1, float *x2, float *y2, s_int *n);
S_EXPORT void ztextz_c(float *x, float *y, char *chars, s_int *n, float *adj);
S_EXPORT void zrdpnz_c(float *x, float *y, s_int *count, s_int *m);
S_EXPORT s_int devvaxisz_(s_int *side, float *label_line, float *axis_line, float *at, float *values,
                          s_int *labels, s_int *n, s_int *label_flag, s_int *style);
S_EXPORT void devvaxiszdone_(s_int *side);
S_EXPORT s_int S_char_ptr_to_fortran_interface_long(const char *p);
S_EXPORT void S_encode_axis_num(char *text, long size, long width, long decimals, long code, long reformat,
                                double x, long style);
S_EXPORT void rdtfmt_(const float *x, const s_int *n, s_int *width, s_int *decimals, s_int *code);
S_EXPORT double S_qnorm(double p);
S_EXPORT void S_sort_float(float *x, long n);
S_EXPORT void sortp_(float *x, const s_int *n, s_int *p);
S_EXPORT void sortpr_(float *x, const s_int *n, float *p);
}

/* ---- the parameter block ------------------------------------------------ */
namespace gr {

/* One slot of the current device's block, read and written through the engine. */
struct am_ref {
  s_int i;
  operator float() const { return (float)S_get_am(i); }
  am_ref &operator=(double v) {
    S_set_am(i, v);
    return *this;
  }
  am_ref &operator=(const am_ref &o) {
    S_set_am(i, (double)(float)o);
    return *this;
  }
  am_ref &operator+=(float v) { return *this = (double)((float)*this + v); }
  am_ref &operator*=(float v) { return *this = (double)((float)*this * v); }
  am_ref &operator/=(float v) { return *this = (double)((float)*this / v); }
};
inline am_ref AM(s_int i) { return am_ref{i}; }
inline float get_am(s_int i) { return (float)S_get_am(i); }
inline int set_am(s_int i, double v) {
  S_set_am(i, v);
  return 0;
}

enum {
  G_KIND = 1, G_LTY = 8, G_LWD = 9, G_COL = 10, G_CTY = 11, G_SRT = 14, G_PCH = 15, G_ASK = 16,
  G_SCALED = 17, G_CEX = 18, G_CHW = 20, G_CHH = 21, G_DX1 = 22, G_DX2 = 23, G_DY1 = 24, G_DY2 = 25,
  G_RASX = 28, G_RASY = 29, G_DEVCODE = 30, G_CLIP = 32, G_TRANS = 36, G_PLT = 40, G_FIG = 44,
  G_CRT = 48, G_FRM = 49, G_MAI = 50, G_MEX = 54, G_PIN = 55, G_LAB = 57, G_BLK = 60, G_USR = 61,
  G_XPD = 65, G_TCK = 66, G_CXY = 67, G_CSM = 69, G_RSZ = 70, G_1EM = 72, G_CIN = 74, G_UIN = 76,
  G_FONT = 79, G_MFG = 80, G_CFR = 84, G_NCP = 86, G_CSC = 89, G_OMD = 90, G_SMO = 94, G_ERR = 96,
  G_PTY = 97, G_DIN = 98, G_ADJ = 100, G_XAXT = 102, G_XAXS = 103, G_XAXP = 104, G_YAXT = 107,
  G_YAXS = 108, G_YAXP = 109, G_MGP = 112, G_LAS = 115, G_TSP = 116, G_BTY = 119, G_OMO = 120,
  G_NEW = 121, G_FTY = 122, G_FIN = 123, G_MKH = 128, G_ACC = 130, G_EXP = 131, G_COLXOR = 132,
  G_COLMODE = 133, G_COLRGBA = 134, G_COLMAIN = 138, G_COLSUB = 142, G_COLAXIS = 146, G_COLLAB = 150,
  G_COLFG = 154, G_COLBG = 158, G_PALMODE = 162, G_SINGLECOL = 163, G_CEXAXIS = 164, G_CEXLAB = 165,
  G_CEXMAIN = 166, G_CEXSUB = 167, G_FONTAXIS = 168, G_FONTLAB = 169, G_FONTMAIN = 170, G_FONTSUB = 171,
  G_SRTAXIS = 172, G_SRTLAB = 173, G_SRTMAIN = 174, G_SRTSUB = 175, G_XLOG = 176, G_YLOG = 177, G_PS = 178
};

/* The engine's plotting-layer routines bound by name when the library loads. */
struct bound_routines {
  void (*boxz)(void);
  void (*dmarkz)(const float *, const float *, const s_int *, const s_int *);
  void (*eatblz)(char *, f_charlen);
  void (*hatch)(const float *, const float *, const s_int *, const float *, const float *);
  void (*hdlinz)(const float *, const float *, const s_int *);
  void (*linesz)(const float *, const float *, const s_int *);
  void (*pointz)(const float *, const float *, const s_int *);
  void (*quomaz)(float *, float *, float *, float *);
  void (*quomiz)(float *, float *, float *, float *);
  void (*rsetmf)(void);
  void (*segmtz)(const float *, const float *, const float *, const float *, const s_int *);
  void (*setmf)(const s_int *, const float *, const s_int *, s_int *, s_int *, const s_int *);
  void (*spcexz)(const float *);
  void (*spcsiz)(const float *);
  void (*spomaz)(const float *, const float *, const float *, const float *);
  void (*spomiz)(const float *, const float *, const float *, const float *);
  void (*spomoz)(const s_int *);
  void (*usabdy)(float *, float *, s_int *, s_int *);
  void (*zffmtz)(char *, f_charlen);
  void (*zzfigz)(void);
  void (*zzpltz)(void);
};
extern bound_routines bound;

/* True for the engine's single-precision NA or any NaN. */
inline bool isna_f(float v) { return v != v; }
bool bad_f(float v); /* NA or infinite */
float na_f();

/* RAII save of a slot range, restored on normal exit only (errors leave what was set). */
void save_slots(s_int first, int n, float *out);
void restore_slots(s_int first, int n, const float *in);

}  // namespace gr

/* ---- the library's state record ----------------------------------------- */
struct graph_color_state {
  char **color_names;
  char **color_values;
  long n_colors;
  char **palette_strings;
  int64_t *palette_values;
  long n_palette;
  char **image_palette_strings;
  int64_t *image_palette_values;
  long n_image_palette;
  char *default_color;
  long inline_par_mode;
  long use_global_palette;
  long single_col_par_mode;
};

/* state (state.cpp) */
GRZ_EXPORT long S_graph_init(void);
GRZ_EXPORT long S_graph_end(void);
GRZ_EXPORT graph_color_state *graph_get_ptr(void);
void graph_set_palette_mode(long flag);
void graph_set_single_col_mode(long flag);
GRZ_EXPORT s_object *S_graph_inf_to_na(s_object *x, s_evaluator *ev);

/* accessors (accessors.cpp) */
float get_lty(void);
int set_lty(double v);
float get_lwd(void);
int set_lwd(double v);
float get_col(void);
int set_col(double v);
float get_srt(void);
int set_srt(double v);
float get_pch(void);
int set_pch(double v);
float get_cex(void);
int set_cex(double v);
float get_crt(void);
int set_crt(double v);
float get_mex(void);
int set_mex(double v);
float get_tck(void);
int set_tck(double v);
float get_csi(void);
int set_csi(double v);
float get_font(void);
int set_font(double v);
float get_csc(void);
int set_csc(double v);
float get_adj(void);
int set_adj(double v);
float get_err(void);
int set_err(double v);
float get_las(void);
int set_las(double v);
int set_smo(double v);
int set_mkh(double v);
int set_cty(double v);
int set_acc(double v);
float get_cexaxis(void);
float get_cexlab(void);
float get_cexmain(void);
float get_cexsub(void);
int set_cexaxis(double v);
int set_cexlab(double v);
int set_cexmain(double v);
int set_cexsub(double v);
float get_fontaxis(void);
float get_fontlab(void);
float get_fontmain(void);
float get_fontsub(void);
int set_fontaxis(double v);
int set_fontlab(double v);
int set_fontmain(double v);
int set_fontsub(double v);
float get_srtaxis(void);
float get_srtlab(void);
float get_srtmain(void);
float get_srtsub(void);
int set_srtaxis(double v);
int set_srtlab(double v);
int set_srtmain(double v);
int set_srtsub(double v);
long get_frm(void);
int set_frm(long v);
int get_lab(long *x, long *y, long *len);
int set_lab(long x, long y, long len);
int set_exp(long v);
long get_colmode(void);
int set_colmode(long v);
long get_palette_mode(void);
int set_palette_mode(long v);
int set_single_col_mode(long v);
long get_xlog(void);
long get_ylog(void);
int set_xlog(long v);
int set_ylog(long v);
int set_ps(long v);
char get_blk(void);
int set_blk(char c);
char get_csm(void);
int set_csm(char c);
char get_pty(void);
int set_pty(char c);
char get_xaxt(void);
char get_yaxt(void);
char get_xaxs(void);
char get_yaxs(void);
int set_xaxt(char c);
int set_yaxt(char c);
int set_xaxs(char c);
int set_yaxs(char c);
char get_bty(void);
int set_bty(char c);
char get_fty(void);
int set_fty(char c);
int get_ask(void);
int set_ask(int f);
int get_xpd(void);
int set_xpd(int f);
int get_omo(void);
int set_omo(int f);
int get_new(void);
int set_new(int f);
char get_axs(int axis);
int set_axs(int axis, char c);
int get_axp(int axis, char *type, char *style, float *a, float *b, float *c);
int set_axp(int axis, char type, char style, double a, double b, double c);
int get_cin(float *x, float *y);
int get_uin(float *x, float *y);
int get_1em(float *x, float *y);
int get_pin(float *x, float *y);
int set_pin(double x, double y);
int get_fin(float *x, float *y);
int set_ncp(float x, float y);
int get_ncp(float *x, float *y);
int get_mgp(float *a, float *b, float *c);
int set_mgp(float a, float b, float c);
int set_xaxp(float a, float b, float c);
int set_yaxp(float a, float b, float c);
int get_tsp(float *a, float *b, float *c);
int set_tsp(float a, float b, float c);
int get_plt(float *a, float *b, float *c, float *d);
int set_plt(float a, float b, float c, float d);
int get_fig(double *a, double *b, double *c, double *d);
int set_fig(float a, float b, float c, float d);
int get_mai(float *a, float *b, float *c, float *d);
int set_mai(float a, float b, float c, float d);
int get_usr(float *a, float *b, float *c, float *d);
int set_usr(float a, float b, float c, float d);
int set_usr_x(float a, float b);
int set_usr_y(float a, float b);
int get_mfg(float *a, float *b, float *c, float *d);
int set_mfg(float a, float b, float c, float d);
int get_omd(float *a, float *b, float *c, float *d);
int set_omd(float a, float b, float c, float d);
int get_mar(float *a, float *b, float *c, float *d);
int set_mar(float a, float b, float c, float d);
int get_omi(float *a, float *b, float *c, float *d);
int set_omi(float a, float b, float c, float d);
int get_oma(float *a, float *b, float *c, float *d);
int set_oma(float a, float b, float c, float d);
int set_mfrow(float r, float c);
int set_mfcol(float r, float c);
/* RGBA groups: kind as in set_attr_rgba_col (1 drawing colour ... 7 fg) */
int get_rgba_group(int first_slot, long *r, long *g, long *b, long *a);
int set_rgba_group(int first_slot, long r, long g, long b, long a);
int get_colrgba(long *r, long *g, long *b, long *a);
int set_colrgba(long r, long g, long b, long a);

/* colour model (colour.cpp) */
int64_t getColor(int64_t a, int64_t r, int64_t g, int64_t b);
int64_t getAlpha(int64_t v);
int64_t getRed(int64_t v);
int64_t getGreen(int64_t v);
int64_t getBlue(int64_t v);
long getRGBAfromColorValue(const char *s, long *r, long *g, long *b, long *a);
long getColorNumberAndRGBAvalues(const char *s, long *num, long *r, long *g, long *b, long *a);
void convert_scol_to_name(s_object *col, long i, char *buffer, long size);
void check_colour_mode(s_object *col, const char *what);
long set_col_fromstr(const char *s);
void set_col_from_rgb(int64_t v);
long getPaletteColorNumberFromValue(int64_t v);
void getRGBStringFromColorValue(int64_t v, char *buffer);
void get_rgba_colors(s_object *col, int64_t *out, long n);

/* conversions (convert.cpp) */
long setpch(s_object *obj, long i, long n);
long setlwd(s_object *obj, long i, long n);
long setlty(s_object *obj, long i, long n);
void setfont(s_object *obj, long i, long n);
void setcex(s_object *obj, long i, long n);
void setsrt(s_object *obj, long i, long n);
void setadj(s_object *obj, long i, long n);
void setcolor(s_object *obj, long i, long n);
long set_attr_rgba_col(s_object *obj, long kind);
s_object *s_pch_to_single_vector(s_object *obj, s_evaluator *ev);
s_object *s_lty_to_single_index_vector(s_object *obj, s_evaluator *ev);
/* Hatching densities as integers; a density that is infinite is NA (no
 * hatching) instead of the largest integer. */
s_object *density_integers(s_object *obj, s_evaluator *ev);

/* parameters (params.cpp) */
void grz_grzset(const char *name, s_object *value);
void grz_setpar(const char *name, s_object *value);
void grz_setpar_setcex_all(float f);
GRZ_EXPORT s_object *S_process_par(s_object *call, s_object *args, s_evaluator *ev, long mode);
void setpars(s_object *call, s_object *args, s_evaluator *ev);
void check_arglist(s_object *args, s_evaluator *ev, const char *fname);
long find_arg(s_object *args, s_evaluator *ev, const char *name);
long remove_arg_from_arglist(s_object *args, s_evaluator *ev, const char *fname, const char *name,
                                        long warn);
int check_argkey(const char *tag, const char *full);
/* Refuses ("Invalid argument name: colr") a tagged argument that is neither a
 * graphical parameter nor one of the entry's own: own names compared whole,
 * prefix names also by any leading part (lists end with a null pointer). */
void check_arg_names(s_object *args, const char *const *own, const char *const *prefix);
GRZ_EXPORT long S_find_par_instr(const char *name);

/* set-up and helpers (setup.cpp) */
void grz_beginz(void);
void grz_setup(s_object *x, s_object *y, s_object *xlim, s_object *ylim, long scale_x, long time_axis);
double get_dvalue(s_object *obj);
long get_flag(s_object *obj, long deflt);
double getdvalues(s_object *obj, long i);
void replicate(const void *src, long n, void *dst, long m);
float amod(float a, float b);
float amin1(float a, float b);
float amax1(float a, float b);
float sign(float a, float b);
int32_t axtoi(const char *s);
int32_t str2int(const char *s);
int64_t hexstr2long(const char *s);

/* regions (regions.cpp) */
void grz_zzfigz(void);
void grz_zzpltz(void);
void grz_zzcsmz(long flag);
void grz_spfigz(double x1, double x2, double y1, double y2);
void grz_spmarz(float b, float l, float t, float r);
void grz_spmexz(float v);
void grz_spptyz(char c);
void grz_mxpltz(void);
void grz_drpltz(float x1, float x2, float y1, float y2);
void grz_inpltz(float w, float h);
void grz_drfigz(float x1, float x2, float y1, float y2);
void grz_infigz(float w, float h);
void grz_inmfgz(float row, float col, float rows, float cols, float w, float h);
void grz_mxmfgz(long row, long col, long rows, long cols);
void grz_mfrowz(long rows, long cols);
void grz_mfcolz(long rows, long cols);
void grz_nextz(void);
void grz_zscalz(void);
void grz_zcsizz(void);
void grz_zmtouz(long side, float line, float *v);
void grz_zdistz(long n, float *step, float lo, float hi);
void grz_zulimz(float *lo2, float *hi2, long *count, float lo, float hi, float step);
void grz_zuintz(float *lo, float *hi, long *n, float *step);
void grz_zobdsz(const char *name, float x, float y);

/* text (text.cpp) */
void encode_number(char *buffer, double x);
void shorten_g(char *buffer);
void grz_mtextz(long side, const char *text, float line);
void grz_otextz(long side, const char *text, float line);
void grz_gtextz(long side, const char *text, float line, float position);
void grz_textz(const char *text, float x, float y);
void grz_textcz(const char *text, float x, float y);
void grz_textrz(const char *text, float x, float y);
void grz_legnpz(const char *text, float x, float y, float adj);
void grz_zcrlfz(float *x, float *y, long k);
void grz_lenstz(const char *text, float *width, long *longest);
void grz_runhd(const char *head, long page);
void grz_zerrpz(const char *routine, const char *message);

/* axes (axes.cpp, axisrange.cpp) */
void grz_vaxisz(long side, float *at, float *values, char **strings, long n, long length, float labline,
                           float axline, long code);
void grz_vtickz(long side, float *at, long n, float axline, float tck);
void grz_xtickz(float *x, long n, float y0, float y1);
void grz_ytickz(float *y, long n, float x0, float x1);
void grz_saxisz(long side, long ticks, long labels);
void grz_laxisz(long side, long ticks, long labels);
void grz_taxisz(long side, long ticks, long labels);
GRZ_EXPORT void grz_tsaxpz(long side, long count, long length, long code, float labline, float axline, float first, float last,
                float freq);
void grz_setaxz(long side, float *labline, float *axline, long *length, float *adj, float *srt);
void grz_zutomz(long *side, float *line, float pos);
void grz_logtrn(float *x, long n);
void grz_setup_axis(float *x, float *y, long nx, long ny);
void grz_logplot(s_object *log);
void grz_stdaxz(long side, char style, long n, long mode, float low, float high);
void grz_logaxz(long side, char style, long n, long mode, float low, float high);
void grz_zstylz(char current, char requested, char *result, long *kase);
void grz_zlintz(long n, float low, float high, long *decades, long *style);
void grz_zpowrz(float x, float *mantissa, long *exponent);
void grz_naxy2(float *x, float *y, long n, float *xmin, float *xmax, float *ymin, float *ymax, long xlog,
                          long ylog);

/* drawing (plot.cpp) */
void grz_pointz(float *x, float *y, long n);
void grz_linesz(float *x, float *y, long n);
void grz_dlinez(float *x, float *y, long n);
void grz_segmtz(float *x0, float *y0, float *x1, float *y1, long n);

/* rectangles, legends and the plot types (bars.cpp, legend.cpp, ...) */
GRZ_EXPORT void grz_shadez(float angle, float density, float x1, float x2, float y1, float y2, float x0, float y0);
GRZ_EXPORT void grz_solbar(float x1, float x2, float y1, float y2);
void grz_get_numlines_maxlen_maxdigits(const char *text, long *lines, long *longest, long *digits);
void grz_legndz(long n, const float *angle, const float *density, const int64_t *fill, long nfill,
                const int64_t *colours, const float *lty, const float *lwd, const float *symbols,
                const std::string &chars, char *const *texts, const float *x, const float *y, long k, long ncol,
                int64_t background);

/* extras (extras.cpp) */
void grz_zrdszz(void);
void grz_zzdevz(long x1, long x2, long y1, long y2);
void grz_zrange(float *x, long n, float *lo, float *hi, long start);
void grz_rangev(float *x, long n, float *lo, float *hi);
void grz_rangec(float *x, long n, float *lo, float *hi);
void grz_rangem(float *x, long rows, long stride, long cols, float *lo, float *hi);
void grz_rfill(float *x, long n, float v);
void grz_rfill8(float *x, long n, float v);
void grz_ifill(long v, long *x, long n);
void free_allocated_mem(void **p, long n);
void grz_zdistz8(long n, float *step, float lo, float hi);
void grz_zulimz8(float *lo2, float *hi2, long *count, float lo, float hi, float step);
void grz_zuintz8(float *lo, float *hi, long *n, float *step);
void grz_ztobdz(const char *text, float x, float y);
GRZ_EXPORT void grz_zzspzz(float level, const float *z, long i, long j, long nx, long ny, long unused, long *result);
void grz_ztintz(float *low, float *high, long *count, float freq);
void grz_timaxz(long side, char style, long freq, long mode, float low, float high);
void grz_typlot(float *x, float *y, long n, char type, s_object *col, long ncol);
void grz_zpntsz(float *x, float *y, long n);
void grz_axes(const char *xlabel, const char *ylabel);
void grz_strarg(const char *text, long *length, long *position, long *end);
void grz_zlengz(const char *text, float *width);
void grz_zcposz(float *dx, float *dy, float *step, float *cu, float *su, long *flag);
void grz_eatblz(char *text);
void grz_encode(char *buffer);
void grz_encs00(char *buffer);
void grz_zffmtz(char *text);

/* query (query.cpp) */
long find_par_instr(const char *name, const char *const *names);
const char *grz_query(const char *name, long index, float *values, char *colour, long *count,
                                 long *kind);
GRZ_EXPORT s_object *S_query(s_object *call, s_object *args, s_evaluator *ev);

/* Small internal helpers shared by the files. */
namespace gr {
/* Tag of a list element: its name, "" when unnamed. */
const char *tag_of(const s_object *el);
/* The element i of list args. */
inline s_object *arg_el(s_object *args, long i) { return args->value.tree[i]; }
/* An object of a mode (coerced, failing with an error) or the object in its own mode. */
s_object *as_mode(s_object *x, long mode, s_evaluator *ev);
/* An own copy of the data of x when it is shared, else x. */
s_object *own_copy(s_object *x, s_evaluator *ev);
/* A character vector of n strings, each a copy of texts[i]. */
s_object *string_vector(const char *const *texts, long n, s_evaluator *ev);

/* Colour number and drawing RGBA kept by a plotting entry and put back at its end. */
struct kept_colour {
  float col;
  float rgba[4];
  void keep();
  void put_back() const;
};

/* Held by a drawing entry for its whole call: a colour it cannot resolve is
 * warned about once in the call, however many of its parts (the in-line
 * parameters, the drawing, the axes) resolve it. */
struct colour_warnings_once {
  colour_warnings_once();
  ~colour_warnings_once();
  colour_warnings_once(const colour_warnings_once &) = delete;
  colour_warnings_once &operator=(const colour_warnings_once &) = delete;
};
}  // namespace gr

#endif
