/*
 * printset.cpp — the print settings of a device program and to_printer.
 *
 * One record holds what the printgraph options and the file modules set;
 * -1 (or an empty text) means unset, and the writers fill in what is still
 * unset from the environment, the PostScript options and fixed defaults.
 * The printgraph option string is 13 blank-separated tokens, the last five
 * double-quoted texts without escapes.
 */
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "framework.h"

namespace {

// printgraph and eject start with usable values, 1 and 0, because their getters return the field
// as it stands, with no fallback for an unset one.
print_params initial() {
  print_params p{};
  p.landscape = p.onefile = p.printfiles = p.maximize = p.rasters = p.paper_code = -1;
  p.width = p.height = -1;
  p.printgraph = 1;
  p.font = -1;
  p.eject = 0;
  return p;
}

print_params current = initial(), saved_copy = initial();

// Cuts the text to size - 1 bytes and terminates it; a null src stores the empty text, which means
// unset. src must not lie inside dst, since snprintf does not allow overlap.
void copy_text(char *dst, size_t size, const char *src) {
  std::snprintf(dst, size, "%s", src ? src : "");
}

// The lookups match by prefix, and the first hit wins. Three letters are the fewest that tell X10
// from X11.
const char *const methods[] = {"laserjet", "postscript", "sun_rasterfile", "X10_screendump", "X11_screendump"};

}  // namespace

// Points at the live record itself. Saving and restoring copy the contents, so this pointer stays
// good across to_printer.
print_params *CurrentPrinterParameters = &current;

// Only the first letter counts, in lower case: "p" and "portrait" both give 0. An empty value is
// reported like a wrong one, and the caller sees -1 for both unset and unusable.
int env_orientation() {
  const char *v = std::getenv("S_PRINT_ORIENTATION");
  if (!v) return -1;
  if (v[0] == 'p') return 0;
  if (v[0] == 'l') return 1;
  dmerrof("Environment variable S_PRINT_ORIENTATION is set to \"%s\".  It should be set to either \"landscape\" or "
          "\"portrait\".",
          v);
  return -1;
}

// The whole text must match before it is converted, so "300dpi" is reported and gives -1 rather
// than 300.
int env_dpi() {
  const char *v = std::getenv("S_LASERJET_DPI");
  if (!v) return -1;
  for (const char *ok : {"75", "100", "150", "300"})
    if (!ichcom_(v, ok)) return std::atoi(v);
  dmerrof("Environment variable S_LASERJET_DPI is set to \"%s\".  It should be set to \"75\", \"100\", \"150\", or "
          "\"300\".",
          v);
  return -1;
}

int env_onefile() {
  const char *v = std::getenv("S_PRINTGRAPH_ONEFILE");
  if (!v) return -1;
  if (v[0] == 'y') return 1;
  if (v[0] == 'n') return 0;
  dmerrof("Environment variable S_PRINTGRAPH_ONEFILE is set to \"%s\".  It should be set to either \"yes\" or \"no\".",
          v);
  return -1;
}

// Compares just the first five letters, so "postscr" gives "postscript". The result points into
// the constant table and must not be freed; null means unset or not recognised.
const char *env_method() {
  const char *v = std::getenv("S_PRINTGRAPH_METHOD");
  if (!v) return nullptr;
  if (std::strlen(v) >= 5)
    for (const char *m : methods)
      if (!std::strncmp(v, m, 5)) return m;
  dmerrof("Environment variable S_PRINTGRAPH_METHOD is set to \"%s\".  It should be set to \"postscript\", "
          "\"laserjet\" or \"sun_rasterfile\".",
          v);
  return nullptr;
}

// Three letters are enough here: "pos" stores "postscript". The empty text clears the method, so
// that PrGetMethod chooses again; null or an unknown name returns 0 and leaves the record alone.
int PrSetMethod(const char *name) {
  if (!name) return 0;
  if (!*name) {
    current.method[0] = '\0';
    return 1;
  }
  if (std::strlen(name) >= 3)
    for (const char *m : methods)
      if (!std::strncmp(name, m, 3)) {
        copy_text(current.method, sizeof current.method, m);
        return 1;
      }
  return 0;
}

// Stores the method it settles on, so a later change of the environment goes unseen until the
// method is cleared or the record restored.
const char *PrGetMethod() {
  if (!current.method[0]) {
    const char *e = env_method();
    copy_text(current.method, sizeof current.method, e ? e : "postscript");
  }
  return current.method;
}

const char *PrGetPrinterType() {
  const char *m = PrGetMethod();
  return !ichcom_(m, "laserjet") || !ichcom_(m, "postscript") ? m : nullptr;
}

// Looks at the stored method without choosing one. While the method is unset this is false and the
// getters below pass over ps_par, so call PrGetMethod first where the PostScript options should
// count.
static bool is_postscript() { return !ichcom_(current.method, "postscript"); }

