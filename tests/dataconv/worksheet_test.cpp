// Worksheets: record readers over hand-built Excel, Lotus and Quattro Pro
// files, the reading core's choices, the cell-level interface, and the
// record layouts of what the worksheet writers put out.
#include <gtest/gtest.h>
#include <dirent.h>
#include <ftw.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <csignal>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <tuple>

#include "dcv.h"
#include "formats/worksheet/wks.h"

using namespace dcv;

namespace {

// Temporary folders, removed with what they hold when the tests end.
struct temp_dirs {
  std::vector<std::string> made;
  // The static object is destroyed when the program ends, after the tests have run. FTW_DEPTH
  // visits the contents before their folder, because remove fails on a folder that is not empty,
  // and FTW_PHYS keeps the walk from following symbolic links out of it. At most 16 folders are
  // held open at once.
  ~temp_dirs() {
    for (auto &d : made)
      nftw(d.c_str(), [](const char *p, const struct stat *, int, struct FTW *) { return remove(p); }, 16,
           FTW_DEPTH | FTW_PHYS);
  }
} temps;

std::string temp_dir() {
  // mkdtemp writes the chosen name over the X characters, so the template has to be a writable
  // array and not a string literal.
  char tmpl[] = "/tmp/dcvwksXXXXXX";
  std::string d = mkdtemp(tmpl);
  temps.made.push_back(d);
  return d;
}

// Little-endian records.
struct recs {
  // The bytes built so far. Tests also use the field directly: to append records built elsewhere,
  // and to fix up an offset that is known only after later records have been added.
  std::string b;
  recs &raw(std::initializer_list<int> bytes) {
    for (int c : bytes) b += static_cast<char>(c);
    return *this;
  }
  // The braces build the string from two characters, so zero bytes are kept; a character pointer
  // would end the text at the first of them. The casts keep the low 8 bits of each half, so values
  // up to 0xFFFF are stored in full.
  static std::string u16(unsigned v) { return std::string{static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
  static std::string u32(uint32_t v) { return u16(v & 0xFFFF) + u16(v >> 16); }
  // Copies the number as it lies in memory, which gives the file's byte order on a little-endian
  // machine.
  static std::string f64(double x) {
    char t[8];
    memcpy(t, &x, 8);
    return std::string(t, 8);
  }
  // A record is its type, the length of its body and the body, so rec(1, "") gives the four bytes
  // 01 00 00 00. The length has 16 bits, which limits a body to 65,535 bytes. Returning the object
  // lets calls be chained.
  recs &rec(unsigned type, const std::string &body) {
    b += u16(type) + u16(static_cast<unsigned>(body.size())) + body;
    return *this;
  }
};
using R = recs;

void write_plain(const std::string &path, const std::string &bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Mode 2 creates the stream for writing; the tests read with mode 1. A failed ASSERT leaves this
// helper but not the test that called it, which then goes on to a file that is not there.
void write_ole(const std::string &path, const char *stream, const std::string &bytes) {
  io_stream *s = io_ole_open(path.c_str(), stream, 2);
  ASSERT_NE(s, nullptr);
  io_write(s, bytes.data(), static_cast<int64_t>(bytes.size()));
  io_close(s);
}

// One environment reading one file: the dictionary and every record as text.
struct reading {
  // The environment stays open for as long as the object lives, so a test can go on to ask for
  // types, sheets and cells after the records are read. The -1 marks an object that was never
  // used, which the destructor then leaves alone.
  int h = -1;
  int rc = 0;
  std::string msg;
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> rows;
  ~reading() {
    if (h >= 0) {
      DCV_CloseFiles(h);
      DCV_CloseEnvironment(h);
    }
  }
};

std::vector<std::vector<std::string>> all_records(int h, int n) {
  std::vector<std::vector<std::string>> rows;
  // Starts a pass over the records, so the function can be called again on the same input after
  // DCV_RestorePosn.
  DCV_InitReadOnly(h);
  while (DCV_ReadRecord(h) == 0) {
    std::vector<std::string> row;
    for (int i = 0; i < n; i++) {
      // Missing is checked first and shown as a point, so an error cell, an empty cell and a row
      // beyond the sheet all look alike in the expected tables.
      if (DCV_GetVarMissing(h, i)) {
        row.push_back(".");
        continue;
      }
      char buf[DCV_MAX_DATASTR];
      if (DCV_GetVarType(h, i) == 2) {
        DCV_CopyVarDataStr(h, i, buf);
        row.push_back(buf);
      } else {
        // Numbers are taken straight from the record buffer at the variable's offset, with memcpy
        // because the offset need not be aligned for a double. Dates take this path too, so they
        // appear as day numbers such as 1562 and not as formatted text.
        dict_var *v;
        td *t = get_handle_to_td(h);
        dictbynumb(t, i, &v);
        double x;
        memcpy(&x, t->fp.rec + v->offset, 8);
        dcv_gfmt(buf, x);
        row.push_back(buf);
      }
    }
    rows.push_back(row);
  }
  return rows;
}

void read_file(reading &r, int code, const std::string &path, const std::function<void(int)> &before = nullptr) {
  r.h = DCV_OpenEnvironment();
  r.rc = DCV_OpenInputFile(r.h, code, path.c_str());
  // A failed open and a failed dictionary both end here with a negative rc and the message, and
  // with names and rows left empty, so tests of damaged files need not know which step notices the
  // damage.
  if (r.rc < 0) {
    r.msg = DCV_GetErrorMsg(r.h);
    return;
  }
  // Sheet, range, names row and read mode are chosen between opening the file and reading the
  // dictionary, since the names and types depend on them.
  if (before) before(r.h);
  int n = DCV_ReadDict(r.h);
  if (n < 0) {
    r.rc = n;
    r.msg = DCV_GetErrorMsg(r.h);
    return;
  }
  for (int i = 0; i < n; i++) r.names.push_back(DCV_GetVarName(r.h, i));
  r.rows = all_records(r.h, n);
}

using rows_t = std::vector<std::vector<std::string>>;

// ---------------------------------------------------------------- BIFF8 workbooks

std::string bof8(unsigned kind) { return R::u16(0x0600) + R::u16(kind) + R::u32(0) + R::u32(0) + R::u32(0); }
// The six bytes that open a cell record: row and column, both counted from 0, and the index of the
// XF record that carries the cell's format. The record's own value follows.
std::string cell(unsigned row, unsigned col, unsigned xf) { return R::u16(row) + R::u16(col) + R::u16(xf); }
// The zero byte after the length says that the characters take 8 bits each.
std::string sst_string(const std::string &s) { return R::u16(static_cast<unsigned>(s.size())) + std::string(1, '\0') + s; }

// A workbook whose globals hold the given extra records; the sheets follow
// in order, each its own record text without BOF and EOF.
std::string workbook(const std::string &globals, const std::vector<std::pair<std::string, std::string>> &sheets,
                     const std::vector<unsigned> &kinds = {}) {
  // globals first with BOUNDSHEET offsets fixed up afterwards
  auto build = [&](const std::vector<uint32_t> &offs) {
    // The function runs twice. The first run uses zero offsets just to learn how long the globals
    // are; the offsets have a fixed 4 bytes, so the second run, with real values, has the same
    // length and the positions stay right.
    R g;
    g.rec(0x0809, bof8(5)).b += globals;
    for (size_t i = 0; i < sheets.size(); i++) {
      // A sheet without an entry in kinds is an ordinary worksheet, 0. Kind 2 is a chart and also
      // gets another BOF type below.
      unsigned kind = i < kinds.size() ? kinds[i] : 0;
      const std::string &nm = sheets[i].first;
      g.rec(0x0085, R::u32(offs.empty() ? 0 : offs[i]) + std::string(1, '\0') + std::string(1, static_cast<char>(kind)) +
                        std::string(1, static_cast<char>(nm.size())) + std::string(1, '\0') + nm);
    }
    g.rec(0x000A, "");
    return g.b;
  };
  std::string g = build({});
  std::vector<uint32_t> offs;
  std::string body;
  for (size_t i = 0; i < sheets.size(); i++) {
    // A sheet starts after the globals and the sheets already laid down. If the globals take 100
    // bytes and the first sheet 40, the second starts at 140.
    offs.push_back(static_cast<uint32_t>(g.size() + body.size()));
    unsigned kind = i < kinds.size() ? kinds[i] : 0;
    R s;
    // rec returns the object itself, so the sheet's records land right behind its BOF.
    s.rec(0x0809, bof8(kind == 2 ? 0x20 : 0x10)).b += sheets[i].second;
    s.rec(0x000A, "");
    body += s.b;
  }
  return build(offs) + body;
}

TEST(WorksheetHelpers, ColumnLettersAndCells) {
  // Letters have no zero digit: after Z, column 25, comes AA, 26, and after ZZ, 701, comes AAA,
  // 702. These pairs sit on the edges where a plain base-26 conversion goes wrong.
  struct { int col; const char *letters; } cols[] = {{0, "A"}, {25, "Z"}, {26, "AA"}, {52, "BA"}, {701, "ZZ"}, {702, "AAA"}};
  for (auto &c : cols) {
    char out[8];
    EXPECT_EQ(to_excel_col(c.col, out), static_cast<int>(strlen(c.letters)));
    EXPECT_STREQ(out, c.letters);
    int n;
    EXPECT_EQ(from_excel_col(c.letters, &n), c.col);
  }
  char cellname[32];
  // The column is counted from 0 but the row from 1, so column 0 and row 1 make A1. The result is
  // the length of the text.
  EXPECT_EQ(make_cell(0, 1, cellname), 2);
  EXPECT_STREQ(cellname, "A1");
  int n = 0;
  // A leading blank is passed over and lower case accepted: ab is 1 * 26 + 1 = 27. The count gives
  // the 2 letters, without the blank.
  EXPECT_EQ(from_excel_col(" ab12", &n), 27);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(to_excel_col(3, nullptr), -1);
}

TEST(WorksheetHelpers, RkNumbersBothWays) {
  // (value, RK word): the published encodings of whole doubles, hundredths and integers
  struct { double x; uint32_t rk; } cases[] = {{1.0, 0x3FF00000u}, {123, 0x405EC000u}, {1.23, 0x405EC001u},
                                              {12.345, 0x40934A01u}, {536870911, 0x7FFFFFFEu}, {-3, 0xC0080000u}, {-536870911, 0x80000006u}};
  // An RK word keeps 30 bits of value. Bit 0 means the value is a hundredfold and bit 1 that it is
  // an integer; without bit 1 the rest are the top bits of a double. So 1.23 is the double 123,
  // 0x405EC000, with bit 0 set, and 536870911 is shifted left by 2 with bit 1 set, 0x7FFFFFFE.
  // Whole numbers whose double fits, such as 123, take that form and not the integer one.
  for (auto &c : cases) {
    int ok;
    EXPECT_EQ(double_to_rk(c.x, &ok), c.rk) << c.x;
    EXPECT_TRUE(ok);
    EXPECT_EQ(rk_todoub(c.rk), c.x);
  }
  // 3.14159 has no such form, neither itself nor its hundredfold, so ok is cleared and the number
  // needs a full 8-byte record.
  int ok;
  double_to_rk(3.14159, &ok);
  EXPECT_FALSE(ok);
  // values whose hundredfold form would read back as another double: one
  // unit below a hundredth, and the largest doubles (their hundredfold is
  // infinite)
  for (double x : {std::nextafter(2.58, 0.0), std::nextafter(2.64, 0.0), 1.7976931348623157e308,
                   -1.7976931348623157e308, 1.7e306}) {
    double_to_rk(x, &ok);
    EXPECT_FALSE(ok) << x;
  }
  EXPECT_EQ(rk_todoub((250u << 2) | 3u), 2.5);  // an integer divided by 100
}

TEST(WorksheetHelpers, FormatTexts) {
  // The texts hold traps for a simple search of letters: mm is the month in one and minutes in
  // another, the m in quotes after 0.0 is plain text, and the bracketed prefix before h:mm:ss
  // names a locale. The decimals are the zeros after the point, so 0.00% has 2.
  struct { const char *text; int kind, dec; } cases[] = {
      {"General", FK_GENERAL, 0}, {"0.00%", FK_PERCENT, 2}, {"#,##0", FK_COMMA, 0}, {"0.000", FK_FIXED, 3},
      {"0.00E+00", FK_SCI, 2}, {"\"$\"#,##0.00", FK_CURRENCY, 2}, {"d/m/yyyy h:mm", FK_DATETIME, 0},
      {"yyyy\\-mm\\-dd", FK_DATE, 0}, {"h:mm:ss", FK_TIME, 0}, {"[$-409]h:mm:ss\\ AM/PM", FK_TIME, 0},
      {"0.0\" m\"", FK_FIXED, 1}};
  for (auto &c : cases) {
    int dec;
    EXPECT_EQ(check_vtype(c.text, static_cast<int>(strlen(c.text)), &dec), c.kind) << c.text;
    EXPECT_EQ(dec, c.dec) << c.text;
  }
  // Built-in formats are known by number and need no text in the file, so kind and decimals have
  // to follow from the index alone.
  struct { int index, kind, dec; } builtin[] = {{2, FK_FIXED, 2}, {14, FK_DATE, 0}, {20, FK_TIME, 0}, {22, FK_DATETIME, 0},
                                                {49, FK_TEXT, 0}, {10, FK_GENERAL, 0}};
  for (auto &b : builtin) {
    int k, d;
    built_in_fmts(b.index, &k, &d);
    EXPECT_EQ(k, b.kind) << b.index;
    EXPECT_EQ(d, b.dec) << b.index;
  }
}

TEST(WorksheetHelpers, LotusFormatsAndNumbers) {
  // The low four bits of the byte hold the decimals for the numeric kinds, so 0x22 is currency
  // with 2 and 0x05 fixed with 5. When the upper part is 7 they choose a special kind instead: 1
  // general, 2 a date, 0xB a time, and the decimals are then -1.
  struct { int f, kind, dec, flags; } fmts[] = {{0x72, FK_DATE, -1, FF_DATE}, {0x22, FK_CURRENCY, 2, FF_DEC},
                                               {0x71, FK_GENERAL, -1, 0}, {0x7B, FK_TIME, -1, FF_TIME},
                                               {0x05, FK_FIXED, 5, FF_DEC}};
  for (auto &c : fmts) {
    int k, d, fl;
    classify_wk1_fmt(c.f, &k, &d, &fl);
    EXPECT_EQ(k, c.kind) << c.f;
    EXPECT_EQ(d, c.dec) << c.f;
    EXPECT_EQ(fl, c.flags) << c.f;
  }
  // An odd word carries a factor: bits 1 to 3 choose it and the bits above hold the number. 0x0029
  // has 2 above and code 4 for 0.0005, which makes 0.001. An even word is simply twice its value,
  // so 0x0014 is 10 and -4 is -2.
  EXPECT_DOUBLE_EQ(wk3_small(0x0029), 2 * 0.0005);
  EXPECT_EQ(wk3_small(0x0014), 10);
  EXPECT_EQ(wk3_small(-4), -2);
  // 10-byte extended numbers: 1.0, -2.5 and 0
  uint8_t one[10] = {0, 0, 0, 0, 0, 0, 0, 0x80, 0xFF, 0x3F};
  // Bytes 0 to 7 are the mantissa with its leading 1 written out, bytes 8 and 9 the sign and an
  // exponent biased by 0x3FFF. Here 0xA0 at the top is 1.25, the exponent 0x4000 doubles it, and
  // the sign bit makes it -2.5.
  uint8_t m25[10] = {0, 0, 0, 0, 0, 0, 0, 0xA0, 0x00, 0xC0};
  uint8_t zero[10] = {0};
  EXPECT_EQ(x87_to_double(one), 1.0);
  EXPECT_EQ(x87_to_double(m25), -2.5);
  EXPECT_EQ(x87_to_double(zero), 0.0);
  // special formula values: exponent all ones; the six low bytes and the sign decide
  uint8_t na[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0xFF}, err[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0x7F},
          other[8] = {1, 0, 0, 0, 0, 0, 0xF0, 0x7F}, num[8] = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  // 0 means an ordinary number, which is the answer for 1.0 in num. With all exponent bits set,
  // zero low bytes give 1 or 2 depending on the sign, and any other low byte gives 4.
  EXPECT_EQ(test_dbl(na), 1);
  EXPECT_EQ(test_dbl(err), 2);
  EXPECT_EQ(test_dbl(other), 4);
  EXPECT_EQ(test_dbl(num), 0);
}

TEST(WorksheetBiff, CellsFormatsAndSheets) {
  std::string dir = temp_dir();
  // globals: a custom date format numbered above 255, one XF on it, one general XF,
  // shared strings; the 1904 date system
  std::string globals;
  R g;
  g.rec(0x0022, R::u16(1));
  g.rec(0x041E, R::u16(300) + R::u16(10) + std::string(1, '\0') + "yyyy\\-mm\\-dd");
  // Cells refer to XF records by their order in the file: this one is 0, general, and the next is
  // 1, the date format. The same holds for the other workbooks built here.
  g.rec(0x00E0, R::u16(0) + R::u16(0) + std::string(16, '\0'));
  g.rec(0x00E0, R::u16(0) + R::u16(300) + std::string(16, '\0'));
  g.rec(0x00FC, R::u32(4) + R::u32(3) + sst_string("Id") + sst_string("Day") + sst_string("Name"));
  std::string first;
  R s1;
  // DIMENSIONS gives the first row and the one after the last, then the same for columns.
  s1.rec(0x0200, R::u32(0) + R::u32(3) + R::u16(0) + R::u16(6) + R::u16(0));
  s1.rec(0x00FD, cell(0, 0, 0) + R::u32(0)).rec(0x00FD, cell(0, 1, 0) + R::u32(1)).rec(0x00FD, cell(0, 2, 0) + R::u32(2));
  // row 1: RK integer, a date, text from a formula's STRING record
  s1.rec(0x027E, cell(1, 0, 0) + R::u32((7u << 2) | 2u));
  // XF 1 turns this plain 100 into a date; without it the column would be read as a number.
  s1.rec(0x0203, cell(1, 1, 1) + R::f64(100));
  // A formula keeps its result in 8 bytes. When the last two are 0xFFFF it is not a number, and a
  // first byte of 0 announces a text in the STRING record that follows.
  s1.rec(0x0006, cell(1, 2, 0) + std::string("\0\0\0\0\0\0\xFF\xFF", 8) + std::string(6, '\0'));
  // A STRING record has neither row nor column, so it belongs to the formula just before it and
  // has to come directly after.
  s1.rec(0x0207, R::u16(3) + std::string(1, '\0') + "abc");
  // row 2: MULRK over columns 0 to 1, a #N/A error in column 2
  s1.rec(0x00BD, R::u16(2) + R::u16(0) + R::u16(0) + R::u32((8u << 2) | 2u) + R::u16(1) + R::u32((101u << 2) | 2u) +
                     R::u16(1));
  // The first byte is the error code, 0x2A for #N/A, and the 1 after it marks an error; a 0 there
  // would make it a boolean.
  s1.rec(0x0205, cell(2, 2, 0) + std::string("\x2A\x01", 2));
  std::string chart;
  R s3;
  s3.rec(0x0200, R::u32(0) + R::u32(2) + R::u16(0) + R::u16(6) + R::u16(0));
  // MULRK over columns 2 to 5: four number cells
  s3.rec(0x00BD, R::u16(0) + R::u16(2) + R::u16(0) + R::u32((1u << 2) | 2u) + R::u16(0) + R::u32((2u << 2) | 2u) +
                     R::u16(0) + R::u32((3u << 2) | 2u) + R::u16(0) + R::u32((4u << 2) | 2u) + R::u16(5));
  // The middle sheet is a chart. It does not count as a page, which is why the workbook below has
  // two pages and page 1 is Third.
  std::string wb = workbook(g.b, {{"First", s1.b}, {"Chart", ""}, {"Third", s3.b}}, {0, 2, 0});
  std::string path = dir + "/book.xls";
  write_ole(path, "Workbook", wb);

  reading r;
  read_file(r, 48, path);
  ASSERT_EQ(r.rc, 0) << r.msg;
  EXPECT_EQ(r.names, (std::vector<std::string>{"Id", "Day", "Name"}));
  // 100 in the 1904 system is library day 1562
  EXPECT_EQ(r.rows, (rows_t{{"7", "1562", "abc"}, {"8", "1563", "."}}));
  // Type 4 is a date, found from the cells' format since their values are plain numbers.
  EXPECT_EQ(DCV_GetVarType(r.h, 1), 4);
  EXPECT_EQ(DCV_GetWksNPages(r.h), 2);
  char name[DCV_MAX_NAME];
  DCV_GetWksPageName(r.h, 1, name);
  EXPECT_STREQ(name, "Third");
  // the cell level: the error cell shows as #NA, the date as a date
  int row2 = DCV_CellGetRowHandle(r.h, 0, 2);
  void *v;
  const char *text;
  int type;
  ASSERT_EQ(DCV_CellGetData(r.h, row2, 2, &v, &text, &type), 0);
  // The error cell keeps the type of a number and is told apart by its text.
  EXPECT_EQ(type, 1);
  EXPECT_STREQ(text, "#NA");
  ASSERT_EQ(DCV_CellGetData(r.h, DCV_CellGetRowHandle(r.h, 0, 1), 1, &v, &text, &type), 0);
  EXPECT_EQ(type, 4);
  EXPECT_EQ(*static_cast<double *>(v), 1562);
  EXPECT_EQ(DCV_CellGetRowHandle(r.h, 5, 0), -2);

  // the second sheet by name and a cell range of it
  reading r2;
  read_file(r2, 48, path, [](int h) {
    // Takes no row as names, so the names are made up as C and the column counted from 1: D to F
    // become C4 to C6. The range is taken from the MULRK over C to F, so its first value is 2.
    DCV_SetWksNameRow(h, 1, 0);
    EXPECT_EQ(DCV_SetWksRangeWithName(h, "Third!D1:F1"), 0);
  });
  ASSERT_EQ(r2.rc, 0) << r2.msg;
  EXPECT_EQ(r2.names, (std::vector<std::string>{"C4", "C5", "C6"}));
  EXPECT_EQ(r2.rows, (rows_t{{"2", "3", "4"}}));
  // a sheet by number with a range open at its end
  reading r3;
  read_file(r3, 48, path, [](int h) {
    DCV_SetWksNameRow(h, 1, 0);
    // The sheet number counts from 1 and passes over the chart, so 2 is Third. The range has no
    // end, and so runs from E to the last filled column, F.
    EXPECT_EQ(DCV_SetWksRangeWithName(h, "2!E1"), 0);
  });
  ASSERT_EQ(r3.rc, 0) << r3.msg;
  EXPECT_EQ(r3.rows, (rows_t{{"3", "4"}}));
  // a second pass gives the same records, and so does read mode 0
  DCV_RestorePosn(r2.h);
  EXPECT_EQ(all_records(r2.h, 3), r2.rows);
  reading r0;
  // Read mode 0 reads records as they stream by, not from stored cells, and has to find the same
  // names and values, on a second pass as well.
  read_file(r0, 48, path, [](int h) { DCV_SetWksReadMode(h, 0); });
  EXPECT_EQ(r0.names, r.names);
  EXPECT_EQ(r0.rows, r.rows);
  DCV_RestorePosn(r0.h);
  EXPECT_EQ(all_records(r0.h, 3), r.rows);
  // the MULRK over columns 2 to 5 is four number cells
  int row0 = DCV_CellGetRowHandle(r2.h, 1, 0);
  // Columns count from A, so the empty A and B are included: cells in 2 to 5 make 6. A column past
  // them gives -1.
  EXPECT_EQ(DCV_CellGetNColsInRow(r2.h, row0, 0), 6);
  for (int c = 2; c < 6; c++) {
    ASSERT_EQ(DCV_CellGetData(r2.h, row0, c, &v, &text, &type), 0);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(*static_cast<double *>(v), c - 1);
  }
  EXPECT_EQ(DCV_CellGetData(r2.h, row0, 6, &v, &text, &type), -1);
}

// Excel's 1900 date system counts a 29 February 1900: its serials 1 to 59
// (1 January to 28 February 1900) are one below the library day numbers,
// serial 60 is that 29 February and 61 is 1 March 1900 in both.  Read as
// dates, in the cell store and in stream mode, they give the days Excel
// shows; a time of day and a plain number are not moved.
TEST(WorksheetBiff, EarlyDatesOfThe1900System) {
  std::string dir = temp_dir();
  R g;
  // 0 chooses the 1900 date system, the one in which the early serials are moved.
  g.rec(0x0022, R::u16(0));
  g.rec(0x041E, R::u16(300) + R::u16(10) + std::string(1, '\0') + "yyyy\\-mm\\-dd");
  g.rec(0x00E0, R::u16(0) + R::u16(0) + std::string(16, '\0'));
  g.rec(0x00E0, R::u16(0) + R::u16(300) + std::string(16, '\0'));
  g.rec(0x00E0, R::u16(0) + R::u16(21) + std::string(16, '\0'));  // h:mm:ss
  g.rec(0x00FC, R::u32(3) + R::u32(3) + sst_string("Day") + sst_string("Time") + sst_string("N"));
  R s1;
  // The values lie on both sides of the gap. As dates 15 becomes 16 and 59.5 becomes 60.5, while
  // 60 and above stay, so serials 59 and 60 both give day 60. The last one, 45000, is an ordinary
  // modern date.
  const double serials[] = {1, 15, 59, 59.5, 60, 61, 62, 45000};
  s1.rec(0x0200, R::u32(0) + R::u32(9) + R::u16(0) + R::u16(3) + R::u16(0));
  s1.rec(0x00FD, cell(0, 0, 0) + R::u32(0)).rec(0x00FD, cell(0, 1, 0) + R::u32(1)).rec(0x00FD, cell(0, 2, 0) + R::u32(2));
  for (int i = 0; i < 8; i++) {
    // The three columns differ in their format alone: a date in XF 1, a time in XF 2 and a general
    // number in XF 0. The third repeats the serial of the first, which shows that it is the date
    // format and not the value that causes the shift.
    s1.rec(0x0203, cell(i + 1, 0, 1) + R::f64(serials[i]));
    s1.rec(0x0203, cell(i + 1, 1, 2) + R::f64(i == 0 ? 0.25 : 0.5));
    s1.rec(0x0203, cell(i + 1, 2, 0) + R::f64(serials[i]));
  }
  std::string path = dir + "/early.xls";
  write_ole(path, "Workbook", workbook(g.b, {{"Dates", s1.b}}, {0}));
  // 1900-01-01, -01-15, -02-28 (twice: serial 59.5 and the 29th), 03-01, 03-02 and 2023-03-15
  const rows_t want = {{"2", "0.25", "1"},   {"16", "0.5", "15"}, {"60", "0.5", "59"}, {"60.5", "0.5", "59.5"},
                       {"60", "0.5", "60"}, {"61", "0.5", "61"}, {"62", "0.5", "62"}, {"45000", "0.5", "45000"}};
  // The shift has to happen in both ways of reading, each of which gets its dates on its own path.
  for (int mode : {2, 0}) {
    reading r;
    read_file(r, 48, path, [mode](int h) { DCV_SetWksReadMode(h, mode); });
    ASSERT_EQ(r.rc, 0) << r.msg;
    EXPECT_EQ(r.rows, want) << "read mode " << mode;
    EXPECT_EQ(DCV_GetVarType(r.h, 0), 4);
  }
  reading r;
  read_file(r, 48, path);
  void *v;
  const char *text;
  int type;
  ASSERT_EQ(DCV_CellGetData(r.h, DCV_CellGetRowHandle(r.h, 0, 2), 0, &v, &text, &type), 0);
  EXPECT_EQ(type, 4);
  // The cell calls give the moved day too: row 2 holds serial 15 and comes back as 16, the same as
  // in the records.
  EXPECT_EQ(*static_cast<double *>(v), 16);
}

TEST(WorksheetBiff, Biff5BookStream) {
  std::string dir = temp_dir();
  // A BIFF5 BOF has a body of 8 bytes against the 16 of BIFF8, and version 0x0500.
  auto bof5 = [](unsigned kind) { return R::u16(0x0500) + R::u16(kind) + R::u32(0); };
  R g;
  g.rec(0x0809, bof5(5));
  // Remembers where the BOUNDSHEET record starts so that its offset can be filled in later.
  size_t bs = g.b.size();
  g.rec(0x0085, R::u32(0) + std::string(1, '\0') + std::string(1, '\0') + std::string(1, 4) + "Data");
  g.rec(0x000A, "");
  // The globals are complete and the sheet's BOF comes next, so the present size is the sheet's
  // offset. It goes 4 bytes into the record, past the type and length.
  wle_uint4(static_cast<uint32_t>(g.b.size()), g.b.data() + bs + 4);
  g.rec(0x0809, bof5(0x10));
  // BIFF5 texts follow their length directly; the option byte that BIFF8 puts between them does
  // not exist here.
  g.rec(0x0204, cell(0, 0, 0) + R::u16(3) + "Age").rec(0x0204, cell(0, 1, 0) + R::u16(4) + "Name");
  g.rec(0x0203, cell(1, 0, 0) + R::f64(41)).rec(0x0204, cell(1, 1, 0) + R::u16(3) + "eve");
  g.rec(0x000A, "");
  std::string path = dir + "/b5.xls";
  // BIFF5 workbooks live in a stream called Book, BIFF8 ones in Workbook.
  write_ole(path, "Book", g.b);
  reading r;
  read_file(r, 48, path);
  ASSERT_EQ(r.rc, 0) << r.msg;
  EXPECT_EQ(r.names, (std::vector<std::string>{"Age", "Name"}));
  EXPECT_EQ(r.rows, (rows_t{{"41", "eve"}}));
  char name[DCV_MAX_NAME];
  DCV_GetWksPageName(r.h, 0, name);
  EXPECT_STREQ(name, "Data");
}

TEST(WorksheetBiff, DamagedAndRefusedFiles) {
  std::string dir = temp_dir();
  R sheet;
  // A proper DIMENSIONS record goes in front of the cells, so a case fails on its own record and
  // nothing before it.
  sheet.rec(0x0200, R::u32(0) + R::u32(1) + R::u16(0) + R::u16(2) + R::u16(0));
  // Each length or index claims more than is there. The MULRK has one number but names columns 0
  // to 3, the LABEL announces 50 characters and has 2, the shared string index 5 points into a
  // table of one, and the SST string announces 40 characters and ends after 2. The password case
  // is refused for its FILEPASS record, whatever the cells hold.
  struct { const char *what; std::string globals, cells, message; } cases[] = {
      {"password", R().rec(0x002F, R::u16(1)).b, R().rec(0x0203, cell(0, 0, 0) + R::f64(1)).b,
       "Cannot read password protected file"},
      {"MULRK longer than its record", "",
       R().rec(0x00BD, R::u16(0) + R::u16(0) + R::u16(0) + R::u32(2) + R::u16(3)).b, "Corrupt worksheet file"},
      {"LABEL longer than its record", "", R().rec(0x0204, cell(0, 0, 0) + R::u16(50) + std::string(1, '\0') + "ab").b,
       "Corrupt worksheet file"},
      {"shared string out of range", R().rec(0x00FC, R::u32(1) + R::u32(1) + sst_string("x")).b,
       R().rec(0x00FD, cell(0, 0, 0) + R::u32(5)).b, "Internal error - string index out of range"},
      {"shared string longer than the SST", R().rec(0x00FC, R::u32(1) + R::u32(1) + R::u16(40) + std::string(1, '\0') + "xy").b,
       R().rec(0x0203, cell(0, 0, 0) + R::f64(1)).b, "processing of SST/CONTINUE record[error code: -8]"},
      {"column beyond 255", "", R().rec(0x0203, cell(0, 300, 0) + R::f64(1)).b, "Internal Error: Column out of range"},
  };
  for (auto &c : cases) {
    std::string path = dir + "/bad.xls";
    // Removes the previous case's file so that the compound file is built from nothing.
    unlink(path.c_str());
    write_ole(path, "Workbook", workbook(c.globals, {{"S", sheet.b + c.cells}}));
    reading r;
    read_file(r, 48, path);
    EXPECT_LT(r.rc, 0) << c.what;
    EXPECT_NE(r.msg.find(c.message), std::string::npos) << c.what << ": " << r.msg;
  }
  // a BIFF8 BOF of another length is not a version we read
  std::string path = dir + "/bof.xls";
  write_ole(path, "Workbook", R().rec(0x0809, R::u16(0x0600) + R::u16(5) + R::u32(0) + R::u32(0)).rec(0x000A, "").b);
  reading r;
  read_file(r, 48, path);
  EXPECT_NE(r.msg.find("Unsupported Excel Version"), std::string::npos) << r.msg;
}

// ---------------------------------------------------------------- XLSX packages

void write_package(const std::string &path, const std::vector<std::pair<std::string, std::string>> &members) {
  // Members are stored deflated and in the order given.
  zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(z, nullptr);
  for (auto &m : members) {
    zip_fileinfo zi{};
    ASSERT_EQ(zipOpenNewFileInZip(z, m.first.c_str(), &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6), ZIP_OK);
    zipWriteInFileInZip(z, m.second.data(), static_cast<unsigned>(m.second.size()));
    zipCloseFileInZip(z);
  }
  zipClose(z, nullptr);
}

// Both namespaces go on the root element. Without the declaration of the r prefix, the r:id
// attributes on the sheets would not be well-formed names for an XML parser that knows namespaces.
const std::string NS = "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
                       "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"";

// An empty dim leaves the dimension element out, so the reader has to find the sheet's extent from
// its cells.
std::string sheet_xml(const std::string &dim, const std::string &rows) {
  return "<worksheet " + NS + ">" + (dim.empty() ? "" : "<dimension ref=\"" + dim + "\"/>") + "<sheetData>" + rows +
         "</sheetData></worksheet>";
}

TEST(WorksheetXlsx, PackagesReadThroughTheirRelationships) {
  std::string dir = temp_dir();
  std::string path = dir + "/p.xlsx";
  // the workbook lists "Second" first; its member is sheet2.xml, found through the relationships
  std::string workbook = "<workbook " + NS + "><workbookPr date1904=\"1\"/><sheets>"
                         "<sheet name=\"Second\" sheetId=\"1\" r:id=\"rId7\"/><sheet name=\"First\" sheetId=\"2\" r:id=\"rId3\"/>"
                         "</sheets></workbook>";
  // The two targets are written differently on purpose of the test: one relative to the workbook's
  // folder, the other absolute from the root of the package. Both have to lead into xl/worksheets.
  std::string rels = "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
                     "<Relationship Id=\"rId3\" Type=\"t\" Target=\"worksheets/sheet1.xml\"/>"
                     "<Relationship Id=\"rId7\" Type=\"t\" Target=\"/xl/worksheets/sheet2.xml\"/></Relationships>";
  // shared strings without uniqueCount; rich runs concatenate; an external entity is never fetched
  std::string sst = "<?xml version=\"1.0\"?><!DOCTYPE sst [<!ENTITY xxe SYSTEM \"file:///etc/hostname\">]>"
                    "<sst " + NS + "><si><t>Na</t><r><t>me</t></r></si><si><t>Day</t></si><si><t>x&xxe;y</t></si></sst>";
  // A cell's s attribute counts within cellXfs. The date entry in cellStyleXfs comes earlier in
  // the document and would shift every index by one if it were counted too. So s of 1 is the
  // built-in date 14 and s of 2 is format 170 with three decimals.
  std::string styles = "<styleSheet " + NS + "><numFmts count=\"1\"><numFmt numFmtId=\"170\" formatCode=\"0.000\"/></numFmts>"
                       "<cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs>"
                       "<cellXfs count=\"3\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\"/><xf numFmtId=\"170\"/></cellXfs></styleSheet>";
  // The table starts at B2, so the names are found below an empty row and beside an empty column.
  // In the last row an error cell and a shared string index of 9, beyond the three strings, both
  // have to end as missing values.
  std::string second = sheet_xml("B2:D5",
      "<row r=\"2\"><c r=\"B2\" t=\"s\"><v>0</v></c><c r=\"C2\" t=\"s\"><v>1</v></c><c r=\"D2\" t=\"s\"><v>2</v></c></row>"
      "<row r=\"3\"><c r=\"B3\" t=\"inlineStr\"><is><t>ann</t></is></c><c r=\"C3\" s=\"1\"><v>100</v></c>"
      "<c r=\"D3\" s=\"2\"><v>1.5</v></c></row>"
      "<row r=\"4\"><c r=\"B4\" t=\"e\"><v>#N/A</v></c><c r=\"C4\" s=\"1\"><v>101</v></c><c r=\"D4\" t=\"s\"><v>9</v></c></row>");
  std::string first = sheet_xml("", "<row r=\"1\"><c r=\"A1\"><v>7</v></c></row>");
  write_package(path, {{"xl/workbook.xml", workbook}, {"xl/_rels/workbook.xml.rels", rels},
                       {"xl/sharedStrings.xml", sst}, {"xl/styles.xml", styles},
                       {"xl/worksheets/sheet1.xml", first}, {"xl/worksheets/sheet2.xml", second}});
  reading r;
  read_file(r, 54, path);
  ASSERT_EQ(r.rc, 0) << r.msg;
  EXPECT_EQ(r.names, (std::vector<std::string>{"Name", "Day", "xy"}));
  // dates of the 1904 system come 1,462 days later; the error cell is missing
  EXPECT_EQ(r.rows, (rows_t{{"ann", "1562", "1.5"}, {".", "1563", "."}}));
  EXPECT_EQ(DCV_GetVarType(r.h, 1), 4);
  // The three decimals come from the format 0.000; the value 1.5 has just one.
  EXPECT_EQ(DCV_GetVarNDec(r.h, 2), 3);
  char name[DCV_MAX_NAME];
  DCV_GetWksPageName(r.h, 0, name);
  EXPECT_STREQ(name, "Second");
  // the dimension B2:D5 counts 4 columns and 5 rows from A1
  EXPECT_EQ(DCV_CellGetNRowsInSheet(r.h, 0, 0), 5);
  // Rows count from 0 here, so 3 is the element with r of 4, the one that holds the error cell and
  // serial 101.
  int row = DCV_CellGetRowHandle(r.h, 0, 3);
  EXPECT_EQ(DCV_CellGetNColsInRow(r.h, row, 0), 4);
  void *v;
  const char *text;
  int type;
  ASSERT_EQ(DCV_CellGetData(r.h, row, 1, &v, &text, &type), 0);
  EXPECT_EQ(type, 1);
  EXPECT_STREQ(text, "#NA");
  ASSERT_EQ(DCV_CellGetData(r.h, row, 2, &v, &text, &type), 0);
  EXPECT_EQ(type, 4);
  // Serial 101 of the 1904 system plus 1,462 days.
  EXPECT_EQ(*static_cast<double *>(v), 1563);
  // the other sheet
  reading r2;
  // Page 1 is First, second in the workbook's list although its member is sheet1.xml. The pages
  // follow the list, not the member names.
  read_file(r2, 54, path, [](int h) { EXPECT_EQ(DCV_SetWksPage(h, 1), 0); });
  ASSERT_EQ(r2.rc, 0) << r2.msg;
  EXPECT_EQ(r2.rows, (rows_t{{"7"}}));
  // a package without shared strings and styles opens; a damaged one is refused
  std::string bare = dir + "/bare.xlsx";
  // The relationships are left out too, so rId1 leads nowhere and the sheet is found at its usual
  // place in the package.
  write_package(bare, {{"xl/workbook.xml", "<workbook " + NS + "><sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets></workbook>"},
                       {"xl/worksheets/sheet1.xml", first}});
  reading r3;
  read_file(r3, 54, bare);
  EXPECT_EQ(r3.rows, (rows_t{{"7"}}));
  std::string broken = dir + "/broken.xlsx";
  // The XML stops inside sheetData. The number before that point is well formed, yet the file has
  // to be refused and not read as a short sheet.
  write_package(broken, {{"xl/workbook.xml", "<workbook " + NS + "><sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets></workbook>"},
                         {"xl/worksheets/sheet1.xml", "<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></row>"}});
  reading r4;
  read_file(r4, 54, broken);
  EXPECT_EQ(r4.msg, "XML error reading worksheet (file: " + broken + ")");
}

// A stored member whose directory entry claims another size than it holds.
void write_lying_package(const std::string &path, const std::string &sheet, uLong claimed) {
  std::string workbook = "<workbook " + NS + "><sheets><sheet name=\"S\" r:id=\"rId1\"/></sheets></workbook>";
  zipFile z = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
  ASSERT_NE(z, nullptr);
  zip_fileinfo zi{};
  zipOpenNewFileInZip(z, "xl/workbook.xml", &zi, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6);
  zipWriteInFileInZip(z, workbook.data(), static_cast<unsigned>(workbook.size()));
  zipCloseFileInZip(z);
  // The final 1 asks for raw mode, in which the library takes size and checksum from the caller at
  // closing and does not work them out. Method 0 stores the bytes without compression.
  zipOpenNewFileInZip2(z, "xl/worksheets/sheet1.xml", &zi, nullptr, 0, nullptr, 0, nullptr, 0, 0, 1);
  zipWriteInFileInZip(z, sheet.data(), static_cast<unsigned>(sheet.size()));
  // The checksum is that of the real bytes, so the size is the one false entry.
  zipCloseFileInZipRaw(z, claimed, crc32(0, reinterpret_cast<const Bytef *>(sheet.data()), static_cast<uInt>(sheet.size())));
  zipClose(z, nullptr);
}

TEST(WorksheetXlsx, MembersAreReadToTheirRealSize) {
  std::string dir = temp_dir();
  std::string sheet = sheet_xml("", "<row r=\"1\"><c r=\"A1\"><v>1</v></c></row>");
  // With twice the size the data ends too early. With 20 bytes less, the part that is read does
  // not match the checksum of the whole. A size close to 4 GiB is turned down as a lack of memory.
  struct { uLong claimed; const char *message; } cases[] = {
      {static_cast<uLong>(sheet.size()) * 2, "Error reading Excel stream: xl/worksheets/sheet1.xml"},
      {static_cast<uLong>(sheet.size()) - 20, "CRC error in zip archive"},
      {0xFFFFFFF0ul, "Out of memory for zip stream"}};
  for (auto &c : cases) {
    std::string path = dir + "/lie.xlsx";
    unlink(path.c_str());
    write_lying_package(path, sheet, c.claimed);
    reading r;
    read_file(r, 54, path);
    EXPECT_EQ(r.msg, std::string(c.message) + " (file: " + path + ")") << c.claimed;
  }
}

// ---------------------------------------------------------------- Lotus and Quattro Pro

std::string wk1_cell(int fmt, int col, int row) { return std::string(1, static_cast<char>(fmt)) + R::u16(col) + R::u16(row); }

TEST(WorksheetLotus, ReleaseTwoRangesFormatsAndModes) {
  std::string dir = temp_dir();
  R w;
  // The RANGE record lists start column, start row, end column and end row, all from 0: two
  // columns and rows 0 to 7.
  w.rec(0, R::u16(0x0404)).rec(6, R::u16(0) + R::u16(0) + R::u16(1) + R::u16(7));
  // Names take 16 bytes, filled up with zeros. The range that follows covers rows 5 to 7, which
  // leaves out the first data row and so can be told from the block as a whole.
  std::string nm = "DATA";
  nm.resize(16, '\0');
  w.rec(11, nm + R::u16(0) + R::u16(5) + R::u16(1) + R::u16(7));
  // rows 0-1: a title block; row 2 empty; rows 3-7: names and data, then the named range
  w.rec(15, wk1_cell(0xFF, 0, 0) + "'Report" + std::string(1, '\0'));
  // The apostrophe is the Lotus sign for a left-aligned label and is not part of the text that
  // comes back.
  w.rec(15, wk1_cell(0xFF, 0, 1) + "'of 2024" + std::string(1, '\0'));
  w.rec(15, wk1_cell(0xFF, 0, 3) + "'Id" + std::string(1, '\0')).rec(15, wk1_cell(0xFF, 1, 3) + "'Day" + std::string(1, '\0'));
  // Record 13 holds a 16-bit integer and record 14 a double. Format 0x72 makes the second column
  // dates, 45000 to 45003.
  for (int k = 0; k < 4; k++) {
    w.rec(13, wk1_cell(0x80, 0, 4 + k) + R::u16(k + 1));
    w.rec(14, wk1_cell(0x72, 1, 4 + k) + R::f64(45000 + k));
  }
  w.rec(1, "");
  std::string path = dir + "/t.wk1";
  write_plain(path, w.b);
  // the same sheet without the named range
  std::string plain = w.b;
  size_t at = plain.find(nm);
  // The name stands at the start of the record's body, so the record begins 4 bytes earlier, and
  // its body is 16 bytes of name plus four 16-bit numbers, 24 in all.
  plain.erase(at - 4, 4 + 24);
  std::string path2 = dir + "/u.wk1";
  write_plain(path2, plain);
  reading all;
  read_file(all, 0, path2);
  ASSERT_EQ(all.rc, 0) << all.msg;
  // the title block ends at the empty row; its columns are typed from every row
  EXPECT_EQ(all.names, (std::vector<std::string>{"C1", "C2"}));
  EXPECT_EQ(all.rows, (rows_t{{"Report", "."}, {"of 2024", "."}}));
  // from the bottom: the block after the last empty row, names from its first row
  reading bottom;
  read_file(bottom, 0, path2, [](int h) {
    // Reading from the bottom is asked for together with read mode 0, and finds the table below
    // the title block that the default reading stops at.
    DCV_SetWksReadMode(h, 0);
    DCV_SetWksReadFromBottom(h, 20);
  });
  ASSERT_EQ(bottom.rc, 0) << bottom.msg;
  EXPECT_EQ(bottom.names, (std::vector<std::string>{"Id", "Day"}));
  EXPECT_EQ(bottom.rows, (rows_t{{"1", "45000"}, {"2", "45001"}, {"3", "45002"}, {"4", "45003"}}));
  EXPECT_EQ(DCV_GetVarType(bottom.h, 1), 4);
  // read mode 0 takes the named range DATA: rows 5 to 7, no names
  reading data;
  // The 1 says there is no names row, since the range holds data alone.
  read_file(data, 0, path, [](int h) { DCV_SetWksReadMode(h, 0); DCV_SetWksNameRow(h, 1, 0); });
  ASSERT_EQ(data.rc, 0) << data.msg;
  EXPECT_EQ(data.rows, (rows_t{{"2", "45001"}, {"3", "45002"}, {"4", "45003"}}));
  EXPECT_EQ(DCV_GetWksNRanges(data.h), 1);
  char coord[64];
  DCV_GetWksRangeCoord(data.h, 0, coord);
  // The text names the sheet by letter and counts rows from 1, so rows 5 and 7 of the record
  // become 6 and 8.
  EXPECT_STREQ(coord, "A:A6..A:B8");
  // the label cells one by one, from the first cell
  reading labels;
  labels.h = DCV_OpenEnvironment();
  ASSERT_EQ(DCV_OpenInputFile(labels.h, 0, path.c_str()), 0);
  std::vector<std::string> texts;
  // Eight bytes just hold the longest label, "of 2024", with its closing zero.
  char text[8];
  // A negative result ends the list. The labels come from the whole sheet: neither the empty row
  // nor the named range limits them, and the number cells are passed over.
  for (int n; (n = DCV_GetWksLabel(labels.h, text, sizeof text)) >= 0;) texts.push_back(text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Report", "of 2024", "Id", "Day"}));
}

// A release 2 sheet from rows of cells: numbers, texts ("'..."), or empty.
std::string wk1_sheet(const std::vector<std::vector<std::string>> &rows) {
  R w;
  w.rec(0, R::u16(0x0404));
  for (size_t r = 0; r < rows.size(); r++)
    for (size_t c = 0; c < rows[r].size(); c++) {
      const std::string &v = rows[r][c];
      // An empty text writes no record at all, so a whole empty row exists just as a gap in the
      // row numbers, which the reader has to notice.
      if (v.empty()) continue;
      // The text goes in with its apostrophe, which Lotus needs in front of a label. Anything else
      // is taken as a number in the general format 0x71.
      if (v[0] == '\'') w.rec(15, wk1_cell(0xFF, static_cast<int>(c), static_cast<int>(r)) + v + std::string(1, '\0'));
      else w.rec(14, wk1_cell(0x71, static_cast<int>(c), static_cast<int>(r)) + R::f64(atof(v.c_str())));
    }
  w.rec(1, "");
  return w.b;
}

TEST(WorksheetCore, NamesEmptyRowsAndRanges) {
  std::string dir = temp_dir();
  std::string path = dir + "/rows.wk1";
  // a leading empty row, names (one empty, one a number), data, an empty row, more data
  write_plain(path, wk1_sheet({{}, {"'id", "", "2024"}, {"1", "'a", "5"}, {}, {"3", "7", "8"}}));
  // The same sheet is read under four settings, and the third and fourth have to agree. The order
  // matters to the stream-mode test below, which picks entries 0 and 3.
  struct { const char *what; int o6, all; rows_t rows; } cases[] = {
      {"an empty row ends the data", 0, 0, {{"1", "a", "5"}}},
      {"option 6 = 1 skips it", 1, 0, {{"1", "a", "5"}, {"3", "7", "8"}}},
      {"option 6 = 2 keeps it", 2, 0, {{"1", "a", "5"}, {".", ".", "."}, {"3", "7", "8"}}},
      {"return-all-rows keeps it", 0, 1, {{"1", "a", "5"}, {".", ".", "."}, {"3", "7", "8"}}}};
  for (auto &c : cases) {
    reading r;
    read_file(r, 0, path, [&](int h) {
      DCV_SetOption(h, 6, c.o6, nullptr);
      DCV_SetWksRetNullRows(h, c.all);
    });
    ASSERT_EQ(r.rc, 0) << r.msg;
    // The empty row on top is passed over, the gap in the names row gets Col and its number, and
    // the number 2024 becomes a name as text.
    EXPECT_EQ(r.names, (std::vector<std::string>{"id", "Col2", "2024"})) << c.what;
    EXPECT_EQ(r.rows, c.rows) << c.what;
    // the column holding "a" and 7 is text; its number comes as text
    EXPECT_EQ(DCV_GetVarType(r.h, 1), 2) << c.what;
  }
  // stream mode: an empty row ends the data unless return-all-rows is on
  for (int all : {0, 1}) {
    reading r;
    read_file(r, 0, path, [&](int h) {
      DCV_SetWksReadMode(h, 0);
      DCV_SetWksRetNullRows(h, all);
    });
    ASSERT_EQ(r.rc, 0) << r.msg;
    // Stream mode makes up the missing name as C2 and not Col2.
    EXPECT_EQ(r.names, (std::vector<std::string>{"id", "C2", "2024"}));
    EXPECT_EQ(r.rows, all ? cases[3].rows : cases[0].rows) << all;
  }
  // a range beyond the sheet's rows gives missing records up to its last row
  reading beyond;
  read_file(beyond, 0, path, [](int h) {
    DCV_SetWksNameRow(h, 1, 0);
    // Rows and columns count from 0 in the order first row, first column, last row, last column.
    // Row 4 is the last with data, so rows 5 and 6 give the two missing records, and the case
    // count is that of the range, 3.
    DCV_SetWksRange(h, 4, 0, 6, 0);
  });
  ASSERT_EQ(beyond.rc, 0) << beyond.msg;
  EXPECT_EQ(beyond.rows, (rows_t{{"3"}, {"."}, {"."}}));
  EXPECT_EQ(DCV_GetNCases(beyond.h), 3);
}

// The opener's stream buffer, and the reader put back at the start of the
// file: the same items come again, from sheet, row and column 0.
TEST(WorksheetOpen, BufferSizeAndReset) {
  std::string dir = temp_dir(), path = dir + "/r.wk1";
  write_plain(path, wk1_sheet({{"'a", "'b"}, {"1", "2"}, {"3", "4"}}));
  int h = DCV_OpenEnvironment();
  td *t = get_handle_to_td(h);
  using item = std::tuple<int, int, int, int>;  // kind, sheet, row, column
  // Takes up to n items from the reader and stops at an error or at the end of the file, so a
  // short list means the file ran out.
  auto items = [](wks_reader *rd, int n) {
    std::vector<item> got;
    for (int k = 0; k < n && rd->next(rd) == 0 && rd->kind != WK_EOF; k++)
      got.push_back({rd->kind, rd->sheet, rd->row, rd->col});
    return got;
  };
  std::unique_ptr<wks_reader> rd;
  ASSERT_EQ(open_worksheet(t, rd, path.c_str()), 1);
  EXPECT_EQ(rd->s->iobuf.size(), 8192u);
  // The first four items are the reference for both later passes.
  std::vector<item> first = items(rd.get(), 4);
  ASSERT_EQ(first.size(), 4u);
  // Moves the reader on and then hands an item back, so that the reset has a position and a
  // pending item to clear.
  items(rd.get(), 2);
  push_back(rd.get());
  wks_reset(rd.get());
  EXPECT_EQ(rd->pushed, 0);
  // The leading 0 merely fills the kind's place; what is compared is sheet, row and column.
  EXPECT_EQ(item(0, rd->sheet, rd->row, rd->col), item(0, 0, 0, 0));
  EXPECT_EQ(items(rd.get(), 4), first);
  close_worksheet(rd);
  // after the switch, plain worksheet files get the small buffer
  set_small_worksheet_buffer();
  ASSERT_EQ(open_worksheet(t, rd, path.c_str()), 1);
  // The buffer size may change how often the file is read, but not the items that come out.
  EXPECT_EQ(rd->s->iobuf.size(), 512u);
  EXPECT_EQ(items(rd.get(), 4), first);
  close_worksheet(rd);
  DCV_CloseEnvironment(h);
}

TEST(WorksheetCore, NumbersAsText) {
  td *t = get_handle_to_td(DCV_OpenEnvironment());
  char out[64];
  // Decimals count for the fixed kind, where 3.14159 is cut to 3.14; the general, scientific and
  // comma kinds give the plain number. Of 36526.5 the whole part is 1 January 2000 and the half is
  // noon; 0.75 of a day is 18 hours.
  struct { double x; int kind, dec, flags; const char *text; } cases[] = {
      {3.14159, FK_FIXED, 2, FF_DEC, "3.14"}, {3.14159, FK_GENERAL, 0, FF_DEC, "3.14159"},
      {0.1, FK_SCI, 3, FF_DEC, "0.1"}, {1234.5, FK_COMMA, 0, FF_DEC, "1234.5"},
      {36526.5, FK_DATETIME, 0, FF_DATE | FF_TIME, "1/01/2000 12:00:00"}, {0.75, FK_TIME, 0, FF_TIME, "18:00:00"}};
  for (auto &c : cases) {
    really_coerce_to_string(t, c.x, out, 60, c.kind, c.dec, c.flags);
    EXPECT_STREQ(out, c.text) << c.x;
  }
  // With room for 3 characters the text is cut to 3.1, and the result is the length after the cut.
  EXPECT_EQ(really_coerce_to_string(t, 3.14159, out, 3, FK_GENERAL, 0, FF_DEC), 3);
  EXPECT_STREQ(out, "3.1");
  // The environment was opened inside the first line, so its handle is found again from the td.
  DCV_CloseEnvironment(td_to_handle(t));
}

TEST(WorksheetLotus, ReleaseThreeSheetsAndNumbers) {
  std::string dir = temp_dir();
  // A release 3 cell starts with its row in 16 bits, then one byte for the sheet and one for the
  // column.
  auto c3 = [](int row, int sheet, int col) { return R::u16(row) + std::string(1, static_cast<char>(sheet)) + std::string(1, static_cast<char>(col)); };
  uint8_t ext[10] = {0, 0, 0, 0, 0, 0, 0, 0xC0, 0x00, 0x40};  // 3.0 as a 10-byte number
  R w;
  // The last cell is given as row 2, sheet 1, column 1, so the file spans two sheets.
  w.rec(0, R::u16(0x1000) + R::u16(4) + c3(0, 0, 0) + c3(2, 1, 1) + std::string(8, '\0'));
  // Kind 14000 of record 27 names a sheet: number 1 is called Two. The first sheet has no such
  // record.
  w.rec(27, R::u16(14000) + R::u16(1) + "Two" + std::string(1, '\0'));
  w.rec(22, c3(0, 0, 0) + "'x" + std::string(1, '\0')).rec(22, c3(0, 0, 1) + "'y" + std::string(1, '\0'));
  // Record 23 carries the 10-byte number: mantissa 1.5 and exponent 1, so 3.
  w.rec(23, c3(1, 0, 0) + std::string(reinterpret_cast<char *>(ext), 10));
  w.rec(24, c3(1, 0, 1) + R::u16(0x0014));
  // The two small numbers show both forms: 0x0029 is 2 * 0.0005 = 0.001, and 0xFFFE, which is -2
  // as a signed word, is half of that, -1.
  w.rec(24, c3(2, 0, 0) + R::u16(0x0029)).rec(24, c3(2, 0, 1) + R::u16(0xFFFE));
  // This cell is on the second sheet and must not turn up among the records of the first.
  w.rec(24, c3(0, 1, 0) + R::u16(8));
  w.rec(1, "");
  std::string path = dir + "/t.wk3";
  write_plain(path, w.b);
  reading r;
  read_file(r, 15, path);
  ASSERT_EQ(r.rc, 0) << r.msg;
  EXPECT_EQ(r.names, (std::vector<std::string>{"x", "y"}));
  EXPECT_EQ(r.rows, (rows_t{{"3", "10"}, {"0.001", "-1"}}));
  EXPECT_EQ(DCV_GetWksNPages(r.h), 2);
  char name[DCV_MAX_NAME];
  DCV_GetWksPageName(r.h, 1, name);
  EXPECT_STREQ(name, "Two");
}

TEST(WorksheetLotus, QuattroProNotebookInRowOrder) {
  std::string dir = temp_dir();
  // The style number sits above the lowest three bits of its word, so style 1 is stored as 8.
  auto qc = [](int col, int row, int style) { return std::string(1, static_cast<char>(col)) + std::string(1, '\0') + R::u16(row) + R::u16(style << 3); };
  R q;
  q.rec(0, R::u16(0x1001)).rec(6, R::u16(0) + R::u16(0) + std::string(1, 1) + std::string(1, 1) + R::u16(2));
  // The first style record is number 1, since 0 means a cell without a style.
  q.rec(206, std::string(1, 0x32));  // style 1: currency, 2 decimals
  // sheet 0, column by column; a label longer than a chunk of the rewrite
  std::string longtext(150, 'q');
  // Records 202 and 201 open and close a sheet; the cells between them do not say which one they
  // are on. They come here column by column, while records are read row by row, so the reader has
  // to sort them first.
  q.rec(202, "");
  q.rec(15, qc(0, 0, 0) + "'" + "a" + std::string(1, '\0')).rec(15, qc(0, 1, 0) + "'" + longtext + std::string(1, '\0'));
  q.rec(15, qc(0, 2, 0) + "'c" + std::string(1, '\0'));
  q.rec(15, qc(1, 0, 0) + "'n" + std::string(1, '\0')).rec(14, qc(1, 1, 1) + R::f64(2.5));
  // an ERR formula is a missing value, not the end of the data
  q.rec(16, qc(1, 2, 0) + std::string("\0\0\0\0\0\0\xF0\x7F", 8) + R::u16(0));
  q.rec(201, "");
  q.rec(202, "");
  // style 9 is beyond the table of one style: general
  q.rec(14, qc(0, 1, 9) + R::f64(5)).rec(14, qc(0, 0, 0) + R::f64(4));
  q.rec(201, "").rec(1, "");
  std::string path = dir + "/t.wb1";
  write_plain(path, q.b);
  std::string tmp = temp_dir();
  // Points temporary files at an empty folder of their own, so that anything left behind can be
  // counted at the end.
  setenv("TMPDIR", tmp.c_str(), 1);
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  // Working inside the data folder lets the test see whether a temporary file is dropped in the
  // current directory. The folder is changed back before the block's results are counted, since
  // later tests share the process.
  ASSERT_EQ(chdir(dir.c_str()), 0);
  {
    // The block ends the life of the readings, and with it their open files, before the temporary
    // folder is looked at.
    reading r;
    read_file(r, 11, path);
    ASSERT_EQ(r.rc, 0) << r.msg;
    EXPECT_EQ(r.names, (std::vector<std::string>{"a", "n"}));
    EXPECT_EQ(r.rows, (rows_t{{longtext, "2.5"}, {"c", "."}}));
    EXPECT_EQ(DCV_GetVarNDec(r.h, 1), 2);
    // in stream mode too the ERR formula is a missing value, not the end of the data;
    // texts there are as wide as the default column (9), no text widths being kept
    reading stream;
    read_file(stream, 11, path, [](int h) { DCV_SetWksReadMode(h, 0); });
    EXPECT_EQ(stream.rows, (rows_t{{longtext.substr(0, 9), "2.5"}, {"c", "."}}));
    EXPECT_EQ(DCV_GetVarNDec(stream.h, 1), 2);
    EXPECT_EQ(access((dir + "/RT$TPWKS.TMP").c_str(), F_OK), -1);
    reading second;
    read_file(second, 11, path, [](int h) { DCV_SetWksPage(h, 1); DCV_SetWksNameRow(h, 1, 0); });
    ASSERT_EQ(second.rc, 0) << second.msg;
    // The sheet's cells were written with row 1 before row 0, 5 and then 4, and have to come back
    // in row order.
    EXPECT_EQ(second.rows, (rows_t{{"4"}, {"5"}}));
    // The style number outside the table gives no decimals instead of those of style 1.
    EXPECT_EQ(DCV_GetVarNDec(second.h, 0), 0);
  }
  ASSERT_EQ(chdir(cwd), 0);
  unsetenv("TMPDIR");
  // the private copies are gone once the inputs are closed
  DIR *d = opendir(tmp.c_str());
  int left = 0;
  while (dirent *e = readdir(d)) left += e->d_name[0] != '.';
  closedir(d);
  EXPECT_EQ(left, 0);
}

// ---------------------------------------------------------------- writers

// Makes a dictionary of numeric (and optionally text) variables and writes n records.
int write_records(int h, int code, const std::string &path, int nvars, int n, bool text = false,
                  const std::string &value = "") {
  DCV_InitUserDict(h, nvars);
  for (int i = 0; i < nvars; i++) {
    std::string name = "V" + std::to_string(i + 1);
    // With text set, the first variable is a string of 200 characters and the rest are numbers.
    DCV_AddUserVar(h, i, name.c_str(), text && i == 0 ? 2 : 1, text && i == 0 ? 200 : 8, 0);
  }
  // The results tell the steps apart: -1 when the output is refused on opening, -2 when a record
  // is refused, and otherwise whatever closing gives. After -2 the files are still open, and
  // closing them is left to the caller.
  if (DCV_OpenOutFile(h, code, path.c_str()) < 0) return -1;
  for (int k = 0; k < n; k++) {
    for (int i = 0; i < nvars; i++) {
      if (text && i == 0) {
        DCV_SetVarString(h, i, value.c_str());
      } else {
        // A value shows where it belongs: record 1, variable 0 is 10 and record 1, variable 1 is
        // 11.
        double x = k * 10 + i;
        DCV_SetVarDouble(h, i, &x);
      }
    }
    if (DCV_WriteRecord(h) != 0) return -2;
  }
  return DCV_CloseFiles(h);
}

// Splits a byte string into type and body, the reverse of recs::rec. The bytes go through uint8_t,
// because a plain char above 0x7F may be negative and would spoil the sum. The loop ends when
// fewer than 4 bytes remain, and a body that claims more than is left is cut at the end of the
// data.
std::vector<std::pair<unsigned, std::string>> parse_records(const std::string &b) {
  std::vector<std::pair<unsigned, std::string>> out;
  for (size_t p = 0; p + 4 <= b.size();) {
    unsigned t = static_cast<uint8_t>(b[p]) | static_cast<uint8_t>(b[p + 1]) << 8;
    unsigned l = static_cast<uint8_t>(b[p + 2]) | static_cast<uint8_t>(b[p + 3]) << 8;
    out.push_back({t, b.substr(p + 4, l)});
    p += 4 + l;
  }
  return out;
}

std::string slurp(const std::string &p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), {});
}

TEST(WorksheetWriters, LotusRangeWidthsAndLimit) {
  std::string dir = temp_dir();
  std::string path = dir + "/o.wk1";
  int h = DCV_OpenEnvironment();
  ASSERT_EQ(write_records(h, 0, path, 3, 10), 0) << DCV_GetErrorMsg(h);
  auto recs = parse_records(slurp(path));
  ASSERT_GE(recs.size(), 5u);
  EXPECT_EQ(recs[0], std::make_pair(0u, R::u16(0x0404)));
  // Three variables end at column 2, and the last-row field holds 12 for the 10 records.
  EXPECT_EQ(recs[1], std::make_pair(6u, R::u16(0) + R::u16(0) + R::u16(2) + R::u16(12)));
  int colw = 0, names = 0, numbers = 0;
  for (auto &r : recs) {
    colw += r.first == 8;
    if (r.first == 15) {
      names++;
      // Five bytes of format, column and row come before the text, so byte 5 is the alignment
      // sign; the double quote sets the name to the right, above its numbers.
      EXPECT_EQ(r.second[5], '"');
    }
    numbers += r.first == 14;
  }
  EXPECT_EQ(colw, 3);
  EXPECT_EQ(names, 3);
  // Three variables in ten records, with the names counted apart as labels.
  EXPECT_EQ(numbers, 30);
  EXPECT_EQ(recs.back().first, 1u);
  // the 8,194th record is refused and the output is not left behind
  EXPECT_LT(write_records(h, 0, path, 1, 8194), 0);
  EXPECT_NE(std::string(DCV_GetErrorMsg(h)).find("Too many records for output worksheet format"), std::string::npos)
      << DCV_GetErrorMsg(h);
  // The same path is written again with one record less, which shows both that 8193 is the last
  // count allowed and that the refusal has not spoiled the environment.
  EXPECT_EQ(write_records(h, 0, path, 1, 8193), 0) << DCV_GetErrorMsg(h);
  DCV_CloseEnvironment(h);
}

TEST(WorksheetWriters, Biff2DimensionsAndNotes) {
  std::string dir = temp_dir();
  std::string path = dir + "/o.xls";
  int h = DCV_OpenEnvironment();
  DCV_InitUserDict(h, 2);
  DCV_AddUserVar(h, 0, "V1", 1, 8, 0);
  DCV_AddUserVar(h, 1, "V2", 1, 8, 0);
  // Notes are given before the output is opened. The last argument counts rows from 1 with the
  // names as row 1, so 2 is the first data row; in the file these become rows 0 and 1.
  DCV_SetWksCellNote(h, 0, "about V1", 1);
  DCV_SetWksCellNote(h, 1, "first value", 2);
  ASSERT_EQ(DCV_OpenOutFile(h, 7, path.c_str()), 0) << DCV_GetErrorMsg(h);
  for (int k = 0; k < 2; k++) {
    for (int i = 0; i < 2; i++) {
      double x = k * 10 + i;
      DCV_SetVarDouble(h, i, &x);
    }
    ASSERT_EQ(DCV_WriteRecord(h), 0);
  }
  ASSERT_EQ(DCV_CloseFiles(h), 0) << DCV_GetErrorMsg(h);
  auto recs = parse_records(slurp(path));
  std::vector<std::string> notes;
  for (auto &r : recs)
    if (r.first == 0x1C) notes.push_back(r.second);
  // A NOTE body is row, column, length and text.
  EXPECT_EQ(notes, (std::vector<std::string>{R::u16(0) + R::u16(0) + R::u16(8) + "about V1",
                                             R::u16(1) + R::u16(1) + R::u16(11) + "first value"}));
  EXPECT_EQ(recs[0], std::make_pair(9u, R::u16(4) + R::u16(0x10)));
  // DIMENSIONS holds the records written + 2
  EXPECT_EQ(recs[1].second.substr(2, 2), R::u16(4));
  int numbers = 0;
  for (auto &r : recs) numbers += r.first == 3;
  // Two variables in two records. The names are not number records and do not count.
  EXPECT_EQ(numbers, 4);
  EXPECT_EQ(recs.back().first, 0x0Au);
  DCV_CloseEnvironment(h);
}

TEST(WorksheetWriters, Biff8RecordsAndLimits) {
  std::string dir = temp_dir();
  std::string path = dir + "/o.xls";
  int h = DCV_OpenEnvironment();
  // one repeated text and three numbers
  ASSERT_EQ(write_records(h, 48, path, 4, 3, true, "same"), 0) << DCV_GetErrorMsg(h);
  io_stream *s = io_ole_open(path.c_str(), "Workbook", 1);
  ASSERT_NE(s, nullptr);
  std::string bytes;
  char buf[4096];
  // Reads until nothing more comes; the stream's length is not needed beforehand.
  for (int64_t n; (n = io_read(s, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<size_t>(n));
  io_close(s);
  auto recs = parse_records(bytes);
  size_t sst = 0;
  std::vector<uint32_t> rks;
  for (size_t i = 0; i < recs.size(); i++) {
    if (recs[i].first == 0xFC) sst = i;
    // The RK word follows the six bytes of row, column and XF.
    if (recs[i].first == 0x27E) rks.push_back(rle_uint4(recs[i].second.data() + 6));
  }
  ASSERT_GT(sst, 0u);
  // the header's four names and one distinct text referenced three times
  EXPECT_EQ(rle_uint4(recs[sst].second.data()), 7u);
  // Four names and one text make 5 distinct strings. The count before it is 7 because the text is
  // used in three records.
  EXPECT_EQ(rle_uint4(recs[sst].second.data() + 4), 5u);
  EXPECT_EQ(recs[sst + 1].first, 0xFFu);  // EXTSST
  // Three of the four variables are numbers, in three records. The first of them is variable 1 of
  // record 0, which holds 1.
  EXPECT_EQ(rks.size(), 9u);
  EXPECT_EQ(rks[0], 0x3FF00000u);  // 1.0
  // Refused on opening, before any record: the result is -1 and not -2.
  EXPECT_EQ(write_records(h, 48, path, 256, 1), -1);
  EXPECT_NE(std::string(DCV_GetErrorMsg(h)).find("Sorry, Too many variables, Excel has a 255 column limit"), std::string::npos);
  DCV_CloseEnvironment(h);
}

TEST(WorksheetWriters, LimitsAndWriteFailures) {
  std::string dir = temp_dir();
  int h = DCV_OpenEnvironment();
  // BIFF8 rows are 16-bit: the header and 65,535 records fill the sheet
  EXPECT_EQ(write_records(h, 48, dir + "/full.xls", 1, 65535), 0) << DCV_GetErrorMsg(h);
  EXPECT_EQ(write_records(h, 48, dir + "/over.xls", 1, 65536), -2);
  EXPECT_NE(std::string(DCV_GetErrorMsg(h)).find("65536 row limit"), std::string::npos) << DCV_GetErrorMsg(h);
  // The refused record left the output open, so it is closed here before the next one is started.
  DCV_CloseFiles(h);
  EXPECT_EQ(write_records(h, 54, dir + "/wide.xlsx", 16385, 1), -1);
  EXPECT_NE(std::string(DCV_GetErrorMsg(h)).find("16384 column limit"), std::string::npos) << DCV_GetErrorMsg(h);
  // every worksheet output reports writes that fail (a file-size limit of 100 bytes)
  struct rlimit old_limit, small{100, 100};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  // Keeps the hard limit as it was and lowers just the soft one. A process without privileges
  // cannot raise a hard limit again.
  small.rlim_max = old_limit.rlim_max;
  // Passing the size limit sends SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write itself fails and the writer gets to report it.
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  for (int code : {0, 7, 48, 54}) {
    std::string path = dir + "/small" + std::to_string(code);
    // The limit holds for the whole process, so it is in force for this one call and lifted before
    // anything else, such as the test log, is written.
    setrlimit(RLIMIT_FSIZE, &small);
    int r = write_records(h, code, path, 2, 40);
    setrlimit(RLIMIT_FSIZE, &old_limit);
    // Any failure will do: buffering decides whether the full disk shows while a record is written
    // or not until the file is closed.
    EXPECT_NE(r, 0) << code;
    EXPECT_EQ(access(path.c_str(), F_OK), -1) << code;  // nothing half-written is left
  }
  signal(SIGXFSZ, old_handler);
  DCV_CloseEnvironment(h);
}

TEST(WorksheetStyles, BuiltInPatterns) {
  int h = DCV_OpenEnvironment();
  td *t = get_handle_to_td(h);
  style_record st;
  // Without a path the built-in patterns are used, so no file is involved.
  ASSERT_EQ(style_read_sheet(t, nullptr, st), 0);
  // the column-top and data-line cell formats by style type (columns A to I)
  int top[9] = {-1, 26, 27, 27, 27, 27, 28, 28, 28}, data[9] = {-1, 15, 29, 30, 31, 24, 34, 32, 33};
  // Starts at 1 because column A of a style sheet holds the keywords; the -1 at index 0 of both
  // arrays is a filler.
  for (int c = 1; c < 9; c++) {
    EXPECT_EQ(st.pat[PART_COLTOP][c].xf, top[c]) << c;
    EXPECT_EQ(st.pat[PART_COLTOP][c].kind, WK_LABEL) << c;
    EXPECT_EQ(st.pat[PART_DATALINE][c].xf, data[c]) << c;
  }
  EXPECT_EQ(st.pat[PART_DATALINE][ST_ALPHA].kind, WK_LABEL);
  EXPECT_EQ(st.pat[PART_DATALINE][ST_NUMBG].kind, WK_NUMBER);
  EXPECT_EQ(st.pat[PART_HEADSMALL][0].xf, 21);
  EXPECT_EQ(st.pat[PART_HEADSMALL][1].kind, WK_BLANK);
  EXPECT_EQ(st.pat[PART_SUBHEAD][0].kind, -1);  // a fill-in label is no pattern
  // Widths are kept in the file as 256ths of a character and rounded up by one: 3108 gives 12 + 1
  // = 13, and 5485 gives 21 + 1 = 22.
  EXPECT_EQ(st.colw[2], 3108 / 256 + 1);
  EXPECT_EQ(st.colw[8], 5485 / 256 + 1);
  // Asks by style type and has to find the width of the column where that type stands. A type of
  // -1 has no column and gets the default width.
  EXPECT_EQ(style_get_width_bystyle(st, ST_NUMBG), 3108 / 256 + 1);
  EXPECT_EQ(style_get_width_bystyle(st, ST_DATETIME), 5485 / 256 + 1);
  EXPECT_EQ(style_get_width_bystyle(st, -1), st.def_width);
  pattern_cell pc;
  style_get_CC(t, st, PART_DATALINE, ST_NUMB2, &pc);
  // The same 24 as in the data-line list above, found by type this time.
  EXPECT_EQ(pc.xf, 24);
  DCV_CloseEnvironment(h);
}

// A BIFF8 style sheet of labels (column, row, text) and numbers with their XF.
std::string style_book(const std::vector<std::tuple<int, int, std::string, int>> &cells) {
  R s;
  for (auto &[row, col, text, xf] : cells) {
    // An empty text stands for a number cell, whose value of 1 does not matter; it is there for
    // its XF.
    if (text.empty()) s.rec(0x0203, cell(row, col, xf) + R::f64(1));
    else s.rec(0x0204, cell(row, col, xf) + R::u16(static_cast<unsigned>(text.size())) + std::string(1, '\0') + text);
  }
  R g;
  // A format of its own, which the keyword case looks for in the output to see that the style
  // sheet's formats are carried over.
  g.rec(0x041E, R::u16(200) + R::u16(5) + std::string(1, '\0') + "0.000");
  return workbook(g.b, {{"Styles", s.b}});
}

TEST(WorksheetStyles, StyleSheetsOfOurOwn) {
  std::string dir = temp_dir();
  // A keyword in column A names the part, and the first row below it holds the patterns by column.
  // The second row under !coltop, with XF 99, is not used, nor is column 9, which lies beyond the
  // types. A word that starts with !! is a comment. In the last case both variables are numbers,
  // but the data line has a pattern in column 1 alone.
  struct { const char *what; std::vector<std::tuple<int, int, std::string, int>> cells; const char *message; } cases[] = {
      {"keywords by prefix and in any case",
       {{0, 0, "!!a comment", 0}, {1, 0, "!coltop", 0}, {2, 1, "", 41}, {2, 2, "", 42}, {3, 2, "", 99},
        {4, 0, "!DATALINEX", 0}, {5, 1, "", 43}, {5, 2, "", 44}, {5, 9, "", 45}},
       nullptr},
      {"an unknown keyword", {{0, 0, "!FOOTER", 0}}, "Do not understand the word !FOOTER"},
      {"no data-line pattern for the type", {{0, 0, "!COLTOP", 0}, {1, 2, "", 41}, {2, 0, "!DATALINE", 0}, {3, 1, "", 43}},
       "Missing Style for: dataline - numb-g - substituting default text"},
  };
  for (auto &c : cases) {
    std::string style = dir + "/style.xls", out = dir + "/out.xls";
    unlink(style.c_str());
    unlink(out.c_str());
    write_ole(style, "Workbook", style_book(c.cells));
    int h = DCV_OpenEnvironment();
    // Option 101 names the style sheet; it takes effect when the output is opened.
    DCV_SetOption(h, 101, 0, style.c_str());
    int r = write_records(h, 48, out, 2, 2);
    if (!c.message) {
      ASSERT_EQ(r, 0) << c.what << ": " << DCV_GetErrorMsg(h);
      io_stream *in = io_ole_open(out.c_str(), "Workbook", 1);
      ASSERT_NE(in, nullptr);
      std::string bytes;
      char buf[4096];
      for (int64_t n; (n = io_read(in, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<size_t>(n));
      io_close(in);
      std::vector<unsigned> xfs;
      bool format_copied = false;
      for (auto &rec : parse_records(bytes)) {
        // RK, NUMBER and shared-string cells alike have their XF at byte 4, after row and column,
        // so one list covers names and data in file order.
        if (rec.first == 0x27E || rec.first == 0x203 || rec.first == 0xFD) xfs.push_back(rle_uint2(rec.second.data() + 4));
        format_copied |= rec.first == 0x41E && rec.second.find("0.000") != std::string::npos;
      }
      // header cells in the column-top pattern (42: numb-g), data cells in the data-line one (44)
      EXPECT_EQ(xfs, (std::vector<unsigned>{42, 42, 44, 44, 44, 44})) << c.what;
      EXPECT_TRUE(format_copied) << c.what;
      reading back;
      // The styles must not touch the values, so the output is read back as ordinary data.
      read_file(back, 48, out);
      EXPECT_EQ(back.rows, (rows_t{{"0", "1"}, {"10", "11"}})) << c.what;
    } else {
      EXPECT_LT(r, 0) << c.what;
      EXPECT_NE(std::string(DCV_GetErrorMsg(h)).find(c.message), std::string::npos) << c.what << ": " << DCV_GetErrorMsg(h);
    }
    DCV_CloseEnvironment(h);
  }
  // what cannot be read as a style sheet is named in the message
  int h = DCV_OpenEnvironment();
  DCV_SetOption(h, 101, 0, (dir + "/none.xls").c_str());
  EXPECT_LT(write_records(h, 48, dir + "/out2.xls", 1, 1), 0);
  EXPECT_EQ(std::string(DCV_GetErrorMsg(h)), "Cannot read style sheet: " + dir + "/none.xls");
  DCV_CloseEnvironment(h);
}

// The records of a compound file's stream.
std::string ole_stream(const std::string &path, const char *stream) {
  io_stream *in = io_ole_open(path.c_str(), stream, 1);
  // A stream that is not there gives an empty string; the test below uses this to show that no
  // Workbook stream was written.
  if (!in) return "";
  std::string bytes;
  char buf[4096];
  for (int64_t n; (n = io_read(in, buf, sizeof buf)) > 0;) bytes.append(buf, static_cast<size_t>(n));
  io_close(in);
  return bytes;
}

TEST(WorksheetStyles, OlderExcelStyleSheetsGiveTheirVersion) {
  std::string dir = temp_dir();
  // BIFF5 labels have no option byte between length and text.
  auto label5 = [](unsigned row, unsigned col, unsigned xf, const std::string &text) {
    return R().rec(0x0204, cell(row, col, xf) + R::u16(static_cast<unsigned>(text.size())) + text).b;
  };
  // BIFF5: globals with one BOUNDSHEET, a sheet with a column top in XF 21 and a data line in XF 22
  R g;
  g.rec(0x0809, R::u16(0x0500) + R::u16(5) + R::u32(0));
  g.rec(0x0017, R::u16(0));  // EXTERNSHEET of the style sheet's own sheets: not carried over
  // As in the BIFF5 reading test, the place of the BOUNDSHEET record is kept so that the sheet's
  // offset can be filled in once the globals are complete.
  size_t bs = g.b.size();
  g.rec(0x0085, R::u32(0) + std::string(2, '\0') + std::string(1, 6) + "Styles");
  g.rec(0x000A, "");
  wle_uint4(static_cast<uint32_t>(g.b.size()), reinterpret_cast<uint8_t *>(g.b.data()) + bs + 4);
  g.rec(0x0809, R::u16(0x0500) + R::u16(0x10) + R::u32(0));
  g.rec(0x0200, R::u16(0) + R::u16(4) + R::u16(0) + R::u16(3) + R::u16(0));
  // XF 15 is on the keywords and must not reach the output cells; the patterns are in 21 and 22.
  g.b += label5(0, 0, 15, "!COLTOP") + label5(1, 1, 21, "t") + label5(1, 2, 21, "n");
  g.b += label5(2, 0, 15, "!DATALINE") + label5(3, 1, 22, "w");
  g.rec(0x0203, cell(3, 2, 22) + R::f64(1));
  g.rec(0x000A, "");
  std::string style = dir + "/s5.xls", out = dir + "/o5.xls";
  write_ole(style, "Book", g.b);
  int h = DCV_OpenEnvironment();
  DCV_SetOption(h, 101, 0, style.c_str());
  // The style sheet's version decides the output's: though code 48 gave BIFF8 in the tests above,
  // here the result is a Book stream in BIFF5.
  ASSERT_EQ(write_records(h, 48, out, 2, 2, true, "zzz"), 0) << DCV_GetErrorMsg(h);
  DCV_CloseEnvironment(h);
  EXPECT_EQ(ole_stream(out, "Workbook"), "");
  auto recs = parse_records(ole_stream(out, "Book"));
  std::vector<unsigned> labels, dims, sheets, others;
  for (auto &[type, body] : recs) {
    if (type == 0x0204) labels.push_back(rle_uint2(body.data() + 6));  // the text's length
    if (type == 0x0200) dims.push_back(rle_uint2(body.data() + 2));
    if (type == 0x0085) sheets.push_back(static_cast<unsigned>(body.size()));
    // Collects records that must not be there: shared strings with their index and cells, row
    // block tables and external sheet references.
    if (type == 0xFC || type == 0xFF || type == 0xD7 || type == 0x17 || type == 0xFD) others.push_back(type);
  }
  // the names and the two texts in LABEL records; no shared strings, no row
  // blocks; one BOUNDSHEET of 4 + 2 + 1 + "o5"; three rows
  EXPECT_EQ(labels, (std::vector<unsigned>{2, 2, 3, 3}));
  EXPECT_EQ(others, std::vector<unsigned>{});
  EXPECT_EQ(sheets, std::vector<unsigned>{9});
  EXPECT_EQ(dims, std::vector<unsigned>{3});
  reading back;
  read_file(back, 48, out);
  ASSERT_EQ(back.rc, 0) << back.msg;
  EXPECT_EQ(back.rows, (rows_t{{"zzz", "1"}, {"zzz", "11"}}));

  // BIFF2: a plain file; the cells keep their pattern's three attribute bytes
  R b;
  // In BIFF2 three attribute bytes stand in place of the XF index. The pattern's number goes in
  // the first, which is how the cells are recognised below.
  auto cell2 = [](unsigned row, unsigned col, int xf) { return R::u16(row) + R::u16(col) + std::string{static_cast<char>(xf), 0, 0}; };
  auto label2 = [&](unsigned row, unsigned col, int xf, const std::string &text) {
    // The length of a BIFF2 label takes a single byte.
    b.rec(0x0004, cell2(row, col, xf) + std::string(1, static_cast<char>(text.size())) + text);
  };
  b.rec(0x0009, R::u16(2) + R::u16(0x10));
  b.rec(0x0000, R::u16(0) + R::u16(4) + R::u16(0) + R::u16(3));
  b.rec(0x0008, std::string(16, '\0'));  // a ROW record: dropped from the plain output
  label2(0, 0, 0, "!COLTOP");
  label2(1, 1, 5, "t");
  label2(1, 2, 5, "n");
  label2(2, 0, 0, "!DATALINE");
  label2(3, 1, 6, "w");
  b.rec(0x0003, cell2(3, 2, 7) + R::f64(1));
  b.rec(0x000A, "");
  style = dir + "/s2.xls", out = dir + "/o2.xls";
  write_plain(style, b.b);
  h = DCV_OpenEnvironment();
  DCV_SetOption(h, 101, 0, style.c_str());
  ASSERT_EQ(write_records(h, 48, out, 2, 1, true, "ab"), 0) << DCV_GetErrorMsg(h);
  DCV_CloseEnvironment(h);
  // The output is read as a plain file, since BIFF2 has no compound file around it.
  recs = parse_records(slurp(out));
  std::vector<std::pair<unsigned, int>> cells;
  for (auto &[type, body] : recs)
    if (type == 0x0004 || type == 0x0003) cells.push_back({type, body[4]});
  // Both names carry 5 from the column top. The text takes 6 and the number 7, each from its own
  // column of the data line.
  EXPECT_EQ(cells, (std::vector<std::pair<unsigned, int>>{{4, 5}, {4, 5}, {4, 6}, {3, 7}}));
  // our column widths (two widths) before DIMENSIONS, whose last row is 2; no ROW, no WINDOW2
  ASSERT_GE(recs.size(), 4u);
  EXPECT_EQ((std::vector<unsigned>{recs[0].first, recs[1].first, recs[2].first, recs[3].first}),
            (std::vector<unsigned>{0x0009, 0x0024, 0x0024, 0x0000}));
  // One row of names and one record make 2.
  EXPECT_EQ(rle_uint2(recs[3].second.data() + 2), 2u);
  EXPECT_EQ(recs.back().first, 0x000Au);
  for (auto &rc : recs) EXPECT_TRUE(rc.first != 0x0008 && rc.first != 0x023E) << rc.first;

  // writes that fail (a file-size limit of 100 bytes) fail the output and leave no file
  struct rlimit old_limit, small{100, 100};
  getrlimit(RLIMIT_FSIZE, &old_limit);
  small.rlim_max = old_limit.rlim_max;
  auto old_handler = signal(SIGXFSZ, SIG_IGN);
  // The two style sheets lead to different kinds of output, a compound file and a plain one, and
  // both have to notice the failed write.
  for (const char *name : {"/s5.xls", "/s2.xls"}) {
    h = DCV_OpenEnvironment();
    DCV_SetOption(h, 101, 0, (dir + name).c_str());
    std::string small_out = dir + "/small.xls";
    setrlimit(RLIMIT_FSIZE, &small);
    int r = write_records(h, 48, small_out, 2, 40);
    setrlimit(RLIMIT_FSIZE, &old_limit);
    EXPECT_NE(r, 0) << name;
    EXPECT_EQ(access(small_out.c_str(), F_OK), -1) << name;
    DCV_CloseEnvironment(h);
  }
  signal(SIGXFSZ, old_handler);
}

// A Lotus release 3/4 sheet with cell-format records: row 1 of sheet 0 in
// formats 0x22 (currency, 2 decimals) for columns 0 to 2 and 0x72 (date)
// after them; row 2 shares row 1's block.
std::string wk3_with_formats() {
  auto c3 = [](int row, int col) { return R::u16(row) + std::string(1, '\0') + std::string(1, static_cast<char>(col)); };
  R w;
  w.rec(0, R::u16(0x1000) + R::u16(4) + c3(0, 0) + c3(2, 3) + std::string(8, '\0'));
  // A group is four format bytes. The high bit in the fourth says that a repeat count follows: 2
  // more columns after the first, so 0 to 2 are currency. The second group has no count and goes
  // on from column 3.
  std::string groups = std::string{0x22, 0, 0, static_cast<char>(0x80), 2} + std::string{0x72, 0, 0, 0};
  w.rec(19, std::string{0, 0} + R::u16(1) + groups);
  // The first two bytes are kind and sheet. Kind 2 stores no formats: it gives its own row, 2, and
  // then the sheet and row, 0 and 1, whose formats it shares.
  w.rec(19, std::string{0, 2} + R::u16(2) + R::u16(0) + R::u16(1));
  w.rec(22, c3(0, 0) + "'!COLTOP" + std::string(1, '\0'));
  // The word 2 is the number 1; the values do not matter here, just the formats.
  for (int col = 1; col < 4; col++) w.rec(24, c3(1, col) + R::u16(2));
  w.rec(24, c3(2, 2) + R::u16(2));
  w.rec(1, "");
  return w.b;
}

TEST(WorksheetLotus, ReleaseThreeFormatsWhenCollected) {
  std::string dir = temp_dir(), path = dir + "/f.wk3";
  write_plain(path, wk3_with_formats());
  int h = DCV_OpenEnvironment();
  td *t = get_handle_to_td(h);
  for (int collect : {0, 1}) {
    std::unique_ptr<wks_reader> rd;
    ASSERT_EQ(open_worksheet(t, rd, path.c_str()), 1);
    // Set after opening and before the first item, since the format records come ahead of the
    // cells and would already be past.
    rd->collect_fmts = collect;
    std::vector<std::tuple<int, int, int, int>> got;  // row, column, kind, decimals
    while (rd->next(rd.get()) == 0 && rd->kind != WK_EOF) {
      if (!rd->is_cell || rd->kind != WK_NUMBER) continue;
      // The format is worked out on request for the current cell, so kind and decimals are read
      // right after this call.
      rd->fmt(rd.get());
      got.push_back({rd->row, rd->col, rd->fkind, rd->dec});
    }
    using F = std::vector<std::tuple<int, int, int, int>>;
    // Cell (2, 2) gets currency through the shared block. Column 3 is a date with -1 for its
    // decimals, and without collecting, the cells are all general.
    if (collect) EXPECT_EQ(got, (F{{1, 1, FK_CURRENCY, 2}, {1, 2, FK_CURRENCY, 2}, {1, 3, FK_DATE, -1}, {2, 2, FK_CURRENCY, 2}}));
    else EXPECT_EQ(got, (F{{1, 1, FK_GENERAL, -1}, {1, 2, FK_GENERAL, -1}, {1, 3, FK_GENERAL, -1}, {2, 2, FK_GENERAL, -1}}));
  }
  // read as a style sheet, the pattern cells carry the collected formats;
  // the Excel writer refuses a style sheet that is no Excel workbook
  style_record st;
  ASSERT_EQ(style_read_sheet(t, path.c_str(), st), 0);
  // The column decides the type: 2 is numb-g and gets the currency pattern, while ST_NUMB0 stands
  // in column 3, the date.
  EXPECT_EQ(st.pat[PART_COLTOP][ST_NUMBG].fkind, FK_CURRENCY);
  EXPECT_EQ(st.pat[PART_COLTOP][ST_NUMBG].dec, 2);
  EXPECT_EQ(st.pat[PART_COLTOP][ST_NUMB0].fkind, FK_DATE);
  DCV_SetOption(h, 101, 0, path.c_str());
  EXPECT_LT(write_records(h, 48, dir + "/o.xls", 1, 1), 0);
  EXPECT_EQ(std::string(DCV_GetErrorMsg(h)), "Cannot use style sheet: " + path + " is not an Excel workbook");
  EXPECT_EQ(access((dir + "/o.xls").c_str(), F_OK), -1);
  DCV_CloseEnvironment(h);
}

TEST(WorksheetWriters, SharedStringsContinue) {
  xstring_table tab;
  std::string big(9000, 't');
  // The result is the string's index. Storing a again gives 0 and not 2, as equal texts share one
  // entry.
  EXPECT_EQ(store_xstring(&tab, "a", 1), 0u);
  EXPECT_EQ(store_xstring(&tab, big.data(), big.size()), 1u);
  EXPECT_EQ(store_xstring(&tab, "a", 1), 0u);
  uint64_t refs = 9;
  EXPECT_EQ(get_xstring_count(&tab, &refs), 2u);
  // Three calls to store count as three references to two strings. The starting value of 9 shows
  // that the count is set and not added to, and a null table sets it to 0.
  EXPECT_EQ(refs, 3u);
  EXPECT_EQ(get_xstring_count(nullptr, &refs), 0u);
  EXPECT_EQ(refs, 0u);
  uint32_t len = 0;
  EXPECT_EQ(std::string(get_xstring_string_len(&tab, 1, &len)), big);
  EXPECT_EQ(len, 9000u);
  // An index past the last string gives an empty text and a length of 0, not a null pointer.
  EXPECT_STREQ(get_xstring_string_len(&tab, 2, &len), "");
  EXPECT_EQ(len, 0u);
  std::string path = temp_dir() + "/sst";
  io_stream *m = io_std_open(nullptr, path.c_str(), "wb", 8192);
  ASSERT_NE(m, nullptr);
  ASSERT_EQ(write_xstrings(&tab, m), 0);
  io_close(m);
  std::string bytes = slurp(path);
  auto recs = parse_records(bytes);
  ASSERT_EQ(recs.size(), 3u);
  EXPECT_EQ(recs[0].first, 0xFCu);
  // 8,224 bytes is the largest body a BIFF8 record may have, so the long string has to be split
  // inside its text.
  EXPECT_EQ(recs[0].second.size(), 8224u);
  EXPECT_EQ(rle_uint4(recs[0].second.data()), 3u);
  EXPECT_EQ(rle_uint4(recs[0].second.data() + 4), 2u);
  // The first record takes 8,209 of the 9,000 characters. The other 791 and one option byte make
  // the 792 bytes of this one.
  EXPECT_EQ(recs[1].first, 0x3Cu);
  EXPECT_EQ(recs[1].second[0], '\0');  // the continuation restates 8-bit characters
  // 8 + (3 + 1) + 3 characters' header and text: 8224 - 15 characters in the SST, the rest after the option byte
  EXPECT_EQ(recs[1].second.size(), 1 + (9000 - (8224 - 15)));
  EXPECT_EQ(recs[2].first, 0xFFu);
}

// The reader's routines behind the DCV_ worksheet calls, on a workbook that
// LibreOffice wrote (its sheet and cells as xlrd reads them: one sheet
// "source" of 26 rows and 5 columns, no named ranges).
TEST(WorksheetCore, ReadingRoutinesOnAnOutsideWorkbook) {
  int h = DCV_OpenEnvironment();
  td *t = get_handle_to_td(h);
  char buf[DCV_MAX_DATASTR];
  // nothing open yet
  EXPECT_EQ(get_page_count(t), 0);
  EXPECT_EQ(get_page_names(t, 0, buf), -1);
  EXPECT_EQ(get_range_name(t, 0, buf), -1);
  EXPECT_EQ(cell_get_nrows(t, 0), -2);
  EXPECT_EQ(cell_get_col_widths(t, reinterpret_cast<unsigned char *>(buf)), -1);
  EXPECT_EQ(set_wks_nrow(t, 3, 0), -1);  // not a names mode
  // Mode 1 means that no row holds names and they are made up. It is set back to 0 below, so that
  // the dictionary takes its names from the first row.
  ASSERT_EQ(set_wks_nrow(t, 1, 0), 0);
  EXPECT_EQ(dcv_wks_names_madeup(t), 1);
  EXPECT_EQ(DCV_GetWksNameStat(h), 1);
  ASSERT_EQ(set_wks_nrow(t, 0, 0), 0);
  EXPECT_EQ(dcv_wks_names_madeup(t), 0);
  std::string xls = std::string(VOREL_TEST_DIR) + "/fixtures/libreoffice.xls";
  ASSERT_EQ(DCV_OpenInputFile(h, 48, xls.c_str()), 0) << DCV_GetErrorMsg(h);
  EXPECT_EQ(get_page_count(t), 1);
  EXPECT_EQ(get_page_names(t, 0, buf), 6);
  EXPECT_STREQ(buf, "source");
  EXPECT_EQ(get_page_names(t, 1, buf), 0);  // no such sheet: no name
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(DCV_GetWksPageName(h, 1, buf), 6);  // which the interface call names itself
  EXPECT_STREQ(buf, "Sheet2");
  EXPECT_EQ(get_range_count(t), 0);
  EXPECT_EQ(get_range_name(t, 0, buf), 0);
  EXPECT_EQ(get_range_range(t, 0, buf), 0);
  EXPECT_EQ(get_wks_start_row(t), 0);
  EXPECT_EQ(get_data_start_sheet(t), 0);
  ASSERT_EQ(DCV_ReadDict(h), 5);
  // The 26 rows include the names, so the last row handle belongs to row 25. Row 26 gives -1, and
  // a sheet that does not exist gives -2.
  EXPECT_EQ(cell_get_nrows(t, 0), 26);
  EXPECT_EQ(cell_get_nrows(t, 1), -2);
  EXPECT_EQ(cell_get_rowhandle(t, 0, 26), -1);
  EXPECT_EQ(cell_get_rowhandle(t, 1, 0), -2);
  // Cells are reached through a row handle and not a row number, so the handles are taken first
  // and used in the calls that follow.
  int r0 = cell_get_rowhandle(t, 0, 0), r1 = cell_get_rowhandle(t, 0, 1), r2 = cell_get_rowhandle(t, 0, 2);
  ASSERT_GE(r0, 0);
  EXPECT_EQ(cell_get_ncols_in_row(t, r0), 5);
  EXPECT_EQ(cell_get_ncols_in_row(t, -1), -2);
  EXPECT_EQ(cell_get_data_str(t, r0, 0, buf), 4);
  EXPECT_STREQ(buf, "item");
  // A column beyond the row gives -1 and a handle that names no row -2, the same pair of answers
  // as for rows and sheets.
  EXPECT_EQ(cell_get_data_str(t, r0, 5, buf), -1);
  EXPECT_EQ(cell_get_data_str(t, -3, 0, buf), -2);
  void *value = nullptr;
  const char *text = nullptr;
  int type = -1;
  ASSERT_EQ(cell_getvardata(t, r1, 1, &value, &text, &type), 0);
  EXPECT_EQ(type, 1);
  EXPECT_EQ(*static_cast<double *>(value), 318);
  ASSERT_EQ(cell_getvardata(t, r2, 4, &value, &text, &type), 0);
  EXPECT_EQ(type, 2);
  EXPECT_STREQ(text, "fragile, glass");
  EXPECT_EQ(cell_getvardata(t, r1, 9, &value, &text, &type), -1);
  unsigned char widths[256];
  ASSERT_EQ(cell_get_col_widths(t, widths), 0);
  for (int c = 0; c < 256; c++) EXPECT_GE(widths[c], 2) << c;  // the default width below 2
  // the settings the DCV_SetWks calls make
  set_wks_min_str_width(t, -4);
  // A negative width is raised to 0.
  EXPECT_EQ(wks_of(t).min_str_width, 0);
  set_wks_all_columns(t, 7);
  // Any value other than 0 is kept as 1.
  EXPECT_EQ(wks_of(t).keep_empty, 1);
  return_all_rows(t, 1);
  EXPECT_EQ(wks_of(t).ret_all_rows, 1);
  set_start_from_bottom(t, 12);
  set_start_from_bottom(t, -1);  // ignored
  EXPECT_EQ(wks_of(t).from_bottom, 12);
  DCV_CloseFiles(h);
  DCV_CloseEnvironment(h);
}

}  // namespace
