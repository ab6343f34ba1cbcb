/*
 * line_reader.cpp — reading lines from connections.
 *
 * One process-wide line-reader state (the connection being read, its
 * stream, the line buffer and the field reader's position in it) serves
 * the language's line reading, the parser's reader and scan.  Every line
 * handed out ends with a newline and a NUL; carriage returns are removed.
 * Push-back text is read before the stream.  On a non-blocking
 * connection a partial last line is held back as push-back text until
 * the rest arrives, and the read answers end of input for now.  With
 * the echo option on, a line read from the standard input is repeated
 * on the echo stream (conn_echo.cpp).
 *
 * con_get_line makes a fresh buffer in the current storage frame for each
 * call (so a caller may keep the line) and puts the previous buffer back
 * afterwards, so a nested read leaves an outer scan's buffer alone.
 */
#include "core/connections/connection.h"
#include "core/connections/line_state.h"
#include "core/connections/clipboard.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <cstdint>
#include <vector>

#include <emmintrin.h>
#include <immintrin.h>

#include "core/connections/host_services.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/compact.h"

s_int s_warn_about_incomplete_last_line = 0;
s_connection *cur_con = nullptr;

namespace {
// Text typed at a terminal without a line end (sent by a first Ctrl-D) was
// ended by the next Ctrl-D, which the line's read took: that was the end
// of what scan reads, as a file's end is, and the next line asked for is
// the end without waiting for a third.
bool terminal_input_ended = false;
}  // namespace

namespace line_state {

S_newio_FILE *cur_stream = nullptr;
char *buf = nullptr;
long line_len = 0;
char *ptr = nullptr;
int opened_here = 0;
int file_eof = 0;
long iline = 0, iitem = 0;
int exit_on_empty = 0;
int sep = 0;
int multi_line = 0, flush_record = 0, scan_prompt = 0;

}  // namespace line_state

using namespace line_state;

namespace {

struct saved_buffer {
  char *buf, *ptr;
  long line_len;
};

std::vector<saved_buffer> buf_stack;  // the buffers of the reads this one is nested in

}  // namespace

void push_buf_stack(s_evaluator *) { buf_stack.push_back(saved_buffer{buf, ptr, line_len}); }

void pop_buf_stack(s_evaluator *) {
  if (buf_stack.empty()) {
    buf = ptr = nullptr;
    line_len = 0;
    return;
  }
  const saved_buffer &s = buf_stack.back();
  buf = s.buf;
  ptr = s.ptr;
  line_len = s.line_len;
  buf_stack.pop_back();
}

namespace {

// Saves the reader buffer and makes a fresh one of `size` bytes; the read
// ends with pop_buf_stack, also when it fails.
void new_buffer(long size, s_evaluator *ev) {
  push_buf_stack(ev);
  if (size <= 2) size = 4098;
  buf = static_cast<char *>(S_alloc(size, 1, ev));
  line_len = size - 2;
  buf[line_len] = '\n';
  ptr = buf + line_len;
}

// Stores c at position n, growing the buffer first when it is full.
void put_char(long n, int c, s_evaluator *ev) {
  if (n >= line_len) flex_buf(n, ev);
  buf[n] = static_cast<char>(c);
}

// Room in the line buffer for a character at position n (the line
// reader's growth, for the stream layer's line read).
char *grow_buffer(long n, void *ev) {
  flex_buf(n, static_cast<s_evaluator *>(ev));
  return buf;
}

// The warning for a line cut at a NUL byte; the line's number when the
// stream's count of newlines gives it (0: not known).
void warn_nul_line(s_connection *con, long line_no) {
  char text[96];
  if (line_no > 0)
    std::snprintf(text, sizeof text, "line %ld holds a NUL byte; the text after it is dropped", line_no);
  else
    std::snprintf(text, sizeof text, "a line holds a NUL byte; the text after it is dropped");
  if (con) con_warn(con, text);
  else S_warning("%s", text);
}

void save_if_copy(s_connection *con, s_evaluator *ev) {
  if (con && lookup_connection(con) != con) save_connection(con, ev);
}

}  // namespace

