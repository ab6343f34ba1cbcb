// The stream layer: buffering and the should-write rule, flushing, block
// writes, short writes as failures, reading, push-back and counting.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "client_fake.h"
#include "core/connections/newio.h"

namespace {
struct write_call {
  const char *data;
  std::string bytes;
};
std::vector<write_call> calls;
ssize_t take_limit = -2;  // -2: take everything; -1: fail; otherwise take that many

ssize_t recording_write(S_newio_FILE *, const char *data, size_t n) {
  calls.push_back({data, data ? std::string(data, n) : std::string()});
  if (take_limit == -1) return -1;
  if (take_limit >= 0 && static_cast<size_t>(take_limit) < n) return take_limit;
  return static_cast<ssize_t>(n);
}

// A stream over a scratch file whose output goes to the recording hook
// under the console's should-write rule.
struct recorded_stream {
  S_newio_FILE *s;
  recorded_stream() {
    calls.clear();
    take_limit = -2;
    s = S_newio_open_from_stdio(tmpfile(), recording_write, S_newio_should_write_console,
                                nullptr);
  }
  ~recorded_stream() { S_newio_fclose(s); }
};

size_t pending(S_newio_FILE *s) { return s->buf ? static_cast<size_t>(s->bufp - s->buf) : 0; }
}  // namespace

TEST(Newio, CreatedRecordHasMagicFlagsAndHooks) {
  recorded_stream r;
  EXPECT_EQ(r.s->Type, 0xF11EF11Eu);
  EXPECT_EQ(r.s->flags, 0x49);
  EXPECT_EQ(r.s->read, S_newio_read_console);  // a null hook means the console one
  EXPECT_EQ(r.s->close, S_newio_close_stdio);
  EXPECT_EQ(r.s->buf, nullptr);
  S_newio_FILE *in = S_newio_open_from_stdio(stdin, nullptr, nullptr, nullptr);
  EXPECT_EQ(in->flags, 0x59);
  EXPECT_EQ(in->write, S_newio_write_console);
  free(in);  // not closed: that would close the standard input
  EXPECT_EQ(S_newio_open_from_stdio(nullptr, nullptr, nullptr, nullptr), nullptr);
}

TEST(Newio, ConsoleTextWaitsForNewline) {
  recorded_stream r;
  EXPECT_EQ(S_newio_fprintf(r.s, "abc"), 3);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(pending(r.s), 3u);
  EXPECT_EQ(S_newio_fprintf(r.s, "\n"), 1);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].bytes, "abc\n");
  EXPECT_EQ(r.s->buf, nullptr);  // every flush releases the buffer
  EXPECT_EQ(r.s->nalloc, 0u);
  EXPECT_EQ(r.s->n_bytes, 4u);
  EXPECT_EQ(r.s->n_eols, 1u);
  EXPECT_EQ(r.s->n_bytes_since_eol, 0u);
}

TEST(Newio, FiveHundredTwelvePendingBytesAlwaysGoOut) {
  recorded_stream r;
  S_newio_set_flush_cr_flag(r.s, 0);
  EXPECT_EQ(S_newio_get_flush_cr_flag(r.s), 0);
  S_newio_fprintf(r.s, "x\n");
  EXPECT_TRUE(calls.empty());  // no line-end flush with the flag cleared
  std::string fill(509, 'y');
  S_newio_fputs(fill.c_str(), r.s);  // 511 pending
  EXPECT_TRUE(calls.empty());
  S_newio_fputc('z', r.s);  // 512 pending
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].bytes.size(), 512u);
  EXPECT_EQ(r.s->n_bytes_since_eol, 510u);
  EXPECT_EQ(S_newio_get_flush_cr_flag(nullptr), 0);
}

TEST(Newio, BlockWriteOf512GoesThroughTheBuffer) {
  recorded_stream r;
  std::string block(512, 'b');
  EXPECT_EQ(S_newio_fwrite(block.data(), 1, 512, r.s), 512u);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_NE(calls[0].data, block.data());
  EXPECT_EQ(calls[0].bytes, block);
}

