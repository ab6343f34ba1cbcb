/*
 * motif.cpp — the device module of vistarMotif, the Motif graphics window:
 * start-up and resources, the plot-window record, colour schemes on the
 * canvas, the drawing primitives, the locators, the hooks and the wait for
 * the next command.
 *
 * The device region is fixed at start-up (the canvas's size in pixels) with
 * the origin at the bottom left; resizing the window rescales the plot.
 * Scales are pixels per device unit times 128.
 */
#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <X11/StringDefs.h>
#include <X11/Shell.h>
#include <X11/Xmu/Converters.h>
#include <X11/Xutil.h>
#include <Xm/Xm.h>
#include <Xm/Form.h>
#include <Xm/Text.h>
#include <Xm/MainW.h>
#include <Xm/RowColumn.h>
#include <Xm/CascadeB.h>
#include <Xm/PushB.h>
#include <Xm/Separator.h>
#include <Xm/MessageB.h>
#include <Xm/SelectioB.h>
#include <Xm/List.h>
#include <Xm/Protocols.h>
#include <Xm/AtomMgr.h>
#include <Xm/Label.h>
#include <Xm/ToggleB.h>
#include <Xm/Frame.h>
#include <Xm/DialogS.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <regex.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "../framework/framework.h"
#include "graphics/device/latin1.h"
#include "canvas.h"
#include "platform/outfile/outfile.h"

// the view of a spinning entry (dynamic.cpp)
extern "C" void spin_copy_state(const float *from, const float *to);
extern "C" void spin_forget_state(const float *data);

namespace {

/* ---- colour schemes ---- */
struct SColorRange {
  int first = 0, count = 0;
  std::string spec;
};
struct SColorScheme {
  std::string name, all_colors;
  SColorRange background, lines, text, polygons, images;
};

struct S_Plot {
  Widget toplevel = nullptr, canvas = nullptr, message = nullptr;
  Drawable drawable = 0;
  Window window = 0;
  Pixmap pixmap = 0;
  int buffered = 0;
  SColorScheme *color_scheme = nullptr;
  GC gc_lines = nullptr, gc_polygons = nullptr, gc_text = nullptr, gc_images = nullptr, gc_copy = nullptr;
  displaylist *list = nullptr;
  float saved_bgrp[DEV_NPARS] = {};
  int cur_color = -999, cur_lty = -999, cur_lwd = -999;
  float cur_cex = -999;
  int dev_width = 0, dev_height = 0, pix_width = 0, pix_height = 0, depth = 0;
  int x_scale = 128, y_scale = 128;
  int pen_x = 0, pen_y = 0, pt_x = 0, pt_y = 0;
  float copy_scale = 0.5f;
  int cur_xor = 0;
  int clipped = 0;  // an exposure's region is set on the drawing contexts
  S_Plot *next = nullptr, *prev = nullptr;
};

struct FontEntry {
  std::string name;
  float size = 0;
  XFontStruct *font = nullptr;
};

XtAppContext AppContext;
Display *dpy = nullptr;
int connection = -1;
int Started = 0, StartErrors = 0, fatal_error = 0;
S_Plot *active_plot = nullptr, *cplot = nullptr;
const char *MyName = "vistarMotif";
const char *MyClass = "TovanMotif";
std::vector<std::string> arg_strings;
XFontStruct *fontstruct = nullptr;
int ch_width = 0, ch_height = 0;
std::vector<FontEntry> s_font;
std::vector<SColorScheme *> cscheme_list;
SColorScheme backup_cscheme;
int mouse_x = -1, mouse_y = -1, mouse_button = 0, polling = 0;
int image_color = -999;
int true_colour_visual = -1;
std::jmp_buf start_recovery;
std::string xt_error_text;

/* ---- a display that stops answering ----
 * The X display has ten seconds to answer whenever the program waits on it:
 * while it starts, while it carries out a command (drawing, closing) and
 * while it waits for the user (the locator, the menu, the pointer while
 * brushing or spinning), where a timer wakes the wait once a second and the
 * display is asked to answer (a round trip) after each wake.  A display that
 * does not answer in time (a frozen server) ends the program with
 * "Communications error: the X display does not answer", so the engine sees
 * its device gone instead of waiting for ever.  The user may take as long
 * as they like, and the wait for the engine's next command has no limit.
 * The deadline is the process's one alarm; renewing it costs a system call,
 * so a run of commands renews it once a second at most (at least nine of
 * the ten seconds are left whenever a command starts). */
constexpr unsigned kAnswerSeconds = 10;
constexpr long kRenewNs = 1000000000L;
long deadline_set_ns = -1;  // when the alarm was last set; -1: no deadline runs

long monotonic_ns() {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000000L + t.tv_nsec;
}

extern "C" void display_does_not_answer(int) {
  static const char msg[] = "Fatal error : Communications error: the X display does not answer\n";
  ssize_t r = write(2, msg, sizeof msg - 1);
  (void)r;
  _exit(1);
}

void deadline_on() {
  alarm(kAnswerSeconds);
  deadline_set_ns = monotonic_ns();
}
void deadline_off() {
  alarm(0);
  deadline_set_ns = -1;
}
/* The deadline from now on, set again only when a second has passed. */
void deadline_renew() {
  long now = monotonic_ns();
  if (deadline_set_ns < 0 || now - deadline_set_ns >= kRenewNs) {
    alarm(kAnswerSeconds);
    deadline_set_ns = now;
  }
}
/* A round trip to the display: it answers, or the deadline ends the
 * program; the deadline then starts again. */
void display_answers() {
  if (!dpy) return;
  if (deadline_set_ns < 0) deadline_on();
  XSync(dpy, False);
  deadline_renew();
}
/* What the program waits for that is not the display (a helper program)
 * has no limit: the deadline is lifted for that while. */
struct deadline_lifted {
  bool was_on = deadline_set_ns >= 0;
  deadline_lifted() { deadline_off(); }
  ~deadline_lifted() {
    if (was_on) deadline_on();
  }
};

void wake_for_display(XtPointer flag, XtIntervalId *) { *static_cast<bool *>(flag) = false; }

/* The timer that wakes a wait for the user once a second; removed however
 * the wait ends (an interrupt leaves it by an exception), as it points into
 * the wait's frame. */
struct wake_timer {
  bool set = false;
  XtIntervalId id = 0;
  void arm() {
    if (set) return;
    id = XtAppAddTimeOut(AppContext, 1000, wake_for_display, &set);
    set = true;
  }
  ~wake_timer() {
    if (set) XtRemoveTimeOut(id);
  }
};

/* Dispatches events until done() holds, for as long as the user takes: the
 * wait never sleeps more than a second, and after each wake the display is
 * asked to answer. */
template <class Done> void wait_for_user(Done done) {
  wake_timer timer;
  while (!done()) {
    timer.arm();
    XtAppProcessEvent(AppContext, XtIMAll);
    display_answers();
  }
}

struct Resources {
  Cursor query_cursor;
  Boolean xor_text_workaround;
} resource;

XtResource app_resources[] = {
    {(String) "queryCursor", (String)XtCCursor, (String)XtRCursor, sizeof(Cursor), XtOffsetOf(Resources, query_cursor),
     (String)XtRString, (XtPointer) "question_arrow"},
    {(String) "xorTextWorkAround", (String) "XorTextWorkAround", (String)XtRBoolean, sizeof(Boolean),
     XtOffsetOf(Resources, xor_text_workaround), (String)XtRString, (XtPointer) "false"},
};

XrmOptionDescRec options[] = {{(char *)"-label", (char *)"*button.label", XrmoptionSepArg, nullptr}};

/* ---- fallback resources ---- */
std::string hex6(int r, int g, int b) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", r, g, b);
  return buf;
}
/* n colours from a to b, component start + (end - start) * k / (n - 1) rounded. */
std::string ramp(int a, int b, int n) {
  std::string s;
  for (int k = 0; k < n; k++) {
    int c[3];
    for (int j = 0; j < 3; j++) {
      int ca = (a >> (16 - 8 * j)) & 255, cb = (b >> (16 - 8 * j)) & 255;
      c[j] = (int)std::lround(ca + (double)(cb - ca) * k / (n - 1));
    }
    if (k) s += ' ';
    s += hex6(c[0], c[1], c[2]);
  }
  return s;
}

std::string color_schemes_value() {
  const std::string ctr = "yellow cyan magenta green MediumBlue red";
  const std::string ctrp = "yellow cyan magenta green blue red";
  const std::string s16 =
      "#000000 #005FBE #BE005F #00BE00 #FF8000 #0080FF #804000 #C00000 #B8FFFF #FFC3FF #C8FFC8 #FFD18F #A9E2FF "
      "#FFFFC3 #FF8C8A #6E6E64";
  const std::string t16 =
      "#000000 #00FFFF #FF00FF #00FF00 #FF7F00 #007EFF #FFFF00 #FF0000 #C6FFFF #FFC3FF #C8FFC8 #FFD18F #A9E2FF "
      "#FFFFC3 #FF8C8A #AAAAAA";
  const std::string simg = ramp(0xDDE6F5, 0x0A4180, 100);
  const std::string timg = ramp(0xFF00FF, 0xFFFFFF, 50) + " " + ramp(0xFFFFFF, 0x00FFFF, 50);
  auto line = [](const std::string &name, const std::string &bg, const std::string &lines, const std::string &text,
                 const std::string &poly, const std::string &img) {
    return "\tname: " + name + "; background: " + bg + "; lines: " + lines + "; text: " + text +
           "; polygons: " + poly + "; images: " + img;
  };
  std::vector<std::string> l = {
      line("Black on White", "white", "black", "black", "black h5 white", "white h16 black"),
      line("White on Black", "black", "white", "white", "white h5 black", "black h16 white"),
      line("Cyan to Red", "black", ctr, ctr, ctrp, "red 20 cyan"),
      line("Heat A", "black", ctr, ctr, ctrp, "black 10 blue 10 magenta 10 red 5 yellow 5 white"),
      line("Heat B", "black", ctr, ctr, ctrp, "black 5 blue 5 cyan 10 green 10 yellow 10 white"),
      line("Visible Light", "black", ctr, ctr, ctrp, "red 8 yellow 8 green 8 cyan 8 blue 8 magenta"),
      line("Topographic", "black", ctr, ctr, ctrp, "navy 1 DarkGreen 15 yellow 18 brown 4 white"),
      line("Standard", "#FDFDFD", s16, s16, s16 + " " + simg, simg),
      line("Standard B&W", "#FFFFFF", "#000000 #000000 #000000 #000000 #000000 #000000 #000000 #000000 h7 #FFFFFF",
           "#000000 #000000 #000000 #000000 #000000 #000000 #000000 #000000 h7 #FFFFFF", "#F9F9F9 h99 #0A0A0A",
           "#F9F9F9 h99 #0A0A0A"),
      line("Trellis", "#909090", t16, t16, t16 + " " + timg, timg),
  };
  std::string v;
  for (size_t i = 0; i < l.size(); i++) v += (i ? "\\n" : "") + l[i];
  return v;
}

std::vector<std::string> fallback_lines() {
  std::string p = MyName;
  std::vector<std::string> f = {
      p + ".resourcesExist: True",
      "*bitmapFilePath: $SHOME/tovan/lib/X11:/usr/include/X11/bitmaps",
      p + "*canvas.width: 800",
      p + "*canvas.height: 632",
      p + "*copyScale: .5",
      p + "*fonts: *-times-medium-r-*-*-8-* *-times-medium-r-*-*-10-* *-times-medium-r-*-*-12-* "
          "*-times-medium-r-*-*-14-* *-times-medium-r-*-*-18-* *-times-medium-r-*-*-24-*",
      p + "*defaultFont: 3",
      p + "*defaultColorScheme: 8",
      p + "*colorSchemes: " + color_schemes_value(),
      p + "*title: Tovan",
      p + "*iconName: Tovan",
      p + "*iconic: False",
      p + "*BlinkRate: 0",
      p + "*allowShellResize: True",
      p + "*borderWidth: 0",
      p + ".queryCursor: tcross",
      p + "*message.editable: False",
      p + "*message.cursorPositionVisible: False",
      p + "*XmText.traversalOn: True",
      p + "*wmQuitWarningDialog.messageString: You should quit the motif graphics device with the Tovan function "
          "dev.off().",
      p + "*wmQuitWarningDialog.cancelLabelString: Quit Anyway",
      p + "*programmingErrorDialog.messageString: Programming Error!!!\\nPlease report this error to your Tovan "
          "administrator:\\n",
      p + "*XmList.selectionPolicy: SINGLE_SELECT",
      p + "*XmDialogShell.XmForm.resizePolicy: RESIZE_GROW",
      p + "*XmLabelGadget.traversalOn: False",
      p + "*XmToggleButtonGadget.traversalOn: True",
  };
  f.push_back(p + "*colorSchemeOptionsForm.dialogTitle: Tovan Color Scheme Editor");
  f.push_back(p + "*colorSchemeAvailableList.visibleItemCount: 5");
  const char *labels[][2] = {{"colorSchemeAvailableLabel", "Available Color Schemes"},
                             {"colorSchemeCreateNew", "Create New Color Scheme"},
                             {"colorSchemeAttributesLabel", "Color Scheme Specifications"},
                             {"colorSchemeNameLabel", "Name"}, {"colorSchemeBackgroundLabel", "Background"},
                             {"colorSchemeLinesLabel", "Lines"}, {"colorSchemeTextLabel", "Text"},
                             {"colorSchemePolygonsLabel", "Polygons"}, {"colorSchemeImagesLabel", "Images"},
                             {"colorSchemeApply", "Apply"}, {"colorSchemeReset", "Reset"},
                             {"colorSchemeSave", "Save"}, {"colorSchemeClose", "Close"}};
  for (auto &l : labels) f.push_back(p + "*" + l[0] + ".labelString: " + l[1]);
  f.push_back(p + "*colorSchemeMessage.editable: False");
  f.push_back(p + "*colorSchemeMessage.cursorPositionVisible: False");
  f.push_back(p + "*colorSchemeMessage.editMode: MULTI_LINE_EDIT");
  f.push_back(p + "*colorSchemeMessage.wordWrap: True");
  f.push_back(p + "*colorSchemeMessage.rows: 2");
  const char *plabels[][2] = {{"printMethodLabel", "Method"}, {"printMethodPostscript", "PostScript"},
                              {"printMethodLaserjet", "LaserJet"}, {"printOrientLabel", "Orientation"},
                              {"printOrientLandscape", "Landscape"}, {"printOrientPortrait", "Portrait"},
                              {"printPostscriptCommandLabel", "Command"}, {"printLaserjetCommandLabel", "Command"},
                              {"printLaserjetResLabel", "Resolution"}, {"printLaserjetRes75", "75 dpi"},
                              {"printLaserjetRes100", "100 dpi"}, {"printLaserjetRes150", "150 dpi"},
                              {"printLaserjetRes300", "300 dpi"}, {"printApply", "Apply"}, {"printReset", "Reset"},
                              {"printApplyAndPrint", "Print"}, {"printSave", "Save"}, {"printClose", "Close"},
                              {"printHelp", "Help"}, {"colorSchemeHelp", "Help"}};
  for (auto &l : plabels) f.push_back(p + "*" + l[0] + ".labelString: " + l[1]);
  f.push_back(p + "*printOptionsForm.dialogTitle: Tovan Graph Printing Options");
  f.push_back(p + "*printLaserjetResRadioBox.numColumns: 2");
  f.push_back(p + "*printMessage.editable: False");
  f.push_back(p + "*printMessage.cursorPositionVisible: False");
  f.push_back(p + "*printMessage.editMode: MULTI_LINE_EDIT");
  f.push_back(p + "*printMessage.wordWrap: True");
  f.push_back(p + "*printMessage.rows: 2");
  f.push_back(p + "*printMessage.value: \\n ");
  f.push_back(p + "*helpWindow.okLabelString: Close");
  f.push_back(p + "*help*helpWindow.messageString: The Graph menu redraws the plot (Redraw), opens a copy of it in a "
                  "new window (Copy),\\nprints it with the current printing options (Print) and closes a copy "
                  "(Delete).\\nThe Options menu opens the color scheme editor and the printing options.\\nClose "
                  "the graphics window from Tovan with dev.off().  See help(motif).");
  f.push_back(p + "*printHelp*helpWindow.messageString: Choose PostScript or LaserJet output, the orientation, "
                  "the print command\\nand, for LaserJet, the resolution.  Apply makes them current, Print also "
                  "prints the plot,\\nReset shows the current settings again and Save keeps them in "
                  "$HOME/DiRerar/.vistarrc.  See help(motif).");
  f.push_back(p + "*colorSchemeHelp*helpWindow.messageString: Select a color scheme or create a new one, edit its "
                  "name and its colors for the background,\\nlines, text, polygons and images, then Apply it to "
                  "the graphics window.  Reset drops\\nunapplied changes, Save keeps the schemes in "
                  "$HOME/DiRerar/.vistarrc.  See help(motif).");
  const char *menus[][3] = {{"options", "Options", "O"}, {"colorSchemeOptions", "Color Scheme...", "o"},
                            {"printOptions", "Printing...", "r"},
                            {"help", "Help", "H"},         {"graph", "Graph", "G"},   {"redrawGraph", "Redraw", "R"},
                            {"copyGraph", "Copy", "C"},    {"printGraph", "Print", "P"},
                            {"deleteGraph", "Delete", "D"}};
  for (auto &m : menus) {
    f.push_back(p + "*" + m[0] + ".labelString: " + m[1]);
    f.push_back(p + "*" + m[0] + ".mnemonic: " + m[2]);
  }
  // Keyboard traversal of the dialogs' messages and buttons.
  for (const char *w : {"printMessage", "colorSchemeMessage"}) f.push_back(p + "*" + w + ".traversalOn: False");
  for (const char *w : {"colorSchemeApply", "printMethodLaserjet"}) f.push_back(p + "*" + w + ".traversalOn: True");
  // Form spacings, and the layout of the printing options' and scheme editor's parts.
  for (const char *w : {"printOptionsForm", "colorSchemeOptionsForm", "colorSchemeWorkAreaForm",
                        "colorSchemeAvailableForm", "colorSchemeAttributesForm"}) {
    f.push_back(p + "*" + w + ".verticalSpacing: 3");
    f.push_back(p + "*" + w + ".horizontalSpacing: 3");
  }
  f.push_back(p + "*printOptionsForm.allowOverlap: False");
  f.push_back(p + "*printOrientFrame*resizable: False");
  f.push_back(p + "*printLaserjetResFrame.leftOffset: 3");
  f.push_back(p + "*printMessage.resizeHeight: False");
  f.push_back(p + "*colorSchemeMessage.resizeHeight: False");
  f.push_back(p + "*colorSchemeMessage.value: \\n ");
  for (const char *w : {"printButtonRow", "colorSchemeButtonRow"}) {
    f.push_back(p + "*" + w + ".packing: PACK_COLUMN");
    f.push_back(p + "*" + w + ".orientation: HORIZONTAL");
    f.push_back(p + "*" + w + ".adjustMargin: True");
    f.push_back(p + "*" + w + ".adjustLast: False");
    f.push_back(p + "*" + w + ".entryAlignment: ALIGNMENT_CENTER");
  }
  for (const char *w : {"colorSchemeNameLabel", "colorSchemeBackgroundLabel", "colorSchemeLinesLabel",
                        "colorSchemeTextLabel", "colorSchemePolygonsLabel", "colorSchemeImagesLabel"})
    f.push_back(p + "*" + w + ".rightPosition: 18");
  f.push_back(p + "*colorSchemeAvailableListSW.leftOffset: 30");
  // Form attachments: each side to the form or to the neighbour named.
  struct side {
    const char *widget, *top, *left, *right, *bottom;  // "form", a neighbour, or none
  };
  const side sides[] = {
      {"printMethodLabel", "form", "form", nullptr, nullptr},
      {"printMethodFrame", "printMethodLabel", "form", nullptr, nullptr},
      {"printOrientLabel", "form", "printMethodFrame", nullptr, nullptr},
      {"printOrientFrame", "printOrientLabel", "printMethodFrame", nullptr, nullptr},
      {"printLaserjetResLabel", "printLaserjetCommandText", "form", nullptr, nullptr},
      {"printLaserjetResFrame", "printLaserjetCommandText", "printLaserjetResLabel", nullptr, nullptr},
      {"colorSchemeAvailableLabel", "form", "form", nullptr, nullptr},
      {"colorSchemeAvailableListSW", "colorSchemeAvailableLabel", "form", nullptr, nullptr},
      {"colorSchemeCreateNew", "colorSchemeAvailableListSW", "form", nullptr, nullptr},
      {"colorSchemeAttributesLabel", "form", "form", nullptr, nullptr},
      {"printMethodForm", "printMethodFrame", "form", "form", nullptr},
      {"printPostscriptCommandText", "form", "printPostscriptCommandLabel", "form", nullptr},
      {"printLaserjetCommandText", "form", "printLaserjetCommandLabel", "form", nullptr},
      {"printButtonSeparator", "printMethodForm", "form", "form", nullptr},
      {"printButtonRow", "printButtonSeparator", "form", "form", nullptr},
      {"colorSchemeWorkAreaForm", "form", "form", "form", nullptr},
      {"colorSchemeNameForm", "colorSchemeAttributesLabel", "form", "form", nullptr},
      {"colorSchemeBackgroundForm", "colorSchemeNameForm", "form", "form", nullptr},
      {"colorSchemeLinesForm", "colorSchemeBackgroundForm", "form", "form", nullptr},
      {"colorSchemeTextForm", "colorSchemeLinesForm", "form", "form", nullptr},
      {"colorSchemePolygonsForm", "colorSchemeTextForm", "form", "form", nullptr},
      {"colorSchemeImagesForm", "colorSchemePolygonsForm", "form", "form", nullptr},
      {"colorShemeButtonSeparator", "colorSchemeWorkAreaForm", "form", "form", nullptr},
      {"colorSchemeButtonRow", "colorShemeButtonSeparator", "form", "form", nullptr},
      {"printPostscriptForm", nullptr, "form", "form", nullptr},
      {"printLaserjetForm", nullptr, "form", "form", nullptr},
      {"printMessage", "printButtonRow", "form", "form", "form"},
      {"colorSchemeAttributesFrame", "form", "colorSchemeAvailableFrame", "form", "form"},
      {"colorSchemeMessage", "colorSchemeButtonRow", "form", "form", "form"},
      {"colorSchemeAvailableFrame", "form", "form", nullptr, "form"},
  };
  for (const side &a : sides) {
    const char *names[4] = {"top", "left", "right", "bottom"};
    const char *to[4] = {a.top, a.left, a.right, a.bottom};
    for (int k = 0; k < 4; k++) {
      if (!to[k]) continue;
      std::string w = p + "*" + a.widget + "." + names[k];
      if (!std::strcmp(to[k], "form")) {
        f.push_back(w + "Attachment: ATTACH_FORM");
      } else {
        f.push_back(w + "Attachment: ATTACH_WIDGET");
        f.push_back(w + "Widget: " + to[k]);
      }
    }
  }
  return f;
}

