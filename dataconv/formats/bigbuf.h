// Large buffers of the format readers and writers: anonymous memory that
// asks for large pages, so that tens of megabytes cost a few page faults.
#pragma once

#include <sys/mman.h>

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
      if (mapped_) {
        q = mremap(p_, cap_ * sizeof(T), bytes, MREMAP_MAYMOVE);
      } else {
        // The kept mapping when it is a whole large page or more (grown to
        // the size asked for), else a new one.
        size_t had = 0;
        if (void *k = take_kept_block(kPage, &had)) {
          if (had >= bytes) bytes = had;
          q = had == bytes ? k : mremap(k, had, bytes, MREMAP_MAYMOVE);
          if (q == MAP_FAILED) munmap(k, had);
        }
        if (q == MAP_FAILED) q = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (q != MAP_FAILED && n_) memcpy(q, p_, n_ * sizeof(T));
      }
      if (q != MAP_FAILED) {
        madvise(q, bytes, MADV_HUGEPAGE);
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
