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

// The two integer arguments of cnxptiee name the number form of the source and of the target: 0 is
// the host's own double, 1 the IBM form, 2 big-endian IEEE and 3 little-endian IEEE.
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

// Big-endian output lets a test name the bytes of a NaN without depending on the byte order of the
// machine it runs on.
bytes be_bytes(double x) {
  bytes b(8);
  EXPECT_EQ(cnxptiee(&x, 0, b.data(), 2), 0);
  return b;
}

// Comparing bits tells -0.0 from 0.0 and lets a NaN equal itself, which the == operator does not.
uint64_t bits_of(double x) {
  uint64_t b;
  memcpy(&b, &x, 8);
  return b;
}

TEST(IbmFloat, KnownValues) {
  // The first byte holds the sign and a power of 16 plus 64; the rest is a fraction. For -118.625,
  // C2 is the minus sign with 66, so the fraction 0.76A0 in hexadecimal is multiplied by 16
  // squared: 76.A, or 118.625.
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
    // Both zeros are written as eight zero bytes, so -0.0 comes back as +0.0 and the expected
    // value is chosen to match.
    EXPECT_EQ(bits_of(from_ibm(c.ibm)), bits_of(std::fabs(c.x) == 0 ? 0.0 : c.x)) << c.x;
  }
}

TEST(IbmFloat, ClampsWithoutChangingTheCallersValue) {
  bytes maxp = to_ibm(XPORT_MAXIMAL_POS_NUMBER), maxn = to_ibm(XPORT_MAXIMAL_NEG_NUMBER);
  bytes minp = to_ibm(XPORT_MINIMAL_POS_NUMBER);
  // The upper limit is a run of 45 one bits just below 16 to the power 63, so it is exact both as
  // a double and in IBM form.
  EXPECT_EQ(XPORT_MAXIMAL_POS_NUMBER, std::ldexp(1.0, 252) - std::ldexp(1.0, 207));
  EXPECT_EQ(XPORT_MINIMAL_POS_NUMBER, std::pow(16.0, -65));
  // Exponent byte 0 means 16 to the power -64, and the first fraction digit 1 adds another
  // sixteenth, which gives 16 to the power -65.
  EXPECT_EQ(minp, (bytes{0x00, 0x10, 0, 0, 0, 0, 0, 0}));
  struct { double x; bytes want; } cases[] = {
      {1e300, maxp}, {HUGE_VAL, maxp}, {-1e300, maxn}, {-HUGE_VAL, maxn}, {1e-300, minp}};
  for (auto &c : cases) {
    // The conversion gets a pointer to the caller's own double; the copy shows afterwards that
    // clamping took place elsewhere and left that double alone.
    double keep = c.x;
    bytes out(8);
    EXPECT_EQ(cnxptiee(&c.x, 0, out.data(), 1), 0);
    EXPECT_EQ(out, c.want) << keep;
    EXPECT_EQ(bits_of(c.x), bits_of(keep));
  }
}

