// SAS 7 to 9 data sets (sas7bdat): the host layout from the header, the
// dictionary from the subheaders of the pages, then one row per call, plain
// or decompressed.  Every offset and length taken from the file is checked
// against its page or subheader; what does not fit is a damaged file.
#include <cmath>

#include "formats.h"
#include "sas.h"
#include "sas_decomp.h"

namespace dcv {

namespace {

// Kinds of subheader, used as indexes into the lists of sas7_state. K_N is their number and must
// stay last, since it sizes those arrays.
enum { K_ROWSIZE, K_COLSIZE, K_COLTEXT, K_COLNAME, K_COLATTR, K_FMTLABEL, K_N };

// One subheader copied out of its page. The copy is needed because the page buffer is overwritten
// when the next page is read.
struct subheader {
  subheader *next;
  int len;
  int64_t page;
  unsigned char *data;
};

// Everything the reader keeps for one data set. read_sas_dict fills the upper part from the header
// and pages; the row readers then move the reading position, and sas_dataset_rewind sets that back
// without touching the dictionary.
struct sas7_state {
  unsigned char hdr[1024];
  unsigned char *page;
  int64_t flen;
  int64_t nrec;
  int reclen, nvars;
  // layout is the row of the table below plus one, or 11 for marks that have no row in it. w is
  // the word size, 4 or 8, and be is nonzero for big-endian files.
  int layout, w, be;
  int64_t psize, hlen, npages;
  subheader *first[K_N], *last[K_N];
  int count[K_N];
  int compressed, comp_kind;
  bool ebcdic;  // every text of the file is EBCDIC
  int64_t first_data_page;
  int first_ptr_index;
  // reading position
  bool started, need_page;
  int64_t cur_page;  // number of the loaded page (from 1), 0 none
  // page_rows, rows_taken and row_off drive plain data sets; ptr_index and ptr_count drive
  // compressed ones, whose rows are reached through the page's pointer table.
  int page_rows, rows_taken, row_off, ptr_index, ptr_count;
  int64_t delivered;
  unsigned char *row;
};

// Host layouts: signature, word size, header alignment, missing scheme,
// encryption field.
struct layout_def {
  unsigned sig;
  int word, a1, scheme, enc;
  const char *name;
};
const layout_def layouts[10] = {
    {0x1249, 4, 0, 0, 312, "WINDOWS_32"},
    {0x0551, 4, 4, 2, 316, "HP_32 / MIPS_32 / RS600_32 / SOLARIS_32"},
    {0x0592, 8, 4, 2, 320, "HP_64 / HP_IA64 / RS600_64 / SOLARIS_64"},
    {0x0649, 4, 0, 2, 312, "INTEL_ABI_32 / LINUX_32"},
    {0x2249, 4, 0, 0, 312, "OS2_32"},
    {0x0951, 4, 4, 1, 316, "MVS_32"},
    {0x0692, 8, 4, 2, 320, "ALPHA_OSF_64"},
    {0x0691, 4, 4, 2, 316, "ALPHA_VMS_64"},
    {0x1291, 4, 4, 0, 316, "WINDOWS_64"},
    {0x0651, 4, 4, 2, 316, "ALPHA_VMS"},
};

// Carries an error code out of nested parsing. code_of turns it into a return value and
// read_sas_dict into a message.
struct fail {
  int code;
};


sas7_state *st(td *t) { return static_cast<sas7_state *>(t->fp.fmt_state); }

// Bytes 12 34 (hex) give 0x1234 when be is set and 0x3412 otherwise. The result does not depend on
// the alignment of p.
uint64_t get_n(const unsigned char *p, int n, int be) {
  uint64_t v = 0;
  for (int i = 0; i < n; i++) v |= uint64_t(be ? p[n - 1 - i] : p[i]) << (8 * i);
  return v;
}

// Readers bounded by a buffer: a field beyond it is damage with the code.
struct view {
  const unsigned char *p;
  int64_t n;
  int be, w;
  int code;
  // The range is tested before any byte is touched, so callers may pass offsets computed from file
  // values and let the throw handle bad ones.
  uint64_t u(int64_t off, int width) const {
    if (off < 0 || off + width > n) throw fail{code};
    return get_n(p + off, width, be);
  }
  int u16(int64_t off) const { return static_cast<int>(u(off, 2)); }
  int64_t word(int64_t off) const {
    uint64_t v = u(off, w);
    // Four-byte words are sign-extended, so a stored FFFFFFFF reads as -1 with either word size;
    // the row count check relies on this.
    return w == 4 ? static_cast<int32_t>(v) : static_cast<int64_t>(v);
  }
};

// Turns a stored number of up to 8 bytes into a double. Shortened numbers have lost low-order
// bytes, which are filled with zeros; where those zeros go depends on the byte order. The
// dictionary refuses wider numbers, which would overrun b.
double num_from(const sas7_state *s, const unsigned char *src, int width) {
  unsigned char b[8] = {0};
  double x;
  // Layout 6 is the MVS row of the table: its numbers are in IBM floating point and need
  // converting, not just reordering.
  if (s->layout == 6) {
    memcpy(b, src, static_cast<size_t>(width));
    bool rest_zero = true;
    for (int i = 1; i < 8; i++) rest_zero &= b[i] == 0;
    if (b[0] && rest_zero) return std::nan("");  // classified by the caller
    cnxptiee(b, 1, &x, 0);
    return x;
  }
  if (s->be) {
    memcpy(b, src, static_cast<size_t>(width));  // most significant bytes first
    unsigned char r[8];
    // With a width of 3, the file's first byte ends in r[7], the second in r[6] and the third in
    // r[5].
    for (int i = 0; i < 8; i++) r[i] = b[7 - i];
    memcpy(&x, r, 8);
  } else {
    memcpy(b + 8 - width, src, static_cast<size_t>(width));
    memcpy(&x, b, 8);
  }
  return x;
}

// A missing value here is one nonzero byte followed by zeros. EBCDIC letters lie in three separate
// runs, hence three ranges: C1 (A) gives 2, D1 (J) gives 11, E2 (S) gives 20 and E9 (Z) gives 27.
// Another lone byte gives 1, and 0 means an ordinary value.
int mvs_missing(const unsigned char *src, int width) {
  if (src[0] == 0) return 0;
  for (int i = 1; i < width; i++)
    if (src[i]) return 0;
  int c = src[0];
  if (c >= 0xC1 && c <= 0xC9) return c - 0xC1 + 2;
  if (c >= 0xD1 && c <= 0xD9) return c - 0xD1 + 11;
  if (c >= 0xE2 && c <= 0xE9) return c - 0xE2 + 20;
  return 1;
}

}  // namespace

// Returns 0 for an ordinary number and otherwise a missing code, with 2 to 27 for the letters as
// in mvs_missing. Lengths below 3 are reported as not missing without looking at the value.
int check_sas_miss(td *, const double *value, int length, int, int scheme) {
  if (length < 3) return 0;
  uint64_t bits;
  memcpy(&bits, value, 8);
  // Missing values are NaNs: an exponent that is not all ones means a usable number.
  if (((bits >> 52) & 0x7FF) != 0x7FF) return 0;
  int b = static_cast<int>((bits >> 40) & 0xFF);
  if (scheme == 0) {
    // The byte after the first two tells which missing value it is. In scheme 0, 190 gives 2 and
    // 165 gives 27; in the others, 253 gives 2 and 228 gives 27.
    if (b >= 165 && b <= 190) return 192 - b;
    return b == 210 ? 29 : 1;
  }
  if (b >= 228 && b <= 253) return 255 - b;
  return b == 255 ? 29 : 1;
}

namespace {

// Appends at the tail so that each list keeps file order. Columns are matched to subheaders by
// position, so another order would mix up names, formats and attributes.
void keep(td *t, sas7_state *s, int kind, const unsigned char *data, int len, int64_t page) {
  auto *h = static_cast<subheader *>(Pool_alloc(t, sizeof(subheader), 1, 4012));
  h->len = len;
  h->page = page;
  h->data = static_cast<unsigned char *>(Pool_alloc(t, static_cast<size_t>(len), 0, 4012));
  memcpy(h->data, data, static_cast<size_t>(len));
  if (s->last[kind]) s->last[kind]->next = h;
  else s->first[kind] = h;
  s->last[kind] = h;
  s->count[kind]++;
}

// Counts from 0 and returns null past the end of the list; callers turn that into their own error
// code.
subheader *nth(sas7_state *s, int kind, int i) {
  subheader *h = s->first[kind];
  for (; h && i > 0; i--) h = h->next;
  return h;
}

// Resolves a text reference; false when it lies outside its column text.
bool text_ref(sas7_state *s, const view &v, int64_t off, std::string &out, int code_missing) {
  // A reference is three 16-bit fields: which column text subheader, the offset in it and the
  // length. An unknown subheader throws, while a range outside it returns false, so that the
  // caller decides whether the text may be lost.
  int idx = v.u16(off), toff = v.u16(off + 2), tlen = v.u16(off + 4);
  subheader *c = nth(s, K_COLTEXT, idx);
  if (!c) throw fail{code_missing};
  out.clear();
  if (tlen == 0) return true;
  // Offsets count from behind the signature: with 4-byte words, offset 20 and length 8 mean bytes
  // 24 to 31 of the subheader.
  int64_t start = s->w + toff;
  if (toff + tlen >= c->len || start + tlen > c->len) return false;
  out.assign(reinterpret_cast<const char *>(c->data + start), static_cast<size_t>(tlen));
  // Conversion comes before trimming, because an EBCDIC blank is not the ASCII space that the
  // trimming looks for.
  if (s->ebcdic) to_ascii(reinterpret_cast<unsigned char *>(out.data()), static_cast<int64_t>(out.size()));
  while (!out.empty() && (out.back() == ' ' || out.back() == 0)) out.pop_back();
  return true;
}

// The i-th entry of the column-name or column-attributes subheaders.
const unsigned char *entry(sas7_state *s, int kind, int i, int esize, int bad_len, int *len_out) {
  // i counts through all subheaders of the kind: if the first holds 10 entries, i = 12 becomes
  // entry 2 of the second.
  for (subheader *h = s->first[kind]; h; h = h->next) {
    view v{h->data, h->len, s->be, s->w, bad_len};
    int rem = v.u16(s->w);
    // The length field behind the signature covers the entries plus 8 bytes, so 88 with entries of
    // 8 bytes means 10 of them. A remainder means damage.
    if ((rem - 8) % esize != 0 || rem < 8) throw fail{bad_len};
    int n = (rem - 8) / esize;
    int start = kind == K_COLNAME ? (s->w == 4 ? 12 : 16) : (s->w == 4 ? 12 : 16);
    if (i < n) {
      if (start + (i + 1) * esize > h->len) throw fail{bad_len};
      *len_out = esize;
      return h->data + start + i * esize;
    }
    i -= n;
  }
  throw fail{50};
}

// Walks the pointer table of the page in s->page, keeps copies of the subheaders it recognises and
// takes the row length, row count and start of data from the row-size one. It also notes whether
// the data set is compressed and whether the page holds plain rows.
void scan_page(td *t, sas7_state *s, int64_t pno, bool *has_rows) {
  const unsigned char *pg = s->page;
  view v{pg, s->psize, s->be, s->w, 17};
  int w = s->w;
  int type = static_cast<int16_t>(v.u16(w == 4 ? 16 : 32));
  int blocks = v.u16(w == 4 ? 18 : 34), subs = v.u16(w == 4 ? 20 : 36);
  *has_rows = false;
  // Pages with a negative type are passed over, here as in load_page.
  if (type < 0) return;
  *has_rows = subs < blocks;
  // A pointer is an offset, a length and flag bytes, 12 or 24 bytes in all.
  int psz = w == 4 ? 12 : 24;
  int64_t pos = w == 4 ? 24 : 40;
  for (int k = 0; k < subs; k++, pos += psz) {
    int64_t off = v.word(pos), len = v.word(pos + w);
    int comp = static_cast<int>(v.u(pos + 2 * w, 1));
    if (off < 0 || off >= s->psize) throw fail{17};
    if (comp & 1) continue;
    // This flag marks a compressed row, not a subheader. Setting compressed also keeps the page
    // scan from stopping early.
    if (comp & 4) {
      s->compressed = 1;
      continue;
    }
    if (len <= 0) continue;
    if (off + len > s->psize) throw fail{17};
    const unsigned char *d = pg + off;
    // In 8-byte files the signature may sit in either half of the word, so both are fetched; with
    // 4-byte words hi simply repeats lo.
    uint32_t lo = static_cast<uint32_t>(get_n(d + (s->be && w == 8 ? 4 : 0), 4, s->be));
    uint32_t hi = w == 8 ? static_cast<uint32_t>(get_n(d + (s->be ? 0 : 4), 4, s->be)) : lo;
    // The all-ones signature of column names is not tested this way but on both halves, because a
    // sign-extended FFFFFFFC also has a high half of all ones.
    auto either = [&](uint32_t sig) { return lo == sig || hi == sig; };
    int kind = -1, need = 0;
    if (either(0xF7F7F7F7)) kind = K_ROWSIZE, need = w == 4 ? 64 : 128;
    else if (either(0xF6F6F6F6)) kind = K_COLSIZE, need = w == 4 ? 12 : 24;
    else if (either(0xFFFFFFFD)) kind = K_COLTEXT;
    else if (lo == 0xFFFFFFFF && hi == 0xFFFFFFFF) kind = K_COLNAME;
    else if (either(0xFFFFFFFC)) kind = K_COLATTR;
    else if (either(0xFFFFFBFE)) kind = K_FMTLABEL, need = w == 4 ? 52 : 64;
    if (kind < 0) continue;
    // The minimum covers the fixed fields of the kind. Kinds with no minimum are checked when
    // their entries or texts are read.
    if (len < need) throw fail{18};
    keep(t, s, kind, d, static_cast<int>(len), pno);
    if (kind == K_ROWSIZE) {
      view r{d, len, s->be, w, 18};
      s->reclen = static_cast<int>(r.word(w == 4 ? 20 : 40));
      s->nrec = r.word(w == 4 ? 24 : 48);
      if (r.word(w == 4 ? 32 : 64)) s->compressed = 1;
      // The first data page and row pointer lie beyond the kept part.
      view far{d, s->psize - off, s->be, w, 18};
      s->first_data_page = static_cast<int64_t>(far.u(w == 4 ? 280 : (s->layout == 3 ? 548 : 544), 4));
      s->first_ptr_index = far.u16(w == 4 ? 284 : 552);
    }
  }
}

void read_after_marks(td *t, sas7_state *s, int a1, int enc_at);

// Identifies the host layout, then leaves the rest to read_after_marks. Errors are thrown as fail
// and end in read_sas_dict.
void read_dict_inner(td *t, sas7_state *s) {
  io_stream *in = t->fp.in;
  if (io_seek(in, 0, 2) != 0) throw fail{14};
  s->flen = io_tell(in);
  if (s->flen < 0) throw fail{15};
  if (io_seek(in, 0, 0) != 0) throw fail{14};
  if (io_read(in, s->hdr, 1024) != 1024) throw fail{10};
  const unsigned char *h = s->hdr;
  if (h[35] == 0x22 && h[36] == 0x00 && (h[32] == 0x22 || h[32] == 0x33) && h[37] <= 1) {
    // The marks other writers (readstat among them) put in: the word size
    // and byte order as marked, no header alignment.
    s->layout = 11;
    s->w = h[32] == 0x33 ? 8 : 4;
    s->be = h[37] == 0;
    read_after_marks(t, s, 0, s->w == 8 ? 316 : 312);
    return;
  }
  // Each recognised mark sets a bit of its own, so the sum names one combination. Bytes 0x22,
  // 0x32, 0x22 and 1 with the value 1074 give 1 + 8 + 0x40 + 0x200 + 0x1000 = 0x1249, the first
  // row of the table.
  unsigned sum = 0;
  switch (h[32]) { case 0x22: sum |= 0x1; break; case 0x33: sum |= 0x2; break; default: throw fail{5}; }
  switch (h[35]) { case 0x31: sum |= 0x4; break; case 0x32: sum |= 0x8; break; case 0x33: sum |= 0x10; break; default: throw fail{6}; }
  switch (h[36]) { case 0x20: sum |= 0x20; break; case 0x22: sum |= 0x40; break; case 0x33: sum |= 0x80; break; default: throw fail{7}; }
  switch (h[37]) { case 0: sum |= 0x100; break; case 1: sum |= 0x200; break; default: throw fail{8}; }
  switch (h[39] | (h[40] << 8)) {
    case 305: sum |= 0x400; break;
    case 545: sum |= 0x800; break;
    case 1074: sum |= 0x1000; break;
    case 2098: sum |= 0x2000; break;
    default: throw fail{9};
  }
  s->layout = 0;
  for (int i = 0; i < 10; i++)
    if (layouts[i].sig == sum) s->layout = i + 1;
  if (!s->layout) throw fail{4};
  const layout_def &L = layouts[s->layout - 1];
  s->w = L.word;
  s->be = h[37] == 0;
  read_after_marks(t, s, L.a1, L.enc);
}

// Reads the rest of the header, gathers the subheaders of the pages and builds the variable list
// from them. a1 is the layout's shift of the header fields, 0 or 4, and enc_at the place of its
// encryption field.
void read_after_marks(td *t, sas7_state *s, int a1, int enc_at) {
  const unsigned char *h = s->hdr;
  io_stream *in = t->fp.in;
  double enc;
  memcpy(&enc, h + enc_at, 8);
  if (enc != 0) throw fail{11};
  t->ds_info_kind = h[46] | h[70];  // data-set information item 0
  if (const char *name = sas_encoding_name(h[70]))  // the text's encoding, for outputs that name one
    if (t->fp.in_encoding.empty()) t->fp.in_encoding = name;
  if (memcmp(h + 156, "DATA", 4) != 0) {
    // The mark in EBCDIC makes every text of the file EBCDIC.
    to_ascii(s->hdr + 156, 4);
    if (memcmp(h + 156, "DATA", 4) != 0) throw fail{12};
    s->ebcdic = true;
  }
  view hv{h, 1024, s->be, 4, 10};
  s->hlen = static_cast<int64_t>(hv.u(196 + a1, 4));
  s->psize = static_cast<int64_t>(hv.u(200 + a1, 4));
  // Zero must be refused before the division below.
  if (s->psize == 0 || (s->psize & 1)) throw fail{13};
  if (s->flen < s->hlen) throw fail{16};
  // The file must be the header plus whole pages: 9216 bytes with a header of 1024 and pages of
  // 4096 make exactly two. Code 40 gets its own message about a wrong length.
  if ((s->flen - s->hlen) % s->psize != 0) throw fail{40};
  s->npages = (s->flen - s->hlen) / s->psize;
  if (s->psize < 64 || s->psize > (1 << 26)) throw fail{13};
  s->page = static_cast<unsigned char *>(Pool_alloc(t, static_cast<size_t>(s->psize), 1, 4006));
  if (io_seek(in, s->hlen, 0) != 0) throw fail{14};
  for (int64_t p = 1; p <= s->npages; p++) {
    if (io_seek(in, s->hlen + (p - 1) * s->psize, 0) != 0) break;
    if (io_read(in, s->page, s->psize) != s->psize) {
      // A page that cannot be read is passed over, and the stream's error mark is cleared so that
      // it does not spoil later reads.
      in->error = 0;
      continue;
    }
    bool rows = false;
    try {
      scan_page(t, s, p, &rows);
    } catch (const fail &) {
      // Damage ends the scan but keeps what was gathered so far; the checks below decide whether
      // that is enough.
      break;
    }
    // In a plain data set the scan ends with the first page that holds rows. A compressed one is
    // scanned further, as subheaders may lie among its rows.
    if (rows && !s->compressed) break;
  }
  // The name of the compression scheme.
  if (s->compressed && s->first[K_COLTEXT]) {
    // The scheme's name stands at a fixed place in the first column text subheader. An unknown
    // name is reported without stopping, and comp_kind then stays unset.
    subheader *c = s->first[K_COLTEXT];
    int at = s->w == 4 ? 16 : 20;
    char name[8] = {0};
    if (c->len >= at + 8) memcpy(name, c->data + at, 8);
    if (s->ebcdic) to_ascii(reinterpret_cast<unsigned char *>(name), 8);
    if (c->len >= at + 8 && memcmp(name, "SASYZCR2", 8) == 0) s->comp_kind = 2;
    else if (c->len >= at + 8 && memcmp(name, "SASYZCRL", 8) == 0) s->comp_kind = 1;
    else
      put_err_ext(t, "Type of compression has not been identified correctly: %s", t->in_path.c_str());
  }
  if (s->count[K_ROWSIZE] != 1) throw fail{42};
  if (s->nrec == -1) s->nrec = 0;
  if (s->nrec < 0) throw fail{26};
  // A row has to fit inside one page, since rows are copied from a single page buffer.
  if (s->reclen <= 0 || s->reclen >= s->psize) throw fail{26};
  if (s->count[K_COLSIZE] != 1) throw fail{43};
  {
    subheader *c = s->first[K_COLSIZE];
    view v{c->data, c->len, s->be, s->w, 18};
    int64_t n = v.word(s->w);
    if (n < 0 || n > 100000) throw fail{43};
    s->nvars = static_cast<int>(n);
  }
  t->fp.n_cases = s->nrec;
  allocdict(t, s->nvars);
  int w = s->w;
  int i = 0;
  for (dict_var *v = t->fp.dict; v; v = v->next, i++) {
    // Column i is put together from three places: the i-th format and label subheader, the i-th
    // name entry and the i-th attributes entry.
    subheader *fl = nth(s, K_FMTLABEL, i);
    if (!fl) throw fail{s->first[K_FMTLABEL] ? 22 : 21};
    view fv{fl->data, fl->len, s->be, w, 18};
    std::string label, fmt, first, name;
    // A label outside its text is simply dropped, while a bad format or name reference stops the
    // dictionary.
    if (!text_ref(s, fv, w == 4 ? 40 : 52, label, 30)) label.clear();
    if (!text_ref(s, fv, w == 4 ? 34 : 46, fmt, 30)) throw fail{35};
    if (!text_ref(s, fv, w == 4 ? 28 : 40, first, 30)) throw fail{33};
    int elen;
    const unsigned char *ne = entry(s, K_COLNAME, i, 8, 44, &elen);
    view nv{ne, 8, s->be, w, 34};
    if (!text_ref(s, nv, 0, name, 34)) throw fail{34};
    if (name.empty()) throw fail{69};
    const unsigned char *ae = entry(s, K_COLATTR, i, w + 8, 46, &elen);
    view av{ae, w + 8, s->be, w, 46};
    int64_t off = av.word(0);
    int64_t width = static_cast<int64_t>(av.u(w, 4));
    // Read low byte first whatever the file's byte order, so the type has to stand in the first of
    // the two bytes.
    int type = ae[w + 6] | (ae[w + 7] << 8);
    if (type != 1 && type != 2) throw fail{36};
    // Every column lies inside the row; a number is at most eight bytes.
    if (off < 0 || width < 0 || off + width > s->reclen || (type == 1 && width > 8) || width > 32767)
      throw fail{36};
    snprintf(v->name, sizeof v->name, "%s", name.c_str());
    v->stype = type == 1 ? 5 : 1;
    if (type == 1) {
      int dt = is_sas_date_fmt(fmt.c_str());
      if (dt) v->stype = static_cast<uint16_t>(dt);
    }
    v->in_width = static_cast<uint16_t>(width);
    v->print_width = static_cast<uint16_t>(width);
    v->in_pos = static_cast<uint32_t>(off);
    snprintf(v->native_fmt, sizeof v->native_fmt, "%s", fmt.c_str());
    if (!label.empty()) v->label = Pool_strdup(t, label.c_str());
    v->selected = 1;
  }
  memset(s->page, 0, static_cast<size_t>(s->psize));
  // No row is fetched yet. These values send the first record call through start_rows.
  s->started = false;
  s->need_page = true;
  s->cur_page = 0;
  s->delivered = 0;
}

std::string msg_prefix(td *t) { return "SAS dataset (" + t->in_path + ")"; }

// Loads the next page that is not marked to be passed over; false past the last.
bool load_page(td *t, sas7_state *s) {
  // Refills the one page buffer and sets up the counters for its kind: the pointer count for
  // compressed data, or the first row and row count for plain data. Short reads and rows that do
  // not fit the page throw.
  for (;;) {
    if (s->cur_page >= s->npages) return false;
    s->cur_page++;
    if (io_seek(t->fp.in, s->hlen + (s->cur_page - 1) * s->psize, 0) != 0) throw fail{48};
    if (io_read(t->fp.in, s->page, s->psize) != s->psize) throw fail{49};
    view v{s->page, s->psize, s->be, s->w, 17};
    int type = static_cast<int16_t>(v.u16(s->w == 4 ? 16 : 32));
    if (type < 0) continue;
    int blocks = v.u16(s->w == 4 ? 18 : 34), subs = v.u16(s->w == 4 ? 20 : 36);
    int psz = s->w == 4 ? 12 : 24;
    int64_t table = (s->w == 4 ? 24 : 40);
    if (s->compressed) {
      s->ptr_count = subs;
      if (table + int64_t(subs) * psz > s->psize) throw fail{17};
      return true;
    }
    // The block count includes the subheaders, so 30 blocks with 6 subheaders leave 24 rows, and
    // equal counts mean a page without rows.
    if (subs >= blocks) continue;
    s->page_rows = blocks - subs;
    int64_t start = table + int64_t(subs) * psz;
    // Rows start on an 8-byte boundary: with 4-byte words and 5 pointers the table ends at 24 + 60
    // = 84 and the rows begin at 88.
    start = (start + 7) & ~int64_t(7);
    if (start + int64_t(s->page_rows) * s->reclen > s->psize) throw fail{17};
    s->row_off = static_cast<int>(start);
    s->rows_taken = 0;
    return true;
  }
}

// The first call of the record path: the row buffer and the first data
// page (on a compressed data set, at its first row pointer).  0 or 38.
int start_rows(td *t, sas7_state *s) {
  s->started = true;
  s->row = static_cast<unsigned char *>(Pool_alloc(t, static_cast<size_t>(s->reclen), 1, 4014));
  int64_t fp = s->first_data_page;
  // A page number outside the file falls back to page 1; load_page then passes over pages that
  // hold no rows.
  if (fp < 1 || fp > s->npages) fp = 1;
  s->cur_page = fp - 1;
  if (!load_page(t, s)) return 38;
  s->need_page = false;
  // The stored index counts from 1 and belongs to page fp, so it is used only if that very page
  // was loaded. If load_page had to move on, reading starts at the first pointer.
  s->ptr_index = s->compressed && s->cur_page == fp && s->first_ptr_index >= 1 ? s->first_ptr_index - 1 : 0;
  return 0;
}

// Each building block answers the reader's code instead of unwinding.
template <class F>
int code_of(F &&f) {
  // Only fail is caught, so other exceptions still pass through.
  try {
    return f();
  } catch (const fail &e) {
    return e.code;
  }
}

}  // namespace

int sasr_get_data_block(td *t) {
  sas7_state *s = st(t);
  if (!s) return 2;
  if (!t->fp.in) return 37;
  return code_of([&] { return load_page(t, s) ? 0 : 38; });
}

// Delivers one row of a plain data set into s->row: 0 for a row, 38 when the rows or pages run
// out, or an error code. The row count is tested first, so blocks behind the last counted row are
// not delivered.
int read_rec_from_file(td *t) {
  sas7_state *s = st(t);
  if (!s) return 2;
  return code_of([&] {
    if (s->delivered >= s->nrec) return 38;
    if (!s->started && start_rows(t, s) != 0) return 38;
    // start_rows has already loaded a page and cleared need_page, so the first call does not skip
    // it by loading another.
    if (s->need_page || s->rows_taken >= s->page_rows) {
      if (!load_page(t, s)) return 38;
      s->need_page = false;
    }
    memcpy(s->row, s->page + s->row_off, static_cast<size_t>(s->reclen));
    s->row_off += s->reclen;
    s->rows_taken++;
    s->delivered++;
    return 0;
  });
}

// The same contract as read_rec_from_file, but each row is found through a pointer. The loop
// passes over pointers that lead to no row until one does or the pages run out.
int read_rec_from_compress_file(td *t) {
  sas7_state *s = st(t);
  if (!s) return 2;
  return code_of([&] {
    if (s->delivered >= s->nrec) return 38;
    if (!s->started && start_rows(t, s) != 0) return 38;
    // The view may be made once, because load_page refills the same buffer instead of allocating
    // another.
    view v{s->page, s->psize, s->be, s->w, 17};
    int psz = s->w == 4 ? 12 : 24;
    for (;;) {
      if (s->need_page || s->ptr_index >= s->ptr_count) {
        if (!load_page(t, s)) return 38;
        s->need_page = false;
        s->ptr_index = 0;
        continue;
      }
      int64_t pos = (s->w == 4 ? 24 : 40) + int64_t(s->ptr_index) * psz;
      int64_t off = v.word(pos), len = v.word(pos + s->w);
      int comp = static_cast<int>(v.u(pos + 2 * s->w, 1));
      // Advanced before the tests below, so each continue moves to the next pointer instead of
      // meeting the same one again.
      s->ptr_index++;
      if (comp & 1) {  // a truncated pointer ends the page
        s->need_page = true;
        continue;
      }
      if (len <= 0) continue;
      if (off < 0 || off + len > s->psize) throw fail{17};
      // Clears what the previous row left, so bytes that the decompressor does not write are zero.
      memset(s->row, 0, static_cast<size_t>(s->reclen));
      if (comp & 4) {
        int r = s->comp_kind == 2 ? sasr_rdc_decomp(s->page + off, static_cast<int>(len), s->row, s->reclen)
                                  : sasr_rle_decomp(s->page + off, static_cast<int>(len), s->row, s->reclen);
        // The decompressor's code is passed on as it is, and the row is not counted as delivered.
        if (r) return r;
      } else if (len == s->reclen) {
        // In a compressed data set a row may be stored plain; its length, equal to the row length,
        // is what tells it from a subheader.
        memcpy(s->row, s->page + off, static_cast<size_t>(s->reclen));
      } else {
        continue;  // a subheader among the rows
      }
      s->delivered++;
      return 0;
    }
  });
}

namespace {

// Fills the row buffer with the next row: 0, 38 at the end, or a code.
int next_row(td *t, sas7_state *s) {
  return s->compressed ? read_rec_from_compress_file(t) : read_rec_from_file(t);
}

}  // namespace

// Sets fmt_state before parsing and clears it again on failure, so the later calls see that there
// is no data set to read.
int read_sas_dict(td *t) {
  auto *s = static_cast<sas7_state *>(Pool_alloc(t, sizeof(sas7_state), 1, 4005));
  t->fp.fmt_state = s;
  try {
    read_dict_inner(t, s);
  } catch (const fail &f) {
    t->fp.fmt_state = nullptr;
    if (f.code == 40)
      set_msg(t, "The SAS dataset %s is either longer or shorter than it should be.  This most commonly happens when large files are damaged in a file transfer operation.  Please try to read the file with a SAS Institute tool such as the free Viewer. If you are successful, please contact us for further support.",
              t->in_path.c_str());
    else
      set_msg(t, "%s \nProcessing sas dataset dictionary was stopped because of the error (%d).",
              msg_prefix(t).c_str(), f.code);
    return -1;
  }
  return 0;
}

int close_sas_v89(td *t) {
  t->ds_info_kind = 0;
  if (!st(t)) return 19;
  t->fp.fmt_state = nullptr;  // the state's storage goes with the transfer pool
  return 0;
}

// Resets only the start flags and counters; the next record call goes through start_rows, which
// loads the first data page and sets the rest.
int sas_dataset_rewind(td *t) {
  sas7_state *s = st(t);
  if (!t->fp.in) return 37;
  if (!s) return 2;
  if (io_seek(t->fp.in, 0, 0) != 0) return 48;
  s->started = false;
  s->need_page = true;
  s->cur_page = 0;
  s->delivered = 0;
  return 0;
}

// Fetches one row and spreads it over the selected variables' slots. Returns 0 for a row, -1 at
// the regular end and -2 on an error, with the message set when a state existed.
int read_sas_data(td *t) {
  sas7_state *s = st(t);
  if (!s) return -2;
  int r;
  try {
    r = next_row(t, s);
  } catch (const fail &f) {
    r = f.code;
  }
  // The pages ended before the record count: the file was cut short at a
  // page boundary (its length still fits the pages), not a whole data set.
  if (r == 38 && s->delivered < s->nrec) r = 40;
  // At the end the data set is rewound, so a further call begins again with the first row.
  if (r == 38) {
    sas_dataset_rewind(t);
    return -1;
  }
  if (r) {
    // Dropping the state makes every later call return -2 at once.
    t->fp.fmt_state = nullptr;
    if (r == 40)
      set_msg(t, "The SAS dataset %s is either longer or shorter than it should be.  This most commonly happens when large files are damaged in a file transfer operation.  Please try to read the file with a SAS Institute tool such as the free Viewer. If you are successful, please contact us for further support.",
              t->in_path.c_str());
    else
      set_msg(t, "%s\nReading records from the dataset was stopped because of the error (%d).",
              msg_prefix(t).c_str(), r);
    return -2;
  }
  // Layout 11 lies outside the table and takes scheme 2.
  int scheme = s->layout <= 10 ? layouts[s->layout - 1].scheme : 2;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    char *slot = t->fp.rec + v->offset;
    const unsigned char *src = s->row + v->in_pos;
    int width = v->in_width;
    if (v->stype == 1) {
      // Leaves room for the terminator: a width of 40 in a slot of 21 copies 20 bytes.
      int n = v->slot_width ? std::min(width, v->slot_width - 1) : 0;
      memcpy(slot, src, static_cast<size_t>(n));
      if (s->ebcdic) to_ascii(reinterpret_cast<unsigned char *>(slot), n);
      slot[n] = 0;
      while (n > 0 && (slot[n - 1] == ' ' || slot[n - 1] == 0)) slot[--n] = 0;
      // n is the length after trimming, so text of nothing but blanks counts as missing.
      v->miss = n == 0 ? 1 : 0;
      continue;
    }
    int m;
    double x = 0;
    if (scheme == 1) {
      // MVS missing values are recognised from the raw bytes before conversion, because num_from
      // returns the same NaN for all of them.
      m = width >= 3 ? mvs_missing(src, width) : 0;
      if (!m) x = num_from(s, src, width);
    } else {
      // In the other layouts the missing code is inside the NaN itself, so the bytes are put in
      // host order first and tested afterwards.
      x = num_from(s, src, width);
      m = check_sas_miss(t, &x, width, 0, scheme);
    }
    v->miss = static_cast<uint16_t>(m);
    // A missing value leaves the slot as it was and must not reach the date conversion; readers of
    // the slot have to look at v->miss first.
    if (m) continue;
    x = from_sas_date(v, x);
    memcpy(slot, &x, 8);
  }
  return 0;
}

}  // namespace dcv