/* ---- scheme list ---- */
bool add_subresource(SColorScheme *s, const std::string &key, const std::string &value) {
  if (key == "name") {
    std::string v = value;
    if (!v.empty() && (v[0] == '"' || v[0] == '\'')) {
      size_t e = v.find(v[0], 1);
      if (e != std::string::npos) v = v.substr(1, e - 1);
    }
    s->name = v;
  } else if (key == "background") s->background.spec = value;
  else if (key == "lines") s->lines.spec = value;
  else if (key == "text") s->text.spec = value;
  else if (key == "polygons") s->polygons.spec = value;
  else if (key == "images") s->images.spec = value;
  else return false;
  return true;
}

SColorScheme *new_scheme() {
  SColorScheme *s = new SColorScheme;
  return s;
}
void InitColorScheme(SColorScheme *s, bool named) {
  if (!named && s->name.empty()) s->name = "unnamed";
  if (s->background.spec.empty()) s->background.spec = "black";
  if (s->lines.spec.empty()) s->lines.spec = "white";
  if (s->text.spec.empty()) s->text.spec = " ";
  if (s->polygons.spec.empty()) s->polygons.spec = " ";
  if (s->images.spec.empty()) s->images.spec = " ";
}

std::vector<SColorScheme *> GetSColorSchemes(const char *text) {
  std::vector<SColorScheme *> list;
  const char *p = text ? text : "";
  while (*p) {
    while (*p == '\n') p++;
    if (!*p) break;
    SColorScheme *s = new_scheme();
    bool known = false, has_name = false, ended = false;
    while (*p && *p != '\n' && !ended) {
      while (*p == ' ' || *p == '\t') p++;
      if (*p == ';') {
        p++;
        continue;
      }
      if (!*p || *p == '\n') break;
      const char *k = p;
      while ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z')) p++;
      std::string key(k, (size_t)(p - k));
      if (!*p || *p == ';' || *p == '\n') {
        ended = true;  // a key with no value ends the scheme line
        if (*p == ';') p++;
        break;
      }
      char after = *p++;
      if (after != ':' && *p == ':') p++;
      while (*p == ' ' || *p == '\t') p++;
      const char *v = p;
      while (*p && *p != ';' && *p != '\n') p++;
      std::string value(v, (size_t)(p - v));
      if (*p == ';') p++;
      if (add_subresource(s, key, value)) {
        known = true;
        if (key == "name") has_name = true;
      } else {
        std::fprintf(stderr, "unknown color scheme resource : %s\n", key.c_str());
      }
    }
    if (known) {
      if (!has_name) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "%s %d", "color scheme", (int)list.size() + 1);
        s->name = buf;
      }
      InitColorScheme(s, true);
      list.push_back(s);
    } else {
      delete s;
    }
  }
  if (list.empty()) {
    SColorScheme *s = new_scheme();
    s->name = "default color scheme";
    InitColorScheme(s, true);
    list.push_back(s);
  }
  return list;
}

int range_count(const std::string &spec) {
  int n;
  char **tok, *copy;
  break_into_tokens(spec.c_str(), &n, &tok, &copy);
  long count = 0;  // counted as the canvas's conversion counts, which refuses more than CANVAS_MAX_COLORS
  for (int i = 0; i < n && count <= CANVAS_MAX_COLORS; i++) {
    if (tok[i][0] >= '0' && tok[i][0] <= '9') count += canvas_token_count(tok[i]);
    else if (tok[i][0] == 'h' && tok[i][1] >= '0' && tok[i][1] <= '9') count += canvas_token_count(tok[i]);
    else count++;
  }
  XtFree(copy);
  XtFree((char *)tok);
  return (int)count;
}

// A range starts at colour number first and holds the colours its text names.
void fill_color_range(SColorRange *r, int first) {
  r->first = first;
  r->count = range_count(r->spec);
}

void fill_color_scheme(SColorScheme *s) {
  s->all_colors = s->background.spec + " " + s->lines.spec + " " + s->text.spec + " " + s->polygons.spec + " " +
                  s->images.spec;
  int first = 0;
  for (SColorRange *r : {&s->background, &s->lines, &s->text, &s->polygons, &s->images}) {
    fill_color_range(r, first);
    first += r->count;
  }
  if (s->lines.count == 0) s->lines.first = s->background.first, s->lines.count = s->background.count;
  for (SColorRange *r : {&s->text, &s->polygons, &s->images})
    if (r->count == 0) r->first = s->lines.first, r->count = s->lines.count;
}

[[noreturn]] void fail_start();
void DevXtError(String message);

void record_xt_error(String message) {
  xt_error_text = message ? message : "";
  if (!active_plot || !active_plot->toplevel || !XtIsRealized(active_plot->toplevel))
    std::fprintf(stderr, "X11 Toolkit Error : %s\n", xt_error_text.c_str());
  throw 1;  // makes the conversion fail; caught in SetCanvasSColorScheme
}

SColorScheme *installing_scheme = nullptr;  // the scheme SetCanvasSColorScheme is installing

int SetCanvasSColorScheme(Widget canvas, SColorScheme *s) {
  fill_color_scheme(s);
  XtErrorHandler old = XtAppSetErrorHandler(AppContext, record_xt_error);
  int ok = 0;
  try {
    XrmValue from, to;
    CanvasColorScheme *table = nullptr;
    from.addr = (XPointer)s->all_colors.c_str();
    from.size = (unsigned)s->all_colors.size() + 1;
    to.addr = (XPointer)&table;
    to.size = sizeof table;
    if (XtConvertAndStore(canvas, XtRString, &from, (String) "ColorScheme", &to) && table) {
      installing_scheme = s;  // the canvas's new-scheme callback gives it to the window's record
      XtVaSetValues(canvas, XtNcolorScheme, table, nullptr);
      installing_scheme = nullptr;
      ok = 1;
    }
  } catch (int) {
    installing_scheme = nullptr;
    ok = 0;
  }
  XtAppSetErrorHandler(AppContext, old);
  return ok;
}

/* ---- messages ---- */
/* The window's message line shows the text (the standard error stream
 * takes it while the line is not up); fatal marks it as one the next
 * button release must not clear. */
void set_message_line(S_Plot *base, const char *text, bool fatal) {
  if (base && base->message && XtIsRealized(base->toplevel)) {
    XmTextSetString(base->message, (char *)text);
    fatal_error = fatal;
    XFlush(XtDisplay(base->message));
  } else {
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
  }
}

void XsStatusMessage(S_Plot *base, const char *text) { set_message_line(base, text, false); }
void XsErrorMessage(S_Plot *base, const char *text) { set_message_line(base, text, false); }
void XsFatalErrorMessage(S_Plot *base, const char *text) { set_message_line(base, text, true); }

/* ---- scales ---- */
void get_win_size() {
  Dimension w = 0, h = 0;
  XtVaGetValues(cplot->canvas, XtNwidth, &w, XtNheight, &h, nullptr);
  cplot->pix_width = w, cplot->pix_height = h;
  cplot->x_scale = cplot->dev_width ? cplot->pix_width * 128 / cplot->dev_width : 1;
  cplot->y_scale = cplot->dev_height ? cplot->pix_height * 128 / cplot->dev_height : 1;
}
inline int px(long x) { return (int)((x * cplot->x_scale) >> 7); }
inline int py(long y) { return (int)(((cplot->dev_height - y) * cplot->y_scale) >> 7); }

/* ---- pending line segments ----
 * The pen's lines (zlinez_) are collected and sent as one XDrawSegments
 * request per few thousand segments instead of one XDrawLine call each:
 * the server draws a PolySegment's segments exactly as it draws separate
 * lines, so the pixels are the same, and a long polyline costs far fewer
 * library calls.  Anything else that draws, changes a graphics context,
 * switches the window or waits for the server sends the pending segments
 * first, so the order of drawing is kept. */
XSegment pending_seg[4096];
int n_pending = 0;
Drawable pending_drawable = 0;
GC pending_gc = nullptr;

void flush_segments() {
  if (n_pending == 0) return;
  int n = n_pending;
  n_pending = 0;
  if (dpy) XDrawSegments(dpy, pending_drawable, pending_gc, pending_seg, n);
}

void add_segment(int x0, int y0, int x1, int y1) {
  if (n_pending > 0 && (pending_drawable != cplot->drawable || pending_gc != cplot->gc_lines)) flush_segments();
  if (n_pending == (int)(sizeof pending_seg / sizeof pending_seg[0])) flush_segments();
  pending_drawable = cplot->drawable, pending_gc = cplot->gc_lines;
  XSegment &g = pending_seg[n_pending++];
  g.x1 = (short)x0, g.y1 = (short)y0, g.x2 = (short)x1, g.y2 = (short)y1;
}

/* Takes an exposure's clip region off the drawing contexts.  Only a context
 * that has one is changed: setting no clip mask again would still send the
 * server a request for each context before its next use. */
void reset_clip_region() {
  if (!cplot || !cplot->gc_lines || !cplot->clipped) return;
  flush_segments();
  for (GC g : {cplot->gc_lines, cplot->gc_polygons, cplot->gc_text, cplot->gc_images}) XSetClipMask(dpy, g, None);
  cplot->clipped = 0;
}

/* ---- colours ---- */
bool true_colour() {
  if (true_colour_visual < 0) {
    Visual *v = DefaultVisual(dpy, DefaultScreen(dpy));
    true_colour_visual = v->c_class == TrueColor;
  }
  return true_colour_visual;
}

int get_am_newcolor() {
  if (AM(133) != 0 && true_colour()) {
    int c[4];
    for (int i = 0; i < 4; i++) {
      float v = AM(134 + i);
      int iv = std::isnan(v) ? 0 : (int)v;
      c[i] = std::clamp(iv, 0, 255);
    }
    if (c[3] == 0) return -1000;
    return -(1001 + ((c[0] << 16) | (c[1] << 8) | c[2]));
  }
  return (int)std::fabs(AM(10));
}

void SetNewColor(Widget canvas, GC gc, const SColorRange &r, int n, int no_tile, int xor_flag) {
  CanvasColorAttributes a;
  if (n < 0) a.index = n;
  else {
    int s = r.count > 0 ? r.count : 1;
    if (n > s) n = ((n - 1) % s) + 1;
    a.index = n + r.first - 1;
  }
  CanvasValidateColorAttributes(canvas, &a);
  XSetFunction(dpy, gc, n == -1000 ? GXnoop : GXcopy);
  if (xor_flag) {
    CanvasColorAttributes bg;
    bg.index = 0;
    CanvasValidateColorAttributes(canvas, &bg);
    a.pixel ^= bg.pixel;
    XSetFunction(dpy, gc, GXxor);
  }
  CanvasSetGCColor(dpy, gc, &a, no_tile);
}

