/*
 * framework.h — what every device program shares: the command loop, the
 * display list, the device-side primitives, print settings and the
 * PostScript and LaserJet writers, and the entries each device module
 * supplies.
 *
 * A device program is this framework plus one device module.  The module's
 * entries follow the Fortran convention of the plotting layer (lower-case
 * names ending in an underscore, arguments by address, 64-bit integers,
 * single-precision coordinates).  A failed command leaves through zzabt_,
 * which answers 'A' and throws dev_abort back to the command loop.
 */
#ifndef VOREL_DEVICES_FRAMEWORK_H
#define VOREL_DEVICES_FRAMEWORK_H

#include <csignal>
#include <cstddef>
#include <cstdint>

typedef long f_int;
typedef long f_charlen;

#define AM(i) (bgrp_[(i) - 1])
#define DEV_NPARS 200

/* The jump back to the command loop (zzabt_, the interrupt handler). */
struct dev_abort {};

extern "C" {
extern float bgrp_[DEV_NPARS];
extern int brushing, spinning;

/* ---- framework (loop.cpp) ---- */
[[noreturn]] void zzabt_(void);
void amdiff_(const float *values, const f_int *n);
long S_grz_pread(int fd, void *buffer, long count);
long S_grz_pwrite(int fd, const void *buffer, long count);

/* ---- device-side primitives and substitutes (primitives.cpp) ---- */
void pbegnz_(float *vector, f_int *n);
void zerrpz_(const char *routine, const char *message, f_charlen rlen, f_charlen mlen);
void zintrz_(void);
void zlinsz_(float *x, float *y, f_int *n);
void zpntsz_(float *x, float *y, f_int *n);
void zsegsz_(float *x0, float *y0, float *x1, float *y1, f_int *n);
void zrdpnz_(float *x, float *y, f_int *count, f_int *nmax);
void *my_calloc(size_t count, size_t size);
void *my_malloc(size_t size);
/* Byte-wise order of two zero-terminated strings (strcmp's sign), and of
 * the strings at two 1-based positions of the character stack. */
f_int ichcom_(const char *a, const char *b);
f_int chcomp_(const f_int *i, const f_int *j);
void zsmodz_(char *mode, f_charlen len);
void zscolz_(f_int *n, int64_t *a, int64_t *b, int64_t *c, int64_t *d);
void dminfo_(const char *text);

/* ---- the plotting layer's routines a device program uses ---- */
void defltz_(void);
void lclipz_(const float *x, const float *y, const float *bx, const float *by, float *ox, float *oy, f_int *code);
void zobdsz_(const char *name, const float *x, const float *y, f_charlen len);
void bpolyz_(const float *x, const float *y, const f_int *n);
void dmarkz_(const float *x, const float *y, const f_int *n, const f_int *k);
void zcposz_(float *dx, float *dy, float *w, float *cu, float *su, f_int *rot);

/* ---- entries of the device module ---- */
void zparmz_(float *options, f_int *n);
void zwrapz_(void);
void zflshz_(void);
void zejecz_(void);
void zseekz_(f_int *x, f_int *y);
void zlinez_(f_int *x, f_int *y);
/* The pen's lines to n points in turn: what zlinez_ does for each.  A module
 * without its own gets the framework's, which calls zlinez_. */
void zlinrz_(f_int *x, f_int *y, f_int *n);
void zptchz_(char *c, float *angle, f_charlen len);
void ztextz_(float *x, float *y, char *text, f_int *n, float *adj, f_charlen len);
void zpolyz_(float *x, float *y, f_int *n);
void zimazz_(float *x, float *y, float *z, f_int *nx, f_int *ny, f_int *nz, float *low, float *high, float *missing,
             f_int *k, int64_t *r, int64_t *g, int64_t *b, int64_t *a);
void zquxyz_(f_int *x, f_int *y, f_int *button);
void zquxyznw_(f_int *x, f_int *y, f_int *button);
void zhookz_(f_int *type, float *x, f_int *n, float *y, f_int *m);
f_int zmenuz(char **items, f_int count);
void zsavez_(char *options, f_int *length, f_charlen len);
void zbrshz_(float *data, f_int *rows, f_int *cols, f_int *hist, f_int *spin, int64_t *col_pos, char *col_text,
             int64_t *row_pos, char *row_text, int64_t *highlight, int64_t *marks, int64_t *count, int64_t state);
void zspinz_(float *data, f_int *points, f_int *vars, int64_t *pos, char *text, char type, int64_t *highlight,
             int64_t state);
long my_read(int fd, void *buffer, long count);
/* Set by the command loop before it reads an opcode with my_read: true when
 * it saw the opcode's byte already waiting in the pipe (or read ahead). */
extern bool command_waiting;
// Set by a program that draws through a library with locks of its own (the
// window program): an interrupt during a drawing command is then taken only
// at interrupt_point() or at the command's end, never inside the library.
extern bool interrupts_at_safe_points;
extern volatile sig_atomic_t interrupt_waiting;
void interrupt_point();
/* Bytes of the command stream read from the pipe ahead of their use: a
 * my_read may take what the pipe holds in one read (the opcode and its
 * payload) and leave here what follows the opcode; the loop's payload
 * reads take these bytes first, in order, before reading the pipe. */
struct read_ahead {
  char bytes[65536];
  long at = 0, end = 0;
  long held() const { return end - at; }
};
extern read_ahead input_ahead;
void dmstat_(const char *text);
void dmerro_(const char *text);
void dmfatl_(const char *text);
void dmprog_(const char *text);
void dmdiag_(const char *text);
void ps_optchange(void);

/* ---- window hooks (loop.cpp: they do nothing in these programs) ---- */
void winitz_(void);
void wejecz_(void);

/* ---- display list (displaylist.cpp) ---- */
void dinitz_(const float *values, f_int n);
void ddiffz_(const float *pairs, f_int n);
void dlinsz_(const float *x, const float *y, f_int n);
void dpolyz_(const float *x, const float *y, f_int n);
void dpntsz_(const float *x, const float *y, f_int n);
void dsegsz_(const float *x0, const float *y0, const float *x1, const float *y1, f_int n);
void dtextz_(float x, float y, const char *text, f_int n, float adj);
void dejecz_(void);
int refresh_display(void);
int to_postscript(void);
int to_laserjet(void);
int newly_exposed(void);
void dim_display(void);
void undim_display(void);
}

