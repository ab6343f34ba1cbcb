// dBASE II and dBASE III tables.
#include <cctype>
#include <ctime>
#include <string>

#include "dcv.h"

namespace dcv {

namespace {

// Reads and writes dBASE II and III tables through the state in t->fp. For input,
// read_dbase_headers picks the header reader by the version byte and builds the list of fields
// with their places in the record; rdbdata then delivers one record a call and leaves the
// judgement of the end to rdb_end. For output, wdb3hdr or wdb2hdr makes the names valid, lays out
// the record and writes a header without a record count, wrdbdata adds and counts records, and
// closedb3 or closedb2 writes the end mark and puts the count into the header. The calls must come
// in that order.
[[noreturn]] void read_failed(td *t) {
  Put_err(t, "Error reading dBASE file: %s", t->in_path.c_str());
}

void read_exact(td *t, void *dst, int64_t n) {
  if (io_read(t->fp.in, dst, n) != n) read_failed(t);
}

// Adds a field after last. The letter goes into native_fmt, where rdbdata looks to decide how to
// decode the bytes. in_width keeps the width in the file, while the print width of a text is held
// to 254.
dict_var *new_field(td *t, dict_var *last, const char *name, int letter, int stype, int width, int dec,
                    uint32_t pos) {
  dict_var *v = add_new_var(t, last);
  snprintf(v->name, sizeof v->name, "%s", name);
  v->stype = static_cast<uint16_t>(stype);
  int w = width;
  if (stype == 1 && w > 254) w = 254;
  v->in_width = static_cast<uint16_t>(width);
  v->print_width = static_cast<uint16_t>(w);
  v->decimals = static_cast<int8_t>(stype == 5 ? dec : 0);
  v->in_pos = pos;
  v->native_fmt[0] = static_cast<char>(letter);
  v->native_fmt[1] = 0;
  v->selected = 1;
  t->fp.n_vars++;
  return v;
}

int rdb3hdr(td *t) {
  // The version byte has been read by the caller, so reading starts at h + 1 and the indexes stay
  // equal to file offsets.
  unsigned char h[32];
  read_exact(t, h + 1, 31);
  uint32_t count = rle_uint4(h + 4);
  int hdr_len = static_cast<int>(rle_uint2(h + 8));
  int rec_len = static_cast<int>(rle_uint2(h + 10));
  // The language driver byte names the code page of the text, for outputs
  // that name one (0, the usual value, names none).
  static const struct { unsigned char id; const char *name; } drivers[] = {
      {0x01, "CP437"},        {0x02, "CP850"},        {0x03, "windows-1252"}, {0x57, "windows-1252"},
      {0x58, "windows-1252"}, {0x59, "windows-1252"}, {0x64, "CP852"},        {0x65, "CP866"},
      {0x66, "CP865"},        {0x67, "CP861"},        {0x6A, "CP737"},        {0x6B, "CP857"},
      {0x26, "CP866"},        {0xC8, "windows-1250"}, {0xC9, "windows-1251"}, {0xCA, "windows-1254"},
      {0xCB, "windows-1253"}, {0x7D, "windows-1255"}, {0x7E, "windows-1256"}};
  // An encoding that is already set wins over the one in the header.
  for (auto &d : drivers)
    if (d.id == h[29] && t->fp.in_encoding.empty()) t->fp.in_encoding = d.name;
  // An upper limit, from 32 bytes of header and 32 for each field: a length of 97 gives 2. The end
  // mark may stop the loop sooner.
  int n_desc = (hdr_len - 32) / 32;
  dict_var *last = nullptr;
  // Byte 0 of a record is the deletion mark, so the first field starts at 1.
  uint32_t pos = 1;
  int64_t at = 32;
  for (int i = 0; i < n_desc; i++) {
    unsigned char d[32];
    // One byte is read first, since the end mark is a single byte and a full read of 32 could run
    // past the header.
    if (io_read(t->fp.in, d, 1) != 1) read_failed(t);
    at++;
    if (d[0] == 0x0D) break;
    read_exact(t, d + 1, 31);
    at += 31;
    char name[12];
    memcpy(name, d, 11);
    name[11] = 0;
    int letter = toupper(d[11]);
    int len = d[16], dec = d[17];
    switch (letter) {
      case 'C': {
        // Text has no decimals, so that byte serves as the high byte of the width: 44 and 1 mean
        // 300.
        int full = len + 256 * dec;
        last = new_field(t, last, name, 'C', 1, full, 0, pos);
        pos += static_cast<uint32_t>(full);
        break;
      }
      case 'D': last = new_field(t, last, name, 'D', 7, len, 0, pos), pos += static_cast<uint32_t>(len); break;
      case 'F':
      case 'N': last = new_field(t, last, name, letter, 5, len, dec, pos), pos += static_cast<uint32_t>(len); break;
      case 'I': last = new_field(t, last, name, 'I', 4, len, 0, pos), pos += static_cast<uint32_t>(len); break;
      case 'L': last = new_field(t, last, name, 'L', 2, len, 0, pos), pos += static_cast<uint32_t>(len); break;
      case 'T': last = new_field(t, last, name, 'T', 9, len, 0, pos), pos += static_cast<uint32_t>(len); break;
      // These types are not delivered, but their bytes must be counted or every later field would
      // be read from the wrong place.
      case '0': case 'B': case 'G': case 'M': case 'P': pos += static_cast<uint32_t>(len); break;
      default:
        set_msg(t, "Unsupported dBASE field type %c in field %s", letter, name);
        return -1;
    }
  }
  // pos is now 1 plus all widths; a different record length would put the records out of step.
  if (static_cast<int>(pos) != rec_len) Put_err(t, "Inconsistency in dBASE header", nullptr);
  // The loop may stop before the end mark, and a header may hold more bytes after it, so the
  // records are found by the header's own length.
  if (io_seek(t->fp.in, hdr_len, 0) != 0) read_failed(t);
  (void)at;
  t->fp.n_cases = count;
  t->fp.in_reclen = rec_len;
  return 0;
}

int rdb2hdr(td *t) {
  unsigned char h[8];
  read_exact(t, h + 1, 7);
  int count = static_cast<int>(rle_uint2(h + 1));
  int rec_len = static_cast<int>(rle_uint2(h + 6));
  dict_var *last = nullptr;
  uint32_t pos = 1;
  bool ended = false;
  for (int i = 0; i < 32; i++) {
    unsigned char d[16];
    read_exact(t, d, 16);
    // The header has 32 slots whatever the number of fields. The unused ones are read and dropped
    // so that the file stands at the records afterwards.
    if (ended) continue;
    if (d[0] == 0x0D) {
      ended = true;
      continue;
    }
    char name[9];
    memcpy(name, d, 8);
    name[8] = 0;
    int letter = toupper(d[11]);
    int len = d[12], dec = d[15];
    if (letter == 'C') last = new_field(t, last, name, 'C', 1, len, 0, pos);
    else if (letter == 'N' || letter == 'L') last = new_field(t, last, name, letter, 5, len, dec, pos);
    else {
      set_msg(t, "Unsupported dBASE field type %c in field %s", letter, name);
      return -1;
    }
    pos += static_cast<uint32_t>(len);
  }
  unsigned char extra;
  // The byte that completes the header: 8 + 32 * 16 + 1 = 521 bytes come before the first record.
  read_exact(t, &extra, 1);
  t->fp.n_cases = count;
  // A record length of 0 is replaced by the sum of the field widths and the deletion mark.
  t->fp.in_reclen = rec_len > 0 ? rec_len : static_cast<int>(pos);
  return 0;
}

}  // namespace

// Answers 1 for missing and leaves *out alone, otherwise 0. The field has no ending zero, hence
// the copy.
int db_stod(const char *text, int width, double *out) {
  std::string s(text, static_cast<size_t>(width));
  double v = dcv_atof(s.c_str());
  // A result of zero counts only if the text has a 0 in it: "0.00" is a zero, while blanks or
  // asterisks are a missing value.
  if (v == 0 && s.find('0') == std::string::npos) return 1;
  *out = v;
  return 0;
}

int read_dbase_headers(td *t) {
  auto &fp = t->fp;
  if (!fp.dpool) Dpool_init(t);
  fp.dict = nullptr;
  fp.n_vars = 0;
  unsigned char version;
  if (io_read(fp.in, &version, 1) != 1) read_failed(t);
  // The low three bits hold the version, so 0x83 is read as III.
  int r = (version & 7) == 2 ? rdb2hdr(t) : rdb3hdr(t);
  if (r < 0) return r;
  // Every field lies inside the record, and a binary field has its bytes.
  for (dict_var *v = fp.dict; v; v = v->next) {
    // rdbdata reads 4 or 8 bytes from these fields whatever width the header states, so a narrower
    // one must be refused here.
    int need = v->native_fmt[0] == 'I' ? 4 : v->native_fmt[0] == 'T' ? 8 : 0;
    if (v->in_width < need || static_cast<int64_t>(v->in_pos) + v->in_width > fp.in_reclen)
      Put_err(t, "Inconsistency in dBASE header", nullptr);
  }
  fp.in_rec = static_cast<char *>(Pool_alloc(t, static_cast<size_t>(fp.in_reclen) + 4, 1, -1));
  // Both header readers leave the file at the first record; rdb_end measures from this position.
  fp.in_data_at = io_tell(fp.in);
  return 0;
}

// The end of the records (the end of the file, or the end mark after
// `got` bytes of a record) before the header's count of them is a file cut
// short: an error, not a clean end with records missing.  Records beyond
// the count are read, with a warning.
int rdb_end(td *t, int64_t got) {
  auto &fp = t->fp;
  // Steps back over the bytes just read, to where the record with the end mark began.
  int64_t at = io_tell(fp.in) - (got > 0 ? got : 0);
  if (fp.in_data_at <= 0 || at < fp.in_data_at || fp.in_reclen <= 0) return -1;  // no position to judge by
  // Counted by position, so deleted records are included, as rdbdata skips them without a count.
  // With data at 97, records of 50 bytes and an end at 597, it is 10.
  int64_t seen = (at - fp.in_data_at) / fp.in_reclen;
  if (seen < fp.n_cases) {
    set_msg(t, "Error reading dBASE file: %s - the file ends after %lld of the %lld records its header gives",
            t->in_path.c_str(), static_cast<long long>(seen), static_cast<long long>(fp.n_cases));
    return -2;
  }
  // More records than the header gives: all are read (a count left behind
  // by its writer is the common cause), and said once at the end.
  if (fp.n_cases > 0 && seen > fp.n_cases) {
    char m[700];
    snprintf(m, sizeof m, "Warning: dBASE file %s holds %lld records; its header gives %lld", t->in_path.c_str(),
             static_cast<long long>(seen), static_cast<long long>(fp.n_cases));
    info_msg(t, 0x0FFFFFF0u, "", m);
  }
  return -1;
}

// Delivers the next record that is not deleted into fp.rec. Answers 0 for a record, -1 for the end
// and -2 for an error with its message set.
int rdbdata(td *t) {
  auto &fp = t->fp;
  for (;;) {
    int64_t got = io_read(fp.in, fp.in_rec, fp.in_reclen);
    if (got <= 0) return rdb_end(t, 0);
    // Must come before the test for a short record: the end mark is often the last byte of the
    // file, and would otherwise look like an incomplete record.
    if (fp.in_rec[0] == 0x1A) return rdb_end(t, got);
    if (got < fp.in_reclen) {
      set_msg(t, "Error reading dBASE file: %s - record %lld is incomplete", t->in_path.c_str(),
              static_cast<long long>(fp.n_read) + 1);
      return -2;
    }
    // An asterisk in byte 0 marks a deleted record.
    if (fp.in_rec[0] == '*') continue;
    break;
  }
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    const char *f = fp.in_rec + v->in_pos;
    char *slot = fp.rec + v->offset;
    double d = 0;
    v->miss = 0;
    int w = v->in_width;
    switch (v->native_fmt[0]) {
      case 'C': {
        int n = v->print_width;
        // One byte of the slot is kept for the final zero. Trailing blanks and zero bytes are then
        // dropped, and a text with nothing left is missing.
        int room = v->slot_width ? v->slot_width - 1 : 0;
        if (n > room) n = room;
        while (n > 0 && (f[n - 1] == ' ' || f[n - 1] == 0)) n--;
        memcpy(slot, f, static_cast<size_t>(n));
        slot[n] = 0;
        if (n == 0) v->miss = 1;
        // The slot already holds the text, so the copy of d below must be skipped.
        continue;
      }
      case 'D': {
        int y, m, dd;
        std::string s(f, static_cast<size_t>(w < 8 ? w : 8));
        date_parts p{};
        // A field narrower than 8 bytes or without three numbers is missing. Dates such as 31
        // February get this far and are turned away by to_dcvdate.
        if (s.size() == 8 && sscanf(s.c_str(), "%4d%2d%2d", &y, &m, &dd) == 3 && m >= 1 && m <= 12) {
          p.year = y, p.month = m - 1, p.day = dd, p.flags = 1;
          if (to_dcvdate(&p, &d) != 0) v->miss = 1;
        } else {
          v->miss = 1;
        }
        break;
      }
      case 'I': d = rle_int4(f); break;
      case 'L':
        switch (f[0]) {
          case 'T': case 't': case 'Y': case 'y': d = 1; break;
          case 'F': case 'f': case 'N': case 'n': d = 0; break;
          // A logical field without a clear answer, such as a blank or a question mark, is missing
          // rather than false.
          default: v->miss = 1;
        }
        break;
      case 'T': {
        int32_t day = rle_int4(f), ms = rle_int4(f + 4);
        if (day == 0 && ms == 0) v->miss = 1;
        else d = static_cast<double>(day) - 2415019.0 + ms / 86400000.0;
        break;
      }
      default: v->miss = static_cast<uint16_t>(db_stod(f, w, &d)); break;
    }
    // Numbers, dates and logicals all go out as a double; a missing one is told by miss, not by
    // the value.
    memcpy(slot, &d, 8);
  }
  return 0;
}

