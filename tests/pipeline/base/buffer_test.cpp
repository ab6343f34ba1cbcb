// Buffers, readers and writers called directly: row layout and blocks,
// text cells, level cells, the ring counters and mappings, typed setters
// and getters, block copies, and the readers' requests and releases.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "DQKBuf.h"
#include "DQKProc.h"
#include "DQKProcBuiltin.h"

namespace {

// A buffer with one writer node and `readers` reader nodes, initialised.
struct Rig {
  DQKMemoryBuf buf;
  DQKProc w;
  DQKProc r[2];
  Rig(long rows, int readers, std::initializer_list<long> types) {
    buf.setNumRows(rows);
    buf.setNumColumns((long)types.size());
    long i = 0;
    for (long t : types)
      buf.setColumnType(i++, t);
    w.setOutputBuf(0, &buf);
    for (int k = 0; k < readers; k++)
      r[k].setInputBuf(0, &buf);
    buf.init();
    w.init();
    for (auto &x : r)
      x.init();
  }
  DQKBufWriter *wr() { return w.getOutputBufWriter(0); }
  DQKBufReader *rd(int k = 0) { return r[k].getInputBufReader(0); }
};

TEST(DQKBufLayout, OffsetsAndBlocks) {
  Rig g(10, 0, {DQKBuf::DOUBLE, DQKBuf::FACTOR, DQKBuf::STRING, DQKBuf::TIMEDATE, DQKBuf::BLOB});
  g.buf.setColumnStringBytes(2, 10);
  g.buf.init();
  long want[] = {0, 8, 10, 20, 28};
  for (int i = 0; i < 5; i++)
    EXPECT_EQ(g.buf.getColumnOffsetBytes(i), want[i]);
  EXPECT_EQ(g.buf.getBytesPerRow(), 44);
  // A new block reads as NA in every column.
  EXPECT_TRUE(DQKObj::isDoubleNA(g.buf.getRawDouble(3, 0)));
  EXPECT_EQ(g.buf.getRawLevelNum(3, 1), -1);
  EXPECT_TRUE(DQKObj::isStringNA(g.buf.getRawString(3, 2)));
  EXPECT_TRUE(DQKObj::isTimeDateNA(g.buf.getRawTimeDate(3, 3)));
  EXPECT_EQ(g.buf.getRawBlobOffset(3, 4), -1);
  EXPECT_EQ(g.buf.getRawBlobLength(3, 4), -1);
  // Same layout: the block and its contents are kept.
  g.buf.setRawDouble(3, 0, 4.25);
  char *block = g.buf.getDataPtr(0, 0);
  g.buf.init();
  EXPECT_EQ(g.buf.getDataPtr(0, 0), block);
  EXPECT_EQ(g.buf.getRawDouble(3, 0), 4.25);
  // Too large: refused, the old block kept.
  g.buf.setNumRows(48806447);   // 44 bytes x 48806447 rows = 2147483668 bytes
  g.buf.init();
  EXPECT_STREQ(g.buf.getError(), "can't allocate buf larger than 2GB (5 columns, 48806447 rows)");
  EXPECT_EQ(g.buf.getDataPtr(0, 0), block);
  EXPECT_EQ(g.buf.getRawDouble(3, 0), 4.25);
}

TEST(DQKBufCells, StringTruncation) {
  Rig g(4, 0, {DQKBuf::STRING});
  g.buf.setColumnStringBytes(0, 4);
  g.buf.init();
  struct { const char *in, *kept; long count, bytes; } cases[] = {
      {"abc", "abc", 0, 0},
      {"abcdefgh", "abc", 1, 9},
      {"ab\xC3\xA9", "ab", 2, 9},          // the cut would split the two-byte e-acute
      {"a\xE2\x82\xAC", "a", 3, 9},        // and the three-byte euro sign
      {nullptr, "\xEF\xBF\xBF", 3, 9},
  };
  for (auto &c : cases) {
    g.buf.setRawString(1, 0, c.in);
    EXPECT_STREQ(g.buf.getRawString(1, 0), c.kept) << (c.in ? c.in : "null");
    EXPECT_EQ(g.buf.getRawString(1, 0)[3], 0);
    EXPECT_EQ(g.buf.getOverflowCount(0), c.count);
    EXPECT_EQ(g.buf.getOverflowStringBytes(0), c.bytes);
  }
  DQKObj::setErrorOnStringTruncation(1);
  g.buf.setColumnName(0, "s");
  g.buf.initOverflowCounts();
  g.buf.setRawString(0, 0, "toolong");
  g.buf.setRawString(0, 0, "toolong");
  DQKObj::setErrorOnStringTruncation(0);
  EXPECT_EQ(g.buf.getNumMessages(), 1);
  EXPECT_STREQ(g.buf.getError(), "string truncated in column s");
}

TEST(DQKBufCells, LevelCells) {
  Rig g(4, 0, {DQKBuf::FACTOR});
  g.buf.setRawLevelNum(0, 0, 300);
  const unsigned char *p = (const unsigned char *)g.buf.getDataPtr(0, 0);
  EXPECT_EQ(p[0], 0x01);
  EXPECT_EQ(p[1], 0x2C);
  g.buf.setRawLevelNum(0, 0, -7);
  EXPECT_EQ(p[0], 0xFF);
  EXPECT_EQ(p[1], 0xFF);
  g.buf.setRawLevelNum(0, 0, 65534);
  EXPECT_EQ(g.buf.getRawLevelNum(0, 0), 65534);
  // A number no cell can hold is stored as NA and counted, never as its low bits.
  g.buf.setRawLevelNum(0, 0, 65536 + 5);
  EXPECT_EQ(g.buf.getRawLevelNum(0, 0), -1);
  EXPECT_EQ(g.buf.getOverflowCount(0), 1);
}

TEST(DQKBufRing, CountersAndMappings) {
  Rig g(10, 2, {DQKBuf::DOUBLE});
  g.wr()->releaseRows(8);
  g.rd(0)->releaseRows(3);
  g.rd(1)->releaseRows(5);
  EXPECT_EQ(g.buf.getOutputRowsReleased(), 3);
  EXPECT_EQ(g.buf.getOutputLockedRows(), 5);
  EXPECT_EQ(g.buf.getInputLockedRows(), 5);
  EXPECT_EQ(g.wr()->getRowsReady(), 5);
  g.rd(0)->releaseRows(5);
  EXPECT_EQ(g.rd(0)->getChunkPosition(), 8);
  EXPECT_EQ(g.buf.getOutputRowsReleased(), 5);
  EXPECT_EQ(g.wr()->getRowsReady(), 7);
  // Five doubles from ring row 8 of a 10-row ring land in rows 8, 9, 0, 1, 2.
  double v[5] = {1, 2, 3, 4, 5};
  g.buf.setRawDoubleArray(8, 0, 5, v);
  long rows[5] = {8, 9, 0, 1, 2};
  for (int k = 0; k < 5; k++)
    EXPECT_EQ(g.buf.getRawDouble(rows[k], 0), v[k]);
  EXPECT_EQ(g.wr()->getBufferRowNum(4), 2);   // I = 8: writer row 4 is ring row 2
  EXPECT_EQ(g.rd(1)->getBufferRowNum(7), 2);  // position 5: reader row 7 is ring row 2
  Rig big(3000, 0, {DQKBuf::DOUBLE});
  big.wr()->releaseRows(2990);
  EXPECT_EQ(big.buf.getInputRowIndex(15), 5);
  EXPECT_EQ(big.buf.getOutputRowIndex(2995, 10), 5);
}

// The ring row of a writer's and a reader's chunk row, after every kind of
// step of the counters (releases of 0 to N rows, a position moved far
// ahead, all rows released, the ring resized), is (count + row) mod N,
// worked out here from scratch each time.
TEST(DQKBufRing, RowIndexesAfterEveryStep) {
  auto mod = [](int64_t a, long n) { return (long)(((a % n) + n) % n); };
  for (long n : {1L, 2L, 7L, 3000L}) {
    Rig g(n, 1, {DQKBuf::DOUBLE});
    DQKBufReader *r = g.rd();
    unsigned seed = 12345;
    auto next = [&](long below) { seed = seed * 1103515245u + 12345u; return (long)((seed >> 8) % (unsigned)below); };
    long ring = n;
    bool all = false;  // the reader released everything
    for (int step = 0; step < 400; step++) {
      if (step % 50 == 9) {
        ring = ring == n ? n + 3 : n;  // laid out again with another N, the rows kept: the mapping follows N
        g.buf.setNumRows(ring);
        g.buf.initData();
      }
      int what = (int)next(20);
      if (what < 8) {
        g.wr()->releaseRows(next(g.wr()->getRowsReady() + 1));  // 0 to all free rows
      } else if (what < 16) {
        r->releaseRows(next(r->getRowsReady() + 1));
      } else if (what < 19) {  // ahead by up to two rings, or far ahead
        r->setChunkPosition(r->getChunkPosition() + (what == 18 ? 3 * ring : 0) + next(2 * ring + 1));
        all = false;
      } else {
        r->releaseAll();
        all = true;
      }
      g.r[0].init();  // clear any refusal
      int64_t in = g.buf.getInputRowsReleased(), pos = r->getChunkPosition();
      for (long row : {0L, 1L, ring - 1, ring, 2 * ring + 1, -1L}) {
        EXPECT_EQ(g.buf.getInputRowIndex(row), mod(in + row, ring)) << "ring " << ring << " step " << step;
        // A reader that released everything reads nothing: its rows map to 0.
        EXPECT_EQ(r->getBufferRowNum(row), all ? 0 : mod(pos + row, ring))
            << "ring " << ring << " step " << step << " row " << row;
      }
    }
  }
}

// Double runs move bit for bit (NA payloads, -0, a signalling NaN), at
// any length, any start in the ring and any placement of the array.
TEST(DQKBufRing, DoubleRunsBitForBit) {
  const uint64_t patterns[] = {0x7ff00000000007a2ull, 0x8000000000000000ull, 0x7ff0000000000001ull,
                               0x3ff8000000000000ull, 0xfff8000000000000ull};
  struct Case {
    long ring, start, n, misplace;
  } cases[] = {{40, 5, 37, 0}, {40, 30, 23, 1}, {64, 0, 64, 3}, {100, 99, 17, 1}, {20, 3, 15, 0}};
  for (const Case &c : cases) {
    Rig g(c.ring, 0, {DQKBuf::DOUBLE});
    std::vector<double> in(c.n + c.misplace), out(c.n + c.misplace + 1);
    for (long k = 0; k < c.n; k++) {
      uint64_t u = patterns[k % 5] ^ (uint64_t)(k / 5);
      memcpy(&in[c.misplace + k], &u, 8);
    }
    g.buf.setRawDoubleArray(c.start, 0, c.n, in.data() + c.misplace);
    for (long k = 0; k < c.n; k++) {
      double x = g.buf.getRawDouble((c.start + k) % c.ring, 0);
      EXPECT_EQ(memcmp(&x, &in[c.misplace + k], 8), 0) << "ring " << c.ring << " cell " << k;
    }
    g.buf.getRawDoubleArray(c.start, 0, c.n, out.data() + 1);
    EXPECT_EQ(memcmp(out.data() + 1, in.data() + c.misplace, (size_t)c.n * 8), 0) << "ring " << c.ring;
  }
}

// Runs long enough for the wide copies (32- and 64-byte moves), at every
// placement of the array and of the ring row against 64-byte boundaries
// and every length from 16 to 80 doubles (and a chunk's 1000, and a run
// split by the ring's end): every cell moves bit for bit and nothing on
// either side of the run, in the array or in the ring, is written.
TEST(DQKBufRing, WideRunsTouchOnlyTheirCells) {
  const long ring = 1100;
  auto bits = [](long k, uint64_t salt) { return (0x7ff00000000007a2ull ^ salt) + (uint64_t)k * 0x9e3779b97f4a7c15ull; };
  std::vector<long> lengths;
  for (long n = 16; n <= 80; n++)
    lengths.push_back(n);
  lengths.push_back(1000);
  for (long n : lengths)
    for (long start : {0L, 1L, 2L, 3L, 5L, 6L, 7L, ring - 10})
      for (long place = 0; place < 8; place++) {
        Rig g(ring, 0, {DQKBuf::DOUBLE});
        for (long r = 0; r < ring; r++) {
          uint64_t u = bits(r, 1);
          double x;
          memcpy(&x, &u, 8);
          g.buf.setRawDouble(r, 0, x);
        }
        std::vector<double> in((size_t)(n + 8)), out((size_t)(n + 8));
        for (long k = 0; k < n + 8; k++) {
          uint64_t a = bits(k, 2), b = bits(k, 3);
          memcpy(&in[(size_t)k], &a, 8);
          memcpy(&out[(size_t)k], &b, 8);
        }
        g.buf.setRawDoubleArray(start, 0, n, in.data() + place);
        for (long r = 0; r < ring; r++) {
          long k = ((r - start) % ring + ring) % ring;  // the run's cell k lies in ring row start + k
          uint64_t want = k < n ? bits(place + k, 2) : bits(r, 1), got;
          double x = g.buf.getRawDouble(r, 0);
          memcpy(&got, &x, 8);
          ASSERT_EQ(got, want) << "n " << n << " start " << start << " place " << place << " ring row " << r;
        }
        g.buf.getRawDoubleArray(start, 0, n, out.data() + place);
        for (long k = 0; k < n + 8; k++) {
          bool inside = k >= place && k < place + n;
          uint64_t want = inside ? bits(k, 2) : bits(k, 3), got;
          memcpy(&got, &out[(size_t)k], 8);
          ASSERT_EQ(got, want) << "n " << n << " start " << start << " place " << place << " array cell " << k;
        }
      }
}

// The null reader's fill of an all-double buffer whose rows are flat
// arrays: cell (row, c) holds row + c, for any column count (odd ones
// leave a last cell after the pairs), chunks that wrap around the ring and
// a last, short chunk.
TEST(DQKBufRing, NullReaderFillsPackedRows) {
  for (long nc : {1L, 2L, 3L, 5L, 10L}) {
    const long ring = 700, chunk = 300, total = 2537;
    DQKMemoryBuf buf;
    buf.setNumRows(ring);
    buf.setNumColumns(nc);
    for (long c = 0; c < nc; c++)
      buf.setColumnType(c, DQKBuf::DOUBLE);
    DQKProcNullReader src;
    DQKProc sink;
    src.setNumRows(chunk);
    src.setTotalRows(total);
    sink.setNumRows(chunk);
    src.setOutputBuf(0, &buf);
    sink.setInputBuf(0, &buf);
    buf.init();
    src.init();
    sink.init();
    DQKBufReader *rd = sink.getInputBufReader(0);
    int64_t seen = 0;
    for (int step = 0; step < 100 && seen < total; step++) {
      src.execute();
      long ready = rd->getRowsReady();
      for (long r = 0; r < ready; r++)
        for (long c = 0; c < nc; c++)
          ASSERT_EQ(rd->getDouble(r, c), (double)(seen + r + c)) << nc << " columns, row " << seen + r;
      rd->releaseRows(ready);
      seen += ready;
    }
    EXPECT_EQ(seen, total) << nc << " columns";
    EXPECT_FALSE(src.hasError());
  }
}

TEST(DQKBufRing, ByteSwapAndFactorCopy) {
  Rig g(4, 0, {DQKBuf::DOUBLE, DQKBuf::FACTOR, DQKBuf::STRING, DQKBuf::BLOB});
  g.buf.setRawDouble(1, 0, 1.5);
  g.buf.setRawLevelNum(1, 1, 7);
  g.buf.setRawString(1, 2, "xy");
  g.buf.setRawBlobLength(1, 3, 9);
  std::string before(g.buf.getDataPtr(0, 0), 4 * g.buf.getBytesPerRow());
  g.buf.byteSwapBufNumbers(5, 2);   // ring rows 1 and 2
  EXPECT_NE(g.buf.getRawDouble(1, 0), 1.5);
  EXPECT_EQ(g.buf.getRawLevelNum(1, 1), 7);
  EXPECT_STREQ(g.buf.getRawString(1, 2), "xy");
  g.buf.byteSwapBufNumbers(5, 2);
  EXPECT_EQ(std::string(g.buf.getDataPtr(0, 0), 4 * g.buf.getBytesPerRow()), before);
}

// Each number's eight bytes reversed (a blob cell's offset and length each),
// other cells left alone, in the ring rows asked for only.
TEST(DQKBufRing, ByteSwapReversesEachNumber) {
  Rig g(4, 0, {DQKBuf::DOUBLE, DQKBuf::TIMEDATE, DQKBuf::FACTOR, DQKBuf::BLOB, DQKBuf::DOUBLE});
  for (long r = 0; r < 4; r++) {
    g.buf.setRawDouble(r, 0, 1.5 + r);
    g.buf.setRawTimeDate(r, 1, 0x0102030405060708LL + r);
    g.buf.setRawLevelNum(r, 2, 7);
    g.buf.setRawBlobOffset(r, 3, 0x1122334455667788LL);
    g.buf.setRawBlobLength(r, 3, 9 + r);
    g.buf.setRawDouble(r, 4, -0.25 * r);
  }
  std::string before(g.buf.getDataPtr(0, 0), 4 * g.buf.getBytesPerRow());
  g.buf.byteSwapBufNumbers(7, 2);   // ring rows 3 and 0
  std::string after(g.buf.getDataPtr(0, 0), 4 * g.buf.getBytesPerRow());
  long width = g.buf.getBytesPerRow();
  for (long r = 0; r < 4; r++) {
    bool swapped = r == 3 || r == 0;
    for (long c = 0; c < 5; c++) {
      long at = r * width + g.buf.getColumnOffsetBytes(c);
      std::vector<long> pieces = c == 2 ? std::vector<long>{} : c == 3 ? std::vector<long>{0, 8} : std::vector<long>{0};
      for (long piece : pieces) {
        std::string was = before.substr(at + piece, 8), now = after.substr(at + piece, 8);
        EXPECT_EQ(now, swapped ? std::string(was.rbegin(), was.rend()) : was) << "row " << r << " column " << c;
      }
    }
    EXPECT_EQ(g.buf.getRawLevelNum(r, 2), 7);
  }
}

// Rows made only of numbers (doubles, time-dates, blobs) are reversed as
// one run of words: each word's bytes reversed, across the ring's end, in
// the rows asked for only, for runs long enough for the wide steps and
// for the words left over after them.
TEST(DQKBufRing, ByteSwapOfRowsOfNumbersOnly) {
  struct Case {
    long ring, row, n;
  } cases[] = {{9, 7, 5}, {9, 0, 9}, {40, 33, 20}, {3, 2, 1}};
  for (const Case &c : cases) {
    Rig g(c.ring, 0, {DQKBuf::DOUBLE, DQKBuf::BLOB, DQKBuf::TIMEDATE});
    const long width = g.buf.getBytesPerRow();
    ASSERT_EQ(width, 32);
    std::string before((size_t)(c.ring * width), '\0');
    for (long i = 0; i < c.ring * width; i++)
      before[(size_t)i] = (char)(i * 7 + 3);
    memcpy(g.buf.getDataPtr(0, 0), before.data(), before.size());
    g.buf.byteSwapBufNumbers(c.row, c.n);
    std::string after(g.buf.getDataPtr(0, 0), before.size());
    for (long r = 0; r < c.ring; r++) {
      const bool swapped = ((r - c.row % c.ring) + c.ring) % c.ring < c.n;
      for (long w = 0; w < 4; w++) {
        std::string was = before.substr((size_t)(r * width + 8 * w), 8), now = after.substr((size_t)(r * width + 8 * w), 8);
        EXPECT_EQ(now, swapped ? std::string(was.rbegin(), was.rend()) : was)
            << "ring " << c.ring << " row " << r << " word " << w;
      }
    }
  }
}

// Several double columns read in one walk equal the columns read one by
// one, bit for bit, across the ring's end; a column of another type among
// them is read as getDoubleArray reads it.
TEST(DQKBufReader, DoubleArraysOfSeveralColumns) {
  Rig g(7, 1, {DQKBuf::DOUBLE, DQKBuf::FACTOR, DQKBuf::DOUBLE, DQKBuf::DOUBLE});
  for (long r = 0; r < 7; r++) {
    g.buf.setRawDouble(r, 0, 0.5 + r);
    g.buf.setRawLevelNum(r, 1, r % 3);
    uint64_t u = 0x7ff00000000007a2ull + (uint64_t)r;   // NaN payloads kept
    double x;
    memcpy(&x, &u, 8);
    g.buf.setRawDouble(r, 2, x);
    g.buf.setRawDouble(r, 3, -1.0 / (r + 1));
  }
  DQKBufReader *rd = g.rd();
  for (long start : {0L, 3L, 6L}) {
    for (std::vector<long> cols : {std::vector<long>{0, 2, 3}, std::vector<long>{3, 0}, std::vector<long>{2, 1, 0}}) {
      const long n = 6, k = (long)cols.size();
      std::vector<std::vector<double>> one((size_t)k, std::vector<double>((size_t)n)), all = one;
      std::vector<double *> arrays;
      for (long j = 0; j < k; j++) {
        rd->getDoubleArray(start, cols[(size_t)j], n, one[(size_t)j].data());
        arrays.push_back(all[(size_t)j].data());
      }
      rd->getDoubleArrays(start, cols.data(), k, n, arrays.data());
      for (long j = 0; j < k; j++)
        EXPECT_EQ(memcmp(one[(size_t)j].data(), all[(size_t)j].data(), (size_t)n * 8), 0)
            << "start " << start << " column " << cols[(size_t)j];
    }
  }
}

TEST(DQKBufWriter, TypedSetters) {
  Rig g(10, 1, {DQKBuf::FACTOR, DQKBuf::STRING, DQKBuf::BLOB, DQKBuf::TIMEDATE});
  DQKBufWriter *w = g.wr();
  w->setDouble(0, 0, 2.0);
  EXPECT_EQ(g.buf.getRawLevelNum(0, 0), 2);
  EXPECT_EQ(g.buf.getNumLevels(0), 0);
  w->setConvertDouble(1, 0, 2.0);
  EXPECT_EQ(g.buf.getRawLevelNum(1, 0), 0);
  EXPECT_STREQ(g.buf.getLevelName(0, 0), "2");
  w->setString(2, 0, "a");
  w->setString(3, 0, "a");
  EXPECT_EQ(g.buf.getNumLevels(0), 2);
  w->setString(4, 0, nullptr);
  EXPECT_EQ(g.buf.getRawLevelNum(4, 0), -1);
  w->setLevelNum(0, 1, 3);
  EXPECT_STREQ(g.buf.getRawString(0, 1), "");
  w->setLevelNum(1, 1, -1);
  EXPECT_TRUE(DQKObj::isStringNA(g.buf.getRawString(1, 1)));
  g.buf.setRawBlobOffset(5, 2, 77);
  w->setDouble(5, 2, 1.5);
  EXPECT_EQ(g.buf.getRawBlobOffset(5, 2), -1);
  EXPECT_EQ(g.buf.getRawBlobLength(5, 2), -1);
  w->setTimeDate(6, 2, 5);
  EXPECT_EQ(g.buf.getRawBlobLength(6, 2), -1);
  w->setDouble(7, 3, 1.5);
  EXPECT_EQ(g.buf.getRawTimeDate(7, 3), 129600000);
  w->setRectNA(0, 3, 3, 1);
  EXPECT_TRUE(DQKObj::isTimeDateNA(g.buf.getRawTimeDate(0, 3)));
  // The reader's view.
  w->releaseRows(8);
  DQKBufReader *r = g.rd();
  g.buf.setLevelName(0, 3, "three");
  g.buf.setRawLevelNum(0, 0, 3);
  EXPECT_EQ(r->getDouble(0, 0), 3.0);
  EXPECT_STREQ(r->getString(0, 0), "three");
  EXPECT_TRUE(DQKObj::isDoubleNA(r->getDouble(5, 2)));
  EXPECT_TRUE(DQKObj::isStringNA(r->getString(5, 2)));
  EXPECT_EQ(r->getLevelNum(5, 2), -1);
  EXPECT_TRUE(DQKObj::isTimeDateNA(r->getTimeDate(5, 2)));
  EXPECT_EQ(r->getBlobLength(0, 0), -1);
  EXPECT_TRUE(r->isBlobNA(0, 0));
  g.r[0].init();
  EXPECT_EQ(r->openBlob(0, 2), 0);
  EXPECT_STREQ(g.r[0].getError(), "DQKBufReader::openBlobData can't access blob data");
}

TEST(DQKBufWriter, RequestsAndReleases) {
  Rig g(10, 0, {DQKBuf::DOUBLE});
  DQKBufWriter *w = g.wr();
  EXPECT_EQ(w->getRowsReady(), 10);
  w->releaseRows(11);
  EXPECT_STREQ(g.w.getError(), "DQKBufWriter::releaseRows can't release more rows than are ready: 11");
  EXPECT_EQ(g.buf.getInputRowsReleased(), 0);
  w->releaseRows(10);
  EXPECT_EQ(g.buf.getInputRowsReleased(), 10);
  EXPECT_EQ(w->getBufferRowNum(0), 0);
  w->setEOF();
  g.w.init();
  w->releaseRows(0);
  EXPECT_STREQ(g.w.getError(), "DQKBufWriter::releaseRows can't release rows after EOF is set: 0");
  g.w.init();
  w->setRequestRows(11);
  EXPECT_STREQ(g.w.getError(), "DQKBufWriter::setRequestRows asked for more rows than DQKBuf::getNumRows(): 11");
}

TEST(DQKBufReader, RequestsAndReleases) {
  Rig g(3000, 1, {DQKBuf::DOUBLE});
  DQKBufReader *r = g.rd();
  g.wr()->releaseRows(1000);
  EXPECT_EQ(r->getRowsReady(), 1000);
  r->releaseRows(400);
  EXPECT_EQ(r->getChunkPosition(), 400);
  struct { long n; const char *error; } refused[] = {
      {-1, "DQKBufReader::releaseRows can't release negative rows: -1"},
      {601, "DQKBufReader::releaseRows can't release more rows than are ready: 601"},
  };
  for (auto &c : refused) {
    g.r[0].init();
    r->releaseRows(c.n);
    EXPECT_STREQ(g.r[0].getError(), c.error);
    EXPECT_EQ(r->getChunkPosition(), 400);
  }
  g.r[0].init();
  r->setRequestRows(3001);
  EXPECT_STREQ(g.r[0].getError(), "DQKBufReader::setRequestRows asked for more rows than DQKBuf::getNumRows(): 3001");
  g.r[0].init();
  r->setRequestRows(1500);
  EXPECT_STREQ(g.r[0].getError(), "DQKBufReader::setRequestRows asked for more rows than DQKProc::getNumRows(): 1500");
  g.r[0].init();
  r->setChunkPosition(10);
  EXPECT_STREQ(g.r[0].getError(),
               "DQKBufReader::setChunkPosition attempted to set chunk position backwards to: 10");
  r->releaseAll();
  EXPECT_EQ(r->getRowsReady(), 0);
  r->releaseRows(5);
  EXPECT_EQ(r->getChunkPosition(), 1000);
  g.wr()->setEOF();
  EXPECT_TRUE(r->isReady());
  EXPECT_EQ(r->getTotalNumRows(), 1000);
}

// copyBufData cell by cell (7 and 10 rows) and in bulk (11 rows) between
// buffers of the same column types gives the same cells, also where the
// destination ring wraps.
TEST(DQKBufWriter, CopyBufDataCellByCellAndBulk) {
  std::initializer_list<long> t = {DQKBuf::DOUBLE, DQKBuf::FACTOR, DQKBuf::STRING, DQKBuf::TIMEDATE, DQKBuf::BLOB};
  Rig src(16, 1, t);
  DQKBufWriter *sw = src.wr();
  for (long i = 0; i < 12; i++) {
    sw->setDouble(i, 0, i % 4 == 3 ? DQKObj::getDoubleNA() : 0.5 * i);
    sw->setString(i, 1, i % 5 == 4 ? nullptr : (i % 2 ? "y" : "x"));
    sw->setString(i, 2, i % 3 == 0 ? "a long text cut" : "t");
    sw->setTimeDate(i, 3, i % 4 == 1 ? DQKObj::getTimeDateNA() : 1000 * i);
    sw->setBlobNA(i, 4);
  }
  sw->releaseRows(12);
  for (long rows : {10L, 11L}) {
    Rig dst(7, 0, t);
    dst.buf.setColumnStringBytes(2, 6);
    dst.buf.init();
    dst.wr()->releaseRows(3);     // the copy wraps round the destination ring
    dst.wr()->releaseRows(2);
    Rig ref(16, 0, t);
    ref.buf.setColumnStringBytes(2, 6);
    ref.buf.init();
    dst.wr()->copyBufData(src.rd(), 1, 0, 0, 0, 7, 5);
    ref.wr()->copyBufData(src.rd(), 1, 0, 0, 0, rows, 5);
    for (long i = 0; i < 7; i++) {
      long a = dst.wr()->getBufferRowNum(i), b = ref.wr()->getBufferRowNum(i);
      double x = dst.buf.getRawDouble(a, 0), y = ref.buf.getRawDouble(b, 0);
      EXPECT_TRUE(x == y || (std::isnan(x) && std::isnan(y))) << rows << " " << i;
      EXPECT_STREQ(dst.buf.mapLevelNumToString(1, dst.buf.getRawLevelNum(a, 1)),
                   ref.buf.mapLevelNumToString(1, ref.buf.getRawLevelNum(b, 1)));
      EXPECT_STREQ(dst.buf.getRawString(a, 2), ref.buf.getRawString(b, 2));
      EXPECT_EQ(dst.buf.getRawTimeDate(a, 3), ref.buf.getRawTimeDate(b, 3));
      EXPECT_EQ(dst.buf.getRawBlobLength(a, 4), ref.buf.getRawBlobLength(b, 4));
    }
    EXPECT_STREQ(ref.buf.getLevelName(1, 0), "y");   // levels met in order
    EXPECT_STREQ(ref.buf.getLevelName(1, 1), "x");
    EXPECT_EQ(ref.buf.getOverflowStringBytes(2), 16);
  }
}

// Adjacent double columns copied in bulk, as whole rows (both rings of
// three double columns) and as pieces of rows (a factor column after them
// in the destination), give the cells of cell-by-cell copies.
TEST(DQKBufWriter, CopyAdjacentDoubleColumns) {
  Rig src(13, 1, {DQKBuf::DOUBLE, DQKBuf::DOUBLE, DQKBuf::DOUBLE});
  for (long i = 0; i < 13; i++)
    for (long c = 0; c < 3; c++)
      src.wr()->setDouble(i, c, i * 10.0 + c);
  src.wr()->releaseRows(13);
  src.rd()->releaseRows(9);                          // reader row 0 is ring row 9: the source wraps
  for (long i = 0; i < 9; i++)
    for (long c = 0; c < 3; c++)
      src.wr()->setDouble(i, c, (13 + i) * 10.0 + c);
  src.wr()->releaseRows(9);                          // absolute row a holds 10a + column
  for (auto layout : {std::initializer_list<long>{0, 0, 0}, std::initializer_list<long>{0, 0, 0, 1}}) {
    Rig bulk(17, 0, layout), cell(17, 0, layout);
    bulk.wr()->releaseRows(12);                      // the destination wraps too
    cell.wr()->releaseRows(12);
    bulk.wr()->copyBufData(src.rd(), 0, 0, 0, 0, 11, 3);
    for (long i = 0; i < 11; i += 5)                 // runs of at most 10 rows go cell by cell
      cell.wr()->copyBufData(src.rd(), i, 0, i, 0, std::min(5L, 11 - i), 3);
    for (long i = 0; i < 11; i++)
      for (long c = 0; c < 3; c++) {
        EXPECT_EQ(bulk.buf.getRawDouble(bulk.wr()->getBufferRowNum(i), c),
                  cell.buf.getRawDouble(cell.wr()->getBufferRowNum(i), c));
        EXPECT_EQ(bulk.buf.getRawDouble(bulk.wr()->getBufferRowNum(i), c), (9 + i) * 10.0 + c) << i;
      }
  }
}

// A source column the reader's buffer does not have reads as NA, so a copy
// from it stores NA in the destination's double columns, in runs of 11 rows
// or more as in shorter ones; neither looks at a column before the first or
// past the last.
TEST(DQKBufWriter, CopyFromAMissingColumnStoresNA) {
  Rig src(16, 1, {DQKBuf::DOUBLE, DQKBuf::DOUBLE});
  for (long i = 0; i < 12; i++)
    src.wr()->setDouble(i, 0, 1.0 + i);
  src.wr()->releaseRows(12);
  for (long column : {-1L, 2L, 1L << 31})
    for (long rows : {10L, 12L}) {
      Rig dst(16, 0, {DQKBuf::DOUBLE, DQKBuf::DOUBLE});
      for (long i = 0; i < 16; i++)
        for (long c = 0; c < 2; c++)
          dst.wr()->setDouble(i, c, 5.0);
      dst.wr()->copyBufData(src.rd(), 0, column, 0, 0, rows, 2);
      for (long i = 0; i < 16; i++)
        for (long c = 0; c < 2; c++) {
          bool copied = i < rows && (column == -1 ? c == 0 : true);
          double x = dst.buf.getRawDouble(i, c);
          if (column == -1 && c == 1 && i < rows)   // source column 0
            EXPECT_EQ(x, 1.0 + i) << column << " " << rows << " " << i;
          else if (copied)
            EXPECT_TRUE(DQKObj::isDoubleNA(x)) << column << " " << rows << " " << i << " " << c;
          else
            EXPECT_EQ(x, 5.0) << column << " " << rows << " " << i << " " << c;
        }
    }
}

TEST(DQKBufConnections, UnlinkAndDelete) {
  DQKMemoryBuf buf;
  DQKProc a, b;
  a.setInputBuf(0, &buf);
  b.setOutputBuf(0, &buf);
  EXPECT_EQ(buf.getNumReaders(), 1);
  EXPECT_EQ(buf.getNumWriters(), 1);
  a.setInputBuf(0, nullptr);
  EXPECT_EQ(buf.getNumReaders(), 0);
  EXPECT_EQ(a.getNumInputs(), 0);
  {
    DQKMemoryBuf other;
    a.setInputBuf(1, &other);
    EXPECT_EQ(a.getNumInputs(), 2);
  }                               // the buffer's end empties the node's slot
  EXPECT_EQ(a.getNumInputs(), 0);
  DQKBuf plain;
  EXPECT_EQ(plain.createBufReader(&a), nullptr);
  EXPECT_STREQ(plain.getError(), "DQKBuf::newBufReader called: shouldn't happen");
}

}  // namespace