/* ---- display list entries (C++ side) ---- */
struct dl_entry {
  int kind = 0;
  float *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;  // coordinate arrays / values
  char *text = nullptr;
  f_int n = 0, nx = 0, ny = 0, nz = 0, k = 0, rows = 0, cols = 0;
  float adj = 0, low = 0, high = 0, missing = 0, x = 0, y = 0;
  int64_t *ia = nullptr, *ib = nullptr, *ic = nullptr, *id = nullptr;  // colours, highlights, marks, offsets
  int64_t *pos2 = nullptr;
  char *text2 = nullptr;
  f_int hist = 0, spin = 0, result = 0, state = 1;
  char type = 0;
  dl_entry *next = nullptr;
};
struct displaylist {
  dl_entry *first = nullptr, *last = nullptr;
};
extern displaylist *displayhead;
extern int can_refresh, refreshing_now, redisplay_brush, redisplay_spin;
dl_entry *dimazz_(const float *x, f_int nx, const float *y, f_int ny, const float *z, f_int nz, float low,
                  float high, float missing, f_int k, const int64_t *r, const int64_t *g, const int64_t *b,
                  const int64_t *a);
dl_entry *dbrshz_(const float *data, f_int rows, f_int cols, f_int hist, f_int spin, const int64_t *cpos,
                  const char *ctext, f_int ctotal, const int64_t *rpos, const char *rtext, f_int rtotal,
                  const int64_t *highlight);
