// Dates, the delimited text reader and the filter language.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "dcv.h"

using namespace dcv;

namespace {

// mkstemp replaces the X's in tmpl in place, so the text returned is the path of the file it made.
// Binary mode writes the content byte for byte. The caller owns the file and has to unlink it.
std::string temp_file(const std::string &content) {
  char tmpl[] = "/tmp/dcvtextXXXXXX";
  int fd = mkstemp(tmpl);
  FILE *f = fdopen(fd, "wb");
  fwrite(content.data(), 1, content.size(), f);
  fclose(f);
  return tmpl;
}

// Takes the month as 1 to 12 and lowers it by one, because date_parts counts months from 0.
// Zeroing p leaves the time at midnight, and flags 1 marks a date without a time, so the result is
// a whole number of days such as 36526 for 2000-01-01.
double day_of(int y, int m, int d) {
  date_parts p{};
  p.year = y;
  p.month = m - 1;
  p.day = d;
  p.flags = 1;
  double v;
  EXPECT_EQ(to_dcvdate(&p, &v), 0);
  return v;
}

// Day 0 is 1899-12-30, and the fraction runs forward from midnight also below zero. So -0.75 is
// day -1 plus 0.25, which is 06:00 on the 29th, and -1.25 is day -2 plus 0.75, which is 18:00 on
// the 28th.
TEST(Dates, DayNumbers) {
  struct { double v; int y, m, d, hh, mi; } cases[] = {
      {0, 1899, 12, 30, 0, 0}, {2, 1900, 1, 1, 0, 0}, {36526, 2000, 1, 1, 0, 0},
      {0.5, 1899, 12, 30, 12, 0}, {-0.75, 1899, 12, 29, 6, 0}, {-1.25, 1899, 12, 28, 18, 0},
      {-18259.575555555552, 1850, 1, 1, 10, 11},
  };
  for (auto &c : cases) {
    date_parts p;
    ASSERT_EQ(from_dcvdate(c.v, &p), 0);
    EXPECT_EQ(p.year, c.y) << c.v;
    EXPECT_EQ(p.month + 1, c.m) << c.v;
    EXPECT_EQ(p.day, c.d) << c.v;
    EXPECT_EQ(p.hour, c.hh) << c.v;
    EXPECT_EQ(p.minute, c.mi) << c.v;
  }
  EXPECT_EQ(day_of(2000, 1, 1), 36526);
  // Month 1 is February here. 1900 divides by 100 but not by 400 and has no 29 February, so mkdate
  // refuses it with -1; 2000 divides by 400 and has one.
  date_parts p{};
  p.year = 1900, p.month = 1, p.day = 29;
  EXPECT_EQ(mkdate(&p), -1);
  p.year = 2000;
  EXPECT_GT(mkdate(&p), 0);
  // January 31 plus one month is the last day of February
  p = date_parts{};
  p.year = 2001, p.month = 0, p.day = 31;
  int c = compute_date(mkdate(&p), 0, 1, 0, 0);
  localdate(c, &p);
  EXPECT_EQ(p.month, 1);
  EXPECT_EQ(p.day, 28);
}

// A null pattern gives the same text as "%x" and drops the half day of 36526.5. A 0 after the
// percent sign pads to two digits: 0.75 of a day is 18:00, written "06:00 PM". In the longest row
// the fraction .497164352 times 86400 is 42955 seconds, which is 11:55:55.
TEST(Dates, Formatting) {
  struct { double v; const char *pat, *want; } cases[] = {
      {2, "%A %d %B %Y", "Monday 1 January 1900"},
      {0.75, "%0I:%0M %p", "06:00 PM"},
      {36526, "%x", "01/01/2000"},
      {36526.5, nullptr, "01/01/2000"},
      {36160.497164352, "%0m/%0d/%Y %0H:%0M:%0S", "12/31/1998 11:55:55"},
      {36526, "%j %y %3", "001 00 Jan"},
  };
  for (auto &c : cases) {
    char buf[128];
    fmt_dcvdate(&c.v, c.pat, builtin_date_names, 0, buf, sizeof buf);
    EXPECT_STREQ(buf, c.want) << c.v;
  }
  char buf[8];
  // Day -700000 lies before 0001-01-01, which is day -693593. buf is not initialised, so finding
  // it empty shows that the failing call itself wrote the terminator.
  double bad = -700000;
  EXPECT_EQ(fmt_dcvdate(&bad, "%x", builtin_date_names, 0, buf, sizeof buf), -1);
  EXPECT_STREQ(buf, "");
}

// The cutoff places two-digit years and comes either as a full year or as a short number: with
// 1950, 49 becomes 2049 while 50 becomes 1950; with 20, 04 and 19 become 2004 and 2019. A time
// without a date falls on 1960-01-01, ".5" seconds are 500 milliseconds, and 12:10 AM is hour 0.
// Flags are 1 for a date, 2 for a time and 3 for both.
TEST(Dates, Parsing) {
  struct { const char *text, *pat; int cutoff; int ok, y, m, d, hh, mi, ss, ms, flags; } cases[] = {
      {"3/7/04 14:05", nullptr, 20, 0, 2004, 3, 7, 14, 5, 0, 0, 3},
      {"1/2/49", "%m/%d/%y", 1950, 0, 2049, 1, 2, 0, 0, 0, 0, 1},
      {"1/2/50", "%m/%d/%y", 1950, 0, 1950, 1, 2, 0, 0, 0, 0, 1},
      {"1/2/19", "%m/%d/%y", 20, 0, 2019, 1, 2, 0, 0, 0, 0, 1},
      {"12:30:15.5 PM", "%H:%M[:%S[.%N]][%p]", 20, 0, 1960, 1, 1, 12, 30, 15, 500, 2},
      {"12:10 AM", "%H:%M[:%S[.%N]][%p]", 20, 0, 1960, 1, 1, 0, 10, 0, 0, 2},
      {"7 March 2001", "%d %m %Y", 20, 0, 2001, 3, 7, 0, 0, 0, 0, 1},
      {"", nullptr, 20, -1, 0, 0, 0, 0, 0, 0, 0, 0},
      {"12", nullptr, 20, -1, 0, 0, 0, 0, 0, 0, 0, 0},
      {"1.5", nullptr, 20, -1, 0, 0, 0, 0, 0, 0, 0, 0},
      {"3/7/04 junk", nullptr, 20, -1, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  for (auto &c : cases) {
    date_parts p;
    int r = parse_date(builtin_date_names, c.pat, c.text, &p, c.cutoff);
    EXPECT_EQ(r, c.ok) << c.text;
    // p is not initialised before the call, so after a refused text there is nothing in it to
    // compare; the zeros in those rows are only filler.
    if (r != 0) continue;
    EXPECT_EQ(p.year, c.y) << c.text;
    EXPECT_EQ(p.month + 1, c.m) << c.text;
    EXPECT_EQ(p.day, c.d) << c.text;
    EXPECT_EQ(p.hour, c.hh) << c.text;
    EXPECT_EQ(p.minute, c.mi) << c.text;
    EXPECT_EQ(p.second, c.ss) << c.text;
    EXPECT_EQ(p.msec, c.ms) << c.text;
    EXPECT_EQ(p.flags, c.flags) << c.text;
  }
}

// One environment per test, closed on every way out of it, with its files closed first. h has to
// be declared before t, because members are initialised in the order of their declaration and t is
// looked up from h.
struct Env {
  int h;
  td *t;
  Env() : h(DCV_OpenEnvironment()), t(get_handle_to_td(h)) {}
  ~Env() {
    DCV_CloseFiles(h);
    DCV_CloseEnvironment(h);
  }
};

// Digits and decimals are counted over the whole text, exponent included: "-1.5E-3" has 3 digits,
// 2 of them after the point, and the comma in "1,234.50" counts for nothing. A misplaced minus
// sign gives reason 1, stray letters give reason 2. With extended missing values a point and a
// letter give 1 plus the letter's place in the alphabet, so .b is 3 and .z is 27, while a lone
// point stays 1.
TEST(Delimited, NumberParser) {
  Env e;
  struct { const char *text; bool ext; double v; int miss, dec, dig, reason; } cases[] = {
      {"1,234.50", false, 1234.5, 0, 2, 6, 0},
      {"12-", false, 0, 1, 0, 0, 1},
      {"1-2", false, 0, 1, 0, 0, 1},
      {"12abc", false, 0, 1, 0, 0, 2},
      {"-1.5E-3", false, -0.0015, 0, 2, 3, 0},
      {"$-42", false, -42, 0, 0, 2, 0},
      {".b", true, 0, 3, 0, 0, 0},
      {"._", true, 0, 29, 0, 0, 0},
      {" .z ", true, 0, 27, 0, 0, 0},
      {".", true, 0, 1, 0, 0, 0},
      {".b", false, 0, 1, 0, 0, 2},
  };
  for (auto &c : cases) {
    // Set anew for each row, because one environment serves them all and the mode of one row would
    // otherwise carry over to the next.
    DCV_SetNaString(e.h, 1, c.ext ? "EXTENDED" : "");
    int miss, dec, dig, reason;
    double v = bnumb(e.t, c.text, 255, &miss, &dec, &dig, &reason);
    EXPECT_EQ(miss, c.miss) << c.text;
    EXPECT_EQ(reason, c.reason) << c.text;
    if (c.miss == 0) {
      EXPECT_DOUBLE_EQ(v, c.v) << c.text;
      EXPECT_EQ(dec, c.dec) << c.text;
      EXPECT_EQ(dig, c.dig) << c.text;
    }
  }
  // A missing-value text of twelve characters is refused.
  EXPECT_EQ(DCV_SetNaString(e.h, 1, "twelve chars"), -1);
}

// Splits a line by calling getmmfield until its cursor reaches the end, each call starting where
// the last one stopped. The line is first copied into a writable buffer, since the function takes
// plain char pointers. The "q:" prefix keeps a quoted empty field apart from one with nothing in
// it.
std::vector<std::string> fields(td *t, const std::string &line) {
  std::vector<char> buf(line.begin(), line.end());
  // end points at this 0 byte, so the last field can be read as a C string too.
  buf.push_back(0);
  char *cur = buf.data(), *end = buf.data() + line.size();
  std::vector<std::string> out;
  while (cur < end) {
    char *f;
    int q;
    cur = getmmfield(t, cur, end, &f, &q);
    out.push_back(std::string(q ? "q:" : "") + f);
  }
  return out;
}

// Doubled quotes inside a quoted field become one. A quote that is not followed by a delimiter is
// kept as text, as in it"s, and a field whose quote is never closed runs to the end of the line,
// comma included. Blanks around unquoted fields are dropped.
TEST(Delimited, FieldSplitting) {
  Env e;
  using V = std::vector<std::string>;
  struct { const char *line; V want; } cases[] = {
      {"\"a,b\",1", {"q:a,b", "1"}},
      {"\"say \"\"hi\"\"\",2", {"q:say \"hi\"", "2"}},
      {"\"\",3", {"q:", "3"}},
      {"\"it\"s\",4", {"q:it\"s", "4"}},
      {"\"open, end", {"q:open, end"}},
      {"1,,,2", {"1", "", "", "2"}},
      {" x , y ", {"x", "y"}},
  };
  for (auto &c : cases) EXPECT_EQ(fields(e.t, c.line), c.want) << c.line;
}

// Holds a delimited file and the environment that reads it. The constructor only writes the file,
// so a test can set its options through e.h before it calls open(), which is when they take effect
// on the dictionary.
struct Reader {
  Env e;
  std::string path;
  int n = 0;
  explicit Reader(const std::string &content) : path(temp_file(content)) {}
  // Returns the number of variables. -100 sets a file that did not open apart from a dictionary
  // pass that failed, which returns its own negative code; after either, the reader is not made
  // ready for records.
  int open() {
    if (DCV_OpenInputFile(e.h, 18, path.c_str()) != 0) return -100;
    n = DCV_ReadDict(e.h);
    if (n >= 0) DCV_InitReadOnly(e.h);
    return n;
  }
  // Reads on from the current record and joins the values of each with "|". Any result other than
  // 0 ends the loop, an error as much as the end of the data, so a test that cares which it was
  // calls DCV_ReadRecord itself. Dates are not text and come out as day numbers.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    while (DCV_ReadRecord(e.h) == 0) {
      std::string row;
      for (int i = 0; i < n; i++) {
        char buf[DCV_MAX_DATASTR];
        if (i) row += "|";
        // Missing is asked first, so that no value is fetched for such a variable. In the text
        // branch the comma operator fills buf and then yields it for the append.
        if (DCV_GetVarMissing(e.h, i)) row += "NA";
        else if (DCV_GetVarType(e.h, i) == 2) row += (DCV_CopyVarDataStr(e.h, i, buf), buf);
        else {
          double d;
          void *p;
          int ty;
          // The data come back as the eight bytes of a double, also for a column whose target type
          // is long. memcpy reads them without relying on the alignment of p.
          DCV_GetVarData(e.h, i, &p, &ty);
          memcpy(&d, p, 8);
          char g[64];
          dcv_gfmt(g, d);
          row += g;
        }
      }
      out.push_back(row);
    }
    return out;
  }
  // This body runs before the destructor of e, so the name is removed while the file may still be
  // open. POSIX allows that, and the data stay until the last handle is closed.
  ~Reader() { unlink(path.c_str()); }
};

TEST(Delimited, SensingAndRecords) {
  // The quoted comma must not split "Smith, J", whose 8 characters without the quotes give the
  // width of name. The empty field that ends the same line must still count as a fourth, missing
  // value.
  Reader r("name,age,when,score\nBob,42,3/7/04,1.5\n\"Smith, J\",17,12/31/1999,\nAnn,12345,1/1/2000,2.25\n");
  ASSERT_EQ(r.open(), 4);
  struct { const char *name; int type, width, dec; } want[] = {
      {"name", 2, 8, 0}, {"age", 1, 5, 0}, {"when", 4, 10, 0}, {"score", 1, 4, 2}};
  for (int i = 0; i < 4; i++) {
    EXPECT_STREQ(DCV_GetVarName(r.e.h, i), want[i].name);
    EXPECT_EQ(DCV_GetVarType(r.e.h, i), want[i].type) << i;
    EXPECT_EQ(DCV_GetVarPrintWidth(r.e.h, i), want[i].width) << i;
    EXPECT_EQ(DCV_GetVarNDec(r.e.h, i), want[i].dec) << i;
  }
  EXPECT_EQ(DCV_GetTType(r.e.h, 1), 3);  // long
  auto rows = r.rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], "Bob|42|" + std::to_string(static_cast<int>(day_of(2004, 3, 7))) + "|1.5");
  // 36525 is 31 December 1999, the day before 36526.
  EXPECT_EQ(rows[1], "Smith, J|17|36525|NA");
  EXPECT_EQ(DCV_GetPercentTransferred(r.e.h), -1);
}

