// Package formats through the interface: the warnings of the Epi Info and
// Minitab writers, the JMP writer's dates converted in a copy, value labels
// of JMP and OSIRIS files, and the Paradox calendar.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "dcv.h"
#include "formats/formats.h"

#include "../common/scratch_dir.h"

using namespace dcv;

namespace {

std::string temp_dir() {
  return vorel_test::scratch_dir("dcvpkg");
}

// Reads the file in binary so CRLF pairs and zero bytes survive; a file that cannot be opened
// comes back as an empty string.
std::string slurp(const std::string &p) {
  std::ifstream f(p, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), {});
}

// The temporary stream closes at the end of the statement, so the bytes are on file before a
// reader opens the path.
void put(const std::string &p, const std::string &s) { std::ofstream(p, std::ios::binary) << s; }

// At namespace scope because the callback captures nothing and so cannot reach the fixture; SetUp
// empties it, which lets each test count its own messages.
std::vector<std::string> seen;

struct Pkg : ::testing::Test {
  int h = -1;
  std::string dir;
  void SetUp() override {
    h = DCV_OpenEnvironment();
    dir = temp_dir();
    seen.clear();
    uint64_t words[2] = {0, 0xffffffffu};
    DCV_SetInfoCallback(h, 1, words, 0, 0, [](int, const char *m, int, int64_t) { seen.push_back(m); });
  }
  // Runs after a failed ASSERT too, so files a test left open are still closed before their
  // environment goes.
  void TearDown() override {
    DCV_CloseFiles(h);
    DCV_CloseEnvironment(h);
  }
};

// The braces build the string from two characters, so a zero byte is kept: be16(14) is 00 0E. be32
// puts the high half first.
std::string be16(unsigned v) { return {static_cast<char>(v >> 8), static_cast<char>(v & 0xFF)}; }
std::string be32(uint32_t v) { return be16(v >> 16) + be16(v & 0xFFFF); }

}  // namespace

TEST_F(Pkg, EpiNumberTooLongWarnsAndStaysBlank) {
  std::string out = dir + "/w.rec";
  ASSERT_EQ(DCV_InitUserDict(h, 2), 0);
  ASSERT_EQ(DCV_AddUserVar(h, 0, "x", 1, 12, 14), 0);  // written "%.14f" in 16 characters
  ASSERT_EQ(DCV_AddUserVar(h, 1, "y", 1, 12, 2), 0);
  DCV_SelectAllVars(h);
  ASSERT_EQ(DCV_OpenOutFile(h, 32, out.c_str()), 0) << DCV_GetErrorMsg(h);
  double big = 1e10, small = 0.5, y = 2.25;
  DCV_SetVarDouble(h, 0, &big);
  DCV_SetVarDouble(h, 1, &y);
  ASSERT_EQ(DCV_WriteRecord(h), 0);
  // Only x is set again; y keeps 2.25 from the first record, and both records are expected to show
  // it.
  DCV_SetVarDouble(h, 0, &small);
  ASSERT_EQ(DCV_WriteRecord(h), 0);
  ASSERT_EQ(DCV_CloseFiles(h), 0);
  // 1e10 with 14 decimals takes 26 characters and is refused, while 0.5 takes exactly 16 and fits,
  // so one warning is expected from two records.
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_NE(seen[0].find("10000000000.00000000000000 of variable <X> in record 1 does not fit its field of 16"),
            std::string::npos) << seen[0];
  std::string f = slurp(out);
  EXPECT_NE(f.find(std::string(16, ' ') + "            2.25!\r\n"), std::string::npos);
  EXPECT_NE(f.find("0.50000000000000            2.25!\r\n"), std::string::npos);
}

TEST_F(Pkg, MinitabWarnsWhenSinglePrecisionLosesValues) {
  std::string out = dir + "/w.mtw";
  ASSERT_EQ(DCV_InitUserDict(h, 3), 0);
  ASSERT_EQ(DCV_AddUserVar(h, 0, "exact", 1, 8, 1), 0);
  ASSERT_EQ(DCV_AddUserVar(h, 1, "stamp", 16, 20, 0), 0);
  ASSERT_EQ(DCV_AddUserVar(h, 2, "long", 2, 100, 0), 0);
  DCV_SelectAllVars(h);
  ASSERT_EQ(DCV_OpenOutFile(h, 37, out.c_str()), 0) << DCV_GetErrorMsg(h);
  // the worksheet's own message, once for the one long variable
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0], "WARNING: String variable too long for MINITAB text field, truncated to 80 characters.");
  // Near 45306 a float steps by 1/256 of a day, about 337 seconds, so the added second is lost.
  // 1.5 is exact in a float and must not be named in a warning.
  double x = 1.5, stamp = 45306.5 + 1.0 / 86400;  // a date-time to the second
  DCV_SetVarDouble(h, 0, &x);
  DCV_SetVarDouble(h, 1, &stamp);
  DCV_SetVarString(h, 2, std::string(100, 'z').c_str());
  ASSERT_EQ(DCV_WriteRecord(h), 0);
  ASSERT_EQ(DCV_CloseFiles(h), 0);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_NE(seen[1].find("<stamp>"), std::string::npos) << seen[1];
  EXPECT_NE(seen[1].find("single precision"), std::string::npos) << seen[1];
  // the text is cut to 80 characters: 20 words
  std::string f = slurp(out);
  int32_t n;
  // Skips 80 bytes, then two column records of 24 bytes with 4 bytes of data each, then 8 bytes
  // into the third: offset 144.
  memcpy(&n, f.data() + 80 + 2 * (24 + 4) + 8, 4);  // N of the third column record
  EXPECT_EQ(n, 20);
}

