// Data-list schemas: the reader's cases and a round trip through the writer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <functional>

#include "dcv.h"

#include "../common/scratch_dir.h"

using namespace dcv;

namespace {

std::string temp_dir() {
  return vorel_test::scratch_dir("dcvdl");
}

void put(const std::string &p, const std::string &s) { std::ofstream(p, std::ios::binary) << s; }

struct DataList : ::testing::Test {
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
  // The dictionary as "name:type:width" and the records as "v|v|..."; the
  // error message alone when the schema is refused.
  std::vector<std::string> read(int code, const std::string &schema_path) {
    std::vector<std::string> out;
    if (DCV_OpenInputFile(h, code, schema_path.c_str()) != 0) return {"open failed"};
    int n = DCV_ReadDict(h);
    if (n < 0) return {DCV_GetErrorMsg(h)};
    std::string d;
    for (int k = 0; k < n; k++)
      d += std::string(k ? " " : "") + DCV_GetVarName(h, k) + ":" + std::to_string(DCV_GetVarType(h, k)) + ":" +
           std::to_string(DCV_GetVarPrintWidth(h, k));
    out.push_back(d);
    DCV_SelectAllVars(h);
    DCV_InitReadOnly(h);
    while (DCV_ReadRecord(h) == 0) {
      std::string row;
      for (int k = 0; k < n; k++) {
        void *v;
        int type;
        DCV_GetVarData(h, k, &v, &type);
        if (k) row += "|";
        if (DCV_GetVarMissing(h, k)) {
          row += "NA";
        } else if (type == 2) {
          row += static_cast<const char *>(v);
        } else {
          char b[64];
          snprintf(b, sizeof b, "%.10g", *static_cast<double *>(v));
          row += b;
        }
      }
      out.push_back(row);
    }
    return out;
  }
};

TEST_F(DataList, Reader) {
  struct Case {
    const char *name;
    int code;
    std::string schema, data;
    std::function<void(int)> setup;
    std::vector<std::string> want;
  };
  Case cases[] = {
      {"columns and a string", 46, "FILE data.txt\nVARIABLES\n  id 1-4\n  name 5-24 (A)\n", "   1Ann\n  22Bob\n", {},
       {"id:1:4 name:2:20", "1|Ann", "22|Bob"}},
      {"names sharing columns", 46, "VARIABLES\n a b c 1-9\n", "123456789\n", {}, {"a:1:3 b:1:3 c:1:3", "123|456|789"}},
      {"TO lists", 46, "VARIABLES\n V1 TO V3 1-6\n X08 TO X10 7-9\n", "112233456\n", {},
       {"V1:1:2 V2:1:2 V3:1:2 X08:1:1 X09:1:1 X10:1:1", "11|22|33|4|5|6"}},
      {"second record with implied decimals", 46, "VARIABLES\n id 1-2\n /2 wage 1-8 (F8.2)\n",
       "07\n12345678\n08\n00000150\n", {}, {"id:1:2 wage:1:8", "7|123456.78", "8|1.5"}},
      {"delimited with a date pattern", 55, "FORMAT DELIMITED TABS\nVARIABLES\n id (F6) when (%d-%m-%Y).\n",
       "1\t02-01-2000\n2\t31-12-1999\n", {}, {"id:1:6 when:4:8", "1|36527", "2|36525"}},
      {"missing values, kept as values with option 4 at 2", 46, "VARIABLES\n x 1-3 [<=0,99]\n", "  5\n 99\n -1\n",
       {}, {"x:1:3", "5", "NA", "NA"}},
      {"option 4 at 2", 46, "VARIABLES\n x 1-3 [<=0,99]\n", "  5\n 99\n -1\n",
       [](int h) { DCV_SetOption(h, 4, 2, nullptr); }, {"x:1:3", "5", "99", "-1"}},
      {"the writer's forms: a space after the sign and ranges", 46, "VARIABLES\n x 1-3 [>= 99, 5 thru 7]\n",
       "  5\n  8\n100\n", {}, {"x:1:3", "NA", "8", "NA"}},
      {"inline data", 53, "VARIABLES\n a 1-2\n b 3-4\nDATA\n1234\n5678\n", "", {}, {"a:1:2 b:1:2", "12|34", "56|78"}},
      {"first line", 46, "VARIABLES\n a 1-2\nFIRST LINE 3\n", "xx\nyy\n11\n22\n", {}, {"a:1:2", "11", "22"}},
      {"a field cut to its line", 46, "VARIABLES\n s 1-6 (A)\n", "abcdefgh\nxy\n", {}, {"s:2:6", "abcdef", "xy"}},
      {"unknown command", 46, "VARIABLES\n a 1-2\nBOGUS x\n", "", {}, {"Parse Error at line 3 - Cannot understand word: BOGUS (file: @)"}},
      {"columns missing", 46, "VARIABLES\n a (F2)\n", "", {},
       {"Schema Error at line 2 - expecting column specification - read: (file: @)"}},
      {"bad name", 46, "VARIABLES\n 9a 1-2\n", "", {}, {""}},
      {"bad delimiter", 46, "FORMAT DELIMITED PIPES\n", "", {}, {"Do not recognize delimiter 'PIPES; (file: @)"}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    DCV_CloseEnvironment(h);
    h = DCV_OpenEnvironment();
    if (c.setup) c.setup(h);
    std::string sch = dir + "/s.sch";
    put(sch, c.schema);
    put(dir + "/data.txt", c.data);
    put(dir + "/s.dat", c.data);
    auto got = read(c.code, sch);
    if (std::string(c.name) == "bad name") {
      ASSERT_EQ(got.size(), 1u);
      EXPECT_NE(got[0].find("should start with a letter"), std::string::npos) << got[0];
    } else {
      // an error names the schema file (@ in the table)
      std::vector<std::string> want = c.want;
      for (auto &w : want)
        if (size_t at = w.find("(file: @)"); at != std::string::npos) w.replace(at + 7, 1, sch);
      EXPECT_EQ(got, want);
    }
    DCV_CloseFiles(h);
  }
}

// The schema reader's pieces called one by one: the schema, the data it
// opens, the lines before FIRST LINE, and both forms of the line reader.
TEST_F(DataList, SchemaLinesAndFirstLine) {
  put(dir + "/s.sch", "FORMAT DELIMITED COMMAS\nFIRST LINE 3\nVARIABLES\n  id (F4)\n  name (A8)\n");
  put(dir + "/s.dat", "heading one\nheading two\n7,abc\n");
  ASSERT_EQ(DCV_OpenInputFile(h, 46, (dir + "/s.sch").c_str()), 0);
  td *t = get_handle_to_td(h);
  int delimited = -1;
  ASSERT_EQ(rd_dcv_schema(t, &delimited), 0);
  EXPECT_EQ(delimited, 1);
  EXPECT_EQ(t->fp.sch_first_line, 3);
  EXPECT_EQ(t->txt.delimiter, ',');
  chew_sch_lines(t);  // the two heading lines
  char *buf = t->fp.line_buf;
  int len = 0;
  ASSERT_EQ(read_sch_line(t, buf, &len), 1);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(len)), "7,abc");
  len = 0;
  EXPECT_EQ(read_sch_line(t, buf, &len), -1);  // the end of the data
  DCV_CloseFiles(h);
  // exactly n bytes, line ends and all; a short piece is -1
  put(dir + "/b.sch", "VARIABLES\n  x 1-3\n");
  put(dir + "/b.dat", "abc\ndefg");
  ASSERT_EQ(DCV_OpenInputFile(h, 46, (dir + "/b.sch").c_str()), 0);
  ASSERT_EQ(rd_dcv_schema(t, &delimited), 0);
  EXPECT_EQ(delimited, 0);
  buf = t->fp.line_buf;
  len = 5;
  EXPECT_EQ(read_sch_line(t, buf, &len), 0);
  EXPECT_STREQ(buf, "abc\nd");
  EXPECT_EQ(read_sch_line(t, buf, &len), -1);  // only "efg" is left
  EXPECT_STREQ(buf, "efg");
}

