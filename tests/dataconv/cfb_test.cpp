// Compound files through the eleven storage and stream calls, read back by
// olefile (an independent reader of [MS-CFB] files); stream helpers and
// line ends of the stream layer.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "dcv.h"

using namespace dcv;

namespace {

std::string temp_dir() {
  char tmpl[] = "/tmp/dcvcfbXXXXXX";
  return mkdtemp(tmpl);
}

std::string run(const std::string &cmd) {
  FILE *p = popen(cmd.c_str(), "r");
  std::string out;
  if (!p) return out;
  char buf[4096];
  for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
  EXPECT_EQ(pclose(p), 0) << cmd;
  return out;
}

std::string file_bytes(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(f)), {});
}

// Byte i of the test pattern.
unsigned char pat(size_t i) { return static_cast<unsigned char>((i * 7 + i / 251) & 0xff); }

#ifdef DCV_HAVE_GSF

TEST(CompoundFiles, WrittenThroughTheStorageCallsAndReadByOlefile) {
  std::string dir = temp_dir(), path = dir + "/two.cfb";
  cfb_storage *f = nullptr;
  ASSERT_EQ(createStructuredStorage(path.c_str(), 1, &f), CFB_OK);
  cfb_dir *root = nullptr;
  ASSERT_EQ(getStorageFromRoot(f, &root), CFB_OK);
  cfb_stream *wb = nullptr, *second = nullptr;
  ASSERT_EQ(createStream(root, u"Workbook", &wb), CFB_OK);
  ASSERT_EQ(createStream(root, u"Daten\u00e4", &second), CFB_OK);
  // 5000 bytes in pieces of 1000: more than one 4096-byte sector
  std::string data;
  for (size_t i = 0; i < 5000; i++) data += static_cast<char>(pat(i));
  for (size_t at = 0; at < data.size(); at += 1000) {
    int64_t n = 1000;
    ASSERT_EQ(streamWrite(wb, data.data() + at, &n), CFB_OK);
    EXPECT_EQ(n, 1000);
  }
  int64_t pos = -1;
  ASSERT_EQ(getStreamPos(wb, &pos), CFB_OK);
  EXPECT_EQ(pos, 5000);
  int64_t n = 5;
  ASSERT_EQ(streamWrite(second, "hello", &n), CFB_OK);
  EXPECT_EQ(closeStream(second), CFB_OK);
  // reading a stream that is being written is refused
  char c;
  n = 1;
  EXPECT_EQ(streamRead(wb, &c, &n), CFB_EMODE);
  EXPECT_EQ(n, 0);
  // the file finishes the stream still open
  ASSERT_EQ(closeStructuredStorage(f), CFB_OK);

  std::string py =
      "import olefile, sys\n"
      "o = olefile.OleFileIO(sys.argv[1])\n"
      "for e in sorted(o.listdir()):\n"
      "    b = o.openstream(e).read()\n"
      "    print('/'.join(e), len(b), b[:5].hex(), b[-5:].hex())\n";
  std::ofstream(dir + "/list.py") << py;
  std::string want = "Daten\u00e4 5 68656c6c6f 68656c6c6f\nWorkbook 5000 ";
  char hex[3];
  for (size_t i = 0; i < 5; i++) snprintf(hex, sizeof hex, "%02x", pat(i)), want += hex;
  want += " ";
  for (size_t i = 4995; i < 5000; i++) snprintf(hex, sizeof hex, "%02x", pat(i)), want += hex;
  want += "\n";
  EXPECT_EQ(run("/usr/bin/python3 " + dir + "/list.py " + path), want);

  // read back: pieces, a read cut at the end, seeks from each origin
  ASSERT_EQ(openStructuredStorage(path.c_str(), 0, &f), CFB_OK);
  ASSERT_EQ(getStorageFromRoot(f, &root), CFB_OK);
  cfb_stream *in = nullptr;
  ASSERT_EQ(openStream(root, u"Workbook", &in), CFB_OK);
  char buf[200];
  n = 100;
  ASSERT_EQ(streamRead(in, buf, &n), CFB_OK);
  EXPECT_EQ(n, 100);
  EXPECT_EQ(std::string(buf, 100), data.substr(0, 100));
  ASSERT_EQ(streamSeek(in, 4990, 0), CFB_OK);
  n = 100;
  ASSERT_EQ(streamRead(in, buf, &n), CFB_OK);
  EXPECT_EQ(n, 10);
  EXPECT_EQ(std::string(buf, 10), data.substr(4990));
  ASSERT_EQ(getStreamPos(in, &pos), CFB_OK);
  EXPECT_EQ(pos, 5000);
  ASSERT_EQ(streamSeek(in, -3000, 2), CFB_OK);
  ASSERT_EQ(streamSeek(in, 500, 1), CFB_OK);
  ASSERT_EQ(getStreamPos(in, &pos), CFB_OK);
  EXPECT_EQ(pos, 2500);
  EXPECT_NE(streamSeek(in, 1, 3), CFB_OK);
  n = 1;
  EXPECT_EQ(streamWrite(in, "x", &n), CFB_EMODE);  // opened for reading
  cfb_stream *none = nullptr;
  EXPECT_EQ(openStream(root, u"NoSuchStream", &none), CFB_ENOSTREAM);
  EXPECT_EQ(none, nullptr);
  EXPECT_EQ(createStream(root, u"New", &none), CFB_EMODE);  // not a created file
  cfb_stream *other = nullptr;
  ASSERT_EQ(openStream(root, u"Daten\u00e4", &other), CFB_OK);
  n = sizeof buf;
  ASSERT_EQ(streamRead(other, buf, &n), CFB_OK);
  EXPECT_EQ(std::string(buf, static_cast<size_t>(n)), "hello");
  EXPECT_EQ(closeStream(other), CFB_OK);
  EXPECT_EQ(closeStructuredStorage(f), CFB_OK);  // closes the Workbook stream too
  EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

TEST(CompoundFiles, RefusalsLeaveFilesAsTheyWere) {
  std::string dir = temp_dir(), plain = dir + "/plain.txt";
  std::ofstream(plain) << "not a compound file";
  cfb_storage *f = reinterpret_cast<cfb_storage *>(1);
  EXPECT_EQ(openStructuredStorage(plain.c_str(), 0, &f), CFB_EOPEN);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(openStructuredStorage((dir + "/missing").c_str(), 0, &f), CFB_EOPEN);
  EXPECT_EQ(openStructuredStorage(plain.c_str(), 1, &f), CFB_EARG);  // reading is the one mode
  // without bit 0 an existing file is not replaced
  EXPECT_EQ(createStructuredStorage(plain.c_str(), 0, &f), CFB_ECREATE);
  EXPECT_EQ(file_bytes(plain), "not a compound file");
  EXPECT_EQ(createStructuredStorage(nullptr, 1, &f), CFB_EARG);
  cfb_dir *root = nullptr;
  EXPECT_EQ(getStorageFromRoot(nullptr, &root), CFB_EARG);
  EXPECT_EQ(closeStructuredStorage(nullptr), CFB_EARG);
  int64_t n = 4;
  EXPECT_EQ(streamRead(nullptr, nullptr, &n), CFB_EARG);
  EXPECT_EQ(n, 0);
  // an empty name is no stream name
  ASSERT_EQ(createStructuredStorage((dir + "/e.cfb").c_str(), 0, &f), CFB_OK);
  ASSERT_EQ(getStorageFromRoot(f, &root), CFB_OK);
  cfb_stream *s = nullptr;
  EXPECT_EQ(createStream(root, u"", &s), CFB_EARG);
  const char16_t lone[] = {0xD800, 'a', 0};  // half of a surrogate pair
  EXPECT_EQ(createStream(root, lone, &s), CFB_EARG);
  EXPECT_EQ(closeStructuredStorage(f), CFB_OK);
  EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

// The stream layer over the storage calls: a workbook written by LibreOffice
// read through io_ole_open, and a stream changed for another in one file.
TEST(CompoundFiles, StreamLayerOverTheStorageCalls) {
  std::string xls = std::string(VOREL_TEST_DIR) + "/fixtures/libreoffice.xls";
  io_stream *wb = io_ole_open(xls.c_str(), "Workbook", 1);
  ASSERT_NE(wb, nullptr);
  EXPECT_EQ(wb->kind, 2);
  unsigned char bof[4];
  EXPECT_EQ(io_read(wb, bof, 4), 4);
  EXPECT_EQ(rle_uint2(bof), 0x0809u);
  EXPECT_EQ(io_tell(wb), 4);
  int fifth = io_getc(wb);
  ASSERT_GE(fifth, 0);
  EXPECT_EQ(io_ungetc('z', wb), 'z');  // a compound-file stream moves back one byte
  EXPECT_EQ(io_tell(wb), 4);
  EXPECT_EQ(io_getc(wb), fifth);  // the stored byte comes again, not the one given
  EXPECT_EQ(io_ole_open_new_stream(wb, "NoSuchStream", 1), -1);
  EXPECT_EQ(wb->ole_stream, nullptr);
  EXPECT_EQ(io_read(wb, bof, 1), 0);  // no current stream now
  EXPECT_TRUE(wb->error & 1);
  EXPECT_EQ(io_ole_open_new_stream(wb, "Workbook", 1), 0);
  EXPECT_EQ(io_read(wb, bof, 2), 2);
  EXPECT_EQ(rle_uint2(bof), 0x0809u);
  EXPECT_EQ(io_close(wb), 0);

  std::string dir = temp_dir(), out = dir + "/two.cfb";
  io_stream *o = io_ole_open(out.c_str(), "First", 2);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(io_write(o, "one", 3), 3);
  EXPECT_EQ(io_ole_open_new_stream(o, "Second", 2), 0);
  EXPECT_EQ(io_write(o, "two!", 4), 4);
  EXPECT_EQ(io_close(o), 0);
  std::string py = "import olefile, sys\no = olefile.OleFileIO(sys.argv[1])\n"
                   "print(sorted((e[0], o.openstream(e).read().decode()) for e in o.listdir()))\n";
  std::ofstream(dir + "/list.py") << py;
  EXPECT_EQ(run("/usr/bin/python3 " + dir + "/list.py " + out), "[('First', 'one'), ('Second', 'two!')]\n");
  EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

#endif

TEST(Streams, FreeStreamAndLineEnds) {
  std::string dir = temp_dir(), path = dir + "/lines.txt";
  int h = DCV_OpenEnvironment();
  td *t = get_handle_to_td(h);
  ASSERT_NE(t, nullptr);
  char buf[16];
  EXPECT_EQ(line_end_buf(t, buf, 2), 2);
  EXPECT_STREQ(buf, "\n\n");
  EXPECT_STREQ(line_end(t), "\n");
  io_stream *s = io_std_open(t, path.c_str(), "wb", 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(io_line_end(s, t, 1), 0);
  DCV_SetOption(h, 72, 1, nullptr);  // carriage return and line feed
  EXPECT_EQ(line_end_buf(t, buf, 3), 6);
  EXPECT_STREQ(buf, "\r\n\r\n\r\n");
  EXPECT_STREQ(line_end(t), "\r\n");
  EXPECT_EQ(io_line_end(s, t, 20), 0);  // more than one buffer's worth
  EXPECT_EQ(free_stream(&s), 0);
  EXPECT_EQ(s, nullptr);
  EXPECT_EQ(free_stream(&s), 0);  // nothing open: nothing to do
  std::string want = "\n";
  for (int i = 0; i < 20; i++) want += "\r\n";
  EXPECT_EQ(file_bytes(path), want);
  // a write that fails is reported by both
  s = io_std_open(t, "/dev/full", "wb", 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(io_line_end(s, t, 1), -1);
  EXPECT_EQ(free_stream(&s), -1);
  DCV_CloseEnvironment(h);
  EXPECT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

}  // namespace