void set_colors() {
  int c = get_am_newcolor(), x = AM(10) < 0;
  if (c == cplot->cur_color && x == cplot->cur_xor) return;
  flush_segments();  // the pending lines keep the colour they were drawn in
  cplot->cur_color = c, cplot->cur_xor = x;
  SColorScheme *s = cplot->color_scheme;
  if (c == 0) {
    CanvasColorAttributes bg;
    bg.index = 0;
    CanvasValidateColorAttributes(cplot->canvas, &bg);
    // Colour 0 paints the background: never through an exclusive-or left by brushing or spinning.
    for (GC g : {cplot->gc_lines, cplot->gc_text, cplot->gc_polygons}) {
      XSetFunction(dpy, g, GXcopy);
      CanvasSetGCColor(dpy, g, &bg, 1);
    }
    return;
  }
  SetNewColor(cplot->canvas, cplot->gc_lines, s->lines, c, 1, x);
  SetNewColor(cplot->canvas, cplot->gc_text, s->text, c, 1, x);
  SetNewColor(cplot->canvas, cplot->gc_polygons, s->polygons, c, 0, x);
}

/* Whether set_pars would change a drawing context: when not, the pending
 * lines stay pending (a polyline command after another sends nothing). */
bool pars_change() {
  return get_am_newcolor() != cplot->cur_color || (AM(10) < 0) != cplot->cur_xor || (int)AM(8) != cplot->cur_lty ||
         (int)AM(9) != cplot->cur_lwd || (AM(18) / AM(89) != cplot->cur_cex && !s_font.empty());
}

void set_pars() {
  if (!pars_change()) return;
  flush_segments();
  set_colors();
  int lty = (int)AM(8);
  if (lty != cplot->cur_lty) {
    cplot->cur_lty = lty;
    static const char dashes[8][6] = {{0}, {2, 4}, {4, 4}, {8, 4}, {2, 4, 8, 4}, {8, 4, 2, 4, 2, 4},
                                      {12, 4}, {12, 4, 4, 4}};
    static const int ndash[8] = {0, 2, 2, 2, 4, 6, 2, 4};
    int idx = (lty - 1) & 7;
    XGCValues v;
    if (idx == 0) {
      v.line_style = LineSolid;
      XChangeGC(dpy, cplot->gc_lines, GCLineStyle, &v);
    } else {
      XSetDashes(dpy, cplot->gc_lines, 0, dashes[idx], ndash[idx]);
      v.line_style = LineOnOffDash;
      XChangeGC(dpy, cplot->gc_lines, GCLineStyle, &v);
    }
  }
  int lwd = (int)AM(9);
  if (lwd != cplot->cur_lwd) {
    cplot->cur_lwd = lwd;
    int w = lwd <= 0 ? 1 : lwd;
    XGCValues v;
    v.line_width = w == 1 ? 0 : w;
    XChangeGC(dpy, cplot->gc_lines, GCLineWidth, &v);
  }
  float ratio = AM(18) / AM(89);
  if (ratio != cplot->cur_cex && !s_font.empty()) {
    cplot->cur_cex = ratio;
    size_t i = 0;
    while (i + 1 < s_font.size() && !(s_font[i].size > ratio)) i++;
    fontstruct = s_font[i].font;
    ch_width = XTextWidth(fontstruct, "ABCDEFGHIJ", 10) / 10;
    ch_height = fontstruct->max_bounds.ascent;
    XSetFont(dpy, cplot->gc_text, fontstruct->fid);
  }
}

void set_am_to_background(float saved[6]) {
  saved[0] = AM(10);
  for (int i = 0; i < 5; i++) saved[1 + i] = AM(133 + i);
  if (AM(133) != 0 && true_colour()) {
    AM(134) = AM(158), AM(135) = AM(159), AM(136) = AM(160), AM(137) = 255;
  } else {
    AM(10) = 0;
  }
}
void unset_am_to_background(const float saved[6]) {
  AM(10) = saved[0];
  for (int i = 0; i < 5; i++) AM(133 + i) = saved[1 + i];
}

/* False when the command must do nothing: the first five drawing commands
   on a device that never started (or was closed) are refused, later ones
   are ignored. */
bool check_started() {
  flush_segments();
  if (Started && cplot) return true;
  if (StartErrors < 5) {
    StartErrors++;
    dmfatl_("X11 driver could not start.");
    zzabt_();
  }
  return false;
}

std::string resource_string(const char *name, const char *cls);
void set_current_plot(struct S_Plot *p);
S_Plot *WidgetToSPlot(Widget w);
/* ---- events ---- */
/* The pointer in device units of the window whose canvas had the event (the
   current window may be another one then: a copy being exposed). */
void to_device(Widget w, int x, int y) {
  S_Plot *p = WidgetToSPlot(w);
  if (!p) return;
  mouse_x = x * 128 / p->x_scale;
  mouse_y = p->dev_height - y * 128 / p->y_scale;
}
void BtnDownCB(Widget w, XtPointer, XtPointer call) {
  XButtonEvent *e = &((XEvent *)call)->xbutton;
  to_device(w, e->x, e->y);
  mouse_button = (int)e->button;
}
void BtnUpCB(Widget w, XtPointer, XtPointer call) {
  XButtonEvent *e = &((XEvent *)call)->xbutton;
  to_device(w, e->x, e->y);
  mouse_button = 0;
  S_Plot *p = WidgetToSPlot(w);
  if (!fatal_error && p && p->message) XmTextSetString(p->message, (char *)"");
}
void MotionCB(Widget w, XtPointer, XtPointer call) {
  XMotionEvent *e = &((XEvent *)call)->xmotion;
  to_device(w, e->x, e->y);
}
void EnterCB(Widget w, XtPointer, XtPointer call) {
  XCrossingEvent *e = &((XEvent *)call)->xcrossing;
  to_device(w, e->x, e->y);
  unsigned s = e->state;
  mouse_button = s & Button1Mask ? 1 : s & Button2Mask ? 2 : s & Button3Mask ? 3 : s & Button4Mask ? 4
                 : s & Button5Mask ? 5 : 0;
}
void LeaveCB(Widget, XtPointer, XtPointer) { mouse_x = mouse_y = -1; }


Widget quit_dialog = nullptr, prog_dialog = nullptr, menu_dialog = nullptr, menu_error = nullptr;
XmString prog_initial = nullptr;

/* The programming-error dialog shows its first text and this one, and the
 * bell rings (the standard error stream takes it while the window is not up). */
void XsProgrammingErrorMessage(S_Plot *base, const char *text) {
  if (prog_dialog && base && base->toplevel && XtIsRealized(base->toplevel)) {
    XmString add = XmStringCreateLocalized((char *)text);
    XmString all = XmStringConcat(prog_initial, add);
    XtVaSetValues(prog_dialog, XmNmessageString, all, nullptr);
    XmStringFree(add), XmStringFree(all);
    XtManageChild(prog_dialog);
    XBell(dpy, 0);
    return;
  }
  std::fprintf(stderr, "Programming error!!!\nPlease report this error to your Tovan administrator:\n%s\n", text);
  std::fflush(stderr);
}

int redrawing = 0;

S_Plot *WidgetToSPlot(Widget w) {
  while (w && !XtIsTopLevelShell(w)) w = XtParent(w);
  S_Plot *p = active_plot;
  if (!p) return nullptr;
  do {
    if (p->toplevel == w) return p;
    p = p->next;
  } while (p != active_plot);
  std::printf("\tWidgetToSPlot (w=%p) : no S_Plot for this toplevel_widget !\n", (void *)w);
  std::fflush(stdout);
  return active_plot;
}

void save_current_plot() {
  if (!cplot) return;
  std::memcpy(cplot->saved_bgrp, bgrp_, sizeof bgrp_);
  cplot->list = get_displaylist();
}

void set_current_plot(S_Plot *p) {
  if (!p || p == cplot) return;
  flush_segments();
  save_current_plot();
  std::memcpy(bgrp_, p->saved_bgrp, sizeof bgrp_);
  set_displaylist(p->list);
  cplot = p;
}

void replay_current() {
  try {
    refresh_display();
  } catch (...) {
    refreshing_now = 0;
  }
}

/* Redraws the current window.  While brushing or spinning runs, a redraw of
 * another window (a copy being exposed) leaves the program-wide state of the
 * interaction (its view, reminder and brush) describing that window: the
 * main window is made current again and redrawn too, which restores the
 * interaction's picture and state together. */
void redraw_current_and_active() {
  if (!Started || !cplot || redrawing) return;
  redrawing = 1;
  replay_current();
  if ((brushing || spinning) && active_plot && cplot != active_plot) {
    reset_clip_region();  // the copy's exposed region
    set_current_plot(active_plot);
    reset_clip_region();
    replay_current();
  }
  redrawing = 0;
}

void ExposeCallback(Widget w, XtPointer, XtPointer call) {
  if (!Started) return;
  set_current_plot(WidgetToSPlot(w));
  if (!cplot->drawable) {
    cplot->drawable = cplot->window = XtWindow(w);
    std::printf("set cplot->canvas to %p, it was NULL\n", (void *)cplot->drawable);
  }
  Region r = (Region)call;
  if (r) {
    for (GC g : {cplot->gc_lines, cplot->gc_polygons, cplot->gc_text, cplot->gc_images}) XSetRegion(dpy, g, r);
    cplot->clipped = 1;
  }
  redraw_current_and_active();
  reset_clip_region();
}

void ResizeCallback(Widget w, XtPointer, XtPointer) {
  if (!Started || !XtIsRealized(w)) return;
  set_current_plot(WidgetToSPlot(w));
  get_win_size();
  if (cplot->pixmap) {  // the buffer no longer fits the canvas
    XFreePixmap(dpy, cplot->pixmap);
    cplot->pixmap = 0;
    cplot->buffered = 0;
    cplot->drawable = cplot->window;
  }
  reset_clip_region();
}

/* The canvas took a new colour scheme (from the editor's Apply): its
 * window's record takes it, and the colours set last are set again.  A
 * window not yet in the ring (being made) has set its record's scheme
 * itself. */
void NewColorSchemeCB(Widget w, XtPointer, XtPointer) {
  if (!installing_scheme || !active_plot) return;
  while (w && !XtIsTopLevelShell(w)) w = XtParent(w);
  S_Plot *p = active_plot;
  do {
    if (p->toplevel == w) {
      p->color_scheme = installing_scheme;
      p->cur_color = -999;
      image_color = -999;
      return;
    }
    p = p->next;
  } while (p != active_plot);
}

void copy_cplot();
void delete_cplot();
void OptsMenuCallback(Widget, XtPointer, XtPointer);
void HelpButtonCallback(Widget, XtPointer, XtPointer);

void GraphMenuCallback(Widget w, XtPointer name, XtPointer) {
  set_current_plot(WidgetToSPlot(w));
  const char *n = (const char *)name;
  try {
    if (!std::strcmp(n, "printGraph")) to_printer(nullptr);
    else if (!std::strcmp(n, "redrawGraph")) redraw_current_and_active();
    else if (!std::strcmp(n, "copyGraph")) copy_cplot();
    else if (!std::strcmp(n, "deleteGraph")) delete_cplot();
  } catch (const dev_abort &) {
  }
}

void DontQuit(Widget, XtPointer, XtPointer) {
  if (quit_dialog) XtManageChild(quit_dialog);
  XBell(dpy, 0);
}
void QuitAnyway(Widget, XtPointer, XtPointer) { std::exit(0); }

void XsKillProof(Widget top) {
  XtVaSetValues(top, XmNdeleteResponse, XmDO_NOTHING, nullptr);
  Atom del = XmInternAtom(XtDisplay(top), (char *)"WM_DELETE_WINDOW", False);
  XmAddWMProtocolCallback(top, del, DontQuit, nullptr);
}

/* The canvas of a main window: drawn on exposure and resizing, and for the
   program's main window also following the pointer and taking new colour
   schemes.  The canvas of a copy is scale times the canvas resource size,
   at least 20 pixels each way. */
Widget create_canvas(Widget parent, bool main, float scale) {
  Arg a[4];
  int na = 0;
  if (scale != 1.0f) {
    std::string w = resource_string("canvas.width", "Canvas.Width"), h = resource_string("canvas.height", "Canvas.Height");
    int cw = std::max(20, (int)(scale * std::atof(w.c_str()))), ch = std::max(20, (int)(scale * std::atof(h.c_str())));
    XtSetArg(a[na], XtNwidth, cw), na++;
    XtSetArg(a[na], XtNheight, ch), na++;
  }
  Widget canvas = XtCreateManagedWidget("canvas", canvasWidgetClass, parent, a, (Cardinal)na);
  XtAddCallback(canvas, XtNexpose, ExposeCallback, nullptr);
  XtAddCallback(canvas, XtNresize, ResizeCallback, nullptr);
  if (main) {
    XtAddCallback(canvas, XtNbtnDown, BtnDownCB, nullptr);
    XtAddCallback(canvas, XtNbtnUp, BtnUpCB, nullptr);
    XtAddCallback(canvas, XtNmotion, MotionCB, nullptr);
    XtAddCallback(canvas, XtNbtnMotion, MotionCB, nullptr);
    XtAddCallback(canvas, XtNenter, EnterCB, nullptr);
    XtAddCallback(canvas, XtNleave, LeaveCB, nullptr);
    XtAddCallback(canvas, XtNnewColorScheme, NewColorSchemeCB, nullptr);
  }
  return canvas;
}

/* The "main" window of a top-level: menu bar, canvas and message line. */
bool add_main_window(S_Plot *p, bool main, float scale) {
  Widget mw = XmCreateMainWindow(p->toplevel, (char *)"main", nullptr, 0);
  Widget bar = XmCreateMenuBar(mw, (char *)"menuBar", nullptr, 0);
  Widget menu = XmCreatePulldownMenu(bar, (char *)"graphMenu", nullptr, 0);
  Widget graph = XtVaCreateManagedWidget("graph", xmCascadeButtonWidgetClass, bar, XmNsubMenuId, menu, nullptr);
  (void)graph;
  for (const char *n : {"redrawGraph", "copyGraph", "printGraph"}) {
    Widget b = XtVaCreateManagedWidget(n, xmPushButtonWidgetClass, menu, nullptr);
    XtAddCallback(b, XmNactivateCallback, GraphMenuCallback, (XtPointer)n);
  }
  XtVaCreateManagedWidget("deleteGraphSep", xmSeparatorWidgetClass, menu, nullptr);
  Widget del = XtVaCreateManagedWidget("deleteGraph", xmPushButtonWidgetClass, menu, nullptr);
  if (main) XtSetSensitive(del, False);
  else XtAddCallback(del, XmNactivateCallback, GraphMenuCallback, (XtPointer) "deleteGraph");
  if (main) {
    Widget om = XmCreatePulldownMenu(bar, (char *)"optionsMenu", nullptr, 0);
    XtVaCreateManagedWidget("options", xmCascadeButtonWidgetClass, bar, XmNsubMenuId, om, nullptr);
    Widget b = XtVaCreateManagedWidget("colorSchemeOptions", xmPushButtonWidgetClass, om, nullptr);
    XtAddCallback(b, XmNactivateCallback, OptsMenuCallback, (XtPointer) "colorSchemeOptions");
    b = XtVaCreateManagedWidget("printOptions", xmPushButtonWidgetClass, om, nullptr);
    XtAddCallback(b, XmNactivateCallback, OptsMenuCallback, (XtPointer) "printOptions");
  }
  Widget help = XtVaCreateManagedWidget("help", xmCascadeButtonWidgetClass, bar, nullptr);
  XtAddCallback(help, XmNactivateCallback, HelpButtonCallback, nullptr);
  XtVaSetValues(bar, XmNmenuHelpWidget, help, nullptr);
  XtManageChild(bar);
  p->canvas = create_canvas(mw, main, scale);
  p->message = XmCreateText(mw, (char *)"message", nullptr, 0);
  XtManageChild(p->message);
  XtVaSetValues(mw, XmNmenuBar, bar, XmNworkWindow, p->canvas, XmNmessageWindow, p->message, nullptr);
  XtManageChild(mw);
  return true;
}

void MenuDialogCB(Widget, XtPointer, XtPointer call);
void MenuClosedCB(Widget, XtPointer, XtPointer);
void make_dialogs(Widget top) {
  quit_dialog = XmCreateErrorDialog(top, (char *)"wmQuitWarningDialog", nullptr, 0);
  XtAddCallback(quit_dialog, XmNcancelCallback, QuitAnyway, nullptr);
  XtUnmanageChild(XmMessageBoxGetChild(quit_dialog, XmDIALOG_HELP_BUTTON));
  prog_dialog = XmCreateErrorDialog(top, (char *)"programmingErrorDialog", nullptr, 0);
  XtUnmanageChild(XmMessageBoxGetChild(prog_dialog, XmDIALOG_CANCEL_BUTTON));
  XtUnmanageChild(XmMessageBoxGetChild(prog_dialog, XmDIALOG_HELP_BUTTON));
  XtVaGetValues(prog_dialog, XmNmessageString, &prog_initial, nullptr);
  XmString t = XmStringCreateLocalized((char *)"Tovan Menu");
  Arg a[4];
  int na = 0;
  XtSetArg(a[na], XmNmustMatch, True), na++;
  XtSetArg(a[na], XmNautoUnmanage, False), na++;
  XtSetArg(a[na], XmNdialogTitle, t), na++;
  XtSetArg(a[na], XmNlistLabelString, t), na++;
  menu_dialog = XmCreateSelectionDialog(top, (char *)"menuDialog", a, (Cardinal)na);
  XmStringFree(t);
  if (!menu_dialog) {
    std::fprintf(stderr, "zmenuz: %s \"%s\"\n", "error, can't create widget named", "menuDialog");
    return;
  }
  XtUnmanageChild(XmSelectionBoxGetChild(menu_dialog, XmDIALOG_APPLY_BUTTON));
  XtUnmanageChild(XmSelectionBoxGetChild(menu_dialog, XmDIALOG_HELP_BUTTON));
  XtAddCallback(menu_dialog, XmNokCallback, MenuDialogCB, nullptr);
  XtAddCallback(menu_dialog, XmNcancelCallback, MenuDialogCB, nullptr);
  XtAddCallback(menu_dialog, XmNnoMatchCallback, MenuDialogCB, nullptr);
  // The window manager's close is the dialog's Cancel: left to the shell it
  // only hid the dialog, and zmenuz (with the engine) waited for a choice
  // that could no longer be made.
  Widget shell = XtParent(menu_dialog);
  XtVaSetValues(shell, XmNdeleteResponse, XmDO_NOTHING, nullptr);
  Atom del = XmInternAtom(XtDisplay(shell), (char *)"WM_DELETE_WINDOW", False);
  XmAddWMProtocolCallback(shell, del, MenuClosedCB, nullptr);
}