TEST(Delimited, TypesWidthsAndOptions) {
  {
    // The 16 digits in the first record make column b text, although its other values are short
    // numbers. The width of column a comes from 67890 in the last record, not from the first.
    Reader r("a,b\n12,1234567890123456\n345,1\n67890,2\n");
    ASSERT_EQ(r.open(), 2);
    EXPECT_EQ(DCV_GetTType(r.e.h, 0), 3);
    EXPECT_EQ(DCV_GetVarPrintWidth(r.e.h, 0), 5);
    EXPECT_EQ(DCV_GetVarType(r.e.h, 1), 2);
  }
  {
    // With option 11 set to 1 the run of three commas separates just two fields; the next block
    // reads the same data without it and gets four.
    Reader r("1,,,2\n3,,,4\n");
    DCV_SetOption(r.e.h, 11, 1, nullptr);
    ASSERT_EQ(r.open(), 2);
  }
  {
    Reader r("1,,,2\n3,,,4\n");
    ASSERT_EQ(r.open(), 4);
    // The first line holds no names, so it has to come back as the first record and not be used up
    // as a header.
    EXPECT_EQ(r.rows()[0], "1|NA|NA|2");
  }
  {
    // Columns are counted from 1 and both ends belong to the range, so 2 to 3 keeps b and c. The
    // two zeros leave the rows unrestricted.
    Reader r("a,b,c,d,e\n1,2,3,4,5\n");
    DCV_TxtSetRange(r.e.h, 0, 0, 2, 3);
    ASSERT_EQ(r.open(), 2);
    EXPECT_STREQ(DCV_GetVarName(r.e.h, 0), "b");
    EXPECT_EQ(r.rows()[0], "2|3");
  }
  {
    // A last column beyond the data is cut to what is there: 2 to 10 of five columns leaves four.
    Reader r("a,b,c,d,e\n1,2,3,4,5\n");
    DCV_TxtSetRange(r.e.h, 0, 0, 2, 10);
    ASSERT_EQ(r.open(), 4);
  }
  {
    // Order 2 is day, month, year, so 15/3/98 is 15 March 1998; read month first it would be no
    // date at all.
    Reader r("d\n15/3/98\n");
    DCV_TxtDatePunct(r.e.h, '/');
    DCV_TxtDateOrder(r.e.h, 2);
    DCV_TxtReadVnames(r.e.h, 1);
    ASSERT_EQ(r.open(), 1);
    EXPECT_EQ(r.rows()[0], std::to_string(static_cast<int>(day_of(1998, 3, 15))));
    double v;
    int type = 0;
    // From here get_date is called directly on the same environment. The day-first order is still
    // in force and only the separator changes, so "3 MAR 98" is 3 March.
    DCV_TxtDatePunct(r.e.h, ' ');
    EXPECT_EQ(get_date(r.e.t, &v, "3 MAR 98", 255, &type), 0);
    EXPECT_EQ(v, day_of(1998, 3, 3));
    // a year of more than two written digits is the year as written
    EXPECT_EQ(get_date(r.e.t, &v, "3 MAR 0098", 255, &type), 0);
    EXPECT_EQ(v, day_of(98, 3, 3));
    EXPECT_EQ(get_date(r.e.t, &v, "1 JAN 0001", 255, &type), 0);
    EXPECT_EQ(v, -693593.0);  // 0001-01-01 is 693593 days before 1899-12-30
  }
  {
    Reader r("x;y;z\n1;2;3\n4;5;6\n7;8;9\n");
    DCV_TxtDelimiter(r.e.h, 0);
    ASSERT_EQ(r.open(), 3);
    EXPECT_EQ(r.rows()[2], "7|8|9");
  }
  {
    // A sensed blank: fields lined up with runs of blanks, no phantom columns.
    Reader r("a b c\n1   2  3\n4 5    6\n");
    DCV_TxtDelimiter(r.e.h, 0);
    ASSERT_EQ(r.open(), 3);
    EXPECT_EQ(r.rows(), (std::vector<std::string>{"1|2|3", "4|5|6"}));
  }
  {
    // A sensed comma keeps an empty field in its own column.
    Reader r("a,b,c\n1,,3\n4,5,\n");
    DCV_TxtDelimiter(r.e.h, 0);
    ASSERT_EQ(r.open(), 3);
    EXPECT_EQ(r.rows(), (std::vector<std::string>{"1|NA|3", "4|5|NA"}));
  }
  {
    // The line is longer than the default width of 4096, yet it is read, because the dictionary
    // pass has met it. LineCeilings shows the opposite case, where that pass stops before the long
    // line.
    std::string wide(5000, 'w');
    Reader r("s\n" + wide + "\nv\n");
    DCV_TxtReadVnames(r.e.h, 1);
    ASSERT_EQ(r.open(), 1);
    auto rows = r.rows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], "v");
  }
}

