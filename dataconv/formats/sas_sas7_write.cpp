// Writing SAS 7 to 9 data sets (sas7bdat, uncompressed) in one of nine host
// styles.  The dictionary pages are assembled when the output is opened:
// subheaders grow down from the end of a page and their pointers up from its
// header; rows follow on the last dictionary page and on pages of their own.
// Page 1 is kept in memory, so that at close the counts only then known
// (records, pages, first data page) are filled in and the page written again
// after the 1024-byte file header.
#include <algorithm>
#include <ctime>
#include <unordered_map>

#include "sas.h"

namespace dcv {

namespace {

// The page mask (also the header's final mark) and the header's
// exclusive-or mask.
constexpr uint32_t PAGE_MASK = 0x5E3A1C7Bu;
constexpr uint32_t XOR_MASK = 0x9B2F64D1u;
constexpr int MAX_SUB = 32752;

struct style_def {
  unsigned char b32, b35, b36, b37;
  int platform, word, g;
  unsigned char plain, letter_a;
  unsigned char b65[4], b72[4];
};
const style_def styles[9] = {
    {0x22, 0x32, 0x22, 1, 1074, 4, 0, 0xD1, 0xBE, {0x32, 0x01, 0x22, 0x22}, {0x00, 0x10, 0x03, 0x01}},
    {0x22, 0x33, 0x22, 0, 305, 4, 4, 0xFE, 0xFD, {0x33, 0x01, 0x23, 0x22}, {0x00, 0x00, 0x03, 0x01}},
    {0x33, 0x33, 0x33, 0, 305, 8, 4, 0xFE, 0xFD, {0x33, 0x01, 0x23, 0x33}, {0x00, 0x21, 0x03, 0x01}},
    {0x22, 0x32, 0x22, 1, 305, 4, 0, 0xFE, 0xFD, {0x32, 0x01, 0x22, 0x22}, {0x00, 0x20, 0x02, 0x01}},
    {0x22, 0x33, 0x33, 1, 2098, 4, 4, 0xD1, 0xBE, {0x33, 0x01, 0x23, 0x33}, {0x00, 0x10, 0x03, 0x01}},
    {0x22, 0x32, 0x22, 1, 305, 4, 0, 0xD1, 0xBE, {0x33, 0x01, 0x23, 0x33}, {0x00, 0x00, 0x03, 0x01}},
    {0x33, 0x33, 0x33, 1, 305, 8, 4, 0xFE, 0xFD, {0x33, 0x01, 0x23, 0x33}, {0x00, 0x20, 0x03, 0x01}},
    {0x22, 0x33, 0x33, 1, 305, 4, 4, 0xFE, 0xFD, {0x33, 0x01, 0x23, 0x33}, {0x00, 0x20, 0x03, 0x01}},
    {0x22, 0x33, 0x22, 1, 305, 4, 4, 0xFE, 0xFD, {0x32, 0x01, 0x22, 0x22}, {0x00, 0x00, 0x03, 0x01}},
};

// The process-wide style (1 to 9).
int sas8_style = 4;

struct fail {
  int code;
};

// Dictionary kinds whose first and last placements the counts subheader lists.
enum { P_ATTR, P_TEXT, P_NAME, P_N };

struct placement {
  int64_t first_page = 0, last_page = 0;
  int first_ptr = 0, last_ptr = 0;
};

struct wvar {
  dict_var *v;
  int offset, width, type;  // type 1 numeric, 2 character
  int name_ref[3], label_ref[3], fmt_ref[3];
  int fmt_width, fmt_dec;
  std::string name, label, fmt;
};

struct writer {
  const style_def *s;
  int style, w, be;
  int64_t psize;
  int reclen, rows_per_page;
  unsigned char *page, *page1;
  int64_t page_no;   // number of the page being assembled, from 1
  int64_t written;   // pages written
  int ptrs, blocks, rows;  // on the current page
  int64_t bottom, top;     // end of the pointer table (or of the rows), lowest subheader
  int64_t row_at;          // where the next row goes
  bool has_subs, page_open;
  int64_t first_data_page;
  int first_data_ptrs, first_data_rows;
  int64_t last_row_page;
  int last_row_blocks;
  bool last_row_mixed, moved8;
  int64_t nrec;
  int64_t last_dict_page;
  int last_dict_ptrs;
  placement pl[P_N];
  int64_t fl_first_page;
  int fl_first_ptr;
  int fl_count_first, fl_count_next;
  int n_text;
  std::vector<wvar> vars;
  std::string ds_name, ds_label;
};

writer *ws(td *t) { return static_cast<writer *>(t->fp.fmt_wstate); }

void put_n(unsigned char *p, uint64_t v, int n, bool be) {
  for (int i = 0; i < n; i++) p[be ? n - 1 - i : i] = static_cast<unsigned char>(v >> (8 * i));
}

int hw(const writer *o) { return o->w == 4 ? 24 : 40; }  // page header length
int psz(const writer *o) { return o->w == 4 ? 12 : 24; }   // pointer length

void put_word(writer *o, unsigned char *p, int64_t v) { put_n(p, static_cast<uint64_t>(v), o->w, o->be); }
void put16(writer *o, unsigned char *p, int v) { put_n(p, static_cast<uint64_t>(v), 2, o->be); }
void put32(writer *o, unsigned char *p, uint32_t v) { put_n(p, v, 4, o->be); }

// A signature: the 4-byte value, sign-extended to the word.
void put_sig(writer *o, unsigned char *p, uint32_t sig) {
  if (o->w == 4) return put32(o, p, sig);
  uint64_t v = 0xFFFFFFFF00000000ull | sig;
  put_n(p, v, 8, o->be);
}

// Page header fields.
void set_page_fields(writer *o) {
  unsigned char *p = o->page;
  int64_t at = o->w == 4 ? 12 : 28;
  put32(o, p + at, static_cast<uint32_t>(o->top - o->bottom));
  put16(o, p + at + 6, o->blocks);
  put16(o, p + at + 8, o->ptrs);
}

int page_type_at(writer *o) { return o->w == 4 ? 16 : 32; }

void set_type(writer *o, int type) { put16(o, o->page + page_type_at(o), type); }
int get_type(writer *o) {
  const unsigned char *p = o->page + page_type_at(o);
  return o->be ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
}

void begin_page(writer *o) {
  memset(o->page, 0, static_cast<size_t>(o->psize));
  o->page_no++;
  put32(o, o->page, static_cast<uint32_t>(o->page_no) ^ PAGE_MASK);
  o->ptrs = o->blocks = o->rows = 0;
  o->bottom = hw(o);
  o->top = o->psize;
  o->has_subs = false;
  o->page_open = true;
  set_type(o, 4095);
  set_page_fields(o);
}

void write_page(td *t, writer *o, int code) {
  set_page_fields(o);
  if (o->page_no == 1) memcpy(o->page1, o->page, static_cast<size_t>(o->psize));
  if (io_write(t->fp.out, o->page, o->psize) != o->psize || (t->fp.out->error & 1)) throw fail{code};
  o->written++;
  o->page_open = false;
}

// Adds a pointer for a subheader at `off` of `len` bytes with its 4-byte mark.
void add_ptr(writer *o, int64_t off, int64_t len, uint32_t mark) {
  if (o->ptrs >= 65533) throw fail{14};
  unsigned char *p = o->page + o->bottom;
  put_word(o, p, off);
  put_word(o, p + o->w, len);
  put_n(p + 2 * o->w, mark, 4, false);
  o->bottom += psz(o);
  o->ptrs++;
  o->blocks++;
}

// Places a dictionary subheader at the top of the page's free space with
// its pointer; false when they (and `spare` more bytes) do not fit.
bool sas_add_dic_rect_to_header_block(writer *o, const std::vector<unsigned char> &sub, uint32_t mark, int spare) {
  int64_t len = static_cast<int64_t>(sub.size());
  if (o->top - len - o->bottom < psz(o) + spare) return false;
  o->top -= len;
  memcpy(o->page + o->top, sub.data(), sub.size());
  add_ptr(o, o->top, len, mark);
  if (!o->has_subs) set_type(o, 0);
  o->has_subs = true;
  return true;
}

// Ends a page's dictionary part with a pointer over its free space, writes
// it and begins the next.
void close_dict_page(td *t, writer *o) {
  add_ptr(o, o->bottom, o->top - o->bottom, 1);
  o->top = o->bottom;
  write_page(t, o, 108);
  begin_page(o);
}

void note(placement &p, int64_t page, int ptr) {
  if (!p.first_page) p.first_page = page, p.first_ptr = ptr;
  p.last_page = page, p.last_ptr = ptr;
}

int width_of(const dict_var *v) {
  if (v->stype == 1) {
    int sw = v->print_width ? v->print_width : 1;
    if (v->slot_width && sw > v->slot_width - 1) sw = v->slot_width - 1;
    if (sw < 1) sw = 1;
    return v->out_width && v->out_width < sw ? v->out_width : sw;
  }
  switch (v->stype) {
    case 2: return 3;
    case 3: return 4;
    case 4: return 6;
    default: return 8;
  }
}

std::string upper(std::string s) {
  for (char &c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
  return s;
}

void layout(td *t, writer *o) {
  int off = 0;
  for (int pass = 0; pass < 2; pass++)
    for (dict_var *v = t->fp.dict; v; v = v->next) {
      if (!v->selected || (v->stype == 1) != (pass == 1)) continue;
      wvar x{};
      x.v = v;
      x.type = v->stype == 1 ? 2 : 1;
      x.width = width_of(v);
      x.offset = off;
      off += x.width;
      x.name = v->name;
      x.label = v->label ? v->label : "";
      if (v->stype == 7) x.fmt = "MMDDYY", x.fmt_width = 10;
      else if (v->stype == 9) x.fmt = "DATETIME", x.fmt_width = 18;
      else if (v->stype == 8) x.fmt = "TIME", x.fmt_width = 18;
      else if (opt_int(t, 0) && v->n_vlabels) {
        x.fmt = sl_clean_up_tag(t, v);
        x.fmt_width = static_cast<int>(x.fmt.size());
      } else if (v->stype != 1 && opt_int(t, 99)) x.fmt_width = v->print_width, x.fmt_dec = v->decimals;
      o->vars.push_back(x);
    }
  // The row holds the numbers first, but the columns (their names, labels
  // and attributes) follow the dictionary's order, as readers show them.
  std::unordered_map<const dict_var *, size_t> place;
  for (dict_var *v = t->fp.dict; v; v = v->next) place.emplace(v, place.size());
  std::stable_sort(o->vars.begin(), o->vars.end(),
                   [&](const wvar &a, const wvar &b) { return place[a.v] < place[b.v]; });
  if (o->vars.empty() || off == 0) throw fail{20};
  o->reclen = off;
  int64_t r = off;
  int64_t k = r < 512 ? 30 : r > 16383 ? 1 : 16384 / r;
  int64_t size = k * r;
  if (size < hw(o) + r) size = hw(o) + r;
  size = (size + 7) / 8 * 8;
  size = (size + 511) / 512 * 512;
  if (size < 4096) size = 4096;
  if (size > 1048575) throw fail{19};
  o->psize = size;
  int64_t d = size - hw(o), g = 8 * r + 1;
  o->rows_per_page = static_cast<int>(8 * (d / g) + (d % g ? (d % g - 1) / r : 0));
}

// Column texts: the data set label first, then per variable its name,
// label and format name, each padded to a multiple of 4.
void write_texts(td *t, writer *o) {
  struct text {
    std::string s;
    int *ref;
  };
  std::vector<text> texts;
  for (auto &x : o->vars) {
    texts.push_back({x.name, x.name_ref});
    if (!x.label.empty()) texts.push_back({x.label, x.label_ref});
    if (!x.fmt.empty()) texts.push_back({x.fmt, x.fmt_ref});
  }
  size_t longest = 0;
  for (auto &x : texts) longest = std::max(longest, (x.s.size() + 3) / 4 * 4);
  int w = o->w, tail = w == 4 ? 8 : 12;
  size_t next = 0;
  bool first = true;
  while (first || next < texts.size()) {
    int head = first ? 12 : 8;  // bytes after the signature before the texts
    std::string body(static_cast<size_t>(head), '\0');
    if (first) {
      std::string label = o->ds_label;
      body += label;
    }
    int64_t room = std::min<int64_t>(MAX_SUB, o->top - o->bottom - 2 * psz(o));
    size_t k = next;
    std::vector<std::pair<size_t, int>> at;
    while (k < texts.size()) {
      size_t padded = (texts[k].s.size() + 3) / 4 * 4;
      if (w + static_cast<int64_t>(body.size() + padded) + tail > room) break;
      at.push_back({k, static_cast<int>(body.size())});
      body += texts[k].s;
      body.resize(body.size() + padded - texts[k].s.size(), '\0');
      k++;
    }
    if (k == next && !first) {
      if (!o->has_subs) throw fail{21};  // a text longer than a whole page
      close_dict_page(t, o);
      continue;
    }
    std::vector<unsigned char> sub(static_cast<size_t>(w) + body.size() + static_cast<size_t>(tail), 0);
    put_sig(o, sub.data(), 0xFFFFFFFD);
    memcpy(sub.data() + w, body.data(), body.size());
    put16(o, sub.data() + w, static_cast<int>(body.size()));
    if (!sas_add_dic_rect_to_header_block(o, sub, 0x100, 0)) {
      if (!o->has_subs) throw fail{21};
      close_dict_page(t, o);
      continue;
    }
    for (auto &a : at) {
      texts[a.first].ref[0] = o->n_text;
      texts[a.first].ref[1] = a.second;
      texts[a.first].ref[2] = static_cast<int>(texts[a.first].s.size());
    }
    note(o->pl[P_TEXT], o->page_no, o->ptrs);
    o->n_text++;
    first = false;
    next = k;
    int64_t need = w + 8 + static_cast<int64_t>(longest) + tail + 2 * psz(o);
    if (o->top - o->bottom < need) close_dict_page(t, o);
  }
}

void put_ref(writer *o, unsigned char *p, const int *ref) {
  put16(o, p, ref[0]);
  put16(o, p + 2, ref[1]);
  put16(o, p + 4, ref[2]);
}

// Column-name (kind 0) or column-attributes (kind 1) subheaders, split over
// pages where the free space does not hold them all.
void write_entries(td *t, writer *o, int kind) {
  int w = o->w, start = w == 4 ? 12 : 16, tail = w == 4 ? 8 : 12;
  int esize = kind == 0 ? 8 : w + 8;
  size_t next = 0, n = o->vars.size();
  while (next < n) {
    int64_t room = std::min<int64_t>(MAX_SUB, o->top - o->bottom - 2 * psz(o));
    int64_t fit = (room - start - tail) / esize;
    if (fit < 1 || room < start + tail + 16) {
      if (!o->has_subs) throw fail{23};
      close_dict_page(t, o);
      continue;
    }
    size_t k = std::min(n - next, static_cast<size_t>(fit));
    std::vector<unsigned char> sub(static_cast<size_t>(start) + k * esize + tail, 0);
    put_sig(o, sub.data(), kind == 0 ? 0xFFFFFFFF : 0xFFFFFFFC);
    put16(o, sub.data() + w, static_cast<int>(esize * k + 8));
    for (size_t i = 0; i < k; i++) {
      wvar &x = o->vars[next + i];
      unsigned char *e = sub.data() + start + i * esize;
      if (kind == 0) {
        put_ref(o, e, x.name_ref);
      } else {
        put_word(o, e, x.offset);
        put32(o, e + w, static_cast<uint32_t>(x.width));
        put_n(e + w + 4, 0x0400, 2, false);
        put_n(e + w + 6, static_cast<uint64_t>(x.type), 2, false);
      }
    }
    if (!sas_add_dic_rect_to_header_block(o, sub, 0x100, 0)) throw fail{24};
    note(o->pl[kind == 0 ? P_NAME : P_ATTR], o->page_no, o->ptrs);
    next += k;
  }
}

// The format-and-label subheaders (signature FFFFFBFE), one per variable.
void sas_write_FEFB_block(td *t, writer *o) {
  int w = o->w;
  size_t len = w == 4 ? 52 : 64;
  for (auto &x : o->vars) {
    std::vector<unsigned char> sub(len, 0);
    put_sig(o, sub.data(), 0xFFFFFBFE);
    put16(o, sub.data() + (w == 4 ? 12 : 24), x.fmt_width);
    put16(o, sub.data() + (w == 4 ? 14 : 26), x.fmt_dec);
    put_ref(o, sub.data() + (w == 4 ? 34 : 46), x.fmt_ref);
    put_ref(o, sub.data() + (w == 4 ? 40 : 52), x.label_ref);
    if (!sas_add_dic_rect_to_header_block(o, sub, 0, psz(o))) {
      close_dict_page(t, o);
      if (!sas_add_dic_rect_to_header_block(o, sub, 0, psz(o))) throw fail{25};
    }
    if (!o->fl_first_page) o->fl_first_page = o->page_no, o->fl_first_ptr = o->ptrs;
    if (o->page_no == o->fl_first_page) o->fl_count_first++;
    else if (o->page_no == o->fl_first_page + 1) o->fl_count_next++;
  }
}

void dict_pages(td *t, writer *o) {
  int w = o->w;
  begin_page(o);
  // Row-size, column-size and subheader-counts subheaders: room and
  // pointers now, contents at close.
  int64_t sizes[3] = {w == 4 ? 480 : 808, w == 4 ? 12 : 24, w == 4 ? 304 : 600};
  for (int64_t len : sizes) {
    if (o->top - len - o->bottom < psz(o)) throw fail{13};
    o->top -= len;
    add_ptr(o, o->top, len, 0);
  }
  o->has_subs = true;
  set_type(o, 0);
  write_texts(t, o);
  write_entries(t, o, 0);
  write_entries(t, o, 1);
  sas_write_FEFB_block(t, o);
  o->last_dict_page = o->page_no;
  o->last_dict_ptrs = o->ptrs;
  if (o->top - o->bottom - psz(o) < o->reclen) {
    close_dict_page(t, o);
  } else {
    add_ptr(o, o->top, 0, 1);
  }
}

// The row-size, column-size and subheader-counts subheaders of page 1.
void fill_page1(writer *o) {
  int w = o->w;
  unsigned char *p = o->page1;
  int64_t rs = o->psize - (w == 4 ? 480 : 808);
  int64_t cs = rs - (w == 4 ? 12 : 24);
  int64_t sc = cs - (w == 4 ? 304 : 600);
  unsigned char *r = p + rs;
  memset(r, 0, w == 4 ? 480 : 808);
  r[0] = r[1] = r[2] = r[3] = 0xF7;  // then four zero bytes in the 8-byte styles
  int styleval1 = (o->style == 2 || o->style == 4 || o->style == 5) ? 40 : 0;
  int styleval2 = (o->style == 2 || o->style == 5) ? 3 : 46;
  int64_t words[16] = {0, 205, static_cast<int64_t>(o->vars.size()) + 8, 0, 143377, o->reclen, o->nrec, 0, 0,
                       o->fl_count_first, o->fl_count_next, styleval1, styleval2, o->psize, 0, o->first_data_rows};
  for (int i = 1; i < 16; i++) put_word(o, r + i * w, words[i]);
  memset(r + (w == 4 ? 64 : 128), 0xFF, w == 4 ? 8 : 16);
  put32(o, r + (w == 4 ? 220 : 440), PAGE_MASK + 1);
  auto triple = [&](int off, int64_t a, int b, int c) {
    put_word(o, r + off, a);
    put16(o, r + off + w, b);
    put16(o, r + off + w + 2, c);
  };
  triple(w == 4 ? 264 : 512, 1, 2, 0);
  triple(w == 4 ? 272 : 528, o->last_dict_page, o->last_dict_ptrs, 0);
  int first_index = (o->last_row_mixed && o->written > 1) ? o->last_row_blocks - o->first_data_rows + 1
                                                          : o->first_data_ptrs + 1;
  triple(w == 4 ? 280 : 544, o->first_data_page, first_index, 0);
  int last_pos = o->nrec ? (o->last_row_mixed ? o->last_row_blocks : o->rows) : o->ptrs + 1;
  triple(w == 4 ? 288 : 560, o->written, last_pos, 0);
  put_word(o, r + (w == 4 ? 296 : 576), o->fl_first_page);
  put16(o, r + (w == 4 ? 296 : 576) + w, o->fl_first_ptr);
  int label_len = static_cast<int>(o->ds_label.size());
  int seq[] = {4, 0, 12, label_len, 0, 20, 0, 0, 0, 0, 0, 12, 8, 0, 28, 4};
  for (int i = 0; i < 16; i++) put16(o, r + (w == 4 ? 348 : 676) + 2 * i, seq[i]);
  put16(o, r + (w == 4 ? 416 : 744), 4);
  put16(o, r + (w == 4 ? 418 : 746), 1);
  put16(o, r + (w == 4 ? 420 : 748), o->n_text);
  put16(o, r + (w == 4 ? 438 : 766), o->rows_per_page);
  put_n(r + (w == 4 ? 466 : 794), o->moved8 ? 1280 : 256, 2, false);
  // Column size.
  unsigned char *c = p + cs;
  memset(c, 0, w == 4 ? 12 : 24);
  // F6F6F6F6, in the 8-byte styles followed by four zero bytes as in the
  // row-size subheader: other readers (pandas) know only that form.
  c[0] = c[1] = c[2] = c[3] = 0xF6;
  put_word(o, c + w, static_cast<int64_t>(o->vars.size()));
  // Subheader counts.
  unsigned char *s = p + sc;
  memset(s, 0, w == 4 ? 304 : 600);
  put_sig(o, s, 0xFFFFFC00);
  put_word(o, s + w, 48);
  put_word(o, s + 2 * w, (o->style == 1 || o->style == 4 || o->style == 6 || o->style == 8 || o->style == 9) ? 4 : 3);
  put16(o, s + (w == 4 ? 12 : 24), 7);
  put_n(s + (w == 4 ? 56 : 112), 1804, 2, false);
  const uint32_t sigs[3] = {0xFFFFFFFC, 0xFFFFFFFD, 0xFFFFFFFF};
  const int kinds[3] = {P_ATTR, P_TEXT, P_NAME};
  int esz = w == 4 ? 20 : 40;
  for (int i = 0; i < 7; i++) {
    unsigned char *e = s + (w == 4 ? 64 : 120) + i * esz;
    static const uint32_t rest[4] = {0xFFFFFFFE, 0xFFFFFFFB, 0xFFFFFFFA, 0xFFFFFFF9};
    put_sig(o, e, i < 3 ? sigs[i] : rest[i - 3]);
    if (i >= 3) continue;
    const placement &pl = o->pl[kinds[i]];
    if (pl.last_page > o->written || pl.last_ptr > 65534) break;
    put_word(o, e + w, pl.first_page);
    put16(o, e + 2 * w, pl.first_ptr);
    int gap = (o->style == 8 && i != 1) ? 0 : (w == 4 ? 2 : 6);
    put_word(o, e + 2 * w + 2 + gap, pl.last_page);
    put16(o, e + 2 * w + 2 + gap + w, pl.last_ptr);
  }
}

void header(td *t, writer *o, unsigned char *h, double stamp) {
  const style_def &s = *o->s;
  int g = s.g, x = o->w == 8 ? 4 : 0;
  memset(h, 0, 1024);
  const unsigned char magic[] = {0xC2, 0xEA, 0x81, 0x60, 0xB3, 0x14, 0x11, 0xCF, 0xBD, 0x92,
                                 0x08, 0x00, 0x09, 0xC7, 0x31, 0x8C, 0x18, 0x1F, 0x10};
  memcpy(h + 12, magic, sizeof magic);
  h[31] = 0x11;
  h[32] = s.b32;
  h[33] = 0x22;
  h[35] = s.b35;
  h[36] = s.b36;
  h[37] = s.b37;
  h[38] = 0x02;
  put_n(h + 39, static_cast<uint64_t>(s.platform), 2, false);
  h[50] = o->style == 4 ? 0x02 : 0x03;
  h[51] = 0x01;
  memcpy(h + 52, h + 28, 13);
  memcpy(h + 65, s.b65, 4);
  // The text's encoding: option 85's when set, else the input's own (UTF-8,
  // the library's, when the input names none); readers take a 0 there as
  // Windows-1252.
  int enc = static_cast<int>(opt_int(t, 85) & 0xFF);
  h[70] = static_cast<unsigned char>(enc ? enc : sas_encoding_code(t->fp.in_encoding));
  memcpy(h + 72, s.b72, 4);
  memcpy(h + 84, "SAS FILE", 8);
  std::string name = o->ds_name.substr(0, 64);
  name.resize(64, ' ');
  memcpy(h + 92, name.data(), 64);
  memcpy(h + 156, "DATA    ", 8);
  uint64_t bits;
  memcpy(&bits, &stamp, 8);
  put_n(h + 164 + g, bits, 8, o->be);
  put_n(h + 172 + g, bits, 8, o->be);
  double two = 7200.0;
  uint64_t tb;
  memcpy(&tb, &two, 8);
  put_n(h + 180 + g, tb, 8, o->be);
  put_n(h + 188 + g, tb, 8, o->be);
  put32(o, h + 196 + g, 1024);
  put32(o, h + 200 + g, static_cast<uint32_t>(o->psize));
  put_word(o, h + 204 + g, o->written);
  memcpy(h + 216 + g + x, "9.0000M0", 8);
  memcpy(h + 224 + g + x, "WIN", 3);
  memcpy(h + 256 + g + x, "WIN", 3);
  uint32_t low = static_cast<uint32_t>(bits);
  put_n(h + 288 + g + x, low, 4, false);
  for (int i = 0; i < 3; i++) put_n(h + 292 + g + x + 4 * i, low ^ XOR_MASK, 4, false);
  put_n(h + 320 + g + x, PAGE_MASK, 4, o->be);
}

// Sets the writer's message for a failure and frees its state.
void report(td *t, writer *o, int step, int code) {
  // A write the system refused is said as it is, with the system's reason.
  if (io_write_failed(t->fp.out))
    snprintf(t->msg_buf, sizeof t->msg_buf, "SAS dataset (%s)\n\tcould not be written: %s", t->out_path.c_str(),
             strerror(t->fp.out->write_errno));
  else
    dcv_get_error_message(t, 0, code, step, t->msg_buf, 1, sizeof t->msg_buf);
  t->msg = t->msg_buf;
  t->fp.fmt_wstate = nullptr;
  o->~writer();
}

void write_row(td *t, writer *o) {
  int w = o->w;
  int limit = w == 4 ? 52 : 64;
  // The first row of a page holding subheaders goes to the next multiple of 8.
  auto start = [&]() { return o->rows ? o->row_at : o->has_subs ? (o->bottom + 7) / 8 * 8 : o->bottom; };
  int64_t at = start();
  bool full = !o->page_open || o->top - at < o->reclen || o->rows >= o->rows_per_page ||
              (o->has_subs && o->top - at - o->reclen <= limit);
  if (full) {
    if (o->page_open) write_page(t, o, 109);
    begin_page(o);
    at = start();
  }
  if (o->rows == 0) {
    if (at != o->bottom) o->moved8 = true;
    o->row_at = at;
    if (!o->first_data_page) {
      o->first_data_page = o->page_no;
      o->first_data_ptrs = o->ptrs;
    }
  }
  unsigned char *row = o->page + o->row_at;
  memset(row, ' ', static_cast<size_t>(o->reclen));
  for (auto &x : o->vars) {
    dict_var *v = x.v;
    if (o->row_at + x.offset + x.width > o->psize) throw fail{89};
    unsigned char *f = row + x.offset;
    const char *slot = t->fp.rec + v->offset;
    if (x.type == 2) {
      size_t n = v->miss ? 0 : strnlen(slot, v->slot_width);
      if (n > static_cast<size_t>(x.width)) n = static_cast<size_t>(x.width);
      memcpy(f, slot, n);
      continue;
    }
    uint64_t bits;
    double d = 0;
    if (!v->miss) memcpy(&d, slot, 8);
    // an IEEE pattern whose exponent bits are all ones is a missing value to
    // SAS (and to our reader): an infinity is written as the plain missing
    // value, and said
    if (v->miss || infinite_as_missing(t, v, d)) {
      int code = v->miss ? v->miss : 1;
      unsigned char b = code == 1 ? o->s->plain
                        : code <= 28 ? static_cast<unsigned char>(o->s->letter_a - (code - 2))
                        : code == 29 ? static_cast<unsigned char>(o->s->plain + 1) : o->s->plain;
      bits = 0xFFFF000000000000ull | (uint64_t(b) << 40);
    } else {
      d = to_sas_date(v, d);
      memcpy(&bits, &d, 8);
      // A column shortened for its storage type (chosen from the lines read
      // for the dictionary) keeps the value's leading bytes: a value that
      // needs the others loses digits, which is said once a variable.
      if (x.width < 8 && (bits & ((uint64_t(1) << (8 * (8 - x.width))) - 1)) != 0 && !(v->range_said & 4)) {
        v->range_said |= 4;
        char m[800];
        snprintf(m, sizeof m,
                 " Variable %s holds %.17g, which its %d-byte numeric column of the SAS data set does not hold "
                 "exactly; such values lose their last digits (a storage type chosen from all the lines keeps them).",
                 v->name, d, x.width);
        info_msg(t, 16, "WARNING:", m);
      }
    }
    // The most significant width bytes in the style's byte order.
    unsigned char b8[8];
    put_n(b8, bits, 8, true);
    if (o->be) memcpy(f, b8, static_cast<size_t>(x.width));
    else
      for (int i = 0; i < x.width; i++) f[i] = b8[x.width - 1 - i];
  }
  o->row_at += o->reclen;
  o->bottom = o->row_at;
  o->rows++;
  o->blocks++;
  int type = get_type(o);
  set_type(o, type == 0 ? 512 : type == 4095 ? 256 : type);
  o->nrec++;
  if (o->page_no == o->first_data_page) o->first_data_rows = o->rows;
  o->last_row_page = o->page_no;
  o->last_row_blocks = o->blocks;
  o->last_row_mixed = o->has_subs;
}

}  // namespace

int set_sas8_style(td *, int style) {
  sas8_style = style == 0 ? 4 : style;
  return 4;
}

double sas_convert_double(double x) {
  if (!(x > 0)) return -x;
  unsigned char b[8];
  memcpy(b, &x, 8);
  for (unsigned char &c : b) c = static_cast<unsigned char>(~c);
  double y;
  memcpy(&y, b, 8);
  return y;
}

int sas_v8_write_dict(td *t) {
  // The header and the first page are written last: an output that cannot be
  // positioned (a FIFO, a pipe) is gathered and sent whole.
  if (io_spool_unseekable(t->fp.out) != 0)
    put_err_ext(t, "Cannot write %s: it cannot be positioned, and no temporary file to gather the SAS data set in "
                "could be made: %s", t->fp.out->name.c_str(), strerror(errno));
  auto *o = static_cast<writer *>(Pool_alloc(t, sizeof(writer), 1, -1));
  new (o) writer();
  t->fp.fmt_wstate = o;
  try {
    if (!opt_int(t, 84) &&
        hs_mangle_names(t, 32, t->preserve_case ? 0 : 1, nullptr, "vA-Za-z_", "_A-Za-z0-9", "0A-Za-z0-9_", "0-9", 0))
      throw fail{90};
    o->style = sas8_style < 1 || sas8_style > 9 ? 9 : sas8_style;
    o->s = &styles[o->style - 1];
    o->w = o->s->word;
    o->be = o->s->b37 == 0;
    std::string dir, name, ext;
    splitpath(t->out_path, nullptr, &dir, &name, &ext);
    o->ds_name = upper(name);
    if (opt_int(t, 86) == 1) {
      o->ds_label = name + " dataset written by DataConv Ver. " + DCV_GetDLLVersion();
      o->ds_label.resize((o->ds_label.size() + 3) / 4 * 4 + 4, '\0');
    } else {
      o->ds_label = std::string("Written by SAS", 14) + std::string(2, '\0');
    }
    layout(t, o);
    o->page = static_cast<unsigned char *>(Pool_alloc(t, static_cast<size_t>(o->psize), 1, -1));
    o->page1 = static_cast<unsigned char *>(Pool_alloc(t, static_cast<size_t>(o->psize), 1, -1));
    unsigned char zero[1024] = {0};
    if (io_write(t->fp.out, zero, 1024) != 1024) throw fail{108};
    dict_pages(t, o);
    o->row_at = o->bottom;
  } catch (const fail &f) {
    report(t, o, 1, f.code);
    return f.code;
  }
  return 0;
}

int sas_v8_write_data(td *t) {
  writer *o = ws(t);
  if (!o) {
    set_msg(t, "%s", "SAS dataset: no writer state");
    return -1;
  }
  try {
    write_row(t, o);
  } catch (const fail &f) {
    report(t, o, 2, f.code);
    return -1;
  }
  return 0;
}

int sas_v8_close_wr(td *t) {
  writer *o = ws(t);
  if (!o) return 0;
  t->fp.fmt_wstate = nullptr;
  try {
    if (o->page_open && (o->page_no == 1 || o->ptrs || o->rows)) write_page(t, o, 109);
    if (o->written == 1 && !o->first_data_page) o->first_data_page = 1;
    if (!o->first_data_page) o->first_data_page = o->last_dict_page;
    time_t now = time(nullptr);
    double stamp = static_cast<double>(now) + 315619200.0;
    unsigned char h[1024];
    header(t, o, h, stamp);
    if (io_seek(t->fp.out, 0, 0) != 0 || io_write(t->fp.out, h, 1024) != 1024 || (t->fp.out->error & 1))
      throw fail{110};
    fill_page1(o);
    if (io_seek(t->fp.out, 1024, 0) != 0 || io_write(t->fp.out, o->page1, o->psize) != o->psize ||
        (t->fp.out->error & 1))
      throw fail{111};
    if (io_seek(t->fp.out, 0, 2) != 0) throw fail{111};
  } catch (const fail &f) {
    report(t, o, 2, f.code);
    return -1;
  }
  o->~writer();
  // The value labels as a SAS format program beside the data set.
  // The data set stays complete when its format program cannot be written.
  if (opt_int(t, 0) && write_sas_fmts(t) != 0)
    info_msg(t, 0xF, "ERROR: \t", ("The SAS format program beside " + t->out_path + " was not written").c_str());
  return 0;
}

namespace {
struct registrar {
  registrar() { register_format_writer(38, sas_v8_write_dict, sas_v8_write_data, sas_v8_close_wr); }
} const registered;
}  // namespace

}  // namespace dcv

using namespace dcv;

extern "C" DCV_API int DCV_SetSasStyle(int h, int style) {
  td *t = get_handle_to_td(h);
  if (!t) return -1;
  if ((style & 0x100) || t->fp.out_type == 38) return set_sas8_style(t, style & 0xFF);
  return set_sas_style(t, style & 0xFF);
}