/* Appends the suffix to the window's title (its icon name stays). */
void set_title(Widget top, const char *suffix) {
  char *title = nullptr;
  XtVaGetValues(top, XtNtitle, &title, nullptr);
  std::string t = std::string(title ? title : "") + suffix;
  XtVaSetValues(top, XtNtitle, t.c_str(), nullptr);
}

/* A copy's own top-level on the program's display, with its main window
   (no options menu, its canvas at the given scale). */
void XsCreateCopyWindow(S_Plot *p, float scale) {
  p->toplevel = XtVaAppCreateShell(MyName, MyClass, topLevelShellWidgetClass, dpy, nullptr);
  add_main_window(p, false, scale);
}

void copy_cplot() {
  S_Plot *from = cplot;
  save_current_plot();
  S_Plot *p = new S_Plot(*from);
  if (p->copy_scale == 0) {
    dmstatf("%s resource is set to 0. Resetting to 1.", "copyScale");
    p->copy_scale = 1;
  }
  p->pixmap = 0, p->buffered = 0;
  XsCreateCopyWindow(p, p->copy_scale);
  XtOverrideTranslations(p->toplevel, XtParseTranslationTable("\t<Enter>:\tEnterSWindow()\n"));
  if (!SetCanvasSColorScheme(p->canvas, p->color_scheme)) {
    dmerro_("Cannot set color scheme in copied plot.");
    XtDestroyWidget(p->toplevel);
    delete p;
    return;
  }
  XtRealizeWidget(p->toplevel);
  XsKillProof(p->toplevel);
  set_title(p->toplevel, " : Copy");
  p->drawable = p->window = XtWindow(p->canvas);
  p->gc_lines = XCreateGC(dpy, p->window, 0, nullptr);
  p->gc_polygons = XCreateGC(dpy, p->window, 0, nullptr);
  p->gc_text = XCreateGC(dpy, p->window, 0, nullptr);
  p->gc_images = XCreateGC(dpy, p->window, 0, nullptr);
  XGCValues gv;
  gv.graphics_exposures = False;
  p->gc_copy = XCreateGC(dpy, p->window, GCGraphicsExposures, &gv);
  XSetFont(dpy, p->gc_text, fontstruct->fid);
  p->prev = active_plot->prev;
  p->next = active_plot;
  active_plot->prev->next = p;
  active_plot->prev = p;
  p->list = copy_displaylist(from->list);
  // spinning entries, alone or inside brushing, show their view of now in the copy
  for (const dl_entry *a = from->list ? from->list->first : nullptr, *b = p->list->first; a && b;
       a = a->next, b = b->next)
    if (a->kind == 8 || a->kind == 9) spin_copy_state(a->a, b->a);
  std::memcpy(p->saved_bgrp, from->saved_bgrp, sizeof p->saved_bgrp);
  p->cur_color = p->cur_lty = p->cur_lwd = -999;
  p->cur_cex = -999;
  p->cur_xor = 0;
}

void delete_cplot() {
  S_Plot *p = cplot;
  if (p == active_plot) {
    dmprog_("Cannot delete the active plot window.");
    return;
  }
  for (GC g : {p->gc_lines, p->gc_polygons, p->gc_text, p->gc_images, p->gc_copy})
    if (g) XFreeGC(dpy, g);
  if (p->pixmap) XFreePixmap(dpy, p->pixmap);
  XtUnmapWidget(p->toplevel);
  for (const dl_entry *e = p->list ? p->list->first : nullptr; e; e = e->next)
    if (e->kind == 8 || e->kind == 9) spin_forget_state(e->a);
  delete_displaylist(p->list);
  p->prev->next = p->next;
  p->next->prev = p->prev;
  XtDestroyWidget(p->toplevel);
  delete p;
  cplot = active_plot;
  std::memcpy(bgrp_, active_plot->saved_bgrp, sizeof bgrp_);
  set_displaylist(active_plot->list);
}

/* ---- the colour scheme editor ---- */
Widget scheme_apply = nullptr, scheme_button_row = nullptr;
struct CSItem {
  std::string label;
  int position = 0;
  int edited = 0, applied = 1;
  SColorScheme *committed = nullptr, *shown = nullptr;
  SColorScheme working;
};
struct {
  Widget dialog = nullptr, list = nullptr, text[6] = {}, message = nullptr, canvas = nullptr;
  std::vector<CSItem *> items;
  CSItem *selected = nullptr, *applied = nullptr;
  std::string default_message;
} cs_opts;
const char *cs_fields[6] = {"colorSchemeName", "colorSchemeBackground", "colorSchemeLines",
                            "colorSchemeText", "colorSchemePolygons", "colorSchemeImages"};
const char *cs_labels[6] = {"Name", "Background", "Lines", "Text", "Polygons", "Images"};

std::string *scheme_field(SColorScheme *s, int i) {
  switch (i) {
    case 0: return &s->name;
    case 1: return &s->background.spec;
    case 2: return &s->lines.spec;
    case 3: return &s->text.spec;
    case 4: return &s->polygons.spec;
    default: return &s->images.spec;
  }
}
void CopySColorScheme(SColorScheme *to, SColorScheme *from) {
  for (int i = 0; i < 6; i++) *scheme_field(to, i) = *scheme_field(from, i);
}
void cs_message(const std::string &m) {
  if (cs_opts.message) XmTextSetString(cs_opts.message, (char *)m.c_str());
}
void set_cs_opts_list(CSItem *it) {
  XmString l = XmStringCreateLocalized((char *)it->label.c_str());
  XmListReplaceItemsPos(cs_opts.list, &l, 1, it->position);
  XmStringFree(l);
}
void set_cs_opts_text(CSItem *it) {
  for (int i = 0; i < 6; i++) XmTextSetString(cs_opts.text[i], (char *)scheme_field(it->shown, i)->c_str());
}
void set_tmp_cscheme(CSItem *it) {
  if (!it) return;
  CopySColorScheme(&it->working, it->shown);
  for (int i = 0; i < 6; i++) {
    char *v = XmTextGetString(cs_opts.text[i]);
    *scheme_field(&it->working, i) = v ? v : "";
    XtFree(v);
  }
  it->label = it->working.name;
  set_cs_opts_list(it);
  it->shown = &it->working;
  it->edited = 1;
}
void make_list_pos_visible(Widget list, int pos) {
  int count = 0, top = 0, visible = 0;
  XtVaGetValues(list, XmNitemCount, &count, XmNtopItemPosition, &top, XmNvisibleItemCount, &visible, nullptr);
  if (pos < 1 || pos > count) return;
  if (pos < top) XmListSetPos(list, pos);
  else if (pos >= top + visible) XmListSetBottomPos(list, pos);
}
void select_item(CSItem *it) {
  cs_opts.selected = it;
  XmListSelectPos(cs_opts.list, it->position, False);
  set_cs_opts_text(it);
}
void ListSelectCallback(Widget, XtPointer, XtPointer call) {
  XmListCallbackStruct *cb = (XmListCallbackStruct *)call;
  XmListDeselectAllItems(cs_opts.list);
  set_tmp_cscheme(cs_opts.selected);
  for (CSItem *it : cs_opts.items)
    if (it->position == cb->item_position) {
      select_item(it);
      return;
    }
  std::fputs("Null color scheme item pointer\n", stderr);
}
void MakeNewColorSchemeCallback(Widget, XtPointer, XtPointer) {
  set_tmp_cscheme(cs_opts.selected);
  CSItem *it = new CSItem;
  it->applied = 0, it->edited = 1;
  it->committed = new SColorScheme;
  InitColorScheme(it->committed, false);
  InitColorScheme(&it->working, false);
  it->shown = &it->working;
  it->label = it->working.name;
  it->position = (int)cs_opts.items.size() + 1;
  cs_opts.items.push_back(it);
  XmString l = XmStringCreateLocalized((char *)it->label.c_str());
  XmListAddItemUnselected(cs_opts.list, l, 0);
  XmStringFree(l);
  XmListDeselectAllItems(cs_opts.list);
  make_list_pos_visible(cs_opts.list, it->position);
  select_item(it);
}
void show_xt_error() {
  std::string m = xt_error_text + "\nCannot apply the selected color scheme.";
  if (m.size() > 520) m = m.substr(m.size() - 520);
  cs_message(m);
  xt_error_text.clear();
}
void apply_color_scheme_changes() {
  CSItem *was_applied = cs_opts.applied, *it = cs_opts.selected;
  if (!it) return;
  set_tmp_cscheme(it);
  cs_opts.applied = it;
  SColorScheme old;
  if (it->edited) {
    CopySColorScheme(&old, it->committed);
    CopySColorScheme(it->committed, &it->working);
    it->label = it->committed->name;
    set_cs_opts_list(it);
  }
  SColorScheme *old_shown = it->shown;
  it->shown = it->committed;
  if (SetCanvasSColorScheme(cs_opts.canvas, it->committed)) {
    it->applied = 1;
    make_list_pos_visible(cs_opts.list, it->position);
    for (CSItem *o : cs_opts.items) {
      if (o == it) continue;
      if (o->edited) {
        CopySColorScheme(o->committed, &o->working);
        o->label = o->committed->name;
        set_cs_opts_list(o);
      }
      o->shown = o->committed;
      o->applied = 1;
    }
  } else {
    cs_opts.applied = was_applied;
    it->shown = old_shown;
    if (it->edited) {
      CopySColorScheme(it->committed, &old);
      it->label = it->committed->name;
      set_cs_opts_list(it);
    }
    show_xt_error();
  }
}
void reset_color_scheme_items() {
  for (size_t i = 0; i < cs_opts.items.size(); i++) {
    CSItem *it = cs_opts.items[i];
    if (!it->applied) {
      for (size_t j = cs_opts.items.size(); j > i; j--) {
        XmListDeletePos(cs_opts.list, (int)j);
        delete cs_opts.items[j - 1];
      }
      cs_opts.items.resize(i);
      break;
    }
    it->shown = it->committed;
    it->edited = 0;
    it->label = it->committed->name;
    set_cs_opts_list(it);
  }
  if (cs_opts.applied) {
    XmListDeselectAllItems(cs_opts.list);
    select_item(cs_opts.applied);
    make_list_pos_visible(cs_opts.list, cs_opts.applied->position);
  }
}

/* The old lines for a pattern are removed by xrmresource (an argument
   vector, no shell); when it is missing or fails they are dropped here by the
   same rule, through a new file made beside the settings file (beside the
   file it names when it is a link, which stays). */
bool drop_old_lines(const std::string &path, const char *pattern) {
  // Only a regular file has lines to remove: reading a device such as
  // /dev/zero in its place would never end.
  struct stat rst;
  if (stat(path.c_str(), &rst) != 0 || !S_ISREG(rst.st_mode)) return false;
  pid_t pid;
  char *argv[] = {(char *)"xrmresource", (char *)MyName, (char *)pattern, (char *)path.c_str(), nullptr};
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  int rc = posix_spawnp(&pid, "xrmresource", &fa, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&fa);
  if (rc == 0) {
    int status = 0;
    {
      deadline_lifted unlimited;  // the helper program may take as long as it likes
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  }
  std::string expr;
  for (const char *c = MyName; *c; c++) {
    if (std::strchr("\\^$.|?*+()[]{}", *c)) expr += '\\';
    expr += *c;
  }
  expr += std::string("[^:]*") + pattern;
  regex_t re;
  if (regcomp(&re, expr.c_str(), REG_EXTENDED | REG_NOSUB)) return false;
  FILE *in = std::fopen(path.c_str(), "r");
  if (!in) {
    regfree(&re);
    return false;
  }
  outfile::writer w;
  FILE *out = outfile::open(w, path.c_str()) == 0 ? outfile::stream(w) : nullptr;
  if (!out) {
    std::fclose(in);
    regfree(&re);
    return false;
  }
  char *line = nullptr;
  size_t cap = 0;
  bool ok = true;
  while (ok && getline(&line, &cap, in) >= 0)
    if (regexec(&re, line, 0, nullptr, 0) != 0 && std::fputs(line, out) < 0) ok = false;
  std::free(line);
  std::fclose(in);
  regfree(&re);
  // the new file keeps the old one's mode; it takes its place only whole
  if (ok) ok = outfile::commit(w) == 0;
  return ok;
}

std::string props_path;  // the settings file PreparePropsFile opened last

/* Ends the writing of the settings file: "" when every line reached it,
   else why not (a full disk, a device that refuses writes). */
std::string finish_props(FILE *f) {
  bool ok = !std::ferror(f);
  ok = std::fflush(f) == 0 && ok;
  int e = errno;
  ok = std::fclose(f) == 0 && ok;
  if (ok) return "";
  if (e == 0) e = errno;
  return "Error writing file \"" + props_path + "\" (" + std::strerror(e ? e : EIO) + ").";
}

FILE *PreparePropsFile(const char *pattern, int *status, std::string *reason) {
  static const char *home = std::getenv("HOME");
  *status = 0;
  reason->clear();
  if (!home) {
    *status = 1, *reason = "Cannot find home directory.";
    return nullptr;
  }
  std::string dir = std::string(home) + "/DiRerar";
  struct stat st;
  if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
    *status = 1, *reason = "Cannot find $HOME/DiRerar directory.";
    return nullptr;
  }
  std::string path = dir + "/.vistarrc";
  props_path = path;
  if (access(path.c_str(), F_OK) == 0) {
    if (access(path.c_str(), W_OK) != 0) {
      *status = 1, *reason = "No write permission for file \"" + path + "\".";
      return nullptr;
    }
    if (!drop_old_lines(path, pattern)) *status = 2, *reason = "Error removing old resources.";
  }
  FILE *f = std::fopen(path.c_str(), "a");
  if (!f) {
    *status = 1, *reason = "Cannot open file \"" + path + "\" for writing\n";
    return nullptr;
  }
  return f;
}

void save_color_schemes() {
  int status;
  std::string reason;
  FILE *f = PreparePropsFile("[Cc]olorScheme", &status, &reason);
  if (status == 2) cs_message("Color schemes may not have been saved correctly.\n" + reason);
  if (status == 1 || !f) {
    cs_message("Cannot save color schemes.\n" + reason);
    return;
  }
  set_tmp_cscheme(cs_opts.selected);
  std::fprintf(f, "%s.%s : ", MyName, "colorSchemes");
  for (size_t i = 0; i < cs_opts.items.size(); i++) {
    SColorScheme *s = cs_opts.items[i]->shown;
    if (i) std::fputs("\\\\n ", f);
    std::fprintf(f, "name : \"%s\"; ", s->name.c_str());
    std::fprintf(f, "background : %s; ", s->background.spec.c_str());
    std::fprintf(f, "lines : %s; ", s->lines.spec.c_str());
    std::fprintf(f, "text : %s; ", s->text.spec.c_str());
    std::fprintf(f, "polygons : %s; ", s->polygons.spec.c_str());
    std::fprintf(f, "images : %s", s->images.spec.c_str());
  }
  std::fputc('\n', f);
  std::fprintf(f, "%s.%s : %d\n", MyName, "defaultColorScheme", cs_opts.selected ? cs_opts.selected->position : 1);
  std::string failed = finish_props(f);
  if (!failed.empty()) cs_message("Cannot save color schemes.\n" + failed);
}

void ColorSchemeButtonCallback(Widget, XtPointer name, XtPointer) {
  const char *n = (const char *)name;
  cs_message(cs_opts.default_message);
  if (!std::strcmp(n, "colorSchemeApply")) apply_color_scheme_changes();
  else if (!std::strcmp(n, "colorSchemeReset")) reset_color_scheme_items();
  else if (!std::strcmp(n, "colorSchemeSave")) save_color_schemes();
  else if (!std::strcmp(n, "colorSchemeClose")) XtUnmanageChild(cs_opts.dialog);
}

