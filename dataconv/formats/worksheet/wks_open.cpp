// Worksheet recognition and opening, and the small operations every record
// reader shares: reading a record, pushing an item back, positions, and the
// text form of a number under its display format.
//
// The kind of file is told from its first eight bytes: a zip package goes to
// the Office Open XML reader, a compound file is opened at its "Workbook",
// "Book" or "PerfectOffice_MAIN" stream, and a plain record stream is a
// Lotus, Quattro or Excel file by its first (BOF) record.  Quattro files keep
// their cells column by column; they are rewritten in row order into a
// private temporary file first.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>

#include "formats/worksheet/wks.h"

namespace dcv {

char *wks_arena::alloc(size_t n) {
  used = (used + 7) & ~size_t(7);  // cell arrays hold doubles
  if (used + n > cap) {
    size_t size = n > 65536 ? n : 65536;
    blocks.emplace_back(new char[size]);
    used = 0;
    cap = size;
  }
  char *p = blocks.back().get() + used;
  used += n;
  return p;
}

const char *wks_arena::dup(const char *s, size_t n) {
  char *p = alloc(n + 1);
  memcpy(p, s, n);
  p[n] = 0;
  return p;
}

wks_reader::~wks_reader() {
  if (s) io_close(s);
  if (!transfile.empty()) unlink(transfile.c_str());
}

void close_worksheet(std::unique_ptr<wks_reader> &r) { r.reset(); }

wks_env &wks_of(td *t) {
  if (!t->wks) t->wks = std::make_shared<wks_env>();
  return *t->wks;
}

int wks_read_record(wks_reader *r, int limit, const char *too_long_fmt) {
  uint8_t h[4];
  r->item_pos = io_tell(r->s);
  int64_t n = io_read(r->s, h, 4);
  if (n == 0) return 1;
  if (n != 4) return -1;
  r->rtype = rle_uint2(h);
  r->rlen = rle_uint2(h + 2);
  if (static_cast<int>(r->rlen) > limit) {
    if (too_long_fmt) put_err_ext(r->env, too_long_fmt, r->rtype, r->rlen, limit);
    return -1;
  }
  r->data.resize(r->rlen + 16);
  memset(r->data.data() + r->rlen, 0, 16);  // reads a few bytes past a short record see zeros
  if (r->rlen && io_read(r->s, r->data.data(), r->rlen) != static_cast<int64_t>(r->rlen)) return -1;
  return 0;
}

void push_back(wks_reader *r) { r->pushed = 1; }

int64_t wks_tell(wks_reader *r) { return r->pushed ? r->item_pos : io_tell(r->s); }

void wks_seek(wks_reader *r, int64_t pos) {
  io_seek(r->s, pos, 0);
  r->s->error = 0;
  r->pushed = 0;
  if (r->file_kind == 3) biff_reset_run(r);
}

int check_form(wks_reader *r) {
  double x;
  return r->read(r, WANT_NUMBER, &x, 8);
}

int read_wtext(wks_reader *r, char *out, int maxlen) { return r->read(r, WANT_TEXT, out, maxlen); }

int really_coerce_to_string(td *t, double x, char *out, int len, int fkind, int dec, int flags) {
  char buf[512];
  if (dec == 255) dec = -1;
  if (flags & (FF_DATE | FF_TIME)) {
    int kind = (flags & FF_DATE) && (flags & FF_TIME) ? 3 : (flags & FF_DATE) ? 1 : 2;
    if (fmt_dcvdate(&x, get_date_fmt(t, kind), date_names(t), kind - 1, buf, sizeof buf) < 0) buf[0] = 0;
  } else if ((fkind == FK_GENERAL || fkind == FK_SCI) && !t->use_gformat) {
    dcv_gfmt(buf, x);
  } else if (dec <= 0 || t->use_gformat) {
    snprintf(buf, sizeof buf, "%-.18g", x);
  } else {
    snprintf(buf, sizeof buf, "%-.*f", dec > 30 ? 30 : dec, x);
  }
  int n = static_cast<int>(strlen(buf));
  if (len < 0) len = 0;
  if (n > len) n = len;
  memcpy(out, buf, static_cast<size_t>(n));
  out[n] = 0;
  return n;
}

int coerce_to_string(wks_reader *r, double x, char *out, int maxlen) {
  r->fmt(r);
  return really_coerce_to_string(r->env, x, out, maxlen, r->fkind, r->dec, r->fflags);
}

int coerce_to_string_from_cell(td *t, const stored_cell *c, char *out, int len) {
  return really_coerce_to_string(t, c->num, out, len, c->fkind, c->dec, c->flags);
}

namespace {

// A private file for the row-order copy of a Quattro input: made by
// mkstemp (created exclusively, readable by its owner only), its name
// removed at once, and used only through the descriptor that created it,
// so it is gone however the reading ends.
io_stream *make_transfile(td *, std::string &path) {
  const char *dir = getenv("TMPDIR");
  std::string tmpl = std::string(dir && *dir ? dir : "/tmp") + "/vorel-qpw-XXXXXX";
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back(0);
  int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return nullptr;
  unlink(name.data());
  path.clear();  // nothing is left to remove at close
  FILE *fp = fdopen(fd, "w+b");
  if (!fp) {
    close(fd);
    return nullptr;
  }
  return io_std_from_file(fp, name.data(), 2048);
}

}  // namespace

int open_worksheet(td *t, std::unique_ptr<wks_reader> &out, const char *path) {
  t->wks_read_mode = 2;
  auto r = std::make_unique<wks_reader>();
  r->env = t;
  uint8_t head[8] = {0};
  bool workbook = false;
  if (!path) {
    const std::vector<uint8_t> &sheet = wks_style_sheet();
    r->s = io_buf_open(sheet.data(), static_cast<int64_t>(sheet.size()), "style_sheet");
    if (!r->s || io_read(r->s, head, 8) != 8) return 0;
    workbook = true;
  } else {
    r->s = io_std_open(t, path, "rb", 8192);
    if (!r->s) put_err_ext(t, "Cannot open worksheet file: %s", path);
    if (io_read(r->s, head, 8) != 8) return 0;
    if (head[0] == 'P' && head[1] == 'K' && head[2] == 3 && head[3] == 4) {
      free_stream(&r->s);
      r->file_kind = 6;
      r->def_width = 12;
      int ok = open_xlx_file(t, r.get(), path);
      if (ok) out = std::move(r);
      return ok;
    }
    static const uint8_t ole[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (memcmp(head, ole, 8) == 0) {
      io_close(r->s);
      r->s = io_ole_open(path, "Workbook", 1);
      if (r->s) workbook = true;
      if (!r->s) r->s = io_ole_open(path, "Book", 1);
      if (!r->s) r->s = io_ole_open(path, "PerfectOffice_MAIN", 1);
      if (!r->s) {
        set_msg(t, "Cannot open OLE2 document file %s", path);
        return 0;
      }
      if (io_read(r->s, head, 8) != 8) return 0;
    }
  }
  r->reclimit = workbook ? 15376 : 8224;
  r->def_width = 9;
  unsigned type = rle_uint2(head), len = rle_uint2(head + 2);
  uint8_t d0 = head[4], d1 = head[5], d2 = head[6], d3 = head[7];
  bool lotus = false;
  if (type == 0) {
    if (len == 2) {
      if (d1 == 0x04) r->file_kind = 0, lotus = true;
      else if (d0 == 0x20 && d1 == 0x51) r->file_kind = 1, lotus = true;
      else if ((d1 == 0x10 && d0 <= 3) || d0 == 7) r->file_kind = 5, r->version = d0, lotus = true;
      else return 0;
    } else if (d1 == 0x10 && (d0 == 0 || d0 == 2) && d3 == 0) {
      r->file_kind = 2;
      r->version = d0 == 0 ? 3 : 4;
      lotus = true;
    }
  }
  if (!lotus) {
    if ((type & 0xFF) != 0x09) return 0;
    int v = 0;
    if (type == 0x0009 && len == 4) v = 2;
    else if (len == 6 && type == 0x0209) v = 3;
    else if (len == 6 && type == 0x0409) v = 4;
    else if (len == 8 && type == 0x0809) v = 5;
    else if (len == 16 && type == 0x0809 && d1 == 0x06) v = 8;
    if (!v) Put_err(t, "Unsupported Excel Version", nullptr);
    if (d2 != 0x10 && d2 != 0x05 && d2 != 0) Put_err(t, "Only Excel worksheet documents are presently supported", nullptr);
    r->file_kind = 3;
    r->version = v;
    if (v == 8) t->fp.in_encoding = "UTF-8";  // BIFF8 text is Unicode, read as UTF-8
    if (v < 5) r->sheet = -1;
    biff_install(r.get());
  } else {
    lotus_install(r.get());
  }
  io_seek(r->s, 0, 0);
  r->s->error = 0;
  if (r->file_kind == 1 || r->file_kind == 5) {
    std::string tp;
    io_stream *ts = make_transfile(t, tp);
    if (!ts) Put_err(t, "Opening Quattro Transpose File", nullptr);
    r->transfile = tp;
    if (write_transwks(t, r.get(), ts) != 0) {
      io_close(ts);
      Put_err(t, "Writing Quattro Transpose File", nullptr);
    }
    io_close(r->s);
    r->s = ts;
    io_seek(r->s, 0, 0);
    r->s->error = 0;
    r->sheet = 0;
    r->pushed = 0;
    lotus_install(r.get());  // fresh reader state for the copy
  }
  out = std::move(r);
  return 1;
}

}  // namespace dcv