// Each DCV_Txt call and text option code sets the fields of its setter.
TEST(TextOptions, SettersThroughTheirCalls) {
  int h = DCV_OpenEnvironment();
  td *t = get_handle_to_td(h);
  ASSERT_NE(t, nullptr);
  // A reference into the live environment, so every check below sees what the call before it
  // stored. Settings build up from one call to the next, which makes the order of the lines
  // matter, and o must not be used once the environment is closed.
  const text_opts &o = t->txt;
  // the defaults
  EXPECT_EQ(o.delimiter, ',');
  EXPECT_EQ(o.quote, '"');
  EXPECT_EQ(o.max_width, 4096);
  EXPECT_EQ(o.max_cols, 255);
  EXPECT_EQ(get_date_order(t), 1);
  DCV_TxtDelimiter(h, ';');
  EXPECT_EQ(o.delimiter, ';');
  EXPECT_EQ(o.out_delimiter, ';');
  EXPECT_EQ(o.sense_delimiter, 0);
  DCV_TxtDelimiter(h, 0);  // sense it from the data; the characters stay
  EXPECT_EQ(o.sense_delimiter, 1);
  EXPECT_EQ(o.delimiter, ';');
  DCV_SetOption(h, 17, '\t', nullptr);  // the input side alone
  EXPECT_EQ(o.delimiter, '\t');
  EXPECT_EQ(o.out_delimiter, ';');
  EXPECT_EQ(o.sense_delimiter, 0);
  DCV_SetOption(h, 18, '|', nullptr);  // the output side alone
  EXPECT_EQ(o.out_delimiter, '|');
  EXPECT_EQ(o.delimiter, '\t');
  DCV_TxtQuoteChar(h, '\'');
  EXPECT_EQ(o.quote, '\'');
  EXPECT_EQ(o.out_quote, '\'');
  DCV_SetOption(h, 19, ' ', nullptr);  // a space: input fields are never quoted
  EXPECT_EQ(o.quote, 0);
  EXPECT_EQ(o.out_quote, '\'');
  DCV_SetOption(h, 20, '"', nullptr);
  EXPECT_EQ(o.out_quote, '"');
  DCV_TxtQuoteChar(h, ' ');
  EXPECT_EQ(o.out_quote, 0);
  DCV_TxtDateOrder(h, 3);
  EXPECT_EQ(get_date_order(t), 3);
  // Order 3 puts the year first; positions count from 0.
  EXPECT_EQ(o.year_pos, 0);
  DCV_TxtDateOrder(h, 7);  // not an order: nothing changes
  EXPECT_EQ(get_date_order(t), 3);
  // Choosing an order does not count as choosing a separator; only the next call sets this mark.
  EXPECT_EQ(o.date_punct_set, 0);
  DCV_TxtDatePunct(h, '-');
  EXPECT_EQ(o.date_punct, '-');
  EXPECT_EQ(o.date_punct_set, 1);
  DCV_TxtCurrencyMark(h, '#');
  DCV_TxtDecimalPoint(h, ',');
  DCV_Txt000Punct(h, '.');
  DCV_TxtWriteSchema(h, 0);
  DCV_TxtWriteCentury(h, 0);
  EXPECT_EQ(o.currency_mark, '#');
  EXPECT_EQ(o.dec_point, ',');
  EXPECT_EQ(o.punct_000, '.');
  EXPECT_EQ(o.schema_out, 0);
  EXPECT_EQ(o.write_cent, 0);
  DCV_TxtMaxCols(h, 10);
  // One more than the number asked for is stored.
  EXPECT_EQ(o.max_cols, 11);
  // A row number both fixes the row of the names and turns sensing off; -1 turns sensing back on.
  DCV_TxtReadVnames(h, 3);
  EXPECT_EQ(o.sense_vnames, 0);
  EXPECT_EQ(o.vname_row, 3);
  DCV_TxtReadVnames(h, -1);
  EXPECT_EQ(o.sense_vnames, 1);
  DCV_TxtWriteVnames(h, 0);
  EXPECT_EQ(o.write_vnames, 0);
  DCV_TxtLookMaxLines(h, 40);
  EXPECT_EQ(o.look_max_lines, 40);
  DCV_TxtLookMaxLines(h, -5);
  EXPECT_EQ(o.look_max_lines, 0);  // every line
  DCV_TxtMaxLineWidth(h, 128);
  EXPECT_EQ(o.max_width, 4096);  // 128 or less leaves it
  DCV_TxtMaxLineWidth(h, 129);
  EXPECT_EQ(o.max_width, 129);
  // The rows come first, then the columns, each as first and last.
  DCV_TxtSetRange(h, 2, 9, 3, 4);
  EXPECT_EQ(o.first_row, 2);
  EXPECT_EQ(o.last_row, 9);
  EXPECT_EQ(o.first_col, 3);
  EXPECT_EQ(o.last_col, 4);
  DCV_CloseEnvironment(h);
}

