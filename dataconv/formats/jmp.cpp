// JMP data tables, code 35: a big-endian header, then per column a
// descriptor with its properties followed at once by all of that column's
// values.  The values are stored by column, so the reader loads every column
// when it reads the dictionary and then serves one row at a time, and the
// writer gathers every column in memory and writes the file at close.
// Every length taken from the file is checked against what is left of it.
#include <cctype>
#include <cmath>
#include <string>

#include "dcv.h"
#include "formats/formats.h"

namespace dcv {

namespace {

constexpr int JMP_DAY0 = 1462;  // library day of 1904-01-01
constexpr int JMP_WORK = 1024;
constexpr uint64_t JMP_MISSING = 0xFFD1000000000000ull;  // bytes FF D1 00 00 00 00 00 00

struct jmp_col {
  const unsigned char *data;  // the column's values (elements of `width` bytes)
  int width;                  // bytes per value
  int is_string;
  int kind;                   // 0 plain, 1 date or date-time, 2 time
};

struct jmp_reader {
  int hdr_swap, data_swap;
  char encoding[64];
  int64_t row, n_rows;
  int n_cols;
  jmp_col *cols;
};

struct jmp_reader *rstate(td *t) { return static_cast<jmp_reader *>(t->fp.fmt_state); }

// A failure of the dictionary reader: the format's message with its code.
[[noreturn]] void jmp_fail(td *t, int code) {
  char buf[512];
  buf[0] = 0;
  dcv_get_error_message(t, 1, code, 1, buf, 1, sizeof buf);
  if (!buf[0]) snprintf(buf, sizeof buf, "Error reading JMP table (%d)", code);
  Put_err(t, "%s", buf);
}

bool rd(td *t, void *dst, int64_t n) { return n == 0 || io_read(t->fp.in, dst, n) == n; }

int64_t be(const unsigned char *p, int n) {
  uint64_t u = 0;
  for (int i = 0; i < n; i++) u = u << 8 | p[i];
  return static_cast<int64_t>(u);
}
int64_t le(const unsigned char *p, int n) {
  uint64_t u = 0;
  for (int i = n - 1; i >= 0; i--) u = u << 8 | p[i];
  return static_cast<int64_t>(u);
}

// Header integers are big-endian; a short read is a damaged file (code 2 at
// the signature, 17 later).
uint32_t jmp_read_long(td *t, int code) {
  unsigned char b[4];
  if (!rd(t, b, 4)) jmp_fail(t, code);
  return static_cast<uint32_t>(be(b, 4));
}
unsigned jmp_read_short(td *t, int code) {
  unsigned char b[2];
  if (!rd(t, b, 2)) jmp_fail(t, code);
  return static_cast<unsigned>(be(b, 2));
}

void skip(td *t, int64_t n, int code) {
  unsigned char junk[4096];
  while (n > 0) {
    int64_t k = std::min<int64_t>(n, sizeof junk);
    if (!rd(t, junk, k)) jmp_fail(t, code);
    n -= k;
  }
}

std::string quotes_to_apostrophes(std::string s) {
  for (char &c : s)
    if (c == '"') c = '\'';
  return s;
}

std::string ltrim(const std::string &s) {
  size_t i = s.find_first_not_of(' ');
  return i == std::string::npos ? "" : s.substr(i);
}

// A property's data of `len` bytes, read whole (at most `limit`).
std::string jmp_read_string(td *t, int64_t len, int64_t limit, int code) {
  if (len < 0 || len > limit) jmp_fail(t, code);
  std::string s(static_cast<size_t>(len), '\0');
  if (!rd(t, s.data(), len)) jmp_fail(t, code);
  return s;
}

// The value-label property (type 14) of a column of `len` bytes.
void read_value_labels(td *t, dict_var *v, bool is_string, int64_t len) {
  std::string data = jmp_read_string(t, len, int64_t(1) << 30, 16);
  const unsigned char *p = reinterpret_cast<const unsigned char *>(data.data());
  size_t at = 0, size = data.size();
  auto u32 = [&](int code) -> int64_t {
    if (at + 4 > size) jmp_fail(t, code);
    int64_t x = be(p + at, 4);
    at += 4;
    return x;
  };
  int64_t vlen, count;
  if (is_string) {
    vlen = u32(16);
    count = u32(16);
  } else {
    count = u32(16);
    vlen = u32(16);
  }
  if (count < 0 || count > 65535 || vlen < 0 || at + static_cast<size_t>(vlen) > size) jmp_fail(t, 16);
  if (!is_string && vlen != 8 * count) jmp_fail(t, 9);
  t->fp.vlab_present = 1;
  auto *labs = static_cast<value_label *>(Pool_alloc(t, sizeof(value_label) * static_cast<size_t>(count ? count : 1), 1, 35));
  size_t vend = at + static_cast<size_t>(vlen);
  for (int64_t k = 0; k < count; k++) {
    value_label &l = labs[k];
    if (is_string) {
      const char *s = reinterpret_cast<const char *>(p + at);
      size_t n = strnlen(s, vend - at);
      if (at + n >= vend) jmp_fail(t, 9);  // no zero byte inside the stated length
      std::string text(s, std::min<size_t>(n, 32768));
      if (n >= 32768)
        info_msg(t, 16, "WARNING:", " Length of the submitted variable value will be limited to 32768 bytes");
      text = quotes_to_apostrophes(text);
      while (text.size() > 1 && text.back() == ' ') text.pop_back();
      if (opt_int(t, 95) == 0 && text.size() > 16) text.resize(16);
      l.svalue = Pool_strdup(t, text.c_str());
      l.value_len = static_cast<int>(text.size());
      at += n + 1;
    } else {
      uint64_t u = static_cast<uint64_t>(be(p + at, 8));
      memcpy(&l.value, &u, 8);
      at += 8;
    }
  }
  if (at != vend) jmp_fail(t, 9);
  int64_t llen = u32(18), lcount = u32(18);
  if (lcount != count || llen < 0 || at + static_cast<size_t>(llen) > size) jmp_fail(t, 18);
  size_t lend = at + static_cast<size_t>(llen);
  for (int64_t k = 0; k < count; k++) {
    const char *s = reinterpret_cast<const char *>(p + at);
    size_t n = strnlen(s, lend - at);
    if (at + n >= lend) jmp_fail(t, 10);
    labs[k].text = Pool_strdup(t, std::string(s, n).c_str());
    at += n + 1;
  }
  if (at != lend) jmp_fail(t, 10);
  v->vlabels = labs;
  v->n_vlabels = static_cast<uint16_t>(count);
}

}  // namespace

int read_jmp_dict(td *t) {
  auto &fp = t->fp;
  auto *s = static_cast<jmp_reader *>(Pool_alloc(t, sizeof(jmp_reader), 1, 35));
  fp.fmt_state = s;
  s->data_swap = opt_int(t, 88) == 1 ? 0 : 1;
  // the file's size bounds every column before it is loaded
  int64_t file_size = -1;
  if (io_seek(fp.in, 0, SEEK_END) == 0) file_size = io_tell(fp.in);
  io_seek(fp.in, 0, SEEK_SET);
  unsigned char sig[4];
  if (!rd(t, sig, 4) || sig[0] != 0 || sig[1] != 0 || !((sig[2] == 0xFF || sig[2] == 0xEF) && sig[3] == 0xFF))
    jmp_fail(t, 2);
  s->hdr_swap = 1;
  uint32_t version = jmp_read_long(t, 17);
  if (version < 2) Put_err(t, "JMP version 1 not supported\n", nullptr);
  uint32_t rows = jmp_read_long(t, 17);
  if (rows > 0x7FFFFFFFu) jmp_fail(t, 17);
  unsigned ncols = jmp_read_short(t, 17);
  jmp_read_short(t, 17);
  // header items: a type 6 item names the text encoding, the rest are passed over
  unsigned items = jmp_read_short(t, 17);
  uint32_t items_len = jmp_read_long(t, 17);
  if (items_len) {
    for (unsigned k = 0; k < items; k++) {
      unsigned type = jmp_read_short(t, 17);
      uint32_t len = jmp_read_long(t, 17);
      if (len > items_len) jmp_fail(t, 17);
      if (type == 6) {
        std::string e = jmp_read_string(t, len, 1 << 20, 17);
        snprintf(s->encoding, sizeof s->encoding, "%s", e.c_str());
      } else {
        skip(t, len, 17);
      }
    }
  }
  unsigned tlen = jmp_read_short(t, 17);
  if (tlen == 4 * ncols + 4) skip(t, (ncols + 1) * 4, 17);
  else if (tlen) skip(t, ncols * 4, 17);
  fp.n_cases = rows;
  s->n_rows = rows;
  s->n_cols = static_cast<int>(ncols);
  s->cols = static_cast<jmp_col *>(Pool_alloc(t, sizeof(jmp_col) * (ncols ? ncols : 1), 1, 35));
  allocdict(t, static_cast<int>(ncols));
  int k = 0;
  int o94 = opt_int(t, 94);
  for (dict_var *v = fp.dict; v; v = v->next, k++) {
    jmp_col &c = s->cols[k];
    unsigned char name[32];
    if (!rd(t, name, 32)) jmp_fail(t, 17);
    int n = std::min(name[0], static_cast<unsigned char>(31));
    std::string nm = ltrim(std::string(reinterpret_cast<const char *>(name + 1), static_cast<size_t>(n)));
    nm = nm.substr(0, strnlen(nm.c_str(), nm.size()));
    snprintf(v->name, sizeof v->name, "%s", nm.c_str());
    v->name_len = static_cast<uint16_t>(strlen(v->name));
    v->selected = 1;
    unsigned char d[4];
    if (!rd(t, d, 4)) jmp_fail(t, 17);
    bool is_string = d[0] == 2 || (d[0] == 4 && opt_int(t, 88) == 1);
    v->stype = is_string ? 1 : 5;
    v->print_width = d[2];
    v->decimals = static_cast<int8_t>(d[3] <= 16 ? d[3] : 0);
    unsigned elw = jmp_read_short(t, 17);
    c.width = static_cast<int>(elw);
    c.is_string = is_string;
    if (is_string) {
      v->print_width = static_cast<uint16_t>(elw);
      v->in_width = static_cast<uint16_t>(elw);
      if (elw == 0) jmp_fail(t, 17);
    } else {
      if (d[3] >= 100 && d[3] <= 104) v->stype = 7, c.kind = 1;
      else if (d[3] >= 105 && d[3] <= 107) v->stype = 9, c.kind = 1;
      else if (d[3] == 108 || d[3] == 109) v->stype = 8, c.kind = 2;
      else if (elw == 1) v->stype = 2;
      else if (elw == 2) v->stype = 3;
      else if (elw == 4) v->stype = 4;
      if (elw != 1 && elw != 2 && elw != 4 && elw != 8) jmp_fail(t, 17);
      if (c.kind && elw != 8) jmp_fail(t, 17);
    }
    jmp_read_short(t, 17);
    unsigned props = jmp_read_short(t, 17);
    std::string note, list;
    bool has_note = false, has_list = false;
    if (props) {
      jmp_read_long(t, 17);
      for (unsigned q = 0; q < props; q++) {
        unsigned type = jmp_read_short(t, 17);
        uint32_t len = jmp_read_long(t, 17);
        if (type == 1 && !o94) {
          if (len >= JMP_WORK) jmp_fail(t, 19);
          note = ltrim(jmp_read_string(t, len, JMP_WORK, 19));
          note = note.substr(0, strnlen(note.c_str(), note.size()));
          has_note = true;
        } else if (type == 1) {
          note = jmp_read_string(t, len, int64_t(1) << 24, 14);
          note = note.substr(0, strnlen(note.c_str(), note.size()));
          has_note = true;
        } else if (type == 14) {
          read_value_labels(t, v, is_string, len);
        } else if (type == 7 && o94) {
          std::string data = jmp_read_string(t, len, int64_t(1) << 24, 11);
          size_t at = 0;
          // items of a 4-byte length and its characters, joined by ";"
          while (data.size() - at > 4) {
            int64_t n = be(reinterpret_cast<const unsigned char *>(data.data()) + at, 4);
            if (n == 0) break;
            if (n < 0 || at + 4 + static_cast<size_t>(n) > data.size()) jmp_fail(t, 11);
            list += data.substr(at + 4, static_cast<size_t>(n)) + ";";
            at += 4 + static_cast<size_t>(n);
          }
          has_list = true;
        } else {
          skip(t, len, 17);
        }
      }
    }
    std::string label;
    if (o94 && (has_note || has_list)) {
      if (has_note) label = note + ';';
      label += list;
      label = quotes_to_apostrophes(label);
    }
    else if (has_note) label = note;
    if (!label.empty()) v->label = Pool_strdup(t, label.c_str());
    else if (opt_int(t, 5) || (strchr(v->name, ' ') && v->name_len > 8)) v->label = Pool_strdup(t, v->name);
    // the column's values
    int64_t bytes = static_cast<int64_t>(elw) * rows;
    if (file_size >= 0 && bytes > file_size - io_tell(fp.in)) jmp_fail(t, 17);
    auto *data = static_cast<unsigned char *>(Pool_alloc(t, static_cast<size_t>(bytes ? bytes : 1), 0, -1));
    if (!rd(t, data, bytes)) jmp_fail(t, 17);
    // a text's length byte must leave it inside its element
    if (is_string && elw <= 256)
      for (int64_t r = 0; r < rows; r++)
        if (data[r * elw] > elw - 1) jmp_fail(t, 17);
    c.data = data;
  }
  s->row = 0;
  return 0;
}

void jmp_rewind(td *t) {
  if (jmp_reader *s = rstate(t)) s->row = 0;
}

namespace {

// A string element into its slot of room bytes (its terminator included);
// true when it is missing (a length byte of 0).
bool jmp_mem_string(const jmp_col &c, const unsigned char *e, char *slot, int room) {
  const unsigned char *text = e;
  int n = c.width;
  bool miss = false;
  if (c.width <= 256) {
    n = e[0];  // checked against the element when the column was loaded
    text = e + 1;
    miss = e[0] == 0;
  }
  n = std::min(n, room > 0 ? room - 1 : 0);
  memcpy(slot, text, static_cast<size_t>(n));
  slot[n] = 0;
  return miss;
}

// A numeric element's value into d; true when it is missing.
bool check_jmp_miss(const jmp_reader *s, const jmp_col &c, const unsigned char *e, double *d) {
  int64_t i;
  switch (c.width) {
    case 1:
      i = static_cast<int8_t>(e[0]);
      *d = static_cast<double>(i);
      return i == -127;
    case 2:
      i = static_cast<int16_t>(s->data_swap ? be(e, 2) : le(e, 2));
      *d = static_cast<double>(i);
      return i == -32767;
    case 4:
      i = static_cast<int32_t>(s->data_swap ? be(e, 4) : le(e, 4));
      *d = static_cast<double>(i);
      return i == -2147483647;
    default: {
      uint64_t u = static_cast<uint64_t>(be(e, 8));
      memcpy(d, &u, 8);
      // the writer's missing pattern is a finite number: it is missing too
      bool miss = !std::isfinite(*d) || u == JMP_MISSING;
      if (!miss && c.kind == 1) *d = *d / 86400.0 + JMP_DAY0;
      else if (!miss && c.kind == 2) *d = *d / 86400.0;
      return miss;
    }
  }
}

}  // namespace

int read_jmp_data(td *t) {
  auto &fp = t->fp;
  jmp_reader *s = rstate(t);
  if (!s || s->row >= s->n_rows) return -1;
  int k = 0;
  for (dict_var *v = fp.dict; v; v = v->next, k++) {
    if (!v->selected) continue;
    const jmp_col &c = s->cols[k];
    const unsigned char *e = c.data + static_cast<int64_t>(c.width) * s->row;
    char *slot = fp.rec + v->offset;
    if (c.is_string) {
      v->miss = jmp_mem_string(c, e, slot, v->slot_width) ? 1 : 0;
      continue;
    }
    double d;
    v->miss = check_jmp_miss(s, c, e, &d) ? 1 : 0;
    if (!v->miss) memcpy(slot, &d, 8);
  }
  s->row++;
  return 0;
}

// ---------------------------------------------------------------- writing
namespace {

constexpr int CHUNK = 65536 - 16;

struct chunk {
  chunk *next;
  int used;
  unsigned char data[CHUNK];
};

struct col_buf {
  chunk *first, *last;
};

struct jmp_writer {
  int n_int_cols, n_num_cols, data_swap;
  col_buf *cols;  // one per selected variable
};

jmp_writer *wstate(td *t) { return static_cast<jmp_writer *>(t->fp.fmt_wstate); }

// A new empty chunk at the end of a column's buffer.
void jmp_get_new_sblock(td *t, col_buf &c) {
  auto *k = static_cast<chunk *>(Pool_alloc(t, sizeof(chunk), 0, -1));
  k->next = nullptr;
  k->used = 0;
  if (c.last) c.last->next = k;
  else c.first = k;
  c.last = k;
}

// Appends bytes to a column's buffer, adding a chunk when the last is full.
void jmp_write_sbytes(td *t, col_buf &c, const void *p, int n) {
  const auto *b = static_cast<const unsigned char *>(p);
  while (n > 0) {
    if (!c.last || c.last->used == CHUNK) jmp_get_new_sblock(t, c);
    int room = std::min(n, CHUNK - c.last->used);
    memcpy(c.last->data + c.last->used, b, static_cast<size_t>(room));
    c.last->used += room;
    b += room;
    n -= room;
  }
}

void put_be(unsigned char *p, uint64_t v, int n) {
  for (int i = n - 1; i >= 0; i--, v >>= 8) p[i] = static_cast<unsigned char>(v);
}
void put_le(unsigned char *p, uint64_t v, int n) {
  for (int i = 0; i < n; i++, v >>= 8) p[i] = static_cast<unsigned char>(v);
}

// Bytes per value of a column: a length byte and the text for strings.
int jmp_to_jmptype(const dict_var *v) {
  switch (v->stype) {
    case 1: return std::min<int>(v->print_width, 255) + 1;
    case 2: return 1;
    case 3: return 2;
    case 4: return 4;
    default: return 8;
  }
}

// The output bytes, gathered: the finisher writes them in one piece per column.
struct out_bytes {
  std::string b;
  void u8(unsigned x) { b += static_cast<char>(x & 0xFF); }
  // Integers of 2 and 4 bytes, high byte first.
  void jmp_wint2(unsigned x) {
    u8(x >> 8);
    u8(x);
  }
  void jmp_wint4(uint64_t x) {
    jmp_wint2(static_cast<unsigned>(x >> 16 & 0xFFFF));
    jmp_wint2(static_cast<unsigned>(x & 0xFFFF));
  }
  void patch32(size_t at, uint64_t x) {
    unsigned char p[4];
    put_be(p, x, 4);
    memcpy(&b[at], p, 4);
  }
  void text(const std::string &s) { b += s; }
  // A header item: its type, the length of its data, the data.
  void jmp_write_hdr_rec(unsigned type, const std::string &data) {
    jmp_wint2(type);
    jmp_wint4(data.size());
    text(data);
  }
};

// The data of a header item holding a text: the text and a zero byte.
std::string jmp_create_string_rec(const std::string &text) { return text + '\0'; }

// The data of the type 65535 header item for n columns.
std::string jmp_create_ffff_rec(int n) {
  out_bytes f;
  f.jmp_wint2(0), f.jmp_wint2(static_cast<unsigned>(n));
  for (int i = 0; i < 5; i++) f.jmp_wint2(0);
  for (int i = 0; i < n; i++) f.jmp_wint2(static_cast<unsigned>(i));
  for (int i = 0; i < n; i++) f.jmp_wint2(57);
  f.jmp_wint2(0);
  return f.b;
}

// A column's values, chunk by chunk, to the output; false on a short write.
bool jmp_write_data_vect(io_stream *out, const col_buf &c, int64_t &written) {
  for (chunk *ch = c.first; ch; ch = ch->next) {
    if (io_write(out, ch->data, ch->used) != ch->used || (out->error & 1)) return false;
    written += ch->used;
  }
  return true;
}

// A text as JMP stores it in a fixed room: a length byte, the n bytes of
// the text, blanks up to the room.
void jmp_wr_string(unsigned char *out, const char *text, int n, int room) {
  out[0] = static_cast<unsigned char>(n);
  memcpy(out + 1, text, static_cast<size_t>(n));
  memset(out + 1 + n, ' ', static_cast<size_t>(room - n));
}

const char *product_text(td *t, std::string &out) {
  out = opt_int(t, 86) == 1 ? std::string(" Table written by DataConv Ver.") + DCV_GetDLLVersion() : "Written by JMP";
  return out.c_str();
}

}  // namespace

int write_jmp_dict(td *t) {
  auto &fp = t->fp;
  // The column offsets are patched into the table at the end: an output that
  // cannot be positioned (a FIFO, a pipe) is gathered and sent whole.
  if (io_spool_unseekable(fp.out) != 0)
    put_err_ext(t, "Cannot write %s: it cannot be positioned, and no temporary file to gather the JMP data table in "
                "could be made: %s", fp.out->name.c_str(), strerror(errno));
  auto *w = static_cast<jmp_writer *>(Pool_alloc(t, sizeof(jmp_writer), 1, 35));
  fp.fmt_wstate = w;
  w->data_swap = t->old_version == 1 ? 0 : 1;
  static const char tail[] = "\xB0!$%&/()=?`*'_:;";
  std::string first = std::string("vA-Za-z0-9$@.#") + tail + "><";
  std::string other = std::string("_A-Za-z0-9$@.#") + tail + "><";
  std::string last = std::string("0A-Za-z0-9$@.#") + tail;
  int total = 0;
  if (hs_mangle_names(t, 31, 0, &total, first.c_str(), other.c_str(), last.c_str(), "0-9", 0) != 0) {
    char buf[512] = {0};
    dcv_get_error_message(t, 2, 4, 1, buf, 1, sizeof buf);
    Put_err(t, "%s", buf[0] ? buf : "Cannot make the variable names valid JMP names");
  }
  int n = 0;
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    n++;
    if (v->stype == 1) say_string_cut(t, v, v->print_width, "JMP data table", 255);
    if (v->stype >= 2 && v->stype <= 4) w->n_int_cols++;
    if (v->stype >= 2 && v->stype <= 5) w->n_num_cols++;
  }
  w->cols = static_cast<col_buf *>(Pool_alloc(t, sizeof(col_buf) * static_cast<size_t>(n ? n : 1), 1, 35));
  return 0;
}