namespace {

// The cells of absolute row a of the model below, column c of the layout
// {double, double, double, factor, string, time-date, double}.
double modelDouble(int64_t a, long c) { return (a * 7 + c) % 13 == 0 ? NAN : a * 10.0 + c; }
std::string modelText(int64_t a, long c) {
  if ((a + c) % 11 == 0)
    return "NA";
  return (c == 3 ? "L" : "s") + std::to_string(c == 3 ? a % 5 : a % 1000);
}
int64_t modelTime(int64_t a) { return a % 9 == 4 ? DQKObj::getTimeDateNA() : a * 1000 - 7; }

// Checks row `row` of reader r (absolute row a) against the model.
void expectModelRow(DQKBufReader *r, long row, int64_t a, const char *where, bool doublesOnly) {
  for (long c : {0L, 1L, 2L, 6L}) {
    if (doublesOnly && c > 2)
      break;
    double x = r->getDouble(row, c), y = modelDouble(a, c);
    EXPECT_TRUE(x == y || (std::isnan(x) && std::isnan(y))) << where << " row " << a << " column " << c;
  }
  if (doublesOnly)
    return;
  for (long c : {3L, 4L}) {
    const char *s = c == 3 ? r->getBuf()->mapLevelNumToString(3, r->getLevelNum(row, 3)) : r->getString(row, c);
    std::string want = modelText(a, c);
    EXPECT_TRUE(want == "NA" ? DQKObj::isStringNA(s) : s && want == s) << where << " row " << a << " column " << c;
  }
  int64_t t = r->getTimeDate(row, 5), u = modelTime(a);
  EXPECT_TRUE(t == u || (DQKObj::isTimeDateNA(t) && DQKObj::isTimeDateNA(u))) << where << " row " << a;
}

}  // namespace

