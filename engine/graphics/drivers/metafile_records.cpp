/*
 * metafile_records.cpp — the record layer of the WMF and EMF devices: page
 * files, headers, records and the metafile's object table.
 *
 * A WMF page file is the 22-byte placeable header, the 18-byte metafile
 * header, the records (size in 16-bit words, function, parameter words) and
 * the end record.  An EMF page file is the 108-byte header record, the
 * records (type, size in bytes, 32-bit data) and the end-of-file record.
 * Both headers are written when the file is opened and again, with their
 * final counts, when it is closed.  Records go through a buffer that is
 * written out in large pieces; the first failed write stops all further
 * output to the file.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/evaluator/errors.h"
#include "graphics/drivers/devfile.h"
#include "graphics/drivers/metafile.h"

namespace mf {

namespace {

const size_t flush_at = 1 << 20;

/* Writes the pending records to the file. */
void flush_buf(hdc *dc) {
  if (dc->failed) {
    dc->buf.clear();
    return;
  }
  const uint8_t *p = dc->buf.data();
  size_t left = dc->buf.size();
  while (left > 0) {
    ssize_t w = ::write(dc->fd, p, left);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      S_warning("Cannot write metafile record");
      dc->failed = 1;
      break;
    }
    p += w;
    left -= (size_t)w;
  }
  dc->buf.clear();
}

/* Accounts for one record of `bytes` bytes in the header. */
void count_record(hdc *dc, uint32_t bytes) {
  if (dc->fmt == WMF) {
    uint32_t words = bytes / 2;
    dc->size += words;
    if (words > dc->max_record) dc->max_record = words;
  } else {
    dc->size += bytes;
    dc->n_records += 1;
  }
  if (dc->buf.size() >= flush_at) flush_buf(dc);
}

/* A WMF record with 16-bit parameter words. */
void wmf_record(hdc *dc, int function, std::initializer_list<uint32_t> words) {
  if (dc->failed) return;
  uint32_t size = 3 + (uint32_t)words.size();
  put32(dc->buf, size);
  put16(dc->buf, (uint32_t)function);
  for (uint32_t w : words) put16(dc->buf, w);
  count_record(dc, 2 * size);
}

/* One EMF record with 32-bit data words (wmf_record is its WMF counterpart). */
void wmf_write_record(hdc *dc, uint32_t type, std::initializer_list<uint32_t> words) {
  if (dc->failed) return;
  uint32_t size = 8 + 4 * (uint32_t)words.size();
  put32(dc->buf, type);
  put32(dc->buf, size);
  for (uint32_t w : words) put32(dc->buf, w);
  count_record(dc, size);
}

/* The two halves of a 32-bit value as WMF words, low first. */
inline uint32_t lo(uint32_t v) { return v & 0xffff; }
inline uint32_t hi(uint32_t v) { return v >> 16; }

/* A coordinate as a signed 16-bit word. */
inline uint32_t c16(int32_t v) {
  if (v > 32767) v = 32767;
  if (v < -32767) v = -32767;
  return (uint32_t)(uint16_t)(int16_t)v;
}

std::vector<uint8_t> placeable_bytes(const hdc *dc) {
  std::vector<uint8_t> b;
  put32(b, 0x9AC6CDD7u);
  put16(b, 0);
  put16(b, 0);
  put16(b, 0);
  put16(b, c16(dc->ext_x < 0 ? -dc->ext_x : dc->ext_x));
  put16(b, c16(dc->ext_y < 0 ? -dc->ext_y : dc->ext_y));
  put16(b, 1000);
  put32(b, 0);
  uint32_t sum = 0;  // exclusive-or of the ten words before the checksum
  for (int i = 0; i < 20; i += 2) sum ^= (uint32_t)b[i] | ((uint32_t)b[i + 1] << 8);
  put16(b, sum);
  return b;
}

std::vector<uint8_t> wmf_header_bytes(const hdc *dc) {
  std::vector<uint8_t> b;
  put16(b, 1);
  put16(b, 9);
  put16(b, 0x0300);
  put32(b, dc->size);
  put16(b, dc->n_objects);
  put32(b, dc->max_record);
  put16(b, 0);
  return b;
}

