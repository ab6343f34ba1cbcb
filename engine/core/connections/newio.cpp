/*
 * newio.cpp — the engine's buffered streams (see newio.h).
 *
 * Output collects in a buffer allocated at exactly the size needed; after
 * every formatted print or small block write the should-write hook decides
 * whether the pending bytes go to the write hook now (by default at a line
 * end or once 512 bytes are pending).  Every flush releases the buffer.
 * Block writes above 512 bytes skip the buffer and hand the caller's memory
 * to the write hook.  A flush takes the pending bytes off the stream before
 * it calls the hook, so a hook may print on its own stream or unwind without
 * harm.  A write hook that takes fewer bytes than it was given has failed: the flush reports -1 so that callers reach their I/O error
 * path.
 *
 * The stream over the standard input file keeps its buffer between calls:
 * it holds the console line read by the read hook, `bufp` is the next
 * unread byte and `count` the number of unread bytes after it.  Bytes are
 * handed out as 0 to 255, so -1 always means end of input.
 */
#include "core/connections/newio.h"

#include <errno.h>
#include <limits.h>
#include <emmintrin.h>
#include <immintrin.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <stdio_ext.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <new>

#include "core/connections/console.h"
#include "core/connections/host_services.h"
#include "core/evaluator/errors.h"

extern "C" {
S_newio_FILE *S_newio_stdout = nullptr;
S_newio_FILE *S_newio_stderr = nullptr;
S_newio_FILE *S_newio_stdin = nullptr;
S_newio_FILE *S_newio_audit_file = nullptr;
S_newio_FILE *S_newio_MemCheckFile = nullptr;
S_newio_FILE *S_newio_yyin = nullptr;
S_newio_FILE *S_newio_yyout = nullptr;
long S_NEWIO_FWRITE_BUF_SIZE = 65536;
int S_NEWIO_FREAD_BUF_SIZE = 65536;
int need_usleep = -1;
int xterm_highlight = 0;
}

namespace {
constexpr size_t kFlushAt = 512;  // pending bytes that always go out

FILE *stdio_of(S_newio_FILE *stream) {
  if (stream == nullptr || !(stream->flags & S_NEWIO_HAS_STDIO)) return nullptr;
  return static_cast<FILE *>(stream->user_data);
}

bool over_stdin(S_newio_FILE *stream) { return stream->user_data == stdin; }

constexpr uintptr_t kPage = 4096;

// Counts n bytes moved through the stream, eols of them newlines.
void add_counts(S_newio_FILE *stream, const char *bytes, size_t n, size_t eols) {
  stream->n_bytes += n;
  if (eols == 0) {
    stream->n_bytes_since_eol += n;
    return;
  }
  stream->n_eols += eols;
  const char *last = static_cast<const char *>(memrchr(bytes, '\n', n));
  stream->n_bytes_since_eol = n - static_cast<size_t>(last - bytes) - 1;
}

// Failed writes not yet reported, with the system's error number of the
// first: a later write that succeeds must not hide bytes already lost, so
// the failure stays until the connection layer takes it (to report it) or
// the stream is closed.  Few streams fail at once; when more do, the
// oldest record gives way.
struct write_failure {
  S_newio_FILE *stream;
  int err;
};
write_failure failures[8];
unsigned next_failure = 0;

void note_write_failure(S_newio_FILE *stream, int err) {
  for (write_failure &f : failures)
    if (f.stream == stream) return;  // the first failure is the one reported
  for (write_failure &f : failures)
    if (!f.stream) {
      f = {stream, err ? err : EIO};
      return;
    }
  failures[next_failure++ % 8] = {stream, err ? err : EIO};
}

void forget_write_failure(S_newio_FILE *stream) {
  for (write_failure &f : failures)
    if (f.stream == stream) f = {nullptr, 0};
}

size_t pending(S_newio_FILE *stream) {
  return stream->buf ? static_cast<size_t>(stream->bufp - stream->buf) : 0;
}

// Asks the should-write hook and flushes when it says so; -1 when the flush failed.
int maybe_flush(S_newio_FILE *stream) {
  if (stream->buf == nullptr) return 0;
  S_newio_should_write_t sw = stream->should_write ? stream->should_write
                                                   : S_newio_should_write_console;
  if (sw(stream, stream->buf, pending(stream))) return S_newio_fflush(stream);
  return 0;
}

// Frees a buffer the layer owns and forgets any buffer.
void release_buffer(S_newio_FILE *stream) {
  if (stream->nalloc != 0 && stream->buf != nullptr) free(stream->buf);
  stream->buf = stream->bufp = nullptr;
  stream->nalloc = 0;
}

// The stream over a stdio file with the file hooks; 0x10 when opened for reading.
S_newio_FILE *wrap_file(FILE *file, const char *mode) {
  if (file == nullptr) return nullptr;
  S_newio_FILE *s = S_newio_open_from_stdio(file, S_newio_write_file,
                                            S_newio_should_write_file, S_newio_read_file);
  if (s == nullptr) {
    fclose(file);
    return nullptr;
  }
  if (mode != nullptr && strchr(mode, 'r') != nullptr) s->flags |= S_NEWIO_READ;
  return s;
}

void write_escape(FILE *file, const char *seq) {
  if (file == nullptr) return;
  fputs(seq, file);
  fflush(file);
}
}  // namespace

/* ---- creation and set-up ---------------------------------------------- */

S_newio_FILE *S_newio_open_from_stdio(FILE *file, S_newio_write_t w, S_newio_should_write_t sw,
                                      S_newio_read_t r) {
  if (file == nullptr) return nullptr;
  S_newio_FILE *s = static_cast<S_newio_FILE *>(calloc(1, sizeof(S_newio_FILE)));
  if (s == nullptr) return nullptr;
  s->Type = S_NEWIO_MAGIC;
  s->flags = S_NEWIO_HAS_STDIO | S_NEWIO_ALLOCATED | S_NEWIO_FLUSH_CR;
  if (file == stdin) s->flags |= S_NEWIO_READ;
  S_newio_set_funs(s, w, sw, r);
  s->close = S_newio_close_stdio;
  s->user_data = file;
  return s;
}

S_newio_FILE *S_newio_assoc_with_stdfile(FILE *file) {
  return S_newio_open_from_stdio(file, S_newio_write_file, S_newio_should_write_file,
                                 S_newio_read_file);
}

S_newio_FILE *S_newio_fopen(const char *path, const char *mode) {
  if (path == nullptr || mode == nullptr) return nullptr;
  return wrap_file(fopen(path, mode), mode);
}

S_newio_FILE *S_newio_Binopen(const char *path, const char *mode) {
  return S_newio_fopen(path, mode);
}

S_newio_FILE *S_newio_fdopen(int fd, const char *mode) {
  if (mode == nullptr) return nullptr;
  return wrap_file(fdopen(fd, mode), mode);
}

