/*
 * canvas.c — the Canvas widget class (a Core subclass) and its
 * string-to-colour-table converter.
 */
#include "canvas.h"

#include <X11/IntrinsicP.h>
#include <X11/CoreP.h>
#include <X11/StringDefs.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* The fields that each Canvas adds to Core. After Initialize, scheme points to a table the widget
   owns itself, and the three counters repeat that table's sizes so that they can be read as
   resources. */
typedef struct {
  XtCallbackList resize, expose, new_scheme, motion, btn_motion, btn_down, btn_up, key_down, enter, leave;
  Cursor cursor;
  CanvasColorScheme *scheme;
  int n_colors, n_tiles, n_pixels;
  Boolean dealloc_colors;
} CanvasPart;

/* The Core part has to come first: Xt and the casts in this code treat the same pointer as a
   Widget and as a CanvasWidget. */
typedef struct {
  CorePart core;
  CanvasPart canvas;
} CanvasRec, *CanvasWidget;

/* Standard C has no empty structure, so a class part without members of its own carries one unused
   field. */
typedef struct {
  int empty;
} CanvasClassPart;

typedef struct {
  CoreClassPart core_class;
  CanvasClassPart canvas_class;
} CanvasClassRec;

#define OFF(f) XtOffsetOf(CanvasRec, canvas.f)
/* Xt fills the instance fields from this table before Initialize runs. The default colours are a
   string, so they pass through CvtStringToColorScheme like a user's setting. Counts given for
   nColors, nPixels or nTiles at creation are overwritten by counts(). */
static XtResource resources[] = {
    {XtNcolorScheme, XtCColorScheme, XtRColorScheme, sizeof(CanvasColorScheme *), OFF(scheme), XtRString,
     (XtPointer) "#000000000000 #ffffffffffff"},
    {XtNnColors, "NColors", XtRInt, sizeof(int), OFF(n_colors), XtRImmediate, (XtPointer)0},
    {XtNnPixels, "NPixels", XtRInt, sizeof(int), OFF(n_pixels), XtRImmediate, (XtPointer)0},
    {XtNnTiles, "NTiles", XtRInt, sizeof(int), OFF(n_tiles), XtRImmediate, (XtPointer)0},
    {XtNdeallocColors, "DeallocColors", XtRBoolean, sizeof(Boolean), OFF(dealloc_colors), XtRImmediate,
     (XtPointer)False},
    {XtNexpose, XtCCallback, XtRCallback, sizeof(XtCallbackList), OFF(expose), XtRCallback, NULL},
    {XtNnewColorScheme, XtCCallback, XtRCallback, sizeof(XtCallbackList), OFF(new_scheme), XtRCallback, NULL},
    {XtNresize, XtCCallback, XtRCallback, sizeof(XtCallbackList), OFF(resize), XtRCallback, NULL},
    {XtNmotion, XtCCallback, XtRCallback, sizeof(XtCallbackList), OFF(motion), XtRCallback, NULL},
    {XtNbtnDown, XtCCallback, XtRCallback, sizeof(XtCallbackList), OFF(btn_down), XtRCallback, NULL},
    {XtNbtnUp, XtCCallback, XtRCallback, sizeof(XtCallbackList), OFF(btn_up), XtRCallback, NULL},
    {XtNkeyDown, XtCCallback, XtRCallback, sizeof(XtCallbackList), OFF(key_down), XtRCallback, NULL},
    {XtNbtnMotion, XtCCallback, XtRCallback, sizeof(XtCallbackList), OFF(btn_motion), XtRCallback, NULL},
    {XtNenter, XtCCallback, XtRCallback, sizeof(XtCallbackList), OFF(enter), XtRCallback, NULL},
    {XtNleave, XtCCallback, XtRCallback, sizeof(XtCallbackList), OFF(leave), XtRCallback, NULL},
    {XtNcursor, XtCCursor, XtRCursor, sizeof(Cursor), OFF(cursor), XtRImmediate, (XtPointer)None},
};

