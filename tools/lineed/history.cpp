// The history file.  Layout: 0x81, a version byte (1), then the commands,
// each its text, 0x0A and 0x00, padded with one 0x00 to an even offset.
// Once the file passes 8192 bytes every command is preceded by a marker
// 0x82 0x00 n2 n1 n0 0x00 carrying its number (24 bits), so that a process
// finds the numbers of the last commands by reading only the end of the file.
//
// Several processes append to one file.  Each record goes out in one write
// on an O_APPEND descriptor while the process holds an exclusive flock, and
// the index is brought up to date under the same lock just before, so
// records never interleave and the padding and markers a process computes
// match the real end of the file.  The file is opened without following a
// symbolic link; a file that does not start with 0x81 is someone else's and
// is left alone (a temporary history is used instead).
#include "history.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

fixcmd *fc_fix = nullptr;
int hist_version = 1;

namespace {

constexpr unsigned char HIST_MAGIC = 0x81;
constexpr unsigned char HIST_MARKER = 0x82;
constexpr int HIST_VERSION = 1;
constexpr long HIST_MARKSIZE = 8192;
constexpr int HIST_MAXCOPY = 257;  // bytes hist_copy stores at most

// Sequential reader over pread, so that reads never move the append offset.
struct hist_reader {
  int fd;
  long pos;
  unsigned char buf[8192];
  int have = 0, at = 0;
  hist_reader(int f, long p) : fd(f), pos(p) {}
  // Next byte, or -1 at the end of the file.
  int get() {
    if (at == have) {
      ssize_t n;
      do n = pread(fd, buf, sizeof buf, pos); while (n < 0 && errno == EINTR);
      if (n <= 0) return -1;
      pos += n;
      have = static_cast<int>(n);
      at = 0;
    }
    return buf[at++];
  }
  long offset() const { return pos - have + at; }
};

long file_size(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 ? static_cast<long>(st.st_size) : 0;
}

// Writes all bytes; the descriptor is in append mode.
bool write_all(int fd, const void *data, size_t len) {
  const char *p = static_cast<const char *>(data);
  while (len > 0) {
    ssize_t n = write(fd, p, len);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    len -= static_cast<size_t>(n);
  }
  return true;
}

void warn(const char *fmt, const char *name, const char *detail) {
  std::fprintf(stderr, fmt, name, detail);
  std::fflush(stderr);
}

// An unnamed file that lasts for this process only.
int hist_tmpfile() {
  const char *dir = std::getenv("TMPDIR");
  if (!dir || !*dir) dir = "/tmp";
  int fd = open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::string tmpl = std::string(dir) + "/lineedXXXXXX";
    fd = mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd >= 0) unlink(tmpl.c_str());
  }
  if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_APPEND);
  return fd;
}