int write_jmp_data(td *t) {
  auto &fp = t->fp;
  jmp_writer *w = wstate(t);
  if (!w) return -1;
  int k = 0;
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    col_buf &c = w->cols[k++];
    const char *slot = fp.rec + v->offset;
    unsigned char b[256];
    if (v->stype == 1) {
      int room = std::min<int>(v->print_width, 255);
      const size_t full = v->miss ? 0 : strnlen(slot, std::max<size_t>(v->slot_width, static_cast<size_t>(room)));
      int n = static_cast<int>(whole_chars(slot, std::min(full, static_cast<size_t>(room)), full));
      jmp_wr_string(b, slot, n, room);
      jmp_write_sbytes(t, c, b, room + 1);
      continue;
    }
    double d = 0;
    if (!v->miss) memcpy(&d, slot, 8);
    switch (v->stype) {
      // a value the column's integer type cannot hold (its missing code
      // excluded) is written as missing, not wrapped
      case 2: {
        const bool miss = v->miss || beyond_int_column(t, v, d, -126, 127, "JMP data table");
        b[0] = static_cast<unsigned char>(miss ? -127 : static_cast<int>(d));
        jmp_write_sbytes(t, c, b, 1);
        break;
      }
      case 3: {
        const bool miss = v->miss || beyond_int_column(t, v, d, -32766, 32767, "JMP data table");
        uint64_t x = static_cast<uint16_t>(miss ? -32767 : static_cast<int>(d));
        w->data_swap ? put_be(b, x, 2) : put_le(b, x, 2);
        jmp_write_sbytes(t, c, b, 2);
        break;
      }
      case 4: {
        const bool miss = v->miss || beyond_int_column(t, v, d, -2147483646, 2147483647, "JMP data table");
        uint64_t x = static_cast<uint32_t>(miss ? -2147483647 : static_cast<int32_t>(d));
        w->data_swap ? put_be(b, x, 4) : put_le(b, x, 4);
        jmp_write_sbytes(t, c, b, 4);
        break;
      }
      default: {
        // dates become seconds from 1904, times seconds of the day; the
        // caller's record keeps its own values
        uint64_t u;
        // the reader takes every value that is not finite as missing: an
        // infinity is written as the missing value, and said
        if (v->miss || infinite_as_missing(t, v, d)) {
          u = JMP_MISSING;
        } else {
          double x = v->stype == 7 || v->stype == 9 ? (d - JMP_DAY0) * 86400.0 : v->stype == 8 ? d * 86400.0 : d;
          if (v->stype >= 7) x = std::round(x * 1000.0) / 1000.0;
          memcpy(&u, &x, 8);
        }
        put_be(b, u, 8);
        jmp_write_sbytes(t, c, b, 8);
      }
    }
  }
  return 0;
}

