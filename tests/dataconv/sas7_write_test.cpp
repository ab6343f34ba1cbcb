// SAS 7 to 9 data sets written in each style: read back by our reader, by
// pandas and readstat where they are at hand; page sizes and missing bytes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

#include "dcv.h"
#include "formats/sas.h"

using namespace dcv;

namespace {

struct tmpdir {
  std::string dir;
  tmpdir() {
    char d[] = "/tmp/dcvsas7wXXXXXX";
    EXPECT_TRUE(mkdtemp(d));
    dir = d;
  }
  ~tmpdir() { EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0); }
  std::string operator/(const std::string &f) const { return dir + "/" + f; }
};

std::string slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::string run(const std::string &cmd) {
  std::string got;
  FILE *p = popen(cmd.c_str(), "r");
  if (!p) return "";
  char buf[512];
  while (fgets(buf, sizeof buf, p)) got += buf;
  return pclose(p) == 0 ? got : "";
}

// Reads every record of a data set: each value as "miss:text".
std::vector<std::string> read_back(const std::string &path, int code, std::string *err = nullptr) {
  std::vector<std::string> out;
  int h = DCV_OpenEnvironment();
  if (DCV_OpenInputFile(h, code, path.c_str()) != 0 || DCV_ReadDict(h) < 0) {
    if (err) *err = DCV_GetErrorMsg(h);
    DCV_CloseEnvironment(h);
    return out;
  }
  EXPECT_NE(DCV_InitReadOnly(h), nullptr);
  int n = get_handle_to_td(h)->fp.n_vars;
  while (DCV_ReadRecord(h) == 0) {
    std::string row;
    for (int k = 0; k < n; k++) {
      void *p;
      int type;
      int m = DCV_GetVarMissing(h, k);
      DCV_GetVarData(h, k, &p, &type);
      char buf[300];
      if (m) snprintf(buf, sizeof buf, "%d:", m);
      else if (type == 2) snprintf(buf, sizeof buf, "0:%s", static_cast<const char *>(p));
      else snprintf(buf, sizeof buf, "0:%.17g", *static_cast<double *>(p));
      row += (k ? " " : "") + std::string(buf);
    }
    out.push_back(row);
  }
  DCV_CloseFiles(h);
  DCV_CloseEnvironment(h);
  return out;
}

struct row { double x; int xmiss; const char *s; double d; int k; };
const row sample[] = {{1.5, 0, "ab", 21916 + 366, 7},
                      {0, 1, "", 21916, -3},
                      {-118.625, 0, "hello!", 21916 - 1, 0},
                      {0, 2, "z", 21916, 1},
                      {1e-300, 0, "", 21916, 2},
                      {0, 27, "x", 21916, 3},
                      {0, 29, "y", 21916, 4}};

// Writes the sample through the interface: a number, a string of width 6,
// a date and a short integer, in the order given.
int write_sample(const std::string &path, int style, int copies = 1) {
  int h = DCV_OpenEnvironment();
  EXPECT_EQ(DCV_InitUserDict(h, 4), 0);
  EXPECT_EQ(DCV_AddUserVar(h, 0, "x", 1, 8, 2), 0);
  EXPECT_EQ(DCV_AddUserVar(h, 1, "name", 2, 6, 0), 0);
  EXPECT_EQ(DCV_AddUserVar(h, 2, "day", 4, 10, 0), 0);
  EXPECT_EQ(DCV_AddUserVar(h, 3, "k", 1, 4, 0), 0);
  dict_var *v;
  dictbynumb(get_handle_to_td(h), 3, &v);
  v->stype = 3;  // a short integer: four bytes in the row
  dictbynumb(get_handle_to_td(h), 0, &v);
  v->label = "the x";
  DCV_SelectAllVars(h);
  DCV_SetSasStyle(h, 0x100 | style);
  int r = DCV_OpenOutFile(h, 38, path.c_str());
  EXPECT_EQ(r, 0) << DCV_GetErrorMsg(h);
  for (int c = 0; c < copies; c++)
    for (auto &s : sample) {
      if (s.xmiss) DCV_SetVarMissingExt(h, 0, s.xmiss);
      else DCV_SetVarDouble(h, 0, &s.x);
      DCV_SetVarString(h, 1, s.s);
      DCV_SetVarDouble(h, 2, &s.d);
      double k = s.k;
      DCV_SetVarDouble(h, 3, &k);
      EXPECT_EQ(DCV_WriteRecord(h), 0);
    }
  r = DCV_CloseFiles(h);
  DCV_SetSasStyle(h, 0x100);  // back to the default style
  DCV_CloseEnvironment(h);
  return r;
}