namespace {

// Makes the selected names upper case, starts them with a letter and cuts them to limit.
// Duplicates are dealt with last, because changing case and cutting can make two different names
// equal.
void check_dbase_name(td *t, int limit) {
  for (dict_var *v = t->fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    std::string was = v->name;
    for (char *p = v->name; *p; p++) *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
    if (!(v->name[0] >= 'A' && v->name[0] <= 'Z')) prepend_char(v->name, 'X');
    // a name cut to the field's length is said (the uniqueness pass says
    // those it gives a suffix)
    bool cut = strlen(v->name) > static_cast<size_t>(limit);
    fix_chars(v->name, limit, "0-9_A-Za-z");
    if (cut) say_name_changed(t, was, v->name);
  }
  if (zap_dups(t, limit) != 0) Put_err(t, "Cannot make the variable names valid dBASE names", nullptr);
}

// Answers the width of v in the output record and stores its decimals in *dec. Dates take 8
// characters, times 8 and date-times 19; other widths may be adjusted by check_dbtypes.
int db_width(td *t, dict_var *v, int *dec) {
  int w = v->print_width;
  *dec = v->decimals > 0 ? v->decimals : 0;
  // Dates and times are text fields of their own widths: no decimals, which
  // in a character field's descriptor are the high byte of its width.
  if (v->stype == 7 || v->stype == 8 || v->stype == 9) *dec = 0;
  if (v->stype == 7) return 8;
  if (v->stype == 8) return 8;
  if (v->stype == 9) return 19;
  check_dbtypes(t, v->stype, &w, dec);
  if (w < 1) w = 1;
  return w;
}

// Gives each selected variable its place and width in the record and allocates the record buffer.
// The header writers need these values, so it runs before any descriptor is written.
void layout(td *t) {
  auto &fp = t->fp;
  // Position 0 is left for the deletion mark, and the record length includes it.
  uint32_t pos = 1;
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    int dec;
    int w = db_width(t, v, &dec);
    if (v->stype == 1) say_string_cut(t, v, v->print_width, fp.out_type == 5 ? "dBASE II table" : "dBASE table", w);
    v->out_width = static_cast<uint16_t>(w);
    v->out_pos = pos;
    v->seg_chars = dec;  // decimals written in the descriptor
    pos += static_cast<uint32_t>(w);
  }
  fp.out_reclen = static_cast<int>(pos);
  fp.out_rec = static_cast<char *>(Pool_alloc(t, pos + 4u, 1, -1));
  fp.n_written = 0;
}

