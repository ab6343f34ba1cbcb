// MAT-file version 7 datasets (output file-type code 56): the data set as
// one "dataset" object, stored as MATLAB stores opaque objects: a variable
// element that refers to object 1 of class "dataset", and the subsystem
// data at the end of the file holding a "FileWrapper__" object whose cell
// carries a metadata block and the property values nobs, nvars, varnames
// and data (one column per variable).  Nothing is compressed; numbers are
// low byte first.  Integer columns are written as doubles, so that values
// beyond a single's 24 bits keep every digit.
//
// Each column's values are gathered in one buffer of their own (in large
// pages where the system grants them, grown by remapping); at the end
// the file is laid out as a list of pieces (the small tags and headers,
// and views of those buffers), whose sizes give every enclosing element's
// length, and the pieces are written in order: the column data are never
// copied into one image of the file.
#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "formats/formats.h"
#include "formats/matlab.h"
#include "formats/td_states.h"

namespace dcv {

namespace {

const uint32_t kWarnings = 0x0FFFFFF0;

void u16(std::string &b, uint16_t v) { b.append(reinterpret_cast<const char *>(&v), 2); }
void u32(std::string &b, uint32_t v) { b.append(reinterpret_cast<const char *>(&v), 4); }

// A data element: the small form for 1 to 4 bytes, else an 8-byte tag and
// the data padded to a multiple of 8.
std::string tag(uint32_t type, const std::string &data) {
  std::string b;
  if (!data.empty() && data.size() <= 4) {
    u16(b, static_cast<uint16_t>(type));
    u16(b, static_cast<uint16_t>(data.size()));
    b += data;
    b.append(4 - data.size(), '\0');
    return b;
  }
  u32(b, type);
  u32(b, static_cast<uint32_t>(data.size()));
  b += data;
  b.append((8 - data.size() % 8) % 8, '\0');
  return b;
}

std::string matrix(const std::string &content) {
  std::string b;
  u32(b, 14);
  u32(b, static_cast<uint32_t>(content.size()));
  return b + content;
}

std::string flags(int cls) {
  std::string d;
  u32(d, static_cast<uint32_t>(cls));
  u32(d, 0);
  return tag(6, d);
}

std::string dims(int64_t r, int64_t c) {
  std::string d;
  u32(d, static_cast<uint32_t>(r));
  u32(d, static_cast<uint32_t>(c));
  return tag(5, d);
}

std::string name(const std::string &s) { return tag(1, s); }

std::string array(int cls, int64_t r, int64_t c, const std::string &data) {
  return matrix(flags(cls) + dims(r, c) + name("") + data);
}

// A text as 16-bit codes, each byte followed by a zero byte.
std::string utf16(td *t, const char *s, size_t n) {
  size_t len = strnlen(s, n);
  if (len > 65536) {
    char text[120];
    snprintf(text, sizeof text, "%s%s%d%s", "WARNING:", "Long string [", static_cast<int>(len),
             "] was truncated to be processed.");
    info_msg(t, kWarnings, "", text);
    len = 65536;
  }
  std::string b;
  for (size_t k = 0; k < len; k++) b += s[k], b += '\0';
  return b;
}

std::string char_array(td *t, const char *s, size_t n) {
  std::string codes = utf16(t, s, n);
  if (codes.empty()) return matrix(flags(4) + dims(0, 0) + name("") + tag(4, ""));
  return array(4, 1, static_cast<int64_t>(codes.size() / 2), tag(4, codes));
}

const unsigned char kMeta[240] = {
    0x01, 0x01, 0, 0, 0x05, 0, 0, 0, 0x50, 0, 0, 0, 0x70, 0, 0, 0,
    0x70, 0, 0, 0, 0xA0, 0, 0, 0, 0xE0, 0, 0, 0, 0xF0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 'n', 'o', 'b', 's', 0, 'n', 'v', 'a',
    'r', 's', 0, 'v', 'a', 'r', 'n', 'a', 'm', 'e', 's', 0, 'd', 'a', 't', 'a',
    0, 'd', 'a', 't', 'a', 's', 'e', 't', 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0x01, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0x04, 0, 0, 0, 0x01, 0, 0, 0,
    0x01, 0, 0, 0, 0, 0, 0, 0, 0x02, 0, 0, 0, 0x01, 0, 0, 0,
    0x01, 0, 0, 0, 0x03, 0, 0, 0, 0x01, 0, 0, 0, 0x02, 0, 0, 0,
    0x04, 0, 0, 0, 0x01, 0, 0, 0, 0x03, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const unsigned char kInner[8] = {0x00, 0x01, 0x49, 0x4D, 0, 0, 0, 0};

struct column {
  dict_var *var;
  bool text;              // a cell of char arrays
  bool single;            // single-precision numbers
  std::string values;     // the char array elements
  gather<uint32_t> singles;
  gather<uint64_t> doubles;
};

struct m7_writer {
  std::vector<column> columns;
  int64_t rows = 0;
};

td_states<m7_writer> writers;

bool is_date(int st) { return st == 7 || st == 8 || st == 9; }

}  // namespace

int wr_matlab7_dict(td *t) {
  auto w = std::make_unique<m7_writer>();
  bool date_text = opt_int(t, 100) == 1;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    column c;
    c.var = v;
    c.text = v->stype == 1 || (is_date(v->stype) && date_text);
    c.single = v->stype == 2 || v->stype == 3 || v->stype == 5;   // int32 columns go as doubles
    w->columns.push_back(std::move(c));
  }
  // Room for the input's records, so that the columns grow without copies.
  int64_t expect = t->fp.n_cases;
  if (expect > 0 && expect * 8 * static_cast<int64_t>(w->columns.size()) <= (int64_t(1) << 32)) {
    for (column &c : w->columns) {
      if (c.single) c.singles.reserve(static_cast<size_t>(expect));
      else if (!c.text) c.doubles.reserve(static_cast<size_t>(expect));
    }
  }
  // The header and the variable element.
  std::string h = "MATLAB 5.0 MAT-file, Platform: PCWIN, Created on: ";
  time_t now = time(nullptr);
  struct tm g;
  gmtime_r(&now, &g);
  char when[32];
  strftime(when, sizeof when, "%a %b %e %H:%M:%S %Y\n", &g);
  h += when;
  h.resize(75, ' ');
  h += '\0';
  h.append(40, ' ');
  u32(h, 280);
  u32(h, 0);
  u16(h, 0x0100);
  h += "IM";
  std::string words;
  for (uint32_t x : {0xDD000000u, 2u, 1u, 1u, 1u, 1u}) u32(words, x);
  std::string var = matrix(flags(17) + name("dcv_dataset") + tag(1, "MCOS") + tag(1, "dataset") +
                           array(13, 6, 1, tag(6, words)));
  std::string head = h + var;
  io_write(t->fp.out, head.data(), static_cast<int64_t>(head.size()));
  if (t->fp.out->error) {
    set_msg(t, "Cannot write the MATLAB file: %s", t->out_path.c_str());
    return -1;
  }
  writers.put(t, std::move(w));
  return 0;
}

namespace {

// A text or date-as-text column's value of the current record.
[[gnu::noinline]] void put_text_value(td *t, column &c, dict_var *v, const char *slot, double d, bool miss) {
  if (miss) {
    c.values += char_array(t, "", 0);
  } else if (v->stype == 1) {
    c.values += char_array(t, slot, v->slot_width ? v->slot_width : strlen(slot) + 1);
  } else {
    char text[128] = {0};
    format_out_date(t, v, d, text);
    say_fraction_cut(t, v, d, date_pattern(t, 2, v->stype == 8 ? 1 : 2), "Matlab file");
    c.values += char_array(t, text, 100);
  }
}

}  // namespace

int wr_matlab7_data(td *t) {
  m7_writer *w = writers.get(t);
  if (!w) return -1;
  const char *const rec = t->fp.rec;
  const double missing = MISSING_VALUE;
  for (column &c : w->columns) {
    dict_var *v = c.var;
    const char *slot = rec + v->offset;
    double d = 0;
    if (v->stype != 1) memcpy(&d, slot, 8);
    bool miss = v->miss != 0 || (v->stype != 1 && d == missing);
    if (c.text) {
      put_text_value(t, c, v, slot, d, miss);
    } else if (c.single) {
      float f = static_cast<float>(d);
      uint32_t u;
      memcpy(&u, &f, 4);
      if (miss) u = 0xFFC00000u;
      c.singles.push_back(u);
    } else {
      double x = is_date(v->stype) ? d + 693960 : d;
      uint64_t u;
      memcpy(&u, &x, 8);
      if (miss) u = 0xFFF8000000000000ULL;
      c.doubles.push_back(u);
    }
  }
  w->rows++;
  return 0;
}

namespace {

// Bytes to be written in order: small owned strings and views of column
// buffers that outlive it.
struct rope {
  struct piece {
    std::string own;
    const char *view = nullptr;       // else n bytes here
    size_t n = 0;
  };
  std::vector<piece> pieces;
  size_t size = 0;