void flex_buf(long, s_evaluator *ev) {
  long offset = ptr ? ptr - buf : 0;
  long n = 2 * line_len + 2;
  char *grown = static_cast<char *>(S_alloc(n, 1, ev));
  std::memcpy(grown, buf, static_cast<size_t>(line_len) + 2);
  buf = grown;
  ptr = buf + offset;
  line_len *= 2;
}

bool s_get_line_keeps_lone_cr = false;
bool s_get_line_cr_ends_line = false;
bool s_get_line_cut_at_nul = false;
bool s_get_line_script_start = false;
bool s_get_line_utf16_mark = false;

char *s_get_line(s_evaluator *ev) {
  s_connection *con = cur_con;
  long n = 0;
  bool newline = false;
  S_newio_FILE *from = nullptr;  // the stream the line's end came from
  bool from_nl = false;          // and whether it ended with a newline
  s_get_line_cut_at_nul = false;
  if (con && con == clipboard_connection) setup_clipboard_input(con, ev);
  if (con && con->rfile != cur_stream) cur_stream = con->rfile;
  // pending push-back text first
  if (con && con->put_back_len > 0) {
    long k = 0;
    const char *p = con->put_back_ptr;
    long len = con->put_back_len;
    // (a carriage return last in the text may be the first of a pair whose
    // newline is still in the stream)
    while (k < len && p[k] != '\n' && !(s_get_line_cr_ends_line && p[k] == '\r' && k + 1 < len && p[k + 1] != '\n'))
      put_char(n++, p[k++], ev);
    if (k < len) {
      newline = true;
      k++;
    }
    pop_back_text(con, k, ev);
    save_if_copy(con, ev);
  }
  if (!newline && cur_stream && !(con && con == clipboard_connection)) {
    if (con) {
      con->incomplete = 0;
      if (con->cur_mode == 2) ok_for_read(con, 1, 0, ev);
    }
    errno = 0;
    int nl = 0;
    n = S_newio_read_line(cur_stream, &buf, n, &line_len, grow_buffer, ev, &nl);
    from = cur_stream;
    if (nl) {
      newline = true;
      from_nl = true;
      n--;  // the newline goes back on below
    }
    if (!newline) {
      bool eof = (cur_stream->flags & S_NEWIO_EOF) || errno == 0;
      if (con && con->mode > 0 && (con->mode & CON_NONBLOCK) && (errno == EAGAIN || eof)) {
        con->incomplete = static_cast<int>(n + 1);
        if (n > 0) {
          buf[n] = '\0';
          push_back_text(buf, con, 0, 0, ev);
          save_if_copy(con, ev);
          n = 0;
        }
        S_newio_clearerr(cur_stream);
      } else if (!eof) {
        io_con = con;
        io_err("Input error \"", cur_stream, ev);
      } else if (n > 0 && s_warn_about_incomplete_last_line && con) {
        con_warn(con, "incomplete last line");
      }
      cur_stream = nullptr;
      opened_here = 0;
    }
  }
  if (s_get_line_script_start) {
    s_get_line_script_start = false;
    const unsigned char *u = reinterpret_cast<const unsigned char *>(buf);
    if (!from) {
      // (a line from push-back text does not begin a file)
    } else if (n >= 3 && u[0] == 0xEF && u[1] == 0xBB && u[2] == 0xBF) {
      std::memmove(buf, buf + 3, static_cast<size_t>(n - 3));
      n -= 3;
    } else if (n >= 2 && ((u[0] == 0xFF && u[1] == 0xFE) || (u[0] == 0xFE && u[1] == 0xFF))) {
      s_get_line_utf16_mark = true;
    } else if (n >= 4 && u[0] == 0 && u[1] == 0 && u[2] == 0xFE && u[3] == 0xFF) {
      s_get_line_utf16_mark = true;
    }
  }
  if (n > 0 && !s_get_line_utf16_mark) {
    // A NUL byte would end the line's text early and leave what follows it
    // (the newline too) to be read as part of the next field or line: the
    // line ends at the NUL, with a warning that says what was dropped.
    if (const void *z = std::memchr(buf, '\0', static_cast<size_t>(n))) {
      long line_no = from ? static_cast<long>(from->n_eols) + (from_nl ? 0 : 1) : 0;
      // once for a stream read on from line to line (a binary file would
      // give one for every line)
      static const void *warned_stream = nullptr;
      static long warned_line = 0;
      if (!line_no || from != warned_stream || line_no <= warned_line) warn_nul_line(con, line_no);
      warned_stream = from;
      warned_line = line_no;
      n = static_cast<const char *>(z) - buf;
      newline = true;
      s_get_line_cut_at_nul = true;
    }
  }
  if (s_get_line_cr_ends_line && con && n > 1) {
    // a lone carriage return ends the line; the rest is read next
    if (const void *r = std::memchr(buf, '\r', static_cast<size_t>(n - 1))) {
      long k = static_cast<const char *>(r) - buf;
      long m = n;
      if (newline) put_char(m++, '\n', ev);
      put_char(m, '\0', ev);
      push_back_text(buf + k + 1, con, 0, 1, ev);
      save_if_copy(con, ev);
      n = k;
      newline = true;
    }
  }
  put_char(n, '\n', ev);
  buf[n + 1] = '\0';
  if (n == 0 && !newline) return nullptr;
  // a line of the standard input is repeated on the echo stream
  if (cur_stream && !(con && con == clipboard_connection)) echo_input_line(buf, cur_stream, ev);
  if (s_get_line_keeps_lone_cr) {
    // only the carriage return of a carriage-return/newline pair goes
    if (n > 0 && buf[n - 1] == '\r') {
      buf[n - 1] = '\n';
      buf[n] = '\0';
    }
  } else {
    S_dos_string_to_unix(buf);
  }
  if (scan_widths_do) scan_widths_line(static_cast<long>(std::strlen(buf)) - 1, ev);
  return buf;
}

