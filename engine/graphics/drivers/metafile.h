/*
 * metafile.h — the Windows Metafile (WMF) and Enhanced Metafile (EMF) file
 * devices: their shared private state, the metafile record layer and the
 * geometry both use.
 *
 * The two devices are one device with two file formats.  Drawing is in
 * metafile units of 1/1000 inch with y up; every page is a file of its own,
 * named from a template whose run of '#' becomes the page number.  The
 * device caches the metafile's pen, brush, font, text colour and alignment
 * and writes a new object only when the graphics parameters ask for one.
 * Every pen written is solid: dashed lines are cut into dashes by the device
 * and each dash is written as a filled polygon as wide as the line.
 *
 * Records are collected in a buffer and written to the page file in large
 * pieces; every field is stored little-endian byte by byte, whatever the
 * host.  Points are held as 32-bit pairs in both formats; the WMF writer
 * keeps them within the signed 16-bit range its records hold.
 */
#ifndef VOREL_GRAPHICS_DRIVERS_METAFILE_H
#define VOREL_GRAPHICS_DRIVERS_METAFILE_H

#include <cstdint>
#include <string>
#include <vector>

#include "core/s_types.h"
#include "graphics/device/device.h"

namespace mf {

enum format { WMF = 0, EMF = 1 };

struct point {
  int32_t x, y;
  bool operator==(const point &o) const { return x == o.x && y == o.y; }
  bool operator!=(const point &o) const { return !(*this == o); }
};

/* Object kinds of the object table. */
enum { OBJ_PEN = 0, OBJ_BRUSH = 1, OBJ_FONT = 2, OBJ_OTHER = 3 };

/* The logical object of a pen, a brush or a font. */
struct logobj {
  int32_t style = 0, width_x = 0, width_y = 0;  // pen (style also brush)
  uint32_t color = 0;                           // pen, brush
  int32_t hatch = 0;                            // brush
  int32_t height = 0, width = 0, escapement = 0, orientation = 0, weight = 0;  // font
  uint8_t bytes[8] = {0, 0, 0, 0, 0, 0, 0, 0};  // italic ... pitch and family
  char face[32] = {0};                          // NUL-terminated, at most 31 characters
};

struct hdc;

struct hobject {
  int32_t hType;
  int32_t hObjectID;  // -1 before selection
  hdc *owner;
  logobj obj;
};

/* One open page file. */
struct hdc {
  format fmt = WMF;
  int fd = -1;
  int64_t placeable_pos = -1, header_pos = -1;
  int failed = 0;
  std::vector<uint8_t> buf;  // records not yet written to the file
  uint32_t size = 0;         // WMF: words after the placeable header; EMF: bytes
  uint32_t n_records = 0;    // EMF
  uint32_t n_objects = 0;    // WMF: highest index + 1; EMF: slots taken
  uint32_t max_record = 0;   // WMF: largest record in words
  int32_t max_slot = 0;      // EMF: highest slot used
  int32_t ext_x = 0, ext_y = 0;
  int frame_set = 0;         // EMF: the frame is written once the extent is set
  hobject *handle[256] = {nullptr};
  hobject *selected[4] = {nullptr, nullptr, nullptr, nullptr};
};

/* The device's private state. */
struct state {
  format fmt;
  hdc *dc;
  std::string *templ;
  int64_t page;
  int64_t n_colors;
  std::vector<int32_t> *colors;
  std::vector<int64_t> *image_map, *text_map, *polygon_map, *line_map;
  int64_t image_color, text_color, brush_color, pen_color;
  int64_t bg_color;
  int64_t pen_lty, pen_lwd, lwd_unit;
  int64_t font_srt, font_height;
  double text_adj;
  std::vector<std::string> *fonts;
  int64_t font_num;
  point line_buf[6];
  int64_t n_line_buf;
  int64_t fill_bg, gray;
  int32_t polydash_isDashed, polydash_lineWidth, polydash_joinType, polydash_lineDash;
  point polydash_curPoint, polydash_prevPoint;
  int32_t polydash_connected, polydash_dashOffset;
  int32_t outside_warned;  // a WMF label's characters beyond Latin-1 were reported
};

/* The current device's state. */
state *cur();

/* ---- Record layer (metafile_records.cpp) ---------------------------------- */

/* Opens the page file of page n of the template (creating it afresh) and
 * writes its headers; the name used is returned in `name`.  Null with a
 * warning when the file cannot be opened. */
hdc *CreateMetaFile(format fmt, const std::string &templ, int64_t n, std::string &name);
void DeleteMetaFile(hdc *dc);
void SaveDC(hdc *dc);
void RestoreDC(hdc *dc);
void SetMapMode(hdc *dc, int mode);
void SetBkMode(hdc *dc, int mode);
void SetWindowExt(hdc *dc, int32_t x, int32_t y);
void SetWindowOrg(hdc *dc, int32_t x, int32_t y);
void SetViewportExt(hdc *dc, int32_t x, int32_t y);
void SetTextColor(hdc *dc, uint32_t color);
void SetTextAlign(hdc *dc, int align);
/* A text of n characters: WMF writes each as one byte of the font's character
 * set (the caller gives codes below 256), EMF as one 16-bit UTF-16 unit. */
void TextOut(hdc *dc, int32_t x, int32_t y, const uint16_t *chars, int64_t n);
void PolylineRecord(hdc *dc, const point *p, int64_t n);
void PolygonRecord(hdc *dc, const point *p, int64_t n);
void Rectangle(hdc *dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void SetPixel(hdc *dc, int32_t x, int32_t y, uint32_t color);
hobject *CreatePenIndirect(int32_t style, int32_t width, uint32_t color);
hobject *CreateBrushIndirect(int32_t style, uint32_t color, int32_t hatch);
hobject *CreateFontIndirect(const logobj &font);
hobject *SelectObject(hdc *dc, hobject *obj);
void DeleteObject(hobject *obj);

/* The largest coordinate a record of the format holds. */
int32_t coord_limit(format fmt);

/* ---- Geometry (metafile_geometry.cpp) ------------------------------------- */

/* The file name of page n: the template's run of '#' (at most 20) replaced by
 * the number, zero-padded to the run's width; with no '#', the number goes in
 * front of the file's base name (none for page 1). */
std::string make_filename(const std::string &templ, int64_t n);
/* Clips the segment (x, y) to the box; -1 nothing visible, 0 unchanged,
 * else the number of edges an end was moved to. */
int clip_line(const float *x, const float *y, const float *cx, const float *cy, float *ox, float *oy);
void init_line_buf(state *s);
void add_to_line_buf(state *s, const float *x, const float *y);
void flush_line_buf(state *s);
void dev_marks(float *x, float *y, s_int n, int symbol);
/* A polyline, dashed or not, in the device's current pen. */
void thickdashpoly(state *s, const point *p, int64_t n);

/* The little-endian stores every record uses. */
inline void put16(std::vector<uint8_t> &b, uint32_t v) {
  b.push_back((uint8_t)(v & 0xff));
  b.push_back((uint8_t)((v >> 8) & 0xff));
}
inline void put32(std::vector<uint8_t> &b, uint32_t v) {
  put16(b, v & 0xffff);
  put16(b, v >> 16);
}

}  // namespace mf

#endif