TEST(Delimited, LineCeilings) {
  // a line beyond the record pass's width is refused with the message
  std::string wide(5000, '7');
  Reader r("a\n1\n" + wide + "\n");
  // Two lines are the header and the 1, so the dictionary pass never sees the 5000-byte line and
  // the record width stays at 4096. The first record is read, and the second fails with -2 instead
  // of being cut short.
  DCV_TxtLookMaxLines(r.e.h, 2);
  ASSERT_EQ(r.open(), 1);
  EXPECT_EQ(DCV_ReadRecord(r.e.h), 0);
  EXPECT_EQ(DCV_ReadRecord(r.e.h), -2);
  EXPECT_STREQ(DCV_GetErrorMsg(r.e.h),
               "Maximum line width (4096) exceeded in ASCII file\nThe offending line was 5000 "
               "bytes long.\n");
  // a file without line ends stops the dictionary pass at the ceiling
  Env e;
  // 17 << 20 is 17825792 bytes, about a million more than the ceiling of 16777216, without a
  // single line end. Option 21 hands the block over, and the name "memory" then opens it in place
  // of a file.
  std::string blob(17 << 20, 'x');
  DCV_SetOption(e.h, 21, static_cast<int>(blob.size()), blob.data());
  ASSERT_EQ(DCV_OpenInputFile(e.h, 18, "memory"), 0);
  EXPECT_EQ(DCV_ReadDict(e.h), -1);
  EXPECT_NE(strstr(DCV_GetErrorMsg(e.h), "Maximum line width (16777216) exceeded"), nullptr);
}

