// Large buffers of the format readers and writers: anonymous memory that
// asks for large pages, so that tens of megabytes cost a few page faults.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace dcv {

// One mapping of anonymous memory (at most kKeptMax bytes) kept when its
// user is done with it, for the next reader or writer of the process: its
// pages are had already (a fresh page costs a fault, a large page its
// clearing: microseconds a page on some systems), so a program that
// converts file after file pays for them once.  Its contents are whatever
// the last user left there.
constexpr size_t kKeptMax = size_t(2) << 20;

struct kept_mapping {
  std::mutex lock;
  void *p = nullptr;
  size_t n = 0;
};

inline kept_mapping &kept() {
  static kept_mapping k;
  return k;
}

// The kept mapping when it has at least `at_least` bytes (its size in *n),
// taken by the caller; else null, and the mapping stays kept.
inline void *take_kept_block(size_t at_least, size_t *n) {
  kept_mapping &k = kept();
  std::lock_guard<std::mutex> hold(k.lock);
  if (!k.p || k.n < at_least) return nullptr;
  void *p = k.p;
  *n = k.n;
  k.p = nullptr, k.n = 0;
  return p;
}

// Keeps the mapping p of n bytes (the larger when one is kept already, the
// other unmapped); one of more than kKeptMax bytes is unmapped.
inline void keep_block(void *p, size_t n) {
  if (n > kKeptMax) {
    munmap(p, n);
    return;
  }
  kept_mapping &k = kept();
  std::unique_lock<std::mutex> hold(k.lock);
  if (k.p && k.n >= n) {
    hold.unlock();
    munmap(p, n);
    return;
  }
  void *was = k.p;
  size_t was_n = k.n;
  k.p = p, k.n = n;
  hold.unlock();
  if (was) munmap(was, was_n);
}

// The large pages (2 MiB) that free blocks of the page allocator hold, from
// the text of /proc/buddyinfo: each line "Node N, zone NAME c0 c1 ..." counts
// the zone's free blocks of 2^k pages of `page` bytes; a block of order k at
// or above a large page's holds 2^(k - order) of them.  The DMA zone is left
// out (ordinary memory does not come from it).  -1 when the text names no
// zone.
inline long large_pages_in_buddyinfo(const char *text, size_t n, size_t page) {
  int order = 0;
  while (order < 30 && (page << order) < (size_t(2) << 20)) order++;
  const char *p = text, *const end = text + n;
  long pages = 0;
  bool any = false;
  while (p < end) {
    const char *eol = static_cast<const char *>(memchr(p, '\n', static_cast<size_t>(end - p)));
    if (!eol) eol = end;
    const char *z = nullptr;
    for (const char *q = p; q + 5 <= eol; q++)
      if (memcmp(q, "zone ", 5) == 0) {
        z = q + 5;
        break;
      }
    if (z) {
      while (z < eol && *z == ' ') z++;
      const char *name = z;
      while (z < eol && *z != ' ') z++;
      const bool dma = z - name == 3 && memcmp(name, "DMA", 3) == 0;
      any = true;
      for (int k = 0; z < eol; k++) {
        while (z < eol && *z == ' ') z++;
        if (z == eol || *z < '0' || *z > '9') break;
        long c = 0;
        while (z < eol && *z >= '0' && *z <= '9') c = c < (1L << 40) ? c * 10 + (*z++ - '0') : (z++, c);
        if (!dma && k >= order && k - order < 20) pages += c << (k - order);
      }
    }
    p = eol + 1;
  }
  return any ? pages : -1;
}

// The file the census of free blocks is read from.
inline const char *&buddyinfo_path() {
  static const char *path = "/proc/buddyinfo";
  return path;
}