TEST_F(Pkg, JmpDatesConvertedInACopy) {
  std::string out = dir + "/d.jmp";
  ASSERT_EQ(DCV_InitUserDict(h, 1), 0);
  ASSERT_EQ(DCV_AddUserVar(h, 0, "d", 4, 10, 0), 0);
  DCV_SelectAllVars(h);
  ASSERT_EQ(DCV_OpenOutFile(h, 35, out.c_str()), 0) << DCV_GetErrorMsg(h);
  double day = 1462 + 1;  // 1904-01-02: 86400 seconds
  DCV_SetVarDouble(h, 0, &day);
  ASSERT_EQ(DCV_WriteRecord(h), 0);
  void *p;
  int type;
  DCV_GetVarData(h, 0, &p, &type);
  double after;
  memcpy(&after, p, 8);
  // The variable must still hold the day number after the write; seconds left in its place would
  // be converted again if the record were written twice.
  EXPECT_EQ(after, 1463.0);
  ASSERT_EQ(DCV_CloseFiles(h), 0);
  std::string f = slurp(out);
  double secs = 86400.0;
  uint64_t u;
  memcpy(&u, &secs, 8);
  // The file holds the seconds as a big-endian double, so the high word is searched for first.
  EXPECT_NE(f.find(be32(static_cast<uint32_t>(u >> 32)) + be32(static_cast<uint32_t>(u))), std::string::npos);
}

TEST_F(Pkg, JmpStringValueLabelsCutTo16) {
  // one string column of element width 4 with a value-label property
  std::string vals = std::string(20, 'a') + '\0', labs = std::string("twenty") + '\0';
  // Each half is a byte count, an entry count and the zero-terminated text: 8 + 21 for the value
  // and 8 + 7 for its label, 44 bytes in all.
  std::string body = be32(static_cast<uint32_t>(vals.size())) + be32(1) + vals + be32(static_cast<uint32_t>(labs.size())) +
                     be32(1) + labs;
  std::string prop = be16(14) + be32(static_cast<uint32_t>(body.size())) + body;
  std::string name = std::string(1, 4) + "code" + std::string(27, ' ');
  // The explicit lengths keep the embedded zeros. The last literal is split because "\x01a" would
  // be read as one hex escape.
  std::string col = name + std::string("\x02\x00\x04\x00", 4) + be16(4) + be16(0) + be16(1) +
                    be32(static_cast<uint32_t>(6 + prop.size())) + prop + std::string("\x01" "a  ", 4);
  std::string file = std::string("\0\0\xff\xff", 4) + be32(3) + be32(1) + be16(1) + be16(0) + be16(0) + be32(0) + be16(0) + col;
  std::string path = dir + "/l.jmp";
  put(path, file);
  // The same file is read under both settings: option 95 off cuts the 20-character value to 16, on
  // keeps it whole, and the label text is the same either way.
  for (int o95 : {0, 1}) {
    DCV_SetOption(h, 95, o95, nullptr);
    ASSERT_EQ(DCV_OpenInputFile(h, 35, path.c_str()), 0);
    ASSERT_EQ(DCV_ReadDict(h), 1) << DCV_GetErrorMsg(h);
    ASSERT_EQ(DCV_GetNValueLabels(h, 0), 1);
    const char *value, *text;
    ASSERT_EQ(DCV_GetValueLabelStr(h, 0, &value, &text), 0);
    EXPECT_EQ(std::string(value), std::string(o95 ? 20 : 16, 'a'));
    EXPECT_EQ(std::string(text), "twenty");
    DCV_CloseFiles(h);
  }
}