// Each filter over the records of one file: the rows it keeps.
TEST(Filter, Relations) {
  // The records are made to tell the cases apart: X is missing in record 2, SEX is written in both
  // cases, and NAME equals OTHER only in records 1 and 3.
  std::string data =
      "ID,AGE,SEX,X,NAME,OTHER,DIF\n"
      "1,17,M,1,ann,ann,1\n"
      "2,18,F,,bob,eve,1\n"
      "3,30,m,5,max,max,1\n"
      "4,45,X,10,mo,zed,1\n"
      "5,18,f,2,amy,bo,1\n";
  // With "=" a list keeps a record that matches any of its values, with "<>" one that matches
  // none, and "X < 5, 10" does not keep record 3, whose 5 is below 10 only. A missing number sorts
  // below every other, so "X < 0" keeps record 2. Text is compared without regard to case. "&" and
  // "|" have equal rank and work from left to right: "ID = 1 | ID = 2 & AGE > 17" gives just 2,
  // because the age test also applies to record 1, aged 17. Dividing by zero gives 0.
  struct { const char *where; const char *want; } cases[] = {
      {"AGE >= 18 & SEX = 'M', 'F'", "2 3 5"},
      {"SEX = 'm*'", "1 3"},
      {"NAME = 'm?'", "4"},
      {"X <> 1, 2", "2 3 4"},
      {"X < 5, 10", "1 2 5"},
      {"NAME = OTHER", "1 3"},
      {"X = NA", "2"},
      {"X = _missing", "2"},
      {"X < 0", "2"},
      {"X != 1", "2 3 4 5"},
      {"2 + 3 * 4 = 14", "1 2 3 4 5"},
      {"(2 + 3) * 4 = 20", "1 2 3 4 5"},
      {"2 + (3) * 4 = 14", "1 2 3 4 5"},
      {"(X + 1) * 2 > 5", "3 4 5"},  // a missing X gives a missing product, not 2^334
      {"(AGE > 20) | ID = 1", "1 3 4"},
      {"!(SEX = 'M')", "2 4 5"},
      {"ID = 1 | ID = 2 & AGE > 17", "2"},
      {"ID = 1 & AGE = 17 | ID = 2", "1"},
      {"WHERE _rownum <= 2", "1 2"},
      {"edit(\"12345\", \"99-99\") = \"12-34\"", "1 2 3 4 5"},
      {"edit(\"12345\", \"9$9\") = '13'", "1 2 3 4 5"},
      {"7 / 0 = 0 & 7 % 0 = 0 & 7.9 % 2.2 = 1", "1 2 3 4 5"},
      {"concatn(\"ab\", 4, \"c\") = 'ab  c' & concatn(\"abcdef\", 3, \"\") = 'abc'", "1 2 3 4 5"},
      {"insert(\"abcdef\", 2, 1, \"XY\") = 'abXYdef'", "1 2 3 4 5"},
      {"parse(\"a,,b\", 2, \",\") = 'b'", "1 2 3 4 5"},
      {"dayofweek(2) = 2 & year(2) = 0 & month(36526) = 1", "1 2 3 4 5"},
      {"str(3.9) = '3' & val(\"2.5e1\") = 25 & length(NAME) = 2", "4"},
      {"ucase(NAME) = 'ANN' | right(NAME, 2) = 'ax'", "1 3"},
      {"date(100, 1, 1) = 36526", "1 2 3 4 5"},
      {"substring(NAME, 2, 1) = 'm'", "5"},
  };
  for (auto &c : cases) {
    // A fresh reader for each filter, since the loop below reads the file to its end. It is opened
    // before the filter is compiled, because variable names are looked up in the dictionary.
    Reader r(data);
    ASSERT_EQ(r.open(), 7);
    ASSERT_EQ(DCV_ParseWhere(r.e.h, c.where, 1), 0) << c.where << ": " << DCV_GetErrorMsg(r.e.h);
    std::string got;
    while (DCV_ReadRecord(r.e.h) == 0) {
      double id;
      DCV_CopyVarDataNumb(r.e.h, 0, &id);
      got += (got.empty() ? "" : " ") + std::to_string(static_cast<int>(id));
    }
    EXPECT_EQ(got, c.want) << c.where;
  }
}