// The columns in the dictionary's order (X, NAME, DAY, K), though the row
// holds the numbers first.
const std::vector<std::string> want = {
    "0:1.5 0:ab 0:22282 0:7",     "1: 1: 0:21916 0:-3",  "0:-118.625 0:hello! 0:21915 0:0",
    "2: 0:z 0:21916 0:1",         "0:1e-300 1: 0:21916 0:2", "27: 0:x 0:21916 0:3",
    "29: 0:y 0:21916 0:4"};

TEST(Sas7Writer, EveryStyleReadsBack) {
  tmpdir d;
  for (int style = 1; style <= 9; style++) {
    SCOPED_TRACE("style " + std::to_string(style));
    std::string p = d / ("s" + std::to_string(style) + ".sas7bdat");
    ASSERT_EQ(write_sample(p, style), 0);
    std::string f = slurp(p);
    std::string err;
    std::vector<std::string> got = read_back(p, 38, &err);
    if (style == 5) {  // its marks match no reader layout
      EXPECT_NE(err.find("because of the error (4)."), std::string::npos) << err;
      continue;
    }
    std::vector<std::string> w = want;
    if (style == 6)  // lettered missing bytes of the Windows form under a Unix layout
      for (auto &r : w)
        if (r[0] == '2') r[0] = '1', r.erase(1, r[1] == '7' || r[1] == '9' ? 1 : 0);
    EXPECT_EQ(got, w) << err;
  }
  // pandas reads every style but 5: four missing values and their sum.
  std::string py = run("/usr/bin/python3 -c \"import pandas as pd\nfor s in (1, 2, 3, 4, 6, 7, 8, 9):\n"
                       " d = pd.read_sas('" + d.dir + "/s%d.sas7bdat' % s, encoding='latin-1')\n"
                       " print(s, d.X.isna().sum(), d.X.sum(), list(d.NAME.fillna('')))\" 2>/dev/null");
  if (!py.empty()) {
    std::string want_py;
    for (int s : {1, 2, 3, 4, 6, 7, 8, 9})
      want_py += std::to_string(s) + " 4 -117.125 ['ab', '', 'hello!', 'z', '', 'x', 'y']\n";
    EXPECT_EQ(py, want_py);
  }
  // Missing A in style 1: FF FF BE as the most significant bytes.
  std::string p1 = slurp(d / "s1.sas7bdat");
  EXPECT_NE(p1.find(std::string("\0\0\0\0\0\xBE\xFF\xFF", 8)), std::string::npos);
  std::string p4 = slurp(d / "s4.sas7bdat");
  EXPECT_NE(p4.find(std::string("\0\0\0\0\0\xFE\xFF\xFF", 8)), std::string::npos);
  EXPECT_EQ(p4.find(std::string("\0\0\0\0\0\xBE\xFF\xFF", 8)), std::string::npos);
}

TEST(Sas7Writer, DefaultStyleReadByPandasAndReadstat) {
  tmpdir d;
  std::string p = d / "many.sas7bdat";
  ASSERT_EQ(write_sample(p, 0, 300), 0);  // 2100 rows over several pages
  std::string f = slurp(p);
  EXPECT_EQ(f[37], 1);               // little-endian
  EXPECT_EQ(f[39] | f[40] << 8, 305);  // style 4
  std::vector<std::string> got = read_back(p, 38);
  ASSERT_EQ(got.size(), 2100u);
  for (size_t i = 0; i < got.size(); i++) ASSERT_EQ(got[i], want[i % 7]) << i;
  // pandas: the numbers, NaN for every missing value, dates from 1960.
  std::string py = run("/usr/bin/python3 -c \"import pandas as pd; d = pd.read_sas('" + p +
                       "', encoding='latin-1'); print(len(d), list(d.columns)); "
                       "print(d.head(7).to_csv(index=False, na_rep='NA', date_format='%Y-%m-%d'), end='')\" 2>/dev/null");
  if (!py.empty()) {
    EXPECT_EQ(py, "2100 ['X', 'NAME', 'DAY', 'K']\nX,NAME,DAY,K\n1.5,ab,1961-01-01,7.0\nNA,NA,1960-01-01,-3.0\n"
                  "-118.625,hello!,1959-12-31,0.0\nNA,z,1960-01-01,1.0\n1e-300,NA,1960-01-01,2.0\n"
                  "NA,x,1960-01-01,3.0\nNA,y,1960-01-01,4.0\n");
  }
  std::string rs = run("readstat '" + p + "' - 2>/dev/null | head -8");
  if (!rs.empty()) {
    // readstat gives the SAS day numbers of the dates.
    EXPECT_EQ(rs, "\"X\",\"NAME\",\"DAY\",\"K\"\n1.500000,\"ab\",366.000000,7.000000\n,\"\",0.000000,-3.000000\n"
                  "-118.625000,\"hello!\",-1.000000,0.000000\n,\"z\",0.000000,1.000000\n"
                  "0.000000,\"\",0.000000,2.000000\n,\"x\",0.000000,3.000000\n,\"y\",0.000000,4.000000\n");
  }
}

