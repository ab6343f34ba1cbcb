/*
 * accessors.cpp — the named accessors of the graphics parameters.
 *
 * One get_/set_ pair per parameter hides the slot numbers of the current
 * device's block, converts between the slot's single precision and the
 * caller's type, and, for parameters other slots depend on, recomputes
 * those slots (the regions, the scale, the character sizes).
 */
#include <algorithm>
#include <cmath>

#include "core/evaluator/errors.h"
#include "graphlib/grzlib.h"

using gr::AM;
using gr::get_am;
using gr::set_am;
using namespace gr;

namespace {
float num(int s) { return get_am(s); }
// Passes on what set_am returns, and so do the setters below that end in a single put. Setters
// that store several slots or recompute something return 0 instead.
int put(int s, double v) { return set_am(s, v); }
long trunc_l(int s) { return (long)get_am(s); }
char chr(int s) { return (char)(long)get_am(s); }
// s must be the first of four neighbouring slots; the order of the arguments is the order of the
// slots.
void put4(int s, float a, float b, float c, float d) {
  set_am(s, a), set_am(s + 1, b), set_am(s + 2, c), set_am(s + 3, d);
}
void get4(int s, float *a, float *b, float *c, float *d) {
  *a = get_am(s), *b = get_am(s + 1), *c = get_am(s + 2), *d = get_am(s + 3);
}
}  // namespace

float get_lty(void) { return num(G_LTY); }
int set_lty(double v) { return put(G_LTY, v); }
float get_lwd(void) { return num(G_LWD); }
int set_lwd(double v) { return put(G_LWD, v); }
float get_col(void) { return num(G_COL); }
// Refuses each call and has no return statement, so it relies on S_error not coming back. Code
// that needs the slot, such as use_group in axes.cpp, writes G_COL with set_am directly.
int set_col(double) { S_error("rgbColors: set_col(), shouldn't get called!"); }
int set_cty(double v) { return put(G_CTY, v); }
float get_srt(void) { return num(G_SRT); }
// The string angle also overwrites G_CRT, so a different character angle has to be set with
// set_crt after this call, not before it. Both slots are stored before grz_zcsizz runs, so that it
// sees the new angles.
int set_srt(double v) {
  put(G_SRT, v);
  put(G_CRT, v);
  grz_zcsizz();
  return 0;
}
float get_pch(void) { return num(G_PCH); }
int set_pch(double v) { return put(G_PCH, v); }
// The slot holds the expansion multiplied by G_CSC, and the division gives the caller's figure
// back: a slot of 1.5 with a G_CSC of 0.75 reads as 2.
float get_cex(void) { return num(G_CEX) / num(G_CSC); }
// The value is not stored here but handed to the bound routine, by address as that routine
// expects. While no routine is bound the call changes nothing and still returns 0.
int set_cex(double v) {
  float f = (float)v;
  if (bound.spcexz) bound.spcexz(&f);
  return 0;
}
float get_crt(void) { return num(G_CRT); }
// Changes the character angle alone and leaves G_SRT as it is, whereas set_srt changes both.
int set_crt(double v) {
  put(G_CRT, v);
  grz_zcsizz();
  return 0;
}
float get_mex(void) { return num(G_MEX); }
int set_mex(double v) {
  grz_spmexz((float)v);
  return 0;
}
int get_pin(float *x, float *y) {
  *x = num(G_PIN), *y = num(G_PIN + 1);
  return 0;
}
// Stores the pair and recomputes nothing; compare set_plt, which rescales at once.
int set_pin(double x, double y) {
  put(G_PIN, x), put(G_PIN + 1, y);
  return 0;
}
float get_tck(void) { return num(G_TCK); }
int set_tck(double v) { return put(G_TCK, v); }
// There is no slot of its own for this: the value is the second one of G_CIN, so set_cin changes
// it too.
float get_csi(void) { return num(G_CIN + 1); }
// Goes through the bound routine in the same way as set_cex, with no effect while none is bound.
int set_csi(double v) {
  float f = (float)v;
  if (bound.spcsiz) bound.spcsiz(&f);
  return 0;
}
float get_font(void) { return num(G_FONT); }
int set_font(double v) { return put(G_FONT, v); }
float get_csc(void) { return num(G_CSC); }
int set_csc(double v) { return put(G_CSC, v); }
int set_smo(double v) { return put(G_SMO, v); }
float get_err(void) { return num(G_ERR); }
int set_err(double v) { return put(G_ERR, v); }
float get_adj(void) { return num(G_ADJ); }
int set_adj(double v) { return put(G_ADJ, v); }
float get_las(void) { return num(G_LAS); }
int set_las(double v) { return put(G_LAS, v); }
int set_mkh(double v) { return put(G_MKH, v); }
int set_acc(double v) { return put(G_ACC, v); }
float get_cexaxis(void) { return num(G_CEXAXIS); }
float get_cexlab(void) { return num(G_CEXLAB); }
float get_cexmain(void) { return num(G_CEXMAIN); }
float get_cexsub(void) { return num(G_CEXSUB); }
int set_cexaxis(double v) { return put(G_CEXAXIS, v); }
int set_cexlab(double v) { return put(G_CEXLAB, v); }
int set_cexmain(double v) { return put(G_CEXMAIN, v); }
int set_cexsub(double v) { return put(G_CEXSUB, v); }
float get_fontaxis(void) { return num(G_FONTAXIS); }
float get_fontlab(void) { return num(G_FONTLAB); }
float get_fontmain(void) { return num(G_FONTMAIN); }
float get_fontsub(void) { return num(G_FONTSUB); }
int set_fontaxis(double v) { return put(G_FONTAXIS, v); }
int set_fontlab(double v) { return put(G_FONTLAB, v); }
int set_fontmain(double v) { return put(G_FONTMAIN, v); }
int set_fontsub(double v) { return put(G_FONTSUB, v); }
float get_srtaxis(void) { return num(G_SRTAXIS); }
float get_srtlab(void) { return num(G_SRTLAB); }
float get_srtmain(void) { return num(G_SRTMAIN); }
float get_srtsub(void) { return num(G_SRTSUB); }
int set_srtaxis(double v) { return put(G_SRTAXIS, v); }
int set_srtlab(double v) { return put(G_SRTLAB, v); }
int set_srtmain(double v) { return put(G_SRTMAIN, v); }
int set_srtsub(double v) { return put(G_SRTSUB, v); }