// By postfix order the nested concat has four texts waiting at once: two finished results and the
// two arguments of the innermost pair. That overflows the operand stack, while the left-nested
// form further down needs only two and compiles. "DIF = 1" is refused even though the data have a
// column DIF.
TEST(Filter, CompileErrors) {
  std::string data = "DIF,S\n1,a\n";
  std::string long_text = "\"" + std::string(255, 'z') + "\" = 'a'";
  std::string nested = "concat(concat(S, S), concat(concat(S, S), concat(concat(S, S), S))) = 'a'";
  struct { std::string where; const char *msg; } cases[] = {
      {"DIF = 1", "relational operator expected"},
      {long_text, "Expression too long"},
      {"NOPE = 1", "Invalid variable name: NOPE"},
      {"S + 1 = 2", "Type inconsistency 2 1"},
      {"nofunc(S) = 1", "Invalid function name"},
      {"left(S) = 'a'", "Wrong number of function arguments"},
      {"(DIF = 1", "Mismatched Parentheses"},
      {nested, "Operand Stack overflow"},
  };
  for (auto &c : cases) {
    Reader r(data);
    ASSERT_EQ(r.open(), 2);
    EXPECT_EQ(DCV_ParseWhere(r.e.h, c.where.c_str(), 1), -1) << c.where;
    std::string m = DCV_GetErrorMsg(r.e.h);
    EXPECT_EQ(m.rfind("Error in Expression: ", 0), 0u) << m;
    EXPECT_NE(m.find(c.msg), std::string::npos) << m;
    // A filter that fails to compile leaves none behind.
    EXPECT_EQ(r.e.t->fp.where, nullptr);
  }
  Reader r(data);
  ASSERT_EQ(r.open(), 2);
  // The bare word is accepted and means no filter, so the call succeeds and the pointer stays
  // null.
  EXPECT_EQ(DCV_ParseWhere(r.e.h, "  where  ", 1), 0);
  EXPECT_EQ(r.e.t->fp.where, nullptr);
  EXPECT_EQ(DCV_ParseWhere(r.e.h, "concat(concat(S, S), S) = 'a'", 1), 0);
  // parse_string is called directly here to reach its own limit: 255 characters between the quotes
  // are too many, 254 are the most it takes. An error may leave it as a thrown Jump, which has to
  // be caught here; the message is then read from the environment.
  std::string konst = "\"" + std::string(255, 'z') + "\"";
  Expr *e = nullptr;
  try {
    parse_string(r.e.t, konst.c_str(), &e);
  } catch (const Jump &) {
  }
  EXPECT_NE(strstr(DCV_GetErrorMsg(r.e.h), "String too long"), nullptr);
  konst = "\"" + std::string(254, 'z') + "\"";
  EXPECT_EQ(parse_string(r.e.t, konst.c_str(), &e), 1);
}