char *con_get_line(s_connection *con, long size, s_evaluator *ev) {
  new_buffer(size, ev);
  char *line;
  try {
    cur_con = update_connection(con, CON_READ, ev);
    opened_here = 0;
    cur_stream = cur_con->rfile;
    line = s_get_line(ev);
  } catch (...) {
    pop_buf_stack(ev);
    throw;
  }
  pop_buf_stack(ev);
  return line;
}

long con_read_lines(s_connection *con, long count, void (*take)(void *data, char *line), void *data,
                    s_evaluator *ev) {
  new_buffer(0, ev);
  long got = 0;
  try {
    cur_con = update_connection(con, CON_READ, ev);
    opened_here = 0;
    cur_stream = cur_con->rfile;
    while (count < 0 || got < count) {
      char *line = s_get_line(ev);
      if (!line) break;
      take(data, line);
      got++;
    }
  } catch (...) {
    pop_buf_stack(ev);
    throw;
  }
  pop_buf_stack(ev);
  return got;
}

namespace {
// A block for the strings of a character vector, as copy_strings makes it.
char *string_block(size_t n, s_evaluator *ev) {
  long size = static_cast<long>(n > 0 ? n : 1);
  if (!S_is_env_removable_char(ev)) return static_cast<char *>(S_alloc(size, 1, ev));
  char *block = static_cast<char *>(S_alloc_values_u(S_MODE_RAW, size, ev));
  s_mark_text_block(block);  // texts of a vector: never compacted away on their own
  return block;
}

// The newlines (bits of nl) and carriage returns (bits of cr) among 64 bytes.
inline void mask64(const char *p, uint64_t &nl, uint64_t &cr) {
  const __m128i n = _mm_set1_epi8('\n'), r = _mm_set1_epi8('\r');
  nl = cr = 0;
  for (int k = 0; k < 4; k++) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k));
    nl |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, n)))) << (16 * k);
    cr |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, r)))) << (16 * k);
  }
}