/* Defines an action procedure that passes the X event itself as call data to one callback list;
   the action's parameters are ignored. */
#define ACTION(name, list)                                                              \
  static void name(Widget w, XEvent *event, String *p, Cardinal *n) {                 \
    (void)p;                                                                          \
    (void)n;                                                                          \
    XtCallCallbackList(w, ((CanvasWidget)w)->canvas.list, (XtPointer)event);         \
  }
ACTION(BtnDown, btn_down)
ACTION(BtnUp, btn_up)
ACTION(Motion, motion)
ACTION(BtnMotion, btn_motion)
ACTION(Enter, enter)
ACTION(Leave, leave)

static void KeyDown(Widget w, XEvent *event, String *p, Cardinal *n) {
  (void)p;
  (void)n;
  /* XLookupString does not end its text with a zero byte, so one byte more than the 512 offered to
     it is kept for that. */
  char text[513];
  KeySym sym;
  int len = XLookupString(&event->xkey, text, 512, &sym, NULL);
  /* Keys that yield no text, such as Shift alone, call nobody. Unlike the other actions, this one
     passes the text and not the event; it lies on the stack, so a callback that wants to keep it
     must copy it. */
  if (len < 1) return;
  text[len] = '\0';
  XtCallCallbackList(w, ((CanvasWidget)w)->canvas.key_down, (XtPointer)text);
}

/* The names on the left are what the translation table refers to; a name changed in one place must
   change in the other. */
static XtActionsRec actions[] = {
    {"BtnDown", BtnDown}, {"BtnUp", BtnUp},   {"KeyDown", KeyDown}, {"Motion", Motion},
    {"BtnMotion", BtnMotion}, {"Enter", Enter}, {"Leave", Leave},
};

static char translations[] =
    "<BtnDown>: BtnDown()\n<BtnUp>: BtnUp()\n<KeyDown>: KeyDown()\n<Motion>: Motion()\n"
    "<BtnMotion>: BtnMotion()\n<Enter>: Enter()\n<Leave>: Leave()";

/* Copies the table's sizes into the resource fields. A converted table has either no tiles or one
   tile slot per entry, so n_colors is the entry count in both cases; without a table all three are
   0. */
static void counts(CanvasWidget cw) {
  CanvasColorScheme *t = cw->canvas.scheme;
  cw->canvas.n_tiles = t ? t->n_tiles : 0;
  cw->canvas.n_pixels = t ? t->n_pixels : 0;
  cw->canvas.n_colors = cw->canvas.n_tiles ? cw->canvas.n_tiles : cw->canvas.n_pixels;
}

static void Initialize(Widget request, Widget neww, ArgList args, Cardinal *n) {
  (void)request;
  (void)args;
  (void)n;
  CanvasWidget cw = (CanvasWidget)neww;
  /* X refuses to create a window of zero width or height, so an unset size becomes 20. */
  if (cw->core.width == 0) cw->core.width = 20;
  if (cw->core.height == 0) cw->core.height = 20;
  /* The pointer from the resource belongs to the caller or to Xt's conversion cache, which may
     hand it to several widgets. The widget keeps a copy, so Destroy and SetValues can free it. */
  cw->canvas.scheme = cw->canvas.scheme ? ColorSchemeDup(cw->canvas.scheme) : NULL;
  counts(cw);
}

static void Realize(Widget w, XtValueMask *mask, XSetWindowAttributes *attr) {
  CanvasWidget cw = (CanvasWidget)w;
  /* The cursor must be in the attributes before Core's realize method creates the window, and the
     mask bit is what makes X read it. */
  if (cw->canvas.cursor != None) {
    *mask |= CWCursor;
    attr->cursor = cw->canvas.cursor;
  }
  (*coreWidgetClass->core_class.realize)(w, mask, attr);
}

/* Callbacks receive the exposed region as call data. The class asks for XtExposeCompressSeries, so
   a series of exposures arrives as one call with a merged region. */