long get_frm(void) { return trunc_l(G_FRM); }
int set_frm(long v) { return put(G_FRM, (double)v); }
int get_lab(long *x, long *y, long *len) {
  *x = trunc_l(G_LAB), *y = trunc_l(G_LAB + 1), *len = trunc_l(G_LAB + 2);
  return 0;
}
int set_lab(long x, long y, long len) {
  put(G_LAB, (double)x), put(G_LAB + 1, (double)y), put(G_LAB + 2, (double)len);
  return 0;
}
int set_exp(long v) { return put(G_EXP, (double)v); }
long get_colmode(void) { return trunc_l(G_COLMODE); }
int set_colmode(long v) { return put(G_COLMODE, (double)v); }
long get_palette_mode(void) { return trunc_l(G_PALMODE); }
int set_palette_mode(long v) { return put(G_PALMODE, (double)v); }
int set_single_col_mode(long v) { return put(G_SINGLECOL, (double)v); }
long get_xlog(void) { return trunc_l(G_XLOG); }
long get_ylog(void) { return trunc_l(G_YLOG); }
int set_xlog(long v) { return put(G_XLOG, (double)v); }
int set_ylog(long v) { return put(G_YLOG, (double)v); }
int set_ps(long v) { return put(G_PS, (double)v); }

