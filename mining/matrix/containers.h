/*
 * containers.h — the bottom layer of the model library: allocation hooks
 * whose exhaustion raises DQKMemoryException with the byte count, the
 * allocators over them, the text type String, the name vector strVector
 * with its selection proxy, the position vector Index, the numeric vectors
 * lVector and dVector, and the index range Range with the whole-dimension
 * constant _dot.
 */
#ifndef VOREL_MINING_CONTAINERS_H
#define VOREL_MINING_CONTAINERS_H

#include "dqkexception.h"

#include <cstddef>
#include <new>
#include <string>
#include <vector>

class String;

// ---- allocation hooks -------------------------------------------------------
void* _TMalloc(long bytes);
template <class T> T* _TAllocate(long n, T*) {
  try {
    return static_cast<T*>(::operator new(sizeof(T) * (size_t)n));
  } catch (const std::bad_alloc&) {
    throw DQKMemoryException((long)(sizeof(T) * (size_t)n));
  }
}
template <class T> void _TDealloc(T* p) { if (p) ::operator delete(p); }
template <class T> void _TDestroy(T*) {}
void _TDestroy(String* p);
template <class T> void _TConstruct(T* p, const T& v) { if (p) new (p) T(v); }
void _TConstruct(String* p, const std::string& v);
// A matrix element block: a zero 64-bit reference count, then n zero elements.
template <class T> T* _TMAllocate(long n, T*) {
  static_assert(sizeof(T) == 8, "matrix elements are 8 bytes");
  long bytes = 8 * n + 8;
  void* b = calloc((size_t)n + 1, 8);
  if (!b) throw DQKMemoryException(bytes);
  return reinterpret_cast<T*>(static_cast<long*>(b) + 1);
}
template <class T> void _TMDealloc(T* p) { if (p) free(reinterpret_cast<long*>(p) - 1); }

// ---- allocators -------------------------------------------------------------
template <class T> struct vAllocator {
  typedef T value_type;
  vAllocator() noexcept {}
  template <class U> vAllocator(const vAllocator<U>&) noexcept {}
  T* allocate(size_t n) { return _TAllocate((long)n, (T*)nullptr); }
  void deallocate(T* p, size_t) noexcept { _TDealloc(p); }
  template <class U> struct rebind { typedef vAllocator<U> other; };
};
template <class T, class U> bool operator==(const vAllocator<T>&, const vAllocator<U>&) { return true; }
template <class T, class U> bool operator!=(const vAllocator<T>&, const vAllocator<U>&) { return false; }

// ---- String -----------------------------------------------------------------
typedef std::basic_string<char, std::char_traits<char>, vAllocator<char>> StringBase;
class String : public StringBase {
public:
  String() {}
  String(const char* s) { if (s) assign(s); }
  String(const std::string& s) : StringBase(s.c_str()) {}
  String(const StringBase& s) : StringBase(s) {}
  String(const String& s) : StringBase(s) {}
  virtual ~String() {}
  String& operator=(const char* s) {
    if (s) assign(s); else clear();
    return *this;
  }
  String& operator=(const String& s) {
    assign(s.data(), s.size());
    return *this;
  }
  bool operator==(const char* s) const { return compare(s) == 0; }
};

struct strAllocator : vAllocator<String> {
  strAllocator() noexcept {}
  template <class U> strAllocator(const vAllocator<U>&) noexcept {}
  template <class U> struct rebind { typedef vAllocator<U> other; };
};

// ---- Range ------------------------------------------------------------------
struct Range {
  unsigned long first;
  unsigned long last;
};
// The whole dimension; selection operators compare its address.
extern const Range _dot;

// ---- Index ------------------------------------------------------------------
class Index : public std::vector<unsigned long, vAllocator<unsigned long>> {
public:
  static const unsigned long npos = ~0UL;
  Index() {}
  explicit Index(unsigned long n);
  Index(std::initializer_list<unsigned long> v)
      : std::vector<unsigned long, vAllocator<unsigned long>>(v) {}
  Index(const Index& o) = default;
  virtual ~Index() {}
  Index& operator=(const Index& o);
  // Replaces the values by the permutation that sorts them (ties by position).
  void order();
};

// ---- strVector --------------------------------------------------------------
class strVector : public std::vector<String, strAllocator> {
public:
  static const unsigned long npos = ~0UL;
  class strProxy {
  public:
    strProxy(const strVector* v, unsigned long f, unsigned long l, const Index& i)
        : vec(const_cast<strVector*>(v)), first(f), last(l), index(i) {}
    virtual ~strProxy() {}
    unsigned long count() const;
    strVector& copy(strVector& out) const;
    strProxy& operator=(const strVector& src);
    strVector* vec;
    unsigned long first;
    unsigned long last;
    Index index;
  };
  strVector() {}
  explicit strVector(long n) : std::vector<String, strAllocator>((size_t)n) {}
  strVector(std::initializer_list<String> v) : std::vector<String, strAllocator>(v) {}
  strVector(const strVector&) = default;
  strVector& operator=(const strVector&) = default;
  virtual ~strVector() {}
  unsigned long length() const { return size(); }
  String& operator()(unsigned long i) { return (*this)[i]; }
  const String& operator()(unsigned long i) const { return (*this)[i]; }
  strProxy operator()(const Range& r);
  strProxy operator()(const Range& r) const;
  strProxy operator()(const Index& idx) const;
};

// ---- numeric vectors --------------------------------------------------------
class lVector : public std::vector<long, vAllocator<long>> {
public:
  lVector() {}
  explicit lVector(unsigned long n) : std::vector<long, vAllocator<long>>(n, 0L) {}
  lVector(std::initializer_list<long> v) : std::vector<long, vAllocator<long>>(v) {}
  lVector(const lVector&) = default;
  lVector& operator=(const lVector&) = default;
  virtual ~lVector() {}
  long operator()(unsigned long i) const { return (*this)[i]; }
  long sum() const;
};

class dVector : public std::vector<double, vAllocator<double>> {
public:
  dVector() {}
  explicit dVector(unsigned long n) : std::vector<double, vAllocator<double>>(n, 0.0) {}
  dVector(std::initializer_list<double> v) : std::vector<double, vAllocator<double>>(v) {}
  dVector(const dVector&) = default;
  dVector& operator=(const dVector&) = default;
  virtual ~dVector() {}
  double& operator()(unsigned long i) { return (*this)[i]; }
};

String* copy(const std::string* first, const std::string* last, String* out);

#endif