// Filters compile to postfix code: a 0 byte ends it, 8-byte constants sit
// at multiples of 8, and a filter whose code passes 1023 bytes is refused.
TEST(Filter, CompiledCode) {
  // The first and third values differ from 1 and 2 only in their last digits, so a constant that
  // lost precision on its way through the compiler would match no record.
  std::string data = "X\n1.0000000000000566\n2\n2.000000000000113\n";
  Reader r(data);
  ASSERT_EQ(r.open(), 1);
  // list values whose first byte in memory is 0xFF or 0xFE (Python's
  // struct.pack('<d', ...)) are read as values, never as list markers
  ASSERT_EQ(DCV_ParseWhere(r.e.h, "X = 1.0000000000000566, 2.000000000000113", 1), 0) << DCV_GetErrorMsg(r.e.h);
  const std::vector<unsigned char> &code = expr_code(r.e.t->fp.where);
  ASSERT_FALSE(code.empty());
  EXPECT_EQ(code.back(), 0);
  EXPECT_EQ(code[0], 5);  // the number variable
  EXPECT_EQ(code[9], 64);  // number comparison, relation "="
  double first;
  // every double of the list starts at a multiple of 8
  size_t pos = 10 + 1 + code[10];
  EXPECT_EQ(pos % 8, 0u);
  ASSERT_EQ(code[pos], 253);
  // The byte after the marker 253 is again a filler count. From 16, a count of 6 puts the first
  // constant at 16 + 2 + 6 = 24.
  pos += 2 + code[pos + 1];
  EXPECT_EQ(pos % 8, 0u);
  memcpy(&first, &code[pos], 8);
  EXPECT_EQ(first, 1.0000000000000566);
  std::string got;
  for (auto &row : r.rows()) got += row + " ";
  EXPECT_EQ(got, "1.0000000000000566 2.000000000000113 ");  // the first and third records

  // 110 constants of 8 bytes take 880 bytes by themselves, and the markers and filler around them
  // push the code past 1023.
  std::string many = "X = 1";
  for (int k = 2; k <= 110; k++) many += "," + std::to_string(k);
  Reader r2(data);
  ASSERT_EQ(r2.open(), 1);
  EXPECT_EQ(DCV_ParseWhere(r2.e.h, many.c_str(), 1), -1);
  EXPECT_NE(std::string(DCV_GetErrorMsg(r2.e.h)).find("formula buffer overflow"), std::string::npos);
  EXPECT_EQ(r2.e.t->fp.where, nullptr);
}