char get_blk(void) { return chr(G_BLK); }
int set_blk(char c) { return put(G_BLK, (double)c); }
// A slot of exactly 0 reads as 'a' and anything else as 'r'.
char get_csm(void) { return num(G_CSM) == 0 ? 'a' : 'r'; }
// Any character but 'a' counts as 'r', so set_csm('x') reads back as 'r'. The slot is stored
// first, then grz_zzcsmz is told the mode and grz_zzpltz runs last.
int set_csm(char c) {
  put(G_CSM, c == 'a' ? 0.0 : 1.0);
  grz_zzcsmz(c != 'a');
  grz_zzpltz();
  return 0;
}
char get_pty(void) { return chr(G_PTY); }
int set_pty(char c) {
  grz_spptyz(c);
  return 0;
}
char get_xaxt(void) { return chr(G_XAXT); }
char get_yaxt(void) { return chr(G_YAXT); }
char get_xaxs(void) { return chr(G_XAXS); }
char get_yaxs(void) { return chr(G_YAXS); }
int set_xaxt(char c) { return put(G_XAXT, (double)c); }
int set_yaxt(char c) { return put(G_YAXT, (double)c); }
int set_xaxs(char c) { return put(G_XAXS, (double)c); }
int set_yaxs(char c) { return put(G_YAXS, (double)c); }
char get_bty(void) { return chr(G_BTY); }
int set_bty(char c) { return put(G_BTY, (double)c); }
char get_fty(void) { return chr(G_FTY); }
// The type is stored before the figure routine is called, so that the routine works from the new
// one.
int set_fty(char c) {
  put(G_FTY, (double)c);
  if (bound.zzfigz) bound.zzfigz();
  return 0;
}

// The flag is a float slot, so the test is a threshold halfway between the 0 and 1 that set_ask
// stores.
int get_ask(void) { return num(G_ASK) > 0.5f; }
int set_ask(int f) {
  put(G_ASK, f ? 1.0 : 0.0);
  grz_zscalz();
  return 0;
}
// Only a slot of exactly 1 counts as on; another value put there by other means reads as off.
int get_xpd(void) { return num(G_XPD) == 1.0f; }
// Each change runs grz_zscalz, which can raise an error when the user limits cannot be scaled.
// Code that switches the flag for a moment, such as grz_vtickz, pays for two such runs.
int set_xpd(int f) {
  put(G_XPD, f ? 1.0 : 0.0);
  grz_zscalz();
  return 0;
}
int get_omo(void) { return num(G_OMO) > 0.5f; }
// The bound routine takes the address of an s_int, hence the local copy, and any nonzero f is
// reduced to 1.
int set_omo(int f) {
  s_int v = f ? 1 : 0;
  if (bound.spomoz) bound.spomoz(&v);
  return 0;
}
int get_new(void) { return num(G_NEW) < 0.5f; }
int set_new(int f) { return put(G_NEW, f ? 0.0 : 1.0); }

// Odd axis numbers (1 and 3) share the x slot and even ones (2 and 4) the y slot, so opposite
// sides cannot have different styles.
char get_axs(int axis) { return chr(axis % 2 ? G_XAXS : G_YAXS); }
int set_axs(int axis, char c) { return put(axis % 2 ? G_XAXS : G_YAXS, (double)c); }
// Reads five neighbouring slots starting at the axis type: type, style and three numbers. What the
// numbers mean depends on the type: on a standard axis they are first tick, last tick and number
// of intervals; on a logarithmic one first value, number of decades and ticks per decade.
int get_axp(int axis, char *type, char *style, float *a, float *b, float *c) {
  int t = axis % 2 ? G_XAXT : G_YAXT;
  *type = chr(t), *style = chr(t + 1);
  *a = num(t + 2), *b = num(t + 3), *c = num(t + 4);
  return 0;
}
// Overwrites the same five slots that get_axp reads. A caller that borrows them for a while, as
// grz_taxisz does, reads them all first and writes them all back.
int set_axp(int axis, char type, char style, double a, double b, double c) {
  int t = axis % 2 ? G_XAXT : G_YAXT;
  put(t, (double)type), put(t + 1, (double)style);
  put(t + 2, a), put(t + 3, b), put(t + 4, c);
  return 0;
}

