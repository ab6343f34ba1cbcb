// Environments, pools, byte order, the portable generator, text helpers and
// streams of the conversion library.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <fstream>
#include <random>

#include "dcv.h"

#include "../common/scratch_dir.h"

using namespace dcv;

namespace {

std::string temp_dir() {
  return vorel_test::scratch_dir("dcvtest");
}

TEST(Environment, TableGrowsBy255AndIsReleasedWithTheLast) {
  std::vector<int> hs;
  for (int i = 0; i < 256; i++) hs.push_back(DCV_OpenEnvironment());
  for (int i = 0; i < 256; i++) EXPECT_EQ(hs[i], i);
  EXPECT_EQ(env_table_size(), 510);
  for (int h : hs) EXPECT_EQ(DCV_CloseEnvironment(h), 0);
  EXPECT_EQ(env_table_size(), 0);
  int h = DCV_OpenEnvironment();
  EXPECT_EQ(h, 0);
  EXPECT_EQ(env_table_size(), 255);
  DCV_CloseEnvironment(h);
}

TEST(Environment, MessagesAndCopyLimit) {
  int h = DCV_OpenEnvironment();
  td *t = get_handle_to_td(h);
  std::string long_text(300, 'x');
  try {
    Put_err(t, long_text.c_str(), nullptr);
  } catch (const Jump &) {
  }
  char buf[512];
  memset(buf, '#', sizeof buf);
  EXPECT_EQ(DCV_CopyErrorMsg(h, buf), 254);
  EXPECT_EQ(strlen(buf), 254u);
  EXPECT_EQ(buf[255], '#');
  struct { const char *fmt, *text, *want; } cases[] = {
      {"Bad file ", "x.csv", "Bad file x.csv"},
      {"File %s is bad", "x.csv", "File x.csv is bad"},
      {"Plain", nullptr, "Plain"},
  };
  for (auto &c : cases) {
    try {
      Put_err(t, c.fmt, c.text);
    } catch (const Jump &) {
    }
    EXPECT_STREQ(DCV_GetErrorMsg(h), c.want);
  }
  uint64_t words[2] = {0, 15};
  auto fn = [](int, const char *, int, int64_t) {};
  EXPECT_EQ(DCV_SetInfoCallback(h, 1, nullptr, 0, 0, fn), -4);
  EXPECT_EQ(t->info_fn, nullptr);
  EXPECT_EQ(DCV_SetInfoCallback(h, 1, words, 0, 0, nullptr), -3);
  EXPECT_EQ(DCV_SetInfoCallback(h, 1, words, 0, 0, fn), 0);
  DCV_CloseEnvironment(h);
}

TEST(Environment, EveryCallChecksItsHandle) {
  int h = DCV_OpenEnvironment();
  DCV_CloseEnvironment(h);
  int bad[] = {-1, h, 7, 100000};
  for (int b : bad) {
    char buf[300];
    EXPECT_EQ(DCV_CloseEnvironment(b), -1);
    EXPECT_EQ(DCV_OpenInputFile(b, 18, "x"), -1);
    EXPECT_EQ(DCV_ReadDict(b), -1);
    EXPECT_EQ(DCV_OpenOutFile(b, 18, "x"), -1);
    EXPECT_EQ(DCV_CloseFiles(b), -1);
    EXPECT_EQ(DCV_ReadRecord(b), -1);
    EXPECT_EQ(DCV_WriteRecord(b), -1);
    EXPECT_EQ(DCV_TransferAllRecords(b), -1);
    EXPECT_EQ(DCV_ParseWhere(b, "x = 1", 1), -1);
    EXPECT_EQ(DCV_SetOption(b, 83, 5, nullptr), -1);
    EXPECT_EQ(DCV_CopyErrorMsg(b, buf), -1);
    EXPECT_EQ(DCV_CopyVarName(b, 0, buf), -1);
    EXPECT_EQ(DCV_GetVarType(b, 0), -1);
    EXPECT_EQ(DCV_InitReadOnly(b), nullptr);
    EXPECT_STREQ(DCV_GetErrorMsg(b), "");
  }
}

TEST(Pools, ThresholdAlignmentAndBlocks) {
  pmp *p = pmp_create(255);
  char *a = static_cast<char *>(pmp_alloc(p, 3, 1));
  char *b = static_cast<char *>(pmp_alloc(p, 3, 1));
  EXPECT_EQ(b - a, 8);
  pmp_alloc(p, 254, 1);
  EXPECT_FALSE(pmp_info(p).last_was_large);
  pmp_alloc(p, 255, 1);
  EXPECT_TRUE(pmp_info(p).last_was_large);
  pmp_alloc(p, 10, -1);
  EXPECT_TRUE(pmp_info(p).last_was_large);
  EXPECT_EQ(pmp_info(p).count, 2);
  for (int i = 0; i < 3000; i++) pmp_alloc(p, 300, 1);  // more than one page
  pmp_close(p);
}

TEST(ByteOrder, Accessors) {
  unsigned char ff7f[] = {0xff, 0x7f}, ff00[] = {0xff, 0x00}, m[] = {0x00, 0x80},
                r4[] = {0x80, 0, 0, 0};
  EXPECT_EQ(cast_int2(ff7f, 0), 32767);
  EXPECT_EQ(cast_int2(ff7f, 1), -129);
  EXPECT_EQ(rle_uint2(ff00), 255u);
  EXPECT_EQ(rle_int2(m), -32768);
  EXPECT_EQ(rle_int4(r4), 128);
  unsigned char out[8];
  cast_bytes4(0x01020304u, out);
  EXPECT_EQ(memcmp(out, "\x04\x03\x02\x01", 4), 0);
  double big = 1.7976931348623157e308, den = 4.9e-324, inf = INFINITY, nan = NAN;
  EXPECT_EQ(check_finite(&big), 1);
  EXPECT_EQ(check_finite(&den), 1);
  EXPECT_EQ(check_finite(&inf), 0);
  EXPECT_EQ(check_finite(&nan), 0);
  unsigned char keep[2] = {9, 9};
  swapto(keep, ff7f, 0);
  EXPECT_EQ(keep[0], 9);
  wle_double(-2.5, out);
  EXPECT_EQ(rle_double(out), -2.5);
  set_double_bo(out, 1, 1.0);
  EXPECT_EQ(cast_dbl(out, 1), 1.0);
  wle_int8(-5, out);
  EXPECT_EQ(rle_int8(out), -5);
}

// The host-order accessors read and write exactly their width at odd
// addresses; the bytes are those of the little-endian host.
TEST(ByteOrder, HostOrderAccessorsAtAnyAddress) {
  unsigned char b[24];
  memset(b, 0xEE, sizeof b);
  EXPECT_EQ(set_byte(b + 1, 0x1FF), b + 1);  // the low byte only
  EXPECT_EQ(b[1], 0xFF);
  EXPECT_EQ(get_byte(b + 1), 255u);
  EXPECT_EQ(set_char(b + 2, -3), b + 2);
  EXPECT_EQ(dcv_get_char(b + 2), -3);
  EXPECT_EQ(get_byte(b + 2), 253u);
  EXPECT_EQ(set_uint2(b + 3, 0x12345u), b + 3);
  EXPECT_EQ(memcmp(b + 3, "\x45\x23", 2), 0);
  EXPECT_EQ(get_uint2(b + 3), 0x2345u);
  EXPECT_EQ(set_int(b + 5, -2, 99), b + 5);
  EXPECT_EQ(memcmp(b + 5, "\xfe\xff\xff\xff", 4), 0);
  EXPECT_EQ(get_int(b + 5), -2);
  EXPECT_EQ(get_uint4(b + 5), 0xFFFFFFFEu);
  EXPECT_EQ(set_uint4(b + 9, 0x01020304u), b + 9);
  EXPECT_EQ(memcmp(b + 9, "\x04\x03\x02\x01", 4), 0);
  EXPECT_EQ(get_uint4(b + 9), 0x01020304u);
  EXPECT_EQ(b[13], 0xEE);  // nothing past the width
  EXPECT_EQ(set_double(b + 13, -2.5), b + 13);
  EXPECT_EQ(memcmp(b + 13, "\x00\x00\x00\x00\x00\x00\x04\xc0", 8), 0);  // IEEE -2.5
  EXPECT_EQ(get_double(b + 13), -2.5);
  EXPECT_EQ(rle_double(b + 13), -2.5);  // the host is little-endian
  EXPECT_EQ(b[21], 0xEE);
  EXPECT_EQ(set_int8(b + 15, -5), b + 15);
  EXPECT_EQ(rle_int8(b + 15), -5);
  EXPECT_EQ(b[23], 0xEE);
}

TEST(Random, GeneratorAndSampling) {
  EXPECT_EQ(genr_rand_port(1), 41358);
  EXPECT_EQ(genr_rand_port(41358), static_cast<int>(41358LL * 41358 % 2147483647));
  // Schrage's method agrees with the plain product on random residues.
  std::mt19937 g(7);
  for (int i = 0; i < 1000; i++) {
    int r = static_cast<int>(g() % 2147483646u) + 1;
    EXPECT_EQ(genr_rand_port(r), static_cast<int>(41358LL * r % 2147483647));
  }
  EXPECT_EQ(skip_ahead(41358, 1, 2147483647, 2), 41358LL * 41358 % 2147483647);
  EXPECT_EQ(skip_ahead(41358, 0, 2147483647, 2), -1);
  for (int seed : {5, 12345}) {
    std::vector<int> picks[2];
    for (int run = 0; run < 2; run++) {
      set_rand_seed(seed);
      seed_rand();
      for (int i = 0; i < 5; i++)
        if (samp_fixed(2, 5)) picks[run].push_back(i);
    }
    EXPECT_EQ(picks[0].size(), 2u);
    EXPECT_EQ(picks[0], picks[1]);
  }
  set_rand_seed(99);
  seed_rand();
  int hits = 0;
  for (int i = 0; i < 30; i++) hits += static_cast<int>(samp_syst(3));
  EXPECT_EQ(hits, 10);
  set_rand_seed(-1);
}

TEST(Text, HelpersAndMacros) {
  char s[] = "o'NEIL smith";
  to_proper(s);
  EXPECT_STREQ(s, "O'Neil Smith");
  std::string dr, di, nm, ex;
  splitpath("C:\\dir\\sub\\file.tar.gz", &dr, &di, &nm, &ex);
  EXPECT_EQ(dr, "C:");
  EXPECT_EQ(di, "\\dir\\sub\\");
  EXPECT_EQ(nm, "file.tar");
  EXPECT_EQ(ex, ".gz");
  splitpath("plain", nullptr, nullptr, &nm, &ex);
  EXPECT_EQ(ex, "");
  std::string out;
  get_ppart("/a/b.sas7bdat", "", 3, out);
  EXPECT_EQ(out, "sas7bdat");
  std::string dir = temp_dir();
  std::string text = "%opath%%iname%[_%d].csv";
  EXPECT_EQ(sub_fmacro("/data/survey.sav", dir + "/x.csv", text), 1);
  EXPECT_EQ(text, dir + "/survey.csv");
  std::ofstream(dir + "/survey.csv") << "x";
  text = "%opath%%iname%[_%d].csv";
  sub_fmacro("/data/survey.sav", dir + "/x.csv", text);
  EXPECT_EQ(text, dir + "/survey_1.csv");
  text = "50% off %";
  sub_fmacro("/a/b", "/c/d", text);
  EXPECT_EQ(text, "50% off %");
  // a long expansion is held whole
  std::string longin = "/" + std::string(400, 'a') + "/f.csv";
  text = "%ipath%%iname%.%iext%";
  sub_fmacro(longin, "", text);
  EXPECT_EQ(text, longin);
  char small[8];
  strcpy(small, "%ipath%");
  dcvi_sub_fmacro(longin.c_str(), "", small, sizeof small);
  EXPECT_EQ(strlen(small), 7u);
}

TEST(Text, ShortestNumbers) {
  struct { double x; const char *want; } cases[] = {
      {0.0001, "0.0001"}, {0.00001, "1e-05"}, {1e9, "1000000000"}, {1e10, "1e+10"},
      {1.5e20, "1.5e+20"}, {100, "100"}, {1234567890.5, "1234567890.5"}, {-0.5, "-0.5"},
  };
  for (auto &c : cases) {
    char buf[64];
    dcv_gfmt(buf, c.x);
    EXPECT_STREQ(buf, c.want) << c.x;
  }
}

// Python's repr gives the shortest digits; the script lays them out in the
// library's positional or exponent form.
TEST(Text, ShortestNumbersMatchPythonRepr) {
  std::string dir = temp_dir();
  std::mt19937_64 g(2026);
  std::vector<double> xs;
  std::ofstream in(dir + "/x.txt");
  for (int i = 0; i < 300; i++) {
    uint64_t bits = g();
    double x;
    memcpy(&x, &bits, 8);
    if (!std::isfinite(x)) continue;
    if (i % 3 == 0) x = std::ldexp(static_cast<double>(g() >> 11), -static_cast<int>(g() % 80)) ;
    xs.push_back(x);
    char h[64];
    snprintf(h, sizeof h, "%a", x);
    in << h << "\n";
  }
  in.close();
  std::string py = dir + "/m.py";
  std::ofstream(py) << R"(import sys
for line in open(sys.argv[1]):
    x = float.fromhex(line.strip())
    r = repr(abs(x))
    m, _, e = r.partition('e')
    e = int(e) if e else 0
    ip, _, fp = m.partition('.')
    if fp == '0': fp = ''
    digits = (ip + fp).lstrip('0') or '0'
    lead = len(ip.lstrip('0')) if ip.strip('0') else -(len(fp) - len(fp.lstrip('0')))
    d = lead + e if digits != '0' else 1
    digits = digits.rstrip('0') or '0'
    n = len(digits)
    if d < -3 or d > n + 9:
        s = digits[0] + ('.' + digits[1:] if n > 1 else '') + 'e%s%02d' % ('-' if d - 1 < 0 else '+', abs(d - 1))
    elif d >= 1:
        s = digits + '0' * (d - n) if d >= n else digits[:d] + '.' + digits[d:]
    else:
        s = '0.' + '0' * (-d) + digits
    print(('-' if str(x).startswith('-') else '') + s)
)";
  std::string cmd = "/usr/bin/python3 " + py + " " + dir + "/x.txt > " + dir + "/y.txt";
  ASSERT_EQ(system(cmd.c_str()), 0);
  std::ifstream want(dir + "/y.txt");
  for (double x : xs) {
    std::string w;
    std::getline(want, w);
    char buf[64];
    dcv_gfmt(buf, x);
    EXPECT_EQ(buf, w) << x;
  }
}

