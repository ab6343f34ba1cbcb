// SPSS system files (.sav): dictionary and case reader.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <array>
#include <cstdlib>

#include "dcv.h"
#include "formats/formats.h"

namespace dcv {

namespace {

constexpr int UNIT_AREA = 65536;   // units of one variable: 8192 units
constexpr int STR_AREA = 32768;    // a rebuilt long string: 32767 bytes
constexpr double FLT_LIMIT = 3.4028234663852886e38;

// Lives in the td as fmt_state from rd_spssw_dict on. The dictionary pass fills it, and the case
// reader then carries its position, byte order and error in it from one call to the next.
struct spss_state {
  // 1 when numbers in the file have the opposite byte order to the host, 0 when they can be used
  // as read.
  int swap;
  int compressed;
  int have_fpinfo;
  // Sticky error: a short read sets 8, and spss_get_segment then returns it at once until it is
  // cleared.
  int read_err;
  // Next unused entry of codes. 8 means the block is used up, so the next unit read from a
  // compressed file first loads eight new codes.
  int code_pos;
  // Tail of the variable list. Continuation records add their units to it, so it must follow when
  // a node is unlinked.
  dict_var *last_var;
  // Kept in the byte order of the file, not of the host. Code that compares with sysmis has to
  // swap a copy first.
  unsigned char sysmis[8], highest[8], lowest[8];
  unsigned char codes[8];
  uint32_t cases_read;
  char *vls_text;
  int vls_len;
  // The long names are held until the end of the dictionary, because the records before that still
  // look variables up by their short names.
  char *lname_text;
  int lname_len;
  char *lsm_text;  // missing values of strings wider than 8 (record 7, 22)
  int lsm_len;
  int lab_sets;
  unsigned char *units;  // work area of UNIT_AREA bytes
  char *text;            // work area of STR_AREA bytes
  int zero_ends;         // entries ended by the end of the text so far
};

spss_state *state(td *t) { return static_cast<spss_state *>(t->fp.fmt_state); }

int dict_fail(td *t, int code) {
  snprintf(t->msg_buf, sizeof t->msg_buf,
           "SPSS dataset (%s) \nProcessing SPSS dataset dictionary was stopped because of the error (%d).",
           t->in_path.c_str(), code);
  t->msg = t->msg_buf;
  return -1;
}

// Returns -2, so a caller can tell a damaged case from the -1 that rd_spssw gives at the end of
// the data.
int rec_fail(td *t, int code) {
  snprintf(t->msg_buf, sizeof t->msg_buf,
           "SPSS dataset (%s)\nReading records from the dataset was stopped because of the error (%d).",
           t->in_path.c_str(), code);
  t->msg = t->msg_buf;
  return -2;
}

bool read_raw(td *t, void *dst, int64_t n) {
  spss_state *s = state(t);
  if (io_read(t->fp.in, dst, n) != n) {
    s->read_err = 8;
    return false;
  }
  return true;
}

// A failed read gives 0, which is also a valid value. Callers must look at read_err before they
// trust a count or a type from here.
int32_t spss_read_int(td *t) {
  unsigned char b[4] = {0, 0, 0, 0};
  read_raw(t, b, 4);
  return cast_int4(b, state(t)->swap);
}

double spss_read_dbl(td *t) {
  unsigned char b[8] = {0};
  read_raw(t, b, 8);
  return cast_dbl(b, state(t)->swap);
}

// A negative count is refused, since it would move the stream backwards and let a damaged record
// be read again.
bool skip_bytes(td *t, int64_t n) {
  if (n < 0) return false;
  return io_seek(t->fp.in, n, SEEK_CUR) == 0;
}

// Drops blanks and zero bytes from the end, so "AB" padded to 8 becomes "AB" and an all-blank
// field becomes empty. The target needs room for n + 1 bytes.
void mk_zstring(char *dst, const char *src, int n) {
  while (n > 0 && (src[n - 1] == ' ' || src[n - 1] == 0)) n--;
  memcpy(dst, src, static_cast<size_t>(n));
  dst[n] = 0;
}

dict_var *spss_add_new_var(td *t) {
  spss_state *s = state(t);
  dict_var *v = add_new_var(t, s->last_var);
  s->last_var = v;
  return v;
}

// Reads one variable record. A string of width 20 takes three of them: the first creates the
// variable with in_pos 1, and two of width -1 raise in_pos to 3. A continuation is still read to
// its end, with v null, so that the stream stands at the next record.
int spss_read_var(td *t) {
  spss_state *s = state(t);
  int32_t width = spss_read_int(t);
  dict_var *v = nullptr;
  if (width == -1) {
    if (!s->last_var) return 4;
    s->last_var->in_pos++;
  } else {
    if (width < 0 || width > 255) return 4;
    v = spss_add_new_var(t);
    v->in_pos = 1;
    v->selected = 1;
    if (width > 0) {
      v->stype = 1;
      v->in_width = v->print_width = static_cast<uint16_t>(width);
    } else {
      v->stype = 5;
    }
  }
  int32_t has_label = spss_read_int(t);
  int32_t nmiss = spss_read_int(t);
  spss_read_int(t);  // print format: the write format is the one used
  int32_t wfmt = spss_read_int(t);
  char name[9];
  read_raw(t, name, 8);
  if (t->fp.in->error || s->read_err) return 4;
  if (v) mk_zstring(v->name, name, 8);
  if (has_label == 1) {
    int32_t n = spss_read_int(t);
    if (n < 0 || n > 65535 || s->read_err) return 4;
    // The label is padded to a multiple of 4 in the file: a length of 5 takes 8 bytes. The padding
    // is read too and then cut off by the zero at lab[n].
    int64_t room = (n + 3) & ~3;
    char *lab = static_cast<char *>(Pool_alloc(t, static_cast<size_t>(room) + 1, 0, 9));
    if (!read_raw(t, lab, room)) return 4;
    lab[n] = 0;
    if (v) v->label = lab;
  }
  // At most three missing values, or a range (-2) and a range with one
  // value (-3): any other count is a damaged record (and -nmiss of the
  // smallest int has no value).
  if (nmiss < -3 || nmiss > 3) return 4;
  int cnt = nmiss < 0 ? -nmiss : nmiss;
  double mv[3] = {0, 0, 0};
  if (v && v->stype == 1) {
    // A string's missing values are its first 8 bytes, blank-padded, never
    // byte-reversed: kept as the slot's 8 bytes.
    for (int k = 0; k < cnt; k++) {
      char b[8];
      if (!read_raw(t, b, 8)) return 4;
      for (int j = 7; j >= 0 && b[j] == 0; j--) b[j] = ' ';  // some writers pad with zero bytes
      memcpy(&v->miss_val[k], b, 8);
      v->miss_kind[k] = nmiss > 0 ? 1 : 0;  // a range of strings means nothing
    }
  } else {
    for (int k = 0; k < cnt; k++) mv[k] = spss_read_dbl(t);
  }
  if (s->read_err) return 4;
  // Must come before the format is looked at below, because date and time variables leave stype 5
  // there and would then lose their missing values.
  if (v && v->stype == 5 && nmiss != 0) {
    int slot = 0;
    if (nmiss > 0) {
      for (int k = 0; k < cnt; k++, slot++) {
        v->miss_kind[slot] = 1;
        v->miss_val[slot] = mv[k];
      }
    } else if (nmiss == -2 || nmiss == -3) {
      // An end beyond FLT_LIMIT makes the range open and takes one slot; a closed range takes two.
      // With -3 a single value follows, so 90 to 99 plus -1 fills the three slots with kinds 4, 4
      // and 1, while an open low end up to 0 plus 99 gives kinds 3 and 1.
      double lo = mv[0], hi = mv[1];
      if (lo < -FLT_LIMIT) {
        v->miss_kind[slot] = 3;
        v->miss_val[slot++] = hi;
      } else if (hi > FLT_LIMIT) {
        v->miss_kind[slot] = 2;
        v->miss_val[slot++] = lo;
      } else {
        v->miss_kind[slot] = 4;
        v->miss_val[slot++] = lo;
        v->miss_kind[slot] = 4;
        v->miss_val[slot++] = hi;
      }
      if (nmiss == -3) {
        v->miss_kind[slot] = 1;
        v->miss_val[slot] = mv[2];
      }
    }
  }
  if (v && v->stype == 5) {
    // The format packs type, width and decimals into one byte each: 0x050802 is type 5, width 8, 2
    // decimals. The type decides which conversion rd_spssw applies to the value.
    int type = (wfmt >> 16) & 0xff;
    v->print_width = static_cast<uint16_t>((wfmt >> 8) & 0xff);
    v->decimals = static_cast<int8_t>(wfmt & 0xff);
    v->flags |= VF_OWN_FORMAT;
    if (type == 21) v->stype = 8;
    else if (type == 22) v->stype = 9;
    else if (type == 20 || (type >= 23 && type <= 30) || type == 38 || type == 39) v->stype = 7;
  }
  return 0;
}

// Reads a set of labels and the list of variables that follows it. The values stay as raw bytes at
// first, since whether they are text or numbers is known only once the variables are found.
int spss_read_vlabels(td *t) {
  spss_state *s = state(t);
  int32_t n = spss_read_int(t);
  if (s->read_err || n < 0 || n > 65535) return 1;
  std::vector<value_label> tab(static_cast<size_t>(n));
  std::vector<std::array<unsigned char, 8>> raw(static_cast<size_t>(n));
  for (int k = 0; k < n; k++) {
    if (!read_raw(t, raw[k].data(), 8)) return 1;
    int len = io_getc(t->fp.in);
    if (len < 0) return 1;
    char *text = static_cast<char *>(Pool_alloc(t, static_cast<size_t>(len) + 1, 0, 9));
    if (len && !read_raw(t, text, len)) return 1;
    text[len] = 0;
    tab[k].text = text;
    // The length byte and the text together fill whole 8-byte units: a length of 5 uses 6 bytes
    // and leaves 2 to skip, a length of 7 leaves none.
    int pad = (8 - (1 + len) % 8) % 8;
    if (pad && !skip_bytes(t, pad)) return 1;
  }
  if (spss_read_int(t) != 4 || s->read_err) return 1;
  int32_t m = spss_read_int(t);
  if (s->read_err || m < 0) return 1;
  for (int k = 0; k < m; k++) {
    int32_t idx = spss_read_int(t);
    if (s->read_err) return 1;
    // The index counts 8-byte units from 1, not variables. After a first variable of three units
    // the second one has index 4. An index that falls on a continuation unit matches nothing and
    // is passed over.
    int64_t pos = 1;
    dict_var *v = t->fp.dict;
    for (; v && pos != idx; v = v->next) pos += v->in_pos;
    if (!v) continue;
    // Each variable gets its own array, as the same bytes may become a string for one and a number
    // for another. The label texts are shared between the arrays.
    auto *copy = static_cast<value_label *>(Pool_alloc(t, sizeof(value_label) * static_cast<size_t>(n ? n : 1), 1, 9));
    for (int j = 0; j < n; j++) {
      copy[j].text = tab[j].text;
      if (v->stype == 1) {
        char *sv = static_cast<char *>(Pool_alloc(t, 9, 0, 9));
        mk_zstring(sv, reinterpret_cast<const char *>(raw[j].data()), 8);
        copy[j].svalue = sv;
        copy[j].value_len = static_cast<int>(strlen(sv));
      } else {
        copy[j].value = cast_dbl(raw[j].data(), s->swap);
      }
    }
    v->vlabels = copy;
    v->n_vlabels = static_cast<uint16_t>(n);
    if (n) t->fp.vlab_present = 1;
  }
  return 0;
}

// Finds "name=" at the start of the text or right after a tab.
const char *find_entry(const char *text, int len, const char *name) {
  size_t n = strlen(name);
  if (!n) return nullptr;
  const char *end = text + len;
  // Stopping while p + n is still inside the text keeps the test of p[n] in bounds. That test also
  // keeps the name A from matching an entry AB=.
  for (const char *p = text; p + n < end; p++) {
    if ((p == text || p[-1] == '\t') && memcmp(p, name, n) == 0 && p[n] == '=') return p + n + 1;
  }
  return nullptr;
}

// The missing values of strings wider than 8 bytes: entries of a name
// (a length and its bytes), a one-byte count of values and, per value, a
// length and its bytes; only the first 8 bytes of a value can be other than
// blanks.  An entry naming no variable of the file is passed over.
int spss_parse_long_string_missing(td *t) {
  spss_state *s = state(t);
  const unsigned char *p = reinterpret_cast<const unsigned char *>(s->lsm_text);
  size_t n = static_cast<size_t>(s->lsm_len), at = 0;
  auto take_int = [&](int32_t *out) {
    // at never passes n, so this unsigned difference cannot wrap. The length checks below compare
    // with n - at for the same reason, instead of adding to at.
    if (n - at < 4) return false;
    *out = cast_int4(p + at, s->swap);
    at += 4;
    return true;
  };
  while (at < n) {
    int32_t len;
    if (!take_int(&len) || len < 0 || static_cast<size_t>(len) > n - at) return 4;
    std::string name(reinterpret_cast<const char *>(p + at), static_cast<size_t>(len));
    at += static_cast<size_t>(len);
    if (at >= n) return 4;
    int count = p[at++];
    if (count < 1 || count > 3) return 4;
    // An exact match is tried first. The second search ignores case, because names without a long
    // form have been turned to lower case by spss_parse_long_vnames.
    dict_var *v = t->fp.dict;
    while (v && !(v->stype == 1 && name == v->name)) v = v->next;
    if (!v)
      for (v = t->fp.dict; v && !(v->stype == 1 && strcmpi(name.c_str(), v->name) == 0);) v = v->next;
    for (int k = 0; k < count; k++) {
      int32_t vlen;
      if (!take_int(&vlen) || vlen < 0 || static_cast<size_t>(vlen) > n - at) return 4;
      if (v) {
        char b[8];
        memset(b, ' ', 8);
        memcpy(b, p + at, std::min<size_t>(8, static_cast<size_t>(vlen)));
        for (int j = 7; j >= 0 && b[j] == 0; j--) b[j] = ' ';
        memcpy(&v->miss_val[k], b, 8);
        v->miss_kind[k] = 1;
      }
      at += static_cast<size_t>(vlen);
    }
  }
  return 0;
}

// Replaces each short name by its long one, cut to 255 bytes. A variable without an entry keeps
// its short name in lower case.
int spss_parse_long_vnames(td *t) {
  spss_state *s = state(t);
  const char *text = s->lname_text;
  const char *end = text + s->lname_len;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    const char *p = find_entry(text, s->lname_len, v->name);
    if (!p) {
      for (char *c = v->name; *c; c++) *c = static_cast<char>(tolower(static_cast<unsigned char>(*c)));
      continue;
    }
    const char *q = p;
    while (q < end && *q != '\t' && *q != 0) q++;
    size_t n = static_cast<size_t>(q - p);
    if (n > 255) n = 255;
    memcpy(v->name, p, n);
    v->name[n] = 0;
    v->name_len = static_cast<uint16_t>(n);
  }
  return 0;
}

// Takes the node after v out of the list; v->next must not be null. If that node was the tail,
// last_var moves back to v, or later variables would be hung on a node outside the list.
void unlink_next(td *t, dict_var *v) {
  spss_state *s = state(t);
  dict_var *succ = v->next;
  v->next = succ->next;
  if (s->last_var == succ) s->last_var = v;
  t->fp.n_alloc_vars--;
}

// Joins the segments of each very long string into its first variable, adding up their units and
// removing the others from the list. It needs the variable records already read and the short
// names still in place.
int spss_parse_long_strings(td *t) {
  spss_state *s = state(t);
  const char *end = s->vls_text + s->vls_len;
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (v->stype != 1) continue;
    const char *p = find_entry(s->vls_text, s->vls_len, v->name);
    if (!p) continue;
    const char *q = p;
    while (q < end && *q != '\t' && *q != 0) q++;
    if (q - p > 9 || q == p) return 14;
    char num[12];
    memcpy(num, p, static_cast<size_t>(q - p));
    num[q - p] = 0;
    for (char *c = num; *c; c++)
      if (!isdigit(static_cast<unsigned char>(*c))) return 14;
    long w = atol(num);
    if (w < 1) return 14;
    // Leaves room in the text area for the closing zero, so the widest string is 32767 bytes.
    if (w >= STR_AREA) return 19;
    if (v->in_width != 255) return 16;
    // A full segment is declared as 255 wide but counts as 252 here. For a width of 600, the first
    // covers 252 and the second brings it to 504; the remaining 96 fit in the third, which ends
    // the loop. The units add up to 32 + 32 + 12 = 76.
    long covered = 252;
    for (;;) {
      dict_var *succ = v->next;
      if (!succ || succ->stype != 1) return 16;
      v->in_pos += succ->in_pos;
      if (w - covered >= 0 && w - covered <= 252) {
        long d = succ->in_width + covered - w;
        if (d < 0 || d > 8) return 17;
        unlink_next(t, v);
        break;
      }
      // A segment that is not the last must fill 32 units, which is 256 bytes for its 255
      // characters. The rebuild in spss_adj_ext_str steps by that size.
      if (succ->in_pos != 32) return 18;
      covered += succ->in_width == 255 ? 252 : succ->in_width;
      unlink_next(t, v);
    }
    if (w < 256) return 16;
    v->in_width = v->print_width = static_cast<uint16_t>(w);
  }
  return 0;
}