S_newio_FILE *S_newio_popen(const char *command, const char *mode) {
  if (command == nullptr || mode == nullptr) return nullptr;
  FILE *pipe = popen(command, mode);
  if (pipe == nullptr) return nullptr;
  S_newio_FILE *s = S_newio_open_from_stdio(pipe, S_newio_write_file,
                                            S_newio_should_write_file, S_newio_read_file);
  if (s == nullptr) {
    pclose(pipe);
    return nullptr;
  }
  if (strchr(mode, 'r') != nullptr) s->flags |= S_NEWIO_READ;
  s->close = S_newio_close_popen;
  return s;
}

S_newio_FILE *S_newio_tmpfile(void) { return wrap_file(tmpfile(), nullptr); }

void S_newio_set_funs(S_newio_FILE *stream, S_newio_write_t w, S_newio_should_write_t sw,
                      S_newio_read_t r) {
  if (stream == nullptr) return;
  stream->write = w ? w : S_newio_write_console;
  stream->should_write = sw ? sw : S_newio_should_write_console;
  stream->read = r ? r : S_newio_read_console;
}

void S_newio_initialize(void) {
  const char *term = getenv("TERM");
  xterm_highlight = getenv("S_NEWIO_DEBUG") != nullptr && term != nullptr &&
                    strncmp(term, "xterm", 4) == 0;
  if (S_newio_stdout == nullptr) S_newio_stdout = S_newio_open_from_stdio(stdout, 0, 0, 0);
  if (S_newio_stderr == nullptr) S_newio_stderr = S_newio_open_from_stdio(stderr, 0, 0, 0);
  if (S_newio_stdin == nullptr) S_newio_stdin = S_newio_open_from_stdio(stdin, 0, 0, 0);
  if (S_newio_audit_file == nullptr && audit_file != nullptr)
    S_newio_audit_file = S_newio_assoc_with_stdfile(audit_file);
  if (S_newio_MemCheckFile == nullptr && MemCheckFile != nullptr)
    S_newio_MemCheckFile = S_newio_assoc_with_stdfile(MemCheckFile);
}

S_newio_FILE *S_newio_map_from_possible_stdio(void *p) {
  S_newio_initialize();
  if (p == nullptr) return nullptr;
  if (*static_cast<unsigned int *>(p) == S_NEWIO_MAGIC) return static_cast<S_newio_FILE *>(p);
  if (p == stdout) return S_newio_stdout;
  if (p == stderr) return S_newio_stderr;
  if (p == stdin) return S_newio_stdin;
  if (audit_file != nullptr && p == audit_file) return S_newio_audit_file;
  S_warning("That FILE* was not recognized, sending it to stdout");
  return S_newio_stdout;
}

S_newio_FILE *S_newio_fd_to_newio_FILE(int fd) {
  S_newio_initialize();
  S_newio_FILE *candidates[] = {S_newio_stdout, S_newio_stderr, S_newio_stdin,
                                S_newio_audit_file, S_newio_yyin};
  for (S_newio_FILE *s : candidates)
    if (s != nullptr && S_newio_fileno(s) == fd) return s;
  if (fd == 0) return S_newio_stdin;
  if (fd == 1) return S_newio_stdout;
  if (fd == 2) return S_newio_stderr;
  S_warning("Unrecognized file descriptor (%d), sending its data to stdout", fd);
  return S_newio_stdout;
}

/* ---- output ------------------------------------------------------------- */

int S_newio_addspace(S_newio_FILE *stream, size_t n) {
  if (stream->buf == nullptr) {
    if (n > SIZE_MAX - 1) return 0;
    char *b = static_cast<char *>(malloc(n + 1));
    if (b == nullptr) return 0;
    stream->buf = stream->bufp = b;
    stream->nalloc = n + 1;
    return 1;
  }
  size_t used = pending(stream);
  if (n > SIZE_MAX - used - 1) return 0;
  size_t need = used + n + 1;
  if (need > stream->nalloc) {
    // A borrowed buffer (nalloc 0) is never reallocated; copy it instead.
    char *b = stream->nalloc ? static_cast<char *>(realloc(stream->buf, need))
                             : static_cast<char *>(malloc(need));
    if (b == nullptr) return 0;
    if (stream->nalloc == 0) memcpy(b, stream->buf, used);
    stream->buf = b;
    stream->bufp = b + used;
    stream->nalloc = need;
  }
  return 1;
}

int S_newio_vfprintf(S_newio_FILE *stream, const char *format, va_list ap) {
  if (stream == nullptr || format == nullptr) return -1;
  va_list measure;
  va_copy(measure, ap);
  long estimate = S_vprintflen(format, measure);
  va_end(measure);
  if (estimate < 0) estimate = 0;
  if (!S_newio_addspace(stream, static_cast<size_t>(estimate) + 1)) return -1;
  size_t room = stream->nalloc - pending(stream);
  va_list first;
  va_copy(first, ap);
  int n = vsnprintf(stream->bufp, room, format, first);
  va_end(first);
  if (n < 0) return -1;
  if (static_cast<size_t>(n) >= room) {
    // The estimate fell short: make room for the exact length and format again.
    if (!S_newio_addspace(stream, static_cast<size_t>(n) + 1)) return -1;
    room = stream->nalloc - pending(stream);
    va_list second;
    va_copy(second, ap);
    n = vsnprintf(stream->bufp, room, format, second);
    va_end(second);
    if (n < 0 || static_cast<size_t>(n) >= room) return -1;
  }
  stream->bufp += n;
  if (maybe_flush(stream) < 0) return -1;
  return n;
}

int S_newio_fprintf(S_newio_FILE *stream, const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = S_newio_vfprintf(stream, format, ap);
  va_end(ap);
  return r;
}

int S_newio_printf(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = S_newio_vfprintf(S_newio_stdout, format, ap);
  va_end(ap);
  return r;
}

int S_newio_eprintf(const char *format, ...) {
  va_list ap;
  va_start(ap, format);
  int r = S_newio_vfprintf(S_newio_stderr, format, ap);
  va_end(ap);
  return r;
}

int S_newio_fputc(int c, S_newio_FILE *stream) {
  S_newio_fprintf(stream, "%c", c);
  return c & 0xff;
}

int S_newio_fputs(const char *text, S_newio_FILE *stream) {
  return S_newio_fprintf(stream, "%s", text);
}

int S_newio_puts(const char *text) {
  if (S_newio_stdout == nullptr) S_newio_initialize();
  return S_newio_fprintf(S_newio_stdout, "%s\n", text);
}

int S_newio_fflush(S_newio_FILE *stream) {
  if (stream == nullptr) return -1;
  // The standard input stream's buffer holds unread input, not output.
  if (over_stdin(stream) && (stream->flags & S_NEWIO_READ)) return 0;
  // The pending bytes leave the stream before the hook runs, so that a hook
  // which prints on the same stream, or unwinds, never sees them half-sent.
  char *data = stream->buf;
  size_t n = pending(stream);
  struct owned_bytes {
    char *p;
    ~owned_bytes() { free(p); }
  } release{stream->nalloc != 0 ? data : nullptr};
  stream->buf = stream->bufp = nullptr;
  stream->nalloc = 0;
  S_newio_write_t w = stream->write ? stream->write : S_newio_write_console;
  errno = 0;
  ssize_t r = w(stream, data, n);
  if (n != 0 && r > 0)
    S_newio_count_bytes_and_eols(stream, data, static_cast<size_t>(r) < n ? static_cast<size_t>(r) : n);
  if (r < 0 || static_cast<size_t>(r) < n) {  // a short write is a failed write
    note_write_failure(stream, errno);
    return -1;
  }
  return 0;
}