// Rows written into rings of 1, 2, 11, 12 and 40 rows in chunks of 1, 2,
// the ring's size and all the free rows, read by two readers of the same
// buffer: one checks every cell against the model, the other copies its
// rows (every column type, the three adjacent double columns as one piece
// when 11 or more rows go) into a ring of another size, whose reader checks
// them too; each releases part of what it has, in its own steps, and the
// rows go round the rings many times.  Rows of three doubles only copy as
// whole runs of rows.
TEST(DQKBufRing, ChunksThroughRingsAgainstAModel) {
  const std::initializer_list<long> mixed = {DQKBuf::DOUBLE, DQKBuf::DOUBLE, DQKBuf::DOUBLE, DQKBuf::FACTOR,
                                             DQKBuf::STRING, DQKBuf::TIMEDATE, DQKBuf::DOUBLE};
  const std::initializer_list<long> doubles = {DQKBuf::DOUBLE, DQKBuf::DOUBLE, DQKBuf::DOUBLE};
  for (bool only : {false, true})
  for (long n : {1L, 2L, 11L, 12L, 40L})
    for (long m : {1L, 13L, 29L}) {
      Rig src(n, 2, only ? doubles : mixed), dst(m, 1, only ? doubles : mixed);
      const long ncols = only ? 3 : 7;
      DQKBufWriter *w = src.wr(), *dw = dst.wr();
      DQKBufReader *check = src.rd(0), *copy = src.rd(1), *dcheck = dst.rd(0);
      int64_t written = 0, checked = 0, copied = 0, dchecked = 0;
      const int64_t total = 30 * std::max(n, m) + 7;
      unsigned seed = (unsigned)(n * 131 + m);
      auto next = [&](long below) {
        seed = seed * 1103515245u + 12345u;
        return below < 1 ? 0L : (long)((seed >> 8) % (unsigned)below);
      };
      auto chunk = [&](long ready, long ring) {
        const long sizes[] = {1, 2, ring, ready};
        return std::min(ready, sizes[next(4)]);
      };
      for (int step = 0; step < 100000 && dchecked < total; step++) {
        switch (next(4)) {
        case 0: {   // the writer fills a chunk of its free rows
          if (written == total)
            break;
          long k = std::min<int64_t>(chunk(w->getRowsReady(), n), total - written);
          for (long i = 0; i < k; i++) {
            int64_t a = written + i;
            for (long c : {0L, 1L, 2L, 6L})
              if (c < ncols)
                w->setDouble(i, c, modelDouble(a, c));
            if (only)
              continue;
            for (long c : {3L, 4L}) {
              std::string s = modelText(a, c);
              w->setString(i, c, s == "NA" ? nullptr : s.c_str());
            }
            w->setTimeDate(i, 5, modelTime(a));
          }
          w->releaseRows(k);
          written += k;
          break;
        }
        case 1: {   // the checking reader: a chunk checked, part of it released
          long k = chunk(check->getRowsReady(), n);
          for (long i = 0; i < k; i++)
            expectModelRow(check, i, checked + i, "source", only);
          long rel = k ? 1 + next(k) : 0;
          check->releaseRows(rel);
          checked += rel;
          break;
        }
        case 2: {   // the copying reader: a chunk into the other ring
          long k = std::min<long>(chunk(copy->getRowsReady(), n), dw->getRowsReady());
          if (k < 1)
            break;
          dw->copyBufData(copy, 0, 0, 0, 0, k, ncols);
          dw->releaseRows(k);
          copy->releaseRows(k);
          copied += k;
          break;
        }
        default: {  // the destination's reader
          long k = chunk(dcheck->getRowsReady(), m);
          for (long i = 0; i < k; i++)
            expectModelRow(dcheck, i, dchecked + i, "copy", only);
          long rel = k ? 1 + next(k) : 0;
          dcheck->releaseRows(rel);
          dchecked += rel;
        }
        }
        if (written == total && !src.buf.getEOF())
          w->setEOF();
        for (DQKProc *node : {&src.w, &src.r[0], &src.r[1], &dst.w, &dst.r[0]}) {
          const char *e = node->getError();
          ASSERT_TRUE(!e || !*e) << e;
        }
        if (::testing::Test::HasFailure())
          return;
      }
      EXPECT_EQ(dchecked, total) << n << " " << m << " " << only;
      EXPECT_EQ(copied, total);
    }
}