// Reads a text record with a zero added at its end. A size above 64 MB is taken as damage and
// gives null, as does a short read.
char *read_text(td *t, int64_t n, int *len) {
  if (n < 0 || n > (1 << 26)) return nullptr;
  char *p = static_cast<char *>(Pool_alloc(t, static_cast<size_t>(n) + 1, 0, 9));
  if (!read_raw(t, p, n)) return nullptr;
  p[n] = 0;
  *len = static_cast<int>(n);
  return p;
}

int spss_get_misc(td *t) {
  spss_state *s = state(t);
  int32_t sub = spss_read_int(t);
  int32_t size = spss_read_int(t);
  int32_t count = spss_read_int(t);
  if (s->read_err || size < 0 || count < 0) return 2;
  // Widened before the multiplication, since two large 32-bit counts would overflow an int.
  int64_t bytes = static_cast<int64_t>(size) * count;
  if (sub == 4 && bytes == 24) {
    if (!read_raw(t, s->sysmis, 8) || !read_raw(t, s->highest, 8) || !read_raw(t, s->lowest, 8)) return 2;
    s->have_fpinfo = 1;
  } else if (sub == 3 && size == 4 && count == 8) {
    // machine integer information: the eighth field is the character code
    int32_t info[8];
    for (int32_t &x : info) x = spss_read_int(t);
    if (s->read_err) return 2;
    // Applies only while no encoding is set, so a name from a record of subtype 20 is kept
    // whichever of the two comes first.
    if (t->fp.in_encoding.empty()) {
      if (info[7] == 65001) t->fp.in_encoding = "UTF-8";
      else if (info[7] == 1252) t->fp.in_encoding = "windows-1252";
      else if (info[7] == 28591) t->fp.in_encoding = "ISO-8859-1";
    }
  } else if (sub == 20) {
    int len = 0;
    char *name = read_text(t, bytes, &len);
    if (!name) return 9;
    if (len > 0 && len < 64) t->fp.in_encoding.assign(name, static_cast<size_t>(len));  // the named encoding wins
  } else if (sub == 13) {
    s->lname_text = read_text(t, bytes, &s->lname_len);
    if (!s->lname_text) return 9;
  } else if (sub == 22) {
    s->lsm_text = read_text(t, bytes, &s->lsm_len);
    if (!s->lsm_text) return 9;
  } else if (sub == 14) {
    s->vls_text = read_text(t, bytes, &s->vls_len);
    if (!s->vls_text) return 9;
    // Parsed at once, unlike the long names and long missing values, because its entries are
    // looked up by the short names.
    return spss_parse_long_strings(t);
  } else if (!skip_bytes(t, bytes)) {
    return 2;
  }
  return 0;
}

