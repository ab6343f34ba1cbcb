// IBM hexadecimal numbers, SAS dates and format names, and SAS transport
// files built here record by record.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <random>

#include "dcv.h"
#include "formats/sas.h"

using namespace dcv;

namespace {

using bytes = std::vector<unsigned char>;

bytes to_ibm(double x) {
  bytes b(8);
  EXPECT_EQ(cnxptiee(&x, 0, b.data(), 1), 0);
  return b;
}

double from_ibm(const bytes &b) {
  double x;
  EXPECT_EQ(cnxptiee(b.data(), 1, &x, 0), 0);
  return x;
}

bytes be_bytes(double x) {
  bytes b(8);
  EXPECT_EQ(cnxptiee(&x, 0, b.data(), 2), 0);
  return b;
}

uint64_t bits_of(double x) {
  uint64_t b;
  memcpy(&b, &x, 8);
  return b;
}

TEST(IbmFloat, KnownValues) {
  struct { double x; bytes ibm; } cases[] = {
      {1.0, {0x41, 0x10, 0, 0, 0, 0, 0, 0}},
      {-118.625, {0xC2, 0x76, 0xA0, 0, 0, 0, 0, 0}},
      {0.0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {-0.0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {16.0, {0x42, 0x10, 0, 0, 0, 0, 0, 0}},
      {0.5, {0x40, 0x80, 0, 0, 0, 0, 0, 0}},
  };
  for (auto &c : cases) {
    EXPECT_EQ(to_ibm(c.x), c.ibm) << c.x;
    EXPECT_EQ(bits_of(from_ibm(c.ibm)), bits_of(std::fabs(c.x) == 0 ? 0.0 : c.x)) << c.x;
  }
}

TEST(IbmFloat, ClampsWithoutChangingTheCallersValue) {
  bytes maxp = to_ibm(XPORT_MAXIMAL_POS_NUMBER), maxn = to_ibm(XPORT_MAXIMAL_NEG_NUMBER);
  bytes minp = to_ibm(XPORT_MINIMAL_POS_NUMBER);
  EXPECT_EQ(XPORT_MAXIMAL_POS_NUMBER, std::ldexp(1.0, 252) - std::ldexp(1.0, 207));
  EXPECT_EQ(XPORT_MINIMAL_POS_NUMBER, std::pow(16.0, -65));
  EXPECT_EQ(minp, (bytes{0x00, 0x10, 0, 0, 0, 0, 0, 0}));
  struct { double x; bytes want; } cases[] = {
      {1e300, maxp}, {HUGE_VAL, maxp}, {-1e300, maxn}, {-HUGE_VAL, maxn}, {1e-300, minp}};
  for (auto &c : cases) {
    double keep = c.x;
    bytes out(8);
    EXPECT_EQ(cnxptiee(&c.x, 0, out.data(), 1), 0);
    EXPECT_EQ(out, c.want) << keep;
    EXPECT_EQ(bits_of(c.x), bits_of(keep));
  }
}

TEST(IbmFloat, MissingValuesAndNaN) {
  bytes dot = {0x2E, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(be_bytes(from_ibm(dot)), (bytes{0xFF, 0xFF, 0xD1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(to_ibm(from_ibm(dot)), dot);
  bytes under = {0x5F, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(to_ibm(from_ibm(under)), under);
  // A NaN that is no SAS missing value (the engine's NA among them) is ".".
  double na = std::bit_cast<double>(0x7FF00000000007A2ull);
  EXPECT_EQ(to_ibm(na), dot);
  EXPECT_EQ(to_ibm(std::nan("")), dot);
  // The bare IEEE-to-IBM step makes such a NaN the largest IBM number.
  unsigned char be[8] = {0x7F, 0xF8, 0, 0, 0, 0, 0, 0}, ibm[8];
  ieee2xpt(be, ibm);
  EXPECT_EQ(bytes(ibm, ibm + 8), (bytes{0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(IbmFloat, TruncatesAndRoundTrips) {
  // First digit 8: three fraction bits fall off the end, never rounded up.
  bytes b = {0x41, 0x80, 0, 0, 0, 0, 0, 0x07};
  EXPECT_EQ(from_ibm(b), 8.0);
  EXPECT_EQ(from_ibm({0x41, 0x10, 0, 0, 0, 0, 0, 0x01}), 1.0 + std::ldexp(1.0, -52));
  std::mt19937_64 g(7);
  std::uniform_real_distribution<double> e(-250, 250);
  for (int i = 0; i < 2000; i++) {
    double x = std::ldexp(static_cast<double>(g() >> 11) * 0x1p-53, static_cast<int>(e(g)));
    if (i & 1) x = -x;
    EXPECT_EQ(bits_of(from_ibm(to_ibm(x))), bits_of(x));
  }
}

TEST(IbmFloat, RepresentationCodes) {
  double x = 1.0;
  unsigned char out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  EXPECT_EQ(cnxptiee(&x, 7, out, 1), -1);
  EXPECT_EQ(cnxptiee(&x, 0, out, 9), -2);
  EXPECT_EQ(bytes(out, out + 8), bytes(8, 9));
  unsigned char le[8];
  EXPECT_EQ(cnxptiee(&x, 0, le, 3), 0);
  EXPECT_EQ(bytes(le, le + 8), (bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  unsigned char back[8];
  EXPECT_EQ(cnxptiee(le, 3, back, 3), 0);
  EXPECT_EQ(bytes(back, back + 8), bytes(le, le + 8));
  EXPECT_EQ(cnxptiee(le, 3, back, 2), 0);
  EXPECT_EQ(bytes(back, back + 8), (bytes{0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
}

TEST(SasDates, FormatNames) {
  struct { const char *name; int type; } cases[] = {
      {"mmddyy", 7}, {"MMDDYY", 7}, {"TIME", 8}, {"DATETIME", 9}, {"", 0}, {"MMDDYY10", 0},
      {"DHMS", 7}, {"HMS", 7}, {"EURDFDT", 9}, {"DATE", 7}, {"YYQS", 7}, {"TOD", 8}, {"BEST", 0}};
  for (auto &c : cases) EXPECT_EQ(is_sas_date_fmt(c.name), c.type) << c.name;
  struct { const char *name; int yes; } nf[] = {
      {"comma", 1}, {"S370FPD", 1}, {"SSN", 1}, {"Z", 1}, {"zd", 1}, {"MMDDYY", 0}, {"", 0}};
  for (auto &c : nf) EXPECT_EQ(is_sas_nfmt(c.name), c.yes) << c.name;
}

TEST(SasDates, Conversions) {
  dict_var v{};
  struct { int stype; double sas, lib; } from[] = {
      {7, 0, 21916}, {8, 43200, 0.5}, {8, 129600, 0.5}, {8, -43200, -0.5}, {9, 86400, 21917}, {5, 3, 3}};
  for (auto &c : from) {
    v.stype = static_cast<uint16_t>(c.stype);
    EXPECT_EQ(from_sas_date(&v, c.sas), c.lib) << c.stype << " " << c.sas;
  }
  struct { int stype; double lib, sas; } to[] = {{9, 21917.25, 108000}, {7, 21916, 0}, {8, 0.5, 43200}};
  for (auto &c : to) {
    v.stype = static_cast<uint16_t>(c.stype);
    EXPECT_EQ(to_sas_date(&v, c.lib), c.sas) << c.stype << " " << c.lib;
  }
}

// ---------------------------------------------------------------- transport files
std::string pad(std::string s, size_t n) {
  s.resize(n, ' ');
  return s;
}

std::string header(const char *kind, const std::string &tail = std::string(30, '0')) {
  return "HEADER RECORD*******" + pad(kind, 8) + "HEADER RECORD!!!!!!!" + tail + "  ";
}

struct xvar {
  int type;  // 1 numeric, 2 character
  int len;
  std::string name, label, format;
  int fdec = 0;
};

std::string be2(int v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v)}; }
std::string be4(int v) { return be2(v >> 16) + be2(v & 0xFFFF); }

std::string fill(std::string s) {
  if (s.size() % 80) s += std::string(80 - s.size() % 80, ' ');
  return s;
}

std::string member(const std::string &name, const std::vector<xvar> &vars, const std::string &obs) {
  std::string m = header("MEMBER", std::string(17, '0') + "16" + std::string(8, '0') + "140");
  m += header("DSCRPTR");
  m += pad("SAS", 8) + pad(name, 8) + pad("SASDATA", 8) + pad("6.06", 8) + pad("bsd4.2", 8) +
       std::string(24, ' ') + "01JAN60:00:00:00";
  m += pad("01JAN60:00:00:00", 80);
  char count[5];
  snprintf(count, sizeof count, "%04d", static_cast<int>(vars.size()));
  m += header("NAMESTR", std::string(6, '0') + count + std::string(20, '0'));
  std::string ns;
  int pos = 0;
  for (size_t i = 0; i < vars.size(); i++) {
    const xvar &v = vars[i];
    std::string r = be2(v.type) + be2(0) + be2(v.len) + be2(static_cast<int>(i) + 1) + pad(v.name, 8) +
                    pad(v.label, 40) + pad(v.format, 8) + be2(0) + be2(v.fdec) + be2(0) + be2(0) +
                    pad("", 8) + be2(0) + be2(0) + be4(pos) + std::string(52, '\0');
    EXPECT_EQ(r.size(), 140u);
    ns += r;
    pos += v.len;
  }
  m += fill(ns);
  m += header("OBS");
  m += fill(obs);
  return m;
}

std::string library(const std::vector<std::string> &members) {
  std::string f = header("LIBRARY");
  f += pad("SAS", 8) + pad("SAS", 8) + pad("SASLIB", 8) + pad("6.06", 8) + pad("bsd4.2", 8) +
       std::string(24, ' ') + "01JAN60:00:00:00";
  f += pad("01JAN60:00:00:00", 80);
  for (auto &m : members) f += m;
  return f;
}

std::string ibm(double x) {
  bytes b = to_ibm(x);
  return std::string(b.begin(), b.end());
}
std::string miss(char c) { return std::string(1, c) + std::string(7, '\0'); }

struct reader {
  std::string path;
  int h;
  explicit reader(const std::string &bytes_) {
    char tmpl[] = "/tmp/dcvsasXXXXXX";
    int fd = mkstemp(tmpl);
    close(fd);
    path = tmpl;
    std::ofstream(path, std::ios::binary) << bytes_;
    h = DCV_OpenEnvironment();
  }
  ~reader() {
    DCV_CloseFiles(h);
    DCV_CloseEnvironment(h);
    unlink(path.c_str());
  }
  td *t() { return get_handle_to_td(h); }
  // Reads every record: each value as "miss:text".
  std::vector<std::string> rows(int *last = nullptr) {
    std::vector<std::string> out;
    EXPECT_NE(DCV_InitReadOnly(h), nullptr);
    int n = t()->fp.n_vars, r;
    while ((r = DCV_ReadRecord(h)) == 0) {
      std::string row;
      for (int k = 0; k < n; k++) {
        void *p;
        int type;
        int m = DCV_GetVarMissing(h, k);
        DCV_GetVarData(h, k, &p, &type);
        char buf[64];
        if (m) snprintf(buf, sizeof buf, "%d:", m);
        else if (type == 2) snprintf(buf, sizeof buf, "0:%s", static_cast<const char *>(p));
        else snprintf(buf, sizeof buf, "0:%.17g", *static_cast<double *>(p));
        row += (k ? " " : "") + std::string(buf);
      }
      out.push_back(row);
    }
    if (last) *last = r;
    return out;
  }
};

TEST(Transport, ObservationsFillAndEnd) {
  // Three numbers, ten observations: exactly three records, no fill.
  std::string obs;
  for (int i = 0; i < 10; i++) obs += ibm(i) + ibm(i * 0.5) + ibm(-i);
  EXPECT_EQ(obs.size(), 240u);
  reader a(library({member("THREE", {{1, 8, "A", "", ""}, {1, 8, "B", "", ""}, {1, 8, "C", "", ""}}, obs)}));
  ASSERT_EQ(DCV_OpenInputFile(a.h, 12, a.path.c_str()), 0);
  ASSERT_EQ(DCV_ReadDict(a.h), 3);
  int last;
  auto rows = a.rows(&last);
  ASSERT_EQ(rows.size(), 10u);
  EXPECT_EQ(rows[3], "0:3 0:1.5 0:-3");
  EXPECT_EQ(last, -1);
  // Two numbers, six observations: 64 blanks of fill end the data.
  obs.clear();
  for (int i = 0; i < 6; i++) obs += ibm(i + 1) + ibm(100 + i);
  reader b(library({member("TWO", {{1, 8, "X", "", ""}, {1, 8, "Y", "", ""}}, obs)}));
  ASSERT_EQ(DCV_OpenInputFile(b.h, 12, b.path.c_str()), 0);
  ASSERT_EQ(DCV_ReadDict(b.h), 2);
  rows = b.rows(&last);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[5], "0:6 0:105");
  EXPECT_EQ(last, -1);
}

TEST(Transport, DictionaryValuesMissingLettersAndDates) {
  std::vector<xvar> vars = {{1, 8, "N", "a number", "BEST", 2},
                            {2, 6, "S", "", ""},
                            {1, 3, "SHORT", std::string(40, ' '), ""},
                            {1, 8, "D", "the day", "DATE"},
                            {1, 8, "T", "", "TIME"},
                            {1, 8, "DT", "", "DATETIME"}};
  std::string obs = ibm(-118.625) + pad("ab", 6) + std::string("\x41\x10\x00", 3) + ibm(0) + ibm(43200) + ibm(86400);
  obs += miss('.') + pad("", 6) + miss('B').substr(0, 3) + miss('Z') + miss('_') + miss('\xFF');
  obs += std::string("\x41\x10\0\0\0\0\0\x01", 8) + pad("xyz", 6) + miss('A').substr(0, 3) + ibm(-1) + ibm(129600) + ibm(-86400);
  reader r(library({member("M", vars, obs)}));
  ASSERT_EQ(DCV_OpenInputFile(r.h, 12, r.path.c_str()), 0);
  ASSERT_EQ(DCV_ReadDict(r.h), 6);
  struct { int type; const char *label; const char *fmt; int dec; } dict[] = {
      {1, "a number", "BEST", 2}, {2, "", "", 0}, {1, "", "", 0}, {4, "the day", "DATE", 0}, {8, "", "TIME", 0}, {16, "", "DATETIME", 0}};
  for (int k = 0; k < 6; k++) {
    EXPECT_EQ(DCV_GetVarType(r.h, k), dict[k].type) << k;
    EXPECT_STREQ(DCV_GetVarLabel(r.h, k) ? DCV_GetVarLabel(r.h, k) : "", dict[k].label) << k;
    dict_var *v;
    ASSERT_EQ(dictbynumb(r.t(), k, &v), 0);
    EXPECT_STREQ(v->native_fmt, dict[k].fmt) << k;
    EXPECT_EQ(DCV_GetVarNDec(r.h, k), dict[k].dec) << k;
  }
  auto rows = r.rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], "0:-118.625 0:ab 0:1 0:21916 0:0.5 0:21917");
  EXPECT_EQ(rows[1], "1: 0: 3: 27: 29: 1:");
  EXPECT_EQ(rows[2], "0:1.0000000000000002 0:xyz 2: 0:21915 0:0.5 0:21915");
}

TEST(Transport, TwoMembersAndSelection) {
  std::string first = member("FIRST", {{1, 8, "A", "", ""}}, ibm(1) + ibm(2));
  std::string second = member("SECOND", {{2, 4, "NAME", "", ""}, {1, 8, "V", "", ""}}, "abcd" + ibm(7) + "efgh" + ibm(8));
  reader r(library({first, second}));
  ASSERT_EQ(DCV_OpenInputFile(r.h, 12, r.path.c_str()), 0);
  EXPECT_EQ(sas_get_nmembers(r.t()), 2);
  char name[16];
  EXPECT_EQ(get_mnmame_by_numb(r.t(), 1, name), 0);
  EXPECT_STREQ(name, "SECOND");
  EXPECT_EQ(get_mnmame_by_numb(r.t(), 2, name), -1);
  // The first member's data stop at the second member's header.
  ASSERT_EQ(DCV_ReadDict(r.h), 1);
  int last;
  EXPECT_EQ(r.rows(&last), (std::vector<std::string>{"0:1", "0:2"}));
  EXPECT_EQ(last, -1);
  EXPECT_EQ(select_sasmem(r.t(), "second"), 0);
  ASSERT_EQ(DCV_ReadDict(r.h), 2);
  EXPECT_EQ(r.rows(&last), (std::vector<std::string>{"0:abcd 0:7", "0:efgh 0:8"}));
  EXPECT_EQ(last, -1);
  EXPECT_EQ(select_sasmem(r.t(), "none"), -1);
  EXPECT_STREQ(get_spmemname(r.t()), "FIRST");
}

TEST(Transport, RefusedFiles) {
  std::string ok = library({member("M", {{1, 8, "A", "", ""}}, ibm(1))});
  std::string not_library = ok.substr(0, 0) + header("NAMESTR") + ok.substr(80);
  reader a(not_library);
  EXPECT_EQ(DCV_OpenInputFile(a.h, 12, a.path.c_str()), -1);
  EXPECT_STREQ(DCV_GetErrorMsg(a.h), "File is not a SAS TRANSPORT file");
  // A library without members has no data set to read.
  reader b(library({}));
  ASSERT_EQ(DCV_OpenInputFile(b.h, 12, b.path.c_str()), 0);
  EXPECT_EQ(DCV_ReadDict(b.h), -2);
  // A numeric column wider than eight bytes is damage.
  reader c(library({member("M", {{1, 9, "A", "", ""}}, ibm(1))}));
  ASSERT_EQ(DCV_OpenInputFile(c.h, 12, c.path.c_str()), 0);
  EXPECT_EQ(DCV_ReadDict(c.h), -1);
  EXPECT_NE(std::string(DCV_GetErrorMsg(c.h)).find("damaged"), std::string::npos);
}

}  // namespace

// ---------------------------------------------------------------- decompression
#include "formats/sas_decomp.h"

namespace {

struct decoded {
  int code;
  bytes row;
};

decoded run(int (*f)(const unsigned char *, int, unsigned char *, int), const bytes &in, int size) {
  bytes row(static_cast<size_t>(size), 0);
  int code = f(in.data(), static_cast<int>(in.size()), row.data(), size);
  return {code, row};
}

bytes rep(int n, int b) { return bytes(static_cast<size_t>(n), static_cast<unsigned char>(b)); }
bytes cat(bytes a, const bytes &b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(Decompression, RunLength) {
  struct { bytes in; int size; int code; bytes row; } cases[] = {
      {{0xC5, 0x41}, 8, 0, rep(8, 0x41)},
      {{0xF3}, 5, 0, rep(5, 0)},
      {{0x53, 0x00}, 785, 0, rep(785, 0x40)},
      {{0x80, 0x7A}, 1, 0, {0x7A}},
      {{0x62, 0x01}, 530, 0, rep(530, 0x20)},
      {{0x41, 0x00, 0x33}, 274, 0, rep(274, 0x33)},
      {{0x81, 1, 2, 0xE0}, 4, 0, {1, 2, 0x20, 0x20}},
      {{0x00, 0x00}, 64, 68, rep(64, 0)},  // long copy whose bytes are missing
      {{0x80, 9, 0xC5, 0x41}, 8, 65, cat({9}, rep(7, 0))},  // one past the end
      {{0xC5}, 8, 65, rep(8, 0)},  // fill byte missing
      {{0xD0}, 1, 64, {0}},
  };
  for (auto &c : cases) {
    decoded d = run(sasr_rle_decomp, c.in, c.size);
    EXPECT_EQ(d.code, c.code) << c.size;
    EXPECT_EQ(d.row, c.row) << c.size;
  }
  bytes copy = {0x00, 0x01};
  for (int i = 0; i < 65; i++) copy.push_back(static_cast<unsigned char>(i));
  decoded d = run(sasr_rle_decomp, copy, 65);
  EXPECT_EQ(d.code, 0);
  EXPECT_EQ(d.row, bytes(copy.begin() + 2, copy.end()));
}

TEST(Decompression, Rdc) {
  bytes lit = {0x00, 0x00};
  for (int i = 1; i <= 16; i++) lit.push_back(static_cast<unsigned char>(i));
  struct { bytes in; int size; int code; bytes row; } cases[] = {
      {{}, 4, 0, rep(4, 0)},
      {{0x80, 0x00, 0x05, 0x20}, 8, 0, rep(8, 0x20)},
      {{0x80, 0x00, 0x10, 0x01, 0x2A}, 35, 0, rep(35, 0x2A)},
      {lit, 16, 0, bytes(lit.begin() + 2, lit.end())},
      {lit, 10, 0, bytes(lit.begin() + 2, lit.begin() + 12)},  // literal past the row: full row
      // "abc", then a copy of 4 from 3 back overlaps itself: it runs forward byte by byte
      {{0x10, 0x00, 'a', 'b', 'c', 0x40, 0x00}, 7, 0, {'a', 'b', 'c', 'a', 'b', 'c', 'a'}},
      {{0x20, 0x00, 'a', 'b', 0x30, 0x00}, 6, 61, {'a', 'b', 0, 0, 0, 0}},  // offset before the row
      {{0x80, 0x00, 0x05}, 8, 55, rep(8, 0)},  // operand missing
      {{0x80, 0x00, 0x05, 0x20}, 7, 55, rep(7, 0)},
      {{0x40, 0x00, 'x', 0x20, 0x00, 0x00}, 40, 59, cat({'x'}, rep(39, 0))},
  };
  for (auto &c : cases) {
    decoded d = run(sasr_rdc_decomp, c.in, c.size);
    EXPECT_EQ(d.code, c.code) << c.size;
    EXPECT_EQ(d.row, c.row) << c.size;
  }
  // A long copy: 16 bytes from 3 back after "xyz" repeats the three.
  bytes in = {0x10, 0x00, 'x', 'y', 'z', 0x20, 0x00, 0x00};
  decoded d = run(sasr_rdc_decomp, in, 19);
  EXPECT_EQ(d.code, 0);
  bytes want;
  for (int i = 0; i < 19; i++) want.push_back("xyz"[i % 3]);
  EXPECT_EQ(d.row, want);
}

}  // namespace