Widget attach(Widget w, Widget above, Widget left, bool right);
/* ---- help windows ---- */
void HelpButtonCallback(Widget w, XtPointer, XtPointer) {
  Widget h = XtNameToWidget(w, "helpWindow");
  if (!h) {
    h = XmCreateMessageDialog(w, (char *)"helpWindow", nullptr, 0);
    XtUnmanageChild(XmMessageBoxGetChild(h, XmDIALOG_CANCEL_BUTTON));
    XtUnmanageChild(XmMessageBoxGetChild(h, XmDIALOG_HELP_BUTTON));
  }
  if (!XtIsManaged(h)) XtManageChild(h);
}

/* ---- the print options dialog ---- */
struct {
  Widget dialog = nullptr, ps = nullptr, lj = nullptr, land = nullptr, port = nullptr, ps_form = nullptr,
         lj_form = nullptr, ps_text = nullptr, lj_text = nullptr, res[4] = {}, row = nullptr, message = nullptr;
  std::string default_message;
} pr_opts;
const int dpivalues[4] = {75, 100, 150, 300};

void show_method(bool laserjet) {
  if (laserjet) {
    XtUnmanageChild(pr_opts.ps_form);
    XtManageChild(pr_opts.lj_form);
  } else {
    XtUnmanageChild(pr_opts.lj_form);
    XtManageChild(pr_opts.ps_form);
  }
}
void set_pr_opts_widgets() {
  if (!pr_opts.dialog) return;
  const char *m = PrGetMethod();
  bool lj = m && !std::strcmp(m, "laserjet");
  show_method(lj);
  XmToggleButtonSetState(pr_opts.lj, lj, False);
  XmToggleButtonSetState(pr_opts.ps, !lj, False);
  int land = PrGetLandscapeMode();
  XmToggleButtonSetState(pr_opts.land, land == 1, False);
  XmToggleButtonSetState(pr_opts.port, land != 1, False);
  const char *pc = PrGetPostScriptCommand(), *lc = PrGetLaserJetCommand();
  XmTextSetString(pr_opts.ps_text, (char *)(pc ? pc : ""));
  XmTextSetString(pr_opts.lj_text, (char *)(lc ? lc : ""));
  int r = PrGetRasters(), k = 0;
  for (int i = 0; i < 4; i++)
    if (dpivalues[i] <= r) k = i;
  for (int i = 0; i < 4; i++) XmToggleButtonSetState(pr_opts.res[i], i == k, False);
}
int chosen_resolution() {
  int k = 0;
  for (int i = 0; i < 4; i++)
    if (XmToggleButtonGetState(pr_opts.res[i])) k = i;
  return k;
}
void set_print_options() {
  PrSetMethod(XmToggleButtonGetState(pr_opts.ps) ? "postscript" : "laserjet");
  if (XmToggleButtonGetState(pr_opts.land)) PrSetLandscapeMode();
  else PrSetPortraitMode();
  char *t = XmTextGetString(pr_opts.ps_text);
  PrSetPostScriptCommand(t ? t : "");
  XtFree(t);
  t = XmTextGetString(pr_opts.lj_text);
  PrSetLaserJetCommand(t ? t : "");
  XtFree(t);
  PrSetRasters(dpivalues[chosen_resolution()]);
}
void pr_message(const std::string &m) {
  if (pr_opts.message) XmTextSetString(pr_opts.message, (char *)m.c_str());
}
void save_print_opts() {
  int status;
  std::string reason;
  FILE *f = PreparePropsFile("[Pp]rint", &status, &reason);
  if (status == 2) pr_message("Printing properties may not be saved correctly.\n" + reason);
  if (status == 1 || !f) {
    pr_message("Cannot save printing properties.\n" + reason);
    return;
  }
  auto tf = [](Widget w) { return XmToggleButtonGetState(w) ? "True" : "False"; };
  std::fprintf(f, "%s*printMethodPostscript.set: %s\n", MyName, tf(pr_opts.ps));
  std::fprintf(f, "%s*printMethodLaserjet.set: %s\n", MyName, tf(pr_opts.lj));
  std::fprintf(f, "%s*printOrientLandscape.set : %s\n", MyName, tf(pr_opts.land));
  std::fprintf(f, "%s*printOrientPortrait.set : %s\n", MyName, tf(pr_opts.port));
  int k = chosen_resolution();
  for (int i = 0; i < 4; i++)
    std::fprintf(f, "%s*printLaserjetRes%d.set : %s\n", MyName, dpivalues[i], i == k ? "True" : "False");
  char *a = XmTextGetString(pr_opts.ps_text), *b = XmTextGetString(pr_opts.lj_text);
  std::fprintf(f, "%s*printPostscriptCommandText.value : %s\n", MyName, a ? a : "");
  std::fprintf(f, "%s*printLaserjetCommandText.value : %s\n", MyName, b ? b : "");
  XtFree(a), XtFree(b);
  std::string failed = finish_props(f);
  if (!failed.empty()) pr_message("Cannot save printing properties.\n" + failed);
}
void PrintMethodCallback(Widget w, XtPointer, XtPointer call) {
  XmToggleButtonCallbackStruct *cb = (XmToggleButtonCallbackStruct *)call;
  if (cb->set) show_method(w == pr_opts.lj);
}
void PrintOptionsButtonCallback(Widget, XtPointer name, XtPointer) {
  const char *n = (const char *)name;
  pr_message(pr_opts.default_message);
  try {
    if (!std::strcmp(n, "printApply")) set_print_options();
    else if (!std::strcmp(n, "printReset")) set_pr_opts_widgets();
    else if (!std::strcmp(n, "printSave")) save_print_opts();
    else if (!std::strcmp(n, "printClose")) XtUnmanageChild(pr_opts.dialog);
    else if (!std::strcmp(n, "printApplyAndPrint")) {
      set_print_options();
      set_current_plot(active_plot);
      to_printer(nullptr);
    }
  } catch (const dev_abort &) {
  }
}
/* Spreads the buttons of a dialog's button row evenly when it is mapped. */
void AdjustButtonRowLayout(Widget row, Widget apply, int n, int *last) {
  Dimension rw = 0, mw = 0, bw = 0, bb = 0;
  XtVaGetValues(row, XmNwidth, &rw, XmNmarginWidth, &mw, nullptr);
  XtVaGetValues(apply, XmNwidth, &bw, XmNborderWidth, &bb, nullptr);
  int spacing = ((int)rw - 2 * mw - n * (bw + 2 * bb)) / (n - 1);
  if (spacing == *last) return;
  *last = spacing;
  if (spacing != mw && spacing >= 0) XtVaSetValues(row, XmNspacing, spacing, nullptr);
}
struct RowLayout {
  Widget row = nullptr, apply = nullptr;
  int n = 0, last = -99999;
};
RowLayout print_row, scheme_row;
void RowMapCB(Widget, XtPointer data, XtPointer) {
  RowLayout *r = (RowLayout *)data;
  if (r->row && r->apply) AdjustButtonRowLayout(r->row, r->apply, r->n, &r->last);
}
void make_print_dialog(Widget top) {
  Widget d = XmCreateFormDialog(top, (char *)"printOptionsForm", nullptr, 0);
  pr_opts.dialog = d;
  Widget ml = attach(XtVaCreateManagedWidget("printMethodLabel", xmLabelWidgetClass, d, nullptr), nullptr, nullptr,
                     false);
  Widget mf = attach(XtVaCreateManagedWidget("printMethodFrame", xmFrameWidgetClass, d, nullptr), ml, nullptr, false);
  Widget mb = XmCreateRadioBox(mf, (char *)"printMethodRadioBox", nullptr, 0);
  pr_opts.ps = XtVaCreateManagedWidget("printMethodPostscript", xmToggleButtonWidgetClass, mb, nullptr);
  pr_opts.lj = XtVaCreateManagedWidget("printMethodLaserjet", xmToggleButtonWidgetClass, mb, nullptr);
  XtAddCallback(pr_opts.ps, XmNvalueChangedCallback, PrintMethodCallback, nullptr);
  XtAddCallback(pr_opts.lj, XmNvalueChangedCallback, PrintMethodCallback, nullptr);
  XtManageChild(mb);
  Widget ol = attach(XtVaCreateManagedWidget("printOrientLabel", xmLabelWidgetClass, d, nullptr), nullptr, mf, false);
  Widget of = attach(XtVaCreateManagedWidget("printOrientFrame", xmFrameWidgetClass, d, nullptr), ol, mf, false);
  Widget ob = XmCreateRadioBox(of, (char *)"printOrientRadioBox", nullptr, 0);
  pr_opts.land = XtVaCreateManagedWidget("printOrientLandscape", xmToggleButtonWidgetClass, ob, nullptr);
  pr_opts.port = XtVaCreateManagedWidget("printOrientPortrait", xmToggleButtonWidgetClass, ob, nullptr);
  XtManageChild(ob);
  Widget form = attach(XtVaCreateManagedWidget("printMethodForm", xmFormWidgetClass, d, nullptr), mf, nullptr, true);
  pr_opts.ps_form = attach(XtVaCreateWidget("printPostscriptForm", xmFormWidgetClass, form, nullptr), nullptr, nullptr,
                           true);
  Widget pl = attach(XtVaCreateManagedWidget("printPostscriptCommandLabel", xmLabelWidgetClass, pr_opts.ps_form,
                                             nullptr), nullptr, nullptr, false);
  pr_opts.ps_text = attach(XtVaCreateManagedWidget("printPostscriptCommandText", xmTextWidgetClass, pr_opts.ps_form,
                                                   XmNcolumns, 30, nullptr), nullptr, pl, true);
  pr_opts.lj_form = attach(XtVaCreateWidget("printLaserjetForm", xmFormWidgetClass, form, nullptr), nullptr, nullptr,
                           true);
  Widget ll = attach(XtVaCreateManagedWidget("printLaserjetCommandLabel", xmLabelWidgetClass, pr_opts.lj_form,
                                             nullptr), nullptr, nullptr, false);
  pr_opts.lj_text = attach(XtVaCreateManagedWidget("printLaserjetCommandText", xmTextWidgetClass, pr_opts.lj_form,
                                                   XmNcolumns, 30, nullptr), nullptr, ll, true);
  Widget rl = attach(XtVaCreateManagedWidget("printLaserjetResLabel", xmLabelWidgetClass, pr_opts.lj_form, nullptr),
                     pr_opts.lj_text, nullptr, false);
  Widget rf = attach(XtVaCreateManagedWidget("printLaserjetResFrame", xmFrameWidgetClass, pr_opts.lj_form, nullptr),
                     pr_opts.lj_text, rl, false);
  Widget rb = XmCreateRadioBox(rf, (char *)"printLaserjetResRadioBox", nullptr, 0);
  const char *rn[4] = {"printLaserjetRes75", "printLaserjetRes100", "printLaserjetRes150", "printLaserjetRes300"};
  for (int i = 0; i < 4; i++) pr_opts.res[i] = XtVaCreateManagedWidget(rn[i], xmToggleButtonWidgetClass, rb, nullptr);
  XtManageChild(rb);
  Widget sep = attach(XtVaCreateManagedWidget("printButtonSeparator", xmSeparatorWidgetClass, d, nullptr), form,
                      nullptr, true);
  pr_opts.row = attach(XtVaCreateManagedWidget("printButtonRow", xmRowColumnWidgetClass, d, XmNorientation,
                                               XmHORIZONTAL, XmNpacking, XmPACK_COLUMN, nullptr),
                       sep, nullptr, true);
  for (const char *n : {"printApply", "printReset", "printApplyAndPrint", "printSave", "printClose", "printHelp"}) {
    Widget b = XtVaCreateManagedWidget(n, xmPushButtonWidgetClass, pr_opts.row, nullptr);
    if (!std::strcmp(n, "printHelp")) XtAddCallback(b, XmNactivateCallback, HelpButtonCallback, nullptr);
    else XtAddCallback(b, XmNactivateCallback, PrintOptionsButtonCallback, (XtPointer)n);
    if (!std::strcmp(n, "printApply")) XtVaSetValues(d, XmNdefaultButton, b, nullptr), print_row.apply = b;
  }
  print_row.row = pr_opts.row, print_row.n = 6;
  scheme_row.row = scheme_button_row, scheme_row.apply = scheme_apply, scheme_row.n = 5;
  XtAddCallback(cs_opts.dialog, XmNmapCallback, RowMapCB, &scheme_row);
  XtAddCallback(d, XmNmapCallback, RowMapCB, &print_row);
  pr_opts.message = attach(XtVaCreateManagedWidget("printMessage", xmTextWidgetClass, d, nullptr), pr_opts.row,
                           nullptr, true);
  XtVaSetValues(pr_opts.message, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 3, nullptr);
  char *m = XmTextGetString(pr_opts.message);
  pr_opts.default_message = m ? m : "";
  XtFree(m);
}

void OptsMenuCallback(Widget, XtPointer name, XtPointer) {
  if (!std::strcmp((const char *)name, "colorSchemeOptions") && cs_opts.dialog) XtManageChild(cs_opts.dialog);
  if (!std::strcmp((const char *)name, "printOptions") && pr_opts.dialog) {
    set_pr_opts_widgets();
    XtManageChild(pr_opts.dialog);
  }
}

Widget attach(Widget w, Widget above, Widget left, bool right) {
  XtVaSetValues(w, XmNtopAttachment, above ? XmATTACH_WIDGET : XmATTACH_FORM, XmNtopWidget, above, XmNleftAttachment,
                left ? XmATTACH_WIDGET : XmATTACH_FORM, XmNleftWidget, left, XmNrightAttachment,
                right ? XmATTACH_FORM : XmATTACH_NONE, XmNtopOffset, 3, XmNleftOffset, 3, XmNrightOffset, 3, nullptr);
  return w;
}

void make_cs_editor(Widget top, Widget canvas) {
  cs_opts.canvas = canvas;
  Widget d = XmCreateFormDialog(top, (char *)"colorSchemeOptionsForm", nullptr, 0);
  cs_opts.dialog = d;
  Widget work = attach(XtVaCreateManagedWidget("colorSchemeWorkAreaForm", xmFormWidgetClass, d, nullptr), nullptr,
                       nullptr, true);
  Widget af = attach(XtVaCreateManagedWidget("colorSchemeAvailableFrame", xmFrameWidgetClass, work, nullptr), nullptr,
                     nullptr, false);
  XtVaSetValues(af, XmNbottomAttachment, XmATTACH_FORM, nullptr);
  Widget aform = XtVaCreateManagedWidget("colorSchemeAvailableForm", xmFormWidgetClass, af, nullptr);
  Widget al = attach(XtVaCreateManagedWidget("colorSchemeAvailableLabel", xmLabelWidgetClass, aform, nullptr), nullptr,
                     nullptr, false);
  cs_opts.list = XmCreateScrolledList(aform, (char *)"colorSchemeAvailableList", nullptr, 0);
  XtVaSetValues(cs_opts.list, XmNselectionPolicy, XmSINGLE_SELECT, nullptr);
  attach(XtParent(cs_opts.list), al, nullptr, true);
  XtVaSetValues(XtParent(cs_opts.list), XmNleftOffset, 30, nullptr);  // the fallback value, as for every attachment
  XtManageChild(cs_opts.list);
  XtAddCallback(cs_opts.list, XmNsingleSelectionCallback, ListSelectCallback, nullptr);
  Widget create = attach(XtVaCreateManagedWidget("colorSchemeCreateNew", xmPushButtonWidgetClass, aform, nullptr),
                         XtParent(cs_opts.list), nullptr, false);
  XtAddCallback(create, XmNactivateCallback, MakeNewColorSchemeCallback, nullptr);
  Widget sf = attach(XtVaCreateManagedWidget("colorSchemeAttributesFrame", xmFrameWidgetClass, work, nullptr), nullptr,
                     af, true);
  XtVaSetValues(sf, XmNbottomAttachment, XmATTACH_FORM, nullptr);
  Widget sform = XtVaCreateManagedWidget("colorSchemeAttributesForm", xmFormWidgetClass, sf, nullptr);
  Widget above = attach(XtVaCreateManagedWidget("colorSchemeAttributesLabel", xmLabelWidgetClass, sform, nullptr),
                        nullptr, nullptr, false);
  for (int i = 0; i < 6; i++) {
    std::string base = cs_fields[i];
    Widget f = attach(XtVaCreateManagedWidget((base + "Form").c_str(), xmFormWidgetClass, sform, nullptr), above,
                      nullptr, true);
    XmString l = XmStringCreateLocalized((char *)cs_labels[i]);
    Widget lab = XtVaCreateManagedWidget((base + "Label").c_str(), xmLabelWidgetClass, f, XmNlabelString, l,
                                         XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                                         XmNrightAttachment, XmATTACH_POSITION, XmNrightPosition, 18, XmNresizable,
                                         False, nullptr);
    XmStringFree(l);
    cs_opts.text[i] = XtVaCreateManagedWidget((base + "Text").c_str(), xmTextWidgetClass, f, XmNtopAttachment,
                                              XmATTACH_FORM, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, lab,
                                              XmNrightAttachment, XmATTACH_FORM, XmNcolumns, 40, nullptr);
    above = f;
  }
  Widget sep = attach(XtVaCreateManagedWidget("colorShemeButtonSeparator", xmSeparatorWidgetClass, d, nullptr), work,
                      nullptr, true);
  Widget row = attach(XtVaCreateManagedWidget("colorSchemeButtonRow", xmRowColumnWidgetClass, d, XmNorientation,
                                              XmHORIZONTAL, XmNpacking, XmPACK_COLUMN, nullptr),
                      sep, nullptr, true);
  for (const char *n : {"colorSchemeApply", "colorSchemeReset", "colorSchemeSave", "colorSchemeClose", "colorSchemeHelp"}) {
    Widget b = XtVaCreateManagedWidget(n, xmPushButtonWidgetClass, row, nullptr);
    if (!std::strcmp(n, "colorSchemeHelp")) XtAddCallback(b, XmNactivateCallback, HelpButtonCallback, nullptr);
    else XtAddCallback(b, XmNactivateCallback, ColorSchemeButtonCallback, (XtPointer)n);
    if (!std::strcmp(n, "colorSchemeApply")) XtVaSetValues(d, XmNdefaultButton, b, nullptr), scheme_apply = b;
  }
  scheme_button_row = row;
  cs_opts.message = attach(XtVaCreateManagedWidget("colorSchemeMessage", xmTextWidgetClass, d, nullptr), row, nullptr,
                           true);
  XtVaSetValues(cs_opts.message, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 3, nullptr);
  char *m = XmTextGetString(cs_opts.message);
  cs_opts.default_message = m ? m : "";
  XtFree(m);
}