int get_cin(float *x, float *y) {
  *x = num(G_CIN), *y = num(G_CIN + 1);
  return 0;
}
int get_uin(float *x, float *y) {
  *x = num(G_UIN), *y = num(G_UIN + 1);
  return 0;
}
int get_1em(float *x, float *y) {
  *x = num(G_1EM), *y = num(G_1EM + 1);
  return 0;
}
int get_fin(float *x, float *y) {
  *x = num(G_FIN), *y = num(G_FIN + 1);
  return 0;
}
int get_ncp(float *x, float *y) {
  *x = num(G_NCP), *y = num(G_NCP + 1);
  return 0;
}
int set_ncp(float x, float y) {
  put(G_NCP, x), put(G_NCP + 1, y);
  return 0;
}
int get_mgp(float *a, float *b, float *c) {
  *a = num(G_MGP), *b = num(G_MGP + 1), *c = num(G_MGP + 2);
  return 0;
}
int set_mgp(float a, float b, float c) {
  put(G_MGP, a), put(G_MGP + 1, b), put(G_MGP + 2, c);
  return 0;
}
int set_xaxp(float a, float b, float c) {
  put(G_XAXP, a), put(G_XAXP + 1, b), put(G_XAXP + 2, c);
  return 0;
}
int set_yaxp(float a, float b, float c) {
  put(G_YAXP, a), put(G_YAXP + 1, b), put(G_YAXP + 2, c);
  return 0;
}
int get_tsp(float *a, float *b, float *c) {
  *a = num(G_TSP), *b = num(G_TSP + 1), *c = num(G_TSP + 2);
  return 0;
}
int set_tsp(float a, float b, float c) {
  put(G_TSP, a), put(G_TSP + 1, b), put(G_TSP + 2, c);
  return 0;
}
int get_plt(float *a, float *b, float *c, float *d) {
  get4(G_PLT, a, b, c, d);
  return 0;
}
// The scale depends on the plot region, so it is recomputed as soon as the four slots are stored.
int set_plt(float a, float b, float c, float d) {
  put4(G_PLT, a, b, c, d);
  grz_zscalz();
  return 0;
}
// Hands back doubles, unlike the other getters of four values, so get4 does not fit and the
// pointers must be to double.
int get_fig(double *a, double *b, double *c, double *d) {
  *a = num(G_FIG), *b = num(G_FIG + 1), *c = num(G_FIG + 2), *d = num(G_FIG + 3);
  return 0;
}
// Leaves the storing to grz_spfigz, because the other regions follow from the figure region.
int set_fig(float a, float b, float c, float d) {
  grz_spfigz(a, b, c, d);
  return 0;
}
int get_mai(float *a, float *b, float *c, float *d) {
  get4(G_MAI, a, b, c, d);
  return 0;
}
// The margins are stored first, so that the bound routine derives the plot region from the new
// ones.
int set_mai(float a, float b, float c, float d) {
  put4(G_MAI, a, b, c, d);
  if (bound.zzpltz) bound.zzpltz();
  return 0;
}
int get_usr(float *a, float *b, float *c, float *d) {
  get4(G_USR, a, b, c, d);
  return 0;
}
/* New user limits are scaled at once; limits that cannot be scaled (an
 * empty, inverted or non-finite range) are an error that puts the old ones
 * back, so one refused plot leaves the device usable for the next. */
static void scale_usr_or_restore(const float old[4]) {
  // Relies on a scaling error arriving as a C++ exception, which is caught whatever its type and
  // passed on after the limits are back.
  try {
    grz_zscalz();
  } catch (...) {
    // Puts back the four limits and does not run the scaling again.
    put4(G_USR, old[0], old[1], old[2], old[3]);
    throw;
  }
}
// The old limits have to be copied before put4 overwrites them; they are what a refused call falls
// back to.
int set_usr(float a, float b, float c, float d) {
  float old[4];
  get4(G_USR, &old[0], &old[1], &old[2], &old[3]);
  put4(G_USR, a, b, c, d);
  scale_usr_or_restore(old);
  return 0;
}
/* The limits of the other axis, when an earlier plot of the traditional
 * routines left them unusable, become 0 .. 1 until they are set: a plot set
 * up one axis at a time is then not refused for the limits it replaces. */