TEST_F(DataList, ValueLabelsAndVariableLabels) {
  std::string sch = dir + "/v.sch";
  put(sch,
      "VARIABLES\n sex 1 \\sx\n code 2-3 (A) \\cd\nVARIABLE LABELS code . sex 'Sex of person'\nVALUE LABELS\n"
      " \\sx\n   1 \"Male\"\n   2 \"Female\"\n \\cd\n   'ab' \"Alpha\"\n");
  put(dir + "/v.dat", "1ab\n");
  auto got = read(46, sch);
  ASSERT_EQ(got.size(), 2u) << got[0];
  td *t = get_handle_to_td(h);
  dict_var *sex = t->fp.dict, *code = sex->next;
  EXPECT_STREQ(sex->label, "Sex of person");
  EXPECT_EQ(code->label, nullptr);
  ASSERT_EQ(sex->n_vlabels, 2);
  EXPECT_EQ(sex->vlabels[1].value, 2);
  EXPECT_STREQ(sex->vlabels[1].text, "Female");
  ASSERT_EQ(code->n_vlabels, 1);
  EXPECT_STREQ(code->vlabels[0].svalue, "ab");
}

// Labels, value labels, missing values and ranges written by code 46 read
// back through code 46.
TEST_F(DataList, RoundTrip) {
  std::string sch = dir + "/in.sch";
  put(sch,
      "FILE in.txt\nVARIABLES\n  id 1-4 {Identifier \"quoted\"}\n  name 5-14 (A) \\nm\n"
      "  wage 15-22 (F8.2) [<=0, 50 thru 60] {Hourly wage} \\wl\n  day 23-32 (%d/%m/%Y)\n"
      "VALUE LABELS\n  \\wl\n     1 \"one\"\n     2.5 \"two and a half\"\n  \\nm\n     'Ann' \"The first\"\n");
  put(dir + "/in.txt", "   1Ann       12345678 2/01/2000\n   2Bob       00005500\n");
  ASSERT_EQ(DCV_OpenInputFile(h, 46, sch.c_str()), 0);
  ASSERT_EQ(DCV_ReadDict(h), 4);
  DCV_SelectAllVars(h);
  std::string out = dir + "/out.sch";
  ASSERT_EQ(DCV_OpenOutFile(h, 46, out.c_str()), 0);
  EXPECT_EQ(DCV_TransferAllRecords(h), 2);
  ASSERT_EQ(DCV_CloseFiles(h), 0);
  DCV_CloseEnvironment(h);
  h = DCV_OpenEnvironment();
  auto got = read(46, out);
  EXPECT_EQ(got, (std::vector<std::string>{"id:1:20 name:2:10 wage:1:20 day:4:11", "1|Ann|123456.78|36527",
                                           "2|Bob|NA|NA"}));
  td *t = get_handle_to_td(h);
  dict_var *id = t->fp.dict, *name = id->next, *wage = name->next;
  EXPECT_STREQ(id->label, "Identifier \"quoted\"");
  EXPECT_STREQ(wage->label, "Hourly wage");
  EXPECT_EQ(wage->miss_kind[0], 3);
  EXPECT_EQ(wage->miss_val[0], 0);
  EXPECT_EQ(wage->miss_kind[1], 4);
  EXPECT_EQ(wage->miss_val[1], 50);
  EXPECT_EQ(wage->miss_kind[2], 4);
  EXPECT_EQ(wage->miss_val[2], 60);
  ASSERT_EQ(wage->n_vlabels, 2);
  EXPECT_EQ(wage->vlabels[1].value, 2.5);
  EXPECT_STREQ(wage->vlabels[1].text, "two and a half");
  ASSERT_EQ(name->n_vlabels, 1);
  EXPECT_STREQ(name->vlabels[0].svalue, "Ann");
  EXPECT_STREQ(name->vlabels[0].text, "The first");
}