// The result is not looked at here; the header writers and close_db test fp.out->error once, after
// their last write.
void put(td *t, const void *p, size_t n) { io_write(t->fp.out, p, static_cast<int64_t>(n)); }

void today(unsigned char *out) {
  time_t now = time(nullptr);
  struct tm tmv;
  localtime_r(&now, &tmv);
  // tm_year counts from 1900, so 2024 arrives as 124 and is stored as 24.
  out[0] = static_cast<unsigned char>(tmv.tm_year % 100);
  out[1] = static_cast<unsigned char>(tmv.tm_mon + 1);
  out[2] = static_cast<unsigned char>(tmv.tm_mday);
}

}  // namespace

int wdb3hdr(td *t) {
  auto &fp = t->fp;
  // The record count is patched into the header at the end: an output that
  // cannot be positioned (a FIFO, a pipe) is gathered and sent whole.
  if (io_spool_unseekable(fp.out) != 0)
    put_err_ext(t, "Cannot write %s: it cannot be positioned, and no temporary file to gather the dBASE table in "
                "could be made: %s", fp.out->name.c_str(), strerror(errno));
  int n = 0;
  for (dict_var *v = fp.dict; v; v = v->next) n += v->selected ? 1 : 0;
  // the header gives its own length and the record's in 16 bits
  if (32 * n + 33 > 65535) put_err_ext(t, "A dBASE table holds at most 2046 variables; %d are selected", n);
  check_dbase_name(t, 10);
  layout(t);
  if (fp.out_reclen > 65535)
    put_err_ext(t, "A dBASE table's record holds at most 65535 bytes; the selected variables need %d", fp.out_reclen);
  unsigned char h[32] = {0};
  h[0] = 3;
  today(h + 1);
  // 32 bytes of header, 32 for each field and one end mark: 3 fields give 129. The count in bytes
  // 4 to 7 stays 0 until closedb3 fills it in.
  wle_uint2(static_cast<unsigned>(32 * n + 33), h + 8);
  wle_uint2(static_cast<unsigned>(fp.out_reclen), h + 10);
  put(t, h, 32);
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    unsigned char d[32] = {0};
    // At most 10 characters of an 11-byte space, so a zero byte follows the name.
    memcpy(d, v->name, strnlen(v->name, 10));
    char letter;
    if (v->stype >= 2 && v->stype <= 4) letter = 'N';
    else if (v->stype == 5 || v->stype == 6) letter = t->old_version ? 'N' : 'F';
    else if (v->stype == 7) letter = 'D';
    else letter = 'C';
    d[11] = static_cast<unsigned char>(letter);
    d[16] = static_cast<unsigned char>(v->out_width);
    d[17] = static_cast<unsigned char>(v->seg_chars);
    put(t, d, 32);
  }
  unsigned char end = 0x0D;
  put(t, &end, 1);
  return (fp.out->error & 1) ? -1 : 0;
}