// samp_fixed(2, 5) keeps exactly 2 of the 5 records. Which two is left to chance, so the test
// compares two runs with the same seed and does not expect particular records.
TEST(Filter, SamplingRepeatsWithTheSeed) {
  std::string data = "ID\n1\n2\n3\n4\n5\n";
  std::string picks[2];
  for (int run = 0; run < 2; run++) {
    Reader r(data);
    // The seed has to be in place before the filter draws its first number.
    DCV_SetOption(r.e.h, 16, 4242, nullptr);
    ASSERT_EQ(r.open(), 1);
    ASSERT_EQ(DCV_ParseWhere(r.e.h, "samp_fixed(2, 5)", 1), 0) << DCV_GetErrorMsg(r.e.h);
    int n = 0;
    while (DCV_ReadRecord(r.e.h) == 0) {
      double id;
      DCV_CopyVarDataNumb(r.e.h, 0, &id);
      picks[run] += std::to_string(static_cast<int>(id));
      n++;
    }
    EXPECT_EQ(n, 2);
  }
  EXPECT_EQ(picks[0], picks[1]);
  // The call names no environment, so what it sets is not tied to the two readers above, which are
  // gone by now. It keeps the seed of this test from staying in force for later ones.
  set_rand_seed(-1);
}

}  // namespace
