// Delimited, fixed-column and HTML output, schema files and the fixed-column reader.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "dcv.h"

#include "../common/scratch_dir.h"

using namespace dcv;

namespace {

std::string temp_dir() {
  return vorel_test::scratch_dir("dcvto");
}

// The stream is a temporary that is destroyed at the end of its statement, so the bytes are
// flushed and the file closed before the path goes back to a caller that opens it at once. Binary
// mode keeps line ends exactly as a case spells them, and a file of the same name is replaced.
std::string write_file(const std::string &dir, const std::string &name, const std::string &s) {
  std::string p = dir + "/" + name;
  std::ofstream(p, std::ios::binary) << s;
  return p;
}

// A file that cannot be opened gives an empty string, so a missing output shows up as a failed
// comparison in the test.
std::string slurp(const std::string &p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), {});
}

// Google Test builds a new fixture for each test, so a test starts with its own environment and
// folder. The handle is a plain member because several tests close the environment and open
// another to drop options; TearDown then closes whichever handle is current.
struct Out : ::testing::Test {
  int h = -1;
  std::string dir;
  void SetUp() override {
    h = DCV_OpenEnvironment();
    dir = temp_dir();
  }
  void TearDown() override {
    DCV_CloseFiles(h);
    DCV_CloseEnvironment(h);
  }
  // Converts a delimited input to `code`; answers the output text, or
  // "open failed" with the message when the output is refused.
  std::string convert(const std::string &csv, int code, const std::function<void()> &setup = {},
                      const char *where = nullptr) {
    std::string in = write_file(dir, "in.csv", csv);
    std::string out = dir + (code == 31 ? "/out.html" : "/out.txt");
    // Set before setup runs, so a case's own calls have the last word on this and other options.
    DCV_TxtReadVnames(h, 1);
    if (setup) setup();
    EXPECT_EQ(DCV_OpenInputFile(h, 18, in.c_str()), 0);
    EXPECT_GT(DCV_ReadDict(h), 0);
    DCV_SelectAllVars(h);
    // The condition names a variable of the input, as in n > 5, so it is parsed once the
    // dictionary has been read.
    if (where) {
      EXPECT_EQ(DCV_ParseWhere(h, where, 1), 0);
    }
    // A refused output is a result here, not a test failure: the message is copied before the
    // files are closed and returned with a prefix, so the table of expected texts can hold
    // refusals beside real output.
    if (DCV_OpenOutFile(h, code, out.c_str()) != 0) {
      std::string m = std::string("open failed: ") + DCV_GetErrorMsg(h);
      DCV_CloseFiles(h);
      return m;
    }
    // Zero is accepted because a condition may select no record at all.
    EXPECT_GE(DCV_TransferAllRecords(h), 0);
    // The output is read back after closing, since buffered text and closing lines such as the end
    // of an HTML table need not be on disk before that.
    EXPECT_EQ(DCV_CloseFiles(h), 0);
    return slurp(out);
  }
  // Reads fixed-column data with its schema; one text line per record.
  std::vector<std::string> read_fixed(const std::string &schema, const std::string &data,
                                      const std::function<void()> &setup = {}, bool gen = false) {
    // The schema is found by the data file's base name in the same folder, so f.SCH has to be in
    // place before f.dat is opened.
    write_file(dir, "f.SCH", schema);
    std::string p = write_file(dir, "f.dat", data);
    if (setup) setup();
    std::vector<std::string> rows;
    // Failures come back as a single row of text, which lets a case expect an error in the same
    // field where others expect records.
    if (DCV_OpenInputFile(h, 19, p.c_str()) != 0) return {"open failed"};
    int n = DCV_ReadDict(h);
    if (n < 0) return {std::string("dict failed: ") + DCV_GetErrorMsg(h)};
    // Replaced after the dictionary is read and before the first record, so every record of this
    // pass goes through the other reader.
    if (gen) get_handle_to_td(h)->fp.rd_rec = get_fixed_gen;  // the reader's variant
    DCV_SelectAllVars(h);
    DCV_InitReadOnly(h);
    while (DCV_ReadRecord(h) == 0) {
      std::string row;
      for (int k = 0; k < n; k++) {
        void *v;
        int type;
        DCV_GetVarData(h, k, &v, &type);
        if (k) row += "|";
        // Missing is tested before the type, so a blank text and a blank number both show as NA
        // and the value pointer is not looked at.
        if (DCV_GetVarMissing(h, k)) {
          row += "NA";
        } else if (type == 2) {
          row += static_cast<const char *>(v);
        } else {
          char b[64];
          // Fifteen digits print 123.45 as it was written; seventeen would show the tail of its
          // binary form.
          snprintf(b, sizeof b, "%.15g", *static_cast<double *>(v));
          row += b;
        }
      }
      rows.push_back(row);
    }
    DCV_CloseFiles(h);
    return rows;
  }
};