bool XsSetSColorSchemes(const std::vector<SColorScheme *> &list, int n) {
  if (!cs_opts.list) return false;
  std::vector<XmString> labels;
  for (size_t i = 0; i < list.size() && i < 128; i++) {
    CSItem *it = new CSItem;
    it->committed = list[i];
    it->shown = it->committed;
    it->label = list[i]->name;
    it->position = (int)i + 1;
    cs_opts.items.push_back(it);
    labels.push_back(XmStringCreateLocalized((char *)it->label.c_str()));
  }
  XmListAddItems(cs_opts.list, labels.data(), (int)labels.size(), 0);
  for (auto l : labels) XmStringFree(l);
  if (n < 1 || n > (int)cs_opts.items.size()) return false;
  cs_opts.applied = cs_opts.items[(size_t)n - 1];
  select_item(cs_opts.applied);
  return true;
}

/* ---- the menu dialog ---- */
int menu_choice = 0;
std::vector<std::string> menu_items;

void MenuClosedCB(Widget, XtPointer, XtPointer) { menu_choice = -1; }

void MenuDialogCB(Widget w, XtPointer, XtPointer call) {
  XmSelectionBoxCallbackStruct *cb = (XmSelectionBoxCallbackStruct *)call;
  auto text_of = [](XmString s) {
    char *t = nullptr;
    std::string out;
    if (s && (t = (char *)XmStringUnparse(s, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL))) {
      out = t;
      XtFree(t);
    }
    return out;
  };
  if (cb->reason == XmCR_OK) {
    std::string v = text_of(cb->value);
    for (size_t i = 0; i < menu_items.size(); i++)
      if (menu_items[i] == v) menu_choice = (int)i + 1;
  } else if (cb->reason == XmCR_CANCEL) {
    menu_choice = -1;
  } else if (cb->reason == XmCR_NO_MATCH) {
    std::string v = text_of(cb->value);
    if (v.empty()) return;
    for (size_t i = 0; i < menu_items.size(); i++)
      if (!menu_items[i].compare(0, v.size(), v)) {
        menu_choice = (int)i + 1;
        return;
      }
    if (!menu_error) {
      menu_error = XmCreateErrorDialog(w, (char *)"errorDialog", nullptr, 0);
      if (!menu_error) {
        std::fprintf(stderr, "zmenuz: %s \"%s\"\n", "error, can't create widget named", "errorDialog");
        return;
      }
      XtUnmanageChild(XmMessageBoxGetChild(menu_error, XmDIALOG_CANCEL_BUTTON));
      XtUnmanageChild(XmMessageBoxGetChild(menu_error, XmDIALOG_HELP_BUTTON));
    }
    XmString m = XmStringCreateLocalized((char *)"Unknown selection made.");
    XtVaSetValues(menu_error, XmNmessageString, m, nullptr);
    XmStringFree(m);
    XtManageChild(menu_error);
  } else {
    std::fputs("cb_selectionDialog: unknown selection.\n", stderr);
  }
}

void quiet_warning(String) {}

/* ---- start-up ---- */
int osf_dropped = 0, last_dropped = 0;
void ignore_osfKey_warnings_handler(String message) {
  static const char *drop[] = {"translation table syntax error: Unknown keysym name:  osf",
                               "String to TranslationTable conversion encountered errors",
                               "String to AcceleratorTable conversion encountered errors"};
  const char *m = message ? message : "";
  for (const char *d : drop)
    if (!std::strncmp(m, d, std::strlen(d))) {
      osf_dropped++, last_dropped = 1;
      return;
    }
  if (last_dropped && !std::strncmp(m, "...", 3)) return;
  last_dropped = 0;
  dmdiagf("Tovan Motif Warning: %s", m);
}
void zparmzXtError(String message) {
  dmdiagf("X11 Toolkit Error : %s\n", message ? message : "");
  std::longjmp(start_recovery, 1);
}
int zparmzXError(Display *d, XErrorEvent *e) {
  if (e->error_code == BadDrawable && (e->request_code == 70 || e->request_code == 74) && e->resourceid == 0)
    return 0;
  char text[256];
  XGetErrorText(d, e->error_code, text, sizeof text);
  dmdiagf("X11 Protocol Error : %s.", text);
  std::longjmp(start_recovery, 1);
}
int guarding_alloc = 0, alloc_failed = 0;
void DevXtError(String message) {
  dmdiagf("X11 Toolkit Error : %s\n", message ? message : "");
  zzabt_();
}
int DevXError(Display *d, XErrorEvent *e) {
  if (guarding_alloc) {
    guarding_alloc = 0;
    if (e->error_code == BadAlloc) {
      alloc_failed = 1;
      return 0;
    }
  }
  if (e->error_code == BadDrawable && e->request_code == 70 && e->resourceid == 0) return 0;
  char text[256];
  XGetErrorText(d, e->error_code, text, sizeof text);
  dmdiagf("X11 Protocol Error : %s\n", text);
  Started = 0;
  zzabt_();
}

void bogus_bgrp() {
  AM(20) = 9, AM(21) = 12, AM(26) = AM(27) = 0.5f, AM(22) = AM(24) = 0, AM(23) = AM(25) = 1000;
  AM(28) = AM(29) = 0.01f;
}

std::string resource_string(const char *name, const char *cls) {
  XrmDatabase db = XtDatabase(dpy);
  std::string n = std::string(MyName) + "." + name, c = std::string(MyClass) + "." + cls;
  char *type = nullptr;
  XrmValue v;
  if (XrmGetResource(db, n.c_str(), c.c_str(), &type, &v) && v.addr) return std::string((const char *)v.addr);
  return std::string();
}
bool resource_exists(const char *name, const char *cls) {
  XrmDatabase db = XtDatabase(dpy);
  std::string n = std::string(MyName) + "." + name, c = std::string(MyClass) + "." + cls;
  char *type = nullptr;
  XrmValue v;
  return XrmGetResource(db, n.c_str(), c.c_str(), &type, &v) && v.addr;
}

// Orders two font entries by size, ascending.
bool font_compare(const FontEntry &a, const FontEntry &b) { return a.size < b.size; }

bool get_fonts(int *default_out) {
  std::string list = resource_string("fonts", "Fonts");
  if (list.empty()) list = "fixed";
  int n;
  char **tok, *copy;
  break_into_tokens(list.c_str(), &n, &tok, &copy);
  if (n == 0) {
    dminfo_((std::string("Use ") + MyName + "*fonts resource to specify list of fonts.").c_str());
    XtFree(copy), XtFree((char *)tok);
    return false;
  }
  for (int i = 0; i < n; i++) {
    XFontStruct *f = XLoadQueryFont(dpy, tok[i]);
    if (!f) continue;
    FontEntry e;
    e.name = tok[i], e.font = f, e.size = (float)f->max_bounds.ascent;
    s_font.push_back(e);
  }
  XtFree(copy), XtFree((char *)tok);
  if (s_font.empty()) return false;
  std::stable_sort(s_font.begin(), s_font.end(), font_compare);
  std::string d = resource_string("defaultFont", "DefaultFont");
  int def = d.empty() ? 0 : std::atoi(d.c_str());
  if (def < 0 || def >= (int)s_font.size()) def = 0;
  fontstruct = s_font[(size_t)def].font;
  float dsize = s_font[(size_t)def].size;
  for (size_t i = 0; i < s_font.size(); i++)
    s_font[i].size = i + 1 < s_font.size() ? (s_font[i].size + s_font[i + 1].size) * 0.5f / dsize : 1e20f;
  *default_out = def;
  return true;
}

void parms_to_arg(const float *values, long count) {
  std::string text = std::string(MyName) + " ";
  for (long i = 0; i < count; i++) text += (char)(int)values[i];
  int n;
  char **tok, *copy;
  break_into_tokens(text.c_str(), &n, &tok, &copy);
  arg_strings.assign(tok, tok + n);
  XtFree(copy), XtFree((char *)tok);
}

void EnterSWindow(Widget w, XEvent *, String *, Cardinal *) {
  for (S_Plot *p = active_plot; p; p = p->next == active_plot ? nullptr : p->next)
    if (p->toplevel == w) {
      set_current_plot(p);
      break;
    }
}

[[noreturn]] void fail_start() { std::longjmp(start_recovery, 1); }

void start_up(float *values, long count) {
  bool filter = std::getenv("S_MOTIF_SHOW_OSFKEY_WARNINGS") == nullptr;
  // A display that takes the connection and never answers (a frozen server)
  // would keep the program, and the engine waiting for the start, for ever.
  signal(SIGALRM, display_does_not_answer);
  deadline_on();
  redisplay_brush = redisplay_spin = 1;
  bogus_bgrp();
  parms_to_arg(values, count);
  dpy = nullptr, connection = -1, cplot = nullptr, Started = 0, StartErrors = 0;
  static std::vector<std::string> fallback_store;
  static std::vector<char *> fallback;
  static std::vector<char *> argv;
  if (setjmp(start_recovery)) {
    bogus_bgrp();
    Started = 0;
    return;
  }
  S_Plot *p = new (std::nothrow) S_Plot;
  if (!p) {
    dmfatl_("Bailing out.  Cannot allocate enough memory for dev.X11.");
    fail_start();
  }
  p->list = get_displaylist();
  p->next = p->prev = p;
  active_plot = cplot = p;
  fallback_store = fallback_lines();
  fallback.clear();
  for (auto &s : fallback_store) fallback.push_back(s.data());
  fallback.push_back(nullptr);
  argv.clear();
  for (auto &s : arg_strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  int argc = (int)arg_strings.size();
  XtToolkitInitialize();
  AppContext = XtCreateApplicationContext();
  XtAppSetErrorHandler(AppContext, zparmzXtError);
  XSetErrorHandler(zparmzXError);
  static XtConvertArgRec screen_arg[] = {
      {XtBaseOffset, (XtPointer)XtOffsetOf(WidgetRec, core.screen), sizeof(Screen *)}};
  XtAppAddConverter(AppContext, XtRString, XtRBitmap, XmuCvtStringToBitmap, screen_arg, 1);
  if (filter) {
    osf_dropped = 0;
    XtAppSetWarningHandler(AppContext, ignore_osfKey_warnings_handler);
  }
  XtAppSetFallbackResources(AppContext, fallback.data());
  Display *d = XtOpenDisplay(AppContext, nullptr, MyName, MyClass, options, XtNumber(options), &argc, argv.data());
  if (!d) {
    dmfatl_("Bailing out.  Cannot initialize device.");
    fail_start();
  }
  p->toplevel = XtVaAppCreateShell(MyName, MyClass, applicationShellWidgetClass, d, nullptr);
  if (!add_main_window(p, true, 1.0f)) {
    dmfatl_("Bailing out.  Cannot initialize device.");
    fail_start();
  }
  make_dialogs(p->toplevel);
  if (filter) {
    XtAppSetWarningHandler(AppContext, nullptr);
    if (osf_dropped)
      dmdiag_("Tovan Motif Warning: translation table problems, probably cannot find file XKeysymDB (set "
              "XKEYSYMDB?).  See help(motif).");
  }
  dpy = XtDisplay(p->canvas);
  if (!resource_exists("resourcesExist", "ResourcesExist")) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "Xresource \"%s.%s\" not found.", MyName, "resourcesExist");
    dmfatl_(buf);
    const char *shome = std::getenv("SHOME");
    std::snprintf(buf, sizeof buf, "X Resources may not be available.\nIs this file accessible?\n   %s/tovan/lib/X11/app-defaults/%s",
                  shome ? shome : "", MyClass);
    dminfo_(buf);
    fail_start();
  }
  XtGetApplicationResources(p->toplevel, &resource, app_resources, XtNumber(app_resources), nullptr, 0);
  static XtActionsRec enter_action[] = {{(String) "EnterSWindow", EnterSWindow}};
  XtAppAddActions(AppContext, enter_action, 1);
  XtOverrideTranslations(p->toplevel, XtParseTranslationTable("\t<Enter>:\tEnterSWindow()\n"));
  std::string schemes = resource_string("colorSchemes", "ColorSchemes");
  cscheme_list = GetSColorSchemes(schemes.c_str());
  if (cscheme_list.empty()) {
    dmprog_("Bailing out.  Found no color schemes.");
    fail_start();
  }
  std::string ds = resource_string("defaultColorScheme", "DefaultColorScheme");
  int def = ds.empty() ? 0 : std::atoi(ds.c_str());
  if (def < 1) def = 1;
  if (def > (int)cscheme_list.size()) def = (int)cscheme_list.size();
  make_cs_editor(p->toplevel, p->canvas);
  make_print_dialog(p->toplevel);
  if (!XsSetSColorSchemes(cscheme_list, def)) {
    dmprog_("Bailing out.  Cannot set color schemes.");
    fail_start();
  }
  p->color_scheme = cscheme_list[(size_t)def - 1];
  if (!SetCanvasSColorScheme(p->canvas, p->color_scheme)) {
    backup_cscheme.name = "backup";
    backup_cscheme.background.spec = "black";
    backup_cscheme.lines.spec = "white";
    backup_cscheme.text.spec = backup_cscheme.polygons.spec = backup_cscheme.images.spec = " ";
    p->color_scheme = &backup_cscheme;
    if (!SetCanvasSColorScheme(p->canvas, &backup_cscheme)) {
      dmfatl_("Bailing out.  Cannot set canvas color scheme.");
      fail_start();
    }
    dmstatf("Setting %s on %s color scheme.", backup_cscheme.background.spec.c_str(),
            backup_cscheme.lines.spec.c_str());
  }
  XtAppSetErrorHandler(AppContext, zparmzXtError);
  int deffont = 0;
  if (!get_fonts(&deffont)) {
    char buf[256];
    std::snprintf(buf, sizeof buf, "Bailing out.\nCould not find legitimate fonts in the resource \"%s*%s\"", MyName,
                  "fonts");
    dmfatl_(buf);
    fail_start();
  }
  XtRealizeWidget(p->toplevel);
  XsKillProof(p->toplevel);
  connection = ConnectionNumber(dpy);
  p->window = XtWindow(p->canvas);
  p->drawable = p->window;
  p->buffered = 0;
  XWindowAttributes wa;
  if (!XGetWindowAttributes(dpy, p->window, &wa)) {
    std::fputs("Bailing out.  XGetWindowAttributes failed.\n", stderr);
    fail_start();
  }
  p->depth = wa.depth;
  p->gc_lines = XCreateGC(dpy, p->window, 0, nullptr);
  p->gc_polygons = XCreateGC(dpy, p->window, 0, nullptr);
  p->gc_text = XCreateGC(dpy, p->window, 0, nullptr);
  p->gc_images = XCreateGC(dpy, p->window, 0, nullptr);
  XGCValues gv;
  gv.graphics_exposures = False;
  p->gc_copy = XCreateGC(dpy, p->window, GCGraphicsExposures, &gv);
  std::string cs = resource_string("copyScale", "CopyScale");
  if (cs.empty()) cs = "0.5";
  char *end;
  float scale = std::strtof(cs.c_str(), &end);
  if (end == cs.c_str() || !(scale > 0 && scale < 10)) {
    scale = 0.5f;
    dmstatf("%s has been set to %f.", "copyScale", 0.5);
    dminfo_("The copyScale resource must be set to a number between 0 and 1.");
  }
  p->copy_scale = scale;
  std::memset(bgrp_, 0, sizeof(float) * DEV_NPARS);
  XSetFont(dpy, p->gc_text, fontstruct->fid);
  ch_width = XTextWidth(fontstruct, "ABCDEFGHIJ", 10) / 10;
  ch_height = fontstruct->max_bounds.ascent;
  AM(20) = (float)ch_width, AM(21) = (float)ch_height;
  AM(26) = AM(27) = 0.5f, AM(22) = AM(24) = 0;
  get_win_size();
  p->dev_width = p->pix_width, p->dev_height = p->pix_height;
  AM(23) = (float)p->dev_width, AM(25) = (float)p->dev_height;
  get_win_size();
  AM(28) = AM(29) = 0.01f;
  AM(30) = -1611;
  AM(1) = 1;
  AM(31) = 0;
  Started = 1;
  XSync(dpy, False);
  XtAppSetErrorHandler(AppContext, DevXtError);
  XSetErrorHandler(DevXError);
}

