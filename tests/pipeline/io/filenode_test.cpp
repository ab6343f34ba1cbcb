// The file node's table of file types and its date arithmetic.  Expected
// time-dates are day counts from 1970-01-01 worked out by the calendar
// (1900-03-01 is 25508 days before 1970, 1959-12-31 is 3654 days before)
// times 86400000 milliseconds.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "DQKProcFile.h"

namespace {

const int64_t kDay = 86400000;

// A node whose file type code is settled: init stops at opening the file,
// after the type has been looked up.
struct Node : DQKProcFile {
  explicit Node(const char *type) {
    setFileType(type);
    setFileName("/nonexistent/file");
    setPreviewFlag(1);
    init();
  }
};

TEST(FileNodeTypes, TableLookupIgnoresCaseAndKeepsCodesAndFlags) {
  EXPECT_EQ(DQKProcFile::kNumFileTypes, 41);
  struct Case {
    const char *name;
    int entry, code;
    unsigned flags;
  } cases[] = {{"SAS", 21, 38, 0x0100}, {"lotus", 0, 0, 0x0040},     {"gauss96", 7, 9, 0x0400},
               {"sas_cport", 25, 49, 0x0800}, {"Statase", 32, 14, 0x0400}, {"nativesybase", 40, 45, 0x0020}};
  for (const Case &c : cases) {
    const DQKProcFile::FileTypeInfo *e = DQKProcFile::lookupFileType(c.name);
    ASSERT_NE(e, nullptr) << c.name;
    EXPECT_EQ(e - DQKProcFile::kFileTypes, c.entry) << c.name;
    EXPECT_EQ((int)(e->word & 0xFFFF), c.code) << c.name;
    EXPECT_EQ(e->word >> 16, c.flags) << c.name;
  }
  EXPECT_EQ(DQKProcFile::lookupFileType(""), nullptr);
  EXPECT_EQ(DQKProcFile::lookupFileType("xls"), nullptr);
  EXPECT_EQ(Node("SAS").getFileTypeCode(), 38);
  EXPECT_EQ(Node("matlab7").getFileTypeCode(), 29);    // read with the version 4 and 5 reader
}

TEST(FileNodeDates, LibraryDaysAndKitMilliseconds) {
  Node spss("spss"), excel("excel");
  EXPECT_EQ(spss.dataConvToDQKTimeDate(25569.5), 43200000);
  EXPECT_EQ(spss.dqkToDataconvTimeDate(43200000), 25569.5);
  EXPECT_EQ(spss.dataConvToDQKTimeDate(36526.999999999), 10958 * kDay);   // carried to 2000-01-02 00:00
  EXPECT_NEAR(spss.dqkToDataconvTimeDate(-1), 25568 + 86399999.0 / 86400000.0, 1e-10);
  // Excel's day 60 is the 29 February 1900 that never was.
  EXPECT_EQ(excel.dataConvToDQKTimeDate(60), -25508 * kDay);
  EXPECT_EQ(excel.dqkToDataconvTimeDate(-25508 * kDay), 61);
  EXPECT_EQ(excel.dataConvToDQKTimeDate(59), -25509 * kDay);
  EXPECT_EQ(excel.dqkToDataconvTimeDate(-25509 * kDay), 59);
  EXPECT_EQ(spss.dataConvToDQKTimeDate(60), -25509 * kDay);
  EXPECT_EQ(spss.dataConvToDQKTimeDate(59), -25510 * kDay);
  EXPECT_TRUE(DQKObj::isTimeDateNA(spss.dataConvToDQKTimeDate(std::nan(""))));
}

TEST(FileNodeDates, ZoneOffsetBothWays) {
  Node n("spss");
  n.setTimeDateZoneOffset(3600000);
  EXPECT_EQ(n.dataConvToDQKTimeDate(25569.5), 43200000 - 3600000);
  EXPECT_EQ(n.dqkToDataconvTimeDate(43200000 - 3600000), 25569.5);
}

TEST(FileNodeDates, SasSecondsKeepWholeSecondsBefore1960) {
  EXPECT_EQ(DQKProcFile::convertSASSecondsToTimeDate(0), -315619200000LL);
  EXPECT_EQ(DQKProcFile::convertSASSecondsToTimeDate(1.7), -315619198000LL);   // 2.1 s, the whole second 2
  EXPECT_EQ(DQKProcFile::convertSASSecondsToTimeDate(86400), -3652 * kDay);    // 1960-01-02
  EXPECT_EQ(DQKProcFile::convertSASSecondsToTimeDate(-86400), -3654 * kDay);   // 1959-12-31 00:00:00
  EXPECT_EQ(DQKProcFile::convertSASSecondsToTimeDate(-0.5), -315619201000LL);  // -0.1 s lies in the second before
}

TEST(FileNodeDates, Helpers) {
  double f = -1;
  EXPECT_FALSE(DQKProcFile::ms_to_fraction(-1, &f));
  EXPECT_FALSE(DQKProcFile::ms_to_fraction(86401000, &f));
  EXPECT_EQ(f, -1);
  EXPECT_TRUE(DQKProcFile::ms_to_fraction(43200000, &f));
  EXPECT_EQ(f, 0.5);
  long d = 1, ms = 2 * kDay + 5;
  EXPECT_TRUE(DQKProcFile::adjust_time(&d, &ms));
  EXPECT_EQ(d, 3);
  EXPECT_EQ(ms, 5);
  EXPECT_FALSE(DQKProcFile::adjust_time(nullptr, &ms));
}

TEST(FileNodePassword, WriteOnlyAndWipedWhenHandedOver) {
  DQKProcFile n;
  n.setDBPassword("secret");
  EXPECT_STREQ(n.getDBPassword(), "");
  n.setFileType("odbc");
  n.setDBDatabase("/nonexistent/db");
  n.setDBTable("t");
  n.setPreviewFlag(1);
  n.init();
  for (int i = 0; i < n.getNumMessages(); i++)
    EXPECT_EQ(strstr(n.getMessage(i), "secret"), nullptr) << n.getMessage(i);
}

}  // namespace