// One 8-byte unit of the case stream.  *sys is set for a system-missing number.
int spss_get_segment(td *t, unsigned char *dst, bool number, bool *sys) {
  spss_state *s = state(t);
  *sys = false;
  if (s->read_err) return s->read_err;
  if (!s->compressed) {
    if (!read_raw(t, dst, 8)) return 8;
    if (number && s->swap) swapbytes(dst, 8);
  } else {
    int code;
    // A code of 0 carries no data and is passed over. A new block of eight codes is loaded from
    // the stream when the current one is used up, after the literal units that belong to it.
    for (;;) {
      if (s->code_pos >= 8) {
        if (!read_raw(t, s->codes, 8)) return 8;
        s->code_pos = 0;
      }
      code = s->codes[s->code_pos++];
      if (code != 0) break;
    }
    // 253 means that the unit itself stands next in the stream, so its bytes need the same swap as
    // in an uncompressed file.
    if (code == 253) {
      if (!read_raw(t, dst, 8)) return 8;
      if (number && s->swap) swapbytes(dst, 8);
    } else if (code == 254) {
      memset(dst, ' ', 8);
    } else if (code == 255) {
      *sys = true;
      memset(dst, 0, 8);
      return 0;
    } else if (code == 252) {
      // Ends the data. Recording it as error 8 makes it look like a short read to rd_spssw, and
      // later calls stop here too.
      s->read_err = 8;
      return 8;
    } else {
      // A small whole number is stored in the code itself: 101 gives 1.0 and 99 gives -1.0. The
      // double is built in host order, so it is not swapped.
      double d = code - 100;
      memcpy(dst, &d, 8);
      return 0;
    }
  }
  if (number) {
    unsigned char pat[8];
    // dst is already in host order by now, so the pattern is brought to the same order in a copy.
    memcpy(pat, s->sysmis, 8);
    if (s->swap) swapbytes(pat, 8);
    if (memcmp(pat, dst, 8) == 0) *sys = true;
  }
  return 0;
}