static void usable_limits(int first) {
  float lo = num(first), hi = num(first + 1);
  // Written as a negated comparison so that a NaN difference is caught as well as a zero or
  // negative one: limits 5 and 5 become 0 and 1, and so do NaN limits. The second test catches a
  // span that is infinite.
  if (!(hi - lo > 0) || !std::isfinite(hi - lo)) put(first, 0), put(first + 1, 1);
}
int set_usr_x(float a, float b) {
  // All four limits are saved, not just the x pair, because usable_limits may replace the y pair
  // before the scaling fails.
  float old[4];
  get4(G_USR, &old[0], &old[1], &old[2], &old[3]);
  put(G_USR, a), put(G_USR + 1, b);
  // Must come before the scaling, which covers both axes and would otherwise refuse good x limits
  // on account of stale y limits.
  usable_limits(G_USR + 2);
  scale_usr_or_restore(old);
  return 0;
}
// The mirror of set_usr_x: slots 2 and 3 take the new limits and the x pair is the one checked.
int set_usr_y(float a, float b) {
  float old[4];
  get4(G_USR, &old[0], &old[1], &old[2], &old[3]);
  put(G_USR + 2, a), put(G_USR + 3, b);
  usable_limits(G_USR);
  scale_usr_or_restore(old);
  return 0;
}
int get_mfg(float *a, float *b, float *c, float *d) {
  get4(G_MFG, a, b, c, d);
  return 0;
}
int set_mfg(float a, float b, float c, float d) {
  put4(G_MFG, a, b, c, d);
  if (bound.zzfigz) bound.zzfigz();
  return 0;
}
int get_omd(float *a, float *b, float *c, float *d) {
  get4(G_OMD, a, b, c, d);
  return 0;
}
int set_omd(float a, float b, float c, float d) {
  // Saves the slot around the figure routine, so that a change of the outer region leaves the
  // new-plot flag as it was, whatever the routine does to it.
  float used = num(G_NEW);
  put4(G_OMD, a, b, c, d);
  if (bound.zzfigz) bound.zzfigz();
  put(G_NEW, used);
  return 0;
}
int get_mar(float *a, float *b, float *c, float *d) {
  // u is the height of one margin line in inches, with the current expansion divided out of the
  // character size. With mex 1, a character size of 0.1 by 0.2 and cex 2, u is 0.1, and a margin
  // of 0.5 inches reads as 5 lines.
  float u = num(G_MEX) * std::max(num(G_CIN), num(G_CIN + 1)) / get_cex();
  *a = num(G_MAI) / u, *b = num(G_MAI + 1) / u, *c = num(G_MAI + 2) / u, *d = num(G_MAI + 3) / u;
  return 0;
}
int set_mar(float a, float b, float c, float d) {
  grz_spmarz(a, b, c, d);
  return 0;
}
int get_omi(float *a, float *b, float *c, float *d) {
  // While no routine is bound the four outputs stay untouched, so a caller that may run then has
  // to give them values beforehand. get_oma behaves the same way.
  if (bound.quomiz) bound.quomiz(a, b, c, d);
  return 0;
}
int set_omi(float a, float b, float c, float d) {
  // The addresses are those of this function's own parameters, so nothing the bound routine writes
  // there reaches the caller.
  if (bound.spomiz) bound.spomiz(&a, &b, &c, &d);
  return 0;
}
int get_oma(float *a, float *b, float *c, float *d) {
  if (bound.quomaz) bound.quomaz(a, b, c, d);
  return 0;
}
int set_oma(float a, float b, float c, float d) {
  if (bound.spomaz) bound.spomaz(&a, &b, &c, &d);
  return 0;
}
// Row and column counts arrive as floats and are cut to whole numbers, so 2.9 rows become 2.
int set_mfrow(float r, float c) {
  grz_mfrowz((long)r, (long)c);
  return 0;
}
int set_mfcol(float r, float c) {
  grz_mfcolz((long)r, (long)c);
  return 0;
}