/* ---- text at an angle ---- */

/* The part of a label wider than X's 16-bit coordinates that can show in
 * the window: the label starts at pixel (x0, y0) and runs along (c, -sn);
 * the characters from *first on, *count of them, lie within reach of the
 * window, the first *offset pixels along the label. */
void visible_part(XFontStruct *f, const char *s, int len, double x0, double y0, double c, double sn, int *first,
                  int *count, long *offset) {
  *first = *count = 0, *offset = 0;
  double cx = cplot->pix_width / 2.0, cy = cplot->pix_height / 2.0;
  double r = std::hypot(cx, cy) + f->ascent + f->descent + f->max_bounds.width;
  double along = (cx - x0) * c - (cy - y0) * sn, across = (cx - x0) * sn + (cy - y0) * c;
  if (std::fabs(across) > r) return;
  double half = std::sqrt(r * r - across * across), lo = along - half, hi = along + half;
  long at = 0;
  int i = 0;
  for (; i < len; i++) {  // the first character that ends past lo
    long cw = XTextWidth(f, s + i, 1);
    if (at + cw >= lo) break;
    at += cw;
  }
  *first = i, *offset = at;
  for (; i < len && at <= hi && at - *offset < 32000; i++) at += XTextWidth(f, s + i, 1);
  *count = i - *first;
}

void AngleText(Drawable dr, GC gc, int x, int y, const char *s, double angle, double adj, int len, XFontStruct *f) {
  XCharStruct overall;
  int dir, asc, desc;
  XTextExtents(f, s, len, &dir, &asc, &desc, &overall);
  // The width from XTextWidth: the extents' 16-bit width went negative for a
  // label wider than 32767 pixels, which was then drawn far off its place.
  long w = XTextWidth(f, s, len);
  int lb = overall.lbearing, a = f->ascent, d = f->descent;
  if (angle == 0 && (cplot->cur_color >= 0 || !resource.xor_text_workaround)) {
    long left = (long)(x - w * adj - lb);
    if (w > 32767) {  // only the part that can show, since X's coordinates are 16 bits
      XTextExtents(f, s, 1, &dir, &asc, &desc, &overall);  // the whole label's bearing overflowed too
      left = (long)(x - w * adj - overall.lbearing);
      int first, count;
      long offset;
      visible_part(f, s, len, x - w * adj, y, 1, 0, &first, &count, &offset);
      s += first, len = count, left += offset;
    }
    if (len > 0) XDrawString(dpy, dr, gc, (int)left, y + a / 2, s, len);
    return;
  }
  if (w <= 0 || a + d <= 0) return;
  double c = std::cos(angle), sn = std::sin(angle);
  int m = (int)(x - sn * (a / 2) - c * w * adj);
  int o = (int)(y - c * (a / 2) + sn * w * adj);
  if (w > 32767) {  // a bitmap is at most 32767 pixels wide: only the part that can show
    int first, count;
    long offset;
    visible_part(f, s, len, x - c * w * adj, y + sn * w * adj, c, sn, &first, &count, &offset);
    if (count == 0) return;
    s += first, len = count;
    m += (int)std::lround(offset * c), o -= (int)std::lround(offset * sn);
    XTextExtents(f, s, len, &dir, &asc, &desc, &overall);
    w = XTextWidth(f, s, len), lb = overall.lbearing;
    if (w <= 0) return;
  }
  Pixmap bm = XCreatePixmap(dpy, cplot->window, (unsigned)w, (unsigned)(a + d), 1);
  if (!bm) {
    dmfatl_("Cannot continue plotting.  Restart graphics window.");
    dmdiag_("AngleText : XCreatePixmap failed.");
    zzabt_();
  }
  GC bgc = XCreateGC(dpy, bm, 0, nullptr);
  if (!bgc) {
    XFreePixmap(dpy, bm);
    dmfatl_("Cannot continue plotting.  Restart graphics window.");
    dmdiag_("AngleText : XCreateGC failed.");
    zzabt_();
  }
  XSetForeground(dpy, bgc, 0);
  XFillRectangle(dpy, bm, bgc, 0, 0, (unsigned)w, (unsigned)(a + d));
  XSetForeground(dpy, bgc, 1);
  XSetFont(dpy, bgc, f->fid);
  XDrawString(dpy, bm, bgc, -lb, a, s, len);
  XImage *im = XGetImage(dpy, bm, 0, 0, (unsigned)w, (unsigned)(a + d), 1, XYPixmap);
  if (!im) {
    XFreeGC(dpy, bgc);
    XFreePixmap(dpy, bm);
    dmfatl_("Cannot continue plotting.  Restart graphics window.");
    dmfatl_("AngleText : XGetImage failed.");
    zzabt_();
  }
  std::vector<XPoint> pts;
  for (int i = 0; i < a + d; i++)
    for (int j = 0; j < w; j++)
      if (XGetPixel(im, j, i)) {
        XPoint pt;
        pt.x = (short)(m + (int)std::floor(j * c + i * sn + 0.5));
        pt.y = (short)(o + (int)std::floor(-j * sn + i * c + 0.5));
        pts.push_back(pt);
      }
  if (!pts.empty()) XDrawPoints(dpy, dr, gc, pts.data(), (int)pts.size(), CoordModeOrigin);
  XDestroyImage(im);
  XFreeGC(dpy, bgc);
  XFreePixmap(dpy, bm);
}

/* ---- image runs ---- */
int rect_stage = 0, rect_color = 0, rect_drawn = 0;
long rx0, ry0, rx1, ry1;
void end_rect() {
  if (rect_stage == 0) return;
  if (rect_stage != 1) {
    dmprogf("Unexpected value (%d) for rect_stage.", rect_stage);
    return;
  }
  rect_stage = 0;
  if (!rect_drawn) return;
  if (rect_color != image_color) {
    image_color = rect_color;
    SetNewColor(cplot->canvas, cplot->gc_images, cplot->color_scheme->images, rect_color, 0, 0);
  }
  int ax = px(rx0), ay = py(ry0), bx = px(rx1), by = py(ry1);
  int l = std::min(ax, bx), t = std::min(ay, by);
  XFillRectangle(dpy, cplot->drawable, cplot->gc_images, l, t, (unsigned)std::abs(bx - ax),
                 (unsigned)std::abs(by - ay));
}
void add_rect(long x0, long y0, long x1, long y1, int color, int drawn) {
  if (rect_stage == 1 && color == rect_color && drawn == rect_drawn) {
    rx1 = x1, ry1 = y1;
    return;
  }
  end_rect();
  rect_stage = 1, rect_color = color, rect_drawn = drawn;
  rx0 = x0, ry0 = y0, rx1 = x1, ry1 = y1;
}

}  // namespace