// Returns 0 for a valid value, otherwise the variable's own missing code or 1. Option 4 set to 2
// turns the check off, and set to 1 it limits the check to what starts in the first slot.
int spss_checkmiss(td *t, const dict_var *v, double x) {
  int o4 = opt_int(t, 4);
  if (o4 == 2) return 0;
  int nslots = o4 == 1 ? 1 : 3;
  int found = -1;
  for (int k = 0; k < nslots; k++) {
    switch (v->miss_kind[k]) {
      case 1:
        if (std::fabs(x - v->miss_val[k]) < 1e-6) found = k;
        break;
      case 2:
        if (x >= v->miss_val[k]) found = k;
        break;
      case 3:
        // A match ends the check; a value above the range goes on to the
        // single value that may follow it.
        if (x <= v->miss_val[k]) {
          found = k;
          k = 3;
        }
        break;
      case 4:
        // Slots k and k + 1 hold the two ends of a closed range. The extra step of k passes over
        // the upper end, which would otherwise be taken as the start of another range.
        if (k + 1 < 3 && x >= v->miss_val[k] && x <= v->miss_val[k + 1]) found = k;
        k++;
        break;
      default: break;
    }
  }
  if (found < 0) return 0;
  if (opt_int(t, 87) && v->miss_code[found]) return v->miss_code[found];
  return 1;
}

