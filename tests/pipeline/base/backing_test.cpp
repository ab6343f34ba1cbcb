// File-backed buffers called directly: the blob file's records written and
// read back, the mode and connection checks of init, and the read-mode
// reader's windows over a row file made here (numbers big-endian).
#include <gtest/gtest.h>
#include <errno.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "DQKBackingFileBuf.h"
#include "DQKProc.h"
#include "../../common/scratch_dir.h"

namespace {

std::string tempPath(const char *leaf) {
  const char *dir = getenv("TMPDIR");
  return std::string(dir ? dir : "/tmp") + "/dqk_backing_" + std::to_string(getpid()) + "_" + leaf;
}

std::vector<unsigned char> slurp(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<unsigned char>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
}

// A row file of one double column holding sign x row number, big-endian.
void writeRowFile(const std::string &path, long rows, double sign) {
  std::vector<unsigned char> bytes(rows * 8);
  for (long a = 0; a < rows; a++) {
    double x = sign * (double)a;
    uint64_t u;
    memcpy(&u, &x, 8);
    for (int i = 0; i < 8; i++)
      bytes[a * 8 + i] = (unsigned char)(u >> (56 - 8 * i));
  }
  std::ofstream(path, std::ios::binary).write((const char *)bytes.data(), (std::streamsize)bytes.size());
}

TEST(DQKBackingFileBlobs, RecordsWrittenAndReadBack) {
  std::string rows = tempPath("blobrows"), blobs = tempPath("blobs");
  {
    DQKBackingFileBuf buf;
    DQKProc w;
    buf.setNumRows(10);
    buf.setNumColumns(1);
    buf.setColumnType(0, DQKBuf::BLOB);
    buf.setBackingFileName(rows.c_str());
    buf.setBlobFileName(blobs.c_str());
    w.setOutputBuf(0, &buf);
    buf.init();
    w.init();
    ASSERT_FALSE(buf.hasError()) << buf.getError();
    DQKBufWriter *wr = w.getOutputBufWriter(0);
    wr->setRequestRows(3);
    ASSERT_EQ(wr->openBlob(0, 0), 1);
    EXPECT_EQ(wr->writeBlobData("hello", 5), 5);
    ASSERT_EQ(wr->closeBlob(), 1);
    EXPECT_EQ(buf.getRawBlobOffset(0, 0), 0);
    EXPECT_EQ(buf.getRawBlobLength(0, 0), 5);
    EXPECT_EQ(wr->getBlobFileOffset(), 29);
    ASSERT_EQ(wr->openBlob(1, 0), 1);                // an empty record
    ASSERT_EQ(wr->closeBlob(), 1);
    EXPECT_EQ(buf.getRawBlobOffset(1, 0), 29);
    EXPECT_EQ(buf.getRawBlobLength(1, 0), 0);
    ASSERT_EQ(wr->openBlob(2, 0), 1);
    EXPECT_EQ(wr->writeBlobData("abcdefgh", 8), 8);
    ASSERT_EQ(wr->closeBlob(), 1);
    wr->releaseRows(3);
    wr->setEOF();
    EXPECT_FALSE(buf.hasError()) << buf.getError();
  }
  std::vector<unsigned char> b = slurp(blobs);
  const unsigned char first[29] = {'B', 'L', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 'h', 'e', 'l', 'l', 'o',
                                   0,   0,   0,   0, 0, 0, 0, 5, 'E', 'L', 'B', 0};
  ASSERT_EQ(b.size(), 29u + 24u + 32u);
  EXPECT_EQ(memcmp(b.data(), first, 29), 0);
  const unsigned char empty[24] = {'B', 'L', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 29, 0, 0, 0, 0, 0, 0, 0, 0, 'E', 'L', 'B', 0};
  EXPECT_EQ(memcmp(b.data() + 29, empty, 24), 0);
  // The row file's cells hold offset and length big-endian.
  std::vector<unsigned char> r = slurp(rows);
  ASSERT_EQ(r.size(), 48u);
  EXPECT_EQ(r[16 + 7], 29);
  EXPECT_EQ(r[16 + 15], 0);
  EXPECT_EQ(r[32 + 7], 53);
  EXPECT_EQ(r[32 + 15], 8);

  // Read mode: the same files read back.
  DQKBackingFileBuf buf;
  DQKProc node;
  buf.setNumRows(10);
  buf.setNumColumns(1);
  buf.setColumnType(0, DQKBuf::BLOB);
  buf.setBackingFileName(rows.c_str());
  buf.setBlobFileName(blobs.c_str());
  buf.setBackingFileTotalRows(3);
  node.setInputBuf(0, &buf);
  buf.init();
  node.init();
  ASSERT_FALSE(buf.hasError()) << buf.getError();
  DQKBufReader *rd = node.getInputBufReader(0);
  rd->setRequestRows(3);
  ASSERT_EQ(rd->getRowsReady(), 3);
  EXPECT_EQ(rd->getBlobOffset(2, 0), 53);
  char got[16] = {};
  ASSERT_EQ(rd->openBlob(0, 0), 1);
  EXPECT_EQ(rd->readBlobData(got, 10), 5);           // only what remains
  EXPECT_EQ(std::string(got, 5), "hello");
  EXPECT_EQ(rd->readBlobData(got, 10), 0);
  EXPECT_EQ(rd->closeBlob(), 1);
  ASSERT_EQ(rd->openBlob(2, 0), 1);
  EXPECT_EQ(rd->readBlobData(got, 3), 3);            // part of it, then closed
  EXPECT_EQ(rd->getBlobOffsetInData(), 3);
  EXPECT_EQ(rd->seekBlobData(6), 1);
  EXPECT_EQ(rd->readBlobData(got, 10), 2);
  EXPECT_EQ(std::string(got, 2), "gh");
  EXPECT_EQ(rd->closeBlob(), 1);
  EXPECT_FALSE(buf.hasError()) << buf.getError();
  EXPECT_EQ(rd->openBlobData(1, 5), 0);
  EXPECT_STREQ(buf.getError(), "DQKBackingFileBuf::openReadBlobData - incorrect header data: 1");
  unlink(rows.c_str());
  unlink(blobs.c_str());
}

// Bytes written with no record open (a Java transform's batch stream) are a
// record of their own, framed as any other, at the next record offset: the
// cells that point at them read back as ordinary records, beside records
// written the ordinary way; an empty write is an empty record.
TEST(DQKBackingFileBlobs, BytesWithNoRecordOpenAreARecord) {
  std::string rows = tempPath("streamrows"), blobs = tempPath("streamblobs");
  {
    DQKBackingFileBuf buf;
    DQKProc w;
    buf.setNumRows(10);
    buf.setNumColumns(1);
    buf.setColumnType(0, DQKBuf::BLOB);
    buf.setBackingFileName(rows.c_str());
    buf.setBlobFileName(blobs.c_str());
    w.setOutputBuf(0, &buf);
    buf.init();
    w.init();
    ASSERT_FALSE(buf.hasError()) << buf.getError();
    DQKBufWriter *wr = w.getOutputBufWriter(0);
    wr->setRequestRows(4);
    const struct { const char *bytes; long n; } cells[] = {{"zz", 2}, {"", 0}, {"abcdefghij", 10}};
    int64_t at[4];
    for (int k = 0; k < 3; k++) {
      at[k] = wr->getBlobFileOffset();
      EXPECT_EQ(wr->writeBlobData(cells[k].bytes, cells[k].n), cells[k].n);
      wr->setBlobOffset(k, 0, at[k]);
      wr->setBlobLength(k, 0, cells[k].n);
    }
    EXPECT_EQ(at[0], 0);
    EXPECT_EQ(at[1], 26);   // 2 + 24
    EXPECT_EQ(at[2], 50);   // an empty record: 24
    ASSERT_EQ(wr->openBlob(3, 0), 1);  // and one written the ordinary way after them
    EXPECT_EQ(wr->writeBlobData("xyz", 3), 3);
    ASSERT_EQ(wr->closeBlob(), 1);
    at[3] = buf.getRawBlobOffset(3, 0);
    EXPECT_EQ(at[3], 84);   // 50 + 10 + 24
    EXPECT_EQ(wr->getBlobFileOffset(), 111);
    wr->releaseRows(4);
    wr->setEOF();
    EXPECT_FALSE(buf.hasError()) << buf.getError();
  }
  std::vector<unsigned char> b = slurp(blobs);
  ASSERT_EQ(b.size(), 111u);
  const unsigned char zz[26] = {'B', 'L', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 0, 'z', 'z',
                                0,   0,   0,   0, 0, 0, 0, 2, 'E', 'L', 'B', 0};
  EXPECT_EQ(memcmp(b.data(), zz, 26), 0);
  const unsigned char empty[24] = {'B', 'L', 'B', 0, 0, 0, 0, 0, 0, 0, 0, 26, 0, 0, 0, 0, 0, 0, 0, 0, 'E', 'L', 'B', 0};
  EXPECT_EQ(memcmp(b.data() + 26, empty, 24), 0);

  DQKBackingFileBuf buf;
  DQKProc node;
  buf.setNumRows(10);
  buf.setNumColumns(1);
  buf.setColumnType(0, DQKBuf::BLOB);
  buf.setBackingFileName(rows.c_str());
  buf.setBlobFileName(blobs.c_str());
  buf.setBackingFileTotalRows(4);
  node.setInputBuf(0, &buf);
  buf.init();
  node.init();
  DQKBufReader *rd = node.getInputBufReader(0);
  rd->setRequestRows(4);
  ASSERT_EQ(rd->getRowsReady(), 4);
  const char *want[4] = {"zz", "", "abcdefghij", "xyz"};
  for (long row = 0; row < 4; row++) {
    char got[16] = {};
    ASSERT_EQ(rd->openBlob(row, 0), 1) << row << ": " << buf.getError();
    EXPECT_EQ(rd->readBlobData(got, sizeof got), (long)strlen(want[row]));
    EXPECT_EQ(std::string(got), want[row]);
    EXPECT_EQ(rd->closeBlob(), 1) << row << ": " << buf.getError();
  }
  EXPECT_FALSE(buf.hasError()) << buf.getError();
  // In read mode bytes are still refused, record or not.
  EXPECT_EQ(buf.writeBlobData("q", 1), -1);
  EXPECT_STREQ(buf.getError(), "DQKBackingFileBuf::writeBlobData - reading cache");
  unlink(rows.c_str());
  unlink(blobs.c_str());
}

TEST(DQKBackingFileBlobs, EndOfDataWithARecordOpen) {
  std::string rows = tempPath("eofrows"), blobs = tempPath("eofblobs");
  DQKBackingFileBuf buf;
  DQKProc w;
  buf.setNumRows(4);
  buf.setNumColumns(1);
  buf.setColumnType(0, DQKBuf::BLOB);
  buf.setBackingFileName(rows.c_str());
  buf.setBlobFileName(blobs.c_str());
  w.setOutputBuf(0, &buf);
  buf.init();
  w.init();
  DQKBufWriter *wr = w.getOutputBufWriter(0);
  wr->setRequestRows(1);
  ASSERT_EQ(wr->openBlob(0, 0), 1);
  wr->setEOF();
  EXPECT_EQ(buf.getBackingFileHandle(), -1);
  EXPECT_EQ(buf.getBlobFileHandle(), -1);
  EXPECT_STREQ(buf.getError(), "DQKBackingFileBuf::setEOF - can't setEOF while blob still open");
  unlink(rows.c_str());
  unlink(blobs.c_str());
}

TEST(DQKBackingFileInit, ModesAndFiles) {
  std::string rows = tempPath("initrows");
  writeRowFile(rows, 10, 1);
  struct Case {
    bool writer;
    int readers;
    std::string file, blob, error, debug;
  } cases[] = {
      {true, 2, rows, "", "", ""},
      {false, 2, rows, "", "only one random access reader allowed", ""},
      {false, 1, "", "", "DQKBackingFileBuf: null file name", ""},
      {true, 1, "/nonexistent-dir/rows", "", "can't open file for write: /nonexistent-dir/rows", ""},
      {false, 1, "/nonexistent-dir/rows", "", "can't open file for read: /nonexistent-dir/rows", ""},
      {false, 1, rows, "/nonexistent-dir/blobs", "", "can't open file for read: /nonexistent-dir/blobs"},
  };
  for (const Case &c : cases) {
    DQKBackingFileBuf buf;
    DQKProc w, r[2];
    buf.setNumRows(10);
    buf.setNumColumns(1);
    if (!c.file.empty())
      buf.setBackingFileName(c.file.c_str());
    if (!c.blob.empty())
      buf.setBlobFileName(c.blob.c_str());
    if (c.writer)
      w.setOutputBuf(0, &buf);
    for (int k = 0; k < c.readers; k++)
      r[k].setInputBuf(0, &buf);
    buf.init();
    EXPECT_EQ(buf.getError() ? buf.getError() : "", c.error) << c.file;
    if (!c.debug.empty()) {
      ASSERT_GE(buf.getNumMessages(), 1);
      EXPECT_EQ(buf.getMessageSeverity(0), 0);
      EXPECT_STREQ(buf.getMessage(0), c.debug.c_str());
      EXPECT_EQ(buf.getBlobFileHandle(), -1);
      EXPECT_GE(buf.getBackingFileHandle(), 0);
    }
  }
  unlink(rows.c_str());
}

// A read-mode buffer of one double column over a file of T rows, ring of
// N rows, with one reader node.
struct ReadRig {
  std::string path;
  DQKBackingFileBuf buf;
  DQKProc node;
  ReadRig(const char *leaf, long fileRows, int64_t total, long ring = 3000) : path(tempPath(leaf)) {
    writeRowFile(path, fileRows, 1);
    buf.setNumRows(ring);
    buf.setNumColumns(1);
    buf.setBackingFileName(path.c_str());
    buf.setBackingFileTotalRows(total);
    node.setInputBuf(0, &buf);
    buf.init();
    node.init();
  }
  ~ReadRig() { unlink(path.c_str()); }
  DQKBackingFileBufReader *rd() { return static_cast<DQKBackingFileBufReader *>(node.getInputBufReader(0)); }
  double ring(long r) { return buf.getRawDouble(r, 0); }
};

TEST(DQKBackingFileReader, Windows) {
  ReadRig g("win", 10000, 10000);
  DQKBackingFileBufReader *rd = g.rd();
  EXPECT_TRUE(rd->isMultiPass());
  EXPECT_TRUE(rd->isRandomAccess());
  rd->setRequestRows(1000);
  EXPECT_EQ(rd->getWindowStart(), 0);
  EXPECT_EQ(rd->getWindowRows(), 3000);
  EXPECT_EQ(rd->getRowsReady(), 3000);
  EXPECT_EQ(rd->getDouble(2999, 0), 2999);
  writeRowFile(g.path, 10000, -1);                   // rows read again would now be negative
  rd->releaseRows(1000);
  EXPECT_EQ(rd->getChunkPosition(), 1000);
  EXPECT_EQ(rd->getRowsReady(), 2000);
  EXPECT_EQ(rd->getDouble(0, 0), 1000);              // nothing was read
  rd->releaseRows(2000);
  EXPECT_EQ(rd->getWindowStart(), 3000);
  EXPECT_EQ(rd->getWindowRows(), 3000);
  EXPECT_EQ(rd->getDouble(0, 0), -3000);
  EXPECT_EQ(rd->getDouble(2999, 0), -5999);
  EXPECT_FALSE(rd->getEOF());
  EXPECT_FALSE(g.node.hasError());
}

TEST(DQKBackingFileReader, ForwardOverlapReadsOnlyTheNewRows) {
  ReadRig g("fwd", 10000, 10000);
  DQKBackingFileBufReader *rd = g.rd();
  rd->setRequestRows(1000);
  writeRowFile(g.path, 10000, -1);
  rd->setChunkPosition(2500);
  EXPECT_EQ(rd->getWindowStart(), 2500);
  EXPECT_EQ(rd->getWindowRows(), 3000);
  EXPECT_EQ(g.ring(0), -3000);                       // rows 3000 to 5499 in ring rows 0 to 2499
  EXPECT_EQ(g.ring(2499), -5499);
  EXPECT_EQ(g.ring(2500), 2500);                     // kept
  EXPECT_EQ(rd->getDouble(0, 0), 2500);
  EXPECT_EQ(rd->getDouble(500, 0), -3000);
}

TEST(DQKBackingFileReader, ShortStepBack) {
  ReadRig g("back", 10000, 10000);
  DQKBackingFileBufReader *rd = g.rd();
  rd->setRequestRows(1000);
  rd->setChunkPosition(1000);                        // window 0 .. 2999 holds it
  rd->setChunkPosition(4000);                        // full load 4000 .. 6999
  rd->setChunkPosition(1000);                        // full load 1000 .. 3999
  ASSERT_EQ(rd->getWindowStart(), 1000);
  writeRowFile(g.path, 10000, -1);
  rd->setChunkPosition(500);
  EXPECT_EQ(rd->getWindowStart(), 500);
  EXPECT_EQ(rd->getWindowRows(), 3000);
  EXPECT_EQ(rd->getDouble(0, 0), -500);
  EXPECT_EQ(rd->getDouble(499, 0), -999);
  EXPECT_EQ(rd->getDouble(500, 0), 1000);            // kept
}

TEST(DQKBackingFileReader, EndsPassesAndRefusals) {
  {
    ReadRig g("short", 2500, 2500);
    DQKBackingFileBufReader *rd = g.rd();
    rd->setRequestRows(1000);
    EXPECT_EQ(rd->getRowsReady(), 2500);
    EXPECT_TRUE(rd->getEOF());
    EXPECT_TRUE(rd->isReady());
    rd->releaseRows(2500);
    EXPECT_EQ(rd->getRowsReady(), 0);
    EXPECT_TRUE(rd->getEOF());
    rd->setChunkPosition(0);                         // a second pass
    EXPECT_EQ(rd->getRowsReady(), 2500);
    EXPECT_EQ(rd->getDouble(7, 0), 7);
    rd->setChunkPosition(-1);
    EXPECT_STREQ(g.node.getError(), "DQKBackingFileBufReader::setChunkPosition can't set position: -1");
  }
  {
    ReadRig g("beyond", 10000, 10000);
    DQKBackingFileBufReader *rd = g.rd();
    rd->setRequestRows(1000);
    rd->setChunkPosition(20000);
    EXPECT_EQ(rd->getRowsReady(), 0);
    EXPECT_TRUE(rd->getEOF());
    EXPECT_FALSE(g.node.hasError());
    rd->releaseAll();
    EXPECT_EQ(g.buf.getBackingFileHandle(), -1);
    rd->setChunkPosition(0);
    EXPECT_EQ(rd->getRowsReady(), 0);
    EXPECT_FALSE(g.node.hasError());
  }
  {
    ReadRig g("truncated", 5000, 10000);
    DQKBackingFileBufReader *rd = g.rd();
    rd->setRequestRows(1000);
    EXPECT_FALSE(g.buf.hasError());
    rd->setChunkPosition(4000);
    ASSERT_GE(g.buf.getNumMessages(), 2);
    EXPECT_EQ(std::string(g.buf.getMessage(0)), "DQKBackingFileBuf error reading file " + g.path);
    EXPECT_EQ(std::string(g.buf.getMessage(1)).rfind("  pos=4000, first chunk=", 0), 0u) << g.buf.getMessage(1);
    EXPECT_FALSE(rd->isReady());
  }
}

TEST(DQKBackingFileReader, WriteModeReaderIsThePlainOne) {
  std::string rows = tempPath("wmode");
  DQKBackingFileBuf buf;
  DQKProc w, r;
  buf.setNumRows(100);
  buf.setNumColumns(1);
  buf.setBackingFileName(rows.c_str());
  w.setOutputBuf(0, &buf);
  r.setInputBuf(0, &buf);
  buf.init();
  w.init();
  r.init();
  DQKBufWriter *wr = w.getOutputBufWriter(0);
  wr->setRequestRows(10);
  for (long i = 0; i < 10; i++)
    wr->setDouble(i, 0, 1.0);
  wr->releaseRows(10);
  DQKBufReader *rd = r.getInputBufReader(0);
  EXPECT_FALSE(rd->isMultiPass());
  rd->setRequestRows(10);
  EXPECT_EQ(rd->getRowsReady(), 10);
  EXPECT_EQ(rd->getDouble(3, 0), 1.0);               // the ring stays in host order
  rd->releaseRows(5);
  rd->setChunkPosition(2);
  EXPECT_STREQ(r.getError(), "DQKBufReader::setChunkPosition attempted to set chunk position backwards to: 2");
  EXPECT_EQ(rd->openBlobData(0, 0), 0);
  EXPECT_STREQ(buf.getError(), "DQKBackingFileBuf::openReadBlobData - writing cache");
  std::vector<unsigned char> b = slurp(rows);
  ASSERT_EQ(b.size(), 80u);
  const unsigned char one[8] = {0x3F, 0xF0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(memcmp(b.data() + 8 * 9, one, 8), 0);
  unlink(rows.c_str());
}


// The writer reserves the row file's blocks ahead of its rows: the file's
// size is that of the rows released at every release, past the first step
// of the reserve too, and the blocks reserved past the last row are given
// back when the file is closed, at the end of data or by the buffer going
// away without one.
TEST(DQKBackingFileWriter, ReservedBlocksAndTheFileSize) {
  const long ring = 3000, chunk = 1000, cols = 10, bytes = chunk * cols * 8;
  const long releases = (70L << 20) / bytes + 1;     // past 64 MB
  for (bool eof : {true, false}) {
    std::string rows = tempPath(eof ? "reserve_eof" : "reserve_drop");
    {
      DQKBackingFileBuf buf;
      DQKProc w;
      buf.setNumRows(ring);
      buf.setNumColumns(cols);
      buf.setBackingFileName(rows.c_str());
      w.setOutputBuf(0, &buf);
      buf.init();
      w.init();
      ASSERT_FALSE(buf.hasError()) << buf.getError();
      DQKBufWriter *wr = w.getOutputBufWriter(0);
      struct stat st;
      for (long k = 0; k < releases; k++) {
        wr->setRequestRows(chunk);
        for (long i = 0; i < chunk; i++)                  // the rows checked below
          if ((k * chunk + i) % 997 == 0)
            for (long c = 0; c < cols; c++)
              wr->setDouble(i, c, (double)(k * chunk + i) + (double)c);
        wr->releaseRows(chunk);
        ASSERT_FALSE(buf.hasError()) << buf.getError();
        if (k % 97 == 0 || k == releases - 1) {
          ASSERT_EQ(stat(rows.c_str(), &st), 0);
          ASSERT_EQ(st.st_size, (off_t)((k + 1) * bytes)) << k;
        }
      }
      ASSERT_EQ(stat(rows.c_str(), &st), 0);
      EXPECT_GE((int64_t)st.st_blocks * 512, (int64_t)128 << 20);   // the reserve runs ahead
      if (eof) {
        wr->setEOF();
        EXPECT_FALSE(buf.hasError()) << buf.getError();
        EXPECT_EQ(buf.getBackingFileHandle(), -1);
      }
    }
    struct stat st;
    ASSERT_EQ(stat(rows.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, (off_t)(releases * bytes));
    EXPECT_LE((int64_t)st.st_blocks * 512, (int64_t)st.st_size + (1 << 20)) << (eof ? "end of data" : "dropped");
    // The rows as written: row a, column c holds a + c, big-endian.
    std::vector<unsigned char> b((size_t)(releases * bytes));
    FILE *f = fopen(rows.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(fread(b.data(), 1, b.size(), f), b.size());
    EXPECT_EQ(fgetc(f), EOF);
    fclose(f);
    long bad = -1;
    for (long a = 0; a < releases * chunk && bad < 0; a += 997)
      for (long c = 0; c < cols; c++) {
        uint64_t u = 0;
        for (int i = 0; i < 8; i++)
          u = (u << 8) | b[(size_t)((a * cols + c) * 8 + i)];
        double x;
        memcpy(&x, &u, 8);
        if (x != (double)(a + c))
          bad = a;
      }
    EXPECT_EQ(bad, -1);
    unlink(rows.c_str());
  }
}

// A row file that cannot reserve blocks (a device here) is written as
// before: every row released, no error, no message.
TEST(DQKBackingFileWriter, FileThatCannotReserve) {
  DQKBackingFileBuf buf;
  DQKProc w;
  buf.setNumRows(3000);
  buf.setNumColumns(10);
  buf.setBackingFileName("/dev/null");
  w.setOutputBuf(0, &buf);
  buf.init();
  w.init();
  ASSERT_FALSE(buf.hasError()) << buf.getError();
  DQKBufWriter *wr = w.getOutputBufWriter(0);
  for (long k = 0; k < 5; k++) {
    wr->setRequestRows(1000);
    wr->releaseRows(1000);
  }
  EXPECT_EQ(buf.getTotalNumRows(), -1);
  wr->setEOF();
  EXPECT_FALSE(buf.hasError()) << buf.getError();
  EXPECT_EQ(buf.getNumMessages(), 0);
  EXPECT_EQ(buf.getTotalNumRows(), 5000);
}

}  // namespace

// A blob file cut inside a record: the bytes that are there are read, and
// then the read fails with an error rather than answering the blob's end
// (which only its length, from the row cell, gives).
TEST(DQKBackingFileBlobs, BlobFileCutInsideARecord) {
  const std::string dir = vorel_test::scratch_dir("dqk_blobcut_");
  const std::string rows = dir + "/rows", blobs = dir + "/blobs";
  {
    DQKBackingFileBuf buf;
    DQKProc w;
    buf.setNumRows(10);
    buf.setNumColumns(1);
    buf.setColumnType(0, DQKBuf::BLOB);
    buf.setBackingFileName(rows.c_str());
    buf.setBlobFileName(blobs.c_str());
    w.setOutputBuf(0, &buf);
    buf.init();
    w.init();
    DQKBufWriter *wr = w.getOutputBufWriter(0);
    wr->setRequestRows(1);
    std::string data(100, 'x');
    ASSERT_EQ(wr->openBlob(0, 0), 1);
    ASSERT_EQ(wr->writeBlobData(data.data(), 100), 100);
    ASSERT_EQ(wr->closeBlob(), 1);
    wr->releaseRows(1);
    wr->setEOF();
    ASSERT_FALSE(buf.hasError()) << buf.getError();
  }
  ASSERT_EQ(truncate(blobs.c_str(), 12 + 60), 0);   // the header and 60 of the 100 bytes
  DQKBackingFileBuf buf;
  DQKProc node;
  buf.setNumRows(10);
  buf.setNumColumns(1);
  buf.setColumnType(0, DQKBuf::BLOB);
  buf.setBackingFileName(rows.c_str());
  buf.setBlobFileName(blobs.c_str());
  buf.setBackingFileTotalRows(1);
  node.setInputBuf(0, &buf);
  buf.init();
  node.init();
  DQKBufReader *rd = node.getInputBufReader(0);
  rd->setRequestRows(1);
  ASSERT_EQ(rd->getBlobLength(0, 0), 100);
  ASSERT_EQ(rd->openBlob(0, 0), 1);
  char got[200];
  long total = 0, n;
  while ((n = rd->readBlobData(got, 40)) > 0)
    total += n;
  EXPECT_EQ(total, 60);
  EXPECT_EQ(n, -1);
  EXPECT_STREQ(buf.getError(),
               "DQKBackingFileBuf::openReadBlob - error on reading: the blob file ends inside the record at: 0");
}

// Rows and blob records cannot share one file, by one name or two (a
// link): init refuses, where the two writers would overwrite each other.
TEST(DQKBackingFileInit, BlobFileThatIsTheRowFile) {
  const std::string dir = vorel_test::scratch_dir("dqk_samefile_");
  const std::string rows = dir + "/rows", link = dir + "/link";
  ASSERT_EQ(symlink(rows.c_str(), link.c_str()), 0);
  for (const std::string &blobs : {rows, link}) {
    DQKBackingFileBuf buf;
    DQKProc w;
    buf.setNumColumns(1);
    buf.setColumnType(0, DQKBuf::BLOB);
    buf.setBackingFileName(rows.c_str());
    buf.setBlobFileName(blobs.c_str());
    w.setOutputBuf(0, &buf);
    buf.init();
    EXPECT_EQ(std::string(buf.getError() ? buf.getError() : ""),
              "DQKBackingFileBuf: the blob file is the row file: " + blobs);
    EXPECT_EQ(buf.getBackingFileHandle(), -1);
    EXPECT_EQ(buf.getBlobFileHandle(), -1);
  }
}

// The close of one named file made to fail as on a file system that writes
// at the close (a network one, or one full at that moment): the descriptor
// is closed and the call answers the error set here.  Every close in this
// program comes here; the others pass straight through.
namespace {
char g_failing_close[4096];
int g_close_errno = 0;
}  // namespace

extern "C" int close(int fd) {
  bool fail = false;
  if (g_failing_close[0]) {
    char link[64], target[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t k = readlink(link, target, sizeof target - 1);
    if (k > 0) {
      target[k] = 0;
      fail = strcmp(target, g_failing_close) == 0;
    }
  }
  long rc = syscall(SYS_close, fd);
  if (fail) {
    errno = g_close_errno;
    return -1;
  }
  return (int)rc;
}

// The end of a written run whose row file or blob file does not close is
// the buffer's error: the device-full message for a full disk, the write
// error and the system's reason otherwise (it was a success).  The close of
// a file only read is no concern of its rows.
TEST(DQKBackingFileWriter, CloseThatFailsIsTheBuffersError) {
  const std::string dir = vorel_test::scratch_dir("dqk_close_");
  const std::string rows = dir + "/rows", blobs = dir + "/blobs";
  struct Case {
    const std::string *file;
    int err;
    std::vector<std::string> messages;
  } cases[] = {
      {&rows, ENOSPC, {"output device full while writing to " + rows}},
      {&blobs, ENOSPC, {"output device full while writing to " + blobs}},
      {&rows, EIO,
       {"DQKBackingFileBuf error writing to file " + rows, "  the file's close failed: " + std::string(strerror(EIO)) +
                                                             ", errno=" + std::to_string(EIO)}},
      {&blobs, EDQUOT, {"output device full while writing to " + blobs}},
  };
  for (const Case &c : cases) {
    DQKBackingFileBuf buf;
    DQKProc w;
    buf.setNumRows(10);
    buf.setNumColumns(1);
    buf.setColumnType(0, DQKBuf::BLOB);
    buf.setBackingFileName(rows.c_str());
    buf.setBlobFileName(blobs.c_str());
    w.setOutputBuf(0, &buf);
    buf.init();
    w.init();
    ASSERT_FALSE(buf.hasError()) << buf.getError();
    DQKBufWriter *wr = w.getOutputBufWriter(0);
    wr->setRequestRows(3);
    ASSERT_EQ(wr->openBlob(0, 0), 1);
    EXPECT_EQ(wr->writeBlobData("hello", 5), 5);
    ASSERT_EQ(wr->closeBlob(), 1);
    wr->releaseRows(3);
    snprintf(g_failing_close, sizeof g_failing_close, "%s", c.file->c_str());
    g_close_errno = c.err;
    wr->setEOF();
    g_failing_close[0] = 0;
    EXPECT_TRUE(buf.hasError()) << *c.file << " " << c.err;
    EXPECT_EQ(buf.getBackingFileHandle(), -1);
    EXPECT_EQ(buf.getBlobFileHandle(), -1);
    ASSERT_EQ(buf.getNumMessages(), (int)c.messages.size()) << *c.file << " " << c.err;
    for (size_t k = 0; k < c.messages.size(); k++)
      EXPECT_EQ(std::string(buf.getMessage((long)k)), c.messages[k]);
    // The next run starts clean, and reading the file back is no write.
    DQKBackingFileBuf back;
    DQKProc r;
    back.setNumRows(10);
    back.setNumColumns(1);
    back.setColumnType(0, DQKBuf::BLOB);
    back.setBackingFileName(rows.c_str());
    back.setBlobFileName(blobs.c_str());
    back.setBackingFileTotalRows(3);
    r.setInputBuf(0, &back);
    back.init();
    r.init();
    ASSERT_FALSE(back.hasError()) << back.getError();
    snprintf(g_failing_close, sizeof g_failing_close, "%s", c.file->c_str());
    back.closeBackingFile();
    back.closeBlobFile();
    g_failing_close[0] = 0;
    EXPECT_FALSE(back.hasError()) << back.getError();
  }
}