TEST_F(Out, Delimited) {
  struct Case {
    const char *name;
    std::string in;
    std::function<void(int)> setup;
    std::string want;
  };
  Case cases[] = {
      {"quote doubled", "s\n\"a\"\"b\"\n", {}, "\"s\"\n\"a\"\"b\"\n"},
      {"bare without a quote character, but a delimiter, quote or line end is still quoted",
       "s,t\nplain,\"x,y\"\n\"q\"\"r\",z\n",
       [](int h) { DCV_SetOption(h, 20, ' ', nullptr); },
       "s,t\nplain,\"x,y\"\n\"q\"\"r\",z\n"},
      {"names quoted like values", "\"a,b\"\n1\n", [](int h) { DCV_TxtReadVnames(h, 1); },
       "\"a,b\"\n1\n"},
      {"NA for a missing number, two quotes for a missing string", "n,s\n,\n1,x\n",
       [](int h) { DCV_SetNaString(h, 2, "NA"); }, "\"n\",\"s\"\nNA,\"\"\n1,\"x\"\n"},
      {"extended missing codes", "n\n.b\n._\n.\n4\n",
       [](int h) {
         // The call with 2 alone changes what is written, as the NA case above shows. Here 1 is
         // set as well, and the codes .b, ._ and . come through from input to output unchanged.
         DCV_SetNaString(h, 1, "extended");
         DCV_SetNaString(h, 2, "extended");
       },
       "\"n\"\n.b\n._\n.\n4\n"},
      {"carriage returns with option 72 on every line", "n\n1\n2\n",
       [](int h) { DCV_SetOption(h, 72, 1, nullptr); }, "\"n\"\r\n1\r\n2\r\n"},
      {"decimal comma", "n\n1.5\n",
       [](int h) {
         // The delimiter moves to a semicolon because a comma cannot serve as both delimiter and
         // decimal point; the last case leaves the delimiter alone and gets the refusal.
         DCV_SetOption(h, 18, ';', nullptr);
         DCV_TxtDecimalPoint(h, ',');
       },
       "\"n\"\n1,5\n"},
      {"a decimal point equal to the delimiter is refused", "n\n1.5\n",
       [](int h) { DCV_TxtDecimalPoint(h, ','); },
       "open failed: The decimal point (,) cannot also be the delimiter"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Options last as long as their environment, so a new one per case keeps, for example, the
    // semicolon of one case out of the next.
    DCV_CloseEnvironment(h);
    h = DCV_OpenEnvironment();
    // The setup takes the handle as an argument, which gives it the environment just opened for
    // its case.
    EXPECT_EQ(convert(c.in, 18, [&] { if (c.setup) c.setup(h); }), c.want);
  }
}

TEST_F(Out, DelimitedSchema) {
  convert("n\ts\td\n1.25\tx\t01/02/2000\n", 18, [&] { DCV_TxtDelimiter(h, '\t'); DCV_SetOption(h, 18, '\t', nullptr); });
  std::string sch = slurp(dir + "/out.SCH");
  // In a schema, Delimiter is the quote character and Separator the character between fields,
  // which is the reverse of what one may expect; SchemaKeys reads the same two keys back.
  EXPECT_NE(sch.find("[out]\nFiletype=Varying\nDelimiter=\"\nSeparator=\\t\nNames=in-file\n"), std::string::npos) << sch;
  // A field line holds name, type, width and decimals. The value 1.25 gives the 2 decimals, x the
  // width of 1, and the date gets 10 columns.
  EXPECT_NE(sch.find("Field1=n,Float,20,2\nField2=s,Char,1,0\nField3=d,Date,10,0\n"), std::string::npos) << sch;
  // The month loses its leading zero: 01/02/2000 is written as 1/02/2000, nine characters in a
  // field declared as ten wide.
  EXPECT_EQ(slurp(dir + "/out.txt"), "\"n\"\t\"s\"\t\"d\"\n1.25\t\"x\"\t1/02/2000\n");
}

TEST_F(Out, Html) {
  const std::string head = "<HTML>\n<TABLE BORDER=4 CELLPADDING=5 CELLSPACING=1>\n";
  // Without records the document is still whole.
  EXPECT_EQ(convert("n\n1\n", 31, [&] { DCV_TxtWriteVnames(h, 0); }, "n > 5"),
            head + "</TABLE>\n</HTML>\n");
  // The first conversion switched the names row off; a new environment brings it back for the
  // second, which expects a row of headings.
  DCV_CloseEnvironment(h);
  h = DCV_OpenEnvironment();
  // The first record holds a missing number and, once the doubled quotes are undone, the text
  // x&"y". The second holds 2.5 and a missing text. A missing cell is filled with a non-breaking
  // space, and a missing text cell loses the left alignment that filled ones have.
  EXPECT_EQ(convert("a<b,s\n,\"x&\"\"y\"\"\"\n2.5,\n", 31),
            head +
                "<TR ALIGN=RIGHT> <TH> a&lt;b </TH><TH ALIGN=LEFT> s </TH></TR>\n"
                "<TR ALIGN=RIGHT> <TD> &nbsp; </TD><TD ALIGN=LEFT> x&amp;&quot;y&quot; </TD></TR>\n"
                "<TR ALIGN=RIGHT> <TD> 2.5 </TD><TD> &nbsp; </TD></TR>\n"
                "</TABLE>\n</HTML>\n");
}

TEST_F(Out, FixedColumns) {
  // The number is set to the right of 20 columns, so 3.5 follows 17 blanks and -12. follows 16.
  // The text is padded on the right to its longest value, 2 columns, and missing values are all
  // blanks.
  std::string out = convert("n,s\n3.5,ab\n-12,\n,c\n", 19);
  EXPECT_EQ(out, std::string(17, ' ') + "3.5ab\n" + std::string(16, ' ') + "-12.  \n" +
                     std::string(20, ' ') + "c \n");
  std::string sch = slurp(dir + "/out.SCH");
  EXPECT_NE(sch.find("Filetype=Fixed\n"), std::string::npos);
  // Fixed-column field lines carry a fifth number, the offset: the text starts at 20, right after
  // the 20 columns of the number.
  EXPECT_NE(sch.find("Field1=n,Float,20,1,0\nField2=s,Char,2,0,20\n"), std::string::npos) << sch;
  // it reads back through its schema (the point after -12 keeps the
  // field's one implied decimal from applying)
  DCV_CloseEnvironment(h);
  h = DCV_OpenEnvironment();
  std::string data = slurp(dir + "/out.txt");
  EXPECT_EQ(read_fixed(sch, data), (std::vector<std::string>{"3.5|ab", "-12|NA", "NA|c"}));
}

TEST_F(Out, NumberTooLongWarns) {
  // The callback is a lambda without captures, which can reach a static but not an ordinary local.
  // A static also outlives the test body, hence the clear for repeated runs.
  static std::vector<std::string> seen;
  seen.clear();
  uint64_t words[2] = {0, 0xffffffffu};
  DCV_SetInfoCallback(h, 1, words, 0, 0,
                      [](int, const char *m, int, int64_t) { seen.push_back(m); });
  std::string out = convert("n\n1e-30\n", 19);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].find("does not fit"), std::string::npos);
  // a dBASE number too long for plain digits in its field keeps its %g text,
  // which dBASE readers parse, rather than a blank field that reads back missing
  std::string table = convert("n\n1e25\n", 3);
  // The count is still 1 from the first conversion, so the dBASE output gave no warning.
  EXPECT_EQ(seen.size(), 1u);
  EXPECT_NE(table.find("1e+25"), std::string::npos);
}