std::vector<uint8_t> write_meta_header(const hdc *dc, bool final) {
  std::vector<uint8_t> b;
  put32(b, 1);
  put32(b, 108);
  // The page is mapped onto the whole reference device (1280 by 1024 pixels,
  // 320 by 240 mm), so that is the picture readers are told of: its bounds in
  // device pixels and its frame in 0.01 mm, both inclusive.
  int32_t bounds[4] = {0, 0, final ? 1280 - 1 : 0, final ? 1024 - 1 : 0};
  for (int32_t v : bounds) put32(b, (uint32_t)v);
  int32_t frame[4] = {0, 0, dc->frame_set ? 320 * 100 - 1 : 0, dc->frame_set ? 240 * 100 - 1 : 0};
  for (int32_t v : frame) put32(b, (uint32_t)v);
  put32(b, 0x464D4520u);
  put32(b, 0x10000);
  put32(b, dc->size);
  put32(b, dc->n_records);
  // Handle indices run below the count, slot 0 being reserved.
  uint32_t handles = dc->n_objects;
  if ((int64_t)handles < (int64_t)dc->max_slot + 1) handles = (uint32_t)dc->max_slot + 1;
  put16(b, handles);
  put16(b, 0);
  put32(b, 0);
  put32(b, 0);
  put32(b, 0);
  put32(b, 1280);
  put32(b, 1024);
  put32(b, 320);
  put32(b, 240);
  put32(b, 0);
  put32(b, 0);
  put32(b, 0);
  put32(b, 320000);
  put32(b, 240000);
  return b;
}

/* Writes bytes at a position of the file; false on failure. */
bool write_at(hdc *dc, int64_t pos, const std::vector<uint8_t> &b) {
  size_t done = 0;
  while (done < b.size()) {
    ssize_t w = ::pwrite(dc->fd, b.data() + done, b.size() - done, (off_t)(pos + (int64_t)done));
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return false;
    done += (size_t)w;
  }
  return true;
}

/* Opens a new page file: the first free number from n upwards, each name
 * created exclusively so that no existing file (or link) is written through. */