dl_entry *dspinz_(const float *data, f_int points, f_int vars, const int64_t *pos, const char *text, f_int total,
                  char type, const int64_t *highlight);
/* The entry of a lines (kind 1), polygon (2) or points (3) command that takes
 * over x and y (from malloc, n elements each, at least one) instead of
 * copying them. */
void dxytake(int kind, float *x, float *y, f_int n);
displaylist *appendlist(displaylist *list, dl_entry *e);
dl_entry *freeentry(dl_entry *e);
displaylist *eject_list(displaylist *list);
displaylist *copy_displaylist(const displaylist *list);
displaylist *get_displaylist();
displaylist *set_displaylist(displaylist *list);
int delete_displaylist(displaylist *list);
/* Writes one line per entry ("kind %d n %ld") on standard error. */
void dump_displaylist(const displaylist *list);

/* ---- messages with a format ---- */
void dmerrof(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void dmstatf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void dmprogf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void dmdiagf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

/* ---- print settings (printset.cpp) ---- */
struct print_params {
  char method[32];
  char ps_command[128];
  char lj_command[128];
  char output[128];
  char temp_template[128];
  int32_t landscape, onefile, printfiles, maximize, rasters, paper_code;
  char paper_name[32];
  float width, height;
  int32_t printgraph, font, eject;
};
extern print_params *CurrentPrinterParameters;
void to_printer(const char *options);
int pparms(const char *options);
int cmds_to_tokens(const char *text, int max, char **tokens);
void save_pparms();
void restore_pparms();
void print_pparms();
int PrSetMethod(const char *name);
const char *PrGetMethod();
const char *PrGetPrinterType();
int PrSetCommand(const char *text);
int PrSetLaserJetCommand(const char *text);
int PrSetPostScriptCommand(const char *text);
const char *PrGetLaserJetCommand();
const char *PrGetPostScriptCommand();
int PrSetOutputFilename(const char *name);
const char *PrGetOutputFilename();
int PrSetOutputTempfilename(const char *name);
const char *PrGetOutputTempfilename();
int PrSetLandscapeFlag(int v);
/* The flag setters by name: landscape or portrait, print the files or not,
 * one output file or a temporary file a page, maximize or not. */
int PrSetLandscapeMode();
int PrSetPortraitMode();
int PrGetLandscapeMode();
int PrSetPrintFilesFlag(int v);
int PrSetPrintFiles();
int PrSetDontPrintFiles();
int PrGetPrintFiles();
int PrSetOnefileFlag(int v);
int PrSetOneOutputFile();
int PrSetTempOutputFiles();
int PrGetOnefile();
int PrSetRasters(int v);
int PrGetRasters();
int PrSetPapersize(const char *name);
const char *PrGetPapersize();
int PrSetMaximizeFlag(int v);
int PrSetMaximize();
int PrSetDontMaximize();
int PrGetMaximize();
void PrSetPrintgraphFlag(int v);
int PrGetPrintgraphFlag();
void PrSetEjectOp(int v);
int PrGetEjectOp();
/* The environment's settings: -1 when unset or not recognised (reported). */
int env_orientation();
int env_dpi();
int env_onefile();
const char *env_method();

/* ---- paper and symbols (symbols.cpp) ---- */
int paper_to_inches(const char *name, float *width, float *height);
int paper_to_ljcode(const char *name, int *code);
int ljcode_to_paper(int code, char *name);
void psmark_(const float *x, const float *y, f_int n, int symbol);
void ljmark_(const float *x, const float *y, f_int n, int symbol);

/* ---- PostScript options and writer (psoptions.cpp, pswriter.cpp, psdraw.cpp) ---- */
struct str_list {
  char **s = nullptr;
  long n = 0;
};
struct ps_params {
  str_list prolog, fonts, symbol_lines, setup_lines, colortest_lines;
  char *font_needed = nullptr, *font_on_page = nullptr;
  char *out_template = nullptr;
  long out_counter = 0;
  char *command = nullptr;
  char *title = nullptr;
  long g_rows = 0, g_cols = 0;
  float *g_values = nullptr;
  long i_rows = 0, i_cols = 0;
  float *i_values = nullptr;
  long back_index = -1;
  float *back = nullptr;
  long back_n = 0;
  float region[4] = {0, 0, 0, 0};
  float width = 0, height = 0;
  long rasters = 300, F = 1;
  float pointsize = 14;
  long level = 300, maxpath = 750;
  long append = 0, landscape = 0, maximize = 0, onefile = 0;
  int compatible = 0;
};
extern ps_params ps_par;
void init_ps_par(void);
/* Reads the option letters and payload of a 'z' 'p' command and stores it. */
void read_ps_option(void);
void output_ps_string(const char *text, long n);
void add_needed_fonts(const char *list);

int ps_init(const float *values, f_int n);
void ps_amdiff(const float *pairs, f_int n);
void ps_zlinsz(const float *x, const float *y, f_int n);
void ps_zpolyz(const float *x, const float *y, f_int n);
void ps_zpntsz(const float *x, const float *y, f_int n);
void ps_zsegsz(const float *x0, const float *y0, const float *x1, const float *y1, f_int n);
void ps_ztextz(float x, float y, const char *text, f_int n, float adj);
void ps_zimazz(const dl_entry *e);
void ps_zbrshz();
void ps_zspinz();
void ps_zflshz();
void ps_zwrapz();
void pslins_(const float *x, const float *y, f_int n);
void pspoly_(const float *x, const float *y, f_int n);

/* ---- LaserJet writer (ljwriter.cpp) ---- */
int hplj_init(const float *values, f_int n);
void hplj_amdiff(const float *pairs, f_int n);
void hplj_zlinsz(const float *x, const float *y, f_int n);
void hplj_zpolyz(const float *x, const float *y, f_int n);
void hplj_zpntsz(const float *x, const float *y, f_int n);
void hplj_zsegsz(const float *x0, const float *y0, const float *x1, const float *y1, f_int n);
void hplj_ztextz(float x, float y, const char *text, f_int n, float adj);
void hplj_zimagz(const dl_entry *e);
void hplj_zbrshz();
void hplj_zspinz();
void hplj_zflshz();
void hplj_zwrapz();
void ljlins_(const float *x, const float *y, f_int n);
void ljpoly_(const float *x, const float *y, f_int n);

/* ---- output files and print commands (outfiles.cpp) ---- */
#include <string>
/* A new file created exclusively from a template ending in X's; -1 when none could be made. */
int create_unique(std::string &name);
/* The next name of a '#'-numbered template. */
std::string next_template_name(const char *templ, long *counter);
/* The file of page n of a device whose pages the user named (outfiles.cpp):
 * page 1 of a name without '#' is the name itself (emptied first when
 * empty_first is set, for a writer that appends); any other page is the
 * first free numbered name from n on, created empty and exclusively.  The
 * empty string, with a message, when every number is taken. */
std::string claim_page_file(const std::string &name, long n, bool empty_first);
/* Runs `command "file"` in the background: its nonzero exit status when it
 * ended within a second, the error number when the shell could not start,
 * else 0. */
int run_print_command(const char *command, const char *file);
/* Applies pairs (slot, value) to bgrp_, skipping pairs whose slot is not a whole number 1 to 200. */
void apply_pairs(const float *pairs, f_int n);
/* Reads exactly n bytes of the command's payload (the program ends when it cannot). */
void pipe_get(void *p, long n);
/* Reads a count of elements of `size` bytes in `arrays` arrays (the program ends when it is negative or too big). */
int64_t pipe_count(long size, long arrays = 1);
/* Reads and drops n bytes of the command's payload. */
void pipe_skip(int64_t n);
/* Saves and restores the whole parameter block. */
struct saved_block {
  float v[DEV_NPARS];
  saved_block();
  void restore() const;
};
#endif