int close_jmp_write(td *t) {
  auto &fp = t->fp;
  jmp_writer *w = wstate(t);
  if (!w) return 3;
  int n = 0;
  for (dict_var *v = fp.dict; v; v = v->next) n += v->selected ? 1 : 0;
  out_bytes o;
  o.u8(0), o.u8(0), o.u8(0xFF), o.u8(0xFF);
  o.jmp_wint4(3);
  o.jmp_wint4(fp.n_moved);
  o.jmp_wint2(static_cast<unsigned>(n));
  o.jmp_wint2(0);
  o.jmp_wint2(4);
  std::string product;
  product_text(t, product);
  const std::string enc = jmp_create_string_rec("windows-1252"), prod = jmp_create_string_rec(product),
                    ffff = jmp_create_ffff_rec(n);
  o.jmp_wint4(6 + (6 + enc.size()) + (6 + prod.size()) + (6 + ffff.size()));
  o.jmp_write_hdr_rec(0, "");
  o.jmp_write_hdr_rec(6, enc);
  o.jmp_write_hdr_rec(1, prod);
  o.jmp_write_hdr_rec(65535, ffff);
  // the column-offset table, filled as the columns are laid out
  bool table = 4 * n <= 32767;
  size_t table_at = 0;
  unsigned tlen = table ? static_cast<unsigned>(4 * n + (w->n_num_cols > 0 ? 4 : 0)) : 0;
  o.jmp_wint2(tlen);
  if (table) {
    table_at = o.b.size();
    o.b.append(tlen, '\0');
  }
  int64_t written = 0;
  auto flush = [&]() -> bool {
    bool ok = io_write(fp.out, o.b.data(), static_cast<int64_t>(o.b.size())) == static_cast<int64_t>(o.b.size());
    written += static_cast<int64_t>(o.b.size());
    o.b.clear();
    return ok && !(fp.out->error & 1);
  };
  std::vector<uint32_t> offsets;
  int k = 0;
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    offsets.push_back(static_cast<uint32_t>(written + static_cast<int64_t>(o.b.size())));
    col_buf &c = w->cols[k++];
    unsigned char name[32];
    jmp_wr_string(name, v->name, static_cast<int>(std::min<size_t>(strlen(v->name), 31)), 31);
    o.b.append(reinterpret_cast<const char *>(name), 32);
    o.u8(v->stype == 1 ? 2 : v->stype >= 2 && v->stype <= 4 ? 255 : 1);
    o.u8(0);
    int pw = v->print_width;
    switch (v->stype) {
      case 7: o.u8(12), o.u8(101); break;
      case 8: o.u8(10), o.u8(108); break;
      case 9: o.u8(20), o.u8(106); break;
      default: o.u8(static_cast<unsigned>(pw)), o.u8(pw ? static_cast<unsigned>(pw) : 12); break;
    }
    o.jmp_wint2(static_cast<unsigned>(jmp_to_jmptype(v)));
    o.jmp_wint2(0);
    bool has_label = v->label && *v->label;
    bool has_vl = v->n_vlabels > 0 && t->old_version != 1;
    int props = (has_label ? 1 : 0) + (has_vl ? 1 + (opt_int(t, 93) ? 1 : 0) : 0);
    o.jmp_wint2(static_cast<unsigned>(props));
    if (props) {
      size_t len_at = o.b.size();
      o.jmp_wint4(0);
      size_t from = len_at - 2;  // the properties length counts from the count
      if (has_label) {
        std::string lab = held_label(t, v, v->label, 253, "JMP data table");
        o.jmp_wint2(1), o.jmp_wint4(lab.size()), o.text(lab);
      }
      if (has_vl) {
        if (opt_int(t, 93)) o.jmp_wint2(11), o.jmp_wint4(2), o.jmp_wint2(4);
        o.jmp_wint2(14);
        size_t data_at = o.b.size();
        o.jmp_wint4(0);
        size_t data_from = o.b.size();
        int cnt = v->n_vlabels;
        if (v->stype == 1) {
          size_t vl_at = o.b.size();
          o.jmp_wint4(0), o.jmp_wint4(static_cast<unsigned>(cnt));
          size_t vfrom = o.b.size();
          for (int j = 0; j < cnt; j++) {
            std::string val = v->vlabels[j].svalue ? std::string(v->vlabels[j].svalue, strnlen(v->vlabels[j].svalue, static_cast<size_t>(std::max(v->vlabels[j].value_len, 0)))) : "";
            if (opt_int(t, 95) == 0 && val.size() > 16) val.resize(16);
            o.text(val), o.u8(0);
          }
          o.patch32(vl_at, o.b.size() - vfrom);
        } else {
          o.jmp_wint4(static_cast<unsigned>(cnt)), o.jmp_wint4(8 * static_cast<unsigned>(cnt));
          for (int j = 0; j < cnt; j++) {
            uint64_t u;
            memcpy(&u, &v->vlabels[j].value, 8);
            o.jmp_wint4(u >> 32), o.jmp_wint4(u & 0xFFFFFFFFu);
          }
        }
        size_t ll_at = o.b.size();
        o.jmp_wint4(0), o.jmp_wint4(static_cast<unsigned>(cnt));
        size_t lfrom = o.b.size();
        for (int j = 0; j < cnt; j++) {
          const char *lab = v->vlabels[j].text && *v->vlabels[j].text ? v->vlabels[j].text : " ";
          if (!(v->vlabels[j].text && *v->vlabels[j].text)) {  // an empty label is written as one blank
            if (t->info_mask & (3u << 28)) {
              char m[600];
              snprintf(m, sizeof m, "%s<%s %s %s> [%d]", "WARNING:", "Empty user defined format will be assigned to",
                       v->name, "variable.", j + 1);
              info_msg(t, 3u << 28, "", m);
            }
          }
          o.text(lab), o.u8(0);
        }
        o.patch32(ll_at, o.b.size() - lfrom);
        o.patch32(data_at, o.b.size() - data_from);
      }
      o.patch32(len_at, o.b.size() - from);
    }
    if (!flush() || !jmp_write_data_vect(fp.out, c, written)) return 5;
  }
  if (table) {
    unsigned char b[4];
    io_seek(fp.out, static_cast<int64_t>(table_at), SEEK_SET);
    for (uint32_t off : offsets) {
      put_be(b, off, 4);
      io_write(fp.out, b, 4);
    }
    if (w->n_num_cols > 0) {
      put_be(b, static_cast<uint32_t>(w->n_int_cols), 4);
      io_write(fp.out, b, 4);
    }
    io_seek(fp.out, 0, SEEK_END);
  } else if (!flush()) {
    return 5;
  }
  return fp.out->error & 1 ? 5 : 0;
}

namespace {
int close_jmp(td *t) {
  int r = close_jmp_write(t);
  if (r != 0) {
    set_msg(t, "Error writing JMP table %s (%d)", t->out_path.c_str(), r);
    return -1;
  }
  return 0;
}
const bool registered = (register_format_writer(35, write_jmp_dict, write_jmp_data, close_jmp), true);
}  // namespace

}  // namespace dcv