// Rebuilds a string of width w from its 256-byte segments.
// A very long string from its 256-byte segments: each full segment gives
// its first 255 bytes (fewer when a zero byte ends it early) and always
// counts as 255 of the width, so that a segment of zero bytes still moves
// the count on; nothing is taken beyond the units read (len bytes) or
// beyond the room of the output (room bytes).
int spss_adj_ext_str(const unsigned char *units, size_t len, int w, char *out, size_t room) {
  size_t n = 0, at = 0;
  int remain = w;
  // For a width of 600, two rounds take 255 bytes each and leave 90 at offset 512, which the copy
  // after the loop takes. The step is 256 because the last byte of a segment is padding.
  while (remain >= 256 && at + 256 <= len) {
    size_t k = 0;
    while (k < 255 && units[at + k] != 0) k++;
    k = std::min(k, room - n);
    memcpy(out + n, units + at, k);
    n += k;
    remain -= 255;
    at += 256;
  }
  size_t last = std::min({static_cast<size_t>(remain > 0 ? remain : 0), at < len ? len - at : 0, room - n});
  memcpy(out + n, units + at, last);
  n += last;
  return static_cast<int>(n);
}

}  // namespace

// Reads the header and then the records up to type 999, leaving the stream at the first case.
// Returns 0, or -1 with a message set.
int rd_spssw_dict(td *t) {
  auto &fp = t->fp;
  auto *s = static_cast<spss_state *>(Pool_alloc(t, sizeof(spss_state), 1, 9));
  fp.fmt_state = s;
  s->code_pos = 8;
  char head[64];
  if (io_read(fp.in, head, 64) != 64) return dict_fail(t, 3);
  if (memcmp(head, "$FL2", 4) != 0) {
    char pc[6];
    if (io_seek(fp.in, 258, SEEK_SET) == 0 && io_read(fp.in, pc, 6) == 6 && memcmp(pc, "PCSPSS", 6) == 0) {
      snprintf(t->msg_buf, sizeof t->msg_buf,
               "SPSS dataset (%s) \nSorry, Obsolete SPSS/PC files are not supported.", t->in_path.c_str());
      t->msg = t->msg_buf;
      return -1;
    }
    return dict_fail(t, 3);
  }
  unsigned char lay[4];
  if (io_read(fp.in, lay, 4) != 4) return dict_fail(t, 3);
  int32_t layout;
  memcpy(&layout, lay, 4);
  // The code is 2 or 3 when the file has the host's byte order. A 2 written in the other order
  // reads as 33554432, so other values turn swapping on. This must be settled before the first
  // spss_read_int.
  s->swap = layout == 2 || layout == 3 ? 0 : 1;
  spss_read_int(t);
  s->compressed = spss_read_int(t);
  spss_read_int(t);
  int32_t ncases = spss_read_int(t);
  char rest[92];
  if (s->read_err || io_read(fp.in, rest, 92) != 92) return dict_fail(t, 3);
  // Byte-code compression (1) or none (0); a zlib-compressed file (2) or
  // any other code would be read as something it is not.
  if (s->compressed != 0 && s->compressed != 1) {
    snprintf(t->msg_buf, sizeof t->msg_buf, "SPSS dataset (%s) \nThe compression (%d) of the file is not supported.",
             t->in_path.c_str(), s->compressed);
    t->msg = t->msg_buf;
    return -1;
  }
  if (ncases < 0) {
    // 0 stands for an unknown count; rd_spssw then reads until the data runs out.
    fp.n_cases = 0;
    if ((t->info_on & 1) && (t->info_mask & 0x0FFFFFF0u))
      info_msg(t, t->info_mask & 0x0FFFFFF0u, "",
               "The input file does not contain the number of the records available for transfer.");
  } else {
    fp.n_cases = ncases;
  }
  s->units = static_cast<unsigned char *>(Pool_alloc(t, UNIT_AREA, 0, 9));
  s->text = static_cast<char *>(Pool_alloc(t, STR_AREA, 0, 9));
  for (;;) {
    int32_t type = spss_read_int(t);
    if (s->read_err) return dict_fail(t, 2);
    int code = 0;
    if (type == 2) {
      code = spss_read_var(t);
    } else if (type == 3) {
      code = spss_read_vlabels(t);
    } else if (type == 6) {
      int32_t lines = spss_read_int(t);
      if (lines > 0 && !skip_bytes(t, int64_t(lines) * 80)) code = 2;
    } else if (type == 7) {
      code = spss_get_misc(t);
    } else if (type == 999) {
      // Long names go first, since the long missing values are looked up by the names the
      // variables have after that step.
      if (s->lname_text) code = spss_parse_long_vnames(t);
      if (!code && s->lsm_text) code = spss_parse_long_string_missing(t);
      if (code) return dict_fail(t, code);
      spss_read_int(t);
      if (s->read_err) return dict_fail(t, 3);
      break;
    } else {
      code = 2;
    }
    if (code) return dict_fail(t, code);
  }
  if (!s->have_fpinfo) {
    // Without a record of subtype 4 the lowest double is the system-missing value. It is swapped
    // into file order, as spss_get_segment expects it that way.
    double d = -1.7976931348623157e308;
    memcpy(s->sysmis, &d, 8);
    if (s->swap) swapbytes(s->sysmis, 8);
  }
  for (dict_var *v = fp.dict; v; v = v->next) {
    // rd_spssw puts the units of one variable into the work area without a check of its own, so
    // this limit of 8192 units is what keeps it within bounds.
    if (v->in_pos > UNIT_AREA / 8) return dict_fail(t, 19);
    v->name_len = static_cast<uint16_t>(strlen(v->name));
  }
  if (opt_int(t, 87)) map_user_miss_to_extended(t);
  s->code_pos = 8;
  s->read_err = 0;
  return 0;
}