static void Redisplay(Widget w, XEvent *event, Region region) {
  (void)event;
  XtCallCallbackList(w, ((CanvasWidget)w)->canvas.expose, (XtPointer)region);
}

/* There is no call data; the new size is already in the widget's core fields when Xt calls this. */
static void Resize(Widget w) { XtCallCallbackList(w, ((CanvasWidget)w)->canvas.resize, NULL); }

static void Destroy(Widget w) {
  static const char *lists[] = {XtNexpose, XtNresize, XtNmotion, XtNbtnDown, XtNbtnUp,
                                XtNkeyDown, XtNbtnMotion, XtNenter, XtNleave};
  for (size_t i = 0; i < sizeof lists / sizeof lists[0]; i++) XtRemoveAllCallbacks(w, (String)lists[i]);
  ColorSchemeFree(w, ((CanvasWidget)w)->canvas.scheme);
  ((CanvasWidget)w)->canvas.scheme = NULL;
}

/* Stands in for Xlib's default error handler, which would end the program, while old colours are
   being freed. It prints the error and returns, so that the widget goes on with its new table. */
static int print_free_error(Display *d, XErrorEvent *e) {
  char text[256], name[64], req[256];
  XGetErrorText(d, e->error_code, text, sizeof text);
  /* The error database is keyed by the major opcode written in decimal, so the number is turned
     into text to find the request's name. */
  snprintf(name, sizeof name, "%d", e->request_code);
  XGetErrorDatabaseText(d, "XRequest", name, "", req, sizeof req);
  fprintf(stderr,
          "X Error of failed request:  %s\n  Major opcode of failed request:  %d (%s)\n"
          "  Minor opcode of failed request:  %d\n  Resource id in failed request:  0x%lx\n"
          "  Serial number of failed request:  %lu\n  Current serial number in output stream:  %lu\n",
          text, e->request_code, req, e->minor_code, e->resourceid, e->serial, NextRequest(d) - 1);
  return 0;
}

/* Xt passes the record before and after the change. Only cursor and colour table are handled here,
   and the table is compared by pointer: another pointer with the same contents still counts as a
   new table. */
static Boolean SetValues(Widget old, Widget request, Widget neww, ArgList args, Cardinal *n) {
  (void)request;
  (void)args;
  (void)n;
  CanvasWidget o = (CanvasWidget)old, c = (CanvasWidget)neww;
  Boolean redisplay = False;
  /* Before the widget is realized there is no window to set the cursor on; Realize then picks up
     the new value. */
  if (o->canvas.cursor != c->canvas.cursor && XtIsRealized(neww))
    XDefineCursor(XtDisplay(neww), XtWindow(neww), c->canvas.cursor);
  if (o->canvas.scheme != c->canvas.scheme) {
    /* The new table is copied and counted before the old one is released, so the widget owns a
       full table by the time the callbacks run. */
    c->canvas.scheme = c->canvas.scheme ? ColorSchemeDup(c->canvas.scheme) : NULL;
    counts(c);
    if (o->canvas.scheme) {
      if (c->canvas.dealloc_colors && o->canvas.scheme->n_pixels) {
        XErrorHandler prev = XSetErrorHandler(print_free_error);
        XFreeColors(XtDisplay(neww), c->core.colormap, o->canvas.scheme->pixels, o->canvas.scheme->n_pixels, 0);
        /* X reports errors later than the request that causes them. The synchronisation makes
           errors from XFreeColors arrive while print_free_error is still installed; without it
           they would reach the previous handler. */
        XSync(XtDisplay(neww), False);
        XSetErrorHandler(prev);
      }
      ColorSchemeFree(old, o->canvas.scheme);
    }
    /* Callbacks run with the new table and counts in place, and get the widget as call data.
       Returning True afterwards makes Xt clear and expose the window. */
    XtCallCallbackList(neww, c->canvas.new_scheme, (XtPointer)neww);
    redisplay = True;
  }
  return redisplay;
}

