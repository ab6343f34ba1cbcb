// The delimited reader's lines, numbers and dates where they meet the
// stream's buffer: lines read a run of buffered bytes at a time must be
// the lines read byte by byte (the same file from a memory buffer, and
// values worked out here), numbers read without strtod must be strtod's,
// dates must be read as atoi reads their digits; and small reads and
// writes served from the stdio buffer must leave the same bytes and
// positions as the C library's own calls.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "dcv.h"

using namespace dcv;

namespace {

struct Env {
  int h;
  td *t;
  Env() : h(DCV_OpenEnvironment()), t(get_handle_to_td(h)) {}
  ~Env() {
    DCV_CloseFiles(h);
    DCV_CloseEnvironment(h);
  }
};

std::string temp_file(const std::string &content) {
  char tmpl[] = "/tmp/dcvlinesXXXXXX";
  int fd = mkstemp(tmpl);
  FILE *f = fdopen(fd, "wb");
  fwrite(content.data(), 1, content.size(), f);
  fclose(f);
  return tmpl;
}

// Every record of a delimited input, each value as text ("NA" when
// missing, numbers with 17 digits); from the file, or from memory when
// `memory` (a stream that is read byte by byte).
// The dictionary pass reads every line (so that string widths are those
// of the longest texts) unless `look` says how many.
std::vector<std::string> records(const std::string &content, bool memory, std::string *error = nullptr,
                                 int look = 0) {
  Env e;
  std::string path = memory ? "memory" : temp_file(content);
  if (memory) DCV_SetOption(e.h, 21, static_cast<int>(content.size()), content.data());
  DCV_TxtLookMaxLines(e.h, look);
  std::vector<std::string> out;
  if (DCV_OpenInputFile(e.h, 18, path.c_str()) == 0) {
    int n = DCV_ReadDict(e.h);
    DCV_InitReadOnly(e.h);
    int r;
    while ((r = DCV_ReadRecord(e.h)) == 0) {
      std::string row;
      for (int i = 0; i < n; i++) {
        if (i) row += "|";
        if (DCV_GetVarMissing(e.h, i)) {
          row += "NA";
        } else if (DCV_GetVarType(e.h, i) == 2) {
          char buf[DCV_MAX_DATASTR];
          DCV_CopyVarDataStr(e.h, i, buf);
          row += buf;
        } else {
          double d;
          DCV_CopyVarDataNumb(e.h, i, &d);
          char g[64];
          snprintf(g, sizeof g, "%.17g", d);
          row += g;
        }
      }
      out.push_back(row);
    }
    if (error && r < -1) *error = DCV_GetErrorMsg(e.h);
  }
  if (!memory) unlink(path.c_str());
  return out;
}

// Lines that cross the 32767-byte buffer of the file's stream at every kind
// of byte the reader looks at: a carriage return whose line feed is in the
// next buffer, quoted fields holding line ends and doubled quotes, bytes 0
// and 26, spaces, runs of plain bytes longer than sixteen.
TEST(DelimitedLines, FileAndMemoryAgreeAcrossTheBuffer) {
  std::mt19937 g(11);
  const std::vector<std::string> fields = {"\"a\r\nb\"", "\"x,\"\"y\"\"\"", std::string("z\0w", 3), "q\x1aq",
                                          "  sp  ", "plainplainplainplainplainplain", "1.25", "-3e5", "", "\"\"",
                                          "\"open \"\" mid\"", "7"};
  const std::vector<std::string> ends = {"\r\n", "\n", "\r"};
  for (int round = 0; round < 4; round++) {
    std::string text = "a,b,c\n";
    while (text.size() < 3 * 32767) {
      int n = static_cast<int>(g() % 3);   // after a number, so that no line is empty (which ends the data)
      text += std::to_string(g() % 1000);
      for (int k = 0; k < n; k++) text += "," + fields[g() % fields.size()];
      text += ends[g() % ends.size()];
    }
    if (round % 2) text += "\r";   // the data ends with a carriage return
    // A carriage return as the last byte of the first buffer, its line
    // feed as the first of the second.
    size_t at = text.rfind('\n', 32700);
    text.insert(at + 1, std::string(32766 - (at + 1), 'p') + "\r\n");
    auto from_file = records(text, false), from_memory = records(text, true);
    ASSERT_GT(from_file.size(), 1000u);
    EXPECT_EQ(from_file, from_memory) << "round " << round;
  }
}

TEST(DelimitedLines, ValuesOfLinesAcrossTheBuffer) {
  // Records of a number and a quoted text; in one the text holds a line
  // feed as the last byte of the stream's first buffer, in another as the
  // first byte of the second (with a carriage return before it in the
  // first).
  for (int edge : {32766, 32767}) {
    std::string text = "n,s\n";
    std::vector<std::string> want;
    int k = 0;
    auto add = [&](const std::string &s) {
      text += std::to_string(k) + ".5,\"" + s + "\"\n";
      want.push_back(std::to_string(k++) + ".5|" + s);
    };
    while (text.size() < 32600) add("t" + std::to_string(k));
    std::string head = std::to_string(k) + ".5,\"";
    std::string pre(static_cast<size_t>(edge) - text.size() - head.size(), 'p');
    if (edge == 32767) pre.back() = '\r';
    add(pre + "\npost");
    while (text.size() < 70000) add("u" + std::to_string(k));
    ASSERT_EQ(text[static_cast<size_t>(edge)], '\n');
    EXPECT_EQ(records(text, false), want) << edge;
    EXPECT_EQ(records(text, true), want) << edge;
  }
}

TEST(DelimitedLines, LongLineMessageCountsTheWholeLine) {
  // The record pass refuses a line beyond the width with its full length,
  // also when the line ends in the next buffer of the stream.
  std::string wide(40000, '7');
  std::string error;
  auto rows = records("a\n1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n15\n16\n" + wide + "\n18\n", false, &error, 16);
  EXPECT_EQ(rows.size(), 16u);
  EXPECT_EQ(error, "Maximum line width (4096) exceeded in ASCII file\nThe offending line was 40000 bytes long.\n");
}

// Numbers read without strtod give strtod's value (and the decimals and
// digits the full scan gives).
TEST(DelimitedNumbers, PlainNumbersAreStrtods) {
  Env e;
  std::mt19937_64 g(5);
  std::vector<std::string> texts = {"0", "-0", "00012", "1.", ".5", "0.000123", "9007199254740992",
                                    "9007199254740993", "4503599627370497.5", "1e22", "1e23", "123456789e-22",
                                    "1.7976931348623157e308", "4.9e-324", "2.2250738585072011e-308", "1e+5", "+3",
                                    "1E-5", "0.1", "0.3", "2.675", "1234567890123456789", "12345678901234567890",
                                    "0.0000000000000000000000001", "99999999999999999999e-5", "5e-1"};
  for (int k = 0; k < 20000; k++) {
    char b[64];
    int digits = 1 + static_cast<int>(g() % 19), point = static_cast<int>(g() % (digits + 2));
    std::string s;
    for (int d = 0; d < digits; d++) {
      if (d == point) s += '.';
      s += static_cast<char>('0' + g() % 10);
    }
    if (g() % 3 == 0) {
      snprintf(b, sizeof b, "e%s%d", g() % 2 ? "-" : "", static_cast<int>(g() % 30));
      s += b;
    }
    if (g() % 4 == 0) s = "-" + s;
    texts.push_back(s);
  }
  // Numbers of 16 to 19 digits with powers of ten up to 10^27, as
  // doubles printed to 17 digits are, and the midpoints between two
  // doubles that such digits can write exactly (whole numbers from 2^53,
  // halves, quarters and eighths below it), with their neighbours a last
  // digit away and the same digits with the point moved into an exponent.
  for (int k = 0; k < 20000; k++) {
    int digits = 16 + static_cast<int>(g() % 4), point = static_cast<int>(g() % (digits + 1));
    std::string s;
    for (int d = 0; d < digits; d++) {
      if (d == point) s += '.';
      s += static_cast<char>('0' + (d == 0 ? 1 + g() % 9 : g() % 10));
    }
    if (g() % 2 == 0) s += "e" + std::string(g() % 2 ? "-" : "") + std::to_string(g() % 12);
    texts.push_back(s);
  }
  auto neighbours = [&](const std::string &m) {
    std::string lo = m, hi = m;
    lo.back() = static_cast<char>(lo.back() - 1);
    hi.back() = static_cast<char>(hi.back() + 1);
    for (const std::string &x : {m, lo, hi}) {
      texts.push_back(x);
      size_t at = x.find('.');
      if (at == std::string::npos) {
        texts.push_back(x + "e0");
        texts.push_back(x.substr(0, x.size() - 3) + "." + x.substr(x.size() - 3) + "e3");
      } else {
        std::string whole = x.substr(0, at) + x.substr(at + 1);
        texts.push_back(whole + "e-" + std::to_string(x.size() - at - 1));
        texts.push_back("0." + whole + "e" + std::to_string(at));
      }
    }
  };
  for (int k = 0; k < 3000; k++) {
    int shift = 1 + static_cast<int>(g() % 10);   // the midpoints between doubles of 2^(53 + shift)
    uint64_t top = (uint64_t(1) << 52) | (g() & ((uint64_t(1) << 52) - 1));
    uint64_t mid = (top << shift) + (uint64_t(1) << (shift - 1));
    std::string m = std::to_string(mid);
    if (m.back() != '0' && m.back() != '9') neighbours(m);
    // Below 2^53: x.5 from 2^52, x.25 / x.75 from 2^51, x.125 ... from 2^50.
    int frac_bits = 1 + static_cast<int>(g() % 3);
    uint64_t base = (uint64_t(1) << (53 - frac_bits)) | (g() & ((uint64_t(1) << (53 - frac_bits)) - 1));
    uint64_t odd = 2 * (g() % (uint64_t(1) << (frac_bits - 1))) + 1;   // odd eighths, quarters or the half
    char b[64];
    snprintf(b, sizeof b, "%llu.%s", static_cast<unsigned long long>(base),
             frac_bits == 1 ? "5" : frac_bits == 2 ? (odd == 1 ? "25" : "75") : std::to_string(odd * 125).c_str());
    neighbours(b);
  }
  for (const std::string &s : texts) {
    int miss, dec, dig, reason;
    double v = bnumb(e.t, s.c_str(), 255, &miss, &dec, &dig, &reason);
    ASSERT_EQ(miss, 0) << s;
    // strtod reads the text without a leading "+", as the scan drops it.
    double want = strtod(s[0] == '+' ? s.c_str() + 1 : s.c_str(), nullptr);
    ASSERT_EQ(std::memcmp(&v, &want, 8), 0) << s << ": " << v << " against " << want;
    int all = 0, after = -1;
    for (char c : s) {
      if (c >= '0' && c <= '9') all++;
      if (c == '.') after = all;
    }
    EXPECT_EQ(dig, all) << s;
    EXPECT_EQ(dec, after < 0 ? 0 : all - after) << s;
  }
}

// Digits of a date field are read as atoi reads them: a month of
// 4294967297 is cut to 1 as an int, January.
TEST(DelimitedDates, DigitsReadAsAtoiReadsThem) {
  Env e;
  struct { const char *text; int y, m, d; } cases[] = {
      {"4294967297/2/2000", 2000, 1, 2},
      {"3/4/1999", 1999, 3, 4},
      {"12/31/99", 1999, 12, 31},
      {"1/1/05", 2005, 1, 1},
      {"02/29/2000", 2000, 2, 29},
  };
  for (auto &c : cases) {
    double v = -1;
    int type = 7;
    ASSERT_EQ(get_date(e.t, &v, c.text, 255, &type), 0) << c.text;
    date_parts p{};
    p.year = c.y;
    p.month = c.m - 1;
    p.day = c.d;
    p.flags = 1;
    double want;
    ASSERT_EQ(to_dcvdate(&p, &want), 0);
    EXPECT_EQ(v, want) << c.text;
  }
  // Digits beyond a long make the largest long, which as an int is -1:
  // no such day.
  ASSERT_EQ(static_cast<int>(LONG_MAX), atoi("99999999999999999999"));
  double v = 0;
  int type = 7;
  EXPECT_EQ(get_date(e.t, &v, "1/99999999999999999999/2000", 255, &type), 1);
  for (const char *bad : {"2/30/2000", "13/1/2000", "1//2000", "a/1/2000"}) {
    type = 7;
    EXPECT_EQ(get_date(e.t, &v, bad, 255, &type), 1) << bad;
  }
}

// Small reads and writes served from the stdio buffer: the bytes, the
// positions and the end of the data as the C library's own calls give them.
TEST(StreamBuffer, SmallReadsAndWrites) {
  std::string path = temp_file("");
  io_stream *w = io_std_open(nullptr, path.c_str(), "wb", 8192);
  ASSERT_NE(w, nullptr);
  std::string want;
  std::mt19937 g(3);
  for (int k = 0; k < 20000; k++) {
    std::string piece(1 + g() % 13, static_cast<char>('a' + k % 26));
    ASSERT_EQ(io_write(w, piece.data(), static_cast<int64_t>(piece.size())), static_cast<int64_t>(piece.size()));
    want += piece;
    ASSERT_EQ(io_tell(w), static_cast<int64_t>(want.size()));
  }
  // A header patched at the start, then more at the end.
  ASSERT_EQ(io_seek(w, 0, 0), 0);
  ASSERT_EQ(io_write(w, "HEAD", 4), 4);
  want.replace(0, 4, "HEAD");
  ASSERT_EQ(io_seek(w, 0, 2), 0);
  ASSERT_EQ(io_write(w, "tail", 4), 4);
  want += "tail";
  ASSERT_EQ(io_close(w), 0);

  io_stream *r = io_std_open(nullptr, path.c_str(), "rb", 32767);
  ASSERT_NE(r, nullptr);
  std::string got;
  char buf[64];
  for (int k = 0; got.size() < want.size(); k++) {
    int64_t n = 1 + g() % 17;
    int64_t m = io_read(r, buf, n);
    got.append(buf, static_cast<size_t>(m));
    ASSERT_EQ(io_tell(r), static_cast<int64_t>(got.size()));
    if (k % 97 == 0 && m > 0) {   // a byte put back is read again
      io_ungetc(static_cast<unsigned char>(buf[m - 1]), r);
      got.pop_back();
    }
    if (m < n) break;
  }
  EXPECT_EQ(got, want);
  EXPECT_EQ(io_read(r, buf, 5), 0);
  EXPECT_EQ(r->error & 1, 1);
  ASSERT_EQ(io_seek(r, 5, 0), 0);
  EXPECT_EQ(r->error & 1, 0);
  EXPECT_EQ(io_read(r, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), want.substr(5, 3));
  io_close(r);
  unlink(path.c_str());
}

// The variables of a record asked for in any order, the first again and
// again, give their own values.
TEST(RecordValues, AnyOrderOfVariables) {
  Env e;
  std::string path = temp_file("a,b,c,d\n1,2,3,4\n5,6,7,8\n");
  ASSERT_EQ(DCV_OpenInputFile(e.h, 18, path.c_str()), 0);
  ASSERT_EQ(DCV_ReadDict(e.h), 4);
  DCV_InitReadOnly(e.h);
  ASSERT_EQ(DCV_ReadRecord(e.h), 0);
  int order[] = {0, 0, 1, 2, 3, 0, 3, 2, 1, 0, 2, 0, 1, 1, 3};
  for (int i : order) {
    double x = -1;
    ASSERT_EQ(DCV_CopyVarDataNumb(e.h, i, &x), 0);
    EXPECT_EQ(x, i + 1) << i;
    void *p = nullptr;
    const char *label;
    int type;
    ASSERT_EQ(DCV_GetVarDataExt(e.h, i, &p, &label, &type), 0);
    double y;
    memcpy(&y, p, 8);
    EXPECT_EQ(y, i + 1) << i;
  }
  ASSERT_EQ(DCV_ReadRecord(e.h), 0);
  for (int i : order) {
    double x = -1;
    ASSERT_EQ(DCV_CopyVarDataNumb(e.h, i, &x), 0);
    EXPECT_EQ(x, i + 5) << i;
  }
  double x;
  EXPECT_EQ(DCV_CopyVarDataNumb(e.h, 4, &x), -1);
  EXPECT_EQ(DCV_CopyVarDataNumb(e.h, -1, &x), -1);
  EXPECT_EQ(DCV_CopyVarDataNumb(e.h + 1000, 0, &x), -1);
  EXPECT_EQ(DCV_CopyVarDataNumb(-1, 0, &x), -1);
  unlink(path.c_str());
}

}  // namespace