static size_t newlines_among(const char *bytes, size_t n);

namespace {
constexpr size_t kUncounted = SIZE_MAX;

// S_newio_write_through; `eols` is the number of newlines among the n
// bytes when the caller has counted them (kUncounted: they are counted
// here).  A write that falls short counts what was written, as ever.
[[gnu::noinline]] size_t write_through(S_newio_FILE *stream, const char *data, size_t n, size_t eols) {
  if (stream == nullptr) return 0;
  FILE *f = stdio_of(stream);
  if (f == nullptr || over_stdin(stream) || stream == S_newio_stdout || stream == S_newio_stderr ||
      stream->write != S_newio_write_file)
    return S_newio_fwrite(data, 1, n, stream);
  if (stream->buf != nullptr && stream->bufp > stream->buf && S_newio_fflush(stream) < 0) return 0;
  size_t written = fwrite(data, 1, n, f);
  if (written < n) note_write_failure(stream, errno);
  S_newio_seteflags(stream, written == n);
  if (written == n && eols != kUncounted) add_counts(stream, data, n, eols);
  else if (written > 0) S_newio_count_bytes_and_eols(stream, data, written);
  return written;
}

// The descriptor a writer of many lines may write its chunks by, past
// stdio: the stream's stdio file when write_through would write there, it
// has a descriptor and holds no input read ahead; -1 otherwise.  (stdio
// would cut each large block into a buffer's worth and the rest, two
// writes at offsets that keep the kernel from caching the file in large
// pieces.)
int chunk_descriptor(S_newio_FILE *stream) {
  FILE *f = stdio_of(stream);
  if (f == nullptr || over_stdin(stream) || stream == S_newio_stdout || stream == S_newio_stderr ||
      stream->write != S_newio_write_file || __freading(f))
    return -1;
  return fileno(f);
}

// Whether nothing waits in the stream's buffer or its stdio file's.
bool nothing_pending(S_newio_FILE *stream) {
  FILE *f = stdio_of(stream);
  return pending(stream) == 0 && (f == nullptr || __fpending(f) == 0);
}

// write_through by the descriptor fd (chunk_descriptor's) in one write
// where the system takes it whole: the stream's and stdio's pending bytes
// go first; when a write falls short, the rest goes to stdio as
// write_through hands it, so that a failure is met, noted, flagged and
// counted as there.
[[gnu::noinline]] size_t write_direct(S_newio_FILE *stream, int fd, const char *data, size_t n, size_t eols) {
  if (!nothing_pending(stream)) return write_through(stream, data, n, eols);
  size_t written = 0;
  while (written < n) {
    const ssize_t w = write(fd, data + written, n - written);
    if (w <= 0) break;
    written += static_cast<size_t>(w);
  }
  if (written < n) {
    if (written > 0) S_newio_count_bytes_and_eols(stream, data, written);
    return written + write_through(stream, data + written, n - written, kUncounted);
  }
  S_newio_seteflags(stream, 1);
  if (eols != kUncounted) add_counts(stream, data, n, eols);
  else S_newio_count_bytes_and_eols(stream, data, n);
  return n;
}

// Blocks of 16 bytes (SSE2) and of 32 (AVX2): a load, a store, and the
// bits of the NUL bytes and of the newlines among them (unchecked by the
// address checker, as copy_string below).  copy() loads and stores as
// take() does and gives the bits of the NUL bytes, marking the newlines in
// `seen` instead.
struct block16 {
  static constexpr size_t size = 16;
  using marks = __m128i;
  static inline void clear(marks &m) { m = _mm_setzero_si128(); }
  static inline bool any(const marks &m) { return _mm_movemask_epi8(m) != 0; }
  [[gnu::no_sanitize_address]] static inline unsigned copy(const char *s, char *out, marks &seen) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), v);
    seen = _mm_or_si128(seen, _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
  }
  [[gnu::no_sanitize_address]] static inline void take(const char *s, char *out, unsigned &nul, unsigned &nl) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(s));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(out), v);
    nul = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())));
    nl = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8('\n'))));
  }
};
struct block32 {
  static constexpr size_t size = 32;
  using marks = __m256i;
  [[gnu::target("avx2")]] static inline void clear(marks &m) { m = _mm256_setzero_si256(); }
  [[gnu::target("avx2")]] static inline bool any(const marks &m) { return !_mm256_testz_si256(m, m); }
  [[gnu::no_sanitize_address, gnu::target("avx2")]] static inline unsigned copy(const char *s, char *out,
                                                                              marks &seen) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), v);
    seen = _mm256_or_si256(seen, _mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n')));
    return static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())));
  }
  [[gnu::no_sanitize_address, gnu::target("avx2")]] static inline void take(const char *s, char *out, unsigned &nul,
                                                                             unsigned &nl) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(s));
    _mm256_storeu_si256(reinterpret_cast<__m256i *>(out), v);
    nul = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_setzero_si256())));
    nl = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, _mm256_set1_epi8('\n'))));
  }
};

// The string at s, up to its NUL, copied to out with the newlines among
// its bytes added to eols; its length, or kUncounted (nothing added) when
// it is longer than `room`.  One pass does the work of a length, a copy
// and a count.  A block is loaded only when it lies inside one page (the
// bytes up to a page's end are taken one at a time), so every byte read
// is in a page that holds a byte of the string up to its NUL; the bytes
// after the NUL in the last block are read but not used.  Up to 64 bytes
// past out, or a block past out + room, is written: the caller leaves that
// much more room.  (The address checker would report the read past the
// NUL, which the page rule makes harmless, so it does not look here.)
template <class Block>
[[gnu::no_sanitize_address]] inline size_t copy_string(const char *s, char *out, size_t room, size_t &eols) {
  constexpr size_t size = Block::size;
  size_t i = 0, k = eols;
  // Most lines are short: when the first 64 bytes lie in s's page, their
  // blocks are taken at once and a NUL among them ends the string without
  // the loop's page and room bookkeeping.
  constexpr size_t span = 64;
  static_assert(span % size == 0 && span <= kPage, "whole blocks in a page");
  if ((reinterpret_cast<uintptr_t>(s) & (kPage - 1)) <= kPage - span) {
    uint64_t nul = 0, nl = 0;
    for (size_t b = 0; b < span / size; b++) {
      unsigned z, l;
      Block::take(s + b * size, out + b * size, z, l);
      nul |= static_cast<uint64_t>(z) << (b * size);
      nl |= static_cast<uint64_t>(l) << (b * size);
    }
    if (nul) {
      const size_t n = static_cast<size_t>(__builtin_ctzll(nul));  // below 64
      if (n > room) return kUncounted;
      eols = k + static_cast<size_t>(__builtin_popcountll(nl & ((uint64_t{1} << n) - 1)));
      return n;
    }
    // 64 bytes or more: the loop goes on after them
    if (room < span) return kUncounted;
    i = span;
    k += static_cast<size_t>(__builtin_popcountll(nl));
  }
  for (;;) {
    const size_t left = kPage - (reinterpret_cast<uintptr_t>(s + i) & (kPage - 1));  // bytes to the page's end
    const size_t page_end = i + left;
    if (left >= size) {
      // blocks from i on while they lie in the page and start within room
      const size_t last = page_end - size < room ? page_end - size : room;
      do {
        unsigned nul, nl;
        Block::take(s + i, out + i, nul, nl);
        if (nul) {
          const size_t n = i + static_cast<size_t>(__builtin_ctz(nul));
          if (n > room) return kUncounted;
          eols = k + static_cast<size_t>(__builtin_popcount(nl & (nul - 1) & ~nul));
          return n;
        }
        k += static_cast<size_t>(__builtin_popcount(nl));
        i += size;
      } while (i <= last);
      if (i > room) return kUncounted;
    }
    for (; i < page_end; i++) {
      const char c = s[i];
      if (c == '\0') {
        eols = k;
        return i;
      }
      if (i >= room) return kUncounted;
      out[i] = c;
      k += c == '\n';
    }
  }
}