// Page size and rows on a data page for a record of `n` strings of `width`.
void pages_for(int n, int width, int64_t *psize, int *rows_on_page2, int n_rows) {
  tmpdir d;
  std::string p = d / "w.sas7bdat";
  int h = DCV_OpenEnvironment();
  ASSERT_EQ(DCV_InitUserDict(h, n), 0);
  for (int i = 0; i < n; i++) ASSERT_EQ(DCV_AddUserVar(h, i, ("s" + std::to_string(i)).c_str(), 2, width, 0), 0);
  DCV_SelectAllVars(h);
  ASSERT_EQ(DCV_OpenOutFile(h, 38, p.c_str()), 0) << DCV_GetErrorMsg(h);
  for (int i = 0; i < n_rows; i++) {
    DCV_SetVarString(h, 0, std::to_string(i).c_str());
    ASSERT_EQ(DCV_WriteRecord(h), 0);
  }
  ASSERT_EQ(DCV_CloseFiles(h), 0);
  DCV_CloseEnvironment(h);
  std::string f = slurp(p);
  auto u32 = [&](size_t at) { return int64_t(uint8_t(f[at])) | int64_t(uint8_t(f[at + 1])) << 8 | int64_t(uint8_t(f[at + 2])) << 16 | int64_t(uint8_t(f[at + 3])) << 24; };
  *psize = u32(200);
  ASSERT_EQ((f.size() - 1024) % *psize, 0u);
  // The first page that holds only rows.
  *rows_on_page2 = -1;
  for (size_t at = 1024; at < f.size(); at += *psize)
    if ((u32(at + 16) & 0xFFFF) == 256) {
      *rows_on_page2 = static_cast<int>(u32(at + 18) & 0xFFFF);
      break;
    }
  std::vector<std::string> got = read_back(p, 38);
  ASSERT_EQ(got.size(), static_cast<size_t>(n_rows));
  EXPECT_EQ(got.back().substr(0, got.back().find(' ')), "0:" + std::to_string(n_rows - 1));
}

TEST(Sas7Writer, PageSizes) {
  // Records of 100, 2000 and 20000 bytes.
  struct { int n, width; int64_t psize; int rows; } cases[] = {{1, 100, 4096, 40}, {8, 250, 16384, 8}, {80, 250, 20480, 1}};
  for (auto &c : cases) {
    int64_t ps;
    int rows;
    pages_for(c.n, c.width, &ps, &rows, 90);
    EXPECT_EQ(ps, c.psize) << c.n * c.width;
    EXPECT_EQ(rows, c.rows) << c.n * c.width;
  }
}

TEST(Sas7Writer, FailedWriteAtCloseFailsTheClose) {
  tmpdir d;
  std::string p = d / "f.sas7bdat";
  int h = DCV_OpenEnvironment();
  ASSERT_EQ(DCV_InitUserDict(h, 1), 0);
  ASSERT_EQ(DCV_AddUserVar(h, 0, "x", 1, 8, 0), 0);
  DCV_SelectAllVars(h);
  ASSERT_EQ(DCV_OpenOutFile(h, 38, p.c_str()), 0);
  double x = 1;
  DCV_SetVarDouble(h, 0, &x);
  ASSERT_EQ(DCV_WriteRecord(h), 0);
  // The output's descriptor now refuses every write (the file is reopened
  // through the descriptor: until the close it has a temporary name).
  const int out_fd = fileno(get_handle_to_td(h)->fp.out->fp);
  int ro = open(("/proc/self/fd/" + std::to_string(out_fd)).c_str(), O_RDONLY);
  ASSERT_GE(ro, 0);
  ASSERT_GE(dup2(ro, out_fd), 0);
  close(ro);
  EXPECT_EQ(DCV_CloseFiles(h), -1);
  EXPECT_NE(std::string(DCV_GetErrorMsg(h)).find("SAS dataset (" + p), std::string::npos) << DCV_GetErrorMsg(h);
  DCV_CloseEnvironment(h);
  struct stat st;
  EXPECT_NE(stat(p.c_str(), &st), 0);  // no half-written file is left
}

TEST(Sas7Writer, NoVariableIsRefused) {
  tmpdir d;
  int h = DCV_OpenEnvironment();
  ASSERT_EQ(DCV_InitUserDict(h, 1), 0);
  ASSERT_EQ(DCV_AddUserVar(h, 0, "x", 1, 8, 0), 0);
  get_handle_to_td(h)->fp.dict->selected = 0;
  EXPECT_EQ(DCV_OpenOutFile(h, 38, (d / "n.sas7bdat").c_str()), -1);
  EXPECT_NE(std::string(DCV_GetErrorMsg(h)).find("because of the error (20)."), std::string::npos)
      << DCV_GetErrorMsg(h);
  DCV_CloseEnvironment(h);
}

}  // namespace