TEST(Text, LogFileIsPrivateAndNotFollowed) {
  std::string dir = temp_dir();
  char cwd[4096];
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  ASSERT_EQ(chdir(dir.c_str()), 0);
  dcv_log("line %s", "one");
  struct stat st;
  ASSERT_EQ(stat("dcv.log", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  unlink("dcv.log");
  std::ofstream("target") << "keep";
  ASSERT_EQ(symlink("target", "dcv.log"), 0);
  dcv_log("line %s", "two");
  std::ifstream f("target");
  std::string s;
  std::getline(f, s);
  EXPECT_EQ(s, "keep");
  ASSERT_EQ(chdir(cwd), 0);
}

TEST(Streams, MemoryFiles) {
  mf_library lib;
  ASSERT_EQ(init_virt_lib(4096, 32, 0, &lib), 0);
  EXPECT_EQ(init_virt_lib(4096, 32, 0, &lib), 1);
  int f = mf_open(&lib);
  std::vector<unsigned char> data(5000);
  for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<unsigned char>(i * 7);
  EXPECT_EQ(mf_write(&lib, f, data.data(), 5000), 5000);
  EXPECT_EQ(mf_nblocks(&lib, f), 2);
  EXPECT_EQ(mf_seek(&lib, f, 4096, 0), 0);
  EXPECT_EQ(mf_getc(&lib, f), data[4096]);
  EXPECT_EQ(mf_seek(&lib, f, 3000, 2), 0);
  EXPECT_EQ(mf_tell(&lib, f), 8000);
  EXPECT_EQ(mf_size(&lib, f), 8000);
  mf_seek(&lib, f, 10, 0);
  EXPECT_EQ(mf_ungetc('A', &lib, f), 'A');
  EXPECT_EQ(mf_ungetc('B', &lib, f), -1);
  EXPECT_EQ(mf_ferror(&lib), 17);
  unsigned char c;
  EXPECT_EQ(mf_read(&lib, f, &c, 1), 1);
  EXPECT_EQ(c, 'A');
  std::vector<int> fs;
  for (int i = 1; i < 32; i++) fs.push_back(mf_open(&lib));
  EXPECT_EQ(mf_open(&lib), 0);
  EXPECT_EQ(mf_ferror(&lib), 6);
  mf_close(&lib, fs[3]);
  EXPECT_EQ(mf_open(&lib), fs[3]);
  // growth is capped: the file stays as it was
  lib.max_bytes = 10000;
  mf_seek(&lib, f, 0, 2);
  EXPECT_EQ(mf_write(&lib, f, data.data(), 5000), 0);
  EXPECT_EQ(mf_ferror(&lib), 4);
  EXPECT_EQ(mf_size(&lib, f), 8000);
  // 64-bit positions
  lib.max_bytes = uint64_t(1) << 36;
  EXPECT_EQ(de_inint_virt_lib(&lib), 0);
  EXPECT_EQ(de_inint_virt_lib(&lib), 2);
}

// In check mode the same operations work, and a byte changed behind the
// library's back in a block, a file record or the library record is found.
TEST(Streams, MemoryFilesInCheckMode) {
  mf_library lib;
  ASSERT_EQ(init_virt_lib(4096, 32, 1, &lib), 0);
  int f = mf_open(&lib), g = mf_open(&lib);
  std::vector<unsigned char> data(5000);
  for (size_t i = 0; i < data.size(); i++) data[i] = static_cast<unsigned char>(i * 7);
  EXPECT_EQ(mf_write(&lib, f, data.data(), 5000), 5000);
  EXPECT_EQ(mf_seek(&lib, f, 4096, 0), 0);
  EXPECT_EQ(mf_getc(&lib, f), data[4096]);
  EXPECT_EQ(mf_ungetc('A', &lib, f), 'A');
  EXPECT_EQ(mf_getc(&lib, f), 'A');
  EXPECT_EQ(mf_seek(&lib, f, 100, 2), 0);  // grows with zero bytes
  EXPECT_EQ(mf_size(&lib, f), 5100);
  EXPECT_EQ(mf_putc('z', &lib, g), 'z');
  EXPECT_EQ(mf_ferror(&lib), 0);

  mf_block_data(&lib, f, 1)[10] ^= 1;  // a block's data
  unsigned char buf[16];
  mf_seek(&lib, f, 4100, 0);
  EXPECT_EQ(mf_read(&lib, f, buf, 16), 0);
  EXPECT_EQ(mf_ferror(&lib), 13);
  mf_seek(&lib, f, 0, 0);
  EXPECT_EQ(mf_read(&lib, f, buf, 16), 16);  // the first block is sound
  EXPECT_EQ(buf[1], data[1]);

  reinterpret_cast<unsigned char *>(lib.files[g - 1])[0] ^= 1;  // a file record
  EXPECT_EQ(mf_tell(&lib, g), -1);
  EXPECT_EQ(mf_ferror(&lib), 8);
  EXPECT_EQ(mf_tell(&lib, f), 16);

  lib.open_count++;  // the library record
  EXPECT_EQ(mf_tell(&lib, f), -1);
  EXPECT_EQ(mf_ferror(&lib), 5);
  EXPECT_EQ(mf_open(&lib), 0);
  EXPECT_EQ(mf_ferror(&lib), 5);
  EXPECT_EQ(de_inint_virt_lib(&lib), 5);
  lib.open_count--;
  reinterpret_cast<unsigned char *>(lib.files[g - 1])[0] ^= 1;
  EXPECT_EQ(de_inint_virt_lib(&lib), 0);
}

TEST(Streams, MemoryBuffersStayInsideTheData) {
  const char data[] = "abcdef";
  io_stream *s = io_buf_open(data, 6, "buf");
  char out[16];
  EXPECT_EQ(io_read(s, out, 4), 4);
  EXPECT_EQ(io_read(s, out, 4), 2);
  EXPECT_EQ(memcmp(out, "ef", 2), 0);
  EXPECT_TRUE(s->error & 1);
  EXPECT_EQ(io_tell(s), 6);
  EXPECT_EQ(io_read(s, out, 4), 0);
  EXPECT_EQ(io_tell(s), 6);
  EXPECT_EQ(io_seek(s, 100, 0), 0);
  EXPECT_EQ(io_tell(s), 6);
  EXPECT_EQ(io_seek(s, -100, 1), 0);
  EXPECT_EQ(io_tell(s), 0);
  EXPECT_EQ(s->error, 0);
  EXPECT_EQ(io_getc(s), 'a');
  io_close(s);
}

TEST(Streams, PlainFilesSwapsAndCompoundFiles) {
  std::string dir = temp_dir();
  io_stream *s = io_std_open(nullptr, (dir + "/a.bin").c_str(), "wb", 8192);
  ASSERT_NE(s, nullptr);
  unsigned char src[20];
  for (int i = 0; i < 20; i++) src[i] = static_cast<unsigned char>(i);
  io_write_swap(s, src, 20, 1);
  io_write_swap(s, src, 4, 0);
  EXPECT_EQ(src[0], 0);
  io_close(s);
  s = io_std_open(nullptr, (dir + "/a.bin").c_str(), "rb", 0);
  unsigned char back[24];
  EXPECT_EQ(io_read(s, back, 24), 24);
  for (int i = 0; i < 20; i++) EXPECT_EQ(back[i], 19 - i);
  EXPECT_EQ(io_getc(s), -1);
  EXPECT_TRUE(s->error & 1);
  io_close(s);
  s = io_std_open(nullptr, "stdin", "rb", 0);
  EXPECT_EQ(s->fp, stdin);
  io_close(s);
  EXPECT_EQ(docfile((">" + dir + "/a.bin").c_str()), -1);
#ifdef DCV_HAVE_GSF
  std::string cf = dir + "/c.xls";
  EXPECT_EQ(docfile((">" + dir + "/a.bin;" + cf).c_str()), 0);
  io_stream *o = io_ole_open(cf.c_str(), "Workbook", 1);
  ASSERT_NE(o, nullptr);
  unsigned char w[24];
  EXPECT_EQ(io_read(o, w, 24), 24);
  EXPECT_EQ(memcmp(w, back, 24), 0);
  io_close(o);
  EXPECT_EQ(docfile(("<" + cf + ";" + dir + "/b.bin").c_str()), 0);
  std::ifstream a(dir + "/a.bin", std::ios::binary), b(dir + "/b.bin", std::ios::binary);
  std::string sa((std::istreambuf_iterator<char>(a)), {}), sb((std::istreambuf_iterator<char>(b)), {});
  EXPECT_EQ(sa, sb);
  EXPECT_EQ(io_ole_open(cf.c_str(), "NoSuchStream", 1), nullptr);
  // a workbook written by LibreOffice: its stream copied out and back
  std::string xls = std::string(VOREL_TEST_DIR) + "/fixtures/libreoffice.xls";
  io_stream *wb = io_ole_open(xls.c_str(), "Workbook", 1);
  ASSERT_NE(wb, nullptr);
  unsigned char bof[2];
  EXPECT_EQ(io_read(wb, bof, 2), 2);
  EXPECT_EQ(rle_uint2(bof), 0x0809u);  // BIFF8 beginning-of-file record
  io_close(wb);
  EXPECT_EQ(docfile(("<" + xls + ";" + dir + "/wb1.bin").c_str()), 0);
  EXPECT_EQ(docfile((">" + dir + "/wb1.bin;" + dir + "/wb.xls").c_str()), 0);
  EXPECT_EQ(docfile(("<" + dir + "/wb.xls;" + dir + "/wb2.bin").c_str()), 0);
  std::ifstream w1(dir + "/wb1.bin", std::ios::binary), w2(dir + "/wb2.bin", std::ios::binary);
  std::string s1((std::istreambuf_iterator<char>(w1)), {}), s2((std::istreambuf_iterator<char>(w2)), {});
  EXPECT_GT(s1.size(), 1000u);
  EXPECT_EQ(s1, s2);
#endif
}

}  // namespace