// Copies the lines from strings[i] on, each followed by the separator of
// nsep bytes (at most 16) that begins sep16's 16 bytes, into the chunk
// ending at `end`, while each string is not null and has its first 64
// bytes in its page, and the chunk has room for those 64 bytes and a
// separator.  The bytes of a longer string after its first 64 are copied
// as the general loop copies them (copy_string); when the chunk cannot
// take them, `full` is set.  Stops
// before the first line it does not copy, or at `stop`, and returns its
// index; the general loop takes that line, so each line is written the
// same either way.  The newlines of the lines copied (sep_eols a
// separator) are added to eols.  A null pointer stops it (its address less
// one is at the end of a page), so does a string at a page's first byte.
// The string sixteen ahead is prefetched (stop is at most count - 16).
//
// Strings seldom hold newlines: the loop only notes whether a byte among
// the first 64 it loaded of a string was one (the bytes after its NUL
// too), and when none was, the lines hold the separators' newlines and
// those counted after the 64th bytes alone; otherwise the bytes it wrote
// are counted after it.  (one: nsep is 1, the separator stored as a byte.)
template <class Block, bool one>
[[gnu::no_sanitize_address]] inline long copy_short_lines(char *const *strings, long i, long stop, const char *sep16,
                                                          size_t nsep, size_t sep_eols, char *&at, const char *end,
                                                          size_t &eols, bool &full) {
  constexpr size_t size = Block::size, span = 64;
  static_assert(span % size == 0 && span <= kPage, "whole blocks in a page");
  if (one) nsep = 1;
  // a longer separator is stored as 16 bytes, the bytes after it
  // overwritten by the next line (or not written out); they lie within the
  // slack
  const __m128i sep = _mm_loadu_si128(reinterpret_cast<const __m128i *>(sep16));
  const char sep0 = sep16[0];
  const char *const limit = end - span - nsep;
  char *to = at;
  typename Block::marks seen;
  Block::clear(seen);
  size_t later = 0;  // newlines after the 64th bytes of long strings
  const long first = i;
  for (; i < stop; i++) {
    __builtin_prefetch(strings[i + 16]);
    const char *s = strings[i];
    if (((reinterpret_cast<uintptr_t>(s) - 1) & (kPage - 1)) > kPage - span - 1) [[unlikely]]
      break;
    if (to > limit) [[unlikely]]
      break;
    uint64_t nul = 0;
    for (size_t b = 0; b < span / size; b++)
      nul |= static_cast<uint64_t>(Block::copy(s + b * size, to + b * size, seen)) << (b * size);
    size_t n;
    if (nul != 0) {
      n = static_cast<unsigned>(__builtin_ctzll(nul));
    } else {
      n = copy_string<Block>(s + span, to + span, static_cast<size_t>(end - to) - span - nsep, later);
      if (n == kUncounted) {
        full = true;
        break;
      }
      n += span;
    }
    if (one)
      to[n] = sep0;
    else
      _mm_storeu_si128(reinterpret_cast<__m128i *>(to + n), sep);
    to += n + nsep;
  }
  eols += Block::any(seen) ? newlines_among(at, static_cast<size_t>(to - at))
                           : static_cast<size_t>(i - first) * sep_eols + later;
  at = to;
  return i;
}

// The short loop of each kind of block, a function of its own so that
// its values stay in registers (it is entered seldom: after a line that
// the general loop takes).
using short_lines_fn = long (*)(char *const *strings, long i, long stop, const char *sep16, size_t nsep,
                                size_t sep_eols, char *&at, const char *end, size_t &eols, bool &full);
template <bool one>
[[gnu::noinline, gnu::flatten]] long short_lines_sse2(char *const *strings, long i, long stop, const char *sep16,
                                                      size_t nsep, size_t sep_eols, char *&at, const char *end,
                                                      size_t &eols, bool &full) {
  return copy_short_lines<block16, one>(strings, i, stop, sep16, nsep, sep_eols, at, end, eols, full);
}
template <bool one>
[[gnu::noinline, gnu::flatten, gnu::target("avx2,popcnt")]] long short_lines_avx2(char *const *strings, long i,
                                                                                  long stop, const char *sep16,
                                                                                  size_t nsep, size_t sep_eols,
                                                                                  char *&at, const char *end,
                                                                                  size_t &eols, bool &full) {
  return copy_short_lines<block32, one>(strings, i, stop, sep16, nsep, sep_eols, at, end, eols, full);
}