// Opens the named history; -1 (after a warning) when it cannot be used.
int hist_openfile(const char *name) {
  int fd = open(name, O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    fd = open(name, O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
      fchmod(fd, 0600);  // only a file made here gets its mode set
    else if (errno == EEXIST)  // another process made it just now
      fd = open(name, O_RDWR | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  }
  if (fd < 0) {
    warn("lineed: can't open history file %s: %s; using a temporary history\n", name, std::strerror(errno));
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    warn("lineed: history file %s%s is not a regular file; using a temporary history\n", name, "");
    close(fd);
    return -1;
  }
  if (st.st_size > 0) {
    unsigned char first = 0;
    if (pread(fd, &first, 1, 0) != 1 || first != HIST_MAGIC) {
      warn("lineed: %s%s is not a history file; it is left alone and a temporary history is used\n", name, "");
      close(fd);
      return -1;
    }
  }
  return fd;
}

// Finds the first marker behind offset; stores its number and the offset
// behind it.  False when none follows (the caller starts at the beginning).
bool hist_nearend(long offset, int *number, long *after) {
  hist_reader r(fc_fix->fixfd, offset);
  bool zero = false;  // the previous byte read in this scan was 0x00
  for (int c; (c = r.get()) >= 0;) {
    if (zero && c == HIST_MARKER) {
      int a = r.get();
      if (a < 0) break;
      if (hist_version >= 1) {
        if (a != 0) {  // ordinary text after all
          zero = false;
          continue;
        }
        int b2 = r.get(), b1 = r.get(), b0 = r.get(), z = r.get();
        if (z < 0) break;
        *number = (b2 << 16) | (b1 << 8) | b0;
      } else {
        int b = r.get();
        if (r.get() < 0 || r.get() < 0 || r.get() < 0) break;
        if (b < 0) break;
        *number = ((a & 0x7f) << 7) | (b & 0x7f);
      }
      *after = r.offset();
      if (*number < 1) *number = 1;
      return true;
    }
    zero = (c == 0);
  }
  return false;
}

// Number of line ends in a command (0 for the command being entered).
int hist_lines(int command) { return hist_copy(nullptr, 0, command, -1); }

// Oldest command the editors may reach.
int hist_oldest() {
  int o = fc_fix->fixind - fc_fix->fixmax;
  return o < 1 ? 1 : o;
}

// Reads the text of a command (up to its 0x00) into s.
void hist_text(int command, std::string &s) {
  s.clear();
  if (command < 1 || command >= fc_fix->fixind) return;
  hist_reader r(fc_fix->fixfd, hist_position(command));
  for (int c; (c = r.get()) > 0;) s.push_back(static_cast<char>(c));
}

}  // namespace

// Opens the history named by S_CLHISTFILE (an empty name: a temporary one).
int hist_open() {
  if (fc_fix) return 0;
  const char *name = std::getenv("S_CLHISTFILE");
  int fd = -1;
  if (name && *name) fd = hist_openfile(name);
  if (fd < 0) fd = hist_tmpfile();
  if (fd < 0) return -1;

  long size = 128;
  if (const char *s = std::getenv("S_CLHISTSIZE")) size = std::strtol(s, nullptr, 10);
  if (size < 1) size = 1;
  if (size > (1L << 20)) size = 1L << 20;  // keeps the offset table reasonable
  long entries = 16;
  while (entries <= size) entries <<= 1;
  auto *f = static_cast<fixcmd *>(std::calloc(1, sizeof(fixcmd)));
  long *table = static_cast<long *>(std::calloc(static_cast<size_t>(entries), sizeof(long)));
  if (!f || !table) {
    std::free(f);
    std::free(table);
    close(fd);
    return -1;
  }
  f->fixfd = fd;
  f->fixmask = static_cast<int>(entries - 1);
  f->fixcmds = table;
  f->fixmax = static_cast<int>(size);
  f->fixind = 1;
  f->fixline = 0;
  f->fixcnt = 2;
  f->fixcmds[1] = 2;
  fc_fix = f;

  while (flock(fd, LOCK_EX) < 0 && errno == EINTR) {
  }
  long fsize = file_size(fd);
  if (fsize == 0) {
    const unsigned char head[2] = {HIST_MAGIC, HIST_VERSION};
    write_all(fd, head, 2);
    hist_version = HIST_VERSION;
  } else {
    unsigned char v = HIST_VERSION;
    if (pread(fd, &v, 1, 1) == 1) hist_version = v;
    long need = f->fixmax;
    long probe = fsize - HIST_MARKSIZE;
    for (;;) {
      probe -= 16 * need + HIST_MARKSIZE;
      int number;
      long after;
      if (probe > 0 && hist_nearend(probe, &number, &after)) {
        f->fixind = number;
        f->fixcnt = after;
      } else {
        f->fixind = 1;
        f->fixcnt = 2;
      }
      f->fixcmds[f->fixind & f->fixmask] = f->fixcnt;
      int start = f->fixind;
      hist_eof();
      need = f->fixmax - (f->fixind - start);
      if (start <= 1 || need <= 0) break;
    }
  }
  flock(fd, LOCK_UN);
  return 0;
}

// Indexes what was appended since fixcnt (by this or another process).
void hist_eof() {
  fixcmd *f = fc_fix;
  if (!f) return;
  hist_reader r(f->fixfd, f->fixcnt);
  int prev = 0, pending = 0, skip = 0;
  for (int c; (c = r.get()) >= 0;) {
    if (skip > 0) {  // bytes of a marker's number: count as 0x00
      skip--;
      prev = 0;
      continue;
    }
    if (c == 0) {
      if (prev == HIST_MARKER && pending == 0) skip = 3;
      f->fixind += pending;
      f->fixcmds[f->fixind & f->fixmask] = r.offset();
      pending = 0;
    } else if (prev != 0) {
      pending = 1;
    } else if (c == HIST_MARKER) {
      pending = 0;
      if (hist_version == 0) skip = 4;
    } else if (c == HIST_MAGIC) {
      pending = -1;
    }
    prev = c;
  }
  f->fixcnt = r.offset();
}

// Appends one command: text, 0x0A, 0x00, padding and, past 8 KB, the marker
// of the next command, all in one write under the lock.
void hist_record(const char *text, int len) {
  fixcmd *f = fc_fix;
  if (!f || len <= 0) return;
  const char *nul = static_cast<const char *>(std::memchr(text, 0, static_cast<size_t>(len)));
  if (nul) len = static_cast<int>(nul - text);  // a command never holds a NUL
  if (len <= 0) return;
  while (flock(f->fixfd, LOCK_EX) < 0 && errno == EINTR) {
  }
  hist_eof();
  // A file cut short elsewhere (a copy, a crash) may end inside a command's
  // text: that command is ended first, so that the new one is not joined to it.
  unsigned char lastc = 0;
  if (f->fixcnt > 2 && pread(f->fixfd, &lastc, 1, f->fixcnt - 1) == 1 && lastc != 0) {
    std::string end("\n", 1);
    end.push_back('\0');
    if ((f->fixcnt + 2) & 1) end.push_back('\0');
    if (f->fixcnt + static_cast<long>(end.size()) > HIST_MARKSIZE) {  // the new command's marker
      unsigned m = static_cast<unsigned>(f->fixind % 0xFFFFFF) + 1;
      const char mark[6] = {static_cast<char>(HIST_MARKER), 0, static_cast<char>((m >> 16) & 0xff),
                            static_cast<char>((m >> 8) & 0xff), static_cast<char>(m & 0xff), 0};
      end.append(mark, 6);
    }
    size_t n = end.size();
    if (write_all(f->fixfd, end.data(), n)) {
      f->fixind++;  // the piece is now a command of its own
      f->fixcnt += static_cast<long>(n);
      f->fixcmds[f->fixind & f->fixmask] = f->fixcnt;
    }
  }
  std::string rec(text, static_cast<size_t>(len));
  rec.push_back('\n');
  rec.push_back('\0');
  long end = f->fixcnt + static_cast<long>(rec.size());
  if (end & 1) {
    rec.push_back('\0');
    end++;
  }
  int next = f->fixind + 1;
  if (end > HIST_MARKSIZE) {
    // Numbers wrap within 24 bits, never giving 0.
    unsigned m = static_cast<unsigned>((next - 1) % 0xFFFFFF) + 1;
    const char mark[6] = {static_cast<char>(HIST_MARKER), 0, static_cast<char>((m >> 16) & 0xff),
                          static_cast<char>((m >> 8) & 0xff), static_cast<char>(m & 0xff), 0};
    rec.append(mark, 6);
    end += 6;
  }
  if (write_all(f->fixfd, rec.data(), rec.size())) {
    f->fixind = next;
    f->fixcnt = end;
    f->fixcmds[next & f->fixmask] = end;
  } else {
    // A record cut short (a full disk, the file-size limit) is taken back,
    // so that the next command does not run on from its piece.
    if (ftruncate(f->fixfd, f->fixcnt) != 0) {
    }
    hist_eof();  // whatever stayed in the file is indexed as it stands
  }
  flock(f->fixfd, LOCK_UN);
}

long hist_position(int command) { return fc_fix->fixcmds[command & fc_fix->fixmask]; }

// Copies a command (line < 0) or one of its lines into buf (size bytes,
// NUL-terminated; no buffer: only counts).  Returns the line ends read.
int hist_copy(char *buf, int size, int command, int line) {
  int lines = 0, stored = 0;
  int room = buf ? size - 1 : 0;
  if (room > HIST_MAXCOPY) room = HIST_MAXCOPY;
  if (fc_fix && command >= 1 && command < fc_fix->fixind) {
    hist_reader r(fc_fix->fixfd, hist_position(command));
    for (int c; (c = r.get()) > 0;) {
      if (line < 0 || lines == line) {
        if (line >= 0 && c == '\n') {
          lines++;
          break;
        }
        if (buf) {
          if (stored >= room) break;
          buf[stored++] = static_cast<char>(c);
        }
      }
      if (c == '\n') lines++;
    }
  }
  if (buf && size > 0) {
    if (stored > 0 && buf[stored - 1] == '\n') stored--;
    buf[stored] = '\0';
  }
  return lines;
}

// Finds string in the commands next to index1 in the direction (negative:
// older).  flag non-zero: anywhere in a command, else at its start.
histloc hist_find(const char *string, int index1, int flag, int direction) {
  histloc none{-1, 0};
  if (!fc_fix) return none;
  int oldest = hist_oldest();
  int step = direction < 0 ? -1 : 1;
  if (step < 0 && index1 <= oldest) return none;
  if (step > 0 && index1 >= fc_fix->fixind) return none;
  std::string text;
  for (int c = index1 + step; step < 0 ? c >= oldest : c < fc_fix->fixind; c += step) {
    hist_text(c, text);
    size_t at = flag ? text.find(string) : (text.compare(0, std::strlen(string), string) == 0 ? 0 : std::string::npos);
    if (at != std::string::npos) {
      int line = 0;
      for (size_t i = 0; i < at; i++)
        if (text[i] == '\n') line++;
      return histloc{c, line};
    }
  }
  return none;
}

// The word-th word (or the last) of the newest recorded command.
char *hist_word(char *buf, int size, int word) {
  if (size <= 0) return buf;
  buf[0] = '\0';
  if (!fc_fix || fc_fix->fixind <= 1) return buf;
  char line[HIST_MAXCOPY + 1];
  hist_copy(line, sizeof line, fc_fix->fixind - 1, -1);
  const char *best = nullptr;
  size_t bestlen = 0;
  int n = 0;
  for (const char *p = line; *p;) {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) p++;
    if (!*p) break;
    const char *s = p;
    while (*p && !std::isspace(static_cast<unsigned char>(*p))) p++;
    best = s;
    bestlen = static_cast<size_t>(p - s);
    if (++n == word) break;
  }
  if (best) {
    if (bestlen > static_cast<size_t>(size - 1)) bestlen = static_cast<size_t>(size - 1);
    std::memcpy(buf, best, bestlen);
    buf[bestlen] = '\0';
  }
  return buf;
}

