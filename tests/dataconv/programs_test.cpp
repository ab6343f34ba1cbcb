// Generated programs: the user header, the Stata date section and the older
// SPSS label split, checked against their stated layouts; extra programs
// that cannot be written fail the close.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "dcv.h"

using namespace dcv;

namespace {

std::string slurp(const std::string &p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}
void put(const std::string &p, const std::string &s) { std::ofstream(p, std::ios::binary) << s; }

struct Programs : ::testing::Test {
  int h = -1;
  std::string dir;
  void SetUp() override {
    char tmpl[] = "/tmp/dcvprogXXXXXX";
    dir = mkdtemp(tmpl);
    h = DCV_OpenEnvironment();
    put(dir + "/s.sch",
        "FILE data.txt\nVARIABLES\n  AGE 1-3 (I3) [99] {He said \"hi\"}\n  NAME 4-13 (A) ['NA']\n"
        "  BDATE 14-23 (%d/%m/%Y)\n  SCORE1 24-28 (F5.1) \\SCORE1 {R&D %sysexec(x) */ end}\n"
        "VALUE LABELS\n  \\SCORE1\n   1 \"it's\"\n   2.5 \"two\"\n");
    put(dir + "/data.txt", " 31Ann       02/01/2000  1.0\n");
  }
  void TearDown() override {
    DCV_CloseFiles(h);
    DCV_CloseEnvironment(h);
    std::string cmd = "rm -rf " + dir;
    EXPECT_EQ(system(cmd.c_str()), 0);
  }
  // Converts the schema input to `code` at `out`; the answer of the close.
  int convert(int code, const std::string &out) {
    if (DCV_OpenInputFile(h, 46, (dir + "/s.sch").c_str()) != 0 || DCV_ReadDict(h) != 4) return -9;
    DCV_SelectAllVars(h);
    if (DCV_OpenOutFile(h, code, out.c_str()) != 0) return -8;
    DCV_TransferAllRecords(h);
    return DCV_CloseFiles(h);
  }
};

TEST_F(Programs, UserHeaderReplacesTheComments) {
  mkdir((dir + "/h").c_str(), 0700);
  put(dir + "/h/sps.sth", "* site header.\n");
  DCV_SetOption(h, 71, 0, (dir + "/h/x").c_str());
  ASSERT_EQ(convert(39, dir + "/out.sps"), 0);
  std::string p = slurp(dir + "/out.sps");
  EXPECT_EQ(p.rfind("* site header.\nFILE HANDLE DATA", 0), 0u) << p;
  EXPECT_EQ(p.find("/*"), std::string::npos);  // option 70 is now set
  EXPECT_EQ(opt_int(get_handle_to_td(h), 70), 1);
  // a header that is not there stops the output
  DCV_SetOption(h, 70, 0, nullptr);
  DCV_SetOption(h, 71, 0, (dir + "/nowhere/x").c_str());
  EXPECT_EQ(convert(41, dir + "/out.do"), -8);
  EXPECT_EQ(std::string(DCV_GetErrorMsg(h)), "Cannot open user header file: " + dir + "/nowhere/do.sth");
}

TEST_F(Programs, StataDateSectionAndOrder) {
  ASSERT_EQ(convert(41, dir + "/out.do"), 0);
  std::string p = slurp(dir + "/out.do");
  const char *need[] = {
      "/*\ngenerate long _bdate\t= date(bdate,\"DMY\")\ndrop  bdate\nrename _bdate bdate\nformat bdate %td\n",
      "#delimit ;\norder\nage                 name                bdate               score1\n;\n#delimit cr\n*/\n",
      " replace name = \"\"  if name == `\"NA\"' ;\n"};
  for (const char *n : need) EXPECT_NE(p.find(n), std::string::npos) << n << "\n" << p;
}

TEST_F(Programs, OlderSpssLabelsSplitOnce) {
  DCV_SetOldVersion(h, 1);
  std::string label = std::string(40, 'a') + " " + std::string(21, 'b') + " " + std::string(7, 'c');
  ASSERT_EQ(label.size(), 70u);
  put(dir + "/s.sch", "FILE data.txt\nVARIABLES\n  AGE 1-3 {" + label + "}\n");
  put(dir + "/data.txt", " 31\n");
  ASSERT_EQ(DCV_OpenInputFile(h, 46, (dir + "/s.sch").c_str()), 0);
  ASSERT_EQ(DCV_ReadDict(h), 1);
  DCV_SelectAllVars(h);
  ASSERT_EQ(DCV_OpenOutFile(h, 39, (dir + "/o.sps").c_str()), 0);
  ASSERT_EQ(DCV_CloseFiles(h), 0);
  // the last space among characters 52 to 66 is character 63
  EXPECT_NE(slurp(dir + "/o.sps").find("   AGE '" + label.substr(0, 62) + "' +\n   '" + label.substr(62) + "'\n"),
            std::string::npos)
      << slurp(dir + "/o.sps");
}

TEST_F(Programs, ExtraProgramThatCannotBeWritten) {
  mkdir((dir + "/out.sps").c_str(), 0700);  // a folder where the SPSS program would go
  DCV_SetOption(h, 13, 2, nullptr);
  EXPECT_EQ(convert(18, dir + "/out.csv"), -1);
  EXPECT_EQ(std::string(DCV_GetErrorMsg(h)), "Error writing extra program file: " + dir + "/out.csv");
  EXPECT_FALSE(slurp(dir + "/out.csv").empty());  // the output itself is complete and kept
  EXPECT_EQ(opt_int(get_handle_to_td(h), 13), 0);  // used once
}

}  // namespace