// Fills both commands, so the text applies whichever method is chosen. An empty text makes both
// unset again.
int PrSetCommand(const char *text) {
  if (!text) return 0;
  copy_text(current.lj_command, sizeof current.lj_command, text);
  copy_text(current.ps_command, sizeof current.ps_command, text);
  return 1;
}
int PrSetLaserJetCommand(const char *text) {
  if (!text) return 0;
  copy_text(current.lj_command, sizeof current.lj_command, text);
  return 1;
}
int PrSetPostScriptCommand(const char *text) {
  if (!text) return 0;
  copy_text(current.ps_command, sizeof current.ps_command, text);
  return 1;
}
// The environment's command or the default is stored on first use. With the default, -r makes lpr
// remove the file after printing.
const char *PrGetLaserJetCommand() {
  if (current.lj_command[0]) return current.lj_command;
  const char *e = std::getenv("S_LASERJET_PRINT_COMMAND");
  copy_text(current.lj_command, sizeof current.lj_command, e && *e ? e : "lpr -h -r");
  return current.lj_command;
}
// Unlike the LaserJet command, the fallback is not stored: the pointer may be ps_par's own text,
// which the next 'C' option frees. With no command anywhere the result is empty, not null.
const char *PrGetPostScriptCommand() {
  if (current.ps_command[0]) return current.ps_command;
  if (is_postscript() && ps_par.command && *ps_par.command) return ps_par.command;
  return "";
}
int PrSetOutputFilename(const char *name) {
  if (!name) return 0;
  copy_text(current.output, sizeof current.output, name);
  return 1;
}
const char *PrGetOutputFilename() { return current.output; }
int PrSetOutputTempfilename(const char *name) {
  if (!name) return 0;
  copy_text(current.temp_template, sizeof current.temp_template, name);
  return 1;
}
const char *PrGetOutputTempfilename() {
  if (!current.temp_template[0] && is_postscript() && ps_par.out_template) return ps_par.out_template;
  return current.temp_template;
}
// This and the other flag setters take -1 to make the setting unset again and refuse anything
// lower; larger values are stored unchanged.
int PrSetLandscapeFlag(int v) {
  if (v < -1) return 0;
  current.landscape = v;
  return 1;
}
int PrSetLandscapeMode() { return PrSetLandscapeFlag(1); }
int PrSetPortraitMode() { return PrSetLandscapeFlag(0); }
// The record comes first. For PostScript ps_par then decides and the environment is not asked;
// otherwise the environment does, and landscape is the last resort.
int PrGetLandscapeMode() {
  if (current.landscape != -1) return current.landscape;
  if (is_postscript()) return (int)ps_par.landscape;
  int e = env_orientation();
  return e != -1 ? e : 1;
}
int PrSetPrintFilesFlag(int v) {
  if (v < -1) return 0;
  current.printfiles = v;
  return 1;
}
int PrSetPrintFiles() { return PrSetPrintFilesFlag(1); }
int PrSetDontPrintFiles() { return PrSetPrintFilesFlag(0); }
int PrGetPrintFiles() { return current.printfiles; }
int PrSetOnefileFlag(int v) {
  if (v < -1) return 0;
  current.onefile = v;
  return 1;
}
int PrSetOneOutputFile() { return PrSetOnefileFlag(1); }
int PrSetTempOutputFiles() { return PrSetOnefileFlag(0); }
// Can return -1 when the method is not PostScript, so the caller must handle unset.
int PrGetOnefile() {
  if (current.onefile == -1 && is_postscript()) return (int)ps_par.onefile;
  return current.onefile;
}
int PrSetRasters(int v) {
  if (v != 75 && v != 100 && v != 150 && v != 300 && v != -1) return 0;
  current.rasters = v;
  return 1;
}
// With nothing in the record and the laserjet method, S_LASERJET_DPI of "150" gives 150; unset or
// unusable gives 75.
int PrGetRasters() {
  if (current.rasters != -1) return current.rasters;
  if (is_postscript()) return (int)ps_par.rasters;
  int e = env_dpi();
  return e != -1 ? e : 75;
}
int PrSetPapersize(const char *name) {
  int code;
  if (!name || !paper_to_ljcode(name, &code)) return 0;
  current.paper_code = code;
  return 1;
}
// The name lives in one static buffer that the next call overwrites; it is empty when the code has
// no paper.
const char *PrGetPapersize() {
  static char name[32];
  if (!ljcode_to_paper(current.paper_code, name)) name[0] = '\0';
  return name;
}
int PrSetMaximizeFlag(int v) {
  if (v < -1) return 0;
  current.maximize = v;
  return 1;
}
int PrSetMaximize() { return PrSetMaximizeFlag(1); }
int PrSetDontMaximize() { return PrSetMaximizeFlag(0); }
int PrGetMaximize() {
  if (current.maximize == -1 && is_postscript()) return (int)ps_par.maximize;
  return current.maximize;
}
void PrSetPrintgraphFlag(int v) { current.printgraph = v; }
int PrGetPrintgraphFlag() { return current.printgraph; }
void PrSetEjectOp(int v) { current.eject = v; }
int PrGetEjectOp() { return current.eject; }

// There is one saved copy, so saves do not nest: a second save before the restore overwrites the
// first.
void save_pparms() { saved_copy = current; }
void restore_pparms() { current = saved_copy; }