// Lines as their bytes arrive, in one pass over each stretch read (while it
// is still in the cache): every newline becomes the NUL that ends a string
// (carriage returns in the line dropped) and the string's start goes into
// `starts`, which `more` enlarges when full (false: it could not, and the
// line is lost; the reader reports that).  `line` is the start of the line
// not yet ended; the caller moves it when it copies that line elsewhere.
struct line_sink {
  char **starts = nullptr;
  long got = 0, room = 0;
  char *line = nullptr;
  bool cr = false;       // the line not yet ended has a carriage return
  bool failed = false;  // a line could not be stored
  long nul_line = 0;     // the line of the first NUL byte met (0: none)
  bool (*more)(line_sink &, void *) = nullptr;
  void *more_data = nullptr;

  void end_line(char *at) {
    *at = '\0';
    if (cr) S_dos_string_to_unix(line);
    if (got < room || (more(*this, more_data) && got < room))
      starts[got++] = line;
    else
      failed = true;
    line = at + 1;
    cr = false;
  }

  // A NUL byte among the bytes of a step (zeros: their bits, nl: the
  // step's newlines) ends its line's string early: the first one's line is
  // noted (before the step's lines are taken) for the reader's warning.
  void note_nul(uint64_t zeros, uint64_t nl) {
    if (nul_line || !zeros) return;
    uint64_t before = (uint64_t(1) << __builtin_ctzll(zeros)) - 1;
    nul_line = got + 1 + __builtin_popcountll(nl & before);
  }

  // scan's whole steps of 64 bytes with 32-byte compares where the
  // processor has them; returns where the steps end.
  __attribute__((target("avx2"))) char *scan_wide(char *p, char *end) {
    const __m256i n = _mm256_set1_epi8('\n'), r = _mm256_set1_epi8('\r'), zero = _mm256_setzero_si256();
    for (; end - p >= 64; p += 64) {
      __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
      __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p + 32));
      uint64_t nl = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, n))) |
                    static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, n)))) << 32;
      __m256i ra = _mm256_cmpeq_epi8(a, r), rb = _mm256_cmpeq_epi8(b, r);
      // one test for the rare bytes: a carriage return or a NUL in a or b
      __m256i odd = _mm256_or_si256(_mm256_or_si256(ra, rb), _mm256_cmpeq_epi8(_mm256_min_epu8(a, b), zero));
      uint64_t crs = 0;
      if (!_mm256_testz_si256(odd, odd)) {
        crs = static_cast<uint32_t>(_mm256_movemask_epi8(ra)) |
              static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(rb))) << 32;
        note_nul(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(a, zero))) |
                     static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(b, zero)))) << 32,
                 nl);
      }
      if (nl | crs) take(p, nl, crs);
    }
    return p;
  }

  // The lines ended by the newlines among the 64 bytes at p.
  void take(char *p, uint64_t nl, uint64_t crs) {
    while (nl) {
      int b = __builtin_ctzll(nl);
      uint64_t upto = (uint64_t(2) << b) - 1;  // the bits up to the newline (all when b is 63)
      if (crs & upto) cr = true;
      crs &= ~upto;
      end_line(p + b);
      nl &= nl - 1;
    }
    if (crs) cr = true;
  }

  void scan(char *p, char *end) {
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) p = scan_wide(p, end);
    uint64_t nl, crs, zeros;
    for (; end - p >= 64; p += 64) {
      mask64(p, nl, crs);
      if (!nul_line) {
        const __m128i z = _mm_setzero_si128();
        zeros = 0;
        for (int k = 0; k < 4; k++)
          zeros |= static_cast<uint64_t>(static_cast<uint32_t>(_mm_movemask_epi8(
                       _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(p + 16 * k)), z))))
                   << (16 * k);
        note_nul(zeros, nl);
      }
      if (nl | crs) take(p, nl, crs);
    }
    nl = crs = zeros = 0;
    for (int i = 0; p + i < end; i++) {
      if (p[i] == '\n') nl |= uint64_t(1) << i;
      if (p[i] == '\r') crs |= uint64_t(1) << i;
      if (p[i] == '\0') zeros |= uint64_t(1) << i;
    }
    note_nul(zeros, nl);
    take(p, nl, crs);
  }
};

