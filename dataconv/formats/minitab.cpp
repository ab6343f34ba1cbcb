// Minitab worksheets, code 37.  Two layouts are read: the fixed-header one
// ("WORKSHEET", column records of 4- or 8-byte words) and the record layout
// whose first record names "MTB12   WI"; the fixed-header one with 4-byte
// values is written.  Like the JMP module, whole columns are held in memory
// both ways.  The reader loads the file image and checks every length and
// offset against it, so a damaged worksheet is refused with its message.
#include <cctype>
#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "dcv.h"
#include "formats/formats.h"

namespace dcv {

namespace {

// The writer stores this in a missing numeric cell. The reader of 4-byte values does not compare
// with it but takes anything from 1.2e30 up as missing.
constexpr float MTW_MISS_F = 1.23456e30f;
// This is the missing mark for columns held in memory. read_minitab_data compares with it exactly,
// and the 4-byte mark widened to double is a different number, so read_fixed must replace that one
// with this constant.
constexpr double MTW_MISS_D = 1.23456e30;  // bytes D5 5E AE 31 28 2A 2F 46
constexpr int MTW_TEXT_AREA = 264;         // texts of a record-layout column record

// One whole column in memory, with nums or texts set according to the variable's stype. Columns
// may differ in length, so n can be less than the reader's n_rows, and the rows past n are read as
// missing.
struct mtw_col {
  double *nums;        // numeric columns
  const char **texts;  // text columns (null: missing)
  int64_t n;           // values held
};

// cols runs parallel to the dictionary list: entry k belongs to the k-th variable, selected or
// not. n_rows is the length of the longest column.
struct mtw_reader {
  int64_t n_rows, row;
  mtw_col *cols;
};

mtw_reader *rstate(td *t) { return static_cast<mtw_reader *>(t->fp.fmt_state); }

// Callers carry on as if this cannot return, so Put_err must not come back here.
[[noreturn]] void corrupt(td *t) { Put_err(t, "Warning: Minitab Worksheet is corrupt!", nullptr); }

// A bounded view of the file image.
struct image {
  td *t;
  const unsigned char *p;
  int64_t size, at;
  // A negative n is refused before the sum is made. The counts come from 32-bit fields and are
  // multiplied in 64 bits, so at + n does not overflow.
  bool has(int64_t n) const { return n >= 0 && at + n <= size; }
  // A 4-byte integer, moving past it.
  int32_t rd_int4() {
    if (!has(4)) corrupt(t);
    int32_t v;
    // Copied rather than cast because a record can start at an address not aligned for an integer.
    // The value is taken in the host's byte order.
    memcpy(&v, p + at, 4);
    at += 4;
    return v;
  }
  // The result points into the image and is not a copy, so it lasts only as long as the image
  // does. The position moves only after the length is checked.
  const unsigned char *bytes(int64_t n) {
    if (!has(n)) corrupt(t);
    const unsigned char *r = p + at;
    at += n;
    return r;
  }
};

bool printable(const unsigned char *s, int64_t n) {
  // The signed cast turns bytes from 128 up into negative numbers, so the test against 32 refuses
  // them as well; 127 falls to the second test.
  for (int64_t i = 0; i < n; i++)
    if (static_cast<signed char>(s[i]) < 32 || s[i] > 126) return false;
  return true;
}

bool at_least(unsigned char b, int x) { return b >= 0x80 || b >= x; }

}  // namespace

// Text of n bytes of a version 10 or 11 worksheet, made readable: version 10
// words of base-100 digits, version 11 groups of 8 bytes holding a single
// precision number whose bytes are the characters.
std::string mtw_convert_text(const unsigned char *s, int64_t n, int version) {
  if (version == 10) {
    // A name already stored as plain characters is kept. The names that write_minitab_dict allows
    // come back through this branch.
    if (printable(s, n)) return std::string(reinterpret_cast<const char *>(s), static_cast<size_t>(n));
    std::string out;
    for (int64_t k = 0; k + 4 <= n; k += 4) {
      uint32_t w;
      memcpy(&w, s + k, 4);
      if (w == 0) {
        out += "    ";
        continue;
      }
      // Takes the base-100 digits from the highest down, each 32 below its character code. The
      // word 33343536 gives 33, 34, 35, 36, hence 65, 66, 67, 68, which is "ABCD". The divisor
      // ends at 1, and the next division makes it 0 and stops the loop.
      for (uint32_t div = 1000000; div; div /= 100) out += static_cast<char>(w / div % 100 + 32);
    }
    return out;
  }
  bool converted = n >= 8 && n % 8 == 0;
  for (int64_t k = 0; converted && k < n; k += 8) {
    const unsigned char *g = s + k;
    // A single precision number widened to double has its low 29 bits zero, hence the three zero
    // bytes at the front of each group. One group that fails leaves the whole text as it was
    // stored.
    converted = g[0] == 0 && g[1] == 0 && g[2] == 0 && at_least(g[7], 0x38) && at_least(g[4], 4) &&
                at_least(g[5], 4) && at_least(g[6], 4);
  }
  if (!converted) return std::string(reinterpret_cast<const char *>(s), static_cast<size_t>(n));
  std::string out;
  for (int64_t k = 0; k < n; k += 8) {
    uint32_t lo, hi;
    memcpy(&lo, s + k, 4);
    memcpy(&hi, s + k + 4, 4);
    // Narrows the double to a float by hand. The exponent biases differ by 896, which is
    // 0x38000000 in the high word; the shift by 3 then makes room for the top three bits of the
    // low word. With hi 0x40886848 and lo 0x20000000 the result is 0x44434241, whose bytes in
    // memory are "ABCD".
    uint32_t bits = (hi - 0x38000000u) << 3 | lo >> 29;
    char c[4];
    memcpy(c, &bits, 4);
    out.append(c, 4);
  }
  return out;
}

namespace {

std::string rtrim(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
  return s;
}

// The name is cut at its first zero byte and loses trailing blanks. If nothing is left, the column
// number makes one: eight blanks in column 3 become "Col3". The length is measured after snprintf
// because that may shorten the name.
void set_name(dict_var *v, const std::string &name, int number) {
  std::string n = rtrim(name.substr(0, strnlen(name.c_str(), name.size())));
  if (n.empty()) n = "Col" + std::to_string(number);
  snprintf(v->name, sizeof v->name, "%s", n.c_str());
  v->name_len = static_cast<uint16_t>(strlen(v->name));
  v->selected = 1;
}

// The fixed-header layout, from offset 80.
void read_fixed(td *t, image &im, int version) {
  auto &fp = t->fp;
  mtw_reader *s = rstate(t);
  // Bytes per stored word. Record lengths still count 4-byte units in both versions, so a version
  // 11 number takes two of them.
  int word = version == 11 ? 8 : 4;
  // first pass: count the columns and their longest length
  int ncols = 0;
  int64_t longest = 0;
  im.at = 80;
  while (im.has(1)) {
    // a record head cut short is a cut file, not the end of the columns
    if (!im.has(16)) corrupt(t);
    int64_t mark = im.at;
    // The first record of another type ends the columns. The position goes back to its head,
    // because the column-information pass starts there.
    if (im.rd_int4() != 3) {
      im.at = mark;
      break;
    }
    im.rd_int4();
    int64_t n = im.rd_int4();
    int64_t kind = im.rd_int4();
    // After the 16-byte head come 8 bytes of name and n units of 4 bytes. Checking the whole
    // record here means a false count is refused before the second pass allocates memory by it.
    if (n < 0 || !im.has(8 + 4 * n)) corrupt(t);
    int64_t count;
    if (kind >= 0) {
      count = version == 11 ? n / 2 : n;
    } else {
      // A negative kind is the text width with its sign turned. It was widened to 64 bits, so even
      // the lowest 32-bit value can be negated.
      int64_t width = -kind;
      if (width > 32767) corrupt(t);
      // Texts fill whole 4-byte words, and version 11 uses 8 bytes for each four characters. A
      // width of 10 takes 3 units in version 10 and 6 in version 11, so n = 30 holds 10 or 5
      // values.
      int64_t size_words = (width + 3) / 4 * (word / 4);
      count = 4 * n / (4 * size_words);
    }
    longest = std::max(longest, count);
    im.at += 8 + 4 * n;
    ncols++;
  }
  int64_t info_at = im.at;
  if (ncols == 0 || longest == 0) Put_err(t, "Error: Minitab Worksheet is empty!", nullptr);
  allocdict(t, ncols);
  s->cols = static_cast<mtw_col *>(Pool_alloc(t, sizeof(mtw_col) * static_cast<size_t>(ncols), 1, 37));
  s->n_rows = longest;
  // The second pass walks the same records again, now with a dictionary entry and a column slot
  // for each one counted.
  im.at = 80;
  int k = 0;
  for (dict_var *v = fp.dict; v; v = v->next, k++) {
    mtw_col &c = s->cols[k];
    im.rd_int4();
    int number = im.rd_int4();
    int64_t n = im.rd_int4();
    int64_t kind = im.rd_int4();
    const unsigned char *name = im.bytes(8);
    const unsigned char *data = im.bytes(4 * n);
    // in_width holds the worksheet's column number here, not a width; the column-information step
    // below compares its records with it.
    v->in_width = static_cast<uint16_t>(number);
    set_name(v, version == 10 ? mtw_convert_text(name, 8, 10) : std::string(reinterpret_cast<const char *>(name), 8), number);
    if (kind >= 0) {
      v->stype = 5;
      v->print_width = 12;
      int64_t count = version == 11 ? n / 2 : n;
      c.n = count;
      c.nums = static_cast<double *>(Pool_alloc(t, sizeof(double) * static_cast<size_t>(count ? count : 1), 0, -1));
      for (int64_t j = 0; j < count; j++) {
        double d;
        if (version == 11) {
          memcpy(&d, data + 8 * j, 8);
        } else {
          float f;
          memcpy(&f, data + 4 * j, 4);
          // A NaN and anything near the file's missing mark both become the exact double mark that
          // read_minitab_data tests for.
          d = std::isnan(f) || f >= 1.2e30f ? MTW_MISS_D : f;
        }
        c.nums[j] = d;
      }
    } else {
      int64_t width = -kind;
      // The width is at least 1 in this branch, so size is at least 4 and the division below
      // cannot be by zero.
      int64_t size = (width + 3) / 4 * 4 * (word / 4);
      int64_t count = 4 * n / size;
      v->stype = 1;
      v->print_width = static_cast<uint16_t>(width);
      c.n = count;
      c.texts = static_cast<const char **>(Pool_alloc(t, sizeof(char *) * static_cast<size_t>(count ? count : 1), 1, -1));
      for (int64_t j = 0; j < count; j++) {
        const unsigned char *cell = data + size * j;
        std::string text = version == 11 ? mtw_convert_text(cell, size, 11)
                                         : std::string(reinterpret_cast<const char *>(cell), static_cast<size_t>(size));
        text = rtrim(text.substr(0, strnlen(text.c_str(), text.size())));
        // Blank cells get no entry. The pointer must stay null, since null is how
        // read_minitab_data knows a missing text.
        if (!text.empty()) c.texts[j] = Pool_strdup(t, text.c_str());
      }
    }
  }
  // column information: dates, times and decimals
  im.at = info_at;
  struct info {
    int number, decimals, kind, dsep, tsep;
  };
  std::vector<info> infos;
  while (im.has(1)) {
    // A column-information record that runs past the end of the file was
    // cut short (its columns would lose their dates and decimals), as were
    // bytes too few for a record's type; other bytes that are no record of
    // this layout end the records.
    if (!im.has(4)) corrupt(t);
    int32_t head;
    memcpy(&head, im.p + im.at, 4);
    if (!im.has(12)) {
      if (head == 128) corrupt(t);
      break;
    }
    int type = im.rd_int4();
    int number = im.rd_int4();
    int64_t len = im.rd_int4();
    if (len < 0 || !im.has(12 + 4 * len)) {
      if (type == 128) corrupt(t);
      break;
    }
    const unsigned char *body = im.bytes(12 + 4 * len);
    // The body has already been passed, so skipping a record needs no seek. At least 15 words are
    // required because bytes 44 and 46 of the body are read below.
    if (type != 128 || len < 15) continue;
    const unsigned char *w = body + 12;
    int32_t dec, kind;
    // Word 2 holds the decimals, word 3 the kind, and bytes 44 and 46 the date and time
    // separators: the same places close_minitab_write fills.
    memcpy(&dec, w + 8, 4);
    memcpy(&kind, w + 12, 4);
    infos.push_back({number, dec, kind, w[44], w[46]});
  }
  size_t j = 0;
  for (dict_var *v = fp.dict; v; v = v->next) {
    while (j < infos.size() && infos[j].number < v->in_width) j++;
    if (j == infos.size()) break;
    const info &in = infos[j];
    // Kind 3 marks a date or time. A date separator alone gives 7, a time separator alone gives 8,
    // and both or neither give 9. Text columns keep their type.
    if (v->stype != 1 && in.kind == 3) v->stype = static_cast<uint16_t>((in.dsep != 0) == (in.tsep != 0) ? 9 : in.dsep ? 7 : 8);
    if (v->stype != 1 && in.decimals >= 0 && in.decimals <= 16) v->decimals = static_cast<int8_t>(in.decimals);
    j++;
  }
}

// A length-prefixed text of a record-layout column record.
std::string rec_text(td *t, image &im, int64_t end) {
  int64_t n = im.rd_int4();
  // The text must end within its own record, not merely within the file, or a bad length would
  // read into the next record.
  if (n < 0 || n >= MTW_TEXT_AREA || im.at + n > end) corrupt(t);
  const unsigned char *p = im.bytes(n);
  return std::string(reinterpret_cast<const char *>(p), static_cast<size_t>(n));
}

// Builds the dictionary as the records come, since the number of columns is not known beforehand.
// Columns gather in a vector and are copied to pool memory at the end, where the row reader finds
// them.
int read_v12dict(td *t, image &im) {
  auto &fp = t->fp;
  mtw_reader *s = rstate(t);
  fp.dict = nullptr;
  fp.n_alloc_vars = 0;
  dict_var *last = nullptr;
  std::vector<mtw_col> cols;
  int number = 0;
  im.at = 0;
  bool first = true;
  while (im.has(1)) {
    // a record head cut short is a cut file, not the end of the records
    if (!im.has(12)) corrupt(t);
    int type = im.rd_int4();
    int64_t len = im.rd_int4();
    im.rd_int4();
    // len counts the 12 bytes of head already read, so 12 is a record without a body and anything
    // less is refused.
    if (len < 12 || !im.has(len - 12)) corrupt(t);
    int64_t end = im.at + len - 12;
    // The layout's mark sits 4 bytes into the body of the first record and is 10 bytes long, hence
    // the 14 bytes needed before it may be compared.
    if (first && (type != 1 || len - 12 < 14 || memcmp(im.p + im.at + 4, "MTB12   WI", 10) != 0))
      Put_err(t, "Not a Mintab worksheet", nullptr);
    first = false;
    if (type == 3) {
      // Counted before empty columns are dropped, so a made-up name keeps the worksheet position:
      // kinds 1, 0, 1 without names give "Col1" and "Col3".
      number++;
      im.rd_int4();
      int kind = im.rd_int4();
      int64_t width = im.rd_int4();
      int64_t n = im.rd_int4();
      if (kind == 0) {
        im.at = end;
        continue;
      }
      if (n < 0 || width < 0 || width > 32767) corrupt(t);
      // This text and the one after the format are read only to move past them; the order of these
      // calls is the order of the fields in the record.
      rec_text(t, im, end);
      std::string name = rec_text(t, im, end);
      std::string label = rec_text(t, im, end);
      int format = im.rd_int4();
      rec_text(t, im, end);
      dict_var *v = add_new_var(t, last);
      last = v;
      set_name(v, name, number);
      label = rtrim(label);
      if (!label.empty()) v->label = Pool_strdup(t, label.c_str());
      mtw_col c{};
      c.n = n;
      if (kind == 1) {
        v->stype = format == 2 ? 9 : 5;
        v->print_width = 12;
        // Tested before the allocation, so a false count in a damaged record cannot ask for a huge
        // block.
        if (im.at + 8 * n > end) corrupt(t);
        c.nums = static_cast<double *>(Pool_alloc(t, sizeof(double) * static_cast<size_t>(n ? n : 1), 0, -1));
        memcpy(c.nums, im.bytes(8 * n), static_cast<size_t>(8 * n));
      } else {
        v->stype = 1;
        v->print_width = static_cast<uint16_t>(width);
        // Each cell starts with a 4-byte length, so a width of 12 leaves room for 8 characters and
        // a width below 4 is impossible.
        if (width < 4 || im.at + width * n > end) corrupt(t);
        c.texts = static_cast<const char **>(Pool_alloc(t, sizeof(char *) * static_cast<size_t>(n ? n : 1), 1, -1));
        for (int64_t j = 0; j < n; j++) {
          const unsigned char *cell = im.bytes(width);
          int32_t l;
          memcpy(&l, cell, 4);
          if (l < 0 || l > width - 4) corrupt(t);  // the text must fit its cell
          std::string text = rtrim(std::string(reinterpret_cast<const char *>(cell + 4), static_cast<size_t>(l)));
          if (!text.empty()) c.texts[j] = Pool_strdup(t, text.c_str());
        }
      }
      s->n_rows = std::max(s->n_rows, n);
      cols.push_back(c);
    }
    // Goes on from the recorded end of the record however much of it was read, so record types not
    // handled here are passed over.
    im.at = end;
  }
  if (first) Put_err(t, "Not a Mintab worksheet", nullptr);
  s->cols = static_cast<mtw_col *>(Pool_alloc(t, sizeof(mtw_col) * (cols.size() + 1), 1, 37));
  for (size_t k = 0; k < cols.size(); k++) s->cols[k] = cols[k];
  fp.n_vars = static_cast<int>(cols.size());
  return static_cast<int>(cols.size());
}

}  // namespace

int read_minitab_dict(td *t) {
  auto &fp = t->fp;
  auto *s = static_cast<mtw_reader *>(Pool_alloc(t, sizeof(mtw_reader), 1, 37));
  fp.fmt_state = s;
  if (io_seek(fp.in, 0, SEEK_END) != 0) corrupt(t);
  int64_t size = io_tell(fp.in);
  io_seek(fp.in, 0, SEEK_SET);
  // A file shorter than the fixed header gets no columns, and read_minitab_data then ends at once.
  // Past this test, bytes 0 to 79 can be read freely.
  if (size < 80) return 0;
  auto *p = static_cast<unsigned char *>(Pool_alloc(t, static_cast<size_t>(size), 0, -1));
  if (io_read(fp.in, p, size) != size) corrupt(t);
  image im{t, p, size, 0};
  if (memcmp(p, "WORKSHEE", 8) != 0) {
    static const unsigned char ole[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (memcmp(p, ole, 8) == 0) Put_err(t, "Sorry Minitab Version 12 files cannot be supported on Unix", nullptr);
    return read_v12dict(t, im);
  }
  // The last header byte tells the word size. The header from close_minitab_write ends in a blank,
  // which is below '0', so its files are read with 4-byte values.
  read_fixed(t, im, p[79] > '0' ? 11 : 10);
  return 0;
}

// The data are all in memory, so going back means only resetting the row; the file is not touched.
void minitab_rewind(td *t) {
  if (mtw_reader *s = rstate(t)) s->row = 0;
}

// Gives one row per call, and -1 after the longest column is used up or when no columns were
// loaded. k advances for unselected variables too, because cols has an entry for them.
int read_minitab_data(td *t) {
  auto &fp = t->fp;
  mtw_reader *s = rstate(t);
  if (!s || !s->cols || s->row >= s->n_rows) return -1;
  int k = 0;
  for (dict_var *v = fp.dict; v; v = v->next, k++) {
    if (!v->selected) continue;
    const mtw_col &c = s->cols[k];
    char *slot = fp.rec + v->offset;
    v->miss = 0;
    if (v->stype == 1) {
      const char *text = s->row < c.n && c.texts ? c.texts[s->row] : nullptr;
      if (!text) {
        v->miss = 1;
        slot[0] = 0;
        continue;
      }
      // One byte of the slot is kept for the closing zero: a slot of 9 takes at most 8 characters,
      // and longer text is cut.
      size_t n = std::min<size_t>(strlen(text), v->slot_width ? v->slot_width - 1u : 0);
      memcpy(slot, text, n);
      slot[n] = 0;
      continue;
    }
    if (s->row >= c.n || !c.nums || c.nums[s->row] == MTW_MISS_D) {
      // The slot of a missing number is left as it was, so miss must be looked at before the
      // value.
      v->miss = 1;
      continue;
    }
    memcpy(slot, &c.nums[s->row], 8);
  }
  s->row++;
  return 0;
}

// ---------------------------------------------------------------- writing
namespace {

constexpr int CHUNK = 65536 - 16;

// A link in a column's buffer. Only the last chunk of a list can be partly filled, and used says
// how many of its bytes count.
struct chunk {
  chunk *next;
  int used;
  unsigned char data[CHUNK];
};

// Rows arrive one at a time but the file stores column after column, so each column is buffered
// until close_minitab_write. Memory therefore grows with the number of rows.
struct mtw_wcol {
  chunk *first, *last;
  int size_words;  // words per value
  int width;       // text width (0: a number)
  int lossy;       // a value did not survive single precision
};

struct mtw_writer {
  mtw_wcol *cols;
};

mtw_writer *wstate(td *t) { return static_cast<mtw_writer *>(t->fp.fmt_wstate); }

// Appends bytes to a column's buffer, adding a chunk when the last is full.
void write_sbytes(td *t, mtw_wcol &c, const void *p, int n) {
  const auto *b = static_cast<const unsigned char *>(p);
  while (n > 0) {
    if (!c.last || c.last->used == CHUNK) {
      auto *k = static_cast<chunk *>(Pool_alloc(t, sizeof(chunk), 0, -1));
      k->next = nullptr;
      k->used = 0;
      if (c.last) c.last->next = k;
      else c.first = k;
      c.last = k;
    }
    // A value may be split over two chunks. 32-byte texts fit 2047 times into 65520 bytes and the
    // next is cut 16 and 16; this does no harm because the chunks are written out end to end.
    int room = std::min(n, CHUNK - c.last->used);
    memcpy(c.last->data + c.last->used, b, static_cast<size_t>(room));
    c.last->used += room;
    b += room;
    n -= room;
  }
}

void wint4(td *t, int32_t v) { io_write(t->fp.out, &v, 4); }

}  // namespace

// Prepares names and column buffers only; nothing goes to the output before close_minitab_write.
// Here cols has entries for selected variables alone, unlike the reader's, and the two later steps
// must walk the list in the same way.
int write_minitab_dict(td *t) {
  auto &fp = t->fp;
  auto *w = static_cast<mtw_writer *>(Pool_alloc(t, sizeof(mtw_writer), 1, 37));
  fp.fmt_wstate = w;
  // the worksheet keeps 8 characters of a name, and Minitab takes names in
  // any case as one: names that meet so are made unique, each change said.
  // A name is printable ASCII: the worksheet reads any other name as the
  // coded form of an older release, so each other byte becomes '_'.
  if (hs_mangle_names(t, 8, 0, nullptr, "_ -~", "_ -~", "_ -~", "0-9", 0) != 0)
    Put_err(t, "Cannot make the variable names valid Minitab names", nullptr);
  int n = 0;
  for (dict_var *v = fp.dict; v; v = v->next) n += v->selected ? 1 : 0;
  w->cols = static_cast<mtw_wcol *>(Pool_alloc(t, sizeof(mtw_wcol) * static_cast<size_t>(n ? n : 1), 1, 37));
  int k = 0;
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    mtw_wcol &c = w->cols[k++];
    if (v->stype == 1) {
      int width = v->print_width;
      if (width > 80) {
        info_msg(t, 16, "WARNING:", " String variable too long for MINITAB text field, truncated to 80 characters.");
        width = 80;
      }
      // Width 0 marks a numeric column, so an empty text width is raised to 1. A width of 10 gives
      // 3 words, or 12 bytes per value.
      c.width = std::max(width, 1);
      c.size_words = (c.width + 3) / 4;
    } else {
      c.size_words = 1;
    }
  }
  return 0;
}

int write_minitab_data(td *t) {
  auto &fp = t->fp;
  mtw_writer *w = wstate(t);
  if (!w) return -1;
  int k = 0;
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    mtw_wcol &c = w->cols[k++];
    const char *slot = fp.rec + v->offset;
    if (v->stype == 1) {
      // Widths stop at 80, so room is at most 80 bytes. A missing text is written as blanks, which
      // the reader turns back into missing.
      char b[84];
      int room = 4 * c.size_words;
      memset(b, ' ', static_cast<size_t>(room));
      if (!v->miss) {
        // Measures the text beyond the column width where the slot holds more, so whole_chars gets
        // both the cut length and the uncut one.
        const size_t full = strnlen(slot, std::max<size_t>(v->slot_width, static_cast<size_t>(std::min(c.width, room))));
        memcpy(b, slot, whole_chars(slot, std::min(full, static_cast<size_t>(std::min(c.width, room))), full));
      }
      write_sbytes(t, c, b, room);
      continue;
    }
    float f = MTW_MISS_F;
    if (!v->miss) {
      double d;
      memcpy(&d, slot, 8);
      f = static_cast<float>(d);
      // 0.5 survives the trip through float, 0.1 does not. NaN and infinity are left out, as NaN
      // would differ even from itself. The flag stays set, giving one warning per column at close.
      if (static_cast<double>(f) != d && std::isfinite(d)) c.lossy = 1;
    }
    write_sbytes(t, c, &f, 4);
  }
  return 0;
}