// Whether `want` large pages can be had without the kernel first moving
// pages about to free them (a fault of a large page then waits for the
// compaction: milliseconds).  True when the census cannot be read, as if
// it said yes.
inline bool large_pages_free(size_t want) {
  const int fd = open(buddyinfo_path(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return true;
  // The census comes whole in one read (a few hundred bytes a node); one
  // longer than the buffer is counted as far as it goes.
  char text[4096];
  const ssize_t k = read(fd, text, sizeof text);
  close(fd);
  const size_t n = k > 0 ? static_cast<size_t>(k) : 0;
  const long pages = large_pages_in_buddyinfo(text, n, static_cast<size_t>(sysconf(_SC_PAGESIZE)));
  return pages < 0 || static_cast<size_t>(pages) >= want;
}

// A growing array of fixed-size words: a column gathered by a writer until
// the file is laid out at the end, or a large block a reader keeps.  Past
// 1 MiB it lives in its own mapping (the kept one when there is one), in
// large pages where the system grants them, and grows by remapping: a
// column of millions of values costs a few page faults and no copies.  A
// column that cannot grow is marked failed and keeps what it has.
template <class T>
class gather {
 public:
  gather() = default;
  gather(const gather &) = delete;
  gather &operator=(const gather &) = delete;
  gather(gather &&o) noexcept { *this = static_cast<gather &&>(o); }
  gather &operator=(gather &&o) noexcept {
    if (this != &o) {
      release();
      p_ = o.p_, n_ = o.n_, cap_ = o.cap_, mapped_ = o.mapped_, failed_ = o.failed_;
      o.p_ = nullptr, o.n_ = o.cap_ = 0, o.mapped_ = o.failed_ = false;
    }
    return *this;
  }
  ~gather() { release(); }

  void reserve(size_t n) {
    if (n > cap_) grow(n);
  }
  void push_back(T x) {
    if (n_ == cap_ && !grow(n_ + 1)) return;
    p_[n_++] = x;
  }
  // n elements, their contents undefined; null when they cannot be had.
  T *resize_uninit(size_t n) {
    if (n > cap_ && !grow(n)) return nullptr;
    n_ = n;
    return p_;
  }
  const T &operator[](size_t k) const { return p_[k]; }
  T *data() { return p_; }
  const T *data() const { return p_; }
  size_t size() const { return n_; }
  bool failed() const { return failed_; }

 private:
  static constexpr size_t kBig = size_t(1) << 20, kPage = size_t(2) << 20;

  bool grow(size_t want) {
    size_t cap = std::max<size_t>({want, cap_ * 2, 512});
    size_t bytes = cap * sizeof(T);
    if (!p_ && bytes <= kKeptMax) {
      // A first block: the kept mapping when there is one (its pages at hand).
      size_t had = 0;
      if (void *k = take_kept_block(kPage, &had)) {
        p_ = static_cast<T *>(k), cap_ = had / sizeof(T), mapped_ = true;
        return true;
      }
    }
    if (bytes >= kBig) {
      bytes = (bytes + kPage - 1) / kPage * kPage;
      void *q = MAP_FAILED;
      size_t held = 0;   // the bytes at q's start whose pages were had already
      if (mapped_) {
        q = mremap(p_, cap_ * sizeof(T), bytes, MREMAP_MAYMOVE);
        held = cap_ * sizeof(T);
      } else {
        // The kept mapping when it is a whole large page or more (grown to
        // the size asked for), else a new one.
        size_t had = 0;
        if (void *k = take_kept_block(kPage, &had)) {
          if (had >= bytes) bytes = had;
          q = had == bytes ? k : mremap(k, had, bytes, MREMAP_MAYMOVE);
          if (q == MAP_FAILED) munmap(k, had);
          held = had;
        }
        if (q == MAP_FAILED) {
          q = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
          held = 0;
        }
        if (q != MAP_FAILED && n_) memcpy(q, p_, n_ * sizeof(T));
      }
      if (q != MAP_FAILED) {
        // Large pages for the fresh part only when the kernel has free
        // blocks for them: without, each large-page fault would wait for
        // the kernel to compact memory (about 2 ms a page), longer than the
        // small pages' faults.  A grown mapping (whose new part would take
        // the old part's advice) is told small pages then, the whole of it:
        // a mapping split in two by advice could not be grown again.
        const size_t fresh = bytes > held ? bytes - held : 0;
        if (fresh == 0 || large_pages_free((fresh + kPage - 1) / kPage)) madvise(q, bytes, MADV_HUGEPAGE);
        else if (held) madvise(q, bytes, MADV_NOHUGEPAGE);
        if (!mapped_) free(p_);
        p_ = static_cast<T *>(q), cap_ = bytes / sizeof(T), mapped_ = true;
        return true;
      }
      if (mapped_) return fail();
    }
    void *q = realloc(p_, bytes);
    if (!q) return fail();
    p_ = static_cast<T *>(q), cap_ = cap;
    return true;
  }
  bool fail() {
    failed_ = true;
    return false;
  }
  // A mapping is kept for the next user (its first kKeptMax bytes: the
  // rest is given back), any other storage freed.
  void release() {
    if (mapped_) {
      const size_t bytes = cap_ * sizeof(T);
      void *q = bytes <= kKeptMax ? p_ : mremap(p_, bytes, kKeptMax, 0);
      if (q == MAP_FAILED) munmap(p_, bytes);
      else keep_block(q, std::min(bytes, kKeptMax));
    } else {
      free(p_);
    }
    p_ = nullptr, n_ = cap_ = 0, mapped_ = false;
  }

  T *p_ = nullptr;
  size_t n_ = 0, cap_ = 0;
  bool mapped_ = false, failed_ = false;
};

}  // namespace dcv