void print_pparms() {
  const print_params &p = current;
  std::fprintf(stderr, "method = %s file = %s tempfile = %s\n", p.method, p.output, p.temp_template);
  std::fprintf(stderr, "laserjet command = %s\n", p.lj_command);
  std::fprintf(stderr, "postscript command = %s\n", p.ps_command);
  std::fprintf(stderr, "horizontal = %d onefile = %d print = %d\n", p.landscape, p.onefile, p.printfiles);
  std::fprintf(stderr, "rasters = %d papersize = %s maximize = %d font = %d\n", p.rasters, PrGetPapersize(),
               p.maximize, p.font);
  std::fprintf(stderr, "eject_op = %d do_printgraph = %d\n", p.eject, p.printgraph);
  std::fprintf(stderr, "papername = %s\n", p.paper_name);
  std::fprintf(stderr, "width = %g; height = %g\n\n", (double)p.width, (double)p.height);
}

// Returns the number of tokens found, even beyond max, so the caller can tell that there were too
// many; only the first max are stored. The caller frees them and must clear the array beforehand,
// as unused slots are not touched. The text 1 "lpr -h" "" gives three tokens: 1, lpr -h and an
// empty one.
int cmds_to_tokens(const char *text, int max, char **tokens) {
  int count = 0;
  const char *p = text;
  for (;;) {
    while (*p && std::isspace((unsigned char)*p)) p++;
    if (!*p) break;
    const char *start = p;
    size_t len;
    // A quote counts only at the start of a token. If it is never closed, the token runs to the
    // end of the text.
    if (*p == '"' || *p == '\'') {
      char q = *p++;
      start = p;
      while (*p && *p != q) p++;
      len = (size_t)(p - start);
      // Steps over the closing quote, but not over the terminating zero of an unclosed text.
      if (*p) p++;
    } else {
      while (*p && !std::isspace((unsigned char)*p)) p++;
      len = (size_t)(p - start);
    }
    if (count < max) tokens[count] = strndup(start, len);
    count++;
  }
  return count;
}

// Returns 1 when the options were applied. Any token count but 13 returns 0 and changes nothing.
int pparms(const char *options) {
  char *t[14] = {};
  int n = cmds_to_tokens(options, 14, t);
  int result = 0;
  if (n == 13) {
    long v[9];
    for (int i = 0; i < 8; i++) v[i] = std::strtol(t[i], nullptr, 10);
    // A -1 keeps the present setting. A token that is not a number converts to 0 and so does count
    // as a setting.
    if (v[0] != -1) current.landscape = (int)v[0];
    if (v[1] != -1) current.onefile = (int)v[1];
    if (v[2] != -1) current.printfiles = (int)v[2];
    if (v[3] != -1) current.rasters = (int)v[3];
    if (t[12][0]) {
      // The name is kept even when it has no LaserJet code, because to_printer needs it to refuse
      // the paper by name.
      copy_text(current.paper_name, sizeof current.paper_name, t[12]);
      int code;
      if (paper_to_ljcode(t[12], &code)) current.paper_code = code;
    }
    if (v[4] != -1) current.maximize = (int)v[4];
    // Sizes arrive in thousandths: 8500 becomes 8.5. Zero or less leaves the size as it was.
    if (v[6] > 0) current.width = (float)v[6] / 1000;
    if (v[7] > 0) current.height = (float)v[7] / 1000;
    // An unknown method is stored as given, so that to_printer can name it in its message instead
    // of printing by another method.
    if (t[8][0] && !PrSetMethod(t[8])) copy_text(current.method, sizeof current.method, t[8]);
    if (t[9][0]) PrSetCommand(t[9]);
    if (t[10][0]) copy_text(current.output, sizeof current.output, t[10]);
    if (t[11][0]) copy_text(current.temp_template, sizeof current.temp_template, t[11]);
    result = 1;
  }
  // Slots that were never filled are null, which free accepts, so this serves a wrong token count
  // too.
  for (char *s : t) std::free(s);
  return result;
}

void to_printer(const char *options) {
  // Must come before pparms, so that the options hold for this one call.
  save_pparms();
  if (options) pparms(options);
  if (std::getenv("VOREL_DEVICE_DUMP")) print_pparms();
  // Settles the method before a writer runs, so that is_postscript answers correctly in the
  // getters.
  const char *m = PrGetMethod();
  int code;
  if (!ichcom_(m, "laserjet") && current.paper_name[0] && !paper_to_ljcode(current.paper_name, &code))
    // a paper the printer has no code for would come out on letter paper unsaid
    dmerrof("Cannot print on paper \"%s\": the LaserJet papers are executive, letter, legal, A4, monarch, com10, "
            "DL and C5.",
            current.paper_name);
  else if (!ichcom_(m, "laserjet")) to_laserjet();
  else if (!ichcom_(m, "postscript")) to_postscript();
  else dmerrof("Cannot use printgraph method \"%s\".", m);
  // Also drops what the getters stored meanwhile, such as a method taken from the environment, so
  // the next call looks it up afresh.
  restore_pparms();
}