static Boolean CvtStringToColorScheme(Display *, XrmValue *, Cardinal *, XrmValue *, XrmValue *, XtPointer *);

/* The converter needs the screen, colormap and depth of the widget, which Xt reads at these
   offsets and passes in this order. With XtCacheAll, equal strings with equal arguments share one
   converted table, which is why widgets work on copies. */
static void ClassInitialize(void) {
  static XtConvertArgRec args[] = {
      {XtWidgetBaseOffset, (XtPointer)XtOffsetOf(WidgetRec, core.screen), sizeof(Screen *)},
      {XtWidgetBaseOffset, (XtPointer)XtOffsetOf(WidgetRec, core.colormap), sizeof(Colormap)},
      {XtWidgetBaseOffset, (XtPointer)XtOffsetOf(WidgetRec, core.depth), sizeof(Cardinal)},
  };
  XtSetTypeConverter(XtRString, XtRColorScheme, CvtStringToColorScheme, args, 3, XtCacheAll, NULL);
}

/* The Core fields are given by position, so their order must follow CoreClassPart; the names in
   the comments are not checked. */
CanvasClassRec canvasClassRec = {
    {
        /* superclass */ (WidgetClass)&widgetClassRec,
        /* class_name */ "Canvas",
        /* widget_size */ sizeof(CanvasRec),
        /* class_initialize */ ClassInitialize,
        /* class_part_initialize */ NULL,
        /* class_inited */ False,
        /* initialize */ Initialize,
        /* initialize_hook */ NULL,
        /* realize */ Realize,
        /* actions */ actions,
        /* num_actions */ XtNumber(actions),
        /* resources */ resources,
        /* num_resources */ XtNumber(resources),
        /* xrm_class */ NULLQUARK,
        /* compress_motion */ True,
        /* compress_exposure */ XtExposeCompressSeries,
        /* compress_enterleave */ True,
        /* visible_interest */ False,
        /* destroy */ Destroy,
        /* resize */ Resize,
        /* expose */ Redisplay,
        /* set_values */ SetValues,
        /* set_values_hook */ NULL,
        /* set_values_almost */ XtInheritSetValuesAlmost,
        /* get_values_hook */ NULL,
        /* accept_focus */ NULL,
        /* version */ XtVersion,
        /* callback_private */ NULL,
        /* tm_table */ translations,
        /* query_geometry */ NULL,
        /* display_accelerator */ XtInheritDisplayAccelerator,
        /* extension */ NULL,
    },
    {0},
};
WidgetClass canvasWidgetClass = (WidgetClass)&canvasClassRec;

/* ---- colour tables ---- */

CanvasColorScheme *ColorSchemeDup(const CanvasColorScheme *t) {
  CanvasColorScheme *c = (CanvasColorScheme *)XtCalloc(1, sizeof *c);
  *c = *t;
  /* The assignment above also copied the source's array pointers. They are cleared so that an
     array which is not duplicated below stays NULL and is not freed twice. */
  c->pixels = NULL, c->colors = NULL, c->tiles = NULL;
  if (t->n_pixels) {
    c->pixels = (Pixel *)XtMalloc(sizeof(Pixel) * t->n_pixels);
    memcpy(c->pixels, t->pixels, sizeof(Pixel) * t->n_pixels);
    c->colors = (XColor *)XtMalloc(sizeof(XColor) * t->n_pixels);
    memcpy(c->colors, t->colors, sizeof(XColor) * t->n_pixels);
  }
  if (t->tiles && t->n_tiles) {
    /* Copies pixmap identifiers only; both tables then name the same pixmaps on the server. */
    c->tiles = (Pixmap *)XtMalloc(sizeof(Pixmap) * t->n_tiles);
    memcpy(c->tiles, t->tiles, sizeof(Pixmap) * t->n_tiles);
  }
  return c;
}