// first is the slot of the red component; green, blue and alpha must follow it directly. The
// colour accessors below are this pair of functions with a fixed first slot.
int get_rgba_group(int first, long *r, long *g, long *b, long *a) {
  *r = trunc_l(first), *g = trunc_l(first + 1), *b = trunc_l(first + 2), *a = trunc_l(first + 3);
  return 0;
}
// The components pass through single precision, which holds whole numbers up to 16777216 exactly.
int set_rgba_group(int first, long r, long g, long b, long a) {
  put4(first, (float)r, (float)g, (float)b, (float)a);
  return 0;
}
// The group for the colour currently in use; use_group in axes.cpp copies another group here to
// switch colours.
int get_colrgba(long *r, long *g, long *b, long *a) { return get_rgba_group(G_COLRGBA, r, g, b, a); }
int set_colrgba(long r, long g, long b, long a) { return set_rgba_group(G_COLRGBA, r, g, b, a); }

/* The remaining slots, read and stored as they are. */
float get_cty(void) { return num(G_CTY); }
float get_smo(void) { return num(G_SMO); }
float get_mkh(void) { return num(G_MKH); }
float get_acc(void) { return num(G_ACC); }
long get_exp(void) { return trunc_l(G_EXP); }
long get_colxor(void) { return trunc_l(G_COLXOR); }
int set_colxor(long v) { return put(G_COLXOR, (double)v); }
long get_single_col_mode(void) { return trunc_l(G_SINGLECOL); }
long get_ps(void) { return trunc_l(G_PS); }
// The two halves of get_pin for callers that want a single value.
float get_pinpx(void) { return num(G_PIN); }
float get_pinpy(void) { return num(G_PIN + 1); }
int get_cxy(float *x, float *y) {
  *x = num(G_CXY), *y = num(G_CXY + 1);
  return 0;
}
int set_cxy(float x, float y) {
  put(G_CXY, x), put(G_CXY + 1, y);
  return 0;
}
int get_rsz(float *x, float *y) {
  *x = num(G_RSZ), *y = num(G_RSZ + 1);
  return 0;
}
int set_rsz(double x, double y) {
  put(G_RSZ, x), put(G_RSZ + 1, y);
  return 0;
}
int set_1em(double x, double y) {
  put(G_1EM, x), put(G_1EM + 1, y);
  return 0;
}
int set_cin(float x, float y) {
  put(G_CIN, x), put(G_CIN + 1, y);
  return 0;
}
int set_uin(float x, float y) {
  put(G_UIN, x), put(G_UIN + 1, y);
  return 0;
}
// Stores the size alone; no region or scale is recomputed, in contrast to set_fig.
int set_fin(float x, float y) {
  put(G_FIN, x), put(G_FIN + 1, y);
  return 0;
}
int get_xaxp(float *a, float *b, float *c) {
  *a = num(G_XAXP), *b = num(G_XAXP + 1), *c = num(G_XAXP + 2);
  return 0;
}
int get_yaxp(float *a, float *b, float *c) {
  *a = num(G_YAXP), *b = num(G_YAXP + 1), *c = num(G_YAXP + 2);
  return 0;
}
// Defines one getter and one setter for a colour group; the name is pasted onto get_ and set_, so
// a search for the full function name does not find the definition.
#define GRZ_RGBA_PAIR(name, slot)                                                   \
  int get_##name(long *r, long *g, long *b, long *a) { return get_rgba_group(slot, r, g, b, a); } \
  int set_##name(long r, long g, long b, long a) { return set_rgba_group(slot, r, g, b, a); }
// In this list collab, colxlab and colylab share the slots of G_COLLAB, so setting any one of them
// changes what the other two return.
GRZ_RGBA_PAIR(colmain, G_COLMAIN)
GRZ_RGBA_PAIR(colsub, G_COLSUB)
GRZ_RGBA_PAIR(colaxis, G_COLAXIS)
GRZ_RGBA_PAIR(collab, G_COLLAB)
GRZ_RGBA_PAIR(colxlab, G_COLLAB)
GRZ_RGBA_PAIR(colylab, G_COLLAB)
GRZ_RGBA_PAIR(colfg, G_COLFG)
GRZ_RGBA_PAIR(colbg, G_COLBG)
#undef GRZ_RGBA_PAIR