// Quoted string missing values are read, written back and read again; a
// record holding one reads as missing.
TEST_F(DataList, StringMissingValues) {
  std::string sch = dir + "/s.sch";
  put(sch, "FILE s.txt\nVARIABLES\n  id 1-2\n  code 3-8 (A) ['NA', \"it's\", 'a,b']\n");
  put(dir + "/s.txt", " 1Ann\n 2NA\n 3it's\n 4a,b\n 5NAB\n");
  auto want = std::vector<std::string>{"id:1:2 code:2:6", "1|Ann", "2|NA", "3|NA", "4|NA", "5|NAB"};
  EXPECT_EQ(read(46, sch), want);
  DCV_CloseFiles(h);
  ASSERT_EQ(DCV_OpenInputFile(h, 46, sch.c_str()), 0);
  ASSERT_EQ(DCV_ReadDict(h), 2);
  DCV_SelectAllVars(h);
  std::string out = dir + "/out.sch";
  ASSERT_EQ(DCV_OpenOutFile(h, 46, out.c_str()), 0);
  EXPECT_EQ(DCV_TransferAllRecords(h), 5);
  ASSERT_EQ(DCV_CloseFiles(h), 0);
  std::ifstream f(out);
  std::string text((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("['NA',\"it's\",'a,b']"), std::string::npos) << text;
  DCV_CloseEnvironment(h);
  h = DCV_OpenEnvironment();
  auto back = read(46, out);
  ASSERT_EQ(back.size(), 6u);
  EXPECT_EQ(back[0], "id:1:20 code:2:6");  // fixed output gives numbers 20 columns
  EXPECT_EQ(std::vector<std::string>(back.begin() + 1, back.end()),
            std::vector<std::string>(want.begin() + 1, want.end()));
  td *t = get_handle_to_td(h);
  dict_var *code = t->fp.dict->next;
  EXPECT_EQ(code->miss_kind[0], 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&code->miss_val[1]), 8), "it's    ");
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(&code->miss_val[2]), 8), "a,b     ");
}

TEST_F(DataList, StringMissingValuesRefused) {
  const char *specs[] = {"code 3-8 (A) ['toolongvalue']", "code 3-8 (A) [1]", "num 3-8 ['x']",
                         "code 3-8 (A) ['NA',9]", "code 3-8 (A) ['NA]"};
  for (const char *spec : specs) {
    std::string sch = dir + "/bad.sch";
    put(sch, std::string("FILE s.txt\nVARIABLES\n  id 1-2\n  ") + spec + "\n");
    put(dir + "/s.txt", " 1Ann\n");
    auto got = read(46, sch);
    ASSERT_EQ(got.size(), 1u) << spec;
    EXPECT_NE(got[0].find("Error in Missing Values"), std::string::npos) << spec << ": " << got[0];
    DCV_CloseFiles(h);
  }
}

}  // namespace