int wdb2hdr(td *t) {
  auto &fp = t->fp;
  // The record count is patched into the header at the end: an output that
  // cannot be positioned (a FIFO, a pipe) is gathered and sent whole.
  if (io_spool_unseekable(fp.out) != 0)
    put_err_ext(t, "Cannot write %s: it cannot be positioned, and no temporary file to gather the dBASE table in "
                "could be made: %s", fp.out->name.c_str(), strerror(errno));
  int n = 0;
  for (dict_var *v = fp.dict; v; v = v->next) n += v->selected ? 1 : 0;
  if (n > 32) put_err_ext(t, "A dBASE II table holds at most 32 variables; %d are selected", n);
  check_dbase_name(t, 8);
  layout(t);
  unsigned char h[8] = {0};
  h[0] = 2;
  // Bytes 1 and 2 are left for the record count, so the date starts at byte 3, not at 1 as in the
  // other format.
  today(h + 3);
  wle_uint2(static_cast<unsigned>(fp.out_reclen), h + 6);
  put(t, h, 8);
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    unsigned char d[16] = {0};
    memcpy(d, v->name, strnlen(v->name, 8));
    // Dates and times have no type of their own here and go out as text.
    if (v->stype >= 2 && v->stype <= 6) {
      d[11] = 'N';
      d[12] = static_cast<unsigned char>(v->out_width);
      d[15] = static_cast<unsigned char>(v->seg_chars);
    } else {
      d[11] = 'C';
      d[12] = static_cast<unsigned char>(v->out_width);
    }
    put(t, d, 16);
  }
  unsigned char end = 0x0D;
  put(t, &end, 1);
  // Fills the slots that have no field, so the descriptors and end mark take the 513 bytes that
  // rdb2hdr reads. n is at most 32 by the test above.
  std::string zeros(static_cast<size_t>(32 - n) * 16, '\0');
  put(t, zeros.data(), zeros.size());
  return (fp.out->error & 1) ? -1 : 0;
}

