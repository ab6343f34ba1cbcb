// Stata data files (.dta, formats 102 to 114): dictionary and record reader.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dcv.h"
#include "formats/formats.h"

namespace dcv {

namespace {

// Leap-second boundaries in Stata %tC milliseconds since 1960-01-01.
const int64_t leapbounds[23] = {
    394415999000LL,  410313600000LL,  441849601000LL,  473385602000LL,  504921603000LL,
    536544004000LL,  568080005000LL,  599616006000LL,  631152007000LL,  678412808000LL,
    709948809000LL,  741484810000LL,  804643211000LL,  883612812000LL,  946771213000LL,
    978307214000LL,  1025568015000LL, 1057104016000LL, 1088640017000LL, 1136073618000LL,
    1183334419000LL, 1230768020000LL, 1451692821000LL};

enum date_kind { KIND_NONE = 0, KIND_D, KIND_TC, KIND_TCAP };

// Describes how one variable lies in a record. The array runs parallel to the dictionary list by
// position, and the widths of its entries add up to the record length.
struct st_var {
  char letter;  // s b i l f d
  int width;    // bytes in the record
  int kind;     // date kind of the display format
};

// What rdstdict leaves for rdstdata. byte_base, int_base, long_base and dmiss are the lowest
// stored values that mean missing for their types; they depend on the format, so the record reader
// compares with them and not with constants.
struct st_state {
  int format;
  int swap;
  int byte_base, int_base;
  int32_t long_base;
  double dmiss;
  uint32_t nobs;
  uint32_t read;
  st_var *vars;  // one per file variable, in the transfer pool
};

st_state *state(td *t) { return static_cast<st_state *>(t->fp.fmt_state); }

// Neither error call returns, so callers go on without a check. With two texts the first call ends
// the job; with one, the second does.
[[noreturn]] void fail(td *t, const char *first, const char *second = nullptr) {
  if (second) put_err_ext(t, "%s\n%s", first, second);
  Put_err(t, first, nullptr);
}

void read_exact(td *t, void *dst, int64_t n, const char *first, const char *second) {
  if (io_read(t->fp.in, dst, n) != n) fail(t, first, second);
}

// Copies a fixed-width field that may fill all its n bytes without a closing zero. The copy stops
// at the first zero, is cut to room - 1 bytes and is then closed, so room must be at least 1.
void copy_field(char *dst, size_t room, const unsigned char *src, size_t n) {
  size_t k = 0;
  while (k < n && src[k]) k++;
  if (k >= room) k = room - 1;
  memcpy(dst, src, k);
  dst[k] = 0;
}

double convert_to_utc(double ms) {
  if (ms >= 394415999000.0)
    for (int64_t b : leapbounds)
      if (ms >= static_cast<double>(b)) ms -= 1000;
  return ms;
}

// Fills the value-label tables of every variable whose label name matches.
void assign_table(td *t, const std::vector<std::string> &lnames, const std::string &name,
                  const std::vector<value_label> &tab) {
  // k moves in step with the list, as lnames is indexed by file position; a variable passed over
  // must still advance it.
  int k = 0;
  for (dict_var *v = t->fp.dict; v; v = v->next, k++) {
    if (lnames[static_cast<size_t>(k)] != name || v->stype == 1 || tab.empty()) continue;
    // The table goes into the pool because tab is a local vector of read_tables. Variables that
    // share a label name get an array each.
    auto *copy = static_cast<value_label *>(Pool_alloc(t, sizeof(value_label) * tab.size(), 1, 14));
    for (size_t j = 0; j < tab.size(); j++) copy[j] = tab[j];
    v->vlabels = copy;
    v->n_vlabels = static_cast<uint16_t>(tab.size());
    t->fp.vlab_present = 1;
  }
}

// Reads one label set after another up to the end of the file, so the stream must stand just
// behind the last record. No bytes at the start of a set is the normal end; a part of a set is an
// error.
void read_tables(td *t, const std::vector<std::string> &lnames) {
  st_state *s = state(t);
  io_stream *in = t->fp.in;
  int name_len = s->format <= 109 ? 9 : 33;
  for (;;) {
    // Old layout: a 12-byte head with the count in bytes 0 and 1 and the name from byte 2, then n
    // two-byte values, then n texts of 8 bytes. With n = 3 the values start at 0, 2 and 4 and the
    // texts at 6, 14 and 22, 30 bytes in all.
    if (s->format <= 107) {
      unsigned char head[12];
      int64_t got = io_read(in, head, 12);
      if (got == 0) return;
      if (got != 12) fail(t, "Read Error while reading value labels (file truncated?)");
      int n = cast_int2(head, s->swap);
      if (n < 0) fail(t, "Invalid number of labels in a label set");
      std::vector<unsigned char> body(static_cast<size_t>(n) * 10);
      if (n) read_exact(t, body.data(), n * 10, "Read Error while reading value labels (file truncated?)", nullptr);
      std::vector<value_label> tab(static_cast<size_t>(n));
      for (int j = 0; j < n; j++) {
        tab[j].value = cast_int2(&body[static_cast<size_t>(2 * j)], s->swap);
        char *text = static_cast<char *>(Pool_alloc(t, 9, 0, 14));
        copy_field(text, 9, &body[static_cast<size_t>(2 * n + 8 * j)], 8);
        tab[j].text = text;
      }
      char name[10];
      copy_field(name, sizeof name, head + 2, 9);
      assign_table(t, lnames, name, tab);
      continue;
    }
    unsigned char len4[4];
    int64_t got = io_read(in, len4, 4);
    if (got == 0) return;
    if (got != 4) fail(t, "Read Error while reading value labels (file truncated?)");
    int64_t len = static_cast<uint32_t>(cast_int4(len4, s->swap));
    // Three filler bytes follow the name; they are read with it so that the table starts at the
    // right place, and are left out when the name is copied.
    std::vector<unsigned char> name(static_cast<size_t>(name_len + 3));
    read_exact(t, name.data(), name_len + 3, "Read Error while reading value labels (file truncated?)", nullptr);
    // At least 8 bytes are needed because the label count and the text length are taken from the
    // table's first 8 bytes without another check.
    if (len < 8 || len > (int64_t(1) << 30)) fail(t, "Read Error while reading value labels (file truncated?)");
    // The table grows as its bytes arrive, a megabyte at a time, so that a
    // damaged length costs no more memory than the file holds.
    std::vector<unsigned char> tbl;
    for (int64_t have = 0; have < len;) {
      int64_t piece = std::min<int64_t>(len - have, int64_t(1) << 20);
      try {
        tbl.resize(static_cast<size_t>(have + piece));
      } catch (const std::bad_alloc &) {
        fail(t, "Out of memory for value labels");
      }
      read_exact(t, tbl.data() + have, piece, "Read Error while reading value labels (file truncated?)", nullptr);
      have += piece;
    }
    int64_t n = cast_int4(tbl.data(), s->swap);
    int64_t tlen = cast_int4(tbl.data() + 4, s->swap);
    // The upper bound keeps the count within the 16-bit n_vlabels that assign_table fills.
    if (n < 0 || n > 65535) fail(t, "Invalid number of labels in a label set");
    // This one test keeps the offsets, the values and the text area inside the bytes read, and the
    // pointers below rely on it. With n = 2 and tlen = 10 the table must have at least 8 + 16 + 10
    // = 34 bytes. The sum is made in 64 bits, so it cannot overflow.
    if (tlen < 0 || 8 + 8 * n + tlen > len) fail(t, "Read Error while reading value labels (file truncated?)");
    const unsigned char *offs = tbl.data() + 8, *vals = offs + 4 * n, *text = vals + 4 * n;
    std::vector<value_label> tab(static_cast<size_t>(n));
    for (int64_t j = 0; j < n; j++) {
      int64_t off = cast_int4(offs + 4 * j, s->swap);
      tab[static_cast<size_t>(j)].value = cast_int4(vals + 4 * j, s->swap);
      std::string lab;
      // A label whose offset lies outside the text area gets an empty text and the set is kept. A
      // text without a closing zero ends with the area.
      if (off >= 0 && off < tlen) {
        const unsigned char *p = text + off, *e = text + tlen;
        while (p < e && *p) lab.push_back(static_cast<char>(*p++));
      }
      tab[static_cast<size_t>(j)].text = Pool_strdup(t, lab.c_str());
    }
    char nm[34];
    copy_field(nm, sizeof nm, name.data(), static_cast<size_t>(name_len));
    assign_table(t, lnames, nm, tab);
  }
}

// Answers the dictionary's storage type, or -1 for an unknown code, and fills sv with the letter
// and the record width. String widths end at 244 in the newer coding and, with one-byte codes, at
// 128 in the older one; the 256-byte buffer in rdstdata depends on that.
int type_of_code(int code, int format, st_var &sv) {
  if (format > 110) {
    switch (code) {
      case 251: sv = {'b', 1, 0}; return 2;
      case 252: sv = {'i', 2, 0}; return 3;
      case 253: sv = {'l', 4, 0}; return 4;
      case 254: sv = {'f', 4, 0}; return 5;
      case 255: sv = {'d', 8, 0}; return 6;
      default:
        if (code >= 1 && code <= 244) {
          sv = {'s', code, 0};
          return 1;
        }
        return -1;
    }
  }
  switch (code) {
    case 'b': sv = {'b', 1, 0}; return 2;
    case 'i': sv = {'i', 2, 0}; return 3;
    case 'l': sv = {'l', 4, 0}; return 4;
    case 'f': sv = {'f', 4, 0}; return 5;
    case 'd': sv = {'d', 8, 0}; return 6;
    default:
      // Older files give a string's width as an offset from 127: code 137 is a string of 10 bytes.
      if (code > 127) {
        sv = {'s', code - 127, 0};
        return 1;
      }
      return -1;
  }
}

}  // namespace

// Walks the header in file order, as each part's position follows from the sizes of those before
// it. Leaves the stream at the first record, where rdstdata goes on.
int rdstdict(td *t) {
  auto &fp = t->fp;
  io_stream *in = fp.in;
  auto *s = static_cast<st_state *>(Pool_alloc(t, sizeof(st_state), 1, 14));
  fp.fmt_state = s;
  unsigned char b[8];
  int64_t nvar = 0;
  uint32_t nobs = 0;
  int ftype = 1;
  if (io_read(in, b, 1) != 1) fail(t, "Error reading stata header", "End of file");
  // Taken as signed, so a first byte of 128 or more turns negative and is refused below as not a
  // Stata file, not as a newer version.
  s->format = static_cast<signed char>(b[0]);
  // Formats 117 to 119 (Stata 13 and later) open with a tag, not a format
  // byte: this reader takes 114 and older, and says so.
  if (b[0] == '<') {
    static const char tag[] = "<stata_dta><header><release>";
    char head[sizeof tag + 3] = {'<'};
    const int64_t want = static_cast<int64_t>(sizeof head) - 1;
    if (io_read(in, head + 1, want) == want && memcmp(head, tag, sizeof tag - 1) == 0) {
      // head has no closing zero: it holds the tag, three digits and one byte more. The message
      // therefore prints the digits with a precision of 3.
      const char *digits = head + sizeof tag - 1;
      if (isdigit(static_cast<unsigned char>(digits[0])) && isdigit(static_cast<unsigned char>(digits[1])) &&
          isdigit(static_cast<unsigned char>(digits[2])))
        put_err_ext(t, "Your new version of Stata is not supported: %s is a Stata file of format %.3s; save it in "
                    "format 114 or older", t->in_path.c_str(), digits);
    }
    fail(t, "Not a Stata file");
  }
  // Format 102 has no byte-order mark, and its observation count has two bytes, not four.
  if (s->format == 102) {
    if (io_read(in, b, 6) != 6) fail(t, "Error reading stata header", "End of file");
    ftype = cast_int2(b, 0);
    // The detour over uint16_t keeps counts above 32767 positive: 40000 would otherwise come out
    // as -25536.
    nvar = static_cast<uint16_t>(cast_int2(b + 2, 0));
    nobs = static_cast<uint16_t>(cast_int2(b + 4, 0));
  } else {
    if (io_read(in, b, 3) != 3) fail(t, "Error reading stata header", "End of file");
    s->swap = b[0] == 2 ? 0 : 1;
    ftype = b[1];
    if (io_read(in, b, 6) != 6) fail(t, "Error reading stata header", "End of file");
    nvar = static_cast<uint16_t>(cast_int2(b, s->swap));
    nobs = static_cast<uint32_t>(cast_int4(b + 2, s->swap));
  }
  int fmt = s->format;
  // The data set label and, after format 104, the time stamp are read only to get past them.
  std::vector<unsigned char> skip(static_cast<size_t>(fmt <= 107 ? 32 : 81) + (fmt > 104 ? 18 : 0));
  if (io_read(in, skip.data(), static_cast<int64_t>(skip.size())) != static_cast<int64_t>(skip.size()))
    fail(t, "Error reading stata header", "End of file");
  if (fmt < 102) fail(t, "Not a Stata file");
  if (fmt > 114) fail(t, "Your new version of Stata is not supported");
  if (ftype != 1) fail(t, "Cross Product Matrices are not supported");
  // These releases name no encoding: their text is Latin-1 by Stata's use
  // (Windows-1252, which holds it), and text that is UTF-8 stays so.
  if (t->fp.in_encoding.empty()) t->fp.in_encoding = "windows-1252";
  s->dmiss = fmt > 107 ? std::ldexp(1.0, 1023) : std::ldexp(1.0, 333);
  if (fmt > 112) {
    // From format 113 on, the top 27 values of each integer type are missing codes, for a byte 101
    // to 127. Before that only the highest value is one.
    s->byte_base = 101, s->int_base = 32741, s->long_base = 2147483621;
  } else {
    s->byte_base = 127, s->int_base = 32767, s->long_base = 2147483647;
  }
  // a file of variables and no observations is a whole Stata file (Stata,
  // pandas and our writer make one from an empty selection): it is read as
  // its variables and no records
  if (nvar == 0) fail(t, "The file has no variables or observations");
  s->nobs = nobs;
  fp.n_cases = nobs;

  int name_len = fmt < 110 ? 9 : 33;
  int fmt_len = fmt <= 104 ? 7 : fmt < 114 ? 12 : 49;
  int vlab_len = fmt <= 107 ? 32 : 81;
  size_t n = static_cast<size_t>(nvar);
  // 81 bytes is the widest entry that block() is asked for, the variable label; a wider field
  // would need a larger area here.
  std::vector<unsigned char> area(n * 81 + 64);
  // Reads one entry of the given size for every variable. Each call overwrites the last one's
  // bytes, so a block must be used up before the next is read.
  auto block = [&](size_t each) {
    if (io_read(in, area.data(), static_cast<int64_t>(n * each)) != static_cast<int64_t>(n * each))
      fail(t, "Error reading header", "Bad file format");
  };
  allocdict(t, static_cast<int>(nvar));
  std::vector<dict_var *> vars;
  for (dict_var *v = fp.dict; v; v = v->next) vars.push_back(v);
  s->vars = static_cast<st_var *>(Pool_alloc(t, sizeof(st_var) * n, 1, 14));

  block(1);
  int64_t reclen = 0;
  for (size_t k = 0; k < n; k++) {
    int st = type_of_code(area[k], fmt, s->vars[k]);
    if (st < 0) fail(t, "Error in rdsttype:", "Read char doesn't have type");
    dict_var *v = vars[k];
    v->stype = static_cast<uint16_t>(st);
    v->selected = 1;
    if (st == 1) v->in_width = v->print_width = static_cast<uint16_t>(s->vars[k].width);
    reclen += s->vars[k].width;
  }
  block(static_cast<size_t>(name_len));
  for (size_t k = 0; k < n; k++) {
    copy_field(vars[k]->name, sizeof vars[k]->name, &area[k * static_cast<size_t>(name_len)],
               static_cast<size_t>(name_len));
    vars[k]->name_len = static_cast<uint16_t>(strlen(vars[k]->name));
  }
  // Passes over the sort list, n + 1 entries of two bytes.
  if (io_seek(in, static_cast<int64_t>(n + 1) * 2, SEEK_CUR) != 0) fail(t, "Error reading header", "Bad file format");
  block(static_cast<size_t>(fmt_len));
  for (size_t k = 0; k < n; k++) {
    dict_var *v = vars[k];
    char f[50];
    copy_field(f, sizeof f, &area[k * static_cast<size_t>(fmt_len)], static_cast<size_t>(fmt_len));
    // Kept before the string test below, so that string variables have their native format too.
    copy_field(v->native_fmt, sizeof v->native_fmt, reinterpret_cast<const unsigned char *>(f), strlen(f));
    if (v->stype == 1) continue;
    v->print_width = 8;
    const char *p = strchr(f, '%');
    if (!p) continue;
    p++;
    if (*p == '-') p++;
    if (p[0] == 'd' || (p[0] == 't' && p[1] == 'd')) {
      v->stype = 7;
      s->vars[k].kind = KIND_D;
    } else if (p[0] == 't' && (p[1] == 'c' || p[1] == 'C')) {
      s->vars[k].kind = p[1] == 'c' ? KIND_TC : KIND_TCAP;
      // A clock format that opens with the hour is a time of day, any other a date with time:
      // %tcHH:MM gives type 8, %tcDDmonCCYY type 9.
      v->stype = p[2] == 'H' || p[2] == 'h' ? 8 : 9;
    } else if (p[0] == 't') {
      // another time-series format: the value stays a number
    } else {
      // For %9.2f this yields width 9 and 2 decimals; the one character after the width is skipped
      // whatever it is. Without digits the width stays 8.
      int w = 0, digits = 0;
      while (*p >= '0' && *p <= '9' && digits < fmt_len) w = w * 10 + (*p++ - '0'), digits++;
      if (digits) v->print_width = static_cast<uint16_t>(w);
      if (*p) {
        p++;
        int d = 0;
        digits = 0;
        while (*p >= '0' && *p <= '9' && digits < 7) d = d * 10 + (*p++ - '0'), digits++;
        if (digits) v->decimals = static_cast<int8_t>(d > 127 ? 127 : d);
      }
    }
  }
  block(static_cast<size_t>(name_len));
  std::vector<std::string> lnames(n);
  bool any_lname = false;
  for (size_t k = 0; k < n; k++) {
    char nm[34];
    copy_field(nm, sizeof nm, &area[k * static_cast<size_t>(name_len)], static_cast<size_t>(name_len));
    lnames[k] = nm;
    if (nm[0]) any_lname = true;
  }
  block(static_cast<size_t>(vlab_len));
  for (size_t k = 0; k < n; k++) {
    char lab[82];
    copy_field(lab, sizeof lab, &area[k * static_cast<size_t>(vlab_len)], static_cast<size_t>(vlab_len));
    if (lab[0]) vars[k]->label = Pool_strdup(t, lab);
  }
  // Expansion fields are skipped by their length; an entry of type 0 ends the list. Its length
  // field has been read with it, so the stream then stands at the data.
  if (fmt > 104) {
    int lsize = fmt >= 110 ? 4 : 2;
    for (;;) {
      unsigned char e[5];
      if (io_read(in, e, 1 + lsize) != 1 + lsize) break;
      if (e[0] == 0) break;
      int64_t len = lsize == 4 ? static_cast<uint32_t>(cast_int4(e + 1, s->swap))
                               : static_cast<uint16_t>(cast_int2(e + 1, s->swap));
      if (io_seek(in, len, SEEK_CUR) != 0) fail(t, "Error reading header", "Bad file format");
    }
  }
  if (in->error & ~1) fail(t, "Error reading header", "Bad file format");
  int64_t data_start = io_tell(in);
  // The label sets lie behind the records, so the reader jumps over the data and comes back. The
  // error state is cleared because read_tables ends by reading at the end of the file. If the jump
  // fails, the variables simply have no value labels.
  if (any_lname) {
    if (io_seek(in, data_start + reclen * static_cast<int64_t>(nobs), SEEK_SET) == 0) read_tables(t, lnames);
    in->error = 0;
    io_seek(in, data_start, SEEK_SET);
  }
  s->read = 0;
  return 1;
}

// Delivers one record and answers 0, or -1 once the header's count is reached; that count, not the
// end of the file, stops it, as label sets may follow.
int rdstdata(td *t) {
  auto &fp = t->fp;
  st_state *s = state(t);
  if (!s || s->read >= s->nobs) return -1;
  int k = 0;
  unsigned char b[256];
  for (dict_var *v = fp.dict; v; v = v->next, k++) {
    const st_var &sv = s->vars[static_cast<size_t>(k)];
    // Read before the selection is looked at: an unselected variable still takes up its bytes, and
    // leaving them would shift all that follow.
    if (io_read(fp.in, b, sv.width) != sv.width) Put_err(t, "Error reading data\nEnd of file", nullptr);
    if (!v->selected) continue;
    v->miss = 0;
    char *slot = fp.rec + v->offset;
    if (sv.letter == 's') {
      int w = sv.width;
      // One byte of the slot is kept for the closing zero; longer text is cut.
      int room = v->slot_width ? v->slot_width - 1 : 0;
      if (w > room) w = room;
      int len = 0;
      while (len < w && b[len]) len++;
      memcpy(slot, b, static_cast<size_t>(len));
      slot[len] = 0;
      if (len == 0) v->miss = 1;
      continue;
    }
    double d = 0;
    // 0 for a value, 1 for the plain missing value, 2 to 27 for .a to .z, the same for all types.
    // In format 114, .c is byte 104 (104 - 101 + 1 = 4), a float with second byte 24 (24 / 8 + 1 =
    // 4) or a double with sixth byte 3 (3 + 1 = 4).
    int miss = 0;
    switch (sv.letter) {
      case 'b': {
        int x = static_cast<signed char>(b[0]);
        if (x >= s->byte_base) miss = x - s->byte_base + 1;
        d = x;
        break;
      }
      case 'i': {
        int x = cast_int2(b, s->swap);
        if (x >= s->int_base) miss = x - s->int_base + 1;
        d = x;
        break;
      }
      case 'l': {
        int32_t x = cast_int4(b, s->swap);
        if (x >= s->long_base) miss = static_cast<int>(x - s->long_base) + 1;
        d = x;
        break;
      }
      case 'f': {
        float x = cast_flt(b, s->swap);
        // Written as a negated comparison so that a NaN counts as missing too.
        if (!(x < std::ldexp(1.0f, 127))) {
          unsigned char le[4];
          if (s->swap) swapto(le, b, 4);
          else memcpy(le, b, 4);
          miss = 1;
          if (s->format > 112 && le[0] == 0 && le[2] == 0 && le[3] == 0x7F && le[1] < 216)
            miss = le[1] / 8 + 1;
        }
        d = x;
        break;
      }
      default: {
        double x = cast_dbl(b, s->swap);
        if (!(x < s->dmiss)) {
          unsigned char le[8];
          if (s->swap) swapto(le, b, 8);
          else memcpy(le, b, 8);
          miss = 1;
          // .a to .z: the pattern with the sixth byte 1 to 26; any other value
          // at or above the missing value is system missing
          if (s->format > 112 && le[0] == 0 && le[1] == 0 && le[2] == 0 && le[3] == 0 && le[4] == 0 &&
              le[6] == 0xE0 && le[7] == 0x7F && le[5] >= 1 && le[5] <= 26)
            miss = le[5] + 1;
        }
        d = x;
        break;
      }
    }
    // The slot is not written for a missing value and may hold an earlier record's number, so miss
    // must be looked at first.
    if (miss) {
      v->miss = static_cast<uint16_t>(miss);
      continue;
    }
    if (sv.kind == KIND_TCAP) d = convert_to_utc(d);
    // Clock values turn from milliseconds into days, then move from Stata's 1960 origin to the day
    // count used in the record. 43200000 becomes 0.5 and, as a date with time, 21916.5; a time of
    // day stays 0.5.
    if (sv.kind == KIND_TC || sv.kind == KIND_TCAP) d /= 86400000.0;
    if (sv.kind != KIND_NONE && v->stype != 8) d += 21916;
    memcpy(slot, &d, 8);
  }
  s->read++;
  return 0;
}

}  // namespace dcv
