// Text data sets (as they stand and against meta data) and meta data.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "krater_util.h"

namespace {

// The process id in the path keeps test runs going on at the same time from overwriting each
// other's files. The stream closes, and so flushes, when the function returns, so the caller can
// open the path at once; the caller also has to remove the file.
std::string writeFile(const char* name, const std::string& text) {
  std::string p = std::string(testing::TempDir()) + "/kratertext_" + std::to_string(getpid()) + "_" + name;
  std::ofstream f(p);
  f << text;
  return p;
}

// The file is removed before the result is returned, so a failing assertion in the calling test
// leaves nothing behind.
KraterResult readText(KraterObject* d, const char* name, const std::string& text) {
  std::string p = writeFile(name, text);
  KraterResult r = KraterDataSet_createFromTextFile(d, p.c_str());
  remove(p.c_str());
  return r;
}

}  // namespace

TEST(KraterText, KindsComeFromTheFirstDataLine) {
  KObj d;
  // Column p starts with -1.5 and is expected to be a factor even though the later 2 is a plain
  // number. The header is not counted, so two rows remain.
  ASSERT_EQ(readText(&d, "kinds", "p,q\n-1.5,abc\n2,def\n"), 1);
  int64_t mode = 0;
  ASSERT_EQ(KraterDataSet_getColumnMode(&mode, &d, 0), 1);
  EXPECT_EQ(mode, KRATER_MODE_FACTOR);
  ASSERT_EQ(KraterDataSet_getColumnMode(&mode, &d, 1), 1);
  EXPECT_EQ(mode, KRATER_MODE_FACTOR);
  EXPECT_EQ(krater_nrow(&d), 2);
}

TEST(KraterText, HeaderNamesSkipLeadingBlanks) {
  KObj d;
  ASSERT_EQ(readText(&d, "header", "a, b,c\n1,2,3\n"), 1);
  EXPECT_EQ(columnName(&d, 0), "a");
  EXPECT_EQ(columnName(&d, 1), "b");
  EXPECT_EQ(columnName(&d, 2), "c");
  EXPECT_EQ(cell(&d, 2, 0), 3.0);
}

TEST(KraterText, EmptyAndNonNumericFieldsAreMissing) {
  KObj d;
  // The 1 in the first data row makes x numeric, which is why the later zz becomes a missing value
  // instead of a level. Rows count from 0: the empty field is row 1, zz row 2, the line with a
  // single field row 3, and the 5 between blanks row 4.
  ASSERT_EQ(readText(&d, "missing", "x,g\n1,a\n,b\nzz,c\n4\n 5 ,d\n"), 1);
  EXPECT_EQ(cell(&d, 0, 0), 1.0);
  EXPECT_TRUE(std::isnan(cell(&d, 0, 1)));
  EXPECT_TRUE(std::isnan(cell(&d, 0, 2)));
  EXPECT_TRUE(std::isnan(cell(&d, 0, 3)) == false);  // "4": the string field is missing, not the number
  EXPECT_EQ(cell(&d, 0, 3), 4.0);
  EXPECT_EQ(cell(&d, 0, 4), 5.0);
}

TEST(KraterText, RefusedFiles) {
  // 999 fields: 14 digits and 998 times ",1234567" make 7998 characters.
  std::string header = "c", ok(14, '1');
  // The header grows to only 1 + 998 * 2 = 1997 characters, so the data line alone decides whether
  // the length limit is met.
  for (int j = 1; j < 999; ++j) {
    header += ",c";
    ok += ",1234567";
  }
  // Cases come in pairs on either side of a limit: 7998 characters pass and 7999 are refused, a
  // field of 255 passes and one of 256 is refused.
  struct { const char* name; std::string text; KraterResult want; } cases[] = {
      {"line7998", header + "\n" + ok + "\n", 1},
      {"line7999", header + "\n" + ok + "1\n", 2},
      // a "\r\n" break: its carriage return is no character of the line
      {"line7998crlf", header + "\r\n" + ok + "\r\n" + ok + "\r\n", 1},
      {"line7999crlf", header + "\r\n" + ok + "1\r\n", 2},
      {"headeronly", "x,y\n", 2},
      {"shortheader", "x\n1,2\n", 2},
      {"field255", "x\n" + std::string(255, '7') + "\n", 1},
      {"field256", "x,g\n1," + std::string(256, 'g') + "\n", 2},
  };
  for (auto& c : cases) {
    KObj d;
    EXPECT_EQ(readText(&d, c.name, c.text), c.want) << c.name;
    if (c.want != 1) {
      // A refused file must leave the zeroed record empty, with no partly built columns.
      EXPECT_EQ(d->length, 0) << c.name;
    }
  }
  KObj d;
  EXPECT_EQ(KraterDataSet_createFromTextFile(&d, "/nonexistent/file.csv"), 2);
  EXPECT_EQ(KraterDataSet_createFromTextFile(&d, ""), 2);
}