// S_newio_write_lines with the strings copied a Block at a time.
template <class Block, short_lines_fn short_one, short_lines_fn short_lines>
inline long write_lines(S_newio_FILE *stream, char *const *strings, long count, const char *sep,
                        void (*failed)(void *data), void *data) {
  const size_t nsep = strlen(sep);
  size_t sep_eols = 0;
  for (size_t j = 0; j < nsep; j++) sep_eols += sep[j] == '\n';
  const char sep0 = sep[0];
  // a chunk, and room for the 64 bytes a copy may write past its end.
  // Chunks that go out by the descriptor have room past the chunk for the
  // lines that reach beyond it: each write ends at a multiple of a chunk
  // in the file (the kernel then keeps the file in pieces of a chunk), and
  // what lies past that begins the next chunk.
  constexpr size_t chunk = size_t(1) << 20, spill = size_t(16) << 10, slack = 64;
  const int fd = chunk_descriptor(stream);
  const size_t room = fd >= 0 ? chunk + spill : chunk;
  // The chunk starts a page: the kernel copies a block that starts within
  // the last 32 bytes of a page at half its speed.
  struct release {
    void operator()(char *p) const { free(p); }
  };
  void *memory = nullptr;
  if (posix_memalign(&memory, kPage, chunk + spill + slack) != 0) throw std::bad_alloc();
  std::unique_ptr<char, release> space(static_cast<char *>(memory));
  char *const out = space.get(), *const end = out + room;
  char *at = out;
  size_t eols = 0;  // newlines among the bytes of the chunk
  long short_writes = 0;
  uint64_t pos = 0;     // the file offset after the writes, once known
  bool placed = false;  // (a descriptor that cannot seek counts from 0)
  // Into a regular file the system is asked to start writing each 8 MiB
  // out as soon as it has been written, while the next lines are copied:
  // left to the close (which starts it at once for a file the open
  // truncated) or to the kernel's own time, a long write's bytes all wait
  // in memory, and truncating the file for the next write waits for the
  // disk to take every one of them.  A write of less than 8 MiB asks
  // nothing.  Only a request to begin: nothing is waited for here, and an
  // answer of no changes nothing.
  constexpr uint64_t kick_every = uint64_t(8) << 20;
  struct stat fst;
  const bool kick = fd >= 0 && fstat(fd, &fst) == 0 && S_ISREG(fst.st_mode);
  uint64_t kicked = 0;  // the file offset asked for up to (from where these writes began)
  auto put = [&](const char *bytes, size_t n, size_t counted) {
    errno = 0;
    if (n == 0) return;
    const size_t w = fd >= 0 ? write_direct(stream, fd, bytes, n, counted) : write_through(stream, bytes, n, counted);
    pos += w;
    if (kick && placed && pos >= kicked + kick_every) {
      const int saved = errno;
      (void)sync_file_range(fd, static_cast<off_t>(kicked), static_cast<off_t>(pos - kicked), SYNC_FILE_RANGE_WRITE);
      kicked = pos;
      errno = saved;
    }
    if (w == n) return;
    short_writes++;
    if (failed) failed(data);
  };
  // the chunk's bytes up to the file's next multiple of a chunk go out and
  // the rest stays at its start; all of them when not by the descriptor, or
  // when more than `spill` would stay (the writes come to a multiple again
  // within a few chunks, with no large move)
  auto put_chunk = [&]() {
    const size_t have = static_cast<size_t>(at - out);
    size_t w = have;
    if (fd >= 0) {
      if (!placed && nothing_pending(stream)) {
        const off_t p = lseek(fd, 0, SEEK_CUR);
        pos = p > 0 ? static_cast<uint64_t>(p) : 0;
        kicked = pos;
        placed = true;
      }
      const size_t to = chunk - pos % chunk;
      if (placed && to < have && have - to <= spill) w = to;
    }
    const size_t rest = have - w, rest_eols = rest ? newlines_among(out + w, rest) : 0;
    put(out, w, eols - rest_eols);
    memmove(out, out + w, rest);
    at = out + rest;
    eols = rest_eols;
  };
  // with a separator of up to 16 bytes most lines take the short loop;
  // the lines it leaves, and the last sixteen, come here one at a time
  char sep16[16] = {};
  if (nsep <= sizeof sep16) memcpy(sep16, sep, nsep);
  const long short_stop = nsep <= sizeof sep16 ? count - 16 : 0;
  for (long i = 0; i < count; i++) {
    // (full: the short loop found that the chunk cannot take line i)
    bool full = false;
    if (i < short_stop)
      i = (nsep == 1 ? short_one : short_lines)(strings, i, short_stop, sep16, nsep, sep_eols, at, end, eols, full);
    // the strings lie apart in memory: the one sixteen ahead is asked for
    // now, so that its bytes are in the cache when their turn comes
    // (a null pointer among them is harmless: a prefetch never faults)
    if (i + 16 < count) __builtin_prefetch(strings[i + 16]);
    const char *t = strings[i] ? strings[i] : "";
    size_t n = kUncounted;
    if (!full && nsep <= static_cast<size_t>(end - at))
      n = copy_string<Block>(t, at, static_cast<size_t>(end - at) - nsep, eols);
    if (n == kUncounted) {
      // the chunk cannot take the string and its separator: out it goes
      put_chunk();
      if (nsep <= static_cast<size_t>(end - at)) n = copy_string<Block>(t, at, static_cast<size_t>(end - at) - nsep, eols);
      if (n == kUncounted && at != out) {
        // nor can what stayed of it: that goes too
        put(out, static_cast<size_t>(at - out), eols);
        at = out;
        eols = 0;
        if (nsep <= room) n = copy_string<Block>(t, at, room - nsep, eols);
      }
      if (n == kUncounted) {
        // longer than a chunk: straight from its own storage
        put(t, strlen(t), kUncounted);
        put(sep, nsep, sep_eols);
        continue;
      }
    }
    at += n;
    if (nsep == 1) {
      *at++ = sep0;
    } else {
      memcpy(at, sep, nsep);
      at += nsep;
    }
    eols += sep_eols;
  }
  put(out, static_cast<size_t>(at - out), eols);
  // stdio's own note of the file's offset (kept after a seek, or for an
  // appended file) follows what went past it
  // (errno stays the last write's: a pipe cannot seek)
  if (fd >= 0 && nothing_pending(stream)) {
    const int saved = errno;
    const off_t p = lseek(fd, 0, SEEK_CUR);
    if (p >= 0) fseeko(stdio_of(stream), p, SEEK_SET);
    errno = saved;
  }
  return short_writes;
}

// Each with the copying inlined (flatten: the AVX2 blocks may only be
// inlined into a function compiled for AVX2; the writes stay calls).
[[gnu::flatten]] long write_lines_sse2(S_newio_FILE *stream, char *const *strings, long count, const char *sep,
                                       void (*failed)(void *data), void *data) {
  return write_lines<block16, short_lines_sse2<true>, short_lines_sse2<false>>(stream, strings, count, sep, failed,
                                                                                data);
}

[[gnu::flatten, gnu::target("avx2,popcnt")]] long write_lines_avx2(S_newio_FILE *stream, char *const *strings,
                                                                   long count, const char *sep,
                                                                   void (*failed)(void *data), void *data) {
  return write_lines<block32, short_lines_avx2<true>, short_lines_avx2<false>>(stream, strings, count, sep, failed,
                                                                                data);
}
}  // namespace

size_t S_newio_write_through(S_newio_FILE *stream, const char *data, size_t n) {
  return write_through(stream, data, n, kUncounted);
}

long S_newio_write_lines(S_newio_FILE *stream, char *const *strings, long count, const char *sep,
                         void (*failed)(void *data), void *data) {
  static const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  if (sep == nullptr) sep = "";
  return avx2 ? write_lines_avx2(stream, strings, count, sep, failed, data)
              : write_lines_sse2(stream, strings, count, sep, failed, data);
}

size_t S_newio_fwrite(const void *data, size_t size, size_t count, S_newio_FILE *stream) {
  if (stream == nullptr) return 0;
  size_t total;
  if (__builtin_mul_overflow(size, count, &total)) return 0;
  if (total == 0) return count;
  if (data == nullptr) return 0;
  if (total <= kFlushAt) {
    if (!S_newio_addspace(stream, total)) return 0;
    memcpy(stream->bufp, data, total);
    stream->bufp += total;
    return maybe_flush(stream) < 0 ? 0 : count;
  }
  if (stream->buf != nullptr && stream->bufp > stream->buf) {
    if (S_newio_fflush(stream) < 0) return 0;
  }
  // A print that produced no characters can leave an empty buffer behind.
  release_buffer(stream);
  // The caller's bytes serve as the buffer for one flush; nalloc 0 keeps them the caller's.
  stream->buf = const_cast<char *>(static_cast<const char *>(data));
  stream->bufp = stream->buf + total;
  return S_newio_fflush(stream) < 0 ? 0 : count;
}

