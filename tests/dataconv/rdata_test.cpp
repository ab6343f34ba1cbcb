// The R workspace decoder.  Fixtures are built here from the layout of R's
// serialisation format, version 2: a signature line, the format line, three
// integers (version, writer's and reader's R versions), then items, each a
// flags word (type in the low byte, 0x200 has attributes, 0x400 has tag)
// and its content; ASCII writes integers and doubles as words and strings
// with C escapes, XDR writes big-endian integers and doubles.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <string>

#include "formats/rdata.h"

using namespace dcv;

namespace {

// Writes one stream in either encoding.
struct Stream {
  bool ascii;
  std::string bytes;
  explicit Stream(bool a, bool header = true) : ascii(a) {
    if (header) {
      bytes = ascii ? "RDA2\nA\n" : "RDX2\nX\n";
      i(2), i(200000), i(131840);
    }
  }
  Stream &i(int32_t v) {
    if (ascii) {
      bytes += v == INT32_MIN ? "NA\n" : std::to_string(v) + "\n";
    } else {
      for (int k = 3; k >= 0; k--) bytes += static_cast<char>((static_cast<uint32_t>(v) >> (8 * k)) & 0xFF);
    }
    return *this;
  }
  Stream &word(const std::string &w) {
    bytes += w + "\n";
    return *this;
  }
  Stream &d(double v) {
    if (ascii) {
      char b[40];
      snprintf(b, sizeof b, "%.17g\n", v);
      bytes += b;
    } else {
      uint64_t u;
      memcpy(&u, &v, 8);
      for (int k = 7; k >= 0; k--) bytes += static_cast<char>((u >> (8 * k)) & 0xFF);
    }
    return *this;
  }
  // A string item: its length and bytes as given (escapes already in `raw`
  // for ASCII).
  Stream &str(const std::string &raw, int32_t len) {
    i(9 | 0x40000);
    i(len);
    if (len >= 0) bytes += raw + (ascii ? "\n" : "");
    return *this;
  }
  Stream &str(const std::string &s) { return str(s, static_cast<int32_t>(s.size())); }
};

struct Decoder {
  int h;
  td *t;
  io_stream *in = nullptr;
  rdata_reader r;
  Decoder() : h(DCV_OpenEnvironment()), t(get_handle_to_td(h)) {}
  ~Decoder() {
    srdt_clean_up(&r);
    if (in) io_close(in);
    DCV_CloseEnvironment(h);
  }
  // The signature's code, then (when it is accepted) the decoding's code.
  int decode(const std::string &bytes) {
    in = io_buf_open(bytes.data(), static_cast<int64_t>(bytes.size()), "test.rda");
    r.in = in;
    int c = srdt_get_file_id(t, &r);
    return c ? c : srdt_read_and_parse_file(t, &r);
  }
};

TEST(RdataDecoder, SignaturesAndHeaders) {
  struct Case {
    std::string bytes;
    int code;
  } cases[] = {
      {std::string("\x1f\x8b\x08\0\0", 5), 84},     // gzip
      {"RDB2\nB\n", 6},
      {"RDA1\n", 6},
      {"RDZZ\n", 6},
      {"", 6},
      {"RDA", 83},                                  // three bytes
      {"hello", 83},
      {"RDA2\nQ\n", 17},
      {"RDA2\nA\n3\n200000\n131840\n254\n", 24},     // serialisation version 3
      {"RDA2\n\nA\n2\n200000\n131840\n254\n", 0},   // a newline before the format line
      {"RDX2\nX\n", 18},                            // the stream ends in its header
  };
  for (const Case &c : cases) {
    Decoder dec;
    EXPECT_EQ(dec.decode(c.bytes), c.code) << c.bytes;
  }
}

TEST(RdataDecoder, StringsEscapesAndTheNaString) {
  for (bool ascii : {true, false}) {
    Stream s(ascii);
    s.i(16).i(4);
    if (ascii)
      s.str("\\101\\n\\\"x\\\\", 5);
    else
      s.str("A\n\"x\\");
    s.str("", -1).str("NA").str("");
    Decoder dec;
    ASSERT_EQ(dec.decode(s.bytes), 0) << ascii;
    const rdata_item *v = dec.r.top;
    ASSERT_NE(v, nullptr);
    int miss;
    int64_t len;
    EXPECT_STREQ((const char *)srdt_get_vector_data(dec.t, v, 0, &miss, &len), "A\n\"x\\");
    EXPECT_EQ(miss, 0);
    EXPECT_EQ(len, 5);
    srdt_get_vector_data(dec.t, v, 1, &miss, &len);
    EXPECT_EQ(miss, 1);                             // R's NA string
    EXPECT_STREQ((const char *)srdt_get_vector_data(dec.t, v, 2, &miss, &len), "NA");
    EXPECT_EQ(miss, 0);                             // the text "NA" is a value
    srdt_get_vector_data(dec.t, v, 3, &miss, &len);
    EXPECT_EQ(miss, 0);
    EXPECT_EQ(srdt_get_vector_data(dec.t, v, 4, &miss, &len), nullptr);
  }
}

TEST(RdataDecoder, NumbersAndTheirMissingValues) {
  for (bool ascii : {true, false}) {
    Stream s(ascii);
    // list(integer c(NA, 2147483647, -5), double c(1.5, NA, Inf, -Inf, NaN), raw c(0, ff))
    s.i(19).i(3);
    s.i(13).i(3).i(INT32_MIN).i(INT32_MAX).i(-5);
    s.i(14).i(5).d(1.5);
    if (ascii)
      s.word("NA").word("Inf").word("-Inf").word("NaN");
    else
      s.d(std::nan("")).d(INFINITY).d(-INFINITY).d(std::nan(""));
    s.i(24).i(2);
    if (ascii)
      s.word("00").word("ff");
    else
      s.bytes += std::string("\x00\xff", 2);
    Decoder dec;
    ASSERT_EQ(dec.decode(s.bytes), 0) << ascii;
    const rdata_item *l = dec.r.top;
    ASSERT_EQ(l->items.size(), 3u);
    int miss;
    const int expect_int_missing[] = {1, 0, 0};
    for (int k = 0; k < 3; k++) {
      srdt_get_vector_data(dec.t, l->items[0], k, &miss, nullptr);
      EXPECT_EQ(miss, expect_int_missing[k]) << k;
    }
    EXPECT_EQ(*(const int32_t *)srdt_get_vector_data(dec.t, l->items[0], 1, &miss, nullptr), INT32_MAX);
    EXPECT_EQ(*(const int32_t *)srdt_get_vector_data(dec.t, l->items[0], 2, &miss, nullptr), -5);
    EXPECT_EQ(*(const double *)srdt_get_vector_data(dec.t, l->items[1], 0, &miss, nullptr), 1.5);
    EXPECT_EQ(miss, 0);
    for (int k = 1; k < 5; k++) {
      srdt_get_vector_data(dec.t, l->items[1], k, &miss, nullptr);
      EXPECT_EQ(miss, 1) << k;
    }
    EXPECT_EQ(*(const uint8_t *)srdt_get_vector_data(dec.t, l->items[2], 1, &miss, nullptr), 255);
  }
}

TEST(RdataDecoder, SymbolsAndReferences) {
  // pairlist(x = 1L, y = <reference 1>): the tag of the second node is a
  // reference to the first symbol appended.
  Stream s(true);
  s.i(2 | 0x400).i(1).str("x").i(13).i(1).i(1);
  s.i(2 | 0x400).i(255 | (1 << 8)).i(13).i(1).i(2).i(254);
  Decoder dec;
  ASSERT_EQ(dec.decode(s.bytes), 0);
  const rdata_item *p = dec.r.top;
  ASSERT_NE(p->cdr, nullptr);
  EXPECT_EQ(p->tag, p->cdr->tag);
  EXPECT_EQ(p->tag->text, "x");
  Stream bad(true);
  bad.i(2 | 0x400).i(255).i(2).i(13).i(1).i(1).i(254);
  Decoder dec2;
  EXPECT_EQ(dec2.decode(bad.bytes), 5);
}

TEST(RdataDecoder, DepthLengthsAndEarlyEndsAreErrors) {
  Stream deep(false);
  for (int k = 0; k < kRdataMaxDepth + 10; k++) deep.i(19).i(1);
  deep.i(254);
  Decoder d1;
  EXPECT_EQ(d1.decode(deep.bytes), 85);
  for (bool ascii : {true, false}) {
    Stream big(ascii);
    big.i(13).i(1000000000).i(1).i(2);           // far more elements than bytes left
    Decoder d2;
    EXPECT_EQ(d2.decode(big.bytes), 18) << ascii;
    Stream cut(ascii);
    cut.i(19).i(2).i(13).i(1).i(7);              // the second element is missing
    Decoder d3;
    EXPECT_EQ(d3.decode(cut.bytes), 18) << ascii;
  }
  Stream refused(true);
  refused.i(22);                                    // an external pointer
  Decoder d4;
  EXPECT_EQ(d4.decode(refused.bytes), 9);
}

}  // namespace