extern "C" {

void zparmz_(float *options_v, f_int *n) { start_up(options_v, *n); }

void zseekz_(f_int *x, f_int *y) {
  if (!(Started && cplot) && !check_started()) return;  // moving the pen draws nothing: no flush
  cplot->pen_x = px(*x), cplot->pen_y = py(*y);
  set_pars();
}

void zlinez_(f_int *x, f_int *y) {
  if (!(Started && cplot) && !check_started()) return;
  int nx = px(*x), ny = py(*y);
  if (nx == cplot->pen_x && ny == cplot->pen_y) {
    flush_segments();
    XDrawPoint(dpy, cplot->drawable, cplot->gc_lines, nx, ny);
  } else {
    add_segment(cplot->pen_x, cplot->pen_y, nx, ny);
  }
  cplot->pen_x = nx, cplot->pen_y = ny;
}

/* The pen's lines to n points, as zlinez_ draws each, converted in one loop
 * straight into the pending segments. */
void zlinrz_(f_int *x, f_int *y, f_int *np) {
  if (!(Started && cplot) && !check_started()) return;
  S_Plot *p = cplot;
  if (n_pending > 0 && (pending_drawable != p->drawable || pending_gc != p->gc_lines)) flush_segments();
  pending_drawable = p->drawable, pending_gc = p->gc_lines;
  const long xs = p->x_scale, ys = p->y_scale, h = p->dev_height;
  const int room = (int)(sizeof pending_seg / sizeof pending_seg[0]);
  int pen_x = p->pen_x, pen_y = p->pen_y, k = n_pending;
  for (f_int i = 0, n = *np; i < n; i++) {
    int nx = (int)((x[i] * xs) >> 7), ny = (int)(((h - y[i]) * ys) >> 7);
    if (nx == pen_x && ny == pen_y) {
      n_pending = k;
      flush_segments();
      k = 0;
      XDrawPoint(dpy, p->drawable, p->gc_lines, nx, ny);
    } else {
      if (k == room) {
        n_pending = k;
        flush_segments();
        k = 0;
      }
      XSegment &g = pending_seg[k++];
      g.x1 = (short)pen_x, g.y1 = (short)pen_y, g.x2 = (short)nx, g.y2 = (short)ny;
    }
    pen_x = nx, pen_y = ny;
  }
  n_pending = k;
  p->pen_x = pen_x, p->pen_y = pen_y;
}

void zptchz_(char *c, float *, f_charlen) {
  if (!check_started()) return;
  XDrawString(dpy, cplot->drawable, cplot->gc_text, cplot->pen_x - ch_width / 2, cplot->pen_y + ch_height / 2, c, 1);
}

void zpolyz_(float *x, float *y, f_int *n) {
  if (!check_started()) return;
  set_colors();
  if (*n < 2) return;
  if (*n == 2) {
    zlinsz_(x, y, n);
    return;
  }
  std::vector<XPoint> pts((size_t)*n);
  for (f_int i = 0; i < *n; i++) {
    long dx = std::lround(AM(36) + x[i] * AM(37)), dy = std::lround(AM(38) + y[i] * AM(39));
    pts[(size_t)i].x = (short)px(dx), pts[(size_t)i].y = (short)py(dy);
  }
  XFillPolygon(dpy, cplot->drawable, cplot->gc_polygons, pts.data(), (int)*n, Complex, CoordModeOrigin);
}

void ztextz_(float *x, float *y, char *text, f_int *n, float *adj, f_charlen) {
  if (!check_started()) return;
  set_pars();
  long dx = std::lround(AM(36) + *x * AM(37)), dy = std::lround(AM(38) + *y * AM(39));
  // The window's fonts are single-byte Latin-1 fonts: a UTF-8 label is drawn
  // as its Latin-1 characters (as the file devices write it), not as the
  // glyphs of its bytes ("é" came out as "Ã©").
  std::string shown = gr_text::to_latin1(text, *n > 0 ? (size_t)*n : 0, nullptr);
  AngleText(cplot->drawable, cplot->gc_text, px(dx), py(dy), shown.c_str(), AM(14) * 3.1415926 / 180, *adj,
            (int)shown.size(), fontstruct);
}

void zimazz_(float *x, float *y, float *z, f_int *nx, f_int *ny, f_int *nz, float *low, float *high, float *missing,
             f_int *k, int64_t *r, int64_t *g, int64_t *b, int64_t *a) {
  if (!check_started()) return;
  // The cells are (nx - 1) x (ny - 1) values of z: an image with fewer is
  // not drawn, as the file programs do.
  if (*nx < 2 || *ny < 2 || *nz < (*nx - 1) * (*ny - 1)) return;
  float lo = std::min(*low, *high), hi = std::max(*low, *high);
  if (lo == hi) lo -= 0.5f, hi += 0.5f;
  long ncol = *k >= 1 ? *k : cplot->color_scheme->images.count;
  if (ncol < 1) ncol = 1;
  std::vector<long> bx((size_t)*nx), by((size_t)*ny);
  for (f_int i = 0; i < *nx; i++) bx[(size_t)i] = (long)(AM(36) + x[i] * AM(37) + 0.5f);
  for (f_int i = 0; i < *ny; i++) by[(size_t)i] = (long)(AM(38) + y[i] * AM(39) + 0.5f);
  rect_stage = 0;
  for (f_int j = 0; j + 1 < *ny; j++) {
    for (f_int i = 0; i + 1 < *nx; i++) {
      float v = z[j * (*nx - 1) + i];
      int drawn = 1, color = 0;
      if (v == *missing || std::isnan(v)) drawn = 0;
      else {
        long idx = (long)((double)ncol / (hi - lo) * (v - lo) + 1);
        idx = std::clamp(idx, 1L, ncol);
        if (*k >= 1) {
          if (a[idx - 1] > 0)
            color = -(int)(1001 + ((std::clamp<int64_t>(r[idx - 1], 0, 255) << 16) |
                                   (std::clamp<int64_t>(g[idx - 1], 0, 255) << 8) |
                                   std::clamp<int64_t>(b[idx - 1], 0, 255)));
          else drawn = 0;
        } else {
          color = (int)idx;
        }
      }
      add_rect(bx[(size_t)i], by[(size_t)j], bx[(size_t)i + 1], by[(size_t)j + 1], color, drawn);
    }
    end_rect();
  }
}

/* The program's own plotting symbols 0 to 18 at n user points: each entry is
 * one or two parts, a shape and a filled flag, drawn with the line context
 * around the pixel centre at three quarters of a character width. */
void dmarkz_(const float *x, const float *y, const f_int *n, const f_int *k) {
  static const signed char parts[19][2] = {{1, 0},  {2, 0},  {3, 0},  {4, 0},  {5, 0},  {6, 0},  {7, 0},
                                           {1, 5},  {4, 5},  {6, 4},  {2, 4},  {3, 7},  {1, 4},  {2, 5},
                                           {8, 0},  {-1, 0}, {-2, 0}, {-3, 0}, {-6, 0}};  // negative: filled
  if (!cplot || !cplot->drawable) return;  // closed, or never started
  set_pars();
  int h = (int)(((long)(AM(37) * 0.75f * AM(67) + 0.5f) * cplot->x_scale >> 7) / 2);
  long entry = *k < 0 ? -*k : *k;
  if (entry >= 19) entry %= 19;
  GC gc = cplot->gc_lines;
  Drawable d = cplot->drawable;
  for (f_int i = 0; i < *n; i++) {
    if (std::isnan(x[i]) || std::isnan(y[i])) continue;
    long dx = std::lround(AM(36) + x[i] * AM(37)), dy = std::lround(AM(38) + y[i] * AM(39));
    int X = px(dx), Y = py(dy);
    for (int part : parts[entry]) {
      if (part == 0) continue;
      bool filled = part < 0;
      int shape = filled ? -part : part;
      auto P = [](int a, int b) { return XPoint{(short)a, (short)b}; };
      switch (shape) {
        case 1:
          if (filled) XFillRectangle(dpy, d, gc, X - h, Y - h, (unsigned)(2 * h + 1), (unsigned)(2 * h + 1));
          else XDrawRectangle(dpy, d, gc, X - h, Y - h, (unsigned)std::max(2 * h, 1), (unsigned)std::max(2 * h, 1));
          break;
        case 2:
          if (filled) XFillArc(dpy, d, gc, X - h, Y - h, (unsigned)(2 * h + 1), (unsigned)(2 * h + 1), 0, 360 * 64);
          else XDrawArc(dpy, d, gc, X - h, Y - h, (unsigned)(2 * h + 1), (unsigned)(2 * h + 1), 0, 360 * 64);
          break;
        case 3: {
          if (filled) {  // the lower right corner one pixel out to the right and down, the apex one up
            XPoint t[3] = {P(X + h + 1, Y + h + 1), P(X, Y - h - 1), P(X - h, Y + h)};
            XFillPolygon(dpy, d, gc, t, 3, Convex, CoordModeOrigin);
          } else {
            XPoint t[4] = {P(X + h, Y + h), P(X, Y - h), P(X - h, Y + h), P(X + h, Y + h)};
            XDrawLines(dpy, d, gc, t, 4, CoordModeOrigin);
          }
          break;
        }
        case 4:
          XDrawLine(dpy, d, gc, X - h, Y, X + h, Y);
          XDrawLine(dpy, d, gc, X, Y - h, X, Y + h);
          break;
        case 5:
          XDrawLine(dpy, d, gc, X - h, Y - h, X + h, Y + h);
          XDrawLine(dpy, d, gc, X - h, Y + h, X + h, Y - h);
          break;
        case 6: {
          if (filled) {  // top, right and bottom corners one pixel outwards
            XPoint t[4] = {P(X - h, Y), P(X, Y + h + 1), P(X + h + 1, Y), P(X, Y - h - 1)};
            XFillPolygon(dpy, d, gc, t, 4, Convex, CoordModeOrigin);
          } else {
            XPoint t[5] = {P(X - h, Y), P(X, Y + h), P(X + h, Y), P(X, Y - h), P(X - h, Y)};
            XDrawLines(dpy, d, gc, t, 5, CoordModeOrigin);
          }
          break;
        }
        case 7: {
          XPoint t[4] = {P(X + h, Y - h), P(X - h, Y - h), P(X, Y + h), P(X + h, Y - h)};
          XDrawLines(dpy, d, gc, t, 4, CoordModeOrigin);
          break;
        }
        case 8: {
          XPoint t[7] = {P(X + h, Y + h), P(X + h, Y - h), P(X - h, Y - h), P(X - h, Y + h),
                         P(X + h, Y + h), P(X, Y - h),     P(X - h, Y + h)};
          XDrawLines(dpy, d, gc, t, 7, CoordModeOrigin);
          break;
        }
        default: std::fprintf(stderr, "Programming error: Illegal part shape number (%d) in dmarkz\n", shape);
      }
    }
  }
}

void zmarkz_(f_int *x, f_int *y, f_int *kind) {
  if (!check_started()) return;
  int cx = px(*x), cy = py(*y);
  switch (*kind) {
    case 2: case 3: case 4: {
      int s = 2 * (int)*kind - 1;
      XFillRectangle(dpy, cplot->drawable, cplot->gc_lines, cx - s / 2, cy - s / 2, (unsigned)s, (unsigned)s);
      break;
    }
    case 5: {
      XPoint p[5] = {{(short)cx, (short)cy}, {(short)(cx - 1), (short)cy}, {(short)(cx + 1), (short)cy},
                     {(short)cx, (short)(cy - 1)}, {(short)cx, (short)(cy + 1)}};
      XDrawPoints(dpy, cplot->drawable, cplot->gc_lines, p, 5, CoordModeOrigin);
      break;
    }
    default: XDrawPoint(dpy, cplot->drawable, cplot->gc_lines, cx, cy);
  }
  cplot->pen_x = cx, cplot->pen_y = cy;
}

void zdotz_(f_int *x, f_int *y) {
  if (!check_started()) return;
  int cx = px(*x), cy = py(*y);
  XDrawPoint(dpy, cplot->drawable, cplot->gc_lines, cx, cy);
  cplot->pt_x = cx, cplot->pt_y = cy;
}

void zejecz_(void) {
  if (!check_started()) return;
  if (!cplot->drawable) return;
  get_win_size();
  float saved[6];
  set_am_to_background(saved);
  set_colors();
  XFillRectangle(dpy, cplot->drawable, cplot->gc_polygons, 0, 0, (unsigned)cplot->pix_width,
                 (unsigned)cplot->pix_height);
  unset_am_to_background(saved);
  XSync(dpy, False);
}

/* The opcode of the command being carried out, as my_read read it (0
 * between commands). */
char command_op = 0;

/* The end of a drawing command: the pending segments go into Xlib's buffer.
 * The buffer itself goes to the server before the program waits for
 * anything (the next command, the pointer, a dialog), so a command that the
 * engine follows at once with another costs no write to the server.  The
 * lines of a polyline command ('L') stay pending a little longer: my_read
 * sends them before the next command unless that is another polyline, and
 * before it waits, so polylines that follow one another at once go to the
 * server as one request of many segments (drawn as the separate requests
 * would draw them) rather than one request each.  A replay of the display
 * list sends them as before. */
void zflshz_(void) {
  if (command_op == 'L' && !refreshing_now) return;
  flush_segments();
}

/* Sends the drawing to the server now: before the program sleeps. */
void motif_flush(void) {
  flush_segments();
  if (Started && dpy) XFlush(dpy);
}

void zwrapz_(void) {
  if (!Started) return;
  S_Plot *p = cplot;
  for (GC g : {p->gc_lines, p->gc_polygons, p->gc_text, p->gc_images, p->gc_copy})
    if (g) XFreeGC(dpy, g);
  if (p->pixmap) XFreePixmap(dpy, p->pixmap);
  XSync(dpy, False);
  // The record is gone: nothing may reach it again, and no more events are
  // dispatched, so later commands draw nothing.
  if (p->next != p) {
    p->prev->next = p->next;
    p->next->prev = p->prev;
  }
  if (active_plot == p) active_plot = nullptr;
  cplot = nullptr;
  Started = 0;
  StartErrors = 5;
  delete p;
}

void zsavez_(char *options_s, f_int *, f_charlen) { to_printer(options_s); }

void zquxyz_(f_int *x, f_int *y, f_int *button) {
  if (!check_started()) return;
  Widget canvas = active_plot->canvas;
  Cursor old = None;
  XtVaGetValues(canvas, XtNcursor, &old, nullptr);
  XtVaSetValues(canvas, XtNcursor, resource.query_cursor, nullptr);
  XFlush(dpy);
  mouse_button = 0;
  wait_for_user([] { return mouse_button != 0; });
  XtVaSetValues(canvas, XtNcursor, old, nullptr);
  XFlush(dpy);
  *x = mouse_x, *y = mouse_y;
  *button = mouse_button == 2 ? -1 : 1;
}

void startpoll_(void) {
  if (!polling) {
    polling = 1;
    mouse_button = 0;
    mouse_x = mouse_y = -1;
  }
}
void endpoll_(void) {
  polling = 0;
  mouse_button = 0;
}

/* One poll of the pointer over the main window, for brushing and spinning.
 * The events dispatched meanwhile may make another window current (an
 * exposure or the pointer's entry into a copy): the interaction's drawing
 * and its pointer stay the main window's, so it is made current again
 * before the poll returns. */
void zquxyznw_(f_int *x, f_int *y, f_int *button) {
  if (!check_started()) return;
  startpoll_();
  auto inside = [] {
    return !active_plot || (mouse_x >= 0 && mouse_y >= 0 && mouse_x <= active_plot->dev_width &&
                            mouse_y <= active_plot->dev_height);
  };
  for (;;) {
    wait_for_user(inside);
    while (XtAppPending(AppContext)) XtAppProcessEvent(AppContext, XtIMAll);
    if (inside()) break;
  }
  // The polls follow one another for as long as the user brushes or spins:
  // the display is asked to answer once a second.
  static long asked_ns = 0;
  if (monotonic_ns() - asked_ns >= kRenewNs) {
    display_answers();
    asked_ns = monotonic_ns();
  }
  if (!Started || !active_plot) {  // the window went away meanwhile
    *x = *y = *button = 0;
    return;
  }
  set_current_plot(active_plot);
  reset_clip_region();
  *x = mouse_x, *y = mouse_y;
  *button = mouse_button == 1 ? -1 : mouse_button == 2 ? 4 : mouse_button == 3 ? 2 : 0;
}

void zhookz_(f_int *type, float *x, f_int *n, float *y, f_int *m) {
  flush_segments();
  f_int count = *m;
  *m = 0;
  if (!Started || !cplot) return;
  switch (*type) {
    case 101:
      if (!cplot->pixmap) {
        guarding_alloc = 1, alloc_failed = 0;
        cplot->pixmap = XCreatePixmap(dpy, cplot->window, (unsigned)cplot->pix_width, (unsigned)cplot->pix_height,
                                      (unsigned)cplot->depth);
        XSync(dpy, False);
        guarding_alloc = 0;
        if (alloc_failed) {
          cplot->pixmap = 0;
          std::fputs("Cannot make buffer\n", stderr);
          return;
        }
      }
      cplot->drawable = cplot->pixmap;
      cplot->buffered = 1;
      {
        float saved[6];
        set_am_to_background(saved);
        set_colors();
        XFillRectangle(dpy, cplot->pixmap, cplot->gc_polygons, 0, 0, (unsigned)cplot->pix_width,
                       (unsigned)cplot->pix_height);
        unset_am_to_background(saved);
      }
      return;
    case 102:
      if (!cplot->pixmap) {
        std::fputs("Buffer never was made\n", stderr);
        return;
      }
      XCopyArea(dpy, cplot->pixmap, cplot->window, cplot->gc_copy, 0, 0, (unsigned)cplot->pix_width,
                (unsigned)cplot->pix_height, 0, 0);
      return;
    case 103:
      cplot->drawable = cplot->window;
      cplot->buffered = 0;
      return;
    case 171: {
      if (count >= 2) {
        unsigned long w = cplot->window;
        y[0] = (float)(w / 65536), y[1] = (float)(w % 65536);
        *m = 2;
      }
      if (count >= 4) {
        unsigned long t = cplot->toplevel && XtIsRealized(cplot->toplevel) ? XtWindow(cplot->toplevel) : 0;
        y[2] = (float)(t / 65536), y[3] = (float)(t % 65536);
        *m = 4;
      }
      return;
    }
    case 200: case 201: {
      if (*n < 1) return;  // no value: no result
      SColorScheme *s = cplot->color_scheme;
      int v = (int)x[0];
      const SColorRange *r = v == 0 ? &s->background : v == 1 ? &s->lines : v == 2 ? &s->text
                             : v == 3 ? &s->polygons : v == 4 ? &s->images : nullptr;
      if (*type == 200) {
        if (!r || count < 1) return;
        y[0] = (float)r->count;
        *m = 1;
        return;
      }
      long k = r ? std::min<long>(count / 3, r->count) : 0;
      for (long i = 0; i < k; i++) {
        CanvasColorAttributes a;
        a.index = r->first + (int)i;
        CanvasValidateColorAttributes(cplot->canvas, &a);
        y[3 * i] = a.color.red / 65535.0f;
        y[3 * i + 1] = a.color.green / 65535.0f;
        y[3 * i + 2] = a.color.blue / 65535.0f;
      }
      *m = 3 * k;
      return;
    }
    default: std::fprintf(stderr, "zhookz: unknown type %ld\n", (long)*type);
  }
}

namespace {
/* The opcode (count bytes) from what was read ahead, else one read of what
 * the pipe holds, up to the read-ahead's size: a command and its payload
 * usually come in one read, and the loop takes the payload from
 * input_ahead.  The engine writes a command only after the answer to the
 * one before, so what is read is this command's, or the next of a command
 * whose parts come without an answer between them. */
long take_command(int fd, void *buffer, long count) {
  if (input_ahead.held() == 0) {
    long r = (long)read(fd, input_ahead.bytes, sizeof input_ahead.bytes);
    if (r <= 0) return r;
    input_ahead.at = 0, input_ahead.end = r;
  }
  long k = count < input_ahead.held() ? count : input_ahead.held();
  std::memcpy(buffer, input_ahead.bytes + input_ahead.at, (size_t)k);
  input_ahead.at += k;
  return k;
}
bool bytes_waiting(int fd) {
  int n = 0;
  return ioctl(fd, FIONREAD, &n) == 0 && n > 0;
}
// When the toolkit's queue was last served and the drawing last sent, and
// when the connection was last looked at for events.
long last_service_ns = 0, last_look_ns = 0;
const long service_interval_ns = 5000000, look_interval_ns = 1000000;
}  // namespace

/* The read of the next command.  Before it the toolkit's events are
 * dispatched and the drawing is sent to the server, and the program waits
 * for the engine and the server alike.  While the engine's commands follow
 * one another there is nothing to wait for: when the next command is
 * already in the pipe, no event is queued or waiting on the connection and
 * the queue was served less than 5 ms ago (timers are due at most that
 * late), the command is read at once and the drawing stays in Xlib's
 * buffer (a polyline's segments in the pending ones when the command is
 * another polyline: zflshz_), which goes out when it is full, at the next
 * pause of the engine or within 5 ms.  The command loop tells whether the
 * command is waiting (it looked while waiting for it), and the connection
 * is looked at once a millisecond at most, so a run of short commands
 * costs no system call here but the read, which takes the command and its
 * payload together (take_command).  The queue's length is read with
 * QLength, the same count as XEventsQueued(QueuedAlready) gives without
 * taking the display's lock (the program has one thread). */
// Xlib keeps the display locked inside its calls: an interrupt during a
// drawing command waits for the framework's safe points.
const bool at_safe_points = (interrupts_at_safe_points = true);

long my_read(int fd, void *buffer, long count) {
  command_op = 0;
  if (Started && dpy) {
    const long now = monotonic_ns();
    if ((command_waiting || input_ahead.held() > 0 || bytes_waiting(fd)) &&
        now - last_service_ns < service_interval_ns && QLength(dpy) == 0 &&
        (now - last_look_ns < look_interval_ns || !bytes_waiting(connection))) {
      if (now - last_look_ns >= look_interval_ns) last_look_ns = now;
      set_current_plot(active_plot);
      reset_clip_region();
      long r = take_command(fd, buffer, count);
      // a polyline after a polyline adds to the pending segments; any other
      // command finds them sent
      if (r == 1 && *static_cast<const char *>(buffer) == 'L') command_op = 'L';
      else flush_segments();
      deadline_renew();  // the command talks to the display
      return r;
    }
    flush_segments();
    for (;;) {
      if (XtAppPending(AppContext)) {
        XtAppProcessEvent(AppContext, XtIMAll);
        if (!Started) break;
        continue;
      }
      flush_segments();  // what the events drew
      XFlush(dpy);
      // Sending can read what the server sent meanwhile into the queue,
      // where select would not see it: an exposure then stayed undrawn
      // until the next command.
      if (XEventsQueued(dpy, QueuedAlready) > 0) continue;
      if (input_ahead.held() > 0) {  // the next command was read already
        set_current_plot(active_plot);
        reset_clip_region();
        last_service_ns = last_look_ns = monotonic_ns();
        break;
      }
      fd_set set;
      FD_ZERO(&set);
      FD_SET(fd, &set);
      FD_SET(connection, &set);
      // the engine may take as long as it likes to send the next command
      deadline_off();
      int r = select(std::max(fd, connection) + 1, &set, nullptr, nullptr, nullptr);
      deadline_on();  // the events, and the command that follows, talk to the display
      if (r < 0) {
        if (errno == EINTR) continue;
        dmprog_("Serious error in select.");
        dmprog_(std::strerror(errno));
        break;
      }
      if (FD_ISSET(fd, &set)) {
        set_current_plot(active_plot);
        reset_clip_region();
        last_service_ns = last_look_ns = monotonic_ns();
        break;
      }
      if (FD_ISSET(connection, &set)) {
        XtAppProcessEvent(AppContext, XtIMAll);
        if (!Started) break;
      }
    }
  }
  if (!Started || !dpy) {
    // No display to wait on (before the start, after a close or a start
    // that failed): the wait for the engine has no limit.
    if (deadline_set_ns >= 0) deadline_off();
  } else if (input_ahead.held() > 0) {
    deadline_on();
  }
  return take_command(fd, buffer, count);
}

void gopen_(void) {}

void dmstat_(const char *text) { XsStatusMessage(cplot, text); }
void dmerro_(const char *text) { XsErrorMessage(cplot, text); }
void dmfatl_(const char *text) { XsFatalErrorMessage(cplot, text); }
void dmprog_(const char *text) { XsProgrammingErrorMessage(active_plot, text); }
void dmdiag_(const char *text) {
  std::fprintf(stderr, "%s\n", text);
  std::fflush(stderr);
}

f_int zmenuz(char **items, f_int count) {
  flush_segments();
  if (!menu_dialog) {
    std::fputs("zmenuz: menuDialog was not created during device startup.\n", stderr);
    return -1;
  }
  menu_items.clear();
  for (f_int i = 1; i < count; i++) menu_items.push_back(items[i] ? items[i] : "");
  std::vector<XmString> list;
  for (auto &m : menu_items) list.push_back(XmStringCreateLocalized((char *)m.c_str()));
  const char *title = items[0] && items[0][0] ? items[0] : "Tovan Menu";
  XmString t = XmStringCreateLocalized((char *)title), empty = XmStringCreateLocalized((char *)"");
  bool quiet = std::getenv("S_MOTIF_SHOW_MENU_WARNINGS") == nullptr;
  if (quiet) XtAppSetWarningHandler(AppContext, quiet_warning);
  XtVaSetValues(menu_dialog, XmNdialogTitle, t, XmNlistLabelString, t, XmNlistItems, list.data(), XmNlistItemCount,
                (int)list.size(), XmNtextString, empty, XmNdefaultButton,
                XmSelectionBoxGetChild(menu_dialog, XmDIALOG_OK_BUTTON), nullptr);
  if (quiet) XtAppSetWarningHandler(AppContext, nullptr);
  XmStringFree(t), XmStringFree(empty);
  for (auto s : list) XmStringFree(s);
  XmListDeselectAllItems(XmSelectionBoxGetChild(menu_dialog, XmDIALOG_LIST));
  XtManageChild(menu_dialog);
  XmProcessTraversal(XmSelectionBoxGetChild(menu_dialog, XmDIALOG_TEXT), XmTRAVERSE_CURRENT);
  menu_choice = 0;
  wait_for_user([] { return menu_choice != 0; });
  if (menu_error) XtUnmanageChild(menu_error);
  XtUnmanageChild(menu_dialog);
  XSync(dpy, False);
  XmUpdateDisplay(menu_dialog);
  return menu_choice < 0 ? 0 : menu_choice;
}
void motif_noclip(void) { reset_clip_region(); }
void ps_optchange(void) { set_pr_opts_widgets(); }
void fabort_(void) { std::abort(); }
}
