/*
 * line_reader.cpp — reading lines from connections.
 *
 * One process-wide line-reader state (the connection being read, its
 * stream, the line buffer and the field reader's position in it) serves
 * the language's line reading, the parser's reader and scan.  Every line
 * handed out ends with a newline and a NUL; carriage returns are removed.
 * Push-back text is read before the stream.  On a non-blocking
 * connection a partial last line is held back as push-back text until
 * the rest arrives, and the read answers end of input for now.
 *
 * con_get_line makes a fresh buffer in the current storage frame for each
 * call (so a caller may keep the line) and puts the previous buffer back
 * afterwards, so a nested read leaves an outer scan's buffer alone.
 */
#include "core/connections/connection.h"
#include "core/connections/line_state.h"
#include "core/connections/clipboard.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <cstring>
#include <cstdint>
#include <vector>

#include <emmintrin.h>

#include "core/connections/host_services.h"
#include "core/evaluator/errors.h"
#include "core/evaluator/evaluator.h"
#include "core/memory/alloc.h"
#include "core/memory/compact.h"

s_int s_warn_about_incomplete_last_line = 0;
s_connection *cur_con = nullptr;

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

// Saves the reader buffer and makes a fresh one of `size` bytes.
saved_buffer new_buffer(long size, s_evaluator *ev) {
  saved_buffer saved{buf, ptr, line_len};
  if (size <= 2) size = 4098;
  buf = static_cast<char *>(S_alloc(size, 1, ev));
  line_len = size - 2;
  buf[line_len] = '\n';
  ptr = buf + line_len;
  return saved;
}