int open_page_file(format fmt, const std::string &templ, int64_t n, std::string &name) {
  bool numbered = templ.find('#') != std::string::npos;
  if (!numbered && n == 1) {
    name = templ;
    return ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  }
  for (int64_t k = n; k >= 1 && k <= 9999999; k++) {
    name = make_filename(templ, k);
    int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  (void)fmt;
  S_error("All files of form %s for %ld<=number<10000000 are in use, please remove files or choose another "
          "template.  You may have to restart wmf.graph().",
          templ.c_str(), (long)n);
}

/* The EMF records that create a pen, a brush and a font in handle slot id. */
void writeCreatePenIndirectEMR(hdc *dc, uint32_t id, const logobj &l) {
  wmf_write_record(dc, 38, {id, (uint32_t)l.style & 0xffff, (uint32_t)l.width_x, (uint32_t)l.width_y, l.color});
}

void writeCreateBrushIndirectEMR(hdc *dc, uint32_t id, const logobj &l) {
  wmf_write_record(dc, 39, {id, (uint32_t)l.style & 0xffff, l.color, (uint32_t)l.hatch & 0xffff});
}

void writeCreateFontIndirectEMR(hdc *dc, uint32_t id, const logobj &l) {
  if (dc->failed) return;
  size_t start = dc->buf.size();
  put32(dc->buf, 82);
  put32(dc->buf, 332);
  put32(dc->buf, id);
  int32_t f5[5] = {l.height, l.width, l.escapement, l.orientation, l.weight};
  for (int32_t v : f5) put32(dc->buf, (uint32_t)v);
  for (int i = 0; i < 8; i++) dc->buf.push_back(l.bytes[i]);
  size_t len = strnlen(l.face, 31);
  for (size_t i = 0; i < len; i++) put16(dc->buf, (uint8_t)l.face[i]);
  dc->buf.resize(start + 332, 0);
  count_record(dc, 332);
}

void write_creation(hdc *dc, hobject *o) {
  const logobj &l = o->obj;
  uint32_t id = (uint32_t)o->hObjectID;
  if (dc->fmt == WMF) {
    switch (o->hType) {
      case OBJ_PEN:
        wmf_record(dc, 0x02FA, {(uint32_t)l.style & 0xffff, c16(l.width_x), c16(l.width_y), lo(l.color),
                                hi(l.color), 0x0022});
        return;
      case OBJ_BRUSH:
        wmf_record(dc, 0x02FC, {(uint32_t)l.style & 0xffff, lo(l.color), hi(l.color), (uint32_t)l.hatch & 0xffff});
        return;
      case OBJ_FONT: {
        if (dc->failed) return;
        size_t len = strnlen(l.face, 31);
        uint32_t name_words = (uint32_t)(len + 3) / 2;
        uint32_t size = 12 + name_words;
        put32(dc->buf, size);
        put16(dc->buf, 0x02FB);
        int32_t f5[5] = {l.height, l.width, l.escapement, l.orientation, l.weight};
        for (int32_t v : f5) put16(dc->buf, (uint32_t)(uint16_t)(int16_t)v);
        for (int i = 0; i < 8; i++) dc->buf.push_back(l.bytes[i]);
        for (uint32_t i = 0; i < 2 * name_words; i++) dc->buf.push_back(i < len ? (uint8_t)l.face[i] : 0);
        count_record(dc, 2 * size);
        return;
      }
      case OBJ_OTHER: return;
    }
  } else {
    switch (o->hType) {
      case OBJ_PEN: writeCreatePenIndirectEMR(dc, id, l); return;
      case OBJ_BRUSH: writeCreateBrushIndirectEMR(dc, id, l); return;
      case OBJ_FONT: writeCreateFontIndirectEMR(dc, id, l); return;
      case OBJ_OTHER: return;
    }
  }
  S_warning("Unrecognized hObject->hType (%d)\n", (int)o->hType);
}

/* The slot an object takes in the page's object table. */
int32_t assign_object_meta_id(hdc *dc, hobject *o) {
  if (o->owner) {
    if (o->owner == dc && o->hObjectID >= 0) return o->hObjectID;
    if (o->owner != dc)
      S_warning("!!! object already assigned to an HDC, shouldn't do it again");
    else
      S_warning("!!! object previously assigned to HDC but hObjectID not set");
  }
  int first = dc->fmt == WMF ? 0 : 1;
  for (int i = first; i < 256; i++) {
    if (dc->handle[i]) continue;
    dc->handle[i] = o;
    o->owner = dc;
    o->hObjectID = i;
    if (dc->fmt == WMF) {
      if ((uint32_t)i + 1 > dc->n_objects) dc->n_objects = (uint32_t)i + 1;
    } else {
      dc->n_objects += 1;
      if (i > dc->max_slot) dc->max_slot = i;
    }
    return i;
  }
  // An index of -1 would name no object to the player: refuse instead.
  S_error("!!! Out of space in hdc's object_info.handle table");
}

void free_object_meta_id(hobject *o) {
  hdc *dc = o->owner;
  if (o->hObjectID < 0 || o->hObjectID > 255) {
    S_warning("!!! This object never was selected");
    return;
  }
  if (!dc->handle[o->hObjectID]) S_warning("This object not in object_info.handle table");
  dc->handle[o->hObjectID] = nullptr;
}

hobject *new_object(int type, const logobj &l) {
  hobject *o = new hobject;
  o->hType = type;
  o->hObjectID = -1;
  o->owner = nullptr;
  o->obj = l;
  return o;
}

}  // namespace

int32_t coord_limit(format fmt) { return fmt == WMF ? 32767 : 2000000000; }

hdc *CreateMetaFile(format fmt, const std::string &templ, int64_t n, std::string &name) {
  int fd = open_page_file(fmt, templ, n, name);
  if (fd < 0) {
    S_warning("Cannot open metafile %s", name.c_str());
    return nullptr;
  }
  hdc *dc = new hdc;
  dc->fmt = fmt;
  dc->fd = fd;
  dc->buf.reserve(flush_at + 4096);
  if (fmt == WMF) {
    dc->size = 9;
    dc->placeable_pos = 0;
    auto p = placeable_bytes(dc);
    dc->buf.insert(dc->buf.end(), p.begin(), p.end());
    dc->header_pos = 22;
    auto h = wmf_header_bytes(dc);
    dc->buf.insert(dc->buf.end(), h.begin(), h.end());
  } else {
    dc->size = 108;
    dc->n_records = 1;
    dc->header_pos = 0;
    auto h = write_meta_header(dc, false);
    dc->buf.insert(dc->buf.end(), h.begin(), h.end());
  }
  return dc;
}