TEST(KraterText, WithModelMatchesColumnsAndLevels) {
  KObj md;
  // The model lists g before x while the quoted case has x first and an extra column, so columns
  // have to be matched by name and not by position.
  ASSERT_EQ(makeMeta(&md, {{"g", {"lo", "hi"}, 0}, {"x", {}, 0}}), 1);
  struct { const char* name; std::string text; KraterResult want; } cases[] = {
      {"quoted", "\"x\",skip,g\n1.5,zz,hi\n,zz,lo\n", 1},
      {"badlevel", "x,g\n1,mid\n", 2},
      {"nocolumn", "x,h\n1,lo\n", 2},
      {"longfield", "x,g\n" + std::string(300, '1') + ",lo\n", 2},
  };
  for (auto& c : cases) {
    std::string p = writeFile(c.name, c.text);
    KObj d;
    EXPECT_EQ(KraterDataSet_createWithModel(&md, &d, p.c_str()), c.want) << c.name;
    // Removal comes before the early continue, so refused cases clean up too.
    remove(p.c_str());
    if (c.want != 1) {
      EXPECT_EQ(d->length, 0) << c.name;
      continue;
    }
    // Columns in the model's order; factor codes are model level positions.
    EXPECT_EQ(columnName(&d, 0), "g");
    EXPECT_EQ(columnName(&d, 1), "x");
    // Level hi is at position 1 of lo, hi and gives 1; lo in the next row gives 0, although hi
    // appears first in the file.
    EXPECT_EQ(cell(&d, 0, 0), 1.0);
    EXPECT_EQ(cell(&d, 0, 1), 0.0);
    EXPECT_EQ(cell(&d, 1, 0), 1.5);
    EXPECT_TRUE(std::isnan(cell(&d, 1, 1)));
  }
}

// A byte-order mark at the start is no part of the first column's name, and
// a NUL byte refuses the file, naming its line, rather than cutting the
// line short.  Both readers, with "\n" and "\r\n" line breaks.
TEST(KraterText, ByteOrderMarkAndNul) {
  using namespace std::string_literals;
  const std::string bom = "\xEF\xBB\xBF";
  struct { const char* name; std::string text; KraterResult want; long nulLine; } cases[] = {
      {"plain", "x,g\n1.5,a\n2,b\n", 1, 0},
      {"bom", bom + "x,g\n1.5,a\n2,b\n", 1, 0},
      {"bomcrlf", bom + "x,g\r\n1.5,a\r\n2,b\r\n", 1, 0},
      {"nulfield", "x,g\n1.5,a"s + '\0' + "b\n2,b\n", 2, 2},
      {"nulheader", "x"s + '\0' + ",g\n1.5,a\n2,b\n", 2, 1},
      {"nulcrlf", bom + "x,g\r\n1.5,a\r\n2" + '\0' + ",b\r\n", 2, 3},
  };
  KObj md;
  ASSERT_EQ(makeMeta(&md, {{"x", {}, 0}, {"g", {"a", "b"}, 0}}), 1);
  for (auto& c : cases) {
    std::string p = writeFile(c.name, c.text);
    // Both readers get the same file, so it is removed only after this loop.
    for (int withModel = 0; withModel < 2; ++withModel) {
      KObj d;
      // The capture is closed right after the call, before any check or continue can leave it open
      // for the next round.
      testing::internal::CaptureStderr();
      KraterResult r = withModel ? KraterDataSet_createWithModel(&md, &d, p.c_str())
                                 : KraterDataSet_createFromTextFile(&d, p.c_str());
      std::string err = testing::internal::GetCapturedStderr();
      std::string what = std::string(c.name) + (withModel ? " with model" : "");
      EXPECT_EQ(r, c.want) << what << ": " << err;
      // The mismatch is already reported, and the checks below would read a record that is not in
      // the expected state.
      if (r != c.want) continue;
      if (c.want != 1) {
        EXPECT_EQ(d->length, 0) << what;
        EXPECT_NE(err.find("Line " + std::to_string(c.nulLine) + " of " + p + " holds a NUL character"),
                  std::string::npos) << what << ": " << err;
        continue;
      }
      EXPECT_EQ(err, "") << what;
      EXPECT_EQ(columnName(&d, 0), "x") << what;
      EXPECT_EQ(columnName(&d, 1), "g") << what;
      EXPECT_EQ(krater_nrow(&d), 2) << what;
      EXPECT_EQ(cell(&d, 0, 0), 1.5) << what;
      EXPECT_EQ(cell(&d, 0, 1), 2.0) << what;
      EXPECT_EQ(cell(&d, 1, 0), 0.0) << what;  // factor codes: "a" then "b"
      if (withModel) EXPECT_EQ(cell(&d, 1, 1), 1.0) << what;
    }
    remove(p.c_str());
  }
}

TEST(KraterMetaData, FromDataSetAndFindLevel) {
  KObj d, md;
  ASSERT_EQ(makeDataSet(&d, {{"x", {1, 2}, {}}, {"g", {}, {"b", "a"}}}), 1);
  ASSERT_EQ(KraterMetaData_createFromDataSet(&md, &d), 1);
  EXPECT_TRUE(KraterMetaData_isValid(&md));
  const KraterObject* cols = krater_element(&md, 0);
  EXPECT_EQ(krater_element(krater_element(cols, 0), 0)->length, 0);
  const KraterObject* g = krater_element(krater_element(cols, 1), 0);
  // Levels keep their order of appearance, b then a, so a is at 1. The last argument limits how
  // many levels are searched: with 0 even a present level gives -1.
  EXPECT_EQ(find_level("a", g, 2), 1);
  EXPECT_EQ(find_level("a", g, 0), -1);
  EXPECT_EQ(find_level("c", g, 2), -1);
  KObj bad;
  // A zeroed record is no data set and gives 0 here, not the 2 that the text readers return for
  // refused files.
  EXPECT_EQ(KraterMetaData_createFromDataSet(&md, &bad), 0);
}
