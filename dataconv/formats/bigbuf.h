// Large buffers of the format readers and writers: anonymous memory that
// asks for large pages, so that tens of megabytes cost a few page faults.
#pragma once

#include <sys/mman.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace dcv {

// A growing array of fixed-size words: a column gathered by a writer until
// the file is laid out at the end, or a large block a reader keeps.  Past 1 MiB it lives in its own mapping, in large pages
// where the system grants them, and grows by remapping: a column of
// millions of values costs a few page faults and no copies.  A column that
// cannot grow is marked failed and keeps what it has.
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
    if (bytes >= kBig) {
      bytes = (bytes + kPage - 1) / kPage * kPage;
      void *q = MAP_FAILED;
      if (mapped_) {
        q = mremap(p_, cap_ * sizeof(T), bytes, MREMAP_MAYMOVE);
      } else {
        q = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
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
  void release() {
    if (mapped_) munmap(p_, cap_ * sizeof(T));
    else free(p_);
    p_ = nullptr, n_ = cap_ = 0, mapped_ = false;
  }

  T *p_ = nullptr;
  size_t n_ = 0, cap_ = 0;
  bool mapped_ = false, failed_ = false;
};

}  // namespace dcv
