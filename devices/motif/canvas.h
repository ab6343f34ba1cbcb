/*
 * canvas.h — the Canvas widget: the plot area of every window.  It owns a
 * colour table (resource colorScheme, converted from a colour specification
 * string with interpolated colours and halftone tiles) and turns pointer,
 * key, exposure and resize events into callback lists.
 */
#ifndef VOREL_MOTIF_CANVAS_H
#define VOREL_MOTIF_CANVAS_H

#include <X11/Intrinsic.h>

#ifdef __cplusplus
extern "C" {
#endif

extern WidgetClass canvasWidgetClass;

#ifndef XtNcolorScheme
#define XtNcolorScheme "colorScheme"
#endif
#ifndef XtCColorScheme
#define XtCColorScheme "ColorScheme"
#endif
#ifndef XtRColorScheme
#define XtRColorScheme "ColorScheme"
#endif
#ifndef XtNnColors
#define XtNnColors "nColors"
#endif
#ifndef XtNnPixels
#define XtNnPixels "nPixels"
#endif
#ifndef XtNnTiles
#define XtNnTiles "nTiles"
#endif
#ifndef XtNdeallocColors
#define XtNdeallocColors "deallocColors"
#endif
#ifndef XtNnewColorScheme
#define XtNnewColorScheme "newColorScheme"
#endif
#ifndef XtNbtnMotion
#define XtNbtnMotion "btnMotion"
#endif
#ifndef XtNbtnDown
#define XtNbtnDown "btnDown"
#endif
#ifndef XtNbtnUp
#define XtNbtnUp "btnUp"
#endif
#ifndef XtNkeyDown
#define XtNkeyDown "keyDown"
#endif
#ifndef XtNenter
#define XtNenter "enter"
#endif
#ifndef XtNleave
#define XtNleave "leave"
#endif
#ifndef XtNmotion
#define XtNmotion "motion"
#endif
#ifndef XtNexpose
#define XtNexpose "expose"
#endif
#ifndef XtNcursor
#define XtNcursor "cursor"
#endif
#ifndef XtNresize
#define XtNresize "resize"
#endif

/* A colour table: entry i is pixel i, tile i (None for a solid colour) and colour i. */
typedef struct {
  Pixel *pixels;
  int n_pixels;
  Pixmap *tiles; /* NULL when the specification has no halftones */
  int n_tiles;
  XColor *colors;
} CanvasColorScheme;

/* In-out argument of the colour lookups: index in, the rest out. */
typedef struct {
  int index;
  Pixel pixel;
  Pixmap tile;
  XColor color;
} CanvasColorAttributes;

CanvasColorScheme *ColorSchemeDup(const CanvasColorScheme *table);
void ColorSchemeFree(Widget w, CanvasColorScheme *table);
void CanvasValidateColorAttributes(Widget canvas, CanvasColorAttributes *attributes);
void CanvasSetGCColor(Display *display, GC gc, const CanvasColorAttributes *attributes, int no_tile);
/* Splits a copy of text at white space; a token starting with a quote runs to the next equal quote
   (the quotes are dropped).  Returns the count; *tokens points into one allocation (free tokens[0]'s
   block through the returned *copy). */
int break_into_tokens(const char *text, int *count_out, char ***tokens_out, char **copy_out);
/* The most entries a colour table may have: more colours than the 16-bit
   components can tell apart between two given colours, and few enough that
   allocating them at start-up takes a moment, not hours. */
#define CANVAS_MAX_COLORS 65536
/* The entries a number or halftone token adds ("12" or "h12"), read without
   overflow: values beyond CANVAS_MAX_COLORS count as CANVAS_MAX_COLORS + 1. */
long canvas_token_count(const char *token);
/* The halftone pattern k (0..16) as 16x16 X bitmap data, 32 bytes. */
void canvas_halftone_bits(int k, unsigned char out[32]);

#ifdef __cplusplus
}
#endif
#endif
