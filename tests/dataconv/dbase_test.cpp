// dBASE tables: tables laid out byte by byte after the published dBASE III
// and dBASE II structures are read; our tables are read back.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "dcv.h"

#include "../common/scratch_dir.h"

using namespace dcv;

namespace {

std::string temp_dir() {
  return vorel_test::scratch_dir("dcvdb");
}

struct Field {
  const char *name;
  char type;
  int len, dec;
};

// A dBASE III table: 32-byte header, 32-byte descriptors, 0x0D, records, 0x1A.
std::string db3(const std::vector<Field> &fields, const std::vector<std::string> &records, int count = -1) {
  int reclen = 1;
  for (auto &f : fields) reclen += f.len + (f.type == 'C' ? 256 * f.dec : 0);
  std::string h(32, '\0');
  h[0] = 3;
  h[1] = 99, h[2] = 1, h[3] = 2;
  uint32_t n = static_cast<uint32_t>(count < 0 ? records.size() : count);
  memcpy(&h[4], &n, 4);
  uint16_t hl = static_cast<uint16_t>(32 + 32 * fields.size() + 1), rl = static_cast<uint16_t>(reclen);
  memcpy(&h[8], &hl, 2);
  memcpy(&h[10], &rl, 2);
  for (auto &f : fields) {
    std::string d(32, '\0');
    memcpy(&d[0], f.name, strlen(f.name));
    d[11] = f.type;
    d[16] = static_cast<char>(f.len);
    d[17] = static_cast<char>(f.dec);
    h += d;
  }
  h += '\x0D';
  for (auto &r : records) {
    EXPECT_EQ(static_cast<int>(r.size()), reclen);
    h += r;
  }
  h += '\x1A';
  return h;
}

std::string le4(int32_t v) { return std::string(reinterpret_cast<const char *>(&v), 4); }

struct Db : ::testing::Test {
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
  std::string file(const std::string &name, const std::string &bytes) {
    std::string p = dir + "/" + name;
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
  }
  // Every record as "name=value" texts; the last entry is the end answer.
  std::vector<std::string> read(int code, const std::string &path) {
    std::vector<std::string> out;
    if (DCV_OpenInputFile(h, code, path.c_str()) != 0) return {"open failed"};
    int n = DCV_ReadDict(h);
    if (n < 0) return {std::string("dict ") + DCV_GetErrorMsg(h)};
    DCV_SelectAllVars(h);
    DCV_InitReadOnly(h);
    int r;
    while ((r = DCV_ReadRecord(h)) == 0) {
      std::string row;
      for (int k = 0; k < n; k++) {
        void *v;
        int type;
        DCV_GetVarData(h, k, &v, &type);
        row += std::string(k ? " " : "") + DCV_GetVarName(h, k) + "=";
        if (DCV_GetVarMissing(h, k)) row += "NA";
        else if (type == 2) row += static_cast<const char *>(v);
        else {
          char b[64];
          snprintf(b, sizeof b, "%.10g", *static_cast<double *>(v));
          row += b;
        }
      }
      out.push_back(row);
    }
    out.push_back(r == -1 ? "end" : std::string("error ") + std::to_string(r) + " " + DCV_GetErrorMsg(h));
    DCV_CloseFiles(h);
    return out;
  }
};

TEST_F(Db, ReadsDbase3) {
  std::vector<Field> f = {{"NAME", 'C', 5, 0}, {"MEMO", 'M', 10, 0}, {"AMT", 'N', 7, 2}, {"DAY", 'D', 8, 0},
                          {"OK", 'L', 1, 0},  {"WHEN", 'T', 8, 0},  {"CNT", 'I', 4, 0}};
  std::string r1 = std::string(" ann  ") + "0000000001" + "  12.50" + "20000102" + "T" + le4(2451545) +
                   le4(43200000) + le4(-7);
  std::string r2 = std::string("*gone ") + "0000000002" + "   1.00" + "20000103" + "F" + le4(0) + le4(0) + le4(0);
  std::string r3 = std::string("      ") + "0000000003" + "       " + "        " + "?" + le4(0) + le4(0) + le4(5);
  std::string r4 = std::string(" b    ") + "0000000004" + "   0.00" + "19991231" + "n" + le4(2415021) + le4(0) +
                   le4(0);
  auto rows = read(3, file("t.dbf", db3(f, {r1, r2, r3, r4})));
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "NAME=ann AMT=12.5 DAY=36527 OK=1 WHEN=36526.5 CNT=-7",
                      "NAME=NA AMT=NA DAY=NA OK=NA WHEN=NA CNT=5",
                      "NAME=b AMT=0 DAY=36525 OK=0 WHEN=2 CNT=0",
                      "end"}));
  // A 300-byte character field is a 254-character string; the next field follows 300 bytes on.
  std::string big(300, 'x');
  rows = read(3, file("w.dbf", db3({{"S", 'C', 44, 1}, {"N", 'N', 2, 0}}, {" " + big + "42"})));
  EXPECT_EQ(rows, (std::vector<std::string>{"S=" + std::string(254, 'x') + " N=42", "end"}));
}