// The result vector as the store of a sink: the lines go straight into it,
// and it grows (doubling) through the session's storage.
struct result_store {
  s_evaluator *ev;
  s_object *result = nullptr;

  // Room for at least `lines` strings in all.
  void reserve(line_sink &sink, long lines) {
    if (!result) {
      result = alcvec_u(S_MODE_CHARACTER, lines, ev);
      result->length = 0;  // nothing in it yet
    } else if (lines > result->nalloc) {
      result->value.Char = static_cast<char **>(
          S_realloc_values_u(result->value.Char, lines, S_MODE_CHARACTER, sink.got, ev));
      result->nalloc = lines;
    }
    sink.starts = result->value.Char;
    sink.room = result->nalloc;
  }
  static bool more(line_sink &sink, void *self) {
    static_cast<result_store *>(self)->reserve(sink, 2 * sink.got + 1024);
    return true;
  }
};

// Gives the pages holding n bytes at p their memory now, contents kept:
// one call rather than a fault per page, which costs far more on some
// machines.  Where the kernel cannot, each page is touched by a write of
// its own first byte.
void populate(void *at, size_t n) {
  if (!n) return;
  char *p = static_cast<char *>(at);
  const uintptr_t page = 4096;
  uintptr_t lo = reinterpret_cast<uintptr_t>(p) & ~(page - 1);
  uintptr_t hi = (reinterpret_cast<uintptr_t>(p) + n + page - 1) & ~(page - 1);
  static bool can = true;
  if (can && madvise(reinterpret_cast<void *>(lo), hi - lo, MADV_POPULATE_WRITE) == 0) return;
  if (errno == EINVAL) can = false;
  for (uintptr_t q = lo; q < hi; q += page) {
    volatile char *c = reinterpret_cast<char *>(q);
    *c = *c;
  }
}

// Line starts from an input of unknown size go straight into the data of
// the result: one block with room for far more lines than most inputs have
// (only the pages written take memory), so that it never has to be copied
// to a larger one.  Its pages are readied a stretch at a time ahead of the
// lines (one call rather than a fault per page, which costs far more on
// some machines), on huge pages beyond its first two megabytes (a short
// input keeps to small pages).  Once the count is known the rest of the
// room goes back.  Past its room the block grows.  Where no such block is
// to be had, the result grows by doubling, as for a file.
struct room_store {
  static constexpr long first_room = long(1) << 27;  // lines: a gigabyte of starts
  static constexpr size_t huge = size_t(2) << 20;
  s_evaluator *ev;
  char **data = nullptr;
  long room = 0;   // lines the block has room for
  long ready = 0;  // lines whose pages are readied
  bool plain = false;
  result_store doubling{ev};

  // a read that ends in an error gives the block back at once
  ~room_store() {
    if (data) free_block(data, ev);
  }

  static bool more(line_sink &sink, void *self) {
    room_store &s = *static_cast<room_store *>(self);
    if (s.plain) return result_store::more(sink, &s.doubling);
    if (!s.data) {
      s.data = static_cast<char **>(s_alloc_values_room(S_MODE_CHARACTER, 1024, first_room, s.ev));
      if (!s.data) {
        s.plain = true;
        return result_store::more(sink, &s.doubling);
      }
      s.room = first_room;
      uintptr_t at = reinterpret_cast<uintptr_t>(s.data);
      uintptr_t lo = (at + 2 * huge - 1) & ~(huge - 1), hi = (at + static_cast<uintptr_t>(s.room) * sizeof(char *)) & ~(huge - 1);
      if (hi > lo) madvise(reinterpret_cast<void *>(lo), hi - lo, MADV_HUGEPAGE);
    } else if (s.ready == s.room) {
      s.data = static_cast<char **>(s_fit_values_room(s.data, 2 * s.room, S_MODE_CHARACTER, s.ev));
      s.room *= 2;
    }
    // a megabyte of starts at most at a time, less while the input is short
    long next = std::min(s.room, s.ready + std::clamp(s.ready, long(1024), long(1) << 17));
    populate(s.data + s.ready, static_cast<size_t>(next - s.ready) * sizeof(char *));
    s.ready = next;
    sink.starts = s.data;
    sink.room = s.ready;
    return true;
  }