void restore_buffer(const saved_buffer &s) {
  buf = s.buf;
  ptr = s.ptr;
  line_len = s.line_len;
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

char *s_get_line(s_evaluator *ev) {
  s_connection *con = cur_con;
  long n = 0;
  bool newline = false;
  if (con && con == clipboard_connection) setup_clipboard_input(con, ev);
  if (con && con->rfile != cur_stream) cur_stream = con->rfile;
  // pending push-back text first
  if (con && con->put_back_len > 0) {
    long k = 0;
    const char *p = con->put_back_ptr;
    while (k < con->put_back_len && p[k] != '\n') put_char(n++, p[k++], ev);
    if (k < con->put_back_len) {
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
    if (nl) {
      newline = true;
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
  put_char(n, '\n', ev);
  buf[n + 1] = '\0';
  if (n == 0 && !newline) return nullptr;
  S_dos_string_to_unix(buf);
  if (scan_widths_do) scan_widths_line(static_cast<long>(std::strlen(buf)) - 1, ev);
  return buf;
}

char *con_get_line(s_connection *con, long size, s_evaluator *ev) {
  saved_buffer saved = new_buffer(size, ev);
  cur_con = update_connection(con, CON_READ, ev);
  opened_here = 0;
  cur_stream = cur_con->rfile;
  char *line;
  try {
    line = s_get_line(ev);
  } catch (...) {
    restore_buffer(saved);
    throw;
  }
  restore_buffer(saved);
  return line;
}

long con_read_lines(s_connection *con, long count, void (*take)(void *data, char *line), void *data,
                    s_evaluator *ev) {
  saved_buffer saved = new_buffer(0, ev);
  cur_con = update_connection(con, CON_READ, ev);
  opened_here = 0;
  cur_stream = cur_con->rfile;
  long got = 0;
  try {
    while (count < 0 || got < count) {
      char *line = s_get_line(ev);
      if (!line) break;
      take(data, line);
      got++;
    }
  } catch (...) {
    restore_buffer(saved);
    throw;
  }
  restore_buffer(saved);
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
    uint64_t nl, crs;
    for (; end - p >= 64; p += 64) {
      mask64(p, nl, crs);
      if (nl | crs) take(p, nl, crs);
    }
    nl = crs = 0;
    for (int i = 0; p + i < end; i++) {
      if (p[i] == '\n') nl |= uint64_t(1) << i;
      if (p[i] == '\r') crs |= uint64_t(1) << i;
    }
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
// machines.  Where the kernel cannot, each page takes a locked add of
// zero, which changes nothing even while another thread writes there.
void populate(void *at, size_t n) {
  if (!n) return;
  char *p = static_cast<char *>(at);
  const uintptr_t page = 4096;
  uintptr_t lo = reinterpret_cast<uintptr_t>(p) & ~(page - 1);
  uintptr_t hi = (reinterpret_cast<uintptr_t>(p) + n + page - 1) & ~(page - 1);
  static std::atomic<bool> can{true};
  if (can.load(std::memory_order_relaxed) &&
      madvise(reinterpret_cast<void *>(lo), hi - lo, MADV_POPULATE_WRITE) == 0)
    return;
  if (errno == EINVAL) can.store(false, std::memory_order_relaxed);
  for (uintptr_t q = lo; q < hi; q += page) __atomic_fetch_add(reinterpret_cast<char *>(q), 0, __ATOMIC_RELAXED);
}

// Line starts from an input of unknown size, kept outside the session's
// storage while it is read (a helper thread may be storing them) in a
// private mapping: a large stretch of address space reserved at once
// (only what is used takes memory), on huge pages beyond its first two
// megabytes (a short input keeps to small pages; on some machines each
// small page first used costs far more than its share of a huge one);
// beyond that stretch it grows in place, without copying or clearing.
// The result vector is made once at the end, of the size then known.
struct scratch_store {
  static constexpr size_t huge = size_t(2) << 20, reserve = size_t(1) << 30;
  void *base = nullptr;
  size_t bytes = 0;

  ~scratch_store() {
    if (base) munmap(base, bytes);
  }
  bool first() {
    void *p = mmap(nullptr, reserve + huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p == MAP_FAILED) {
      p = mmap(nullptr, huge, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
      if (p == MAP_FAILED) return false;
      base = p;
      bytes = huge;
      return true;
    }
    // a start on a huge-page boundary, the rest given back
    uintptr_t at = reinterpret_cast<uintptr_t>(p), lo = (at + huge - 1) & ~(huge - 1);
    if (lo > at) munmap(p, lo - at);
    if (lo + reserve < at + reserve + huge) munmap(reinterpret_cast<void *>(lo + reserve), at + huge - lo);
    base = reinterpret_cast<void *>(lo);
    bytes = reserve;
    madvise(static_cast<char *>(base) + huge, reserve - huge, MADV_HUGEPAGE);
    return true;
  }
  static bool more(line_sink &sink, void *self) {
    scratch_store &s = *static_cast<scratch_store *>(self);
    if (!s.base) {
      if (!s.first()) return false;
    } else {
      void *p = mremap(s.base, s.bytes, 2 * s.bytes, MREMAP_MAYMOVE);
      if (p == MAP_FAILED) return false;
      s.base = p;
      s.bytes *= 2;
    }
    sink.starts = static_cast<char **>(s.base);
    sink.room = static_cast<long>(s.bytes / sizeof(char *));
    return true;
  }
};

// A helper thread for a long read of unknown size.  It keeps the next few
// megabytes of the block being read populated (the kernel clears each new
// page at its first use; done inside a read from a pipe that clearing
// happens under the pipe's lock, and the writer waits too), and splits
// into lines what the reader has read, so that splitting overlaps the
// transfer.  The reader's part: `reading` before each read, `read_to`
// after it, `new_block` when it goes on in a new block, and `drain` before
// it touches the sink itself (at the end).  The helper touches only memory
// the reader owns until the helper is stopped (at the latest by the
// destructor, also when an error unwinds the read); it never blocks but on
// its own lock, so stopping it is quick.
class read_helper {
 public:
  static constexpr size_t step = size_t(2) << 20, reach = size_t(8) << 20;

  explicit read_helper(line_sink &sink) : sink_(sink) {
    // no signal handler may run on the helper
    sigset_t all, old;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, &old);
    try {
      helper_ = std::thread([this] { run(); });
    } catch (...) {
      // no thread: the reader does all of it
    }
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
  }
  ~read_helper() {
    {
      std::lock_guard<std::mutex> hold(m_);
      quit_ = true;
    }
    work_.notify_one();
    if (helper_.joinable()) helper_.join();
  }
  read_helper(const read_helper &) = delete;
  read_helper &operator=(const read_helper &) = delete;

  bool running() const { return helper_.joinable(); }

  // The reader is about to read n bytes at `at`, in a block ending at
  // `end`: what the helper has not populated of them the reader does now,
  // and the helper goes on from there.
  void reading(char *at, size_t n, char *end) {
    char *upto = at + n, *from;
    {
      std::lock_guard<std::mutex> hold(m_);
      if (end != end_ || done_ < at || done_ > end) done_ = at;  // a new block
      end_ = end;
      from = done_;
      if (done_ < upto) done_ = upto;
      at_ = upto;
    }
    work_.notify_one();
    if (from < upto) populate(from, static_cast<size_t>(upto - from));
  }

  // The bytes from where the sink stands (the end of the last stretch
  // given, or `from` after a drain) up to `to` are read.  True when the
  // helper has stopped at a line too long for the room left for it (see
  // new_block).
  bool read_to(char *from, char *to) {
    bool stuck;
    {
      std::lock_guard<std::mutex> hold(m_);
      if (has_next_) {
        next_to_ = to;
      } else {
        if (split_at_ == split_to_) split_at_ = from;
        split_to_ = to;
      }
      stuck = stuck_;
    }
    work_.notify_one();
    return stuck;
  }

  // The reader goes on in a new block whose text starts at `from`, after
  // room for the line not yet ended from `room` on: the helper moves that
  // line there when it comes to the end of the block before (the reader
  // need not wait for it), unless the line is longer than the room; then
  // it stops and drain says so.  One new block at a time: the reader
  // drains first when the helper has not yet come to the last one.
  bool handing_over() {
    std::lock_guard<std::mutex> hold(m_);
    return has_next_;
  }
  void new_block(char *room, char *from) {
    {
      std::lock_guard<std::mutex> hold(m_);
      next_room_ = room;
      next_from_ = next_to_ = from;
      has_next_ = true;
    }
    work_.notify_one();
  }

  // The reader has put the line not yet ended and what followed it into a
  // block of their size: the helper goes on from `from` to `to`.
  void resume(char *from, char *to) {
    {
      std::lock_guard<std::mutex> hold(m_);
      stuck_ = has_next_ = false;
      split_at_ = from;
      split_to_ = to;
    }
    work_.notify_one();
  }

  // Copies n bytes, the helper one half and the caller the other (the
  // first use of fresh memory is slow on some machines; two go faster).
  void copy(void *to, const void *from, size_t n) {
    size_t half = n / 2;
    {
      std::lock_guard<std::mutex> hold(m_);
      copy_to_ = static_cast<char *>(to) + half;
      copy_from_ = static_cast<const char *>(from) + half;
      copy_n_ = n - half;
    }
    work_.notify_one();
    std::memcpy(to, from, half);
    std::unique_lock<std::mutex> hold(m_);
    split_done_.wait(hold, [this] { return copy_n_ == 0; });
  }

  // Waits until all that was read is split; true when instead the helper
  // stopped at a line too long for the room left for it (see new_block).
  bool drain() {
    std::unique_lock<std::mutex> hold(m_);
    split_done_.wait(hold, [this] { return stuck_ || (split_at_ == split_to_ && !splitting_ && !has_next_); });
    return stuck_;
  }

 private:
  void run() {
    std::unique_lock<std::mutex> hold(m_);
    for (;;) {
      work_.wait(hold, [this] {
        return quit_ || copy_n_ || split_at_ != split_to_ || (has_next_ && !stuck_) || populate_due();
      });
      if (quit_) return;
      if (copy_n_) {
        hold.unlock();
        std::memcpy(copy_to_, copy_from_, copy_n_);
        hold.lock();
        copy_n_ = 0;
        split_done_.notify_one();
      } else if (populate_due() && (split_at_ == split_to_ || done_ < at_ + 2 * step)) {
        // the next reads waiting on fresh pages would hold up the writer:
        // these first; further ahead when there is nothing to split
        char *from = done_, *to = std::min({end_, from + step, at_ + reach});
        done_ = to;  // claimed: the reader will not populate it again
        hold.unlock();
        populate(from, static_cast<size_t>(to - from));
        hold.lock();
      } else if (split_at_ == split_to_) {
        if (!has_next_ || stuck_) continue;
        // at the end of a block: its unfinished line goes before the next
        size_t n = static_cast<size_t>(split_to_ - sink_.line);
        if (n > static_cast<size_t>(next_from_ - next_room_)) {
          stuck_ = true;
          split_done_.notify_one();
          continue;
        }
        char *line = next_from_ - n;
        splitting_ = true;
        hold.unlock();
        std::memmove(line, sink_.line, n);
        sink_.line = line;
        hold.lock();
        splitting_ = has_next_ = false;
        split_at_ = next_from_;
        split_to_ = next_to_;
        if (split_at_ == split_to_) split_done_.notify_one();
      } else {
        char *from = split_at_, *to = split_to_;
        splitting_ = true;
        hold.unlock();
        sink_.scan(from, to);
        hold.lock();
        splitting_ = false;
        split_at_ = to;
        if (split_at_ == split_to_) split_done_.notify_one();
      }
    }
  }
  bool populate_due() const { return end_ && done_ < std::min(end_, at_ + reach); }

  line_sink &sink_;
  std::mutex m_;
  std::condition_variable work_, split_done_;
  char *at_ = nullptr, *end_ = nullptr, *done_ = nullptr;  // populating
  char *split_at_ = nullptr, *split_to_ = nullptr;         // splitting
  char *next_room_ = nullptr, *next_from_ = nullptr, *next_to_ = nullptr;  // the new block
  bool has_next_ = false, stuck_ = false, splitting_ = false, quit_ = false;
  char *copy_to_ = nullptr;
  const char *copy_from_ = nullptr;
  size_t copy_n_ = 0;
  std::thread helper_;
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
  // result, sized from the first megabyte; other lines into a scratch store
  // (the size is unknown), and once the input is long by a helper thread
  // while the next megabyte is read.
  constexpr size_t piece = size_t(1) << 20;
  line_sink sink;
  result_store direct{ev};
  scratch_store scratch;
  if (regular) {
    sink.more = result_store::more;
    sink.more_data = &direct;
  } else {
    sink.more = scratch_store::more;
    sink.more_data = &scratch;
  }
  std::optional<read_helper> helper;
  char *seg = nullptr;
  size_t cap = 0, used = 0, want = expect ? expect : size_t(1) << 16, got_bytes = 0;
  long blocks = 0;
  // With the helper a new block keeps room for the unfinished line of the
  // one before in front (the helper moves it there); a longer one, and
  // what was read after it, the reader moves into a block of their size.
  constexpr size_t room = size_t(64) << 10;
  char *block_end = nullptr;  // where the text of the block before ends
  auto unstick = [&] {
    size_t ncarry = static_cast<size_t>(block_end - sink.line), have = used - room;
    size_t need = std::max(want, 2 * (ncarry + have) + (size_t(1) << 16));
    char *next = string_block(need + 1, ev);
    std::memcpy(next, sink.line, ncarry);
    std::memcpy(next + ncarry, seg + room, have);
    sink.line = seg = next;
    used = ncarry + have;
    cap = need;
    helper->resume(next + ncarry, next + used);
  };
  while (!eof) {
    if (used == cap && helper) {
      if (helper->handing_over() && helper->drain()) unstick();
      if (used == cap) {
        block_end = seg + used;
        char *next = string_block(room + want + 1, ev);
        seg = next;
        used = room;
        cap = room + want;
        want = std::min(2 * want, size_t(64) << 20);
        blocks++;
        helper->new_block(next, next + room);
      }
    }
    if (used == cap) {
      size_t ncarry = seg ? static_cast<size_t>(seg + used - sink.line) : 0;
      size_t need = blocks == 0 && expect ? expect : std::max(want, 2 * ncarry + (size_t(1) << 16));
      char *next = string_block(need + 1, ev);  // a byte to spare for a last line's end
      if (ncarry) std::memcpy(next, sink.line, ncarry);
      sink.line = seg = next;
      used = ncarry;
      cap = need;
      want = blocks++ == 0 && expect ? size_t(1) << 16 : std::min(2 * want, size_t(64) << 20);
      if (!regular && !helper && cap >= (size_t(4) << 20)) {
        helper.emplace(sink);
        if (!helper->running()) helper.reset();
      }
    }
    size_t ask = std::min(piece, cap - used);
    char *p = seg + used;
    // Fresh memory is cleared by the kernel at its first use; from a pipe
    // that is done before the read, outside the pipe's lock.
    if (helper)
      helper->reading(p, ask, seg + cap);
    else if (!regular)
      populate(p, ask);
    errno = 0;
    size_t k = fread(p, 1, ask, f);
    if (k == 0) break;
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
    if (!helper)
      sink.scan(p, p + k);
    else if (helper->read_to(p, p + k))
      unstick();
    if (expect && blocks == 1 && used == cap) {
      // the file's size is read: at its end unless it grew meanwhile
      int next = getc(f);
      if (next == EOF) eof = true;
      else ungetc(next, f);
    }
  }
  if (helper && helper->drain()) {
    unstick();
    helper->drain();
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
  s_object *result = direct.result;
  if (!result) {
    result = alcvec_u(S_MODE_CHARACTER, sink.got, ev);
    size_t bytes = static_cast<size_t>(sink.got) * sizeof(char *);
    if (helper && bytes >= (size_t(1) << 20))
      helper->copy(result->value.Char, sink.starts, bytes);
    else if (bytes)
      std::memcpy(result->value.Char, sink.starts, bytes);
  }
  helper.reset();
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
  saved_buffer saved = new_buffer(size, ev);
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
    restore_buffer(saved);
    io_err("Input error \"", cur_stream, ev);
  }
  restore_buffer(saved);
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
  return con;
}

int igets(int keep_blank, s_evaluator *ev) {
  for (;;) {
    if (ev->_cur_interact && ev->_standard_connections[0] && cur_stream == ev->_standard_connections[0]->rfile) {
      char prompt[40];
      std::snprintf(prompt, sizeof prompt, "%ld: ", iitem);
      command_prompt(prompt, ev->_S_stderr);
    }
    buf[line_len] = '\n';
    iline++;
    char *line = s_get_line(ev);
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

void echo_to_input(s_evaluator *) {}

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