TEST(Newio, BlockWriteAbove512FlushesPendingThenHandsCallerMemory) {
  recorded_stream r;
  S_newio_fprintf(r.s, "ab");
  std::string block(513, 'c');
  EXPECT_EQ(S_newio_fwrite(block.data(), 513, 1, r.s), 1u);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].bytes, "ab");
  EXPECT_EQ(calls[1].data, block.data());  // unbuffered, in one call
  EXPECT_EQ(calls[1].bytes.size(), 513u);
  EXPECT_EQ(r.s->buf, nullptr);
  EXPECT_EQ(r.s->nalloc, 0u);
  EXPECT_EQ(r.s->n_bytes, 515u);
}

TEST(Newio, EmptyPrintLeftBufferIsReleasedBeforeALargeWrite) {
  recorded_stream r;
  EXPECT_EQ(S_newio_fprintf(r.s, "%s", ""), 0);
  std::string block(600, 'd');
  EXPECT_EQ(S_newio_fwrite(block.data(), 1, 600, r.s), 600u);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].bytes.size(), 600u);
}

TEST(Newio, ShortWriteIsAFailure) {
  recorded_stream r;
  take_limit = 2;
  EXPECT_EQ(S_newio_fprintf(r.s, "abcd\n"), -1);
  EXPECT_EQ(r.s->n_bytes, 2u);  // only what the hook took is counted
  std::string block(700, 'e');
  EXPECT_EQ(S_newio_fwrite(block.data(), 1, 700, r.s), 0u);
  S_newio_fprintf(r.s, "xyz");
  EXPECT_EQ(S_newio_fflush(r.s), -1);
  take_limit = -1;
  EXPECT_EQ(S_newio_fprintf(r.s, "fails\n"), -1);
  EXPECT_EQ(S_newio_fwrite("q\n", 1, 2, r.s), 0u);
  take_limit = -2;
  EXPECT_EQ(S_newio_fprintf(r.s, "ok\n"), 3);  // the stream stays usable
}

TEST(Newio, FileHookShortWriteReachesTheCaller) {
  // /dev/full takes nothing: the file write hook reports the failure.
  S_newio_FILE *s = S_newio_fopen("/dev/full", "w");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(S_newio_fprintf(s, "line\n"), -1);
  EXPECT_TRUE(s->flags & 0x04);
  S_newio_clearerr(s);
  EXPECT_FALSE(s->flags & 0x04);
  S_newio_fclose(s);
}

namespace {
std::string reentrant_seen;
bool reentered = false;
ssize_t reentrant_write(S_newio_FILE *s, const char *data, size_t n) {
  if (data == nullptr) return 0;
  // Printing on the same stream from inside the hook must not disturb the bytes being sent.
  if (!reentered) {
    reentered = true;
    S_newio_fprintf(s, "%s", std::string(600, 'R').c_str());
  }
  reentrant_seen += std::string(data, n) + "|";
  return static_cast<ssize_t>(n);
}
}  // namespace

TEST(Newio, HookPrintingOnItsOwnStream) {
  reentrant_seen.clear();
  reentered = false;
  S_newio_FILE *s = S_newio_open_from_stdio(tmpfile(), reentrant_write, nullptr, nullptr);
  S_newio_fprintf(s, "first line\n");
  EXPECT_EQ(reentrant_seen, std::string(600, 'R') + "|first line\n|");
  S_newio_fclose(s);
}

TEST(Newio, FlushWithNothingPendingCallsTheHook) {
  recorded_stream r;
  EXPECT_EQ(S_newio_fflush(r.s), 0);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].data, nullptr);
}

TEST(Newio, LongFormattedTextIsNeverCutOrOverrun) {
  recorded_stream r;
  // %f of 1e300 has far more digits than the measure allows for.
  int n = S_newio_fprintf(r.s, "%f|%s\n", 1e300, "end");
  char expect[512];
  int m = snprintf(expect, sizeof expect, "%f|%s\n", 1e300, "end");
  EXPECT_EQ(n, m);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].bytes, std::string(expect));
}

TEST(Newio, FtellHandsPendingOutputOnFirst) {
  S_newio_FILE *s = S_newio_tmpfile();
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->flags & 0x10);
  S_newio_fprintf(s, "hello");
  EXPECT_EQ(pending(s), 5u);
  EXPECT_EQ(S_newio_ftell(s), 5);
  EXPECT_EQ(s->buf, nullptr);
  EXPECT_EQ(S_newio_fseek(s, 0, SEEK_SET), 0);
  char line[16];
  EXPECT_STREQ(S_newio_fgets(line, sizeof line, s), "hello");
  EXPECT_GE(S_newio_fileno(s), 0);
  S_newio_fclose(s);
}