// Cells are reached only through the layout the block was made with: after
// a change of rows, columns, type or text width the typed setters write
// nothing (a text in a column laid out as 2 bytes would run past the block)
// and the getters answer NA, until the next init lays the block out again.
TEST(DQKBufLayout, ChangesWaitForTheNextInit) {
  struct Change {
    const char *what;
    void (*apply)(DQKBuf &);
  } changes[] = {
      {"rows", [](DQKBuf &b) { b.setNumRows(40); }},
      {"columns", [](DQKBuf &b) { b.setNumColumns(3); }},
      {"type", [](DQKBuf &b) { b.setColumnType(1, DQKBuf::STRING); }},
      {"text width", [](DQKBuf &b) { b.setColumnStringBytes(0, 64); }},
  };
  for (const Change &c : changes) {
    Rig g(4, 1, {DQKBuf::STRING, DQKBuf::FACTOR});
    g.buf.setColumnStringBytes(0, 4);
    g.buf.init();
    g.wr()->setString(0, 0, "ab");
    g.wr()->releaseRows(1);
    ASSERT_TRUE(g.buf.isLaidOut());
    c.apply(g.buf);
    EXPECT_FALSE(g.buf.isLaidOut()) << c.what;
    const std::string longText(100, 'x');
    for (long row = 0; row < 4; row++)
      for (long col = 0; col < 3; col++)
        g.wr()->setString(row, col, longText.c_str());
    EXPECT_TRUE(DQKObj::isStringNA(g.rd()->getString(0, 0))) << c.what;
    EXPECT_FALSE(g.wr()->isReady()) << c.what;
    EXPECT_STREQ(g.w.getError(), "the columns or rows of the node's output buffer changed after its init: they take "
                                 "effect at its next \"init\"")
        << c.what;
    g.buf.init();
    g.w.init();
    g.r[0].init();
    EXPECT_TRUE(g.buf.isLaidOut()) << c.what;
    g.wr()->setString(0, 0, "cd");
    g.wr()->releaseRows(1);
    EXPECT_STREQ(g.rd()->getString(0, 0), "cd") << c.what;
  }
  // A ring of no rows laid out directly has no cells: nothing is written.
  for (long rows : {0L, -3L}) {
    DQKMemoryBuf buf;
    DQKProc w;
    buf.setNumColumns(1);
    w.setOutputBuf(0, &buf);
    buf.setNumRows(rows);
    buf.initData();
    EXPECT_FALSE(buf.isLaidOut());
    w.getOutputBufWriter(0)->setDouble(0, 0, 1.0);
  }
}