  // The result vector of the `got` lines stored.
  s_object *result(long got) {
    if (plain && doubling.result) return doubling.result;
    s_object *r;
    if (!data || got < (long(1) << 17)) {
      // a short result: copied to a block of its size
      r = alcvec_u(S_MODE_CHARACTER, got, ev);
      if (got) std::memcpy(r->value.Char, data, static_cast<size_t>(got) * sizeof(char *));
      if (data) free_block(data, ev);
      data = nullptr;
      return r;
    }
    long max_block = ev->_S_options ? ev->_S_options->Max_block : 0;
    if (max_block > 0 && got > max_block)
      S_error_ev(ev, "Trying to allocate a vector with too many elements (%ld)", got);
    char **fitted = static_cast<char **>(s_fit_values_room(data, got, S_MODE_CHARACTER, ev));
    data = nullptr;
    r = alcvec_u(S_MODE_CHARACTER, 0, ev);
    free_block(r->value.Char, ev);
    r->value.Char = fitted;
    r->nalloc = got;
    return r;
  }
};

// Newlines among n bytes.
size_t count_newlines(const char *p, size_t n) {
  size_t k = 0;
  uint64_t nl, cr;
  size_t i = 0;
  for (; n - i >= 64; i += 64) {
    mask64(p + i, nl, cr);
    k += static_cast<size_t>(__builtin_popcountll(nl));
  }
  for (; i < n; i++) k += p[i] == '\n';
  return k;
}

}  // namespace