void DeleteMetaFile(hdc *dc) {
  if (dc->fmt == WMF) {
    wmf_record(dc, 0x0000, {});
  } else {
    wmf_write_record(dc, 14, {0, 16, 20});
  }
  flush_buf(dc);
  if (dc->fmt == WMF && !dc->failed && dc->placeable_pos >= 0) {
    if (!write_at(dc, dc->placeable_pos, placeable_bytes(dc))) {
      dc->failed = 1;
      S_warning("Cannot rewrite placeable metafile header");
    }
  }
  if (!dc->failed && dc->header_pos >= 0) {
    auto h = dc->fmt == WMF ? wmf_header_bytes(dc) : write_meta_header(dc, true);
    if (!write_at(dc, dc->header_pos, h)) {
      dc->failed = 1;
      S_warning("Cannot rewrite metafile header");
    }
  }
  gr_file_release(dc);
  ::close(dc->fd);
  for (hobject *&o : dc->selected) {
    delete o;
    o = nullptr;
  }
  delete dc;
}

void SaveDC(hdc *dc) { dc->fmt == WMF ? wmf_record(dc, 0x001E, {}) : wmf_write_record(dc, 33, {}); }
void RestoreDC(hdc *dc) {
  dc->fmt == WMF ? wmf_record(dc, 0x0127, {0xffff}) : wmf_write_record(dc, 34, {0xffffffffu});
}
void SetMapMode(hdc *dc, int mode) {
  dc->fmt == WMF ? wmf_record(dc, 0x0103, {(uint32_t)mode}) : wmf_write_record(dc, 17, {(uint32_t)mode});
}
void SetBkMode(hdc *dc, int mode) {
  dc->fmt == WMF ? wmf_record(dc, 0x0102, {(uint32_t)mode}) : wmf_write_record(dc, 18, {(uint32_t)mode});
}
void SetWindowExt(hdc *dc, int32_t x, int32_t y) {
  dc->ext_x = x;
  dc->ext_y = y;
  if (dc->fmt == WMF) {
    wmf_record(dc, 0x020C, {c16(y), c16(x)});
  } else {
    dc->frame_set = 1;
    wmf_write_record(dc, 9, {(uint32_t)x, (uint32_t)y});
  }
}
void SetWindowOrg(hdc *dc, int32_t x, int32_t y) {
  dc->fmt == WMF ? wmf_record(dc, 0x020B, {c16(y), c16(x)}) : wmf_write_record(dc, 10, {(uint32_t)x, (uint32_t)y});
}
void SetViewportExt(hdc *dc, int32_t x, int32_t y) {
  if (dc->fmt == EMF) wmf_write_record(dc, 11, {(uint32_t)x, (uint32_t)y});
}
void SetTextColor(hdc *dc, uint32_t color) {
  dc->fmt == WMF ? wmf_record(dc, 0x0209, {lo(color), hi(color)}) : wmf_write_record(dc, 24, {color});
}
void SetTextAlign(hdc *dc, int align) {
  dc->fmt == WMF ? wmf_record(dc, 0x012E, {(uint32_t)align}) : wmf_write_record(dc, 22, {(uint32_t)align});
}

void TextOut(hdc *dc, int32_t x, int32_t y, const uint16_t *chars, int64_t n) {
  if (dc->failed || n < 0) return;
  if (dc->fmt == WMF && n > 32767) n = 32767;  // a WMF record counts its characters in one word
  if (dc->fmt == WMF) {
    uint32_t size = (uint32_t)(n + 1) / 2 + 6;
    put32(dc->buf, size);
    put16(dc->buf, 0x0521);
    put16(dc->buf, (uint32_t)n);
    for (int64_t i = 0; i < n; i++) dc->buf.push_back((uint8_t)chars[i]);
    if (n & 1) dc->buf.push_back(0);
    put16(dc->buf, c16(y));
    put16(dc->buf, c16(x));
    count_record(dc, 2 * size);
  } else {
    uint32_t size = (uint32_t)(76 + 2 * n + 3) / 4 * 4;
    size_t start = dc->buf.size();
    put32(dc->buf, 84);
    put32(dc->buf, size);
    put32(dc->buf, 0);
    put32(dc->buf, 0);
    put32(dc->buf, 0xffffffffu);
    put32(dc->buf, 0xffffffffu);
    put32(dc->buf, 1);
    float sx = 5.0f, sy = -5.0f;
    uint32_t bx, by;
    std::memcpy(&bx, &sx, 4);
    std::memcpy(&by, &sy, 4);
    put32(dc->buf, bx);
    put32(dc->buf, by);
    put32(dc->buf, (uint32_t)x);
    put32(dc->buf, (uint32_t)y);
    put32(dc->buf, (uint32_t)n);
    put32(dc->buf, 76);
    put32(dc->buf, 0);
    put32(dc->buf, 0);
    put32(dc->buf, 0);
    put32(dc->buf, 0xffffffffu);
    put32(dc->buf, 0xffffffffu);
    put32(dc->buf, 0);
    for (int64_t i = 0; i < n; i++) put16(dc->buf, chars[i]);
    dc->buf.resize(start + size, 0);
    count_record(dc, size);
  }
}