TEST(Newio, FgetsEdgeCases) {
  S_newio_FILE *s = S_newio_tmpfile();
  S_newio_fprintf(s, "ab\ncd");
  S_newio_fseek(s, 0, SEEK_SET);
  char buf[8] = "zzzzzzz";
  EXPECT_EQ(S_newio_fgets(buf, 1, s), buf);  // room for the NUL only
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(S_newio_fgets(buf, 0, s), nullptr);
  EXPECT_STREQ(S_newio_fgets(buf, 8, s), "ab\n");
  EXPECT_STREQ(S_newio_fgets(buf, 2, s), "c");
  EXPECT_STREQ(S_newio_fgets(buf, 8, s), "d");
  EXPECT_EQ(S_newio_fgets(buf, 8, s), nullptr);
  EXPECT_STREQ(buf, "");
  EXPECT_TRUE(s->flags & 0x02);
  EXPECT_EQ(s->n_eols, 2u);  // the newline written and the newline read
  S_newio_fclose(s);
}

TEST(Newio, BytesAboveSevenBitsReadAsUnsigned) {
  S_newio_FILE *s = S_newio_tmpfile();
  S_newio_fwrite("\xff\x80", 1, 2, s);
  S_newio_fseek(s, 0, SEEK_SET);
  EXPECT_EQ(S_newio_getc(s), 0xff);
  EXPECT_EQ(S_newio_getc(s), 0x80);
  EXPECT_EQ(S_newio_getc(s), -1);
  S_newio_fclose(s);
}

namespace {
// Records the size of every stdio read while `record_reads` is on.
bool record_reads = false;
std::vector<size_t> stdio_reads;

FILE *zero_file() { return fopen("/dev/zero", "r"); }
}  // namespace

extern "C" size_t fread(void *ptr, size_t size, size_t n, FILE *f) {
  using fread_t = size_t (*)(void *, size_t, size_t, FILE *);
  static fread_t real = reinterpret_cast<fread_t>(dlsym(RTLD_NEXT, "fread"));
  if (record_reads) stdio_reads.push_back(size * n);
  return real(ptr, size, n, f);
}

TEST(Newio, LargeFreadIsSplitBySetting) {
  std::vector<char> buf(100000);
  S_newio_FILE *s = S_newio_assoc_with_stdfile(zero_file());
  stdio_reads.clear();
  record_reads = true;
  size_t got = S_newio_fread(buf.data(), 1, 100000, s);
  record_reads = false;
  EXPECT_EQ(got, 100000u);
  EXPECT_EQ(stdio_reads, (std::vector<size_t>{65536, 34464}));
  EXPECT_EQ(s->n_bytes, 100000u);
  S_newio_fclose(s);

  long setting = 0;
  s_set_newio_fread_buf_size(&setting);
  EXPECT_EQ(setting, 65536);
  s = S_newio_assoc_with_stdfile(zero_file());
  stdio_reads.clear();
  record_reads = true;
  got = S_newio_fread(buf.data(), 4, 25000, s);
  record_reads = false;
  EXPECT_EQ(got, 25000u);
  EXPECT_EQ(stdio_reads, (std::vector<size_t>{100000}));
  S_newio_fclose(s);

  setting = -1;  // only reports
  s_set_newio_fread_buf_size(&setting);
  EXPECT_EQ(setting, 0);
  EXPECT_EQ(S_NEWIO_FREAD_BUF_SIZE, 0);
  setting = 65536;
  s_set_newio_fread_buf_size(&setting);
  EXPECT_EQ(S_NEWIO_FREAD_BUF_SIZE, 65536);
}