size_t S_newio_write(int fd, const void *data, size_t n) {
  S_newio_FILE *s = S_newio_fd_to_newio_FILE(fd);
  size_t r = S_newio_fwrite(data, 1, n, s);
  if (S_newio_fflush(s) < 0) return 0;
  return r;
}

int S_newio_commandprompt(const char *prompt, S_newio_FILE *stream) {
  set_history_prompt();
  S_newio_fprintf(stream, "%s", prompt ? prompt : "");
  return S_newio_fflush(stream);
}

int S_newio_perror(const char *text) {
  int saved = errno;
  if (text != nullptr && *text != '\0') S_newio_fprintf(S_newio_stderr, "%s: ", text);
  return S_newio_fprintf(S_newio_stderr, "%s\n", strerror(saved));
}

/* ---- hooks --------------------------------------------------------------- */

// Both should-write hooks: at a line end (flag 0x40) or once 512 bytes are pending.
static int should_write_rule(S_newio_FILE *stream, const char *buf, size_t n) {
  if (buf == nullptr) return 0;
  if (n >= kFlushAt) return 1;
  return n > 0 && buf[n - 1] == '\n' && (stream->flags & S_NEWIO_FLUSH_CR);
}

int S_newio_should_write_console(S_newio_FILE *stream, const char *buf, size_t n) {
  return should_write_rule(stream, buf, n);
}

int S_newio_should_write_file(S_newio_FILE *stream, const char *buf, size_t n) {
  return should_write_rule(stream, buf, n);
}

ssize_t S_newio_write_file(S_newio_FILE *stream, const char *data, size_t n) {
  FILE *f = stdio_of(stream);
  if (data == nullptr) {
    // Nothing pending here, but a write-through (writeLines) may have left
    // bytes in the stdio file's buffer: a flush must push them out too, or
    // its success would be claimed for bytes that never reached the file.
    if (f == nullptr || __fpending(f) == 0) return 0;
    if (fflush(f) == 0) return 0;
    note_write_failure(stream, errno);
    stream->flags |= S_NEWIO_ERR;
    return -1;
  }
  if (f == nullptr) return -1;
  bool standard = stream == S_newio_stdout || stream == S_newio_stderr;
  if (standard) CallWhileEvaluatingCallback();
  size_t written = 0;
  size_t limit = S_NEWIO_FWRITE_BUF_SIZE > 0 ? static_cast<size_t>(S_NEWIO_FWRITE_BUF_SIZE) : 0;
  if (limit == 0 || n <= limit) {
    written = fwrite(data, 1, n, f);
  } else {
    while (written < n) {
      size_t chunk = n - written < limit ? n - written : limit;
      size_t w = fwrite(data + written, 1, chunk, f);
      if (w == 0 || fflush(f) != 0) {
        written = 0;
        break;
      }
      written += w;
    }
  }
  if (written < n) note_write_failure(stream, errno);
  S_newio_seteflags(stream, written == n);
  ssize_t result = static_cast<ssize_t>(written);
  if (fflush(f) != 0) {
    note_write_failure(stream, errno);
    stream->flags |= S_NEWIO_ERR;
    result = -1;
  }
  if (standard) {
    if (need_usleep != 0) usleep(20000);
    long answer = S_SendClientMessageVargs(5, 1, (void *)0);
    if (need_usleep == -1) {
      const char *env = getenv("S_USLEEP_BEFORE_CLIENT_MESSAGE");
      if (env == nullptr) need_usleep = answer != 0;
      else if (strcmp(env, "yes") == 0) need_usleep = 1;
      else if (strcmp(env, "no") == 0) need_usleep = 0;
    }
  }
  return result;
}

ssize_t S_newio_write_console(S_newio_FILE *stream, const char *data, size_t n) {
  if (data == nullptr) return 0;
  FILE *f = stdio_of(stream);
  if (xterm_highlight) write_escape(f, "\033[7m");
  // the message stream by its file too: while echoing, the global message
  // stream is the echo fifo and this one is where the fifo's bytes go
  const char *name = stream == S_newio_stderr || f == stderr ? "stderr" : "stdout";
  long r = SendOutBytes(data, static_cast<long>(n), name);
  if (xterm_highlight) write_escape(f, "\033[m");
  return r;
}

ssize_t S_newio_read_file(S_newio_FILE *stream, char *buf, size_t n) {
  FILE *f = stdio_of(stream);
  if (f == nullptr || buf == nullptr) return 0;
  size_t got = fread(buf, 1, n, f);
  S_newio_seteflags(stream, got == n);
  return static_cast<ssize_t>(got);
}

ssize_t S_newio_read_console(S_newio_FILE *stream, char *, size_t) {
  if (xterm_highlight) write_escape(stderr, "\033[4m");
  if (stream->buf == nullptr || stream->nalloc < 2) {
    release_buffer(stream);
    if (!S_newio_addspace(stream, kFlushAt)) return -1;
  }
  long r = GetInputBytes(stream->buf, static_cast<long>(stream->nalloc - 1), "stdin");
  if (r < 0) {
    // The waiting line needs -r more bytes: grow the buffer and ask once more.
    size_t more = static_cast<size_t>(-r);
    stream->bufp = stream->buf + stream->nalloc;
    if (S_newio_addspace(stream, more)) {
      stream->bufp = stream->buf;
      r = GetInputBytes(stream->buf, static_cast<long>(stream->nalloc - 1), "stdin");
    } else {
      stream->bufp = stream->buf;
    }
  }
  if (xterm_highlight) write_escape(stderr, "\033[m");
  // The end of input (Ctrl-D at a terminal) is no error: a code the wait
  // for input left in errno (its wake-up pipe read empty) would have the
  // line reader report it as one ("Input error ... Resource temporarily
  // unavailable"), losing what scan() had read.
  if (r == 0) errno = 0;
  return r;
}

int S_newio_close_stdio(S_newio_FILE *stream) {
  FILE *f = static_cast<FILE *>(stream->user_data);
  stream->user_data = nullptr;
  stream->flags &= ~S_NEWIO_HAS_STDIO;
  return f ? fclose(f) : 0;
}

int S_newio_close_popen(S_newio_FILE *stream) {
  FILE *f = static_cast<FILE *>(stream->user_data);
  stream->user_data = nullptr;
  stream->flags &= ~S_NEWIO_HAS_STDIO;
  return f ? pclose(f) : -1;
}

/* ---- input ---------------------------------------------------------------- */