s_object *con_read_all_lines(s_connection *con, s_evaluator *ev) {
  s_connection *c = update_connection(con, CON_READ, ev);
  cur_con = c;
  if (!c || c == clipboard_connection || c->put_back_len > 0 || scan_widths_do ||
      (c->mode > 0 && (c->mode & CON_NONBLOCK)))
    return nullptr;
  S_newio_FILE *stream = c->rfile;
  FILE *f = S_newio_plain_file(stream);
  if (!f) return nullptr;
  c->incomplete = 0;
  if (c->cur_mode == 2) ok_for_read(c, 1, 0, ev);
  // A regular file's bytes go straight into one block of strings (one byte
  // more: the last line may lack its newline).
  size_t expect = 0;
  bool regular = false;
  struct stat st;
  int fd = fileno(f);
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode)) {
    // a larger pipe: fewer and larger reads, fewer switches to the writer
    // and back (refused beyond the system's limit, which is harmless)
    (void)fcntl(fd, F_SETPIPE_SZ, 1 << 20);
  }
  if (fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    regular = true;
    off_t at = ftello(f);
    if (at >= 0 && st.st_size > at) expect = static_cast<size_t>(st.st_size - at);
  }
  bool eof = false;
  if (regular && !expect) {
    int next = getc(f);
    if (next == EOF) eof = true;
    else ungetc(next, f);
  }
  // The text goes into blocks of strings: a regular file's into one block
  // of its size; what a pipe gives (or a file beyond the size it had) into
  // blocks that grow from 64 KB to 64 MB (a few large blocks, not many
  // small ones), each starting with the unfinished line of the one before.
  // Each block is filled a megabyte at a time and every megabyte split into
  // lines as soon as it is read: a regular file's lines straight into the
  // result, sized from the first megabyte; other lines into a result with
  // room to grow (the size is unknown).
  constexpr size_t piece = size_t(1) << 20;
  line_sink sink;
  result_store direct{ev};
  room_store lines{ev};
  if (regular) {
    sink.more = result_store::more;
    sink.more_data = &direct;
  } else {
    sink.more = room_store::more;
    sink.more_data = &lines;
  }
  char *seg = nullptr;
  size_t cap = 0, used = 0, want = expect ? expect : size_t(1) << 16, got_bytes = 0;
  long blocks = 0;
  bool ended = false;  // a read gave less than asked: the input is at its end
  while (!eof) {
    if (used == cap) {
      size_t ncarry = seg ? static_cast<size_t>(seg + used - sink.line) : 0;
      size_t need = blocks == 0 && expect ? expect : std::max(want, 2 * ncarry + (size_t(1) << 16));
      char *next = string_block(need + 1, ev);  // a byte to spare for a last line's end
      if (ncarry) std::memcpy(next, sink.line, ncarry);
      sink.line = seg = next;
      used = ncarry;
      cap = need;
      want = blocks++ == 0 && expect ? size_t(1) << 16 : std::min(2 * want, size_t(64) << 20);
    }
    size_t ask = std::min(piece, cap - used);
    char *p = seg + used;
    // Fresh memory is cleared by the kernel at its first use; from a pipe
    // that is done before the read, outside the pipe's lock (not once a
    // read came short: the next most likely finds the end).
    if (!regular && !ended) populate(p, ask);
    errno = 0;
    size_t k = fread(p, 1, ask, f);
    if (k == 0) break;
    ended = k < ask;
    if (regular && !direct.result) {
      // room for the lines this first stretch suggests (the whole file's),
      // at least a few thousand
      double per = static_cast<double>(count_newlines(p, k)) / static_cast<double>(k);
      double total = expect ? per * static_cast<double>(expect) * 1.05 : per * (1 << 22);
      long lines = static_cast<long>(std::min(total, 1e15)) + 4096;
      if (expect) lines = std::min(lines, static_cast<long>(expect) + 1);
      direct.reserve(sink, lines);
    }
    used += k;
    got_bytes += k;
    stream->n_bytes += k;
    sink.scan(p, p + k);
    if (expect && blocks == 1 && used == cap) {
      // the file's size is read: at its end unless it grew meanwhile
      int next = getc(f);
      if (next == EOF) eof = true;
      else ungetc(next, f);
    }
  }
  if (sink.got > 0)
    stream->n_bytes_since_eol = static_cast<size_t>(seg + used - sink.line);
  else
    stream->n_bytes_since_eol += got_bytes;
  stream->n_eols += static_cast<size_t>(sink.got);
  bool failed = ferror(f) != 0;
  S_newio_seteflags(stream, 0);
  if (failed) {
    io_con = c;
    io_err("Input error \"", stream, ev);
  }
  // A last line without its newline ends in the byte its block keeps spare.
  bool unfinished = seg && sink.line < seg + used;
  if (unfinished) sink.end_line(seg + used);
  if (sink.failed) S_error_ev(ev, "Unable to obtain requested dynamic memory");
  s_object *result = regular ? direct.result : lines.result(sink.got);
  if (!result) result = alcvec_u(S_MODE_CHARACTER, sink.got, ev);
  // a NUL byte ended its line's string there: the first one is reported
  if (sink.nul_line) warn_nul_line(c, sink.nul_line);
  if (unfinished && s_warn_about_incomplete_last_line) con_warn(c, "incomplete last line");
  result->length = sink.got;
  // strings laid end to end in one block count as packed, as copy_strings
  // leaves them
  if (S_is_env_removable_char(ev) && sink.got > 0 && blocks == 1) S_set_arena_why(result, S_WHY_PACKED_STRINGS, ev);
  cur_stream = nullptr;
  opened_here = 0;
  return result;
}

void con_get_all(s_connection *con, long size, s_evaluator *ev) {
  new_buffer(size, ev);
  try {
    cur_con = update_connection(con, CON_READ, ev);
    opened_here = 0;
    cur_stream = cur_con->rfile;
    long n = 0;
    int c;
    errno = 0;
    while (cur_stream && (c = ok_getc(cur_stream, ev)) != -1) put_char(n++, c, ev);
    if (cur_stream && (errno == EAGAIN || (cur_stream->flags & S_NEWIO_EOF) || errno == 0)) {
      cur_con->incomplete = static_cast<int>(n + 1);
      if (n > 0) {
        buf[n] = '\0';
        push_back_text(buf, cur_con, 0, cur_con == clipboard_connection, ev);
        save_connection(cur_con, ev);
      }
      S_newio_clearerr(cur_stream);
    } else if (cur_stream) {
      io_con = cur_con;
      io_err("Input error \"", cur_stream, ev);
    }
  } catch (...) {
    pop_buf_stack(ev);
    throw;
  }
  pop_buf_stack(ev);
}