// Writes the whole worksheet: the 80-byte header, a record for each column with its buffered
// values, then a column-information record for each.
int close_minitab_write(td *t) {
  auto &fp = t->fp;
  mtw_writer *w = wstate(t);
  if (!w) return -1;
  time_t now = time(nullptr);
  struct tm lt;
  localtime_r(&now, &lt);
  char head[128];
  snprintf(head, sizeof head, "WORKSHEET STORED BY MINITAB VERSION  6.1    %4d%2d%2d Release  11EA              ",
           lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday);
  io_write(fp.out, head, 80);
  int k = 0;
  int32_t cases = static_cast<int32_t>(fp.n_moved);
  for (dict_var *v = fp.dict; v; v = v->next) {
    if (!v->selected) continue;
    mtw_wcol &c = w->cols[k++];
    if (c.lossy) {
      std::string m = std::string(" Values of variable <") + v->name +
                      "> do not keep their precision in a MINITAB worksheet, which holds single precision numbers";
      info_msg(t, 16, "WARNING:", m.c_str());
    }
    wint4(t, 3);
    wint4(t, k);
    // The length is in 4-byte words, not values: five texts of width 10 give 15 here and -10 as
    // the kind below.
    wint4(t, c.width ? c.size_words * cases : cases);
    wint4(t, c.width ? -c.width : 0);
    char name[8];
    memset(name, ' ', 8);
    memcpy(name, v->name, strnlen(v->name, 8));
    io_write(fp.out, name, 8);
    for (chunk *ch = c.first; ch; ch = ch->next)
      if (io_write(fp.out, ch->data, ch->used) != ch->used) break;
  }
  k = 0;
  for (dict_var *v = fp.dict; v && !(fp.out->error & 1); v = v->next) {
    if (!v->selected) continue;
    k++;
    wint4(t, 128);
    wint4(t, k);
    // 15 words is the 60-byte body sent at the end of this loop. The zero and the eight blanks
    // that follow are not counted in it.
    wint4(t, 15);
    wint4(t, 0);
    io_write(fp.out, "        ", 8);
    unsigned char b[60] = {0};
    auto put = [&](int word, uint32_t x) { memcpy(b + 4 * word, &x, 4); };
    put(0, std::max<int>(v->print_width, 8));
    put(2, static_cast<uint32_t>(std::max<int>(v->decimals, 0)));
    // The reader looks for kind 3 before it examines the separators, so dates and times must carry
    // it.
    put(3, v->stype == 1 ? 0 : v->stype >= 7 ? 3 : 1);
    put(4, 1);
    if (v->stype >= 2 && v->stype <= 6) put(5, 1);
    put(6, 1);
    put(8, 1);
    if (v->stype == 7) {
      put(9, 0x0411914Bu);
      b[44] = '/';
    } else if (v->stype == 9) {
      put(9, 0xA411914Du);
      put(10, 0x2B1);
      b[44] = '/';
      b[46] = ':';
    } else if (v->stype == 8) {
      put(9, 0x0002B1AAu);
      b[46] = ':';
    }
    io_write(fp.out, b, 60);
  }
  // wint4 drops the result of its write, so the stream's error bit is tested here, once everything
  // has been sent.
  if (fp.out->error & 1) {
    set_write_msg(t, t->out_path, fp.out);
    return -1;
  }
  return 0;
}

namespace {
// The registration runs while this static is initialized; the comma expression only gives it a
// value to hold.
const bool registered = (register_format_writer(37, write_minitab_dict, write_minitab_data, close_minitab_write), true);
}

}  // namespace dcv