int S_newio_filbuf(S_newio_FILE *stream) {
  if (stream->buf == nullptr) {
    if (!S_newio_addspace(stream, kFlushAt)) return -1;
    stream->bufp = stream->buf;
    stream->count = -1;
  }
  if (stream->count >= 0) S_error("stream->count>=0 in S_newio_filbuf");
  stream->bufp = stream->buf;
  S_newio_read_t rd = stream->read ? stream->read : S_newio_read_console;
  ssize_t n = rd(stream, stream->buf, stream->nalloc);
  stream->count = n - 1;
  if (n <= 0) return -1;
  stream->bufp = stream->buf;  // the hook may have moved the buffer
  return static_cast<unsigned char>(*stream->bufp++);
}

int S_newio_getc(S_newio_FILE *stream) {
  if (stream == nullptr) return -1;
  if (stream->count >= 0) {
    ssize_t was = stream->count--;
    if (was > 0) {
      int c = static_cast<unsigned char>(*stream->bufp++);
      S_newio_update_bytes_and_eols(stream, c);
      return c;
    }
  }
  int c;
  if (over_stdin(stream)) {
    c = S_newio_filbuf(stream);
  } else {
    FILE *f = stdio_of(stream);
    c = f ? getc(f) : -1;
  }
  S_newio_seteflags(stream, c != -1);
  if (c != -1) S_newio_update_bytes_and_eols(stream, c);
  return c;
}

int S_newio_ungetc(int c, S_newio_FILE *stream) {
  if (stream == nullptr) return -1;
  if (!over_stdin(stream)) {
    FILE *f = stdio_of(stream);
    return f ? ungetc(c, f) : -1;
  }
  if (c == -1) return -1;  // as with stdio, end of input cannot be pushed back
  if (stream->buf == nullptr) {
    if (!S_newio_addspace(stream, kFlushAt)) return -1;
    stream->bufp = stream->buf + 1;
    stream->count = -1;
  } else if (stream->bufp == stream->buf) {
    // Make one byte of room in front of the unread bytes.
    size_t unread = stream->count > 0 ? static_cast<size_t>(stream->count) : 0;
    size_t size = stream->nalloc ? stream->nalloc : unread + 1;
    char *b = static_cast<char *>(malloc(size + 1));
    if (b == nullptr) return -1;
    memcpy(b + 1, stream->buf, unread);
    if (stream->nalloc) free(stream->buf);
    stream->buf = b;
    stream->bufp = b + 1;
    stream->nalloc = size + 1;
  }
  *--stream->bufp = static_cast<char>(c & 0xff);
  stream->count = stream->count > 0 ? stream->count + 1 : 1;
  S_newio_seteflags(stream, 1);
  return c & 0xff;
}

FILE *S_newio_plain_file(S_newio_FILE *stream) {
  if (stream == nullptr || over_stdin(stream) || stream->count > 0) return nullptr;
  return stdio_of(stream);
}

long S_newio_read_line(S_newio_FILE *stream, char **buf, long n, long *cap,
                       char *(*grow)(long position, void *data), void *data, int *newline) {
  *newline = 0;
  if (stream == nullptr) return n;
  FILE *f = over_stdin(stream) || (stream->count > 0) ? nullptr : stdio_of(stream);
  if (f == nullptr) {
    int c;
    while ((c = S_newio_getc(stream)) != -1) {
      if (n >= *cap) *buf = grow(n, data);
      (*buf)[n++] = static_cast<char>(c);
      if (c == '\n') {
        *newline = 1;
        break;
      }
    }
    return n;
  }
  long start = n;
  int c = -1;
  // the engine is single-threaded: the stdio file is read without its lock
  while ((c = getc_unlocked(f)) != -1) {
    if (n >= *cap) *buf = grow(n, data);
    (*buf)[n++] = static_cast<char>(c);
    if (c == '\n') {
      *newline = 1;
      break;
    }
  }
  S_newio_count_bytes_and_eols(stream, *buf + start, static_cast<size_t>(n - start));
  S_newio_seteflags(stream, c != -1);
  return n;
}

