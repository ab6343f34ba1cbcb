// SAS version 6 data sets written in the Windows, SunOS and Alpha styles and
// read back; PC DOS 6.04 data sets built here byte by byte.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <fstream>

#include "dcv.h"
#include "formats/sas.h"

using namespace dcv;

namespace {

// Round-trips SAS data through files: write_v6 produces a data set in a chosen style, tests check
// its raw bytes at fixed offsets with slurp and num, and read_back turns it into text rows to
// compare with expected ones. The PC DOS layout is assembled by pcdos instead of a writer. Both
// helpers open and close their own environment, so the file on disk is the only link between
// writing and reading. A handle goes through a fixed order: dictionary first, then records, then
// closing the files and the environment.
struct tmpdir {
  std::string dir;
  tmpdir() {
    // mkdtemp replaces the X characters in place, so the template has to be a writable array and
    // the final name is copied out afterwards.
    char d[] = "/tmp/dcvsas6XXXXXX";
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

// Assembles n bytes (at most 8) into an integer, taking the least significant first. With be set
// that is the last byte, so 00 00 20 00 gives 8192 in big-endian order.
uint64_t num(const std::string &f, size_t at, int n, bool be) {
  uint64_t v = 0;
  for (int i = 0; i < n; i++) v |= uint64_t(uint8_t(f[at + (be ? n - 1 - i : i)])) << (8 * i);
  return v;
}

// Copies the host's own representation, so the result is little-endian only on a little-endian
// machine; callers reverse or cut it on that assumption.
std::string le_double(double x) {
  std::string s(8, 0);
  memcpy(s.data(), &x, 8);
  return s;
}

// Reads every record: each value as "miss:text"; the dictionary answer in *n.
std::vector<std::string> read_back(const std::string &path, int code, int *n_out = nullptr,
                                   std::string *err = nullptr) {
  std::vector<std::string> out;
  int h = DCV_OpenEnvironment();
  // Stays -1 when the open fails, so callers see a negative count for a failed open and a failed
  // dictionary read alike.
  int n = -1;
  if (DCV_OpenInputFile(h, code, path.c_str()) == 0) n = DCV_ReadDict(h);
  if (n_out) *n_out = n;
  if (n < 0) {
    // The message belongs to the handle and has to be fetched before the environment is closed.
    if (err) *err = DCV_GetErrorMsg(h);
    DCV_CloseEnvironment(h);
    return out;
  }
  EXPECT_NE(DCV_InitReadOnly(h), nullptr);
  // The records are read twice: the first pass is the result, the second must match it after the
  // position calls below, which shows that reading can restart.
  for (int pass = 0; pass < 2; pass++) {
    std::vector<std::string> rows;
    while (DCV_ReadRecord(h) == 0) {
      std::string row;
      for (int k = 0; k < n; k++) {
        void *p;
        int type;
        int m = DCV_GetVarMissing(h, k);
        DCV_GetVarData(h, k, &p, &type);
        char buf[300];
        // A missing code takes precedence over the value, giving "3:" with nothing after the
        // colon. Present values get the prefix "0:", and 17 significant digits are enough to tell
        // any two doubles apart.
        if (m) snprintf(buf, sizeof buf, "%d:", m);
        else if (type == 2) snprintf(buf, sizeof buf, "0:%s", static_cast<const char *>(p));
        else snprintf(buf, sizeof buf, "0:%.17g", *static_cast<double *>(p));
        row += (k ? " " : "") + std::string(buf);
      }
      rows.push_back(row);
    }
    if (pass == 0) out = rows;
    else EXPECT_EQ(rows, out) << "after the rewind";
    DCV_SavePosn(h);
    DCV_RestorePosn(h);
  }
  DCV_CloseFiles(h);
  DCV_CloseEnvironment(h);
  return out;
}

// A nonzero miss is the missing code to write, and x is then ignored; zero means x is the value.
struct value { double x; int miss; };

// Writes numeric variables A, B, ... (and strings S0, S1, ... of `swidth`)
// in a style.
int write_v6(const std::string &path, int style, int nnum, const std::vector<std::vector<value>> &rows,
             int nstr = 0, int swidth = 0) {
  int h = DCV_OpenEnvironment();
  EXPECT_EQ(DCV_InitUserDict(h, nnum + nstr), 0);
  // From index 26 on the number is appended to keep names distinct: 25 gives "Z", 26 gives "A26"
  // and 199 gives "R199".
  for (int i = 0; i < nnum; i++) EXPECT_EQ(DCV_AddUserVar(h, i, std::string(1, char('A' + i % 26)).append(i >= 26 ? std::to_string(i) : "").c_str(), 1, 8, 2), 0);
  for (int i = 0; i < nstr; i++) EXPECT_EQ(DCV_AddUserVar(h, nnum + i, ("S" + std::to_string(i)).c_str(), 2, swidth, 0), 0);
  DCV_SelectAllVars(h);
  DCV_SetSasStyle(h, style);
  int r = DCV_OpenOutFile(h, 20, path.c_str());
  if (r == 0) {
    for (auto &row : rows) {
      for (int i = 0; i < nnum; i++) {
        if (row[i].miss) DCV_SetVarMissingExt(h, i, row[i].miss);
        else DCV_SetVarDouble(h, i, &row[i].x);
      }
      for (int i = 0; i < nstr; i++) DCV_SetVarString(h, nnum + i, "txt");
      EXPECT_EQ(DCV_WriteRecord(h), 0);
    }
    // The result of closing replaces that of opening, so a failure while the file is being
    // finished also reaches the caller.
    r = DCV_CloseFiles(h);
  }
  DCV_SetSasStyle(h, 0);
  DCV_CloseEnvironment(h);
  return r;
}

// Covers plain numbers, codes 1 and 3 side by side, a large magnitude, and the high code 27 next
// to a present value.
const std::vector<std::vector<value>> two = {{{1.5, 0}, {-2, 0}}, {{0, 1}, {0, 3}}, {{1e100, 0}, {0, 27}}};
const std::vector<std::string> two_want = {"0:1.5 0:-2", "1: 3:", "0:1e+100 27:"};

TEST(SasV6, WindowsAndSunOsExampleByteForByte) {
  tmpdir d;
  for (int style : {1, 2}) {
    SCOPED_TRACE("style " + std::to_string(style));
    bool be = style == 2;
    std::string p = d / ("two" + std::to_string(style) + ".sd2");
    ASSERT_EQ(write_v6(p, style, 2, two), 0);
    std::string f = slurp(p);
    // The header takes 8192 bytes in SunOS style but 256 in Windows style. Three short records fit
    // on one page, so the file is the header plus 8192 bytes.
    size_t hl = be ? 8192 : 256;
    ASSERT_EQ(f.size(), hl + 8192);
    EXPECT_EQ(f.substr(0, 3), "SAS");
    EXPECT_EQ(num(f, be ? 112 : 92, 4, be), 8192u);  // page size
    EXPECT_EQ(num(f, 116, 4, be), 1u);                // pages after the header
    if (!be) {
      EXPECT_EQ(num(f, 112, 4, false), 0u);  // tells Windows from Unix
    }
    std::string pg = f.substr(hl);
    EXPECT_EQ(pg.substr(7912, 4), "XOEH");
    // Descriptors are stacked downwards from the XOEH block, 112 bytes each: A at 7912 - 112 =
    // 7800, B at 7800 - 112 = 7688.
    EXPECT_EQ(pg.substr(7800, 4), "NAME");
    EXPECT_EQ(pg.substr(7804, 8), "A       ");
    EXPECT_EQ(pg.substr(7688, 12), std::string("NAME") + "B       ");
    // Pointer entries at 32, 44 and the repeated one at 56; the end marker at 68.
    EXPECT_EQ(num(pg, 32, 4, be), 120u);
    EXPECT_EQ(num(pg, 40, 4, be), 7800u);
    EXPECT_EQ(num(pg, 44, 4, be), 112u);
    EXPECT_EQ(num(pg, 52, 4, be), 7688u);
    EXPECT_EQ(pg.substr(56, 12), pg.substr(44, 12));
    // The explicit length keeps the embedded zero bytes. These eight bytes are the same in both
    // styles, unlike the numbers around them.
    EXPECT_EQ(pg.substr(68, 8), std::string("\0\0\0\0\1\0\0\0", 8));
    EXPECT_EQ(num(pg, 8, 2, be), 2u + 3u + 3u);  // descriptors + records + 3
    EXPECT_EQ(static_cast<int>(pg[be ? 10 : 11]), 2);
    EXPECT_EQ(num(pg, 28, 4, be), 7912u);
    EXPECT_EQ(static_cast<int>(pg[7912 + 251]), 5);
    EXPECT_EQ(num(pg, 7912 + 144, 4, be), 3u);  // observations
    // Two numeric variables of 8 bytes each make 16.
    EXPECT_EQ(num(pg, 7912 + 140, 4, be), 16u);  // record length
    // Records from 80: the doubles in the style's byte order.
    std::string a = le_double(1.5);
    if (be) std::reverse(a.begin(), a.end());
    EXPECT_EQ(pg.substr(80, 8), a);
    EXPECT_EQ(read_back(p, 20), two_want);
  }
}

TEST(SasV6, MissingBytesAndStyles) {
  tmpdir d;
  std::vector<std::vector<value>> b = {{{0, 3}}};
  ASSERT_EQ(write_v6(d / "b2.sd2", 2, 1, b), 0);
  ASSERT_EQ(write_v6(d / "b1.sd2", 1, 1, b), 0);
  std::string sun = slurp(d / "b2.sd2"), win = slurp(d / "b1.sd2");
  // One numeric variable: the records begin at 64 (flag 1).
  EXPECT_EQ(sun.substr(8192 + 64, 8), std::string("\xFF\xFF\xFC\0\0\0\0\0", 8));
  // The top three bytes of a little-endian double come last, hence the offset of 5 within the
  // value. SunOS keeps them first, as checked above.
  EXPECT_EQ(win.substr(256 + 64 + 5, 3), "\xBD\xFF\xFF");
  // Alpha style, and style 3 giving SunOS.
  ASSERT_EQ(write_v6(d / "a4.sd2", 4, 2, two), 0);
  EXPECT_EQ(slurp(d / "a4.sd2").substr(64, 15), "Alpha AXP OSF/1");
  EXPECT_EQ(read_back(d / "a4.sd2", 20), two_want);
  ASSERT_EQ(write_v6(d / "s3.sd2", 3, 2, two), 0);
  EXPECT_EQ(slurp(d / "s3.sd2").substr(32, 5), "SunOS");
  EXPECT_EQ(read_back(d / "s3.sd2", 20), two_want);
}

TEST(SasV6, PageSizesAndManyPages) {
  tmpdir d;
  // Records of 300, 1000 and 20000 bytes in Windows style: a number and strings.
  struct { int nstr, width; uint64_t psize; } cases[] = {{2, 146, 9216}, {8, 124, 16384}, {102, 196, 20480}};
  for (auto &c : cases) {
    std::vector<std::vector<value>> rows(70, std::vector<value>{{7, 0}});
    for (size_t i = 0; i < rows.size(); i++) rows[i][0].x = static_cast<double>(i);
    std::string p = d / "w.sd2";
    ASSERT_EQ(write_v6(p, 1, 1, rows, c.nstr, c.width), 0);
    std::string f = slurp(p);
    EXPECT_EQ(num(f, 92, 4, false), c.psize);
    int n;
    std::vector<std::string> got = read_back(p, 20, &n);
    ASSERT_EQ(got.size(), 70u) << 8 + c.nstr * c.width;
    EXPECT_EQ(got[69].substr(0, 8), "0:69 0:t");
    unlink(p.c_str());
  }
  // Descriptors over several pages, then records on records-only pages.
  std::vector<std::vector<value>> rows(500, std::vector<value>(200));
  for (size_t i = 0; i < rows.size(); i++)
    for (size_t k = 0; k < 200; k++) rows[i][k] = {static_cast<double>(i * 1000 + k), 0};
  // Each cell is i * 1000 + k with k below 200, so no two cells are equal and a shifted row or
  // column shows up. The last row runs from 499000 to 499199.
  for (int style : {1, 2, 4}) {
    std::string p = d / "m.sd2";
    ASSERT_EQ(write_v6(p, style, 200, rows), 0);
    int n;
    std::vector<std::string> got = read_back(p, 20, &n);
    EXPECT_EQ(n, 200);
    ASSERT_EQ(got.size(), 500u) << style;
    EXPECT_EQ(got[499].substr(0, 9), "0:499000 ");
    EXPECT_EQ(got[499].substr(got[499].size() - 9), " 0:499199");
    unlink(p.c_str());
  }
}

TEST(SasV6, EmptyDataSetAndShortWrite) {
  tmpdir d;
  ASSERT_EQ(write_v6(d / "e.sd2", 1, 2, {}), 0);
  EXPECT_EQ(slurp(d / "e.sd2").size(), 256u + 8192u);  // page 1 is written
  int n;
  // read_back also returns no rows on failure, so the count of 2 is what proves the dictionary was
  // read.
  EXPECT_TRUE(read_back(d / "e.sd2", 20, &n).empty());
  EXPECT_EQ(n, 2);
  // A file-size limit makes the descriptor pages fail: the open fails.
  std::string p = d / "short.sd2";
  // The limit is set in a child process so that it cannot affect the other tests; the outcome
  // comes back as the exit status.
  pid_t pid = fork();
  if (pid == 0) {
    // By default SIGXFSZ kills the process; ignoring it makes the oversized write return an error
    // the library can handle.
    signal(SIGXFSZ, SIG_IGN);
    // Room for the 8192-byte SunOS header and 4096 bytes more, while 300 descriptors of 112 bytes
    // need 33600.
    struct rlimit rl = {8192 + 4096, 8192 + 4096};
    setrlimit(RLIMIT_FSIZE, &rl);
    int h = DCV_OpenEnvironment();
    DCV_InitUserDict(h, 300);
    for (int i = 0; i < 300; i++) DCV_AddUserVar(h, i, ("V" + std::to_string(i)).c_str(), 1, 8, 0);
    DCV_SelectAllVars(h);
    DCV_SetSasStyle(h, 2);
    int r = DCV_OpenOutFile(h, 20, p.c_str());
    // _exit leaves without running the test framework's exit handlers in the child. The
    // environment is not closed first, so the file must already be gone when the open returns.
    _exit(r == -1 ? 0 : 1);
  }
  int status;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  struct stat st;
  EXPECT_NE(stat(p.c_str(), &st), 0);  // nothing is left behind
}

TEST(SasV6, RefusedFiles) {
  tmpdir d;
  ASSERT_EQ(write_v6(d / "ok.sd2", 1, 2, two), 0);
  std::string good = slurp(d / "ok.sd2");
  // Overwrites bytes without changing the length, so each case differs from the good file only at
  // the given offset.
  auto with = [&](size_t at, const std::string &bytes) {
    std::string f = good;
    f.replace(at, bytes.size(), bytes);
    return f;
  };
  struct { std::string file; const char *text; } cases[] = {
      {with(8, "6.02    "), "Wrong Version -- SAS versions older than 6.03 are not supported"},
      {with(0, "XYZ"), "Not a SAS Version 6.x file"},
      {with(256 + 7912, "QQQQ"), "No XOEH - Format error reading SAS file - Version 6.08.04"},
      {with(256 + 7800 + 64, std::string("\x10\0\0\0", 4)), "Format error reading SAS file"},  // past the record
  };
  for (auto &c : cases) {
    std::string p = d / "bad.sd2";
    // The temporary stream is closed at the end of the statement, so the bytes are on disk before
    // read_back opens the file.
    std::ofstream(p, std::ios::binary) << c.file;
    int n;
    std::string err;
    read_back(p, 20, &n, &err);
    EXPECT_LT(n, 0);
    EXPECT_NE(err.find(c.text), std::string::npos) << err;
  }
}

// A PC DOS 6.04 data set: N (numeric 8), S (string 10), D (numeric 4, DATE).
std::string pcdos(int type_of_s = 2) {
  std::string f(216, '\0');
  memcpy(f.data(), "SAS", 3);
  memcpy(f.data() + 8, "6.04", 4);
  auto u16 = [&](std::string &s, size_t at, int v) { s[at] = char(v & 0xFF), s[at + 1] = char(v >> 8); };
  // A record is 26 bytes: a 4-byte prefix, then 8 + 10 + 4 bytes of values.
  u16(f, 122, 3), u16(f, 124, 26), u16(f, 126, 3);
  auto desc = [&](int type, int len, int no, const char *name, const char *label, const char *fmt) {
    std::string d(106, '\0');
    u16(d, 0, type), u16(d, 4, len), u16(d, 6, no);
    std::string n = name, l = label, m = fmt;
    // Text fields are padded with blanks to their fixed widths, filling bytes 8 to 63 of the
    // 106-byte descriptor.
    n.resize(8, ' '), l.resize(40, ' '), m.resize(8, ' ');
    d.replace(8, 8, n), d.replace(16, 40, l), d.replace(56, 8, m);
    return d;
  };
  f += desc(1, 8, 1, "N", "the n", "");
  f += desc(type_of_s, 10, 2, "S", "", "");
  f += desc(1, 4, 3, "D", "", "DATE");
  auto rec = [&](bool deleted, const std::string &n, const std::string &s, const std::string &d4) {
    return (deleted ? std::string("\1\0\0\0", 4) : std::string(4, '\0')) + n + s + d4;
  };
  // A numeric of length 4 keeps only the upper half of the double, the last four bytes in
  // little-endian order. 366 survives this exactly because its lower half is zero.
  f += rec(false, le_double(1.5), "abc       ", le_double(366).substr(4));
  f += rec(true, le_double(9), "deleted   ", le_double(1).substr(4));
  f += rec(false, std::string("\0\0\0\0\0\xBE\xFF\xFF", 8), "          ", std::string("\0\0\xF0\x3F", 4));
  return f;
}

TEST(SasPcDos, ReadsWithDatesAndSkipsDeletedRecords) {
  tmpdir d;
  std::string p = d / "pc.ssd";
  std::ofstream(p, std::ios::binary) << pcdos();
  int h = DCV_OpenEnvironment();
  ASSERT_EQ(DCV_OpenInputFile(h, 20, p.c_str()), 0);
  ASSERT_EQ(DCV_ReadDict(h), 3) << DCV_GetErrorMsg(h);
  EXPECT_EQ(DCV_GetVarType(h, 2), 4);  // a date
  EXPECT_STREQ(DCV_GetVarLabel(h, 0), "the n");
  td *t = get_handle_to_td(h);
  int pos[3], k = 0;
  // Positions count from the start of the record, so the 4-byte prefix puts N at 4, S at 4 + 8 =
  // 12 and D at 12 + 10 = 22.
  for (dict_var *v = t->fp.dict; v; v = v->next) pos[k++] = static_cast<int>(v->in_pos);
  EXPECT_EQ(std::vector<int>(pos, pos + 3), (std::vector<int>{4, 12, 22}));
  DCV_CloseFiles(h);
  DCV_CloseEnvironment(h);
  // SAS dates count from 1960-01-01 and come back shifted by 21916 days: 366 gives 22282 and 1
  // gives 21917. Trailing blanks are dropped, so an all-blank string reads as present but empty.
  EXPECT_EQ(read_back(p, 20), (std::vector<std::string>{"0:1.5 0:abc 0:22282", "2: 0: 0:21917"}));
  // Type 3 for S is neither of the types used in the good file, and the dictionary read must fail
  // on it.
  std::ofstream(p, std::ios::binary) << pcdos(3);
  int n;
  std::string err;
  read_back(p, 20, &n, &err);
  EXPECT_LT(n, 0);
  EXPECT_NE(err.find("SAS PC/DOS 6.04 dataset (" + p + ") \nProcessing the dataset dictionary was stopped because of the error (74)."),
            std::string::npos)
      << err;
}

}  // namespace