TEST(IbmFloat, MissingValuesAndNaN) {
  // A missing value in IBM form is its ASCII character followed by seven zero bytes; 2E is the
  // full stop.
  bytes dot = {0x2E, 0, 0, 0, 0, 0, 0, 0};
  // The IEEE form is a NaN with the character's complement in the third byte: 2E with all bits
  // flipped is D1.
  EXPECT_EQ(be_bytes(from_ibm(dot)), (bytes{0xFF, 0xFF, 0xD1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(to_ibm(from_ibm(dot)), dot);
  bytes under = {0x5F, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(to_ibm(from_ibm(under)), under);
  // A NaN that is no SAS missing value (the engine's NA among them) is ".".
  double na = std::bit_cast<double>(0x7FF00000000007A2ull);
  // This NaN carries none of the SAS missing codes, so it must fall back to the plain missing
  // value and not become a number.
  EXPECT_EQ(to_ibm(na), dot);
  EXPECT_EQ(to_ibm(std::nan("")), dot);
  // The bare IEEE-to-IBM step makes such a NaN the largest IBM number.
  unsigned char be[8] = {0x7F, 0xF8, 0, 0, 0, 0, 0, 0}, ibm[8];
  // ieee2xpt does not look for missing values itself; that mapping happens in cnxptiee, so calling
  // this step directly loses the NaN.
  ieee2xpt(be, ibm);
  EXPECT_EQ(bytes(ibm, ibm + 8), (bytes{0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
}

TEST(IbmFloat, TruncatesAndRoundTrips) {
  // First digit 8: three fraction bits fall off the end, never rounded up.
  bytes b = {0x41, 0x80, 0, 0, 0, 0, 0, 0x07};
  // A first digit of 8 uses all 56 fraction bits, three more than a double holds. The dropped bits
  // are 111, so rounding to nearest would give 8 plus 2 to the power -49.
  EXPECT_EQ(from_ibm(b), 8.0);
  // A first digit of 1 has three leading zero bits, which leaves exactly the 53 bits of a double,
  // so here the last bit survives.
  EXPECT_EQ(from_ibm({0x41, 0x10, 0, 0, 0, 0, 0, 0x01}), 1.0 + std::ldexp(1.0, -52));
  // The fixed seed makes every run test the same 2000 numbers.
  std::mt19937_64 g(7);
  std::uniform_real_distribution<double> e(-250, 250);
  for (int i = 0; i < 2000; i++) {
    // Shifting by 11 leaves 53 random bits, scaled to a fraction below 1. With exponents below 250
    // the results stay under the upper limit of 2 to the power 252, so none is clamped there.
    double x = std::ldexp(static_cast<double>(g() >> 11) * 0x1p-53, static_cast<int>(e(g)));
    if (i & 1) x = -x;
    EXPECT_EQ(bits_of(from_ibm(to_ibm(x))), bits_of(x));
  }
}

TEST(IbmFloat, RepresentationCodes) {
  double x = 1.0;
  unsigned char out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  // An unknown source form gives -1 and an unknown target form -2. In both cases the output must
  // keep its nines, so the codes are checked before anything is written.
  EXPECT_EQ(cnxptiee(&x, 7, out, 1), -1);
  EXPECT_EQ(cnxptiee(&x, 0, out, 9), -2);
  EXPECT_EQ(bytes(out, out + 8), bytes(8, 9));
  unsigned char le[8];
  EXPECT_EQ(cnxptiee(&x, 0, le, 3), 0);
  EXPECT_EQ(bytes(le, le + 8), (bytes{0, 0, 0, 0, 0, 0, 0xF0, 0x3F}));
  unsigned char back[8];
  // With 3 on both sides the bytes pass through unchanged; with 3 and 2 they are reversed.
  EXPECT_EQ(cnxptiee(le, 3, back, 3), 0);
  EXPECT_EQ(bytes(back, back + 8), bytes(le, le + 8));
  EXPECT_EQ(cnxptiee(le, 3, back, 2), 0);
  EXPECT_EQ(bytes(back, back + 8), (bytes{0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
}

TEST(SasDates, FormatNames) {
  // Type 7 is a date, 8 a time, 9 a datetime and 0 none of these. Case does not matter, but the
  // name must come without its width: MMDDYY is found and MMDDYY10 is not.
  struct { const char *name; int type; } cases[] = {
      {"mmddyy", 7}, {"MMDDYY", 7}, {"TIME", 8}, {"DATETIME", 9}, {"", 0}, {"MMDDYY10", 0},
      {"DHMS", 7}, {"HMS", 7}, {"EURDFDT", 9}, {"DATE", 7}, {"YYQS", 7}, {"TOD", 8}, {"BEST", 0}};
  for (auto &c : cases) EXPECT_EQ(is_sas_date_fmt(c.name), c.type) << c.name;
  // The numeric formats are a separate list: a date format such as MMDDYY answers 0 here.
  struct { const char *name; int yes; } nf[] = {
      {"comma", 1}, {"S370FPD", 1}, {"SSN", 1}, {"Z", 1}, {"zd", 1}, {"MMDDYY", 0}, {"", 0}};
  for (auto &c : nf) EXPECT_EQ(is_sas_nfmt(c.name), c.yes) << c.name;
}

TEST(SasDates, Conversions) {
  dict_var v{};
  // SAS counts days from 1960 and seconds, the library days and fractions of a day. A time of
  // 129600 seconds is 1.5 days and keeps only the 0.5; negative times keep their sign; type 5 is
  // not a date type and passes unchanged.
  struct { int stype; double sas, lib; } from[] = {
      {7, 0, 21916}, {8, 43200, 0.5}, {8, 129600, 0.5}, {8, -43200, -0.5}, {9, 86400, 21917}, {5, 3, 3}};
  for (auto &c : from) {
    v.stype = static_cast<uint16_t>(c.stype);
    EXPECT_EQ(from_sas_date(&v, c.sas), c.lib) << c.stype << " " << c.sas;
  }
  // 21917.25 lies 1.25 days after the start of 1960, and 1.25 times 86400 seconds is 108000.
  struct { int stype; double lib, sas; } to[] = {{9, 21917.25, 108000}, {7, 21916, 0}, {8, 0.5, 43200}};
  for (auto &c : to) {
    v.stype = static_cast<uint16_t>(c.stype);
    EXPECT_EQ(to_sas_date(&v, c.lib), c.sas) << c.stype << " " << c.lib;
  }
}

// ---------------------------------------------------------------- transport files
std::string pad(std::string s, size_t n) {
  // The resize also cuts text that is longer than n, so a field always gets exactly its width.
  s.resize(n, ' ');
  return s;
}

std::string header(const char *kind, const std::string &tail = std::string(30, '0')) {
  // The parts add up to one 80-byte record: 20 + 8 + 20 + 30 + 2. A tail passed in must therefore
  // have 30 characters, or each record after it is shifted.
  return "HEADER RECORD*******" + pad(kind, 8) + "HEADER RECORD!!!!!!!" + tail + "  ";
}

struct xvar {
  int type;  // 1 numeric, 2 character
  int len;
  std::string name, label, format;
  int fdec = 0;
};

// Big-endian, as the transport format wants on every host; only the low 16 bits of the value are
// kept.
std::string be2(int v) { return std::string{static_cast<char>(v >> 8), static_cast<char>(v)}; }
std::string be4(int v) { return be2(v >> 16) + be2(v & 0xFFFF); }

std::string fill(std::string s) {
  // A text that already ends on a record boundary gets no fill at all, which the tests on the end
  // of the data depend on.
  if (s.size() % 80) s += std::string(80 - s.size() % 80, ' ');
  return s;
}

// Lays out one data set as header records, variable descriptions and observations. The caller
// packs the observations; their layout must follow the order and lengths in vars, as no check is
// made here.
std::string member(const std::string &name, const std::vector<xvar> &vars, const std::string &obs) {
  // The tail ends in 140, the size of each variable description built below; 17 + 2 + 8 + 3
  // characters make the required 30.
  std::string m = header("MEMBER", std::string(17, '0') + "16" + std::string(8, '0') + "140");
  m += header("DSCRPTR");
  m += pad("SAS", 8) + pad(name, 8) + pad("SASDATA", 8) + pad("6.06", 8) + pad("bsd4.2", 8) +
       std::string(24, ' ') + "01JAN60:00:00:00";
  m += pad("01JAN60:00:00:00", 80);
  // Four digits and the terminating zero, so the count is good for up to 9999 variables.
  char count[5];
  snprintf(count, sizeof count, "%04d", static_cast<int>(vars.size()));
  m += header("NAMESTR", std::string(6, '0') + count + std::string(20, '0'));
  std::string ns;
  int pos = 0;
  for (size_t i = 0; i < vars.size(); i++) {
    const xvar &v = vars[i];
    // The numbers in front are the type, a zero, the length and the variable's position counted
    // from 1. The name therefore starts at byte 8 of the 140, where the writer test below also
    // looks for it.
    std::string r = be2(v.type) + be2(0) + be2(v.len) + be2(static_cast<int>(i) + 1) + pad(v.name, 8) +
                    pad(v.label, 40) + pad(v.format, 8) + be2(0) + be2(v.fdec) + be2(0) + be2(0) +
                    pad("", 8) + be2(0) + be2(0) + be4(pos) + std::string(52, '\0');
    EXPECT_EQ(r.size(), 140u);
    ns += r;
    // Each description stores the offset of its variable within an observation, which is the sum
    // of the lengths before it.
    pos += v.len;
  }
  // The descriptions are packed without gaps and filled only once at the end, so one may cross a
  // record boundary: three take 420 bytes and are filled to 480.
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
// For a short variable the tests cut this to its first bytes; the character in front is enough to
// identify the missing value.
std::string miss(char c) { return std::string(1, c) + std::string(7, '\0'); }

// Puts the bytes in a temporary file and creates an environment, but leaves opening to the test,
// so that a refused open can be checked too. The destructor closes and deletes everything even
// when an ASSERT ends the test early.
struct reader {
  std::string path;
  int h;
  explicit reader(const bytes &b) : reader(std::string(b.begin(), b.end())) {}
  explicit reader(const std::string &bytes_) {
    char tmpl[] = "/tmp/dcvsasXXXXXX";
    // mkstemp creates the file and returns it open; only the name is needed here, as the stream
    // below opens it again.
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
    // The dictionary must have been read before this, since the number of variables is taken from
    // it on the next line.
    EXPECT_NE(DCV_InitReadOnly(h), nullptr);
    int n = t()->fp.n_vars, r;
    // Any code other than 0 ends the loop. The caller gets it through last and can tell the normal
    // end, -1, from an error.
    while ((r = DCV_ReadRecord(h)) == 0) {
      std::string row;
      for (int k = 0; k < n; k++) {
        void *p;
        int type;
        // The missing code is asked for first, because a missing value is shown by its code alone,
        // with nothing after the colon.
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
  // An observation has 24 bytes, so ten make 240, exactly three records. The end must then be
  // found without any fill.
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
  // Six observations of 16 bytes make 96, filled to 160. The 64 blanks have room for four more
  // observations, which must not be returned.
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
  // SHORT has a label of 40 blanks, which must read as empty, and keeps only 3 of the 8 bytes of a
  // number.
  std::vector<xvar> vars = {{1, 8, "N", "a number", "BEST", 2},
                            {2, 6, "S", "", ""},
                            {1, 3, "SHORT", std::string(40, ' '), ""},
                            {1, 8, "D", "the day", "DATE"},
                            {1, 8, "T", "", "TIME"},
                            {1, 8, "DT", "", "DATETIME"}};
  // The explicit length 3 is needed because the bytes contain a zero, at which a C string would
  // end. The cut bytes count as zeros, so this is still 1.0.
  std::string obs = ibm(-118.625) + pad("ab", 6) + std::string("\x41\x10\x00", 3) + ibm(0) + ibm(43200) + ibm(86400);
  // The codes expected below are 1 for the full stop, 2 to 27 for A to Z and 29 for the
  // underscore. A first byte of FF is none of these and reads as plain missing, 1.
  obs += miss('.') + pad("", 6) + miss('B').substr(0, 3) + miss('Z') + miss('_') + miss('\xFF');
  // The first number is 1 plus 2 to the power -52, the smallest step above 1, and shows that the
  // last bit is kept. The dates check values before 1960: one day back is 21915.
  obs += std::string("\x41\x10\0\0\0\0\0\x01", 8) + pad("xyz", 6) + miss('A').substr(0, 3) + ibm(-1) + ibm(129600) + ibm(-86400);
  reader r(library({member("M", vars, obs)}));
  ASSERT_EQ(DCV_OpenInputFile(r.h, 12, r.path.c_str()), 0);
  ASSERT_EQ(DCV_ReadDict(r.h), 6);
  struct { int type; const char *label; const char *fmt; int dec; } dict[] = {
      {1, "a number", "BEST", 2}, {2, "", "", 0}, {1, "", "", 0}, {4, "the day", "DATE", 0}, {8, "", "TIME", 0}, {16, "", "DATETIME", 0}};
  for (int k = 0; k < 6; k++) {
    EXPECT_EQ(DCV_GetVarType(r.h, k), dict[k].type) << k;
    // A variable without a label may give a null pointer, which must not reach the string
    // comparison.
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
  // Members are counted from 0, so with two members the index 2 is already past the end.
  EXPECT_EQ(get_mnmame_by_numb(r.t(), 2, name), -1);
  // The first member's data stop at the second member's header.
  ASSERT_EQ(DCV_ReadDict(r.h), 1);
  int last;
  EXPECT_EQ(r.rows(&last), (std::vector<std::string>{"0:1", "0:2"}));
  EXPECT_EQ(last, -1);
  // The name is matched without regard to case. The dictionary must be read again after a
  // selection, as the new member has its own variables.
  EXPECT_EQ(select_sasmem(r.t(), "second"), 0);
  ASSERT_EQ(DCV_ReadDict(r.h), 2);
  EXPECT_EQ(r.rows(&last), (std::vector<std::string>{"0:abcd 0:7", "0:efgh 0:8"}));
  EXPECT_EQ(last, -1);
  EXPECT_EQ(select_sasmem(r.t(), "none"), -1);
  // SECOND was selected before, but after the failed selection the name reported is FIRST.
  EXPECT_STREQ(get_spmemname(r.t()), "FIRST");
}

TEST(Transport, CharacterMembersEndAtTheirFill) {
  // Members of character variables only: the blanks that fill the last record
  // are not observations, whether the next member or the end of the file follows.
  std::string first = member("FIRST", {{2, 5, "S", "", ""}}, "cafe abc  x    ");
  // Here an observation has 7 bytes and the 59 bytes of fill are no multiple of that, so the data
  // do not end on a whole observation.
  std::string second = member("SECOND", {{2, 3, "A", "", ""}, {2, 4, "B", "", ""}}, "ab cdefgh ijklmn opqr");
  reader r(library({first, second}));
  ASSERT_EQ(DCV_OpenInputFile(r.h, 12, r.path.c_str()), 0);
  ASSERT_EQ(DCV_ReadDict(r.h), 1);
  int last;
  EXPECT_EQ(r.rows(&last), (std::vector<std::string>{"0:cafe", "0:abc", "0:x"}));
  EXPECT_EQ(last, -1);
  EXPECT_EQ(select_sasmem(r.t(), "second"), 0);
  ASSERT_EQ(DCV_ReadDict(r.h), 2);
  EXPECT_EQ(r.rows(&last), (std::vector<std::string>{"0:ab 0:cdef", "0:gh 0:ijkl", "0:mn 0:opqr"}));
  EXPECT_EQ(last, -1);
  // A blank observation that begins the last record is one: the fill alone
  // never makes a record.
  std::string obs;
  // Five rows of 16 bytes fill one record exactly, so the blank sixth row opens a new record. Of
  // the five blank rows that fit into it, only the first counts, because fill alone would not have
  // started the record.
  for (int i = 0; i < 5; i++) obs += pad("row" + std::to_string(i), 16);
  reader b(library({member("B", {{2, 16, "S", "", ""}}, obs + pad("", 16))}));
  ASSERT_EQ(DCV_OpenInputFile(b.h, 12, b.path.c_str()), 0);
  ASSERT_EQ(DCV_ReadDict(b.h), 1);
  auto rows = b.rows(&last);
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(rows[4], "0:row4");
  EXPECT_EQ(rows[5], "0:");
  EXPECT_EQ(last, -1);
}

TEST(Transport, MembersThroughTheInterface) {
  std::string first = member("FIRST", {{1, 8, "A", "", ""}}, ibm(1));
  std::string second = member("SECOND", {{2, 4, "NAME", "", ""}, {1, 8, "V", "", ""}}, "abcd" + ibm(7));
  reader r(library({first, second}));
  ASSERT_EQ(DCV_OpenInputFile(r.h, 12, r.path.c_str()), 0);
  EXPECT_EQ(DCV_FormatHasMembers(r.h), 1);
  EXPECT_EQ(DCV_ReadMembers(r.h), 2);
  char name[DCV_MAX_NAME];
  EXPECT_EQ(DCV_GetMemberName(r.h, 1, name, nullptr), 0);
  EXPECT_STREQ(name, "SECOND");
  EXPECT_EQ(DCV_GetMemberName(r.h, 2, name, nullptr), -1);
  // A failed lookup also empties the name, so SECOND from the call before does not linger in the
  // buffer.
  EXPECT_STREQ(name, "");
  EXPECT_EQ(DCV_SetMember(r.h, "second"), 0);
  ASSERT_EQ(DCV_ReadDict(r.h), 2);
  EXPECT_EQ(DCV_SetMember(r.h, "none"), -1);
  // Selects the second member again, so that going back to the first is a real change: the
  // dictionary then has 1 variable and not 2.
  EXPECT_EQ(DCV_SetMember(r.h, "second"), 0);
  EXPECT_EQ(DCV_SetFirstMember(r.h), 0);
  EXPECT_EQ(DCV_ReadDict(r.h), 1);
}

TEST(Transport, RefusedFiles) {
  std::string ok = library({member("M", {{1, 8, "A", "", ""}}, ibm(1))});
  // Replaces the first 80-byte record and leaves the rest intact, so the refusal rests on that
  // record alone and comes at the open.
  std::string not_library = ok.substr(0, 0) + header("NAMESTR") + ok.substr(80);
  reader a(not_library);
  EXPECT_EQ(DCV_OpenInputFile(a.h, 12, a.path.c_str()), -1);
  EXPECT_EQ(std::string(DCV_GetErrorMsg(a.h)), "File is not a SAS TRANSPORT file (file: " + a.path + ")");
  // A library without members has no data set to read.
  reader b(library({}));
  ASSERT_EQ(DCV_OpenInputFile(b.h, 12, b.path.c_str()), 0);
  // Opening succeeds because the library header is good. The result -2 sets a library without
  // members apart from a damaged one, which gives -1.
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

// The row starts as zeros, so after an error the expected rows show which bytes the decoder had
// already written and that the others were left alone.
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
  // The high digit of a command byte selects the action and the low digit goes into the count. C5
  // 41 repeats 41 for 5 + 3 = 8 bytes; F3 writes 3 + 2 = 5 zeros; 53 00 writes 3 x 256 + 0 + 17 =
  // 785 bytes of 40; 41 00 33 writes 256 + 0 + 18 = 274 bytes of 33.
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
  // The long copy takes its count from the second byte plus 64, so 1 stands for 65 bytes, one more
  // than the short copy can hold.
  bytes copy = {0x00, 0x01};
  for (int i = 0; i < 65; i++) copy.push_back(static_cast<unsigned char>(i));
  decoded d = run(sasr_rle_decomp, copy, 65);
  EXPECT_EQ(d.code, 0);
  EXPECT_EQ(d.row, bytes(copy.begin() + 2, copy.end()));
}

TEST(Decompression, Rdc) {
  // Two control bytes of zero announce 16 literal bytes: each control bit, from the highest down,
  // is 0 for a literal and 1 for a command.
  bytes lit = {0x00, 0x00};
  for (int i = 1; i <= 16; i++) lit.push_back(static_cast<unsigned char>(i));
  // In a command the low digit 5 means a run of 5 + 3 = 8, and the long form 10 01 a run of 0 + 1
  // x 16 + 19 = 35. A run that does not fit the row is error 55 and writes nothing, whereas
  // literals that do not fit are dropped with code 0.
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

// ---------------------------------------------------------------- SAS 7 to 9 data sets
namespace {

// What sets one machine's files apart: the bytes b32 to b37 go to those places in the header, word
// is the width of lengths and offsets, a1 shifts the header's size fields, and b37 is 0 for
// big-endian. The scheme selects the codes of missing values, and 1 also means IBM numbers.
struct host {
  int layout;
  unsigned char b32, b35, b36, b37;
  int platform, word, a1, scheme;
};
// The entries are in layout order, so the index is the layout number less one: hosts[5] is layout
// 6, the only one with IBM numbers. An a1 of 4 always goes with 33 in b35, and a word of 8 with 33
// in b32.
const host hosts[10] = {
    {1, 0x22, 0x32, 0x22, 1, 1074, 4, 0, 0}, {2, 0x22, 0x33, 0x22, 0, 305, 4, 4, 2},
    {3, 0x33, 0x33, 0x33, 0, 305, 8, 4, 2},  {4, 0x22, 0x32, 0x22, 1, 305, 4, 0, 2},
    {5, 0x22, 0x32, 0x22, 1, 2098, 4, 0, 0}, {6, 0x22, 0x33, 0x22, 0, 545, 4, 4, 1},
    {7, 0x33, 0x33, 0x33, 1, 305, 8, 4, 2},  {8, 0x22, 0x33, 0x33, 1, 305, 4, 4, 2},
    {9, 0x22, 0x33, 0x33, 1, 1074, 4, 4, 0}, {10, 0x22, 0x33, 0x22, 1, 305, 4, 4, 2},
};

// Writes integers in a host's byte order.
struct put {
  bytes &b;
  bool be;
  void n(size_t at, uint64_t v, int width) {
    // Grows the buffer when a field ends past it, so a wrong offset lengthens the data and does
    // not write outside it. The tables below are given their full size beforehand.
    if (b.size() < at + width) b.resize(at + width);
    // Goes from the lowest byte upwards and stores it last for a big-endian host: 0x0102 in two
    // bytes becomes 01 02 there and 02 01 on the others.
    for (int i = 0; i < width; i++)
      b[at + (be ? width - 1 - i : i)] = static_cast<unsigned char>(v >> (8 * i));
  }
};

constexpr int PAGE = 4096, HLEN = 1024;

// A missing value's eight bytes in the host's number form.
bytes missing_bytes(const host &h, char letter) {
  bytes out(8, 0);
  if (h.scheme == 1) {  // IBM, first byte EBCDIC
    // The EBCDIC capitals lie in three separate runs, A to I, J to R and S to Z, so one offset
    // cannot serve for all letters.
    out[0] = letter == '.' ? 0x4B : letter <= 'I' ? 0xC1 + (letter - 'A') : letter <= 'R' ? 0xD1 + (letter - 'J') : 0xE2 + (letter - 'S');
    return out;
  }
  // The codes count down from A: with scheme 0 the letter A is 190 and B is 189, with scheme 2
  // they are 253 and 252.
  int b = letter == '.' ? (h.scheme == 0 ? 0xD1 : 0xFE) : letter == '_' ? (h.scheme == 0 ? 0xD2 : 0xFF)
                        : (h.scheme == 0 ? 192 : 255) - (letter - 'A' + 2);
  // The all-ones exponent makes the value a NaN; the code goes into the third byte from the top.
  // The host's byte order is applied only when the eight bytes are written.
  uint64_t bits = 0xFFFF000000000000ull | (uint64_t(b) << 40);
  put p{out, !!(h.b37 == 0)};
  p.n(0, bits, 8);
  return out;
}

bytes number_bytes(const host &h, double x) {
  bytes out(8);
  if (h.scheme == 1) return to_ibm(x);
  cnxptiee(&x, 0, out.data(), h.b37 == 0 ? 2 : 3);
  return out;
}

// The most significant `w` bytes of an eight-byte value, as stored.
bytes top(const host &h, const bytes &v, int w) {
  // IBM numbers have their most significant byte first whatever b37 says. For a little-endian host
  // the significant bytes are the last ones: 1.0 cut to three is 00 F0 3F.
  bool be = h.b37 == 0 || h.scheme == 1;
  return be ? bytes(v.begin(), v.begin() + w) : bytes(v.end() - w, v.end());
}

struct column { std::string name, label, format; int type, offset, width; };

// ASCII letters, digits, blanks, '$' and '.' in EBCDIC.
std::string to_ebcdic(std::string s) {
  for (char &c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    // Only the characters listed are translated, others pass through as they are. Each one stays a
    // single byte, so lengths and offsets remain valid.
    if (u >= 'A' && u <= 'I') u = 0xC1 + (u - 'A');
    else if (u >= 'J' && u <= 'R') u = 0xD1 + (u - 'J');
    else if (u >= 'S' && u <= 'Z') u = 0xE2 + (u - 'S');
    else if (u >= 'a' && u <= 'i') u = 0x81 + (u - 'a');
    else if (u >= 'j' && u <= 'r') u = 0x91 + (u - 'j');
    else if (u >= 's' && u <= 'z') u = 0xA2 + (u - 's');
    else if (u >= '0' && u <= '9') u = 0xF0 + (u - '0');
    else if (u == ' ') u = 0x40;
    else if (u == '$') u = 0x5B;
    else if (u == '.') u = 0x4B;
    c = static_cast<char>(u);
  }
  return s;
}

// A data set of one dictionary page and one page of rows; `compress` 0 plain,
// 1 run-length, 2 RDC.
bytes sas7(const host &h, const std::vector<column> &cols, const std::vector<bytes> &rows, int reclen,
           int compress = 0, const char *scheme_name = nullptr, bool ebcdic = false) {
  bool be = h.b37 == 0;
  int w = h.word;
  bytes f(HLEN, 0);
  put ph{f, be};
  const unsigned char magic[] = {0xC2, 0xEA, 0x81, 0x60, 0xB3, 0x14, 0x11, 0xCF, 0xBD, 0x92,
                                 0x08, 0x00, 0x09, 0xC7, 0x31, 0x8C, 0x18, 0x1F, 0x10, 0x11};
  // The 20 bytes end at byte 31, just before the host bytes that start at 32.
  memcpy(f.data() + 12, magic, sizeof magic);
  f[32] = h.b32; f[35] = h.b35; f[36] = h.b36; f[37] = h.b37;
  // The low byte of the platform code comes first on every host: 1074 is 0x0432 and is stored as
  // 32 04.
  f[39] = static_cast<unsigned char>(h.platform & 0xFF);
  f[40] = static_cast<unsigned char>(h.platform >> 8);
  memcpy(f.data() + 156, ebcdic ? "\xC4\xC1\xE3\xC1" : "DATA", 4);
  // The two size fields move by a1, so a reader must settle the host's alignment before it can
  // find where the pages begin.
  ph.n(196 + h.a1, HLEN, 4);
  ph.n(200 + h.a1, PAGE, 4);
  // Subheaders.
  auto sig = [&](bytes &s, uint32_t v) {
    // With 8-byte words the signature is written twice to fill the word, which keeps it the same
    // in either byte order of the two halves.
    put p{s, be};
    p.n(0, v, 4);
    if (w == 8) p.n(4, v, 4);
  };
  std::vector<std::pair<bytes, int>> subs;  // bytes, compression byte
  bytes rs(w == 4 ? 288 : 560, 0);
  put pr{rs, be};
  sig(rs, 0xF7F7F7F7);
  pr.n(w == 4 ? 20 : 40, reclen, w);
  pr.n(w == 4 ? 24 : 48, rows.size(), w);
  // The flag is 4 for both methods. Which one was used can be told only from the scheme name in
  // the column text below.
  pr.n(w == 4 ? 32 : 64, compress ? 4 : 0, w);
  pr.n(w == 4 ? 280 : 544, 2, w == 4 ? 4 : 8);
  pr.n(w == 4 ? 284 : 552, 1, 2);
  subs.push_back({rs, 0});
  bytes cs(w == 4 ? 12 : 24, 0);
  sig(cs, 0xF6F6F6F6);
  put{cs, be}.n(w, cols.size(), w);
  subs.push_back({cs, 0});
  // Column text: the scheme name at 12 after the signature word, then the texts.
  std::string text(12, ' ');
  // The name sits behind 12 blanks and is padded or cut to 8 characters. Passing scheme_name lets
  // a test set the compression flag beside a name that belongs to no method.
  text += pad(scheme_name ? scheme_name : compress == 1 ? "SASYZCRL" : compress == 2 ? "SASYZCR2" : "", 8);
  if (ebcdic) text = to_ebcdic(text);
  // Returns where the text starts and how long it is. Offsets count from just behind the signature
  // word, so they are the same for 4-byte and 8-byte hosts.
  auto add_text = [&](const std::string &s) {
    int at = static_cast<int>(text.size());
    text += ebcdic ? to_ebcdic(s) : s;
    return std::pair<int, int>{at, static_cast<int>(s.size())};
  };
  std::vector<std::pair<int, int>> nref, fref, lref;
  for (auto &c : cols) nref.push_back(add_text(c.name)), fref.push_back(add_text(c.format)), lref.push_back(add_text(c.label));
  text += std::string(8, ' ');
  bytes ct(static_cast<size_t>(w), 0);
  sig(ct, 0xFFFFFFFD);
  ct.insert(ct.end(), text.begin(), text.end());
  subs.push_back({ct, 0});
  // A reference is three 2-byte numbers: the text block, always 0 as there is only one, then
  // offset and length.
  auto ref = [&](bytes &s, size_t at, std::pair<int, int> r) {
    put p{s, be};
    p.n(at, 0, 2);
    p.n(at + 2, r.first, 2);
    p.n(at + 4, r.second, 2);
  };
  int n = static_cast<int>(cols.size());
  int start = w == 4 ? 12 : 16;
  bytes cn(static_cast<size_t>(start + 8 * n + 12), 0);
  sig(cn, 0xFFFFFFFF);
  put{cn, be}.n(w, 8 + 8 * n, 2);
  for (int i = 0; i < n; i++) ref(cn, start + 8 * i, nref[i]);
  subs.push_back({cn, 0});
  // One entry holds the offset in a word, the width in 4 bytes and the type in the byte at w + 6,
  // which makes 12 or 16 bytes with the padding.
  int es = w + 8;
  bytes ca(static_cast<size_t>(start + es * n + 12), 0);
  sig(ca, 0xFFFFFFFC);
  put{ca, be}.n(w, 8 + es * n, 2);
  for (int i = 0; i < n; i++) {
    put p{ca, be};
    p.n(start + es * i, cols[i].offset, w);
    p.n(start + es * i + w, cols[i].width, 4);
    ca[start + es * i + w + 6] = static_cast<unsigned char>(cols[i].type);
  }
  subs.push_back({ca, 0});
  // These carry no column number, so they must be added in column order for formats and labels to
  // land on the right column.
  for (int i = 0; i < n; i++) {
    bytes fl(w == 4 ? 60 : 72, 0);
    sig(fl, 0xFFFFFBFE);
    ref(fl, w == 4 ? 28 : 40, {0, 0});
    ref(fl, w == 4 ? 34 : 46, fref[i]);
    ref(fl, w == 4 ? 40 : 52, lref[i]);
    subs.push_back({fl, 0});
  }
  int psz = w == 4 ? 12 : 24, table = w == 4 ? 24 : 40;
  // The pointer table grows from the front of the page while the data are stacked from its end
  // backwards, so the two meet when a page gets too full.
  auto page = [&](int type, const std::vector<std::pair<bytes, int>> &items, int blocks) {
    bytes pg(PAGE, 0);
    put pp{pg, be};
    pp.n(w == 4 ? 16 : 32, type, 2);
    pp.n(w == 4 ? 18 : 34, blocks, 2);
    pp.n(w == 4 ? 20 : 36, items.size(), 2);
    size_t end = PAGE;
    for (size_t k = 0; k < items.size(); k++) {
      const bytes &d = items[k].first;
      // Rounds the size up to a multiple of 8, so each block starts on an 8-byte boundary: 25
      // bytes take 32.
      end -= (d.size() + 7) & ~size_t(7);
      EXPECT_GT(end, table + psz * items.size());
      memcpy(pg.data() + end, d.data(), d.size());
      // An empty item gets offset 0 and length 0, which keeps its pointer from referring to data.
      pp.n(table + psz * k, d.empty() ? 0 : end, w);
      pp.n(table + psz * k + w, d.size(), w);
      pg[table + psz * k + 2 * w] = static_cast<unsigned char>(items[k].second);
    }
    return pg;
  };
  bytes p1 = page(0, subs, static_cast<int>(subs.size()));
  f.insert(f.end(), p1.begin(), p1.end());
  bytes p2;
  if (!compress) {
    p2.assign(PAGE, 0);
    put pp{p2, be};
    pp.n(w == 4 ? 16 : 32, 256, 2);
    pp.n(w == 4 ? 18 : 34, rows.size(), 2);
    // Plain rows follow each other without gaps from the place where a pointer table would
    // otherwise start.
    for (size_t r = 0; r < rows.size(); r++) memcpy(p2.data() + table + r * reclen, rows[r].data(), reclen);
  } else {
    std::vector<std::pair<bytes, int>> items;
    for (auto &r : rows) {
      bytes c;
      // A compressed row is a block of its own, reached through a pointer marked 4. The command is
      // 80 plus the count less one, so a row of 25 bytes is one command 98 and the bytes
      // themselves.
      if (compress == 1) {  // copies of up to 64 bytes
        for (int at = 0; at < reclen; at += 64) {
          int k = std::min(64, reclen - at);
          c.push_back(static_cast<unsigned char>(0x80 + k - 1));
          c.insert(c.end(), r.begin() + at, r.begin() + at + k);
        }
      } else {  // literals under all-zero control words
        // The last group may be shorter than its control word allows: 25 bytes become 2 + 16 and 2
        // + 9, 29 in all. The decoder then has to stop at the end of its input.
        for (int at = 0; at < reclen; at += 16) {
          c.push_back(0), c.push_back(0);
          c.insert(c.end(), r.begin() + at, r.begin() + std::min(reclen, at + 16));
        }
      }
      items.push_back({c, 4});
    }
    items.push_back({bytes(), 1});  // a truncated pointer ends the page
    p2 = page(512, items, static_cast<int>(items.size()));
  }
  f.insert(f.end(), p2.begin(), p2.end());
  return f;
}

// The columns touch each other and end at 22 + 3 = 25, the record length the tests pass. T is a
// number cut to three bytes, and S puts D at the odd-sized offset 14.
const std::vector<column> cols = {{"X", "the x", "", 1, 0, 8},
                                  {"S", "", "$", 2, 8, 6},
                                  {"D", "a day", "DATE", 1, 14, 8},
                                  {"T", "", "", 1, 22, 3}};

std::vector<bytes> sample_rows(const host &h, bool ebcdic = false) {
  auto row = [&](bytes x, std::string s, bytes d, bytes t) {
    bytes r = x;
    if (ebcdic) s = to_ebcdic(s);
    r.insert(r.end(), s.begin(), s.end());
    r.insert(r.end(), d.begin(), d.end());
    // Three bytes hold the sign, the exponent and the first fraction bits, which is enough for
    // 1.0, -2.0 and the code of a missing value.
    bytes tt = top(h, t, 3);
    r.insert(r.end(), tt.begin(), tt.end());
    return r;
  };
  return {row(number_bytes(h, 1.5), "ab    ", number_bytes(h, 0), number_bytes(h, 1.0)),
          row(missing_bytes(h, '.'), "      ", missing_bytes(h, 'A'), number_bytes(h, -2.0)),
          row(number_bytes(h, -118.625), "xyzxyz", number_bytes(h, 366), missing_bytes(h, 'Z'))};
}

// The same text for every layout: day 0 becomes 21916 and day 366 becomes 22282, the trailing
// blanks of the strings are gone, and missing A and Z read as 2 and 27.
const std::vector<std::string> sample_want = {"0:1.5 0:ab 0:21916 0:1", "1: 1: 2: 0:-2",
                                              "0:-118.625 0:xyzxyz 0:22282 27:"};

TEST(Sas7, TenHostLayoutsPlainAndCompressed) {
  for (const host &h : hosts) {
    for (int compress = 0; compress <= 2; compress++) {
      // The compressed files run on three layouts only, which between them have both word sizes
      // and both byte orders.
      if (compress && h.layout != 4 && h.layout != 3 && h.layout != 1) continue;
      reader r(sas7(h, cols, sample_rows(h), 25, compress));
      SCOPED_TRACE("layout " + std::to_string(h.layout) + " compression " + std::to_string(compress));
      ASSERT_EQ(DCV_OpenInputFile(r.h, 38, r.path.c_str()), 0);
      ASSERT_EQ(DCV_ReadDict(r.h), 4) << DCV_GetErrorMsg(r.h);
      EXPECT_STREQ(DCV_GetVarName(r.h, 2), "D");
      EXPECT_STREQ(DCV_GetVarLabel(r.h, 0), "the x");
      EXPECT_EQ(DCV_GetVarType(r.h, 2), 4);
      EXPECT_EQ(DCV_GetNCases(r.h), 3);
      int last;
      EXPECT_EQ(r.rows(&last), sample_want);
      EXPECT_EQ(last, -1);
      // Past the last record comes -1, then the first record again.
      EXPECT_EQ(DCV_ReadRecord(r.h), 0);
      double x;
      DCV_CopyVarDataNumb(r.h, 0, &x);
      EXPECT_EQ(x, 1.5);
    }
  }
}

TEST(Sas7, EbcdicTexts) {
  // An MVS data set whose "DATA" mark, names, labels, format names and
  // strings are EBCDIC.
  const host &h = hosts[5];
  reader r(sas7(h, cols, sample_rows(h, true), 25, 0, nullptr, true));
  ASSERT_EQ(DCV_OpenInputFile(r.h, 38, r.path.c_str()), 0);
  ASSERT_EQ(DCV_ReadDict(r.h), 4) << DCV_GetErrorMsg(r.h);
  EXPECT_STREQ(DCV_GetVarName(r.h, 1), "S");
  EXPECT_STREQ(DCV_GetVarLabel(r.h, 2), "a day");
  EXPECT_EQ(DCV_GetVarType(r.h, 2), 4);  // DATE read as a date format
  EXPECT_EQ(r.rows(), sample_want);
  // A mark that is "DATA" in neither code is refused.
  bytes f = sas7(h, cols, sample_rows(h), 25);
  // Four bytes are changed in an otherwise good file on the same host, so nothing else can cause
  // the refusal. The open still succeeds; the mark is looked at when the dictionary is read.
  memcpy(f.data() + 156, "DATX", 4);
  reader bad(f);
  ASSERT_EQ(DCV_OpenInputFile(bad.h, 38, bad.path.c_str()), 0);
  EXPECT_EQ(DCV_ReadDict(bad.h), -1);
  EXPECT_NE(std::string(DCV_GetErrorMsg(bad.h)).find("error (12)"), std::string::npos) << DCV_GetErrorMsg(bad.h);
}

TEST(Sas7, RefusedFiles) {
  host odd = hosts[0];
  // Only the header byte changes; the word width in odd stays 4, so the rest of the file is laid
  // out as for layout 1.
  odd.b32 = 0x33;  // an 8-byte word with a Windows 32-bit platform code
  struct { bytes file; const char *text; } cases[] = {
      {sas7(odd, cols, sample_rows(hosts[0]), 25), "because of the error (4)."},
      {cat(sas7(hosts[3], cols, sample_rows(hosts[3]), 25), {0}), "is either longer or shorter than it should be."},
      {sas7(hosts[3], cols, sample_rows(hosts[3]), 25, 1, "SASYZCRX"), "Type of compression has not been identified correctly: "},
  };
  for (auto &c : cases) {
    reader r(c.file);
    ASSERT_EQ(DCV_OpenInputFile(r.h, 38, r.path.c_str()), 0);
    EXPECT_EQ(DCV_ReadDict(r.h), -1);
    EXPECT_NE(std::string(DCV_GetErrorMsg(r.h)).find(c.text), std::string::npos) << DCV_GetErrorMsg(r.h);
  }
  // A column that reaches past the row, and a number wider than eight bytes.
  for (auto bad : {column{"W", "", "", 1, 20, 9}, column{"W", "", "", 2, 20, 6}}) {
    std::vector<column> c = cols;
    // The character column starts at 20 and is 6 wide, so it ends at 26, one byte past the row of
    // 25. Both columns give the same error number.
    c[3] = bad;
    reader r(sas7(hosts[3], c, sample_rows(hosts[3]), 25));
    ASSERT_EQ(DCV_OpenInputFile(r.h, 38, r.path.c_str()), 0);
    EXPECT_EQ(DCV_ReadDict(r.h), -1);
    EXPECT_NE(std::string(DCV_GetErrorMsg(r.h)).find("error (36)"), std::string::npos) << DCV_GetErrorMsg(r.h);
  }
}

}  // namespace

// ---------------------------------------------------------------- transport writer
namespace {

TEST(TransportWriter, NamesMissingValuesAndReadBack) {
  char dir[] = "/tmp/dcvsasoutXXXXXX";
  ASSERT_TRUE(mkdtemp(dir));
  std::string path = std::string(dir) + "/ab.xpt";
  int h = DCV_OpenEnvironment();
  ASSERT_EQ(DCV_InitUserDict(h, 3), 0);
  ASSERT_EQ(DCV_AddUserVar(h, 0, "1ab", 1, 8, 2), 0);
  ASSERT_EQ(DCV_AddUserVar(h, 1, "name x", 2, 5, 0), 0);
  ASSERT_EQ(DCV_AddUserVar(h, 2, "d", 4, 10, 0), 0);
  DCV_SelectAllVars(h);
  ASSERT_EQ(DCV_OpenOutFile(h, 12, path.c_str()), 0) << DCV_GetErrorMsg(h);
  double na = std::bit_cast<double>(0x7FF00000000007A2ull);
  struct { double x; int xmiss; const char *s; double d; } rows[] = {
      {1.5, 0, "ab", 21916 + 366}, {0, 4, "", 21916}, {-118.625, 0, "hello", 21916}, {na, 0, "z", 0}};
  for (auto &r : rows) {
    // The code 4 stands for the missing letter C, with A as 2, and the file must show the letter
    // itself.
    if (r.xmiss) DCV_SetVarMissingExt(h, 0, r.xmiss);
    else DCV_SetVarDouble(h, 0, &r.x);
    DCV_SetVarString(h, 1, r.s);
    DCV_SetVarDouble(h, 2, &r.d);
    ASSERT_EQ(DCV_WriteRecord(h), 0);
  }
  // Writing turns this NaN into a missing value in the file, but the caller's variable must keep
  // its bits.
  EXPECT_EQ(std::bit_cast<uint64_t>(rows[3].x), 0x7FF00000000007A2ull);
  // Must come before the file is read back, since its contents are complete only once it has been
  // closed.
  ASSERT_EQ(DCV_CloseFiles(h), 0) << DCV_GetErrorMsg(h);
  DCV_CloseEnvironment(h);
  std::ifstream in(path, std::ios::binary);
  std::string f((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(f.size() % 80, 0u);
  // The first seven records, 0 to 6, belong to the library and member headers. In record 7 the
  // tail starts at byte 48, and its first ten digits end in the number of variables.
  EXPECT_EQ(f.substr(7 * 80 + 48, 10), "0000000003");
  // The member name is taken from the file name ab.xpt, in capitals and without the extension.
  EXPECT_EQ(f.substr(5 * 80 + 8, 8), "AB      ");
  // A name that starts with a digit gets an underscore in front; on the next variable the blank
  // inside the name becomes one.
  EXPECT_EQ(f.substr(8 * 80 + 8, 8), "_1AB    ");
  EXPECT_EQ(f.substr(8 * 80 + 140 + 8, 8), "NAME_X  ");
  size_t obs = 8 * 80 + 6 * 80 + 80;  // three NAMESTRs fill six records
  EXPECT_EQ(f.substr(obs - 80, 20), "HEADER RECORD*******");
  // An observation has 8 + 5 + 8 = 21 bytes, so the second row starts at 21 and the fourth, with
  // the NaN, at 63.
  EXPECT_EQ(f.substr(obs + 21, 8), std::string("C\0\0\0\0\0\0\0", 8));
  EXPECT_EQ(f.substr(obs + 3 * 21, 8), std::string(".\0\0\0\0\0\0\0", 8));
  // Read back by our reader and, when it is at hand, by pandas.
  reader r(f);
  ASSERT_EQ(DCV_OpenInputFile(r.h, 12, r.path.c_str()), 0);
  ASSERT_EQ(DCV_ReadDict(r.h), 3);
  EXPECT_EQ(r.rows(), (std::vector<std::string>{"0:1.5 0:ab 0:22282", "4: 0: 0:21916",
                                                "0:-118.625 0:hello 0:21916", "1: 0:z 0:0"}));
  // The error output is discarded, so a machine without Python or pandas only ends the command
  // with a nonzero status, and the comparison is skipped.
  std::string cmd = "/usr/bin/python3 -c \"import pandas as pd; d = pd.read_sas('" + path +
                    "', format='xport', encoding='ascii'); print(d.to_csv(index=False, na_rep='NA'), end='')\" 2>/dev/null";
  if (FILE *p = popen(cmd.c_str(), "r")) {
    std::string got;
    char buf[256];
    while (fgets(buf, sizeof buf, p)) got += buf;
    if (pclose(p) == 0) {
      // pandas reads eight zero bytes as the smallest IBM number.
      for (size_t at; (at = got.find("5.397605346934028e-79")) != std::string::npos;) got.replace(at, 21, "0.0");
      // Here the dates appear as SAS stores them: library day 0 is -21916, and day 22282 is 366.
      EXPECT_EQ(got, "_1AB,NAME_X,D\n1.5,ab,366.0\nNA,,0.0\n-118.625,hello,0.0\nNA,z,-21916.0\n");
    }
  }
  unlink(path.c_str());
  rmdir(dir);
}

}  // namespace