TEST_F(Pkg, OsirisValueLabels) {
  unsigned char a2e[256];
  // Inverts the EBCDIC-to-ASCII table; if two codes give the same character, the later one wins.
  for (int i = 0; i < 256; i++) a2e[e2a[i]] = static_cast<unsigned char>(i);
  auto ebc = [&](std::string s) {
    for (char &c : s) c = static_cast<char>(a2e[static_cast<unsigned char>(c)]);
    return s;
  };
  // Padding before the cut makes any text exactly 80 bytes, so the cards stay aligned when joined.
  auto card = [&](const std::string &text) { return ebc((text + std::string(80, ' ')).substr(0, 80)); };
  std::string t = card("T");
  t[4] = 0, t[5] = 0;
  // The binary numbers go in after the conversion, which would have translated their bytes as
  // text. Seven bytes replace seven, so the card keeps its length.
  t.replace(30, 7, be16(1) + be16(1) + std::string(1, '\0') + be16(1));
  std::string dict = std::string("\0\0\0\1", 4) + std::string(76, '\0') + t +
                     card("L           " "  1" "MALE    " "   " "  2" "FEMALE  " "   ") +
                     card("C             1Male person");
  put(dir + "/s.dic", dict);
  put(dir + "/s.dat", "1\n2\n");
  ASSERT_EQ(DCV_OpenInputFile(h, 36, (dir + "/s.dic").c_str()), 0);
  ASSERT_EQ(DCV_ReadDict(h), 1) << DCV_GetErrorMsg(h);
  ASSERT_EQ(DCV_GetNValueLabels(h, 0), 3);
  std::vector<std::pair<int, std::string>> got;
  for (int k = 0; k < 3; k++) {
    int value;
    const char *text;
    ASSERT_EQ(DCV_GetValueLabel(h, k, &value, &text), 0);
    got.push_back({value, text});
  }
  // Labels come in card order, the two of the L card before that of the C card, and the second
  // label for value 1 does not replace the first.
  EXPECT_EQ(got, (std::vector<std::pair<int, std::string>>{{1, "MALE"}, {2, "FEMALE"}, {1, "Male person"}}));
}

TEST(Paradox, Calendar) {
  // (day number, year, month, day): 0001-01-01 is day 1, proleptic Gregorian
  struct { int64_t n; int y, m, d; } cases[] = {
      {1, 1, 1, 1}, {730180, 2000, 3, 1}, {730179, 2000, 2, 29}, {693596, 1900, 1, 1}, {365, 1, 12, 31},
      {366, 2, 1, 1}, {146097, 400, 12, 31}, {146097 + 1, 401, 1, 1}, {738900, 2024, 1, 15}};
  // Both directions are checked around leap days and the 400-year cycle: 400 * 365 + 97 leap days
  // = 146097, the last day of year 400.
  for (auto &c : cases) {
    int y, m, d;
    px_day_to_date(c.n, &y, &m, &d);
    // Packs the date into one number, 2000-03-01 as 20000301, so a single comparison covers all
    // three parts.
    EXPECT_EQ(y * 10000 + m * 100 + d, c.y * 10000 + c.m * 100 + c.d) << c.n;
    EXPECT_EQ(px_date_to_day(c.y, c.m, c.d), c.n);
  }
}

TEST_F(Pkg, EpiStorageTypes) {
  // (type, width) -> storage type: whole numbers by width, decimals as float
  struct { int type, width, stype, dec; } cases[] = {
      {0, 2, 2, 0}, {0, 3, 3, 0}, {6, 4, 3, 0}, {12, 5, 4, 0}, {105, 8, 5, 5}, {1, 10, 1, 0}, {11, 10, 7, 0}};
  std::string text = std::to_string(std::size(cases)) + "\r\n";
  for (auto &c : cases) {
    char line[128];
    // Of the eight four-character numbers, the sixth is the type and the seventh the width; the
    // others stay fixed.
    snprintf(line, sizeof line, " %-11s%4d%4d%4d%4d%4d%4d%4d%4d %s\r\n", "F", 1, 1, 14, 12, 1, c.type, c.width, 15, "p");
    text += line;
  }
  put(dir + "/t.rec", text);
  ASSERT_EQ(DCV_OpenInputFile(h, 32, (dir + "/t.rec").c_str()), 0);
  ASSERT_EQ(DCV_ReadDict(h), static_cast<int>(std::size(cases))) << DCV_GetErrorMsg(h);
  dict_var *v = get_handle_to_td(h)->fp.dict;
  // Variables are matched to cases by position, as every field has the same name. Two digits reach
  // 99 and get type 2, three or four get type 3, and five get type 4.
  for (auto &c : cases) {
    ASSERT_TRUE(v);
    EXPECT_EQ(v->stype, c.stype) << c.type << " " << c.width;
    EXPECT_EQ(v->decimals, c.dec) << c.type;
    v = v->next;
  }
}