s_connection *con_setup_input(s_object *obj, int *opened, s_evaluator *ev) {
  int flag = 0;
  s_connection *con = open_connection(nullptr, obj, CON_READ, &flag, ev->_standard_connections[0], ev);
  cur_con = con;
  opened_here = flag;
  if (opened) *opened = flag;
  if (!is_open_con(con, CON_READ, 0, ev)) con_err(con, "failed to open the connection for read");
  if (flag) last_con_ptr = con;
  cur_stream = con->rfile;
  buf = static_cast<char *>(S_alloc(4098, 1, ev));
  line_len = 4096;
  buf[4096] = '\n';
  ptr = buf + 4096;
  file_eof = 0;
  terminal_input_ended = false;
  return con;
}

int igets(int keep_blank, s_evaluator *ev) {
  for (;;) {
    if (terminal_input_ended) {  // (its line end was shown as it was read)
      terminal_input_ended = false;
      file_eof = 1;
      return -1;
    }
    bool terminal = false;
    if (ev->_cur_interact && ev->_standard_connections[0] && cur_stream == ev->_standard_connections[0]->rfile) {
      char prompt[40];
      std::snprintf(prompt, sizeof prompt, "%ld: ", iitem);
      command_prompt(prompt, ev->_S_stderr);
      terminal = isatty(0) != 0;
    }
    buf[line_len] = '\n';
    iline++;
    char *line = s_get_line(ev);
    // (a line read to the input's end leaves no stream to read on)
    if (terminal && line && cur_stream == nullptr) terminal_input_ended = true;
    if (!line || (exit_on_empty && line[0] == '\n')) {
      file_eof = 1;
      return -1;
    }
    ptr = line;
    while (*ptr == ' ' || *ptr == '\t' || *ptr == '\v' || *ptr == '\f' || *ptr == '\r') ptr++;
    if (*ptr == '\n' && !keep_blank) continue;
    ptr = line + 1;
    return static_cast<unsigned char>(line[0]);
  }
}

int skip_lines(long count, s_evaluator *ev) {
  long k = 0;
  while (k < count && igets(1, ev) != -1) k++;
  static char empty[1] = {0};
  ptr = empty;
  return count >= 0 && k == count ? 1 : 0;
}

void command_prompt(const char *text, S_newio_FILE *stream) {
  set_history_prompt();
  S_newio_fputs(text, stream);
  ok_flush(stream, S_evaluator);
}

void S_readline(char **line, s_int *status, char **prompt) {
  s_evaluator *ev = S_evaluator;
  if (ev->_cur_interact && prompt && *prompt) command_prompt(*prompt, ev->_S_stderr);
  long size = 8192, n = 0;
  char *b = static_cast<char *>(S_alloc(size, 1, ev));
  int c;
  bool ended = false;
  for (;;) {
    c = S_newio_getc(S_newio_stdin);
    if (c == -1) {
      ended = true;
      break;
    }
    if (c == '\n') break;
    if (n + 1 >= size) {
      char *g = static_cast<char *>(S_alloc(2 * size, 1, ev));
      std::memcpy(g, b, static_cast<size_t>(n));
      b = g;
      size *= 2;
    }
    b[n++] = static_cast<char>(c);
  }
  b[n] = '\0';
  *line = b;
  if (ended || n == 0) *status = -1;
}

void S_dos_string_to_unix(char *text) {
  if (!text) return;
  char *to = text;
  for (char *from = text; *from; from++)
    if (*from != '\r') *to++ = *from;
  *to = '\0';
}

void S_set_s_warn_about_incomplete_last_line(s_int *value) {
  s_int old = s_warn_about_incomplete_last_line;
  if (*value >= 0) s_warn_about_incomplete_last_line = *value;
  *value = old;
}