char *S_newio_fgets(char *buffer, int n, S_newio_FILE *stream) {
  if (n == 0 || buffer == nullptr) return nullptr;
  int stored = 0;
  bool ended = false;
  while (stored < n - 1) {
    int c = S_newio_getc(stream);
    if (c == -1) {
      ended = true;
      break;
    }
    buffer[stored++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[stored > 0 ? stored : 0] = '\0';
  if (ended && stored == 0) return nullptr;
  return buffer;
}

namespace {
// S_newio_fread with single stdio reads of at most `limit` bytes (0: no limit).
size_t fread_in_pieces(void *buffer, size_t size, size_t count, S_newio_FILE *stream, size_t limit) {
  FILE *f = stdio_of(stream);
  if (f == nullptr || buffer == nullptr || size == 0) return 0;
  size_t total;
  if (__builtin_mul_overflow(size, count, &total)) return 0;
  size_t items;
  if (limit == 0 || total <= limit) {
    items = fread(buffer, size, count, f);
    if (items > 0) S_newio_count_bytes_and_eols(stream, static_cast<const char *>(buffer), items * size);
  } else {
    // Each chunk's bytes are counted as soon as they have come, while they
    // are still in the cache (a pass over a large result afterwards would
    // read it all from memory again).  Only whole items are handed out, so
    // after an error or a partial last item the count is made again over
    // what is handed out.
    const auto bytes0 = stream->n_bytes, eols0 = stream->n_eols, since0 = stream->n_bytes_since_eol;
    size_t got = 0, counted = 0;
    char *p = static_cast<char *>(buffer);
    while (got < total) {
      size_t want = total - got < limit ? total - got : limit;
      size_t r = fread(p + got, 1, want, f);
      if (r == 0) {
        if (ferror(f)) got = 0;
        break;
      }
      got += r;
      if (got < total) {
        S_newio_count_bytes_and_eols(stream, p + counted, got - counted);
        counted = got;
      }
    }
    items = got / size;
    if (counted > items * size) {
      // an error, or a partial last item: count again only what is handed out
      stream->n_bytes = bytes0;
      stream->n_eols = eols0;
      stream->n_bytes_since_eol = since0;
      counted = 0;
    }
    if (items * size > counted) S_newio_count_bytes_and_eols(stream, p + counted, items * size - counted);
  }
  S_newio_seteflags(stream, items == count);
  return items;
}
}  // namespace

size_t S_newio_fread(void *buffer, size_t size, size_t count, S_newio_FILE *stream) {
  size_t limit = S_NEWIO_FREAD_BUF_SIZE < 1 ? 0 : static_cast<size_t>(S_NEWIO_FREAD_BUF_SIZE);
  return fread_in_pieces(buffer, size, count, stream, limit);
}

size_t S_newio_fread_block(void *buffer, size_t size, size_t count, S_newio_FILE *stream) {
  constexpr size_t piece = size_t(256) << 10;
  size_t limit = S_NEWIO_FREAD_BUF_SIZE < 1 ? 0 : static_cast<size_t>(S_NEWIO_FREAD_BUF_SIZE);
  if (limit != 0 && limit < piece) limit = piece;
  return fread_in_pieces(buffer, size, count, stream, limit);
}

/* ---- position and state ------------------------------------------------- */

int S_newio_fseek(S_newio_FILE *stream, long offset, int whence) {
  if (stream == nullptr) return -1;
  S_newio_fflush(stream);
  FILE *f = stdio_of(stream);
  return f ? fseek(f, offset, whence) : -1;
}

long S_newio_ftell(S_newio_FILE *stream) {
  if (stream == nullptr) return -1;
  S_newio_fflush(stream);
  FILE *f = stdio_of(stream);
  return f ? ftell(f) : -1;
}

int S_newio_fgetpos(S_newio_FILE *stream, fpos_t *pos) {
  if (stream == nullptr) return -1;
  S_newio_fflush(stream);
  FILE *f = stdio_of(stream);
  return f ? fgetpos(f, pos) : -1;
}

int S_newio_fsetpos(S_newio_FILE *stream, const fpos_t *pos) {
  if (stream == nullptr) return -1;
  S_newio_fflush(stream);
  FILE *f = stdio_of(stream);
  return f ? fsetpos(f, pos) : -1;
}

int S_newio_fileno(S_newio_FILE *stream) {
  FILE *f = stdio_of(stream);
  return f ? fileno(f) : -1;
}

size_t S_newio_pending_output(S_newio_FILE *stream) {
  if (stream == nullptr) return 0;
  size_t n = pending(stream);
  if (FILE *f = stdio_of(stream); f != nullptr && !over_stdin(stream)) n += __fpending(f);
  return n;
}

int S_newio_take_write_failure(S_newio_FILE *stream) {
  if (stream == nullptr) return 0;
  for (write_failure &f : failures)
    if (f.stream == stream) {
      int e = f.err;
      f = {nullptr, 0};
      return e;
    }
  return 0;
}

void S_newio_clearerr(S_newio_FILE *stream) {
  if (stream == nullptr) return;
  FILE *f = stdio_of(stream);
  if (f) clearerr(f);
  stream->flags &= ~(S_NEWIO_EOF | S_NEWIO_ERR);
}

int S_newio_fclose(S_newio_FILE *stream) {
  if (stream == nullptr) return -1;
  S_newio_fflush(stream);
  int r = stream->close ? stream->close(stream) : 0;
  forget_write_failure(stream);
  if (stream->nalloc != 0 && stream->buf != nullptr) free(stream->buf);
  stream->buf = stream->bufp = nullptr;
  stream->nalloc = 0;
  // A closed process-wide stream is forgotten, so nothing keeps a dangling pointer.
  S_newio_FILE **globals[] = {&S_newio_stdout, &S_newio_stderr, &S_newio_stdin,
                              &S_newio_audit_file, &S_newio_MemCheckFile, &S_newio_yyin,
                              &S_newio_yyout};
  for (S_newio_FILE **g : globals)
    if (*g == stream) *g = nullptr;
  if (stream->flags & S_NEWIO_ALLOCATED) free(stream);
  return r;
}

void S_newio_set_flush_cr_flag(S_newio_FILE *stream, int on) {
  if (stream == nullptr) return;
  if (on) stream->flags |= S_NEWIO_FLUSH_CR;
  else stream->flags &= ~S_NEWIO_FLUSH_CR;
}

int S_newio_get_flush_cr_flag(S_newio_FILE *stream) {
  return stream != nullptr && (stream->flags & S_NEWIO_FLUSH_CR) ? 1 : 0;
}

void s_set_newio_fwrite_buf_size(long *size) {
  if (size == nullptr) return;
  long old = S_NEWIO_FWRITE_BUF_SIZE;
  if (*size >= 0) S_NEWIO_FWRITE_BUF_SIZE = *size;
  *size = old;
}

void s_set_newio_fread_buf_size(long *size) {
  if (size == nullptr) return;
  long old = S_NEWIO_FREAD_BUF_SIZE;
  if (*size >= 0) S_NEWIO_FREAD_BUF_SIZE = *size > INT_MAX ? INT_MAX : static_cast<int>(*size);
  *size = old;
}

void S_newio_seteflags(S_newio_FILE *stream, int complete) {
  if (stream == nullptr) return;
  stream->flags &= ~(S_NEWIO_EOF | S_NEWIO_ERR);
  if (complete) return;
  FILE *f = stdio_of(stream);
  if (f == nullptr) return;
  if (feof(f)) stream->flags |= S_NEWIO_EOF;
  if (ferror(f)) stream->flags |= S_NEWIO_ERR;
}

// The newlines among n bytes, 32 at a time, counted as below.
[[gnu::target("avx2")]] static size_t count_newlines_avx2(const char *bytes, size_t n, size_t *done) {
  size_t eols = 0, i = 0;
  const __m256i newline = _mm256_set1_epi8('\n');
  while (n - i >= 32) {
    size_t rounds = (n - i) / 32;
    if (rounds > 255) rounds = 255;
    __m256i lanes = _mm256_setzero_si256();
    for (size_t r = 0; r < rounds; r++, i += 32)
      lanes = _mm256_sub_epi8(
          lanes, _mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i *>(bytes + i)), newline));
    const __m256i sums = _mm256_sad_epu8(lanes, _mm256_setzero_si256());
    eols += static_cast<size_t>(_mm256_extract_epi64(sums, 0)) + static_cast<size_t>(_mm256_extract_epi64(sums, 1)) +
            static_cast<size_t>(_mm256_extract_epi64(sums, 2)) + static_cast<size_t>(_mm256_extract_epi64(sums, 3));
  }
  *done = i;
  return eols;
}

static size_t newlines_among(const char *bytes, size_t n) {
  // Sixteen bytes at a time (32 where the processor has it) rather than a
  // test per byte: binary reads and writes of many megabytes pass here.
  // Each equal byte of a comparison is -1; subtracting it counts in that
  // byte lane, for at most 255 rounds, then the lanes are summed.
  static const bool avx2 = __builtin_cpu_supports("avx2");
  size_t eols = 0, i = 0;
  if (avx2 && n >= 64) eols = count_newlines_avx2(bytes, n, &i);
  const __m128i newline = _mm_set1_epi8('\n');
  while (n - i >= 16) {
    size_t rounds = (n - i) / 16;
    if (rounds > 255) rounds = 255;
    __m128i lanes = _mm_setzero_si128();
    for (size_t r = 0; r < rounds; r++, i += 16)
      lanes = _mm_sub_epi8(
          lanes, _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(bytes + i)), newline));
    __m128i sums = _mm_sad_epu8(lanes, _mm_setzero_si128());
    eols += static_cast<size_t>(_mm_cvtsi128_si64(sums)) + static_cast<size_t>(_mm_extract_epi16(sums, 4));
  }
  for (; i < n; i++) eols += bytes[i] == '\n';
  return eols;
}

void S_newio_count_bytes_and_eols(S_newio_FILE *stream, const char *bytes, size_t n) {
  if (stream == nullptr || bytes == nullptr) return;
  add_counts(stream, bytes, n, newlines_among(bytes, n));
}

void S_newio_update_bytes_and_eols(S_newio_FILE *stream, int byte) {
  if (stream == nullptr || byte == -1) return;
  char c = static_cast<char>(byte);
  S_newio_count_bytes_and_eols(stream, &c, 1);
}