// Moves lines lines (negative: back) from line of command.
histloc hist_locate(int command, int line, int lines) {
  histloc none{-1, 0};
  if (!fc_fix) return none;
  int target = line + lines;
  if (lines > 0) {
    while (command <= fc_fix->fixind) {
      int n = command < fc_fix->fixind ? hist_lines(command) : 0;
      if (target < n) return histloc{command, target};
      target -= n;
      command++;
    }
    return histloc{command, target};
  }
  int oldest = hist_oldest();
  while (target < 0) {
    command--;
    if (command < oldest) return none;
    target += hist_lines(command);
  }
  return histloc{command, target};
}

void hist_close() {
  if (!fc_fix) return;
  close(fc_fix->fixfd);
  std::free(fc_fix->fixcmds);
  std::free(fc_fix);
  fc_fix = nullptr;
}

// Withdraws the newest command with a cancel record.
void hist_cancel() {
  fixcmd *f = fc_fix;
  if (!f) return;
  while (flock(f->fixfd, LOCK_EX) < 0 && errno == EINTR) {
  }
  hist_eof();
  const unsigned char rec[2] = {HIST_MAGIC, 0};
  if (write_all(f->fixfd, rec, 2)) {
    f->fixcnt += 2;
    f->fixind--;
    f->fixcmds[f->fixind & f->fixmask] = f->fixcnt;
  } else if (ftruncate(f->fixfd, f->fixcnt) != 0) {  // half a cancel record is taken back
  }
  flock(f->fixfd, LOCK_UN);
}