// A dBASE field that no form of the value fits refuses the record: a byte
// field of 4 columns cannot hold 1e300 ("1e+300" is 6).
TEST_F(Out, DbaseNumberFittingNoFormRefused) {
  std::string in = write_file(dir, "in.csv", "n\n1e300\n");
  DCV_TxtReadVnames(h, 1);
  ASSERT_EQ(DCV_OpenInputFile(h, 18, in.c_str()), 0);
  ASSERT_GT(DCV_ReadDict(h), 0);
  DCV_SelectAllVars(h);
  // The storage type is changed between reading the dictionary and opening the output, because the
  // width of the dBASE field follows from it; 2 gives the 4 columns named in the message.
  get_handle_to_td(h)->fp.dict->stype = 2;
  ASSERT_EQ(DCV_OpenOutFile(h, 3, (dir + "/out.dbf").c_str()), 0);
  EXPECT_LT(DCV_TransferAllRecords(h), 0);
  EXPECT_STREQ(DCV_GetErrorMsg(h), "The value 1e+300 of variable N fits no form of its 4-column dBASE field");
  DCV_CloseFiles(h);
}

TEST_F(Out, FormatDate) {
  td *t = get_handle_to_td(h);
  // With write_cent at 0 the year is cut to two digits, 2000 becoming 00.
  t->txt.write_cent = 0;
  char out[32];
  ASSERT_EQ(format_date(t, 36527, out, sizeof out), 0);  // 2 January 2000
  EXPECT_STREQ(out, "01/02/00");
}