  rope() = default;
  rope(std::string s) { *this += std::move(s); }
  rope &operator+=(std::string s) {
    size += s.size();
    if (!pieces.empty() && !pieces.back().view && pieces.back().own.size() < 4096) pieces.back().own += s;
    else pieces.push_back(piece{std::move(s), nullptr, 0});
    return *this;
  }
  rope &operator+=(const rope &r) {
    for (const piece &p : r.pieces) {
      if (p.view) add_view(p.view, p.n);
      else *this += p.own;
    }
    return *this;
  }
  void add_view(const void *p, size_t n) {
    size += n;
    pieces.push_back(piece{std::string(), static_cast<const char *>(p), n});
  }
};

rope operator+(rope a, const rope &b) { return a += b; }

// A data element over a column buffer of n bytes (the small form when it has 1 to 4).
rope tag_of(uint32_t type, const void *data, size_t n) {
  if (n <= 4) return rope(tag(type, std::string(static_cast<const char *>(data), n)));
  std::string h;
  u32(h, type);
  u32(h, static_cast<uint32_t>(n));
  rope r(h);
  r.add_view(data, n);
  r += std::string((8 - n % 8) % 8, '\0');
  return r;
}

rope matrix_of(const rope &content) {
  std::string h;
  u32(h, 14);
  u32(h, static_cast<uint32_t>(content.size));
  return rope(h) + content;
}

// Writes the pieces; false on a write error.
bool write_rope(td *t, const rope &r) {
  for (const rope::piece &p : r.pieces) {
    if (p.view) io_write(t->fp.out, p.view, static_cast<int64_t>(p.n));
    else io_write(t->fp.out, p.own.data(), static_cast<int64_t>(p.own.size()));
    if (t->fp.out->error) return false;
  }
  return true;
}

}  // namespace

int close_matlab7(td *t) {
  std::unique_ptr<m7_writer> w = writers.take(t);
  if (!w) return 0;
  for (const column &c : w->columns)
    if (c.singles.failed() || c.doubles.failed()) {
      set_msg(t, "Out of memory at position %s", "56");
      return -1;
    }
  const int64_t n = static_cast<int64_t>(w->columns.size()), rows = w->rows;
  auto dbl = [](double x) {
    std::string b(reinterpret_cast<const char *>(&x), 8);
    return tag(9, b);
  };
  std::string names;
  rope data;
  for (column &c : w->columns) {
    names += char_array(t, c.var->name, sizeof c.var->name);
    if (c.text) {
      rope body(flags(1) + dims(rows, 1) + name(""));
      body.add_view(c.values.data(), c.values.size());
      data += matrix_of(body);
    } else if (c.single) {
      data += matrix_of(rope(flags(7) + dims(rows, 1) + name("")) + tag_of(7, c.singles.data(), c.singles.size() * 4));
    } else {
      data += matrix_of(rope(flags(6) + dims(rows, 1) + name("")) + tag_of(9, c.doubles.data(), c.doubles.size() * 8));
    }
  }
  std::string meta(reinterpret_cast<const char *>(kMeta), 240);
  std::string empty;
  u32(empty, 14);
  u32(empty, 0);
  // The cell of the properties: metadata, nobs, nvars, varnames and the data cell of the columns.
  rope props(flags(1) + dims(6, 1) + name("") + array(9, 240, 1, tag(2, meta)) + empty +
             array(6, 1, 1, dbl(static_cast<double>(rows))) + array(6, 1, 1, dbl(static_cast<double>(n))) +
             matrix(flags(1) + dims(1, n) + name("") + names));
  props += matrix_of(rope(flags(1) + dims(1, n) + name("")) + data);
  rope cell6 = matrix_of(props);
  std::string fieldlen;
  u32(fieldlen, 5);
  rope wrapper = matrix_of(rope(flags(17) + name("") + tag(1, "MCOS") + tag(1, "FileWrapper__")) + cell6);
  rope strukt = matrix_of(rope(flags(2) + dims(1, 1) + name("") + tag(5, fieldlen) + tag(1, std::string("MCOS\0", 5))) +
                          wrapper);
  std::string strukt2 = matrix(flags(2) + dims(1, 1) + name("") + tag(5, fieldlen) +
                               tag(1, std::string("MCOS\0", 5)) + empty);
  std::string inner(reinterpret_cast<const char *>(kInner), 8);
  std::string second = array(9, 1, static_cast<int64_t>(inner.size() + strukt2.size()), tag(2, inner + strukt2));
  rope sub = rope(inner) + strukt + rope(second);
  // array(9, 1, |sub|, tag(2, sub)): the padding of the tag follows sub.
  std::string th;
  u32(th, 2);
  u32(th, static_cast<uint32_t>(sub.size));
  rope body(flags(9) + dims(1, static_cast<int64_t>(sub.size)) + name("") + th);
  body += sub;
  body += std::string((8 - sub.size % 8) % 8, '\0');
  return write_rope(t, matrix_of(body)) ? 0 : -1;
}

namespace {
const bool registered = (register_format_writer(56, wr_matlab7_dict, wr_matlab7_data, close_matlab7), true);
}

}  // namespace dcv
