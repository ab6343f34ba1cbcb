// The stream layer's writer of many lines and its reader of large blocks:
// the bytes and the counts of bytes and newlines the same as the general
// routines give (S_newio_write_through of the joined text, S_newio_fread),
// strings that end at the last byte before an unreadable page, and
// writes that fail.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/connections/newio.h"

namespace {

std::string file_bytes(FILE *f) {
  std::string s;
  rewind(f);
  char b[65536];
  size_t k;
  while ((k = fread(b, 1, sizeof b, f)) > 0) s.append(b, k);
  return s;
}

struct counts {
  size_t bytes, eols, since;
  bool operator==(const counts &o) const { return bytes == o.bytes && eols == o.eols && since == o.since; }
};
counts counts_of(const S_newio_FILE *s) { return {s->n_bytes, s->n_eols, s->n_bytes_since_eol}; }
std::ostream &operator<<(std::ostream &o, const counts &c) {
  return o << c.bytes << " bytes, " << c.eols << " newlines, " << c.since << " since";
}

// Writes the strings through S_newio_write_lines to one scratch file and
// their joined text through S_newio_write_through to another, each stream
// after the same `before` bytes; both files and both streams' counts must
// agree, and the file must hold the joined text.
void expect_like_joined(const std::vector<const char *> &strings, const std::string &sep, const std::string &before) {
  std::string joined = before;
  for (const char *s : strings) joined += std::string(s ? s : "") + sep;
  S_newio_FILE *lines = S_newio_assoc_with_stdfile(tmpfile());
  S_newio_FILE *whole = S_newio_assoc_with_stdfile(tmpfile());
  ASSERT_TRUE(lines && whole);
  S_newio_write_through(lines, before.data(), before.size());
  EXPECT_EQ(S_newio_write_lines(lines, const_cast<char *const *>(strings.data()), static_cast<long>(strings.size()),
                                sep.c_str(), nullptr, nullptr),
            0);
  S_newio_write_through(whole, joined.data(), joined.size());
  S_newio_fflush(lines);
  S_newio_fflush(whole);
  FILE *lf = static_cast<FILE *>(lines->user_data), *wf = static_cast<FILE *>(whole->user_data);
  fflush(lf);
  fflush(wf);
  EXPECT_TRUE(file_bytes(lf) == joined) << strings.size() << " strings, separator of " << sep.size();
  EXPECT_EQ(counts_of(lines), counts_of(whole)) << strings.size() << " strings, separator of " << sep.size();
  const size_t eols = static_cast<size_t>(std::count(joined.begin(), joined.end(), '\n'));
  const size_t last = joined.rfind('\n');
  EXPECT_EQ(counts_of(lines), (counts{joined.size(), eols, last == std::string::npos ? joined.size() : joined.size() - last - 1}));
  S_newio_fclose(lines);
  S_newio_fclose(whole);
}

}  // namespace

TEST(NewioLines, WritesAndCountsAsTheJoinedText) {
  std::mt19937 g(27);
  // short strings of every length to 200, newlines at random places
  std::vector<std::string> shorts;
  for (int i = 0; i < 4000; i++) {
    std::string s(static_cast<size_t>(g() % 201), 'a');
    for (char &c : s) c = g() % 9 == 0 ? '\n' : static_cast<char>('a' + g() % 26);
    shorts.push_back(s);
  }
  std::string half(600000, 'h'), over(1048576 + 37, 'o'), over_nl(1500000, 'n');
  for (size_t i = 0; i < over_nl.size(); i += 1000) over_nl[i] = '\n';
  std::string exact(1048575, 'e');  // with a one-byte separator, a chunk exactly
  std::vector<const char *> mixed;
  for (const std::string &s : shorts) mixed.push_back(s.c_str());
  mixed.insert(mixed.begin() + 1000, {half.c_str(), nullptr, "", over.c_str(), "\n", over_nl.c_str(), half.c_str()});
  mixed.insert(mixed.begin() + 3000, {exact.c_str(), exact.c_str(), "x", exact.c_str()});
  const std::string seps[] = {"\n", "", " ", "\r\n", "\n\n", std::string(300, '-') + "\n"};
  for (const std::string &sep : seps) {
    expect_like_joined(mixed, sep, "");
    expect_like_joined(mixed, sep, "before\nand after");  // bytes since the last newline carried in
  }
  // a separator longer than a chunk: every string and separator straight out
  expect_like_joined({"a\nb", "", half.c_str(), "c"}, std::string(1100000, 's'), "d");
  // no newline anywhere: the bytes since the last one go on across chunks
  std::vector<const char *> plain(3000, "without a line end ");
  plain.push_back(over.c_str());
  expect_like_joined(plain, "", "a\nbc");
  expect_like_joined({}, "\n", "x");
}