/* A Polyline or Polygon record of n points. */
static void poly(hdc *dc, bool polygon, const point *p, int64_t n) {
  if (dc->failed || n < 1) return;
  if (dc->fmt == WMF) {
    if (n > 32767) n = 32767;  // the count is one word (the device refuses larger polygons)
    uint32_t size = 2 * (uint32_t)n + 4;
    put32(dc->buf, size);
    put16(dc->buf, polygon ? 0x0324 : 0x0325);
    put16(dc->buf, (uint32_t)n);
    for (int64_t i = 0; i < n; i++) {
      put16(dc->buf, c16(p[i].x));
      put16(dc->buf, c16(p[i].y));
    }
    count_record(dc, 2 * size);
  } else {
    uint32_t size = 28 + 8 * (uint32_t)n;
    put32(dc->buf, polygon ? 3 : 4);
    put32(dc->buf, size);
    put32(dc->buf, 0);
    put32(dc->buf, 0);
    put32(dc->buf, 0xffffffffu);
    put32(dc->buf, 0xffffffffu);
    put32(dc->buf, (uint32_t)n);
    for (int64_t i = 0; i < n; i++) {
      put32(dc->buf, (uint32_t)p[i].x);
      put32(dc->buf, (uint32_t)p[i].y);
    }
    count_record(dc, size);
  }
}

void PolylineRecord(hdc *dc, const point *p, int64_t n) { poly(dc, false, p, n); }
void PolygonRecord(hdc *dc, const point *p, int64_t n) { poly(dc, true, p, n); }

void Rectangle(hdc *dc, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (dc->fmt == WMF)
    wmf_record(dc, 0x041B, {c16(y1), c16(x1), c16(y2), c16(x2)});
  else
    wmf_write_record(dc, 43, {(uint32_t)x1, (uint32_t)y1, (uint32_t)x2, (uint32_t)y2});
}

void SetPixel(hdc *dc, int32_t x, int32_t y, uint32_t color) {
  if (dc->fmt == WMF)
    wmf_record(dc, 0x041F, {lo(color), hi(color), c16(y), c16(x)});
  else
    wmf_write_record(dc, 15, {(uint32_t)x, (uint32_t)y, color});
}

hobject *CreatePenIndirect(int32_t style, int32_t width, uint32_t color) {
  logobj l;
  l.style = style;
  l.width_x = width;
  l.width_y = 0;
  l.color = color;
  return new_object(OBJ_PEN, l);
}

hobject *CreateBrushIndirect(int32_t style, uint32_t color, int32_t hatch) {
  logobj l;
  l.style = style;
  l.color = color;
  l.hatch = hatch;
  return new_object(OBJ_BRUSH, l);
}

hobject *CreateFontIndirect(const logobj &font) { return new_object(OBJ_FONT, font); }

hobject *SelectObject(hdc *dc, hobject *o) {
  int type = o->hType >= 0 && o->hType <= 3 ? o->hType : OBJ_OTHER;
  hobject *before = dc->selected[type];
  int32_t id;
  try {
    id = assign_object_meta_id(dc, o);
  } catch (...) {
    delete o;
    throw;
  }
  write_creation(dc, o);
  dc->fmt == WMF ? wmf_record(dc, 0x012D, {(uint32_t)id}) : wmf_write_record(dc, 37, {(uint32_t)id});
  dc->selected[type] = o;
  return before;
}

void DeleteObject(hobject *o) {
  if (!o) return;
  hdc *dc = o->owner;
  if (o->hType < 0 || o->hType > 3) S_warning("!!! Unrecognized hObject->hType (%d)\n", (int)o->hType);
  if (dc) {
    int32_t id = o->hObjectID;
    dc->fmt == WMF ? wmf_record(dc, 0x01F0, {(uint32_t)id & 0xffff}) : wmf_write_record(dc, 40, {(uint32_t)id});
    free_object_meta_id(o);
    for (hobject *&s : dc->selected)
      if (s == o) s = nullptr;
  }
  delete o;
}

}  // namespace mf