int wrdbdata(td *t) {
  // a dBASE II header counts its records in 16 bits: more would wrap
  if (t->fp.out_type == 5 && t->fp.n_written >= 65535)
    put_err_ext(t, "A dBASE II table holds at most 65535 records");
  int r = wr_fixed_dat(t, 1);
  // Only records written without error are counted, as this number ends up in the header.
  if (r == 0) t->fp.n_written++;
  return r;
}

namespace {

int close_db(td *t, int count_at, int bytes) {
  auto &fp = t->fp;
  if (!fp.out) return 0;
  unsigned char end = 0x1A;
  // The end mark goes first, while the output still stands behind the last record; the seek then
  // moves into the header.
  put(t, &end, 1);
  unsigned char c[4];
  if (bytes == 4) wle_uint4(static_cast<uint32_t>(fp.n_written), c);
  else wle_uint2(static_cast<unsigned>(fp.n_written), c);
  if (io_seek(fp.out, count_at, 0) != 0) return -1;
  put(t, c, static_cast<size_t>(bytes));
  return (fp.out->error & 1) ? -1 : 0;
}

}  // namespace

// The count takes 4 bytes at offset 4 in this format, and 2 bytes at offset 1 in the older one.
int closedb3(td *t) { return close_db(t, 4, 4); }
int closedb2(td *t) { return close_db(t, 1, 2); }

}  // namespace dcv