// Reads one case into fp.rec. Returns 0, -1 at the end of the data or -2 on an error.
int rd_spssw(td *t) {
  auto &fp = t->fp;
  spss_state *s = state(t);
  if (!s) return rec_fail(t, 10);
  if (fp.n_cases && s->cases_read >= fp.n_cases) return -1;
  bool first = true;
  for (dict_var *v = fp.dict; v; v = v->next) {
    bool number = v->stype != 1;
    bool sys = false;
    for (uint32_t k = 0; k < v->in_pos; k++) {
      bool su;
      int code = spss_get_segment(t, s->units + 8 * k, number, &su);
      if (code) {
        // Running out before the first unit of a case is the normal end when the count is unknown.
        // After that unit, or with a known count, it is a broken case.
        if (code == 8 && first && !fp.n_cases) return -1;
        return rec_fail(t, code);
      }
      first = false;
      sys = sys || su;
    }
    // Tested only after the units were read, because an unselected variable still takes its place
    // in the stream.
    if (!v->selected) continue;
    v->miss = 0;
    char *slot = fp.rec + v->offset;
    if (!number) {
      if (v->in_width > 255) {
        int n = spss_adj_ext_str(s->units, 8 * static_cast<size_t>(v->in_pos), v->in_width, s->text, STR_AREA - 1);
        if (n > v->print_width) n = v->print_width;
        mk_zstring(slot, s->text, n);
      } else {
        int n = v->in_width < v->print_width ? v->in_width : v->print_width;
        mk_zstring(slot, reinterpret_cast<char *>(s->units), n);
      }
      if (v->miss_kind[0] && checkmiss_str(t, v, slot)) v->miss = 1;  // a user-missing string
      continue;
    }
    if (sys) {
      v->miss = 1;
      continue;
    }
    double d;
    memcpy(&d, s->units, 8);
    // Compared before the conversion below, as the missing values were stored in the units of the
    // file.
    int m = spss_checkmiss(t, v, d);
    if (m) {
      v->miss = static_cast<uint16_t>(m);
      continue;
    }
    // Seconds become days. For types 7 and 9 the start of the count moves as well: 10010217600
    // seconds are 115859 days and give 0. Type 8 is only divided, so 43200 gives 0.5.
    if (v->stype == 7 || v->stype == 9) d = d / 86400.0 - 115859.0;
    else if (v->stype == 8) d = d / 86400.0;
    memcpy(slot, &d, 8);
  }
  s->cases_read++;
  return 0;
}

// Prepares for reading the cases again with the dictionary kept. The stream is not moved here, so
// it has to stand at the first case before the next rd_spssw.
void reset_spss_read(td *t) {
  spss_state *s = state(t);
  if (!s) return;
  s->read_err = 0;
  s->code_pos = 8;
  s->cases_read = 0;
}

}  // namespace dcv