// Bytes and newlines of a chunked read are counted as they are handed out:
// a read that comes whole, one that ends in a partial item (its bytes are
// not handed out, so not counted) and two reads in a row, against counts
// made over the file's bytes directly.
TEST(Newio, ChunkedFreadCountsWhatItHandsOut) {
  std::mt19937 g(27);
  std::string bytes(200003, '\0');
  for (char &c : bytes) c = static_cast<char>(g() % 7 == 0 ? '\n' : 'a' + g() % 26);
  bytes[200000] = '\n';  // inside the partial last item of 8-byte reads
  auto expected = [&](size_t n, size_t &eols, size_t &since) {
    eols = 0;
    since = 0;
    for (size_t i = 0; i < n; i++) {
      if (bytes[i] == '\n') eols++, since = 0;
      else since++;
    }
  };
  struct Case { size_t size, count, first; };
  const Case cases[] = {{1, 200003, 0}, {8, 30000, 0}, {8, 25001, 0}, {4, 20000, 10007}};
  for (const Case &c : cases) {
    FILE *f = tmpfile();
    fwrite(bytes.data(), 1, bytes.size(), f);
    rewind(f);
    S_newio_FILE *s = S_newio_assoc_with_stdfile(f);
    std::vector<char> buf(c.size * c.count + c.first);
    size_t first = c.first ? S_newio_fread(buf.data(), 1, c.first, s) : 0;
    size_t got = S_newio_fread(buf.data() + first, c.size, c.count, s);
    const size_t whole = std::min(c.count, (bytes.size() - first) / c.size);
    EXPECT_EQ(got, whole) << c.size << " " << c.count;
    size_t eols, since;
    expected(first + whole * c.size, eols, since);
    EXPECT_EQ(s->n_bytes, first + whole * c.size) << c.size << " " << c.count;
    EXPECT_EQ(s->n_eols, eols) << c.size << " " << c.count;
    EXPECT_EQ(s->n_bytes_since_eol, since) << c.size << " " << c.count;
    EXPECT_EQ(0, std::memcmp(buf.data(), bytes.data(), first + whole * c.size));
    S_newio_fclose(s);
  }
}

TEST(Newio, FreadWithoutStdioFileReadsNothing) {
  S_newio_FILE *s = S_newio_tmpfile();
  s->flags &= ~0x01;
  char b[4];
  EXPECT_EQ(S_newio_fread(b, 1, 4, s), 0u);
  EXPECT_EQ(S_newio_fileno(s), -1);
  EXPECT_EQ(S_newio_ftell(s), -1);
  s->flags |= 0x01;
  S_newio_fclose(s);
}

TEST(Newio, FwriteBufSizeExchange) {
  long setting = 1000;
  s_set_newio_fwrite_buf_size(&setting);
  EXPECT_EQ(setting, 65536);
  // A 2500-byte write goes out in chunks and arrives whole.
  S_newio_FILE *s = S_newio_tmpfile();
  std::string block(2500, 'w');
  EXPECT_EQ(S_newio_fwrite(block.data(), 1, block.size(), s), block.size());
  EXPECT_EQ(S_newio_ftell(s), 2500);
  S_newio_fclose(s);
  setting = -5;
  s_set_newio_fwrite_buf_size(&setting);
  EXPECT_EQ(setting, 1000);
  setting = 65536;
  s_set_newio_fwrite_buf_size(&setting);
  EXPECT_EQ(S_NEWIO_FWRITE_BUF_SIZE, 65536);
}

TEST(Newio, PopenCloseGivesThePipeStatus) {
  S_newio_FILE *s = S_newio_popen("exit 3", "r");
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->close, S_newio_close_popen);
  EXPECT_TRUE(s->flags & 0x10);
  int status = S_newio_fclose(s);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 3);
}

TEST(Newio, MappingStdioFilesAndDescriptors) {
  S_newio_initialize();
  EXPECT_EQ(S_newio_map_from_possible_stdio(stdout), S_newio_stdout);
  EXPECT_EQ(S_newio_map_from_possible_stdio(stderr), S_newio_stderr);
  EXPECT_EQ(S_newio_map_from_possible_stdio(stdin), S_newio_stdin);
  EXPECT_EQ(S_newio_map_from_possible_stdio(S_newio_stderr), S_newio_stderr);
  EXPECT_EQ(S_newio_map_from_possible_stdio(nullptr), nullptr);
  EXPECT_EQ(S_newio_fd_to_newio_FILE(2), S_newio_stderr);
  EXPECT_EQ(S_newio_fd_to_newio_FILE(0), S_newio_stdin);
  EXPECT_EQ(S_newio_fd_to_newio_FILE(7), S_newio_stdout);  // with a warning
}