/* Releases the client's memory only: colour cells and tile pixmaps on the server stay as they are.
   XtFree ignores NULL, so a table without tiles needs no test. */
void ColorSchemeFree(Widget w, CanvasColorScheme *t) {
  (void)w;
  if (!t) return;
  XtFree((char *)t->pixels);
  XtFree((char *)t->colors);
  XtFree((char *)t->tiles);
  XtFree((char *)t);
}

int break_into_tokens(const char *text, int *count_out, char ***tokens_out, char **copy_out) {
  /* The tokens point into this copy, which is cut up in place. The caller frees two blocks, the
     token array and the copy, also when the count is 0; NULL text counts as empty. */
  char *copy = XtNewString(text ? text : "");
  size_t cap = 8;
  int n = 0;
  char **tok = (char **)XtMalloc(sizeof(char *) * cap);
  char *p = copy;
  for (;;) {
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v') p++;
    if (!*p) break;
    char *start;
    /* Quotes let a colour name contain blanks: red 3 "light blue" gives the three tokens red, 3
       and light blue. A quote that is not closed runs to the end of the text. */
    if (*p == '"' || *p == '\'') {
      char q = *p++;
      start = p;
      while (*p && *p != q) p++;
    } else {
      start = p;
      while (*p && !(*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\f' || *p == '\v')) p++;
    }
    if ((size_t)n == cap) tok = (char **)XtRealloc((char *)tok, sizeof(char *) * (cap *= 2));
    tok[n++] = start;
    /* Overwrites the blank or closing quote and steps past it. At the end of the text p stays on
       the zero byte, which ends the loop. */
    if (*p) *p++ = '\0';
  }
  *count_out = n;
  *tokens_out = tok;
  *copy_out = copy;
  return n;
}

/* Sets the bits whose threshold in the repeated 4x4 matrix is below k, so k of every 16 pixels are
   set: none for 0, all for 16. X bitmap data has the leftmost pixel in the lowest bit; for k = 1
   the first byte is 0x11, columns 0 and 4. */
void canvas_halftone_bits(int k, unsigned char out[32]) {
  static const int bayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  memset(out, 0, 32);
  for (int row = 0; row < 16; row++)
    for (int col = 0; col < 16; col++)
      if (bayer[row % 4][col % 4] < k) out[row * 2 + col / 8] |= (unsigned char)(1 << (col % 8));
}

/* Only the start of a token is looked at, so "3x" is taken as a number; a colour name such as
   "honeydew" is not a halftone, because a digit must follow the h. */
static int is_number(const char *t) { return t[0] >= '0' && t[0] <= '9'; }
static int is_halftone(const char *t) { return t[0] == 'h' && t[1] >= '0' && t[1] <= '9'; }

long canvas_token_count(const char *t) {
  const char *p = t[0] == 'h' ? t + 1 : t;
  long v = 0;
  for (; *p >= '0' && *p <= '9'; p++) {
    v = v * 10 + (*p - '0');
    /* Stopping here keeps v at 65536 or less before the next multiplication, so the largest
       intermediate value is 655369. */
    if (v > CANVAS_MAX_COLORS) return CANVAS_MAX_COLORS + 1;
  }
  return v;
}

/* Xt's default handler for this message ends the program. Callers free their blocks first and
   return False afterwards, which serves an installed handler that returns. */
static void cvt_error(Display *d, const char *type, const char *text, String *params, Cardinal np) {
  XtAppErrorMsg(XtDisplayToApplicationContext(d), "cvtStringToColorScheme", (String)type, "XtToolkitError",
                (String)text, params, &np);
}

static Boolean CvtStringToColorScheme(Display *d, XrmValue *args, Cardinal *nargs, XrmValue *from, XrmValue *to,
                                      XtPointer *data) {
  (void)data;
  static CanvasColorScheme result;
  if (*nargs != 3) {
    cvt_error(d, "wrongParameters", "String to color scheme conversion needs screen, colormap, and depth.", NULL, 0);
    return False;
  }
  Screen *screen = *(Screen **)args[0].addr;
  Colormap cmap = *(Colormap *)args[1].addr;
  int depth = (int)*(Cardinal *)args[2].addr;
  int nt;
  char **tok, *copy;
  break_into_tokens((const char *)from->addr, &nt, &tok, &copy);
  long entries = 0, halftones = 0;
  const char *bad = NULL;
  for (int i = 0; i < nt && !bad; i++) {
    if (is_number(tok[i]) || is_halftone(tok[i])) {
      /* A count must have a colour name directly on both sides, so "red 3 4 blue" is refused. The
         allocation loop relies on this when it reads parsed[prev] and parsed[next]. */
      int ok = i > 0 && i < nt - 1 && !is_number(tok[i - 1]) && !is_halftone(tok[i - 1]);
      if (!ok)
        bad = is_number(tok[i]) ? "Numbers can only come between color names."
                                : "Halftone numbers can only come between color names.";
      long v = canvas_token_count(tok[i]);
      if (is_halftone(tok[i])) halftones += v;
      entries += v;
    } else {
      entries++;
    }
    /* Every entry is a colour the server allocates (and a halftone a pixmap of
       its own): an immense count would hold the window's start for hours. */
    if (!bad && entries > CANVAS_MAX_COLORS) bad = "Too many colors in colors resource (at most 65536).";
  }
  /* Halftone entries do not count here: "black h3 white" makes five entries, of which two are
     colours, and is accepted. */
  if (!bad && entries - halftones < 2) bad = "Need to specify at least two colors in colors resource.";
  if (bad) {
    XtFree(copy);
    XtFree((char *)tok);
    cvt_error(d, "badResource", bad, NULL, 0);
    return False;
  }
  /* Parse every colour token; pixel -1 marks "not yet allocated". */
  XColor *parsed = (XColor *)XtCalloc(nt ? nt : 1, sizeof(XColor));
  char *allocated = XtCalloc(nt ? nt : 1, 1);
  for (int i = 0; i < nt; i++) {
    if (is_number(tok[i]) || is_halftone(tok[i])) continue;
    /* XParseColor fills in the red, green and blue values without allocating a cell. All names are
       checked in this pass, so a misspelt one is reported before the allocation loop starts. */
    if (!XParseColor(d, cmap, tok[i], &parsed[i])) {
      /* Formatted here: the toolkit leaves parameters unformatted for a privileged user. */
      char text[300];
      snprintf(text, sizeof text, "Cannot parse color string \"%s\".", tok[i]);
      XtFree((char *)parsed);
      XtFree(allocated);
      XtFree(copy);
      XtFree((char *)tok);
      cvt_error(d, "badResource", text, NULL, 0);
      return False;
    }
  }
  CanvasColorScheme *t = &result;
  memset(t, 0, sizeof *t);
  t->pixels = (Pixel *)XtMalloc(sizeof(Pixel) * (entries ? entries : 1));
  t->colors = (XColor *)XtMalloc(sizeof(XColor) * (entries ? entries : 1));
  /* One halftone is enough to give every entry a tile slot, with None for the solid ones. An index
     therefore means the same entry in pixels, colors and tiles. */
  if (halftones) t->tiles = (Pixmap *)XtMalloc(sizeof(Pixmap) * entries);
  int k = 0, failed = 0;
  char msg[200];
  int prev = -1;
  Window root = RootWindowOfScreen(screen);
  for (int i = 0; i < nt && !failed; i++) {
    /* Finds the next colour token, the right-hand end of a blend or halftone run; prev holds the
       left-hand end. */
    int next = i + 1;
    while (next < nt && (is_number(tok[next]) || is_halftone(tok[next]))) next++;
    if (!is_number(tok[i]) && !is_halftone(tok[i])) {
      /* A halftone before this token may already have allocated the colour, as its tiles need the
         pixel of both ends. The flag prevents a second allocation. */
      if (!allocated[i]) {
        if (!XAllocColor(d, cmap, &parsed[i])) {
          snprintf(msg, sizeof msg, "Cannot allocate named color(\"%s\"=#%04x%04x%04x).", tok[i], parsed[i].red,
                   parsed[i].green, parsed[i].blue);
          failed = 1;
          break;
        }
        allocated[i] = 1;
      }
      t->pixels[k] = parsed[i].pixel;
      t->colors[k] = parsed[i];
      if (t->tiles) t->tiles[k] = None;
      k++;
      prev = i;
    } else if (is_number(tok[i])) {
      int N = (int)canvas_token_count(tok[i]);
      XColor A = parsed[prev], B = parsed[next];
      for (int j = 1; j <= N; j++) {
        XColor c;
        memset(&c, 0, sizeof c);
        /* Weighted mean of both ends in N + 1 equal steps, the ends themselves left out. "black 3
           white" gives 65535 * j / 4, that is 16383, 32767 and 49151. */
        c.red = (unsigned short)(((long)j * B.red + (long)(N + 1 - j) * A.red) / (N + 1));
        c.green = (unsigned short)(((long)j * B.green + (long)(N + 1 - j) * A.green) / (N + 1));
        c.blue = (unsigned short)(((long)j * B.blue + (long)(N + 1 - j) * A.blue) / (N + 1));
        c.flags = DoRed | DoGreen | DoBlue;
        if (!XAllocColor(d, cmap, &c)) {
          snprintf(msg, sizeof msg, "Cannot allocate named color(#%04x%04x%04x).", c.red, c.green, c.blue);
          failed = 1;
          break;
        }
        t->pixels[k] = c.pixel;
        t->colors[k] = c;
        if (t->tiles) t->tiles[k] = None;
        k++;
      }
    } else {
      int N = (int)canvas_token_count(tok[i]);
      if (!allocated[next]) {
        if (!XAllocColor(d, cmap, &parsed[next])) {
          snprintf(msg, sizeof msg, "Cannot allocate named color(\"%s\"=#%04x%04x%04x).", tok[next],
                   parsed[next].red, parsed[next].green, parsed[next].blue);
          failed = 1;
          break;
        }
        allocated[next] = 1;
      }
      XColor A = parsed[prev], B = parsed[next];
      for (int j = 0; j < N; j++) {
        unsigned char bits[32];
        /* Spreads N patterns evenly between the two colours: N = 3 gives 17/4, 34/4 and 51/4, so
           4, 8 and 12 of 16 pixels in the right-hand colour B on a ground of A. */
        canvas_halftone_bits(((j + 1) * 17 / (N + 1)) % 17, bits);
        Pixmap tile = XCreatePixmapFromBitmapData(d, root, (char *)bits, 16, 16, B.pixel, A.pixel, depth);
        if (tile == None) {
          snprintf(msg, sizeof msg, "Cannot create halftone tile.");
          failed = 1;
          break;
        }
        /* Each halftone also has a solid colour, which CanvasSetGCColor uses when tiles are not
           wanted. The first half takes the left end: for N = 3, entries 0 and 1 are A and entry 2
           is B. */
        XColor c = j < (N + 1) / 2 ? A : B;
        t->pixels[k] = c.pixel;
        t->colors[k] = c;
        t->tiles[k] = tile;
        k++;
      }
    }
  }
  /* A failure message is already formatted in msg by now, so the tokens it quotes may be released
     before it is reported. */
  XtFree((char *)parsed);
  XtFree(allocated);
  XtFree(copy);
  XtFree((char *)tok);
  if (failed) {
    XtFree((char *)t->pixels);
    XtFree((char *)t->colors);
    XtFree((char *)t->tiles);
    memset(t, 0, sizeof *t);
    cvt_error(d, "badResource", msg, NULL, 0);
    return False;
  }
  t->n_pixels = k;
  t->n_tiles = t->tiles ? k : 0;
  /* The arrays move to a structure of their own on the heap. The static one is cleared at the next
     conversion, which must not touch a table already handed out. */
  CanvasColorScheme *out = (CanvasColorScheme *)XtMalloc(sizeof *out);
  *out = *t;
  if (to->addr) {
    if (to->size < sizeof(CanvasColorScheme *)) {
      to->size = sizeof(CanvasColorScheme *);
      return False;
    }
    *(CanvasColorScheme **)to->addr = out;
  } else {
    /* When the caller gives no space, Xt's convention is to return the address of static storage;
       the pointer in it holds until the next conversion overwrites it. */
    static CanvasColorScheme *static_out;
    static_out = out;
    to->addr = (XPointer)&static_out;
  }
  to->size = sizeof(CanvasColorScheme *);
  return True;
}

/* ---- colour lookups ---- */

typedef struct {
  int number;
  XColor color;
} true_entry;
/* Direct colours by their negative index, most recently used first, for all canvases together. */
static true_entry true_cache[256];
static int true_count = 0;

void CanvasValidateColorAttributes(Widget canvas, CanvasColorAttributes *a) {
  CanvasWidget cw = (CanvasWidget)canvas;
  if (a->index < 0) {
    a->tile = None;
    for (int i = 0; i < true_count; i++)
      if (true_cache[i].number == a->index) {
        /* The entry is saved before the i entries in front of it move down one place, because that
           move overwrites its slot. */
        true_entry e = true_cache[i];
        memmove(&true_cache[1], &true_cache[0], sizeof(true_entry) * i);
        true_cache[0] = e;
        a->pixel = e.color.pixel;
        a->color = e.color;
        return;
      }
    XColor c;
    memset(&c, 0, sizeof c);
    if (a->index < -1000) {
      /* Below -1000 the index carries a colour: -1001 minus the 24-bit RGB value. Pure red,
         16711680, is index -16712681. Multiplying by 257 stretches 0..255 to 0..65535. Indices
         from -1 to -1000 leave the colour black. */
      long v = -(long)a->index - 1001;
      c.red = (unsigned short)(((v >> 16) & 255) * 257);
      c.green = (unsigned short)(((v >> 8) & 255) * 257);
      c.blue = (unsigned short)((v & 255) * 257);
    }
    c.flags = DoRed | DoGreen | DoBlue;
    Display *d = XtDisplay(canvas);
    XAllocColor(d, DefaultColormap(d, DefaultScreen(d)), &c);
    /* The count grows first, so the move shifts the older entries by one place; once 256 are held,
       the least recently used one falls off the end. */
    if (true_count < 256) true_count++;
    memmove(&true_cache[1], &true_cache[0], sizeof(true_entry) * (true_count - 1));
    true_cache[0].number = a->index;
    true_cache[0].color = c;
    a->pixel = c.pixel;
    a->color = c;
    return;
  }
  CanvasColorScheme *t = cw->canvas.scheme;
  if (!t || t->n_pixels == 0) {
    a->tile = None;
    a->pixel = 0;
    memset(&a->color, 0, sizeof a->color);
    return;
  }
  /* Indices beyond the table wrap round: in a table of 4 entries, index 5 is entry 1. */
  a->tile = t->tiles && t->n_tiles ? t->tiles[a->index % t->n_tiles] : None;
  a->pixel = t->pixels[a->index % t->n_pixels];
  a->color = t->colors[a->index % t->n_pixels];
}

/* Both branches set the fill style, because the GC keeps what an earlier call left in it. */
void CanvasSetGCColor(Display *display, GC gc, const CanvasColorAttributes *a, int no_tile) {
  if (!no_tile && a->tile != None) {
    XSetTile(display, gc, a->tile);
    XSetFillStyle(display, gc, FillTiled);
  } else {
    XSetForeground(display, gc, a->pixel);
    XSetFillStyle(display, gc, FillSolid);
  }
}