// Strings whose NUL is the last byte before a page that cannot be read,
// of every length to 300 (so every start within a block, and strings
// reaching over from the page before), and the same ended just before.
TEST(NewioLines, StringsEndingAtAnUnreadablePage) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  char *map = static_cast<char *>(mmap(nullptr, 3 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(map, MAP_FAILED);
  ASSERT_EQ(mprotect(map + 2 * page, page, PROT_NONE), 0);
  char *guard = map + 2 * page;
  std::string joined;
  S_newio_FILE *s = S_newio_assoc_with_stdfile(tmpfile());
  for (size_t back = 1; back <= 40; back++) {
    std::vector<std::string> copies;
    for (size_t len = 0; len <= 300; len++) {
      char *start = guard - back - len;
      for (size_t i = 0; i < len; i++) start[i] = (i * 7 + len) % 13 == 0 ? '\n' : static_cast<char>('a' + (i + len) % 26);
      start[len] = '\0';
      if (back > 1) memset(start + len + 1, 'q', back - 1);  // bytes after the NUL, never written out
      char *one[] = {start};
      ASSERT_EQ(S_newio_write_lines(s, one, 1, "|", nullptr, nullptr), 0);
      joined += std::string(start, len) + "|";
    }
  }
  S_newio_fflush(s);
  FILE *f = static_cast<FILE *>(s->user_data);
  fflush(f);
  EXPECT_TRUE(file_bytes(f) == joined);
  EXPECT_EQ(s->n_bytes, joined.size());
  EXPECT_EQ(s->n_eols, static_cast<size_t>(std::count(joined.begin(), joined.end(), '\n')));
  S_newio_fclose(s);
  munmap(map, 3 * page);
}

// Every write that falls short is reported, with its errno, and the
// strings after it are still written (each chunk, and each string longer
// than a chunk and its separator, is one write).  The stream's write hook
// takes nothing.
TEST(NewioLines, ShortWritesAreReportedAndWritingGoesOn) {
  S_newio_FILE *s = S_newio_open_from_stdio(
      tmpfile(),
      [](S_newio_FILE *, const char *, size_t) -> ssize_t {
        errno = ENOSPC;
        return -1;
      },
      S_newio_should_write_file, nullptr);
  std::string a(600000, 'a'), big(1100000, 'b');
  const char *strings[] = {a.c_str(), a.c_str(), a.c_str(), big.c_str(), "end"};
  struct seen {
    int calls = 0;
    std::vector<int> errnos;
  } got;
  long failed = S_newio_write_lines(
      s, const_cast<char *const *>(strings), 5, "\n",
      [](void *data) {
        seen *k = static_cast<seen *>(data);
        k->calls++;
        k->errnos.push_back(errno);
      },
      &got);
  // the chunks: a; a (a second does not fit beside it); a; big and then
  // its separator; "end"
  EXPECT_EQ(failed, 6);
  EXPECT_EQ(got.calls, 6);
  for (int e : got.errnos) EXPECT_EQ(e, ENOSPC);
  EXPECT_EQ(s->n_bytes, 0u);
  S_newio_fclose(s);
}

// S_newio_fread_block hands out what S_newio_fread does: the items, their
// bytes, the counts of bytes and newlines, the end-of-file and error
// flags and the position after, for reads that come whole, reads cut by
// the end of the file or by a partial last item, reads around its pieces
// and after bytes already buffered, under each setting of the piece size.
TEST(NewioLines, FreadBlockAgreesWithFread) {
  std::mt19937 g(11);
  std::string bytes(600003, '\0');
  for (char &c : bytes) c = static_cast<char>(g() % 11 == 0 ? '\n' : g() % 256);
  char path[] = "/tmp/vorel_fread_block_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
  struct Case {
    size_t size, count, first;
  };
  const Case cases[] = {{8, 75000, 0},      {8, 80000, 0},  {8, 32768, 0},  {8, 32769, 0},     {1, 600003, 0},
                        {1, 262144, 0},     {1, 262145, 7}, {16, 40000, 0}, {8, 100000, 10007}, {4, 200000, 5},
                        {8, 1, 600000},     {8, 5, 600003}, {3, 200001, 0}, {8, 65536, 65536}};
  const long settings[] = {65536, 0, 1 << 20, 100};
  long old = -1;
  s_set_newio_fread_buf_size(&old);
  for (long setting : settings) {
    long set = setting;
    s_set_newio_fread_buf_size(&set);
    for (const Case &c : cases) {
      S_newio_FILE *s[2];
      std::vector<char> buf[2];
      size_t got[2];
      for (int k = 0; k < 2; k++) {
        s[k] = S_newio_fopen(path, "rb");
        ASSERT_NE(s[k], nullptr);
        buf[k].assign(c.first + c.size * c.count, '\x55');
        size_t first = c.first ? S_newio_fread(buf[k].data(), 1, c.first, s[k]) : 0;
        got[k] = (k == 0 ? S_newio_fread : S_newio_fread_block)(buf[k].data() + first, c.size, c.count, s[k]);
      }
      const std::string what = std::to_string(setting) + ": " + std::to_string(c.size) + " x " +
                               std::to_string(c.count) + " after " + std::to_string(c.first);
      EXPECT_EQ(got[1], got[0]) << what;
      EXPECT_TRUE(buf[1] == buf[0]) << what;
      EXPECT_EQ(counts_of(s[1]), counts_of(s[0])) << what;
      EXPECT_EQ(s[1]->flags, s[0]->flags) << what;
      EXPECT_EQ(S_newio_ftell(s[1]), S_newio_ftell(s[0])) << what;
      S_newio_fclose(s[0]);
      S_newio_fclose(s[1]);
    }
  }
  s_set_newio_fread_buf_size(&old);
  unlink(path);
}

// Strings about 64 bytes long after a first string that leaves little room
// in the chunk (0 to 66 bytes): each lands whole in this chunk or the next,
// newlines counted, whether it ends before, at or after its 64th byte.
TEST(NewioLines, ShortStringsAtTheEndOfAChunk) {
  const size_t chunk = size_t(1) << 20;
  const size_t rooms[] = {0, 1, 31, 32, 33, 63, 64, 65, 66};
  const size_t lengths[] = {0, 1, 31, 32, 63, 64, 65, 96, 130};
  for (size_t room : rooms) {
    // with a one-byte separator, the first string and its separator leave
    // `room` bytes for the next string and its separator
    std::string first(chunk - room - 2, 'f');
    first[first.size() / 2] = '\n';
    for (size_t n : lengths) {
      std::string second(n, 's');
      for (size_t i = 0; i < n; i += 7) second[i] = '\n';
      expect_like_joined({first.c_str(), second.c_str(), "after\n", second.c_str()}, "\n", "");
    }
  }
}

// Many lines in a row, so that most go through the loop for short lines:
// strings whose NUL is the last byte before an unreadable page (every
// distance to 70 bytes), strings starting at a page's first byte or 63,
// 64 and 65 bytes before its end, null pointers and empty strings among
// them, of every length to 130 (so ending before, at and after the 64th
// byte), with each one-byte separator and a longer one.
TEST(NewioLines, ManyShortLinesNearUnreadablePages) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  constexpr size_t kPairs = 80;  // a readable page and an unreadable one each
  char *map = static_cast<char *>(
      mmap(nullptr, 2 * kPairs * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
  ASSERT_NE(map, MAP_FAILED);
  for (size_t j = 0; j < kPairs; j++) ASSERT_EQ(mprotect(map + (2 * j + 1) * page, page, PROT_NONE), 0);
  memset(map, 'q', page);
  for (size_t j = 1; j < kPairs; j++) memset(map + 2 * j * page, 'q', page);
  for (size_t len = 0; len <= 130; len++) {
    std::vector<const char *> strings;
    auto place = [&](size_t pair, size_t offset) {
      char *start = map + 2 * pair * page + offset;
      for (size_t i = 0; i < len; i++) start[i] = (i * 5 + len) % 11 == 0 ? '\n' : static_cast<char>('a' + (i + len) % 26);
      start[len] = '\0';
      strings.push_back(start);
    };
    size_t pair = 0;
    for (size_t back = 1; back <= 70; back++, pair++) {
      place(pair, page - back - len);
      if (back % 7 == 0) strings.push_back(nullptr);
      if (back % 9 == 0) strings.push_back("");
    }
    for (size_t offset : {size_t(0), page - 65, page - 64, page - 63})
      if (offset + len < page) place(pair++, offset);
    for (const char *sep : {"\n", "|", "\r\n"}) expect_like_joined(strings, sep, "");
  }
  munmap(map, 2 * kPairs * page);
}

// Each write of a stream whose write hook keeps the pieces it is given
// (a flush with nothing pending hands it none).
std::vector<std::string> *pieces_seen = nullptr;
ssize_t keep_piece(S_newio_FILE *, const char *bytes, size_t n) {
  if (n != 0) pieces_seen->emplace_back(bytes, n);
  return static_cast<ssize_t>(n);
}

// The strings written with the separator through a stream that keeps its
// writes: the chunks written are the lines packed in order, each chunk
// taking every line that fits whole with its separator (a line longer
// than a chunk goes out alone, its string and then its separator), and
// the newlines are counted.
void expect_packed(const std::vector<const char *> &strings, const std::string &sep, const std::string &what) {
  const size_t chunk = size_t(1) << 20;
  std::vector<std::string> want(1), got;
  size_t eols = 0;
  for (const char *t : strings) {
    const std::string one = std::string(t) + sep;
    eols += static_cast<size_t>(std::count(one.begin(), one.end(), '\n'));
    if (one.size() > chunk) {
      want.insert(want.end(), {t, sep, ""});
      continue;
    }
    if (want.back().size() + one.size() > chunk) want.emplace_back();
    want.back() += one;
  }
  want.erase(std::remove(want.begin(), want.end(), std::string()), want.end());
  pieces_seen = &got;
  S_newio_FILE *s = S_newio_open_from_stdio(tmpfile(), keep_piece, S_newio_should_write_file, nullptr);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(S_newio_write_lines(s, const_cast<char *const *>(strings.data()), static_cast<long>(strings.size()),
                                sep.c_str(), nullptr, nullptr),
            0);
  S_newio_fflush(s);
  EXPECT_TRUE(got == want) << what << ", separator of " << sep.size() << ": " << got.size() << " writes";
  EXPECT_EQ(s->n_eols, eols) << what << ", separator of " << sep.size();
  S_newio_fclose(s);
  pieces_seen = nullptr;
}

// A first string that leaves 1 to 801 bytes of the chunk, then many short
// and longer lines (most through the loop for short lines), with
// separators of 1, 0, 2, 16 and 17 bytes.  Lines of 64 bytes or more have
// their newlines either among their first 64 bytes or only after them.
TEST(NewioLines, ManyShortLinesAtTheEndOfAChunk) {
  const size_t chunk = size_t(1) << 20;
  const size_t lengths[] = {0, 1, 31, 63, 64, 65, 100, 700};
  const size_t rooms[] = {0, 1, 31, 63, 64, 65, 66, 90, 128, 129, 800};
  const std::string seps[] = {"\n", "", "\r\n", "0123456789abcd\r\n", "0123456789abcde\r\n"};
  for (const std::string &sep : seps) {
    // fewer cases for the other separators
    const bool all = sep.size() == 1;
    for (size_t room : rooms) {
      if (!all && room != 1 && room != 63 && room != 65 && room != 90) continue;
      std::string first(chunk - room - sep.size() - 1, 'f');
      first[first.size() / 3] = '\n';
      for (size_t n : lengths)
        for (size_t from : {size_t(0), size_t(64)}) {
          if ((from > 0 && n <= 64) || (!all && (n == 1 || n == 31 || n == 100))) continue;
          std::string line(n, 's');
          for (size_t i = from; i < n; i += 5) line[i] = '\n';
          std::vector<const char *> strings{first.c_str()};
          for (int k = 0; k < 40; k++) strings.push_back(k % 3 == 0 ? "ab" : line.c_str());
          expect_packed(strings, sep,
                        "room " + std::to_string(room) + ", lines of " + std::to_string(n) + " from " +
                            std::to_string(from));
        }
    }
  }
}

// Many lines longer than 64 bytes in a row, with newlines in their first 64
// bytes or only after them or none, strings longer than the room left in
// the chunk and longer than a chunk among them, with each one-byte
// separator: the bytes and the counts as for the joined text.
TEST(NewioLines, ManyLongerLines) {
  std::mt19937 g(5);
  std::vector<std::string> texts;
  for (int i = 0; i < 6000; i++) {
    std::string t(65 + g() % 400, 'a');
    for (char &c : t) c = static_cast<char>('a' + g() % 26);
    const int kind = static_cast<int>(g() % 3);  // no newline, one late, one early
    if (kind == 1) t[64 + g() % (t.size() - 64)] = '\n';
    if (kind == 2) t[g() % 64] = '\n';
    texts.push_back(t);
  }
  std::string late(700000, 'l'), huge(1300000, 'h');
  late[69999] = '\n';
  huge[100] = '\n';
  std::vector<const char *> strings;
  for (size_t i = 0; i < texts.size(); i++) {
    strings.push_back(texts[i].c_str());
    if (i % 1500 == 700) strings.insert(strings.end(), {late.c_str(), "short", huge.c_str(), late.c_str()});
  }
  for (const char *sep : {"\n", "|", "\r\n"}) {
    expect_like_joined(strings, sep, "");
    expect_like_joined(strings, sep, "a line\nbefore");
  }
}

namespace {

// Lines of 100 bytes with a newline inside now and then, strings longer
// than the room past a chunk (16 KiB) and longer than a chunk among them.
std::vector<std::string> chunk_crossing_texts() {
  std::mt19937 g(41);
  std::vector<std::string> texts;
  for (int i = 0; i < 40000; i++) {
    std::string t(static_cast<size_t>(g() % 200), 'a');
    for (char &c : t) c = g() % 97 == 0 ? '\n' : static_cast<char>('a' + g() % 26);
    texts.push_back(t);
    if (i % 9000 == 4000) texts.push_back(std::string(20000 + g() % 3000, 'w'));
    if (i == 21000) texts.push_back(std::string(1048576 + 5000, 'c'));
    if (i == 30000) texts.push_back(std::string(1048576 - 2000, 'd'));
  }
  return texts;
}

std::vector<const char *> pointers(const std::vector<std::string> &texts) {
  std::vector<const char *> p;
  for (const std::string &t : texts) p.push_back(t.c_str());
  return p;
}

}  // namespace

// A file's chunks go out by its descriptor, each ending at a multiple of a
// megabyte in the file: after bytes that leave the file at every kind of
// offset (some still in stdio's buffer), the file holds the joined text and
// the counts are the joined text's.
TEST(NewioLines, ChunksFromEveryOffsetOfTheFile) {
  const std::vector<std::string> texts = chunk_crossing_texts();
  const std::vector<const char *> strings = pointers(texts);
  for (size_t before : {size_t(0), size_t(1), size_t(4095), size_t(4096), size_t(1000000), size_t(1048575),
                        size_t(1048576), size_t(1048577)}) {
    std::string b(before, 'p');
    if (before > 10) b[before / 2] = '\n';
    const char *const seps[] = {"\n", "", "\r\n"};
    expect_like_joined(strings, seps[before % 3], b);
  }
}

// A write of many megabytes, which asks the system to start writing the
// file out every 8 MiB as it goes, from the file's start and from well into
// it (the first request then covers only what these writes wrote): the file
// holds the joined text and the counts are the joined text's.
TEST(NewioLines, LongWritesComeOutWhole) {
  std::vector<std::string> texts;
  std::mt19937 g(5);
  for (long i = 0; i < 360000; i++) texts.push_back("line " + std::to_string(i) + std::string(20 + g() % 60, 'a' + i % 26));
  const std::vector<const char *> strings = pointers(texts);
  for (size_t before : {size_t(0), size_t(9u << 20)}) expect_like_joined(strings, "\n", std::string(before, 'q'));
}

// stdio's note of the offset follows the writes past it: after a seek (which
// makes stdio keep the offset), in a file opened for appending, and in one
// open for reading too, ftell gives the end, and what is written after
// lands there.
TEST(NewioLines, OffsetAfterTheChunksIsStdios) {
  const std::vector<std::string> texts = chunk_crossing_texts();
  const std::vector<const char *> strings = pointers(texts);
  std::string joined;
  for (const std::string &t : texts) joined += t + "\n";
  char path[] = "/tmp/vorel_lines_offset_XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  close(fd);
  const std::string head = "head of the file\n";
  for (const char *mode : {"w", "a", "w+", "r+"}) {
    {
      FILE *f = fopen(path, "w");
      ASSERT_NE(f, nullptr);
      fputs(head.c_str(), f);
      fclose(f);
    }
    S_newio_FILE *s = S_newio_fopen(path, mode);
    ASSERT_NE(s, nullptr);
    FILE *f = static_cast<FILE *>(s->user_data);
    if (std::string(mode) == "w") S_newio_write_through(s, "xyz", 3);
    fseeko(f, 0, SEEK_END);  // stdio now keeps the offset
    EXPECT_EQ(S_newio_write_lines(s, const_cast<char *const *>(strings.data()), static_cast<long>(strings.size()), "\n",
                                  nullptr, nullptr),
              0);
    const std::string prefix = mode[0] == 'w' ? (mode[1] ? "" : "xyz") : head;  // "w+" starts empty
    EXPECT_EQ(ftello(f), static_cast<off_t>(prefix.size() + joined.size())) << mode;
    S_newio_write_through(s, "tail\n", 5);
    S_newio_fflush(s);
    fflush(f);
    EXPECT_EQ(ftello(f), static_cast<off_t>(prefix.size() + joined.size() + 5)) << mode;
    EXPECT_EQ(s->n_bytes, (std::string(mode) == "w" ? 3 : 0) + joined.size() + 5) << mode;
    S_newio_fclose(s);
    FILE *r = fopen(path, "r");
    ASSERT_NE(r, nullptr);
    EXPECT_TRUE(file_bytes(r) == prefix + joined + "tail\n") << mode;
    fclose(r);
  }
  unlink(path);
}

// A file system that fills up part way through a chunk written by the
// descriptor: the failure is reported (ENOSPC) and the file holds the
// text's first bytes, as many as there was room for.
TEST(NewioLines, ChunksOnAFileSystemThatFillsUp) {
  char dir[] = "/tmp/vorel_lines_full_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  if (mount("tmpfs", dir, "tmpfs", 0, "size=1600k") != 0) {
    rmdir(dir);
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  }
  const std::vector<std::string> texts = chunk_crossing_texts();
  const std::vector<const char *> strings = pointers(texts);
  std::string joined;
  for (const std::string &t : texts) joined += t + "\n";
  const std::string path = std::string(dir) + "/f";
  S_newio_FILE *s = S_newio_fopen(path.c_str(), "w");
  ASSERT_NE(s, nullptr);
  std::vector<int> errnos;
  long failed = S_newio_write_lines(
      s, const_cast<char *const *>(strings.data()), static_cast<long>(strings.size()), "\n",
      [](void *data) { static_cast<std::vector<int> *>(data)->push_back(errno); }, &errnos);
  EXPECT_GE(failed, 1);
  EXPECT_EQ(static_cast<size_t>(failed), errnos.size());
  for (int e : errnos) EXPECT_EQ(e, ENOSPC);
  S_newio_fclose(s);
  FILE *r = fopen(path.c_str(), "r");
  ASSERT_NE(r, nullptr);
  const std::string got = file_bytes(r);
  fclose(r);
  EXPECT_EQ(got.size(), size_t(1600) << 10);
  EXPECT_TRUE(joined.compare(0, got.size(), got) == 0);
  unlink(path.c_str());
  umount2(dir, MNT_DETACH);
  rmdir(dir);
}
