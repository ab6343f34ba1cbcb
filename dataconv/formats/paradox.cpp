// Paradox tables (.db), code 10.  The reader loads the whole file, decodes
// the header and field descriptors and then walks the data blocks in file
// order; every count and offset taken from the file is checked against the
// image, so a damaged table is refused rather than read past its end.  The
// writer makes a version 12 table with 16 KB blocks: the header at open, each
// block as it fills (the header rewritten after it, so the file on disk
// always describes the blocks written so far), the last block and the table
// name at close.  Both stand on a table layer of small routines that answer
// codes (field information and values by number, the record walk, the
// header builder, the record cache); the dictionary routines turn those
// codes into the conversion library's messages.
#include <cctype>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "dcv.h"
#include "formats/formats.h"

namespace dcv {

namespace {

constexpr int PX_MAX_BLOCK = 32768;          // the largest block the writer can hold (32 KB)
constexpr int PX_MAX_RECORD_SIZE = 32750;     // a record is below 32,751 bytes
constexpr int PX_MAX_BLOCKS = 65535;          // block numbers are 16 bits
constexpr int PX_MAX_HEADER = 10240;

struct px_field {
  int type, size, offset;
  char name[26];
};

// The table read: its whole image, the decoded header and fields, and the
// walk over the records (plain data: it lives in the pool).
struct px_reader {
  const unsigned char *image;
  int64_t size;
  px_db_info info;
  px_field fields[255];
  int64_t cur;              // records delivered
  int64_t block_start, pos; // start of the current block, next record
  int64_t left;             // records left in the current block
  const unsigned char *record;  // the current record, or none
  bool started;
};

// The table written: its fields, the header image, one block and one record.
struct px_writer {
  px_field fields[255];
  int n_fields;       // fields the table has
  int filled;         // fields described so far (each index once)
  int recsize, header_size, name_area, block_bytes;
  bool have_header;
  unsigned char header[PX_MAX_HEADER];
  unsigned char block[PX_MAX_BLOCK];
  unsigned char *record;  // the record buffer, once made
  int in_block;      // records in the current block
  int block_no;      // the current block's number from 0
  int blocks_done;   // blocks written
  int64_t n_records; // records in written blocks
  char table_name[261];
};

px_reader *rstate(td *t) { return static_cast<px_reader *>(t->fp.fmt_state); }
px_writer *wstate(td *t) { return static_cast<px_writer *>(t->fp.fmt_wstate); }

unsigned u16(const unsigned char *p) { return static_cast<unsigned>(p[0] | p[1] << 8); }
int32_t i32(const unsigned char *p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
void put16(unsigned char *p, unsigned v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char *p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

// Days before year a of the proleptic Gregorian calendar.
int64_t days_before(int64_t a) { return 365 * a + a / 4 - a / 100 + a / 400; }
bool leap(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
const int cum_days[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

}  // namespace

// Calendar date of a Paradox day number (0001-01-01 is day 1).
void px_day_to_date(int64_t n, int *year, int *month, int *day) {
  int64_t y = (400 * n + 146097) / 146097;
  int64_t r = n - days_before(y - 1);
  if (r <= 0) {
    y--;
    r = n - days_before(y - 1);
  }
  int64_t yl = leap(y) ? 1 : 0;
  if (r > 365 + yl) {
    r -= 365 + yl;
    y++;
    yl = leap(y) ? 1 : 0;
  }
  int m = 1;
  while (m < 12 && r > cum_days[m] + (m >= 2 ? yl : 0)) m++;
  *year = static_cast<int>(y);
  *month = m;
  *day = static_cast<int>(r - cum_days[m - 1] - (m > 2 ? yl : 0));
}

// The day number of a calendar date.
int64_t px_date_to_day(int year, int month, int day) {
  return days_before(year - 1) + cum_days[month - 1] + (month > 2 && leap(year) ? 1 : 0) + day;
}

namespace {

// Big-endian integer with its top bit inverted.
int64_t dec_int(const unsigned char *p, int n) {
  uint64_t u = p[0] ^ 0x80u;
  for (int i = 1; i < n; i++) u = u << 8 | p[i];
  int64_t v = static_cast<int64_t>(u);
  if (u & (uint64_t(1) << (8 * n - 1))) v -= static_cast<int64_t>(uint64_t(1) << (8 * n));  // sign extend
  return v;
}

void enc_int(unsigned char *p, int64_t v, int n) {
  uint64_t u = static_cast<uint64_t>(v);
  for (int i = n - 1; i >= 0; i--, u >>= 8) p[i] = static_cast<unsigned char>(u);
  p[0] ^= 0x80;
}

double dec_double(const unsigned char *p, bool timestamp) {
  unsigned char b[8];
  memcpy(b, p, 8);
  if (b[0] & 0x80) b[0] &= 0x7F;
  else if (!timestamp)
    for (auto &c : b) c = static_cast<unsigned char>(~c);
  uint64_t u = 0;
  for (int i = 0; i < 8; i++) u = u << 8 | b[i];
  double d;
  memcpy(&d, &u, 8);
  return d;
}

void enc_double(unsigned char *p, double d) {
  uint64_t u;
  memcpy(&u, &d, 8);
  for (int i = 7; i >= 0; i--, u >>= 8) p[i] = static_cast<unsigned char>(u);
  if (p[0] & 0x80)
    for (int i = 0; i < 8; i++) p[i] = static_cast<unsigned char>(~p[i]);
  else
    p[0] |= 0x80;
}

double dec_bcd(const unsigned char *p) {
  bool neg = !(p[0] & 0x80);
  int d = p[0] & 0x3F;
  if (d > 32) d = 32;
  double whole = 0, frac = 0, scale = 1;
  for (int k = 0; k < 32; k++) {
    int digit = (p[1 + k / 2] >> (k % 2 ? 0 : 4)) & 0xF;
    if (neg) digit ^= 0xF;
    if (k < 32 - d) {
      whole = whole * 10 + digit;
    } else {
      scale /= 10;
      frac += digit * scale;
    }
  }
  double v = whole + frac;
  return neg ? -v : v;
}

bool all_zero(const unsigned char *p, int n) {
  for (int i = 0; i < n; i++)
    if (p[i]) return false;
  return true;
}

[[noreturn]] void cannot_open(td *t) {
  put_err_ext(t, "Paradox file (%s) could not be opened. Only existed .db can be processed", t->in_path.c_str());
}

}  // namespace

// ---------------------------------------------------------------- field values

int px_is_null(int type, const unsigned char *f, int size) {
  if (type == 1 || type == 9) return f[0] == 0;
  if (type == 21) {
    double host;  // the stored bytes taken as a double of this machine
    memcpy(&host, f, 8);
    return host == 0;
  }
  return all_zero(f, size);
}

int px_decode_short(const unsigned char *f, int *value) {
  *value = static_cast<int>(dec_int(f, 2));
  return 0;
}

int px_decode_long_autoinc(const unsigned char *f, int32_t *value) {
  *value = static_cast<int32_t>(dec_int(f, 4));
  return 0;
}

int px_decode_numeric_money(const unsigned char *f, double *value) {
  *value = dec_double(f, false);
  return 0;
}

int px_decode_date(const unsigned char *f, int *year, int *month, int *day) {
  px_day_to_date(dec_int(f, 4), year, month, day);
  return 0;
}

// Milliseconds since midnight; 38 for a value outside the day.
int px_decode_time(const unsigned char *f, int32_t *ms) {
  int64_t v = dec_int(f, 4);
  *ms = static_cast<int32_t>(v);
  return v < 0 || v >= 86400000 ? 38 : 0;
}

// The day number and the milliseconds of the day; 38 for a value that names
// no day of the calendar.
int px_decode_timestamp(const unsigned char *f, int64_t *days, int32_t *ms) {
  double stamp = dec_double(f, true);
  *days = 0;
  *ms = 0;
  if (!std::isfinite(stamp) || stamp < 0 || stamp > 1e17) return 38;
  int64_t total = static_cast<int64_t>(stamp);
  *ms = static_cast<int32_t>(total % 86400000);
  *days = total / 86400000;
  return *days < 1 ? 38 : 0;
}

int px_decode_bcd(const unsigned char *f, double *value) {
  *value = dec_bcd(f);
  return 0;
}

int px_decode_logical(const unsigned char *f, int *value) {
  *value = f[0] == 0x80 ? 0 : f[0] == 0x81 ? 1 : 3;
  return 0;
}

int px_add_alpha_field_val_in_rec(unsigned char *field, int size, const char *text, size_t len) {
  if (len > static_cast<size_t>(size)) return 42;
  memcpy(field, text, len);
  return 0;
}

// The double truncated toward zero, its low 16 bits.
// A value beyond the 16 bits is refused, not cut to its low 16 bits (70000
// became 4464); -32768 is refused too: its bytes would be the null field.
int px_add_short_field_val_in_rec(unsigned char *field, double x) {
  if (!std::isfinite(x) || std::fabs(std::trunc(x)) > 32767) return 33;
  enc_int(field, static_cast<int64_t>(std::trunc(x)) & 0xFFFF, 2);
  return 0;
}

int px_add_longint_field_val_in_rec(unsigned char *field, double x) {
  if (!std::isfinite(x) || std::fabs(x) >= 2147483648.0) return 33;
  enc_int(field, static_cast<int64_t>(std::trunc(x)), 4);
  return 0;
}

int px_add_num_money_field_val_in_rec(unsigned char *field, double x) {
  if (!std::isfinite(x)) return 33;
  enc_double(field, x);
  return 0;
}

namespace {

// A calendar date the fields can hold: months 1 to 12, a day of the month
// (29 February in leap years only), a year from 1.
bool px_valid_date(int year, int month, int day) {
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  int days = cum_days[month] - cum_days[month - 1] + (month == 2 && leap(year) ? 1 : 0);
  return day <= days;
}

int64_t day_ms(int hour, int minute, int second, int msec) {
  return ((static_cast<int64_t>(hour) * 60 + minute) * 60 + second) * 1000 + msec;
}

}  // namespace

int px_add_date_field_val_in_rec(unsigned char *field, int year, int month, int day) {
  if (!px_valid_date(year, month, day)) return 38;
  enc_int(field, px_date_to_day(year, month, day), 4);
  return 0;
}

int px_add_time_field_val_in_rec(unsigned char *field, int hour, int minute, int second, int msec) {
  int64_t ms = day_ms(hour, minute, second, msec);
  if (ms < 0 || ms >= 86400000) return 38;
  enc_int(field, ms, 4);
  return 0;
}

int px_add_timestamp_field_val_in_rec(unsigned char *field, int year, int month, int day, int hour, int minute,
                                      int second, int msec) {
  if (!px_valid_date(year, month, day)) return 38;
  int64_t ms = day_ms(hour, minute, second, msec);
  if (ms < 0 || ms >= 86400000) return 38;
  enc_double(field, static_cast<double>(px_date_to_day(year, month, day) * 86400000 + ms));
  return 0;
}

int px_add_logical_field_val_in_rec(unsigned char *field, int value) {
  field[0] = value == 0 ? 0x80 : value == 1 ? 0x81 : 0;  // any other value leaves the field null
  return 0;
}

// ---------------------------------------------------------------- the table read

int px_read_and_process_db(td *t) {
  auto &fp = t->fp;
  if (fp.fmt_state) return 27;
  auto *s = static_cast<px_reader *>(Pool_alloc(t, sizeof(px_reader), 1, 10));
  // the whole file into memory
  if (io_seek(fp.in, 0, SEEK_END) != 0) return 12;
  int64_t size = io_tell(fp.in);
  if (size < 0 || io_seek(fp.in, 0, SEEK_SET) != 0) return 12;
  if (size == 0) return 11;
  auto *img = static_cast<unsigned char *>(Pool_alloc(t, static_cast<size_t>(size), 0, -1));
  if (io_read(fp.in, img, size) != size) return 12;
  s->image = img;
  s->size = size;
  if (size < 124) return 12;
  px_db_info &d = s->info;
  d.record_size = static_cast<int>(u16(img));
  d.header_size = static_cast<int>(u16(img + 2));
  d.file_type = img[4];
  d.block_size = img[5] * 1024;
  d.n_records = i32(img + 6);
  d.n_fields = static_cast<int>(u16(img + 33));
  d.key_fields = static_cast<int>(u16(img + 35));
  d.byte41 = img[41];
  d.byte56 = img[56];
  d.version = img[57];
  d.word58 = static_cast<int>(u16(img + 58));
  d.byte61 = img[61];
  d.auto_increment = i32(img + 73);
  d.protection = i32(img + 92);
  d.code_page = static_cast<int>(u16(img + 106));
  int64_t sort_at = 88 + static_cast<int64_t>(u16(img + 110));
  if (sort_at < size) {
    int64_t end = sort_at;
    while (end < size && end - sort_at < static_cast<int64_t>(sizeof d.sort_order) - 1 && img[end]) end++;
    memcpy(d.sort_order, img + sort_at, static_cast<size_t>(end - sort_at));
  }
  if (d.file_type != 0 && d.file_type != 2) return 64;
  int n = d.n_fields;
  if (n < 1 || n > 255) return 29;
  if (d.record_size < 1 || d.block_size == 0 || d.n_records < 0) return 12;
  if (d.record_size > d.block_size - 6) return 62;  // no block holds one record
  int area = d.version >= 12 ? 261 : 79;
  int64_t names = 124 + 6 * n + area;
  if (names >= size) return 12;
  int64_t tn = 124 + 6 * n, tn_end = tn;
  while (tn_end < names && tn_end - tn < 260 && img[tn_end]) tn_end++;
  memcpy(d.table_name, img + tn, static_cast<size_t>(tn_end - tn));
  int offset = 0;
  int64_t at = names;
  for (int k = 0; k < n; k++) {
    px_field &f = s->fields[k];
    f.type = img[120 + 2 * k];
    f.size = f.type == 13 ? 10 : f.type == 23 ? 17 : img[121 + 2 * k];
    f.offset = offset;
    offset += f.size;
    if (offset > d.record_size) return 62;
    int64_t end = at;
    while (end < size && img[end]) end++;
    if (end >= size) return 12;
    size_t len = static_cast<size_t>(end - at);
    if (len > 25) len = 25;  // names of up to 25 characters are kept
    memcpy(f.name, img + at, len);
    f.name[len] = 0;
    at = end + 1;
  }
  fp.fmt_state = s;
  return 0;
}

int px_get_db_info(td *t, px_db_info *info) {
  px_reader *s = rstate(t);
  if (!s) return 43;
  *info = s->info;
  return 0;
}

int px_get_field_info_by_index(td *t, int i, int *type, int *size, const char **name, int *offset) {
  px_reader *s = rstate(t);
  if (!s) return 43;
  if (i < 1) return 30;
  if (i > s->info.n_fields) return 31;
  const px_field &f = s->fields[i - 1];
  if (type) *type = f.type;
  if (size) *size = f.size;
  if (name) *name = f.name;
  if (offset) *offset = f.offset;
  return 0;
}

int px_goto_first_record(td *t) {
  px_reader *s = rstate(t);
  if (!s) return 43;
  s->started = false;
  s->cur = 0;
  s->record = nullptr;
  return 0;
}

namespace {

// Records in the block starting at `start`, from its last-record offset;
// false when the block head lies outside the image or claims more records
// than the block holds.
bool block_count(px_reader *s, int64_t start, int64_t *count) {
  if (start < 0 || start + 6 > s->size) return false;
  int last = static_cast<int16_t>(u16(s->image + start + 4));
  int64_t c = last < 0 ? 0 : last / s->info.record_size + 1;
  if (6 + c * s->info.record_size > s->info.block_size) return false;
  *count = c;
  return true;
}

}  // namespace

// Blocks are taken in file order (their links are not followed); every
// block head and record is checked against the image.
int px_get_next_record(td *t) {
  px_reader *s = rstate(t);
  if (!s) return 43;
  s->record = nullptr;
  if (s->cur >= s->info.n_records) return 63;
  if (!s->started) {
    s->started = true;
    s->block_start = s->info.header_size;
    if (!block_count(s, s->block_start, &s->left)) return 12;
    s->pos = s->block_start + 6;
  }
  while (s->left == 0) {
    // the physically next block; the table claims more records than its blocks hold
    s->block_start += s->info.block_size;
    if (!block_count(s, s->block_start, &s->left)) return 12;
    s->pos = s->block_start + 6;
  }
  if (s->pos + s->info.record_size > s->size) return 12;
  s->record = s->image + s->pos;
  s->pos += s->info.record_size;
  s->left--;
  s->cur++;
  return 0;
}

int px_get_field_value_by_index(td *t, int i, const unsigned char **bytes, const char **name, int *type, int *size) {
  px_reader *s = rstate(t);
  if (!s) return 43;
  if (i < 1) return 30;
  if (i > s->info.n_fields) return 31;
  if (!s->record) return 63;
  const px_field &f = s->fields[i - 1];
  *bytes = s->record + f.offset;
  if (name) *name = f.name;
  if (type) *type = f.type;
  if (size) *size = f.size;
  return 0;
}

// The table image and the reader state belong to the transfer pool; the
// environment lets go of them.
int px_clean_storage(td *t) {
  if (!rstate(t)) return 43;
  t->fp.fmt_state = nullptr;
  return 0;
}

// ---------------------------------------------------------------- reading into the dictionary

int px_put_fields_info_to_dict(td *t, const char *path) {
  auto &fp = t->fp;
  (void)path;
  int rc = px_read_and_process_db(t);
  if (rc == 27) Put_err(t, "Wrong sequence of functions, table descriptor for existed DB is already allocated ", nullptr);
  if (rc == 1) Put_err(t, "Necessary memory was not allocated", nullptr);
  if (rc) cannot_open(t);
  px_db_info info;
  if (px_get_db_info(t, &info) != 0) Put_err(t, "Paradox table info could not be read", nullptr);
  if (info.protection != 0) Put_err(t, "Paradox table is password protected", nullptr);
  fp.dict = nullptr;
  fp.n_alloc_vars = 0;
  dict_var *last = nullptr;
  for (int i = 1; i <= info.n_fields; i++) {
    int type, size, offset;
    const char *name;
    if (px_get_field_info_by_index(t, i, &type, &size, &name, &offset) != 0)
      Put_err(t, "Error during obtaining information about table field", nullptr);
    int st, w, dec = 0;
    switch (type) {
      case 1: st = 1, w = size; break;
      case 2: st = 7, w = 8; break;
      case 3: st = 3, w = 6; break;
      case 4: st = 4, w = 0; break;
      case 5: case 6: st = 5, w = 9, dec = 2; break;
      case 9: st = 3, w = 0; break;
      case 12: case 13: case 14: case 15: case 16: case 24: continue;  // memos and pictures
      case 20: st = 8, w = 10; break;
      case 21: st = 9, w = 8; break;
      case 22: st = 4, w = 2; break;
      case 23: st = 5, w = 10, dec = 17; break;
      default: Put_err(t, "Unsupported variable type", nullptr);
    }
    dict_var *v = add_new_var(t, last);
    last = v;
    snprintf(v->name, sizeof v->name, "%s", name);
    v->name_len = static_cast<uint16_t>(strlen(v->name));
    if (opt_int(t, 5) > 0 || (strchr(v->name, ' ') && v->name_len > 8)) v->label = Pool_strdup(t, v->name);
    v->stype = static_cast<uint16_t>(st);
    v->print_width = v->in_width = static_cast<uint16_t>(st == 1 ? size : w);
    if (st != 1) v->in_width = static_cast<uint16_t>(size);
    v->decimals = static_cast<int8_t>(dec);
    v->aux_pos = static_cast<uint16_t>(i);  // the field, for the record reader
    v->in_pos = static_cast<uint32_t>(offset);
    v->selected = 1;
  }
  fp.n_cases = info.n_records;
  fp.in_reclen = info.record_size;
  return 0;
}

void px_rewind(td *t) {
  if (px_goto_first_record(t) != 0) Put_err(t, "Internal error during processing Paradox file", nullptr);
}

int px_put_fields_data_to_dict(td *t) {
  auto &fp = t->fp;
  if (!rstate(t)) return -1;
  int rc = px_get_next_record(t);
  if (rc == 63) return -1;
  if (rc) {
    set_msg(t, "%s", "Error during reading records from Paradox table ");
    return -2;
  }
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    const unsigned char *f;
    int type, size;
    if (px_get_field_value_by_index(t, v->aux_pos, &f, nullptr, &type, &size) != 0) {
      set_msg(t, "%s", "Error during reading records from Paradox table ");
      return -2;
    }
    char *slot = fp.rec + v->offset;
    v->miss = 0;
    if (px_is_null(type, f, size)) {
      v->miss = 1;
      slot[0] = 0;
      continue;
    }
    if (type == 1) {
      int room = v->slot_width ? v->slot_width - 1 : 0;
      int n = 0;
      while (n < size && n < room && f[n]) n++;
      memcpy(slot, f, static_cast<size_t>(n));
      slot[n] = 0;
      continue;
    }
    double d = 0;
    date_parts p{};
    switch (type) {
      case 3: {
        int k;
        px_decode_short(f, &k);
        d = k;
        break;
      }
      case 4: case 22: {
        int32_t k;
        px_decode_long_autoinc(f, &k);
        d = k;
        break;
      }
      case 5: case 6: px_decode_numeric_money(f, &d); break;
      case 23: px_decode_bcd(f, &d); break;
      case 9: {
        int k;
        px_decode_logical(f, &k);
        d = k;
        break;
      }
      case 2: {
        int y, m, dd;
        px_decode_date(f, &y, &m, &dd);
        p.year = y, p.month = m - 1, p.day = dd, p.flags = 1;
        if (to_dcvdate(&p, &d) != 0) v->miss = 1;
        break;
      }
      case 20: {
        int32_t ms;
        if (px_decode_time(f, &ms) != 0) {
          v->miss = 1;
          break;
        }
        p.hour = ms / 3600000, p.minute = ms / 60000 % 60, p.second = ms / 1000 % 60, p.msec = ms % 1000, p.flags = 2;
        if (to_dcvdate(&p, &d) != 0) v->miss = 1;
        break;
      }
      case 21: {
        int64_t days;
        int32_t ms;
        if (px_decode_timestamp(f, &days, &ms) != 0) {
          v->miss = 1;
          break;
        }
        int y, m, dd;
        px_day_to_date(days, &y, &m, &dd);
        p.year = y, p.month = m - 1, p.day = dd, p.flags = 3;
        p.hour = ms / 3600000, p.minute = ms / 60000 % 60, p.second = ms / 1000 % 60, p.msec = ms % 1000;
        if (to_dcvdate(&p, &d) != 0) v->miss = 1;
        break;
      }
    }
    if (!v->miss) memcpy(slot, &d, 8);
  }
  return 0;
}

int px_read_dict(td *t) { return px_put_fields_info_to_dict(t, t->in_path.c_str()); }

// -1 when no table was open.
int px_close_in_storage(td *t) { return px_clean_storage(t) == 0 ? 0 : -1; }

// ---------------------------------------------------------------- the table written

int px_inti_new_db_storage(td *t) {
  if (t->fp.fmt_wstate) return 27;
  t->fp.fmt_wstate = Pool_alloc(t, sizeof(px_writer), 1, -1);
  return 0;
}

int px_init_new_fields_array(td *t, int n) {
  px_writer *w = wstate(t);
  if (!w) return 43;
  if (n < 1 || n > 255) return 29;
  memset(w->fields, 0, sizeof w->fields);
  w->n_fields = n;
  w->filled = 0;
  w->recsize = 0;
  w->have_header = false;
  return 0;
}

int px_check_acceptable_field_type(int type) {
  switch (type) {
    case 1: case 2: case 3: case 4: case 5: case 6: case 9: case 20: case 21: case 22: return 0;
    default: return 33;  // memos, pictures, BCD and anything unknown
  }
}

namespace {
// Bytes of a field of a fixed-size type.
int fixed_size(int type) {
  switch (type) {
    case 3: return 2;
    case 9: return 1;
    case 5: case 6: case 21: return 8;
    default: return 4;  // date, long, time, autoincrement
  }
}
}  // namespace

int px_fill_new_fields_array_with_one_record(td *t, int index, const char *name, int type, int size) {
  px_writer *w = wstate(t);
  if (!w) return 43;
  if (index < 1) return 30;
  if (index > w->n_fields) return 31;
  if (!name || strlen(name) > 25) return 32;
  if (int rc = px_check_acceptable_field_type(type)) return rc;
  px_field &f = w->fields[index - 1];
  bool again = f.type != 0;
  if (type == 22)
    for (int k = 0; k < w->n_fields; k++)
      if (k != index - 1 && w->fields[k].type == 22) return 34;
  if (type == 1 && (size < 1 || size > 255)) return 35;
  int bytes = type == 1 ? size : fixed_size(type);
  if (w->recsize - (again ? f.size : 0) + bytes > PX_MAX_RECORD_SIZE) return 36;
  if (again) w->recsize -= f.size;
  f.type = type;
  f.size = bytes;
  snprintf(f.name, sizeof f.name, "%s", name);
  w->recsize += bytes;
  if (!again) w->filled++;
  w->have_header = false;
  return 0;
}

int px_create_db_header(td *t, int version, int block_kb) {
  px_writer *w = wstate(t);
  if (!w) return 43;
  if (version < 5) return 28;
  int written = version <= 9 ? 9 : version <= 11 ? 11 : 12;
  bool power = block_kb >= 1 && block_kb <= 32 && (block_kb & (block_kb - 1)) == 0;
  if (!power || (block_kb > 4 && written < 10)) return 44;
  int n = w->n_fields;
  if (n < 1 || w->filled != n) return 29;
  w->block_bytes = block_kb * 1024;
  if (w->recsize + 6 > w->block_bytes) return 36;  // a record must fit one block
  int offset = 0;
  for (int k = 0; k < n; k++) {
    w->fields[k].offset = offset;
    offset += w->fields[k].size;
  }
  w->name_area = written >= 12 ? 261 : 79;
  int names_len = 0;
  for (int k = 0; k < n; k++) names_len += static_cast<int>(strlen(w->fields[k].name)) + 1;
  int field_numbers = 124 + 6 * n + w->name_area + names_len;
  int sort_name = field_numbers + 2 * n;
  int used = sort_name + 6;
  if (used > PX_MAX_HEADER) return 62;
  w->header_size = used <= 2048 ? 2048 : used <= 4096 ? 4096 : used <= 8192 ? 8192 : 10240;
  unsigned char *h = w->header;
  memset(h, 0, sizeof w->header);
  put16(h, static_cast<unsigned>(w->recsize));
  put16(h + 2, static_cast<unsigned>(w->header_size));
  h[4] = 2;
  h[5] = static_cast<unsigned char>(block_kb);
  h[18] = written >= 12 ? 3 : 66;
  put16(h + 33, static_cast<unsigned>(n));
  put32(h + 37, 0xFF00FF00u);
  put16(h + 45, 0xD3D4);
  h[57] = static_cast<unsigned char>(written);
  put16(h + 62, 0x0F1F);
  put16(h + 81, static_cast<unsigned>(used));
  h[86] = 0x20;
  put32(h + 88, written >= 12 ? 0x010C010Cu : written == 11 ? 0x010B010Bu : 0x01090109u);
  time_t now = time(nullptr);
  struct tm lt;
  localtime_r(&now, &lt);
  put16(h + 96, static_cast<unsigned>((lt.tm_year + 1900 - 1960) << 9 | lt.tm_mon << 5 | lt.tm_mday) & 0xFFFFu);
  put16(h + 98, static_cast<unsigned>(lt.tm_hour << 11 | lt.tm_min << 5 | lt.tm_sec) & 0xFFFFu);
  put16(h + 100, static_cast<unsigned>(n + 1));
  put16(h + 102, static_cast<unsigned>(field_numbers - 88));
  put16(h + 106, 850);
  put16(h + 108, 0x0101);
  put16(h + 110, static_cast<unsigned>(sort_name - 88));
  int at = 120;
  for (int k = 0; k < n; k++) {
    h[at++] = static_cast<unsigned char>(w->fields[k].type);
    h[at++] = static_cast<unsigned char>(w->fields[k].size);
  }
  at = 124 + 6 * n + w->name_area;
  for (int k = 0; k < n; k++) {
    size_t len = strlen(w->fields[k].name) + 1;
    memcpy(h + at, w->fields[k].name, len);
    at += static_cast<int>(len);
  }
  for (int k = 1; k <= n; k++, at += 2) put16(h + at, static_cast<unsigned>(k));
  memcpy(h + at, "ascii", 6);
  w->have_header = true;
  return 0;
}

int px_int_new_rec_buffer(td *t, unsigned char **record) {
  px_writer *w = wstate(t);
  if (!w) return 43;
  if (!w->have_header) return 53;  // the record's size is known once the header is built
  if (!w->record) w->record = static_cast<unsigned char *>(Pool_alloc(t, static_cast<size_t>(w->recsize), 1, -1));
  if (record) *record = w->record;
  return 0;
}

int px_add_auto_inc_field_val_in_rec(td *t, unsigned char *field) {
  px_writer *w = wstate(t);
  if (!w) return 43;
  int64_t next = static_cast<int64_t>(i32(w->header + 73)) + 1;
  enc_int(field, next, 4);
  put32(w->header + 73, static_cast<uint32_t>(next));
  return 0;
}

namespace {

// Writes n bytes at `at` (or at the end when at < 0); false on a short write.
bool put_at(td *t, int64_t at, const void *p, int64_t n) {
  io_stream *o = t->fp.out;
  if (at >= 0 ? io_seek(o, at, SEEK_SET) != 0 : io_seek(o, 0, SEEK_END) != 0) return false;
  return io_write(o, p, n) == n && !(o->error & 1);
}

void update_header(px_writer *w) {
  int blocks = w->blocks_done;
  put32(w->header + 6, static_cast<uint32_t>(w->n_records));
  put16(w->header + 10, static_cast<unsigned>(blocks));
  put16(w->header + 12, static_cast<unsigned>(blocks));
  put16(w->header + 14, blocks ? 1 : 0);
  put16(w->header + 16, static_cast<unsigned>(blocks));
  put16(w->header + 58, static_cast<unsigned>(blocks));
}

// Writes the current block with the given next-block number and rewrites
// the header: 0, 46 when the block, 47 when the header could not be written.
int flush_block(td *t, px_writer *w, int next) {
  int own = w->block_no + 1;
  put16(w->block, static_cast<unsigned>(next));
  put16(w->block + 2, static_cast<unsigned>(own - 1));
  put16(w->block + 4, static_cast<unsigned>((w->in_block - 1) * w->recsize) & 0xFFFFu);
  int64_t at = w->header_size + static_cast<int64_t>(w->block_no) * w->block_bytes;
  if (!put_at(t, at, w->block, w->block_bytes)) return 46;
  w->n_records += w->in_block;
  w->blocks_done = own;
  update_header(w);
  if (!put_at(t, 0, w->header, w->header_size)) return 47;
  memset(w->block, 0, sizeof w->block);
  w->in_block = 0;
  w->block_no++;
  return 0;
}

}  // namespace

int px_create_db_file(td *t) {
  px_writer *w = wstate(t);
  if (!w) return 43;
  if (!t->fp.out) return 52;
  if (!w->have_header) return 47;
  if (!put_at(t, 0, w->header, w->header_size)) return 56;
  return 0;
}

// A full block is written first (45 when the table already holds the most
// blocks its 16-bit block numbers can count).
int px_put_record_in_cache(td *t) {
  px_writer *w = wstate(t);
  if (!w) return 43;
  if (!w->record) return 53;
  if (!w->have_header || w->block_bytes == 0) return 48;
  if ((w->in_block + 1) * w->recsize + 6 > w->block_bytes) {
    if (w->block_no + 1 >= PX_MAX_BLOCKS) return 45;
    if (int rc = flush_block(t, w, w->block_no + 2)) return rc;
  }
  memcpy(w->block + 6 + w->in_block * w->recsize, w->record, static_cast<size_t>(w->recsize));
  w->in_block++;
  return 0;
}

// The writer state belongs to the transfer pool; the environment lets go of it.
int px_clean_new_db_storage(td *t) {
  if (!wstate(t)) return 43;
  t->fp.fmt_wstate = nullptr;
  return 0;
}

// ---------------------------------------------------------------- writing from the dictionary
namespace {

// A failed open lets go of the writer it began, so the environment holds none.
[[noreturn]] void header_fail(td *t) {
  px_clean_new_db_storage(t);
  Put_err(t, "Error during creation of new header in DB file", nullptr);
}
[[noreturn]] void not_added(td *t, const char *name) {
  px_clean_new_db_storage(t);
  Put_err(t, "Variable <%s> was not added in to newly created DB file", name);
}

}  // namespace

int px_write_fields_info_into_db(td *t, const char *path) {
  auto &fp = t->fp;
  if (fp.fmt_wstate) Put_err(t, "Wrong sequence of functions, table descriptor for newly created DB is already allocated ", nullptr);
  for (dict_var *v = fp.dict; v; v = v->next) {
    for (char *c = v->name; *c; c++) {
      unsigned char u = static_cast<unsigned char>(*c);
      if (!isprint(u) || strchr("\"#-[]{}", u)) *c = '_';
    }
    v->name_len = static_cast<uint16_t>(strlen(v->name));
  }
  if (zap_dups(t, 11) != 0) header_fail(t);
  // the table name: the file-name part, letters and digits kept
  std::string p = path ? path : "";
  size_t slash = p.find_last_of('/');
  std::string file = slash == std::string::npos ? p : p.substr(slash + 1);
  size_t dot = file.find_last_of('.');
  if (dot != std::string::npos && dot > 0) file.resize(dot);
  for (char &c : file)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  int n = 0;
  for (dict_var *v = fp.dict; v; v = v->next) n += v->selected ? 1 : 0;
  if (n == 0) Put_err(t, "Zero fields were prepared to be written in newly created DB", nullptr);
  if (px_inti_new_db_storage(t) != 0) header_fail(t);
  if (px_init_new_fields_array(t, n) != 0) header_fail(t);  // more than 255 fields
  int k = 0, total = 0;
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    int type, size;
    switch (v->stype) {
      case 1: type = 1, size = std::min<int>(v->print_width, 255); break;
      case 2: case 3: type = 3, size = 2; break;
      case 4: type = 4, size = 4; break;
      case 5: case 6: type = 6, size = 8; break;
      case 7: type = 2, size = 4; break;
      case 8: type = 20, size = 4; break;
      case 9: type = 21, size = 8; break;
      default: not_added(t, v->name);
    }
    if (px_fill_new_fields_array_with_one_record(t, k + 1, v->name, type, size) != 0) not_added(t, v->name);
    // a record must fit one 16 KB block
    total += wstate(t)->fields[k].size;
    if (total + 6 > 16384) not_added(t, v->name);
    v->aux_pos = static_cast<uint16_t>(k++);
  }
  if (px_create_db_header(t, 12, 16) != 0) header_fail(t);
  if (px_int_new_rec_buffer(t, nullptr) != 0) header_fail(t);
  px_writer *w = wstate(t);
  if (file.size() > sizeof w->table_name - 1) file.resize(sizeof w->table_name - 1);
  snprintf(w->table_name, sizeof w->table_name, "%s", file.c_str());
  if (px_create_db_file(t) != 0) header_fail(t);
  return 0;
}

int px_wdict(td *t) {
  // The header and the blocks are written in place: an output that cannot be
  // positioned (a FIFO, a pipe) is gathered and sent whole.
  if (io_spool_unseekable(t->fp.out) != 0)
    put_err_ext(t, "Cannot write %s: it cannot be positioned, and no temporary file to gather the Paradox table in "
                "could be made: %s", t->fp.out->name.c_str(), strerror(errno));
  return px_write_fields_info_into_db(t, t->out_path.c_str());
}

int px_write_fields_data_into_db(td *t) {
  auto &fp = t->fp;
  px_writer *w = wstate(t);
  if (!w) {
    set_msg(t, "%s", "Wrong sequence of functions, table descriptor for newly created DB was not allocated in advance");
    return -1;
  }
  memset(w->record, 0, static_cast<size_t>(w->recsize));  // every field null
  const char *bad = nullptr;
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected || v->miss) continue;
    const px_field &f = w->fields[v->aux_pos];
    unsigned char *out = w->record + f.offset;
    const char *slot = fp.rec + v->offset;
    if (f.type == 1) {
      if (px_add_alpha_field_val_in_rec(out, f.size, slot, strnlen(slot, v->slot_width)) != 0) bad = v->name;
      continue;
    }
    double d;
    memcpy(&d, slot, 8);
    int r = 0;
    switch (f.type) {
      case 3: r = px_add_short_field_val_in_rec(out, d); break;
      case 4: r = px_add_longint_field_val_in_rec(out, d); break;
      case 6: r = px_add_num_money_field_val_in_rec(out, d); break;
      default: {
        date_parts p;
        if (!std::isfinite(d) || from_dcvdate(d, &p) != 0) {
          r = 38;
          break;
        }
        if (f.type == 2) r = px_add_date_field_val_in_rec(out, p.year, p.month + 1, p.day);
        else if (f.type == 20) r = px_add_time_field_val_in_rec(out, p.hour, p.minute, p.second, p.msec);
        else r = px_add_timestamp_field_val_in_rec(out, p.year, p.month + 1, p.day, p.hour, p.minute, p.second, p.msec);
        break;
      }
    }
    if (r) bad = v->name;
  }
  if (bad) {
    set_msg(t, "The value of variable <%s> cannot be stored in its Paradox field", bad);
    return -1;
  }
  int rc = px_put_record_in_cache(t);
  if (rc == 45) {
    set_msg(t, "%s", "DataConv failed to write the output PARADOX file because the input file contains too many records.");
    return -1;
  }
  if (rc) {
    set_write_msg(t, t->out_path, t->fp.out);
    return -1;
  }
  return 0;
}

int px_close_out_storage(td *t) {
  px_writer *w = wstate(t);
  if (!w) Put_err(t, "Internal error during processing Paradox file, storage was not allocated", nullptr);
  bool ok = true;
  if (w->in_block > 0) {
    ok = flush_block(t, w, 0) == 0;
  } else if (w->blocks_done > 0) {
    unsigned char zero[2] = {0, 0};
    ok = put_at(t, w->header_size + static_cast<int64_t>(w->blocks_done - 1) * w->block_bytes, zero, 2);
  }
  if (ok) ok = put_at(t, 124 + 6 * w->n_fields, w->table_name, static_cast<int64_t>(strlen(w->table_name)));
  if (ok) ok = io_seek(t->fp.out, 0, SEEK_END) == 0;
  if (px_clean_new_db_storage(t) != 0) Put_err(t, "Error closing Paradox file", nullptr);
  if (!ok) {
    set_write_msg(t, t->out_path, t->fp.out);
    return -1;
  }
  return 0;
}

namespace {
const bool registered = (register_format_writer(10, px_wdict, px_write_fields_data_into_db, px_close_out_storage), true);
}

}  // namespace dcv