TEST(Newio, InitializeKeepsTheStandardStreams) {
  S_newio_initialize();
  S_newio_FILE *out = S_newio_stdout;
  S_newio_initialize();
  EXPECT_EQ(S_newio_stdout, out);
  EXPECT_EQ(S_newio_stdout->write, S_newio_write_console);
  EXPECT_EQ(S_newio_fileno(S_newio_stderr), 2);
}

TEST(Newio, StandardStreamMessagesWaitWhenAskedTo) {
  S_newio_initialize();
  client_fake::reset();
  S_newio_FILE *saved = S_newio_stdout;
  S_newio_FILE *s = S_newio_tmpfile();
  S_newio_stdout = s;  // a file stream acting as the standard output
  setenv("S_USLEEP_BEFORE_CLIENT_MESSAGE", "maybe", 1);
  need_usleep = -1;
  auto start = std::chrono::steady_clock::now();
  S_newio_fprintf(s, "one\n");
  S_newio_fprintf(s, "two\n");
  double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                  .count();
  EXPECT_GE(ms, 40.0);  // a 20 ms pause before each of the two messages
  EXPECT_EQ(need_usleep, -1);
  ASSERT_EQ(client_fake::messages.size(), 2u);
  EXPECT_EQ(client_fake::messages[0].code, 5);
  EXPECT_EQ(client_fake::messages[0].args, std::vector<void *>{nullptr});

  setenv("S_USLEEP_BEFORE_CLIENT_MESSAGE", "no", 1);
  S_newio_fprintf(s, "three\n");
  EXPECT_EQ(need_usleep, 0);
  unsetenv("S_USLEEP_BEFORE_CLIENT_MESSAGE");
  need_usleep = -1;
  client_fake::answer = 1;
  S_newio_fprintf(s, "four\n");
  EXPECT_EQ(need_usleep, 1);  // decided by the client's answer
  need_usleep = -1;
  S_newio_stdout = saved;
  S_newio_fclose(s);
  client_fake::reset();
}

TEST(Newio, CountingLinesAndBytes) {
  S_newio_FILE *s = S_newio_tmpfile();
  S_newio_count_bytes_and_eols(s, "a\nbc", 4);
  S_newio_update_bytes_and_eols(s, -1);  // ignored
  S_newio_count_bytes_and_eols(s, nullptr, 3);
  EXPECT_EQ(s->n_bytes, 4u);
  EXPECT_EQ(s->n_eols, 1u);
  EXPECT_EQ(s->n_bytes_since_eol, 2u);
  S_newio_fclose(s);
}

// Counting a block many bytes at a time gives what a count byte by byte
// gives: newlines at every offset, bytes that differ from a newline in one
// bit only (0x0b, 0x08, 0x8a), lengths that are not a multiple of the
// step, and long runs of newlines (more than 255 in one byte position).
TEST(Newio, BlockCountsMatchAByteByByteCount) {
  std::mt19937 rng(24);
  const char alphabet[] = {'\n', '\x0b', '\x08', '\x8a', 'a', '\0', '\xff', '\x0a'};
  for (int round = 0; round < 206; round++) {
    size_t n = round < 200 ? rng() % 70 : std::vector<size_t>{4079, 4080, 4096, 4097, 10000, 70001}[round - 200];
    std::string block(n, '\n');
    if (round < 200 || round % 2)
      for (char &c : block) c = round < 200 || rng() % 8 ? alphabet[rng() % sizeof alphabet] : 'a';
    size_t eols = 0, since = 3;  // three bytes already counted on the open line
    for (char c : block) {
      if (c == '\n') {
        eols++;
        since = 0;
      } else {
        since++;
      }
    }
    S_newio_FILE *s = S_newio_tmpfile();
    S_newio_count_bytes_and_eols(s, "abc", 3);
    S_newio_count_bytes_and_eols(s, block.data(), n);
    EXPECT_EQ(s->n_bytes, n + 3);
    EXPECT_EQ(s->n_eols, eols);
    EXPECT_EQ(s->n_bytes_since_eol, since);
    S_newio_fclose(s);
  }
}
