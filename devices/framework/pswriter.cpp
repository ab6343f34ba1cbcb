/*
 * pswriter.cpp — the PostScript writer: files, headers, pages, trailers and
 * the drawing operators a page replay turns into PostScript.
 *
 * The procedures the operators call come from the prolog lines S code sends
 * ("Ap"); the writer copies them into the header, adds the fixed
 * controlling parameters (Landscape, Region, RastersPerInch, PointSize,
 * Fonts, colour tables) and then writes one short line per drawing step
 * in output units of 1/RastersPerInch inch.  Two output contexts exist: the
 * file device's own file and printgraph output, chosen by the print
 * settings' printgraph flag.  Parameters are re-emitted only when their
 * slots changed since they were last written.
 */
#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "framework.h"
#include "platform/outfile/outfile.h"
#include "graphics/device/latin1.h"
#include "graphics/device/pch.h"

namespace {

struct ps_context {
  FILE *f = nullptr;
  int active = 0, pages = 0, newpage = 1;
  std::string name;
};
ps_context master, pgraph, cur;

/* Working state of the page. */
float xmin, ymin, dwidth, dheight;  // device extent
double pic_w, pic_h;                // picture in output units
float region[4];
long pen_x, pen_y;
int must_move = 1, pen_up = 0, just_moved = 0;
long elements = 0;
float current_am[DEV_NPARS + 1];
int uneven_ok = 1;
int onefile, landscape, printfiles, maximize, rasters;
float pointsize;
std::string command;
float long_temp;
int latin1_on_page = 0;  // the page's fonts have the Latin-1 encoding
int outside_said = 0;    // characters beyond Latin-1 were reported


ps_context *selected() { return PrGetPrintgraphFlag() ? &pgraph : &master; }
void get_context() { cur = *selected(); }
void put_context() { *selected() = cur; }

void out(const char *s) {
  if (cur.f) std::fputs(s, cur.f);
}
void outf(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
void outf(const char *fmt, ...) {
  if (!cur.f) return;
  va_list ap;
  va_start(ap, fmt);
  std::vfprintf(cur.f, fmt, ap);
  va_end(ap);
}

/* The text fonts of /Fonts in the Latin-1 encoding, under the names
 * "Latin1-" and the font's own; a font with an encoding of its own (Symbol)
 * is kept.  Written on each page before its first text that holds a byte
 * above 127, so that text in ASCII leaves the file as it was; a second
 * time it keeps what the first made. */
void latin1_fonts() {
  if (latin1_on_page) return;
  latin1_on_page = 1;
  out("/Fonts [ Fonts { dup findfont dup /Encoding get StandardEncoding eq\n"
      "  { dup length dict begin { 1 index /FID ne { def } { pop pop } ifelse } forall\n"
      "    /Encoding ISOLatin1Encoding def currentdict end\n"
      "    exch 128 string cvs dup length 7 add string dup 0 (Latin1-) putinterval\n"
      "    dup 7 4 -1 roll putinterval cvn dup 3 1 roll exch definefont pop }\n"
      "  { pop } ifelse } forall ] def\n");
}

float comp(float c) { return std::fmin(std::fmax(c, 0.0f), 225.0f) / 225.0f; }
float grey_of(float r, float g, float b) {
  float v = 0.3f * comp(r) + 0.59f * comp(g) + 0.11f * comp(b);
  return std::fmin(std::fmax(v, 0.0f), 1.0f);
}
bool colour_mode() { return AM(133) >= 0.5f; }
bool transparent() { return colour_mode() && AM(137) < 0.5f; }

/* An output coordinate held within +-1e9 units (miles beyond any page), so
 * that it and the difference of two are integers PostScript reads; a point
 * that is not a number lies at the far lower left. */
long output_unit(double u) {
  if (!(u >= -1e9)) return -1000000000L;  // also NaN
  if (u > 1e9) return 1000000000L;
  return (long)u;
}
long conv_x(float x) { return output_unit((x - xmin) / dwidth * pic_w + 0.5); }
long conv_y(float y) { return output_unit((y - ymin) / dheight * pic_h + 0.5); }
float dev_x(float u) { return AM(36) + AM(37) * u; }
float dev_y(float u) { return AM(38) + AM(39) * u; }

void check_strokes(long max) {
  if (elements > max) {
    if (max <= 0) out("E\n");
    else outf("C %% limitcheck avoid max=%ld\n", max);
    elements = 0;
    must_move = 1;
  }
}

void relative(long dx, long dy) {
  if (dx == 0) {
    if (dy >= 0) outf("%ld y\n", dy);
    else outf("%ld z\n", -dy);
  } else if (dy == 0) {
    if (dx >= 0) outf("%ld x\n", dx);
    else outf("%ld w\n", -dx);
  } else if (dx >= 0 && dy >= 0) {
    outf("%ld %ld h\n", dx, dy);
  } else if (dx >= 0) {
    outf("%ld %ld j\n", dx, -dy);
  } else if (dy >= 0) {
    outf("%ld %ld k\n", -dx, dy);
  } else {
    outf("%ld %ld l\n", -dx, -dy);
  }
}

void setparam(int only_changed);

/* The page start: the first drawing of a page writes its page comments and "A". */
void check() {
  if (!cur.newpage) {
    setparam(1);
    return;
  }
  cur.pages++;
  outf("\n%%%%Page: %d %d\n", cur.pages, cur.pages);
  if (ps_par.level >= 300) outf("%%%%PageOrientation: %s\n", landscape ? "Landscape" : "Portrait");
  if (ps_par.font_on_page) std::memset(ps_par.font_on_page, 0, (size_t)ps_par.fonts.n + 1);
  latin1_on_page = 0;
  if (colour_mode()) {
    out("/SaveBackCol BackCol def\n/SaveBackIdx BackIdx def\n/SaveBColor  BColor  def\n");
    out("/BackCol 1 def\n/BackIdx false def\n");
    if (ps_par.g_cols == 1) outf("/BColor [ %g ] def\n", (double)grey_of(AM(158), AM(159), AM(160)));
    else outf("/BColor [ [ %g %g %g ] ] def\n", (double)comp(AM(158)), (double)comp(AM(159)), (double)comp(AM(160)));
  }
  out("A\n");
  if (colour_mode()) out("/BackIdx SaveBackIdx def\n/BColor  SaveBColor  def\n/BackCol SaveBackCol def\n");
  cur.newpage = 0;
  setparam(0);
  put_context();
}

struct param_row {
  int slot, count;
  const char *name;
};
const param_row rows[] = {{8, 1, "St"},  {9, 1, "Sw"},  {10, 1, "SC"}, {14, 1, "Sr"}, {15, 1, "Sp"}, {18, 1, "Sx"},
                          {40, 4, "So"}, {44, 4, "Sg"}, {48, 1, "Sh"}, {65, 1, "Sd"}, {79, 1, "Sf"}};

/* Slot `slot` as the file holds it: a number PostScript reads and can scale
 * by the rasters per inch without overflow, so within +-1e30; a value that
 * is not a number as the parameter's default (line type, width, colour,
 * size and font 1, angles and xpd 0, the regions the whole figure). */
double param_value(int slot) {
  float v = AM(slot);
  if (v != v) {
    if (slot >= 40 && slot <= 47) return slot % 2;
    return slot == 14 || slot == 48 || slot == 65 ? 0 : slot == 15 ? ' ' : 1;
  }
  return v > 1e30f ? 1e30 : v < -1e30f ? -1e30 : (double)v;
}
/* True when the slot holds what was last written for it (NaN as NaN). */
bool unchanged(int slot) {
  float a = AM(slot), b = current_am[slot];
  return a == b || (a != a && b != b);
}

void setparam(int only_changed) {
  bool first = true;
  for (const param_row &r : rows) {
    bool changed = !only_changed;
    for (int i = 0; i < r.count; i++)
      if (!unchanged(r.slot + i)) changed = true;
    if (r.slot == 10)
      for (int s = 133; s <= 136; s++)
        if (!unchanged(s)) changed = true;
    if (!changed) continue;
    if (first) {
      check_strokes(0);
      must_move = 1;
      first = false;
    }
    if (r.slot == 10) {
      if (!colour_mode()) {
        if (current_am[133] >= 0.5f) out("/SC /OrigSC load def\n");
        double v = param_value(10);
        if (std::fabs(v) >= 1e6 && ps_par.g_rows > 0) {
          /* a colour number that %g would write with an exponent (1e+10)
             goes out as the number of the same entry of the colour table,
             which every interpreter reads as an integer: 0 below 1 */
          long long n = ps_par.g_rows, r = (long long)std::fmod(std::trunc(v), (double)n);  // exact
          outf("%lld SC\n", v < 1 ? 0LL : (r - 1 + n) % n + 1);
        } else {
          outf("%g SC\n", v);
        }
      } else if (ps_par.g_cols == 1) {
        outf("/SC {pop %g setgray} def 1 SC\n", (double)grey_of(AM(134), AM(135), AM(136)));
      } else {
        outf("/SC {pop %g %g %g setrgbcolor} def 1 SC\n", (double)comp(AM(134)), (double)comp(AM(135)),
             (double)comp(AM(136)));
      }
      for (int s = 133; s <= 136; s++) current_am[s] = AM(s);
    } else {
      if (r.slot == 79 && ps_par.fonts.n > 0) {
        float t = (float)param_value(79) - 0.5f;
        long f = (long)std::fmod(std::trunc((double)t), (double)ps_par.fonts.n);
        if (f < 0) f += ps_par.fonts.n;
        ps_par.font_needed[f] = 1;
        if (!ps_par.font_on_page[f]) {
          ps_par.font_on_page[f] = 1;
          if (ps_par.level >= 300) outf("%%%%IncludeResource: font %s\n", ps_par.fonts.s[f]);
          else if (ps_par.level >= 210) outf("%%%%IncludeFont: %s\n", ps_par.fonts.s[f]);
        }
      }
      for (int i = 0; i < r.count; i++) outf("%g ", param_value(r.slot + i));
      outf("%s\n", r.name);
    }
    for (int i = 0; i < r.count; i++) current_am[r.slot + i] = AM(r.slot + i);
  }
}

/* The pen in device units: a move and a line from the pen; each step
 * written counts towards the path's length. */
void ps_zseekz(float x, float y) {
  if (transparent()) return;
  check();
  long ox = conv_x(x), oy = conv_y(y);
  if (ox != pen_x || oy != pen_y || must_move) {
    if (!pen_up || must_move) {
      outf("%ld %ld m\n", ox, oy);
      must_move = 0;
    } else {
      relative(ox - pen_x, oy - pen_y);
    }
    elements++;
    pen_x = ox, pen_y = oy;
    check_strokes(ps_par.maxpath);
  }
  pen_x = ox, pen_y = oy;
  just_moved = 1;
}

void ps_zlinez(float x, float y) {
  if (transparent()) return;
  check();
  if (must_move) {
    outf("%ld %ld M\n", pen_x, pen_y);
    must_move = 0;
  }
  long ox = conv_x(x), oy = conv_y(y);
  if (ox != pen_x || oy != pen_y || just_moved) {
    relative(ox - pen_x, oy - pen_y);
    elements++;
    pen_x = ox, pen_y = oy;
    check_strokes(ps_par.maxpath);
    just_moved = 0;
  }
}

/* Width, height, left and bottom of an axis-parallel rectangle of 4 corners, or false. */
bool rectangle(const float *x, const float *y, long r[4]) {
  long X[4], Y[4];
  for (int i = 0; i < 4; i++) X[i] = conv_x(dev_x(x[i])), Y[i] = conv_y(dev_y(y[i]));
  bool a = X[0] == X[1] && Y[1] == Y[2] && X[2] == X[3] && Y[3] == Y[0];
  bool b = Y[0] == Y[1] && X[1] == X[2] && Y[2] == Y[3] && X[3] == X[0];
  if (!a && !b) return false;
  long left = std::min(std::min(X[0], X[1]), X[2]), right = std::max(std::max(X[0], X[1]), X[2]);
  long bottom = std::min(std::min(Y[0], Y[1]), Y[2]), top = std::max(std::max(Y[0], Y[1]), Y[2]);
  if (right - left < 1 || top - bottom < 1) return false;
  r[0] = right - left, r[1] = top - bottom, r[2] = left, r[3] = bottom;
  return true;
}

void path(const float *x, const float *y, f_int n, bool polygon) {
  if (transparent()) return;
  check();
  long r[4];
  bool closed5 = n == 5 && x[4] == x[0] && y[4] == y[0];
  if (((!polygon && closed5) || (polygon && (n == 4 || closed5))) && rectangle(x, y, r)) {
    outf("%ld %ld %ld %ld %s\n", r[0], r[1], r[2], r[3], polygon ? "b" : "c");
    must_move = 1;
    return;
  }
  if (n < 2) return;
  out("B\n");
  check_strokes(0);
  ps_zseekz(dev_x(x[0]), dev_y(y[0]));
  for (f_int i = 1; i < n; i++) ps_zlinez(dev_x(x[i]), dev_y(y[i]));
  out(polygon ? "F\n" : "E\n");
  elements = 0;
  must_move = 1;
}

std::string user_name() {
  const char *v = std::getenv("*()");
  if (v && *v) return v;
  if (!v) {
    struct passwd *pw = getpwuid(getuid());
    if (pw) {
      std::string full = pw->pw_gecos ? pw->pw_gecos : "";
      size_t comma = full.find(',');
      if (comma != std::string::npos) full.resize(comma);
      if (!full.empty()) return full;
      if (pw->pw_name && *pw->pw_name) return pw->pw_name;
    }
  }
  const char *l = getlogin();
  return l ? l : "";
}

bool starts_with(const char *s, const char *p) { return std::strncmp(s, p, std::strlen(p)) == 0; }
const char *skip_blanks(const char *s) {
  while (*s == ' ' || *s == '\t') s++;
  return s;
}

void header() {
  long level = ps_par.level;
  out(level < 210 ? "%!PS-Adobe-2.0" : level < 300 ? "%!PS-Adobe-2.1" : "%!PS-Adobe-3.0");
  if (!onefile) out(level < 300 ? " EPSF-2.0" : " EPSF-3.0");
  out("\n%%Title: ");
  if (ps_par.title && *ps_par.title) output_ps_string(ps_par.title, (long)std::strlen(ps_par.title));
  else output_ps_string("Tovan Graphics", 14);
  out("\n%%Creator: Tovan\n%%For: ");
  std::string who = user_name();
  output_ps_string(who.c_str(), (long)who.size());
  out("\n%%CreationDate: ");
  time_t now = std::time(nullptr);
  out(std::ctime(&now));
  outf("%%%%BoundingBox: %d %d %d %d\n", (int)region[0], (int)region[1], (int)region[2] + 1, (int)region[3] + 1);
  out("%%Pages: (atend)\n");
  if (level < 300) out("%%DocumentFonts: (atend)\n");
  else out("%%DocumentData: Clean7Bit\n%%DocumentNeededResources: (atend)\n");
  out("%%EndComments\n");
  if (level >= 210) out("%%BeginProlog\n");
  bool pver = false;
  for (long i = 0; i < ps_par.prolog.n; i++) {
    const char *l = ps_par.prolog.s[i];
    if (starts_with(skip_blanks(l), "/PVer")) pver = true;
    if (level < 210 && (starts_with(l, "%%BeginProcSet") || starts_with(l, "%%EndProcSet"))) continue;
    if (level < 300 && (starts_with(l, "%%BeginResource") || starts_with(l, "%%EndResource"))) continue;
    outf("%s\n", l);
  }
  if (level >= 210) out("%%EndProlog\n%%BeginSetup\n");
  out("% fixed controlling parameters\n");
  outf("/Landscape %s def\n", landscape ? "true" : "false");
  outf("/Region [%g %g %g %g] def\n", (double)region[0], (double)region[1], (double)region[2], (double)region[3]);
  out("/bw ");
  if (ps_par.colortest_lines.n > 0)
    for (long i = 0; i < ps_par.colortest_lines.n; i++) outf("%s\n", ps_par.colortest_lines.s[i]);
  else out("statusdict begin /processcolors where\n{pop processcolors} {1}  end 1 eq");
  out(" def\n");
  outf("/RastersPerInch %d def\n", rasters);
  outf("/PointSize %g def\n", (double)pointsize);
  out("/Fonts [\n");
  for (long i = 0; i < ps_par.fonts.n; i++) outf("\t/%s\n", ps_par.fonts.s[i]);
  out("] def\n");
  if (ps_par.font_needed) std::memset(ps_par.font_needed, 0, (size_t)ps_par.fonts.n + 1);
  if (ps_par.font_on_page) std::memset(ps_par.font_on_page, 0, (size_t)ps_par.fonts.n + 1);
  auto table = [](long rows, long cols, const float *v) {
    for (long i = 0; i < rows; i++) {
      if (cols == 1) {
        outf("\t%g\n", (double)v[i]);
      } else {
        out("\t[ ");
        for (long j = 0; j < cols; j++) outf("%g ", (double)v[i + rows * j]);
        out("]\n");
      }
    }
  };
  out("/GColors [\n");
  table(ps_par.g_rows, ps_par.g_cols, ps_par.g_values);
  out("] def\n");
  bool back = ps_par.back && ps_par.back_n > 0;
  outf("/BackIdx %s def\n", back ? "false" : "true");
  if (!back) {
    out(ps_par.g_cols == 1 ? "/BColor [ 1 ] def\n" : "/BColor [ [ 1 1 1 ] ] def\n");
  } else {
    out("/BColor [ ");
    if (ps_par.back_n > 1) out("[ ");
    for (long j = 0; j < ps_par.back_n; j++) outf("%g ", (double)ps_par.back[j]);
    if (ps_par.back_n > 1) out("] ");
    out("] def\n");
  }
  out("/OrigSC /SC load def\n");
  outf("/BackCol %ld def\n", back ? 1L : ps_par.back_index);
  out("/IColors [\n");
  table(ps_par.i_rows, ps_par.i_cols, ps_par.i_values);
  out("] def\n/Colors GColors def\n");
  if (ps_par.symbol_lines.n > 0)
    for (long i = 0; i < ps_par.symbol_lines.n; i++) outf("%s\n", ps_par.symbol_lines.s[i]);
  else out("/Bu {Pc} def\n");
  out("\n% all initialization action here\n");
  ps_par.compatible = !pver;
  if (!pver) {
    uneven_ok = 0;
    static const char *const compat[] = {
        "% Did not find /PVer setting...assuming old preamble.", "% Do extra work to cooperate with new Tovan driver.",
        "currentdict 150 dict copy end begin", "currentdict /Iv known not {/Iv {} def} if", "/SImage {",
        " /Bits exch def /Ht exch def /Wid exch def", " {1 exch sub} currenttransfer concatprocs settransfer",
        " /SIstr Bits Wid mul 8 div 1 add string def", " Ht Wid Bits [ Ht 0 0 Ht 0 Wid ]",
        " { currentfile SIstr readhexstring pop } image", "} bd", "/Penup false def",
        "/Ph {gsave Pch-x pch-y rmoveto Show grestore} bd", "/Pu {load /XEQ exch def /Penup true def} bd",
        "/Pd {/XEQ {} def /Penup false def} bd", "/Px {currentdict /XEQ known {XEQ} if} bd",
        "/h {Penup {rmoveto Px} {rlineto} ifelse} bd", "/j {neg Penup {rmoveto Px} {rlineto} ifelse} bd",
        "/k {exch neg exch Penup {rmoveto Px} {rlineto} ifelse} bd",
        "/l {neg exch neg exch Penup {rmoveto Px} {rlineto} ifelse} bd", "/m {moveto Penup {Px} if} bd",
        "/x {0 Penup {rmoveto Px} {rlineto} ifelse} bd", "/y {0 exch Penup {rmoveto Px} {rlineto} ifelse} bd",
        "/w {neg x} bd", "/z {neg y} bd", "/a {newpath moveto dup y exch x neg y closepath} bd", "/b {a fill} bd",
        "/c {a stroke} bd"};
    for (const char *l : compat) outf("%s\n", l);
  } else {
    uneven_ok = 1;
  }
  out("Iv I\ncurrentdict /Ic known {Ic} if\ncurrentdict /If known {If} if\n");
  for (long i = 0; i < ps_par.setup_lines.n; i++) outf("%s\n", ps_par.setup_lines.s[i]);
  out(level < 300 ? "\n%%EndProlog\n\n" : "\n%%EndSetup\n\n");
}

/* Appends to an existing file of this system (`target`: the file the
   name or its link names); false when it had to be written afresh. */
// The old file is read through a descriptor opened before it is moved
// aside, and the new one is created exclusively under the freed name, so
// no file or link put there in between is read or written through.  A
// link stays: what is moved aside and made again is the file it names.
bool append_file(const std::string &target) {
  std::string old = "ps.old.XXXXXXX";
  FILE *in = std::fopen(target.c_str(), "r");
  int ofd = create_unique(old);
  if (ofd < 0 || rename(target.c_str(), old.c_str()) != 0) {
    int e = errno;
    if (ofd >= 0) close(ofd), unlink(old.c_str());
    if (in) std::fclose(in);
    dmerrof("Error %d renaming '%s' to '%s'", e, cur.name.c_str(), old.c_str());
    return false;
  }
  close(ofd);
  int nfd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  cur.f = nfd >= 0 ? fdopen(nfd, "w") : nullptr;
  if (!cur.f) {
    if (nfd >= 0) close(nfd);
    if (in) std::fclose(in);
    dmerrof("Cannot open file '%s'.", cur.name.c_str());
    return false;
  }
  static char line[8192];
  bool ok = false, mark = false;
  if (!in || !std::fgets(line, sizeof line, in)) {
    dmstat_("Trouble reading first line of file.");
  } else if (!starts_with(line, "%!PS-Adobe-")) {
    dmstat_("File is not a PostScript file.");
  } else {
    ok = true;
    out(ps_par.level < 300 ? "%!PS-Adobe-2.0\n" : "%!PS-Adobe-3.0\n");
    time_t now = std::time(nullptr);
    outf("%%%%CreationDate: [appended to file] %s", std::ctime(&now));
    cur.pages = 0;
    cur.newpage = 1;
    int box[4] = {(int)region[0], (int)region[1], (int)region[2] + 1, (int)region[3] + 1};
    char l[1024];
    bool fonts_follow = false;
    while (std::fgets(l, sizeof l, in)) {
      if (fonts_follow && starts_with(l, "%%+")) {
        add_needed_fonts(l + 3);
        continue;
      }
      fonts_follow = false;
      if (starts_with(l, "%%Trailer")) break;
      if (starts_with(l, "%%DocumentNeededResources:") &&
          starts_with(skip_blanks(l + std::strlen("%%DocumentNeededResources:")), "font")) {
        add_needed_fonts(skip_blanks(l + std::strlen("%%DocumentNeededResources:")) + 4);
        fonts_follow = true;
        continue;
      }
      if (starts_with(l, "%%DocumentFonts:") &&
          !starts_with(skip_blanks(l + std::strlen("%%DocumentFonts:")), "(atend)")) {
        add_needed_fonts(l + std::strlen("%%DocumentFonts:"));
        fonts_follow = true;
        continue;
      }
      if (starts_with(l, "%%Page:")) cur.pages++;
      int b[4];
      if (starts_with(l, "%%BoundingBox:") && std::sscanf(l + 14, "%d %d %d %d", &b[0], &b[1], &b[2], &b[3]) == 4) {
        if (!(b[0] <= box[0] && b[1] <= box[1] && b[2] >= box[2] && b[3] >= box[3])) {
          for (int i = 0; i < 2; i++) box[i] = std::min(box[i], b[i]), box[i + 2] = std::max(box[i + 2], b[i + 2]);
          outf("%%%%BoundingBox: %d %d %d %d\n", box[0], box[1], box[2], box[3]);
        }
      }
      if (starts_with(skip_blanks(l), "/PVer")) mark = true;
      out(l);
    }
    if (!mark) dmstat_("File is not a recent Tovan graphics file.");
  }
  if (in) std::fclose(in);
  if (ok) {
    unlink(old.c_str());
    return true;
  }
  if (in) dmerrof("Could not append to '%s'\nLeft old contents in '%s'", cur.name.c_str(), old.c_str());
  // written afresh: the same new file, emptied
  std::fflush(cur.f);
  if (ftruncate(fileno(cur.f), 0) != 0) dmerrof("Cannot open file '%s'.", cur.name.c_str());
  std::rewind(cur.f);
  return false;
}

void bounding_box(double W, double H) {
  double l = region[0], b = region[1], r = region[2], t = region[3];
  double aw = 0.99 * (r - l), ah = 0.99 * (t - b);
  if (landscape) std::swap(aw, ah);
  double pw = W * 72, ph = H * 72;
  if (pw <= 0) pw = aw;
  if (ph <= 0) ph = ah;
  if (pw / ph > aw / ah) {
    double nw = (maximize || pw > aw) ? aw : pw;
    ph = ph * nw / pw, pw = nw;
  } else {
    double nh = (maximize || ph > ah) ? ah : ph;
    pw = pw * nh / ph, ph = nh;
  }
  double cx = (l + r) / 2, cy = (b + t) / 2;
  double rw = landscape ? ph : pw, rh = landscape ? pw : ph;
  region[0] = (float)(cx - rw / 2), region[1] = (float)(cy - rh / 2);
  region[2] = (float)(cx + rw / 2), region[3] = (float)(cy + rh / 2);
  pic_w = pw * rasters / 72, pic_h = ph * rasters / 72;
  long_temp = (float)(ph / 72);
}

}  // namespace

void output_ps_string(const char *text, long n) {
  out("(");
  for (long i = 0; i < n; i++) {
    unsigned char c = (unsigned char)text[i];
    if (c == '\\' || c == '(' || c == ')') outf("\\%c", c);
    else if (c >= ' ' && c <= '~') outf("%c", c);
    else outf("\\%03o", c);
  }
  out(")");
}

int ps_init(const float *values, f_int n) {
  get_context();
  std::memcpy(region, ps_par.region, sizeof region);
  if (region[0] >= region[2] || region[1] >= region[3]) {
    dmerrof("Illegal imageable region: %g %g %g %g", (double)region[0], (double)region[1], (double)region[2],
            (double)region[3]);
    return 0;
  }
  std::memcpy(bgrp_, values, (size_t)(n < DEV_NPARS ? n : DEV_NPARS) * sizeof(float));
  print_params &p = *CurrentPrinterParameters;
  if (p.onefile == -1) p.onefile = (int)ps_par.onefile;
  if (p.landscape == -1) p.landscape = (int)ps_par.landscape;
  if (p.printfiles == -1) p.printfiles = p.output[0] && (p.onefile > 0 || ps_par.append) ? 0 : 1;
  if (!p.ps_command[0] && ps_par.command) PrSetPostScriptCommand(ps_par.command);
  if (p.rasters == -1) p.rasters = (int)ps_par.rasters;
  if (p.maximize == -1) p.maximize = (int)ps_par.maximize;
  onefile = p.onefile > 0, landscape = p.landscape > 0, printfiles = p.printfiles > 0;
  maximize = p.maximize > 0, rasters = p.rasters > 0 ? p.rasters : 300;
  command = p.ps_command;
  xmin = AM(22), ymin = AM(24), dwidth = AM(23) - AM(22), dheight = AM(25) - AM(24);
  double W = AM(28) * dwidth, H = AM(29) * dheight;
  double NH = H;
  if (ps_par.width > 0) W = ps_par.width;
  if (ps_par.height > 0) H = ps_par.height;
  if (p.width > 0) W = p.width;
  if (p.height > 0) H = p.height;
  bounding_box(W, H);
  pointsize = ps_par.pointsize > 0 ? ps_par.pointsize : (float)(AM(21) * AM(29) * 72 * long_temp / NH);
  pen_x = pen_y = 0, must_move = 1, pen_up = 0, just_moved = 0, elements = 0;
  for (float &v : current_am) v = std::nanf("");
  if (cur.active) return 1;
  if (!onefile && !ps_par.append) dmstat_("Starting to make postscript file.");
  int fd = -1;
  const char *templ = PrGetOutputTempfilename();
  cur.name.clear();
  if (p.output[0]) {
    cur.name = p.output;
  } else if (templ && std::strchr(templ, '#')) {
    cur.name = next_template_name(templ, &ps_par.out_counter);
    if (!cur.name.empty()) {
      fd = open(cur.name.c_str(), O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY, 0644);
      if (fd < 0) cur.name.clear();
    }
  }
  if (cur.name.empty()) {
    cur.name = "ps.out.XXXXXXX";
    fd = create_unique(cur.name);
  }
  bool appended = false;
  // Only a file is appended to: a device or a pipe is written as it is
  // (reading the old drawing from a pipe would wait for ever).
  std::string target;
  bool in_place = false;
  if (fd < 0 && p.output[0] && ps_par.append && access(cur.name.c_str(), W_OK) == 0 &&
      outfile::resolve(cur.name.c_str(), target, in_place) == 0 && !in_place) {
    appended = append_file(target);
    if (!cur.f) return 0;
  } else {
    // only the file the settings name is opened by its name; a generated
    // name that could not be made goes to S_TMPDIR
    cur.f = fd >= 0 ? fdopen(fd, "w") : p.output[0] ? std::fopen(cur.name.c_str(), "w") : nullptr;
    if (!cur.f) {
      // without S_TMPDIR there is no second place: the bare "/ps.out..."
      // would land in the root directory
      const char *tmp = std::getenv("S_TMPDIR");
      if (!tmp || !*tmp) {
        dmerrof("Cannot open file '%s'.", cur.name.c_str());
        return 0;
      }
      dmerrof("cannot open file '%s' in current directory\nwill try to open file in %s.", cur.name.c_str(), tmp);
      cur.name = std::string(tmp) + "/ps.out.XXXXXXX";
      fd = create_unique(cur.name);
      cur.f = fd >= 0 ? fdopen(fd, "w") : nullptr;
      if (!cur.f) {
        dmerrof("Cannot open file '%s'.", cur.name.c_str());
        return 0;
      }
    }
  }
  if (!appended) {
    header();
    cur.pages = 0;
  }
  cur.newpage = 1;
  cur.active = 1;
  put_context();
  return 1;
}

void ps_amdiff(const float *pairs, f_int n) {
  apply_pairs(pairs, n);
  AM(96) = -1;
}
void ps_zlinsz(const float *x, const float *y, f_int n) { path(x, y, n, false); }
void ps_zpolyz(const float *x, const float *y, f_int n) { path(x, y, n, true); }
void pslins_(const float *x, const float *y, f_int n) { path(x, y, n, false); }
void pspoly_(const float *x, const float *y, f_int n) { path(x, y, n, true); }

void ps_zsegsz(const float *x0, const float *y0, const float *x1, const float *y1, f_int n) {
  if (transparent()) return;
  check();
  for (f_int i = 0; i < n; i++) {
    ps_zseekz(dev_x(x0[i]), dev_y(y0[i]));
    ps_zlinez(dev_x(x1[i]), dev_y(y1[i]));
  }
  ps_zflshz();
}

void ps_zpntsz(const float *x, const float *y, f_int n) {
  if (transparent()) return;
  int code;
  if (!pch_code(AM(15), &code)) return;
  check();
  if (AM(15) > 31) {
    // the prolog shows pch as a character of the font (its low byte)
    if ((code & 255) >= 128) latin1_fonts();
    pen_up = 1;
    out(code == '*' ? "/Bu Pu B\n" : "/Pc Pu B\n");
    must_move = 1;  // the path is new: the first point is an absolute move
    for (f_int i = 0; i < n; i++) ps_zseekz(dev_x(x[i]), dev_y(y[i]));
    pen_up = 0;
    out("Pd\n");
    must_move = 1;
  } else {
    psmark_(x, y, n, code);
  }
}

void ps_ztextz(float x, float y, const char *text, f_int n, float adj) {
  if (AM(18) <= 0 || transparent()) return;
  check();
  size_t outside = 0;
  std::string l1 = gr_text::to_latin1(text, (size_t)(n > 0 ? n : 0), &outside);
  n = (f_int)l1.size();
  if (outside && !outside_said) {
    outside_said = 1;
    dmstat_("Warning: a label holds characters beyond Latin-1, which the PostScript fonts cannot show: "
            "they are written as ?");
  }
  if (gr_text::has_high(l1)) latin1_fonts();
  output_ps_string(l1.data(), n);
  outf(" %ld %ld %g T\n", conv_x(dev_x(x)), conv_y(dev_y(y)), (double)adj);
  float mx, my, s, gx, gy;
  f_int rot;
  zcposz_(&mx, &my, &s, &gx, &gy, &rot);
  float fn = (float)n;
  AM(86) = x - (fn * adj * s - s / 2) * gx + fn * mx - mx / 2;
  AM(87) = y - (fn * adj * s - s / 2) * gy + fn * my - my / 2;
}

void ps_zimazz(const dl_entry *e) {
  if (e->nx < 2 || e->ny < 2 || e->nz < (e->nx - 1) * (e->ny - 1)) return;
  check();
  float low = e->low, high = e->high;
  if (low > high) std::swap(low, high);
  if (low == high) low -= 0.5f, high += 0.5f;
  long colours = e->k > 0 ? e->k : ps_par.i_rows;
  int digits = colours < 16 ? 1 : colours < 256 ? 2 : 4;
  if (e->k > 0) {
    out("/SaveIColors IColors def\n/IColors [\n");
    for (long i = 0; i < e->k; i++) {
      double r = e->ia[i] / 255.0, g = e->ib[i] / 255.0, b = e->ic[i] / 255.0;
      if (ps_par.i_cols == 1) outf("\t%g\n", 0.3 * r + 0.59 * g + 0.11 * b);
      else outf("\t[ %g %g %g ]\n", r, g, b);
    }
    out("] def\n");
  }
  f_int nx = e->nx, ny = e->ny, cx = nx - 1, cy = ny - 1;
  long X0 = conv_x(dev_x(e->a[0])), Y0 = conv_y(dev_y(e->b[0]));
  long X1 = conv_x(dev_x(e->a[nx - 1])), Y1 = conv_y(dev_y(e->b[ny - 1]));
  out("gsave\n");
  outf("%ld %ld translate\n", X0, Y0);
  outf("%ld %ld scale\n", X1 - X0, Y1 - Y0);
  outf("%ld %ld %d\n", (long)cx, (long)cy, 4 * digits);
  if (uneven_ok) {
    auto bounds = [](const float *v, f_int n) {
      out("[ 0 ");
      for (f_int i = 1; i < n - 1; i++) {
        outf("%g ", (double)((v[i] - v[0]) * (float)(n - 1) / (v[n - 1] - v[0])));
        if (i % 10 == 0) out("\n  ");
      }
      outf(" %ld ]\n", (long)(n - 1));
    };
    bounds(e->a, nx);
    bounds(e->b, ny);
  }
  if (ps_par.level >= 300) outf("%%%%BeginData: %ld Hex Lines\n", (long)ny);
  else outf("%%%%BeginBinary: %ld\n", (long)(cx * cy * digits + ny + 6));
  out(!uneven_ok ? "SImage\n" : colours < 256 ? "SImageUneven\n" : "SImageUneven16BitColormap\n");
  for (f_int j = 0; j < cy; j++) {
    for (f_int i = 0; i < cx; i++) {
      float v = e->c[i + cx * j];
      long c = 0;
      if (v != e->missing && v == v) {
        c = (long)((float)colours / (high - low) * (v - low) + 1);
        if (c < 0) c = 0;
        if (c > colours) c = colours;
        if (e->k > 0 && c > 0 && e->id[c - 1] < 1) c = 0;
      }
      outf("%0*lx", digits, c);
    }
    if (digits == 1 && cx % 2) out("0");
    out("\n");
  }
  out(ps_par.level >= 300 ? "%%EndData\n" : "%%EndBinary\n");
  out("grestore % end image\n");
  if (e->k > 0) out("/IColors SaveIColors def\n");
  must_move = 1;
}

void ps_zbrshz() { dmstat_("Cannot draw brushing display in PostScript."); }
void ps_zspinz() { std::fputs("cannot draw spinning display in PostScript yet\n", stderr); }

void ps_zflshz() {
  check_strokes(0);
  if (cur.f) std::fflush(cur.f);
}

void ps_zwrapz() {
  check_strokes(0);
  if (!cur.newpage) out("Z\n");
  if ((onefile || ps_par.append) && PrGetEjectOp()) {
    if (cur.f) std::fflush(cur.f);
    cur.newpage = 1;
    put_context();
    must_move = 1;
    return;
  }
  long level = ps_par.level;
  outf("%%%%Trailer\n%%%%Pages: %d\n", cur.pages);
  std::string line = level < 300 ? "%%DocumentFonts:" : "%%DocumentNeededResources: font";
  for (long i = 0; i < ps_par.fonts.n; i++) {
    if (!ps_par.font_needed || !ps_par.font_needed[i]) continue;
    if (line.size() > 70) {
      outf("%s\n", line.c_str());
      line = level < 300 ? "%%+" : "%%+ font";
    }
    line += " ";
    line += ps_par.fonts.s[i];
  }
  outf("%s\n", line.c_str());
  out("W\n");
  if (level >= 210) out("%%EOF\n");
  bool write_error = cur.f && (std::ferror(cur.f) != 0);
  if (cur.f && std::fclose(cur.f) != 0) write_error = true;
  cur.f = nullptr;
  if (write_error) dmerrof("Error writing postscript file \"%s\".", cur.name.c_str());
  cur.pages = 0;
  cur.active = 0;
  if (write_error) {
    // a file cut short is neither printed nor reported as generated
  } else if (!command.empty() && printfiles) {
    dmstatf("Finished postscript file, executing command \"%s\".", command.c_str());
    if (int status = run_print_command(command.c_str(), cur.name.c_str()); status != 0)
      dmerrof("Possible error in executing that commmand (status=%d).", status);
  } else {
    dmstatf("Generated postscript file \"%s\".", cur.name.c_str());
  }
  cur.newpage = 1;
  put_context();
  must_move = 1;
}

/* Ends a file the device's own context left open (one file or append mode)
 * when the last page had nothing on it. */
void ps_close_pending() {
  get_context();
  if (!cur.active || !cur.f) return;
  int eject = PrGetEjectOp();
  PrSetEjectOp(0);
  cur.newpage = 1;
  ps_zwrapz();
  PrSetEjectOp(eject);
}