TEST_F(Db, Failures) {
  std::vector<Field> f = {{"A", 'N', 3, 0}};
  std::string t = db3(f, {"  12", "  34"});
  // a record cut short inside the data
  std::string cut = t.substr(0, t.size() - 3);
  EXPECT_EQ(read(3, file("cut.dbf", cut)).back().substr(0, 8), "error -2");
  // field lengths that disagree with the record length
  std::string bad = t;
  bad[10] = 9;
  EXPECT_EQ(read(3, file("bad.dbf", bad)),
            (std::vector<std::string>{"dict Inconsistency in dBASE header (file: " + file("bad.dbf", bad) + ")"}));
  std::string odd = db3({{"A", 'Q', 3, 0}}, {"  12"});
  EXPECT_EQ(read(3, file("odd.dbf", odd)).front().substr(0, 4), "dict");
}

TEST_F(Db, ReadsDbase2) {
  // version 2, count, date, record length, 32 slots of 16 bytes, one byte more
  std::string h = std::string("\x02", 1) + std::string("\x02\x00", 2) + std::string("\x01\x02\x03", 3) +
                  std::string("\x07\x00", 2);
  auto slot = [](const char *name, char type, int len, int dec) {
    std::string d(16, '\0');
    memcpy(&d[0], name, strlen(name));
    d[11] = type;
    d[12] = static_cast<char>(len);
    d[15] = static_cast<char>(dec);
    return d;
  };
  h += slot("NAME", 'C', 4, 0) + slot("X", 'N', 2, 0);
  h += std::string(1, '\x0D') + std::string(15, '\0');
  for (int i = 3; i < 32; i++) h += std::string(16, '\0');
  h += '\0';
  h += " abcd 7 wxyz11\x1A";
  EXPECT_EQ(read(5, file("t2.dbf", h)), (std::vector<std::string>{"NAME=abcd X=7", "NAME=wxyz X=11", "end"}));
}

TEST_F(Db, WritesAndReadsBack) {
  std::string csv = "id,amount,name,day\n";
  for (int i = 1; i <= 10; i++)
    csv += std::to_string(i) + "," + std::to_string(i) + ".25,n" + std::to_string(i) + ",01/0" +
           std::to_string(i % 9 + 1) + "/2001\n";
  std::string in = file("in.csv", csv);
  for (int code : {3, 5}) {
    SCOPED_TRACE(code);
    DCV_TxtReadVnames(h, 1);
    std::string out = dir + "/out" + std::to_string(code) + ".dbf";
    ASSERT_EQ(DCV_OpenInputFile(h, 18, in.c_str()), 0);
    ASSERT_GT(DCV_ReadDict(h), 0);
    DCV_SelectAllVars(h);
    ASSERT_EQ(DCV_OpenOutFile(h, code, out.c_str()), 0);
    EXPECT_EQ(DCV_TransferAllRecords(h), 10);
    ASSERT_EQ(DCV_CloseFiles(h), 0);
    std::ifstream f(out, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(bytes.back(), '\x1A');
    if (code == 3) EXPECT_EQ(static_cast<unsigned char>(bytes[4]), 10u);
    else EXPECT_EQ(static_cast<unsigned char>(bytes[1]), 10u);
    auto rows = read(code, out);
    ASSERT_EQ(rows.size(), 11u);
    EXPECT_EQ(rows[0], code == 3 ? "ID=1 AMOUNT=1.25 NAME=n1 DAY=36893" : "ID=1 AMOUNT=1.25 NAME=n1 DAY=20010102");
    EXPECT_EQ(rows[9].substr(0, 21), "ID=10 AMOUNT=10.25 NA");
  }
}

TEST_F(Db, Dbase2RefusesMoreThan32Variables) {
  std::string head, row;
  for (int i = 0; i < 33; i++) head += std::string(i ? "," : "") + "v" + std::to_string(i), row += (i ? ",1" : "1");
  std::string in = file("wide.csv", head + "\n" + row + "\n");
  DCV_TxtReadVnames(h, 1);
  ASSERT_EQ(DCV_OpenInputFile(h, 18, in.c_str()), 0);
  ASSERT_EQ(DCV_ReadDict(h), 33);
  DCV_SelectAllVars(h);
  EXPECT_EQ(DCV_OpenOutFile(h, 5, (dir + "/w.dbf").c_str()), -2);
  EXPECT_STREQ(DCV_GetErrorMsg(h), "Too many variables for output file type\n -- The limit is 32 variables.");
  struct stat st;
  EXPECT_NE(stat((dir + "/w.dbf").c_str(), &st), 0);
}

TEST(DbNumbers, Conversion) {
  double d = -1;
  EXPECT_EQ(db_stod("     ", 5, &d), 1);
  EXPECT_EQ(db_stod("    0", 5, &d), 0);
  EXPECT_EQ(d, 0);
  EXPECT_EQ(db_stod(" 0.00", 5, &d), 0);
  EXPECT_EQ(db_stod(" 2.50", 5, &d), 0);
  EXPECT_EQ(d, 2.5);
}

}  // namespace