TEST(Schema, CharacterCodesAndTypes) {
  struct { const char *text; int code; } chars[] = {
      {"", ' '}, {"\\t", '\t'}, {"\\b", ' '}, {"\\0", 0}, {"59", ';'}, {"x", 'x'}, {"\"", '"'}};
  // A text of digits is a character code, so 59 is a semicolon, while a lone character stands for
  // itself. An empty text gives a blank.
  for (auto &c : chars) EXPECT_EQ(get_dchar(c.text), c.code) << c.text;
  EXPECT_EQ(make_dstring('\t'), "\\t");
  EXPECT_EQ(make_dstring(0), "\\0");
  EXPECT_EQ(make_dstring(8), "\\b");
  EXPECT_EQ(make_dstring(','), ",");
  // Words match in any case, and an unknown word falls back to type 1, the same as Char.
  struct { const char *word; int type; } types[] = {{"Char", 1}, {"date", 7}, {"float", 5}, {"Long", 4},
                                                   {"numeric", 3}, {"time", 8}, {"Timestamp", 9}, {"x", 1}};
  for (auto &c : types) EXPECT_EQ(lookup_type(c.word), c.type) << c.word;
}

TEST(Schema, PathBesideTheData) {
  std::string dir = temp_dir();
  write_file(dir, "sales.SCH", "x");
  // The data file's extension is dropped before the schema's is added, so a name with one and a
  // name without one lead to the same schema. The base comes back without folder or extension.
  for (const char *name : {"/sales.txt", "/sales"}) {
    std::string base;
    FILE *f = open_schema(dir + name, "r", &base);
    ASSERT_NE(f, nullptr) << name;
    EXPECT_EQ(base, "sales");
    fclose(f);
  }
}

TEST_F(Out, FixedReader) {
  struct Case {
    const char *name;
    std::string schema, data;
    std::function<void(int)> setup;
    std::vector<std::string> want;
  };
  // Field lines read name, type, width, decimals, offset. With 2 implied decimals 0012345 becomes
  // 123.45, while 123.4 brings its own point and stays. A line that ends before a field starts
  // makes that field missing, and with records of 20 bytes the last 6 of 26 letters still form a
  // record.
  Case cases[] = {
      {"implied decimals", "[f]\nField1=ID,char,2,0,0\nField2=AMOUNT,float,8,2,10\n",
       "A1        0012345\nB2        123.4\n", {}, {"A1|123.45", "B2|123.4"}},
      {"a field cut to its line", "Field1=S,char,6,0,0\nField2=T,char,3,0,6\n", "abcdefghi\nxy\n", {},
       {"abcdef|ghi", "xy|NA"}},
      {"blank cases skipped", "Field1=S,char,3,0,0\n", "abc\n   \nd\n", {}, {"abc", "d"}},
      {"blank cases kept with option 6 at 2", "Field1=S,char,3,0,0\n", "abc\n   \nd\n",
       [](int h) { DCV_SetOption(h, 6, 2, nullptr); }, {"abc", "NA", "d"}},
      {"empty lines are no cases, even with option 6 at 2", "Field1=S,char,3,0,0\n", "abc\n\n\nd\n\n",
       [](int h) { DCV_SetOption(h, 6, 2, nullptr); }, {"abc", "d"}},
      {"records of a fixed length", "Field1=S,char,20,0,0\n", "abcdefghijklmnopqrstuvwxyz",
       [](int h) { DCV_SetOption(h, 12, 20, nullptr); }, {"abcdefghijklmnopqrst", "uvwxyz"}},
      {"no field line", "[f]\nFiletype=Fixed\n", "x\n", {},
       {"dict failed: Schema (file layout) is required to read fixed format files (file: @)"}},
      {"bad date order", "Date-Order=XYZ\nField1=S,char,3,0,0\n", "x\n", {},
       {"dict failed: Invalid date order XYZ (file: @)"}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    DCV_CloseEnvironment(h);
    h = DCV_OpenEnvironment();
    // an error names the data file (@ in the table)
    std::vector<std::string> want = c.want;
    // The seven characters of "(file: " come before the @, so at + 7 is the @ itself, which is
    // replaced by the path of this run's folder.
    for (auto &w : want)
      if (size_t at = w.find("(file: @)"); at != std::string::npos) w.replace(at + 7, 1, dir + "/f.dat");
    EXPECT_EQ(read_fixed(c.schema, c.data, [&] { if (c.setup) c.setup(h); }), want);
  }
}

// The variant reader against the installed one on the same data: numbers
// as plain decimal texts (no implied decimals), strings always cut, every
// all-missing case skipped.
TEST_F(Out, FixedReaderVariant) {
  std::string schema = "Field1=S,char,4,0,0\nField2=N,float,5,2,4\n";
  std::string data = "ab  00123\n    00500\n    \n";
  auto setup = [&] { DCV_SetOption(h, 6, 2, nullptr); };  // all-missing cases kept
  EXPECT_EQ(read_fixed(schema, data, setup), (std::vector<std::string>{"ab|1.23", "NA|5", "NA|NA"}));
  DCV_CloseEnvironment(h);
  h = DCV_OpenEnvironment();
  // Without implied decimals 00123 is 123 instead of 1.23. The third line, all blank, is dropped
  // here even though option 6 at 2 kept it for the installed reader above.
  EXPECT_EQ(read_fixed(schema, data, setup, true), (std::vector<std::string>{"ab|123", "NA|500"}));
  // columns the caller defines (option 9 at 1) keep their blanks, except in the variant
  for (bool gen : {false, true}) {
    DCV_CloseEnvironment(h);
    h = DCV_OpenEnvironment();
    std::string p = write_file(dir, "c.dat", "ab  x\n");
    DCV_SetOption(h, 9, 1, nullptr);
    ASSERT_EQ(DCV_OpenInputFile(h, 19, p.c_str()), 0);
    ASSERT_EQ(DCV_DefineAsciiVar(h, 0, "s", 2, 4, 0, 0, 0), 0);
    // An index of -1 ends the list of columns; after it the dictionary counts the single one
    // defined.
    ASSERT_EQ(DCV_DefineAsciiVar(h, -1, nullptr, 0, 0, 0, 0, 0), 0);
    ASSERT_EQ(DCV_ReadDict(h), 1);
    if (gen) get_handle_to_td(h)->fp.rd_rec = get_fixed_gen;
    DCV_InitReadOnly(h);
    ASSERT_EQ(DCV_ReadRecord(h), 0);
    void *v;
    int type;
    DCV_GetVarData(h, 0, &v, &type);
    EXPECT_STREQ(static_cast<const char *>(v), gen ? "ab" : "ab  ");
    DCV_CloseFiles(h);
  }
}

TEST_F(Out, ReadingPatternsAndTheFixedSchemaVariant) {
  td *t = get_handle_to_td(h);
  // Pattern 1 is the date, 2 the time and 3 both; any number beyond these, such as 4, gives null.
  EXPECT_STREQ(get_date_fmt_read(t, 1), "%m/%d/%y");
  EXPECT_STREQ(get_date_fmt_read(t, 2), "%H:%M:%S");
  EXPECT_STREQ(get_date_fmt_read(t, 3), "%m/%d/%y %H:%M:%S");
  EXPECT_EQ(get_date_fmt_read(t, 4), nullptr);
  DCV_SetDateFmt(h, 1, 1, "%H.%M");
  EXPECT_STREQ(get_date_fmt_read(t, 2), "%H.%M");
  DCV_SetDateFmt(h, 1, 1, "");
  // the widths come from a pass over the data: the longest name, the widest number
  std::string in = write_file(dir, "in.csv", "name,amount\nAl,12.5\nBobby,-3\n");
  DCV_TxtReadVnames(h, 1);
  ASSERT_EQ(DCV_OpenInputFile(h, 18, in.c_str()), 0);
  ASSERT_EQ(DCV_ReadDict(h), 2);
  DCV_SelectAllVars(h);
  std::string out = dir + "/out.txt";
  // The pass finds Bobby, 5 columns, and 12.5, 4 columns, so amount starts at offset 5. Its
  // decimals are declared as 0, since the point is written in the data itself.
  ASSERT_EQ(write_fixed_schema(t, out.c_str(), 19), 0);
  DCV_CloseFiles(h);
  EXPECT_EQ(slurp(dir + "/out.SCH"),
            "[out]\nFiletype=Fixed\nDate-Format=%m/%d/%y\nTime-Format=%H:%M:%S\n"
            "DateTime-Format=%m/%d/%y %H:%M:%S\nField1=name,Char,5,0,0\nField2=amount,Float,4,0,5\n");
  // the schema reads data laid out by it
  std::string data = write_file(dir, "out.dat", "Alice12.5\nBobby  -3\n");
  // out.dat shares its base name with out.SCH, so the schema just written is the one that lays out
  // this file.
  ASSERT_EQ(DCV_OpenInputFile(h, 19, data.c_str()), 0);
  ASSERT_EQ(DCV_ReadDict(h), 2);
  DCV_SelectAllVars(h);
  DCV_InitReadOnly(h);
  ASSERT_EQ(DCV_ReadRecord(h), 0);
  void *v;
  int type;
  DCV_GetVarData(h, 1, &v, &type);
  EXPECT_EQ(*static_cast<double *>(v), 12.5);
  ASSERT_EQ(DCV_ReadRecord(h), 0);
  DCV_GetVarData(h, 0, &v, &type);
  EXPECT_STREQ(static_cast<const char *>(v), "Bobby");
  DCV_GetVarData(h, 1, &v, &type);
  EXPECT_EQ(*static_cast<double *>(v), -3);
  DCV_CloseFiles(h);
  // without an open input there is no pass and no schema
  EXPECT_EQ(write_fixed_schema(t, (dir + "/none.txt").c_str(), 19), -1);
  struct stat st;
  EXPECT_NE(stat((dir + "/none.SCH").c_str(), &st), 0);
}

TEST_F(Out, SchemaKeys) {
  td *t = get_handle_to_td(h);
  // Reading the schema sets the environment's own text settings, which stay after the files are
  // closed and can be checked here. Code 59 becomes the semicolon.
  read_fixed("Names=not-in-file\nSeparator=59\nDelimiter=\\0\nField1=S,char,3,0,0\n", "x\n");
  EXPECT_EQ(t->txt.vname_row, 0);
  EXPECT_EQ(t->txt.delimiter, ';');
  EXPECT_EQ(t->txt.quote, 0);
  // The same environment still has 0 from the first schema, so a 1 shows that the key was read, in
  // mixed case too.
  read_fixed("Names=In-File\nField1=S,char,3,0,0\n", "x\n");
  EXPECT_EQ(t->txt.vname_row, 1);
}

TEST_F(Out, ClientDefinedColumnsCutToTheLine) {
  std::string p = write_file(dir, "c.dat", "12345678\n99\n");
  DCV_SetOption(h, 9, 1, nullptr);
  ASSERT_EQ(DCV_OpenInputFile(h, 19, p.c_str()), 0);
  ASSERT_EQ(DCV_DefineAsciiVar(h, 0, "wage", 1, 8, -2, 0, 0), 0);
  ASSERT_EQ(DCV_DefineAsciiVar(h, -1, nullptr, 0, 0, 0, 0, 0), 0);
  ASSERT_EQ(DCV_ReadDict(h), 1);
  DCV_InitReadOnly(h);
  // The -2 in the definition means two implied decimals: 12345678 is 123456.78, and 99, cut short
  // by its line, is 0.99.
  double want[] = {123456.78, 0.99};
  for (double w : want) {
    ASSERT_EQ(DCV_ReadRecord(h), 0);
    void *v;
    int type;
    DCV_GetVarData(h, 0, &v, &type);
    EXPECT_DOUBLE_EQ(*static_cast<double *>(v), w);
  }
  EXPECT_EQ(DCV_ReadRecord(h), -1);
}

}  // namespace
